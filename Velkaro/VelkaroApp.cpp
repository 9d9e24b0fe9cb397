/*
 * Starts the viewer, runs its main dialog and takes things down again. The dialog works on the
 * camera manager and lists held here, and VelkaroResource gets a bare pointer to the language
 * library, so both users are detached before what they use is destroyed. Initialize has to run
 * before the dialog is made, because the dialog's constructor already reads the camera list and
 * the profile section.
 */
#include "Velkaro/VelkaroApp.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Optiren/OptirenManager.h"
#include "Platform/Ui/ScopedResourceModule.h"
#include "Velkaro/VelkaroDlg.h"
#include "Velkaro/VelkaroProfile.h"
#include "Velkaro/VelkaroResource.h"

#include <QCoreApplication>

CVelkaroApp::CVelkaroApp(std::unique_ptr<COptirenManager> cameras)
    : m_cameras(cameras ? std::move(cameras) : std::make_unique<COptirenManager>(kSolutionName, kMakerName))
{
    VelkaroResource::InitBuiltinResources();
    EngineApplicationManager()->SetSolutionName(kSolutionName, kMakerName);
}

CVelkaroApp::~CVelkaroApp()
{
    DestroyMainDialog();
    // The library itself is a member, freed after this body, so the pointer is withdrawn first.
    VelkaroResource::SetLanguageModule(nullptr);
    m_setupProps.clear();
    m_deviceList.clear();
    m_cameras.reset();
}

int CVelkaroApp::InitInstance()
{
    Initialize();
    return RunMainDialog();
}

void CVelkaroApp::Initialize()
{
    m_programFolder = QCoreApplication::applicationDirPath().toStdWString();

    CEngineApplicationManager* engine = EngineApplicationManager();
    engine->LoadDisplayProperties();
    engine->LoadMeasureResultShowProperties();
    engine->LoadInputProperties();
    engine->LoadOverlayChartProperties();

    if (auto library = ScopedResourceModule::Load(VelkaroResource::LanguageLibraryPath(m_programFolder),
                                                  VelkaroResource::LanguageLibraryMapRoot())) {
        // Withdraws the old pointer before the assignment frees the library behind it on a
        // repeated call.
        VelkaroResource::SetLanguageModule(nullptr);
        m_languageLibrary = std::move(library);
        VelkaroResource::SetLanguageModule(m_languageLibrary.get());
        m_language = kLanguageKorean;
    }

    m_deviceList.clear();
    m_cameras->GetEnumConnectedDeviceList(m_deviceList);

    // Follows the library step, since a loaded library changes m_language.
    m_profileSection = VelkaroProfile::SectionName(m_language);
}

CVelkaroDlg* CVelkaroApp::CreateMainDialog()
{
    if (!m_mainDialog)
        m_mainDialog = std::make_unique<CVelkaroDlg>(*this);
    return m_mainDialog.get();
}

int CVelkaroApp::RunMainDialog()
{
    CreateMainDialog()->exec();
    DestroyMainDialog();
    return 0;
}

void CVelkaroApp::DestroyMainDialog()
{
    m_mainDialog.reset();
}

int CVelkaroApp::ExitInstance()
{
    DestroyMainDialog();
    VelkaroResource::SetLanguageModule(nullptr);
    m_languageLibrary.reset();
    EngineApplicationManager()->BCGCleanUp();
    return 0;
}
