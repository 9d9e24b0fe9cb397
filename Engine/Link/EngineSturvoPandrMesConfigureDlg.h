#pragma once
// CEngineSturvoPandrMesConfigureDlg: the modal settings dialog of the MES
// link: the MES (YORN) server's address and port, the FTP server's address,
// port, user, password and folder, and the inspection stage. It opens with the
// stored settings (MesLinkSettings) and Apply checks the ports (1 to 65535)
// and the two IPv4 addresses, keeps the password in the Secret Service (or
// says once that it will be asked for at each upload), writes all values and
// closes with OK; a refused value keeps the dialog open and writes nothing.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Link/MesLinkSettings.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;

class ENGINE_API CEngineSturvoPandrMesConfigureDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8161;

    explicit CEngineSturvoPandrMesConfigureDlg(QWidget* parent = nullptr);
    ~CEngineSturvoPandrMesConfigureDlg() override;

    // Runs the dialog modally: IDOK (1) or IDCANCEL (2).
    int DoModal();

    // The settings shown, and after OK the ones written.
    const MesLinkSettings& Settings() const { return m_settings; }

protected:
    // Reads the settings and fills the controls.
    virtual void OnInitDialog();
    void showEvent(QShowEvent* event) override;
    // Apply.
    void accept() override;

private:
    // A port edit's value when it is 1 to 65535; else the range message,
    // the focus there, and no value.
    std::optional<int> TakePort(QLineEdit* edit);
    bool CheckAddress(QLineEdit* edit);
    void Warn(const std::wstring& text);

    MesLinkSettings m_settings;
    MesLinkSettings m_settingsAtOpen;
    // Whether the password edit started with the password itself; when the
    // password could not be read, an untouched empty edit keeps it as it is.
    bool m_passwordKnown = true;
    bool m_initialised = false;

    QLineEdit* m_serverAddressEdit = nullptr;
    QLineEdit* m_serverPortEdit = nullptr;
    QLineEdit* m_ftpAddressEdit = nullptr;
    QLineEdit* m_ftpPortEdit = nullptr;
    QLineEdit* m_ftpUserEdit = nullptr;
    QLineEdit* m_ftpPasswordEdit = nullptr;
    QLineEdit* m_ftpFolderEdit = nullptr;
    QRadioButton* m_firstInspectionRadio = nullptr;
    QRadioButton* m_secondInspectionRadio = nullptr;
    QPushButton* m_applyButton = nullptr;
};
