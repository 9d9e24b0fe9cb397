#pragma once
// CEngineProgramMultiFocusDlg: builds one picture that is sharp everywhere
// from a stack of pictures of one field at different focus heights. Frames
// come from the live camera, from an automatic acquisition (by timer, or at
// listed Z positions that the host's Z readings reach, through UpdateZ) or
// from files; Combine runs the engine's focus stacking
// (CEngineImageProcessCombine::PyramidWeightedAverageMultiFocus) on a worker
// thread, with one combiner thread per processor among the first 32 that the
// process may run on; Send closes the dialog with IDOK and the host reads the
// result through GetOutputImage.
//
// An automatic acquisition that ends with OK and automatic send combines the
// stack and, when the combination succeeds, sends the result.
//
// Threads: the frames are the GUI thread's; the worker reads them while the
// controls that change them are off and their handlers do nothing. UpdateZ is
// for the GUI thread.

#include "Engine/Composition/CompositionStackDialog.h"
#include "Engine/Foundation/EngineExport.h"

#include <atomic>
#include <string>

class CEngineProgramMultiFocusAcquireAutoZPositionDlg;

class ENGINE_API CEngineProgramMultiFocusDlg : public CompositionStackDialog
{
    Q_OBJECT

public:
    static constexpr int IDC_THUMBNAIL = 8042;
    static constexpr int IDC_VIEW_FRAME = 8047;
    // The automatic-acquisition menu's commands and texts.
    static constexpr int kCommandAcquireAutoTimer = 1000;
    static constexpr int kCommandAcquireAutoZPosition = 1001;
    static constexpr int kTimerMenuString = 8252;
    static constexpr int kZPositionMenuString = 8253;
    // The messages of the combiner's results -1, -2 and -3.
    static constexpr int kNoFramesString = 8115;
    static constexpr int kTooManyFramesString = 8116;
    static constexpr int kSizesDifferString = 8117;
    // The processors counted for the combiner: those numbered below this.
    static constexpr int kCountedProcessors = 32;

    // workFolder: where the combiner keeps its work files.
    CEngineProgramMultiFocusDlg(int liveAcquisition, const std::wstring& workFolder, QWidget* parent = nullptr);
    // Waits for a running combination.
    ~CEngineProgramMultiFocusDlg() override;

    // Starts a combination; with automatic send a successful one ends with Send.
    void DoCombine(int automaticSend);
    void CombineThread(int automaticSend);
    // Waits until a running combination is done.
    void StopCombineThread() { WaitForWork(); }
    int IsCombining() const { return IsWorking(); }
    // A Z reading of the host for the open Z-position dialog; nothing when none is open.
    void UpdateZ(double z);

    // Commands and notifications.
    void OnBnClickedButtonAcquireAuto();
    void OnCommandAcquireAutoTimer();
    void OnCommandAcquireAutoZPosition();
    int OnLvnItemchangedMultifocusThumbnail(int item) { return OnThumbnailItemChanged(item); }
    void OnBnClickedButtonCombine() { DoCombine(0); }
    void OnBnClickedButtonTransfer();

    // The combiner's threads: the processors among 0 to 31 of the process's
    // affinity, 1 when it cannot be read or holds none of them.
    static int GetCombineThreadCount();
    // The string of a combiner result's message; 0 for none.
    static int ResultString(int result);
    // The last combination's result (0 before the first).
    int GetCombineResult() const { return m_result.load(); }
    CEngineProgramMultiFocusAcquireAutoZPositionDlg* GetZPositionDialog() const { return m_zPositionDialog; }

protected:
    void InitDialogControls() override;
    // The combiner run on the frames into the output image; its result.
    virtual int CombineFrames();

private:
    std::wstring m_workFolder;
    CEngineProgramMultiFocusAcquireAutoZPositionDlg* m_zPositionDialog = nullptr;
    std::atomic<int> m_result{0};
};
