#pragma once
// CEngineMeasureMacroManager: the host's entry point for measurement macros.
// While the operator measures, the host hands it each operation as a step;
// the recording is then saved as a macro archive. To replay, the host loads a
// macro and walks its steps, resolving each step's sources to the objects
// that earlier steps of the replay made. Used by the host on its UI thread
// only; it has no lock, and the dialogs it opens are modal.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Macro/EngineMeasureMacroRecord.h"

#include <boost/uuid/uuid.hpp>

#include <memory>
#include <string>
#include <vector>

class CEngineDrawObjectBase;
class QWidget;

class ENGINE_API CEngineMeasureMacroManager
{
public:
    CEngineMeasureMacroManager();
    // Copies would have to decide who deletes the loaded macro; none are made.
    CEngineMeasureMacroManager(const CEngineMeasureMacroManager&) = delete;
    CEngineMeasureMacroManager& operator=(const CEngineMeasureMacroManager&) = delete;
    virtual ~CEngineMeasureMacroManager();

    // Recording.
    int IsRecording() const { return m_recording; }
    // Empties the recording and opens it (again).
    void StartRecording();
    // 0 when no recording is open; else closes it and returns 1.
    int StopRecording();
    // 0 when no recording is open; else appends a copy of the step, after a
    // method-2 step has taken the objects of the match objects it names.
    int AddRecordingStep(const CEngineMeasureMacroStep& step);
    void RemoveLastRecordingStep();
    // Appends to the step's source IDs the IDs of the recorded match objects
    // that hold the selected objects; 1 when it then holds one per selected object.
    int MatchRecordSelectedStep(const std::vector<CEngineDrawObjectBase*>& selected, CEngineMeasureMacroStep& step);
    // Every recorded match object of that object ID takes the new object.
    void ReplaceMatchRecordObject(const boost::uuids::uuid& objectId, CEngineDrawObjectBase* object);
    // Saves the recording under a fresh file name: with a key (a macro key,
    // else 0) under that key, without one after the information dialog. 1
    // when the archive was written.
    int SaveRecording(const wchar_t* fileKey = nullptr, const wchar_t* name = nullptr,
                      const wchar_t* description = nullptr, QWidget* parent = nullptr);
    CEngineMeasureMacroRecord* GetRecording() { return &m_record; }

    // Replay.
    // Loads the macro of the key, or the one the load dialog gives without a
    // key; any loaded macro is released first. 1 on success.
    int LoadMacro(const wchar_t* fileKey = nullptr, QWidget* parent = nullptr);
    CEngineMeasureMacroRecord* GetLoadedMacro() { return m_loaded.get(); }
    void ReleaseLoadedMacro();
    int GetMacroCurrentStep() const { return m_currentStep; }
    // Forward, wrapping to 0 after the last step; back, never below 0.
    void NextLoadedMacroStep();
    void PrevLoadedMacroStep();
    // The object that a step before the current one made under this ID (the
    // last such step wins); null when there is none.
    CEngineDrawObjectBase* GetMatchObjectCurrentMacro(const std::wstring& id) const;

    // The macro manager dialog on the macro folder, modally.
    void ManagerUI(QWidget* parent = nullptr);

private:
    int m_recording = 0;
    int m_currentStep = 0;
    CEngineMeasureMacroRecord m_record;
    std::unique_ptr<CEngineMeasureMacroRecord> m_loaded;
};
