#pragma once
// CEngineDrawObjectScalebarInputDlg: the small modal dialog that asks for a
// scale bar's length, its unit (codes 0 to 10) and its line weight. It starts
// from the values last confirmed, kept in the registry under the engine's key
// "Scalebar" (range-checked when read; a value missing or out of range leaves
// the member as the opener set it), and stores them there on OK. The opener
// presets and reads the public members.

#include "Engine/Foundation/EngineExport.h"

#include <QDialog>

#include <memory>
#include <string>

class CKyRegistryKey;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class ENGINE_API CEngineDrawObjectScalebarInputDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8143;
    static constexpr double kLargestLength = 99999999.999;
    static constexpr int kLeastWeight = 1;
    static constexpr int kGreatestWeight = 100;
    static constexpr int kLastUnit = 10;

    explicit CEngineDrawObjectScalebarInputDlg(QWidget* parent = nullptr);
    ~CEngineDrawObjectScalebarInputDlg() override;

    // Runs the dialog modally: IDOK (1) or IDCANCEL (2).
    int DoModal();

    // "SOFTWARE\<company>\<solution>\Scalebar" of the application manager.
    static std::wstring RegistryKeyPath();
    // The key; null when it cannot be opened (or, with create, be made).
    static std::unique_ptr<CKyRegistryKey> OpenRegistryKey(bool create);

    // Length in the chosen unit, unit code, line weight.
    double m_dLength = 1.0;
    int m_nUnit = 2;
    int m_nWeight = 1;

protected:
    // Reads the last values from the registry and fills the controls.
    virtual void OnInitDialog();
    void showEvent(QShowEvent* event) override;
    // Validates, stores the values in the members and the registry, and closes
    // with OK; invalid input keeps the dialog open.
    void accept() override;

private:
    QLineEdit* m_lengthEdit = nullptr;
    QComboBox* m_unitList = nullptr;
    QSpinBox* m_weightSpin = nullptr;
    QPushButton* m_okButton = nullptr;
    bool m_initialised = false;
};
