/*
 * Collects measuring steps into a recording, saves it, and holds at most one loaded macro for
 * replay beside it. Recorded match objects keep pointers to draw objects, and these pointers are
 * how the sources of a new step are found by ID. Replay moves a cursor through the loaded steps,
 * and a lookup sees only the steps before it.
 */
#include "Engine/Macro/EngineMeasureMacroManager.h"

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Macro/EngineMeasureMacroInfoDlg.h"
#include "Engine/Macro/EngineMeasureMacroLoadDlg.h"
#include "Engine/Macro/EngineMeasureMacroManagerDlg.h"

#include <QApplication>

#include <filesystem>
#include <system_error>

namespace {

QWidget* OwnerOf(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

CEngineMeasureMacroManager::CEngineMeasureMacroManager() = default;

CEngineMeasureMacroManager::~CEngineMeasureMacroManager() = default;

void CEngineMeasureMacroManager::StartRecording()
{
    m_record.Initialize();
    m_recording = 1;
}

int CEngineMeasureMacroManager::StopRecording()
{
    if (!m_recording)
        return 0;
    // Only the flag changes. The steps stay in the record for SaveRecording until StartRecording
    // empties it.
    m_recording = 0;
    return 1;
}

int CEngineMeasureMacroManager::AddRecordingStep(const CEngineMeasureMacroStep& step)
{
    if (!m_recording)
        return 0;
    std::vector<CEngineMeasureMacroStep>& steps = *m_record.GetStepsPtr();
    // Clearing comes before the append, so the new step's own match objects keep their pointers
    // even when one bears an ID named as a source. From then on MatchRecordSelectedStep no longer
    // finds the old objects through those IDs.
    if (step.GetMethod() == 2) {
        for (const std::wstring& source : *step.GetSourceIDsPtr())
            for (CEngineMeasureMacroStep& recorded : steps)
                for (CEngineMeasureMacroStepMatchObject& match : *recorded.GetMatchObjectsPtr())
                    if (match.GetID() == source)
                        match.SetObjectPtr(nullptr);
    }
    steps.push_back(step);
    return 1;
}

void CEngineMeasureMacroManager::RemoveLastRecordingStep()
{
    std::vector<CEngineMeasureMacroStep>& steps = *m_record.GetStepsPtr();
    if (m_recording && !steps.empty())
        steps.pop_back();
}

int CEngineMeasureMacroManager::MatchRecordSelectedStep(const std::vector<CEngineDrawObjectBase*>& selected,
                                                        CEngineMeasureMacroStep& step)
{
    std::vector<std::wstring>& sources = *step.GetSourceIDsPtr();
    // IDs follow the order of the selection. With three objects selected and only two of them
    // recorded, once each, two IDs are appended and the result is 0. IDs the step held on entry
    // count too, so it has to arrive with an empty source list.
    for (CEngineDrawObjectBase* object : selected)
        for (CEngineMeasureMacroStep& recorded : *m_record.GetStepsPtr())
            for (const CEngineMeasureMacroStepMatchObject& match : *recorded.GetMatchObjectsPtr())
                if (match.GetObjectPtr() == object)
                    sources.push_back(match.GetID());
    return sources.size() == selected.size() ? 1 : 0;
}

void CEngineMeasureMacroManager::ReplaceMatchRecordObject(const boost::uuids::uuid& objectId,
                                                          CEngineDrawObjectBase* object)
{
    for (CEngineMeasureMacroStep& recorded : *m_record.GetStepsPtr())
        for (CEngineMeasureMacroStepMatchObject& match : *recorded.GetMatchObjectsPtr())
            if (match.GetObjectID() == objectId)
                match.SetObjectPtr(object);
}

int CEngineMeasureMacroManager::SaveRecording(const wchar_t* fileKey, const wchar_t* name,
                                              const wchar_t* description, QWidget* parent)
{
    if (m_record.GetStepsPtr()->empty())
        return 0;
    if (name)
        m_record.SetName(name);
    if (description)
        m_record.SetDescription(description);
    // WritePropertyFile refuses a record whose own file name is not a macro key, so the name has
    // to be set before either write.
    m_record.NewFileName();
    if (fileKey)
        return m_record.WriteProperty(fileKey);

    std::error_code error;
    // symlink_status does not follow links, so a dangling link also counts as a taken name. An
    // unknown macro folder gives no file and ends the loop; WriteProperty then returns 0.
    for (auto file = CEngineMeasureMacroRecord::MacroFile(m_record.GetFileName());
         file && std::filesystem::exists(std::filesystem::symlink_status(*file, error));
         file = CEngineMeasureMacroRecord::MacroFile(m_record.GetFileName()))
        m_record.NewFileName();

    CEngineMeasureMacroInfoDlg dialog(OwnerOf(parent));
    dialog.m_strFileName = m_record.GetFileName();
    if (dialog.DoModal() != CEngineMeasureMacroInfoDlg::IDOK)
        return 0;
    m_record.SetName(dialog.m_strName);
    m_record.SetDescription(dialog.m_strDescription);
    return m_record.WriteProperty(m_record.GetFileName().c_str());
}

int CEngineMeasureMacroManager::LoadMacro(const wchar_t* fileKey, QWidget* parent)
{
    // Released before anything can fail, so a cancelled dialog or an unreadable file leaves no
    // macro loaded and the cursor at 0.
    ReleaseLoadedMacro();
    std::wstring key;
    if (fileKey) {
        key = fileKey;
    } else {
        CEngineMeasureMacroLoadDlg dialog(OwnerOf(parent));
        dialog.m_strSelection = CEngineMeasureMacroRecord::GetMacroFolder();
        if (dialog.DoModal() != CEngineMeasureMacroLoadDlg::IDOK)
            return 0;
        key = dialog.m_strSelection;
    }
    auto loaded = std::make_unique<CEngineMeasureMacroRecord>();
    if (!loaded->ReadProperty(key.c_str()))
        return 0;
    m_loaded = std::move(loaded);
    return 1;
}

void CEngineMeasureMacroManager::ReleaseLoadedMacro()
{
    m_loaded.reset();
    m_currentStep = 0;
}

void CEngineMeasureMacroManager::NextLoadedMacroStep()
{
    if (!m_loaded)
        return;
    // With three steps the cursor runs 0, 1, 2, 0. A macro without steps stays at 0, since 1 is
    // already past its end.
    if (++m_currentStep >= static_cast<int>(m_loaded->GetStepsPtr()->size()))
        m_currentStep = 0;
}

void CEngineMeasureMacroManager::PrevLoadedMacroStep()
{
    if (m_loaded && m_currentStep > 0)
        --m_currentStep;
}

CEngineDrawObjectBase* CEngineMeasureMacroManager::GetMatchObjectCurrentMacro(const std::wstring& id) const
{
    if (!m_loaded || m_currentStep <= 0)
        return nullptr;
    const std::vector<CEngineMeasureMacroStep>& steps = *m_loaded->GetStepsPtr();
    CEngineDrawObjectBase* found = nullptr;
    // There is no early exit, because a later step overrides an earlier one, even with a null
    // object. At cursor 3, steps 0, 1 and 2 are searched but not step 3.
    for (int i = 0; i < m_currentStep && i < static_cast<int>(steps.size()); ++i)
        for (const CEngineMeasureMacroStepMatchObject& match : *steps[i].GetMatchObjectsPtr())
            if (match.GetID() == id)
                found = match.GetObjectPtr();
    return found;
}

void CEngineMeasureMacroManager::ManagerUI(QWidget* parent)
{
    CEngineMeasureMacroManagerDlg dialog(OwnerOf(parent));
    dialog.m_strFolder = CEngineMeasureMacroRecord::GetMacroFolder();
    dialog.DoModal();
}
