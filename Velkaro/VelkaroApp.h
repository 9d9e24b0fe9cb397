#pragma once
// CVelkaroApp: the viewer's application object. It owns the camera manager for
// the whole run, starts the engine's settings, loads the viewer's language
// library, lists the connected cameras once and runs the main dialog. Made in
// main after the QApplication, so that a message box can always be shown.

#include "Optiren/OptirenManager.h"
#include "Optiren/OptirenModuleInfo.h"

#include <memory>
#include <string>
#include <vector>

class CVelkaroDlg;
class ScopedResourceModule;

class CVelkaroApp
{
public:
    static constexpr wchar_t kSolutionName[] = L"Velkaro";
    static constexpr wchar_t kMakerName[] = L"Corvane";
    static constexpr int kLanguageEnglish = 0;
    static constexpr int kLanguageKorean = 1;

    // Builds the camera manager (with the solution and maker names) unless one
    // is handed in, and gives the engine the same two names.
    explicit CVelkaroApp(std::unique_ptr<COptirenManager> cameras = nullptr);
    CVelkaroApp(const CVelkaroApp&) = delete;
    CVelkaroApp& operator=(const CVelkaroApp&) = delete;
    // Destroys the setup entries, the camera list and the camera manager, which
    // closes the active camera.
    ~CVelkaroApp();

    // Initialize, then the main dialog modally; 0 when it has closed.
    int InitInstance();
    // Everything before the dialog: program folder, engine settings, language
    // library, camera list, profile section.
    void Initialize();
    // The main dialog, created on first call (not shown).
    CVelkaroDlg* CreateMainDialog();
    // Runs the main dialog modally and destroys it when it closes; returns 0.
    int RunMainDialog();
    void DestroyMainDialog();
    // Frees the language library and runs the engine's clean-up.
    int ExitInstance();

    COptirenManager& GetCameraManager() { return *m_cameras; }
    std::vector<__OptirenModuleInfo>& GetDeviceList() { return m_deviceList; }
    std::vector<__OptirenSetupProp>& GetSetupProps() { return m_setupProps; }
    int GetActiveIndex() const { return m_activeIndex; }
    void SetActiveIndex(int index) { m_activeIndex = index; }
    int GetLanguage() const { return m_language; }
    const std::wstring& GetProgramFolder() const { return m_programFolder; }
    // "KorSettings_1_0_2" or "EnuSettings_1_0_2".
    const std::wstring& GetProfileSection() const { return m_profileSection; }
    CVelkaroDlg* GetMainDialog() { return m_mainDialog.get(); }

private:
    std::wstring m_programFolder;
    std::unique_ptr<COptirenManager> m_cameras;
    std::vector<__OptirenModuleInfo> m_deviceList;
    std::vector<__OptirenSetupProp> m_setupProps;
    std::unique_ptr<ScopedResourceModule> m_languageLibrary;
    int m_language = kLanguageEnglish;
    int m_activeIndex = -1;
    std::wstring m_profileSection;
    std::unique_ptr<CVelkaroDlg> m_mainDialog;
};
