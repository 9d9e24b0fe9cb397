#pragma once
// CVideoDeviceSettingsPage: the settings-management page of a camera family's
// sheet. It lists the named configurations (files "<name>.cfg" in the
// family's folder), saves the camera's settings under a new name, opens one
// (then the other pages read the camera again, as far as they exist) and
// deletes one. Saving and opening stop the camera's grabbing around the file
// and restart it in every case. A family gives the folder and the file's
// writing and reading.
//
// Messages, from the camera library's loaded language table only (none
// without a manager or a language library): 3030 a forbidden character in the
// name, 3031 no name, 3032 the name is listed already, 3033 saving failed,
// 3034 opening failed.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDevicePropertyPage.h"

#include <string>
#include <vector>

class CVideoDeviceBase;
class QLineEdit;
class QListWidget;
class QPushButton;

class OPTIREN_API CVideoDeviceSettingsPage : public CVideoDevicePropertyPage
{
    Q_OBJECT

public:
    static constexpr int kNameEdit = 3056;
    static constexpr int kSaveButton = 3057;
    static constexpr int kConfigurationList = 3058;
    static constexpr int kOpenButton = 3059;
    static constexpr int kDeleteButton = 3060;
    // Characters a configuration name cannot hold.
    static constexpr wchar_t kForbiddenCharacters[] = L"\\/:*?\"<>|";

    CVideoDeviceSettingsPage(int dialogId, CVideoDeviceBase* device, QWidget* parent = nullptr);

    // The pages an opened configuration makes read the camera again.
    void SetRefreshedPages(std::vector<CVideoDevicePropertyPage*> pages);

    QLineEdit* NameEdit() const;
    QListWidget* ConfigurationList() const;
    QPushButton* SaveButton() const;
    QPushButton* OpenButton() const;
    QPushButton* DeleteButton() const;

public slots:
    void OnSave();
    void OnOpen();
    void OnDelete();

protected:
    static constexpr wchar_t kExtension[] = L".cfg";

    // The folder of the configuration files.
    virtual std::wstring SettingsFolder() = 0;
    // Writes the camera's settings to the file, or reads them from it, while
    // grabbing is stopped; false on any failure.
    virtual bool SaveConfiguration(const std::wstring& file) = 0;
    virtual bool LoadConfiguration(const std::wstring& file) = 0;

    void BuildControls() override;
    void OnInitDialog() override;

    CVideoDeviceBase* Device() const { return m_pDevice; }

private:
    std::wstring FileOf(const QString& name);
    void ShowMessage(int id);
    void UpdateButtons();

    CVideoDeviceBase* m_pDevice;
    std::vector<CVideoDevicePropertyPage*> m_refreshedPages;
};
