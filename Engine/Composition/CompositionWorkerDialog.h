#pragma once
// CompositionWorkerDialog: a composition dialog whose result is computed on a
// worker thread (reflected light, tile combination, focus stacking). Starting
// a run makes the output tab active, sets the busy flag and hands the job to
// a CompositionWorker; the job frames its computation with the steps every
// such dialog shows: before it a white 320 x 240 placeholder while no output
// exists, the controls off and the busy animation; after it the output shown,
// the animation stopped and the controls on again (Send only for a valid
// output, live acquisition only when the dialog has it). The controls that a
// run turns off are the template's command buttons other than live
// acquisition and Send, the thumbnail list and the view frame.
//
// Threads: the job runs on the worker and touches no widget: it posts every
// such step. While the busy flag is set the dialog's handlers change nothing
// the job reads. OK, Cancel and Close wait until the run is done; so must a
// derived dialog's destructor, before its own members go.

#include "Engine/Composition/CompositionDialog.h"
#include "Engine/Composition/CompositionWorker.h"
#include "Engine/Foundation/EngineExport.h"

#include <functional>

class ENGINE_API CompositionWorkerDialog : public CompositionDialog
{
    Q_OBJECT

public:
    // Shown in the output view while no output exists.
    static constexpr int kPlaceholderWidth = 320;
    static constexpr int kPlaceholderHeight = 240;
    static constexpr int kInputTab = 0;
    static constexpr int kOutputTab = 1;

    ~CompositionWorkerDialog() override;

protected:
    CompositionWorkerDialog(int templateId, int liveAcquisition, QWidget* parent);

    // Makes the output tab active and runs the job on the worker with the
    // busy flag set; done runs on the GUI thread once the job has ended, and
    // the flag clears after it. False when nothing started (a run is busy, or
    // no thread could be had).
    bool StartWork(std::function<void()> job, std::function<void()> done = {});
    int IsWorking() const { return m_working; }
    // Returns once a running job is done, handling the GUI thread's events meanwhile.
    void WaitForWork();
    // From the job: hands a step to the GUI thread.
    void PostStep(std::function<void()> step) { m_worker.Post(std::move(step)); }
    // From the job, before its computation and after it (showing the output
    // image unless told not to).
    void PostWorkBegins(CompositionView& output);
    void PostWorkEnds(CompositionView& output, bool showOutput = true);
    // The controls that a run turns off, and Send only with a valid output.
    void EnableWorkControls(bool enable);

    void OnOK() override;
    void OnCancel() override;

private:
    int m_working = 0;
    CompositionWorker m_worker{this};
};
