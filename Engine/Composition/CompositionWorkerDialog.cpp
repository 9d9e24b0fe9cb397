/*
 * Runs one job at a time on the worker thread and keeps controls and views in step with it through
 * calls posted to the GUI thread. StartWork sets m_working, the job frames its computation with
 * PostWorkBegins and PostWorkEnds, and the done call clears the flag last. OK, Cancel and the
 * destructor wait for that before they go on.
 */
#include "Engine/Composition/CompositionWorkerDialog.h"

#include "Engine/Composition/CompositionView.h"
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"

CompositionWorkerDialog::CompositionWorkerDialog(int templateId, int liveAcquisition, QWidget* parent)
    : CompositionDialog(templateId, liveAcquisition, parent)
{
}

CompositionWorkerDialog::~CompositionWorkerDialog()
{
    WaitForWork();
}

bool CompositionWorkerDialog::StartWork(std::function<void()> job, std::function<void()> done)
{
    if (m_working)
        return false;
    // The output tab is made active here, so the job need not wait for it.
    if (GetTabWindow() != nullptr)
        GetTabWindow()->SetActiveTab(kOutputTab);
    m_working = 1;
    // m_working is still set while done runs, so a StartWork made from inside it returns false.
    const bool started = m_worker.Start(std::move(job), [this, done = std::move(done)] {
        if (done)
            done();
        m_working = 0;
    });
    // The done call never comes when nothing started, so the flag is cleared here.
    if (!started)
        m_working = 0;
    return started;
}

void CompositionWorkerDialog::WaitForWork()
{
    if (m_working)
        m_worker.WaitUntilDone();
}

void CompositionWorkerDialog::PostWorkBegins(CompositionView& output)
{
    // The job reads the output image while the GUI thread leaves it alone.
    const bool noOutput = !m_outputImage.IsValid();
    // noOutput is captured by value, so the step need not read m_outputImage while the job runs.
    // The view copies the placeholder, which ends with the step.
    PostStep([&output, noOutput] {
        if (!noOutput)
            return;
        CKyImage placeholder(kPlaceholderWidth, kPlaceholderHeight, 24, 0);
        placeholder.Clear(255);
        output.ShowPicture(&placeholder);
    });
    PostStep([this] { EnableWorkControls(false); });
    PostStep([&output] { output.StartBusyAnimation(); });
}

void CompositionWorkerDialog::PostWorkEnds(CompositionView& output, bool showOutput)
{
    // Posted steps run in order: the output is in the view before the animation stops, and the
    // controls come back last.
    if (showOutput)
        PostStep([this, &output] { output.ShowPicture(&m_outputImage); });
    PostStep([&output] { output.StopBusyAnimation(); });
    PostStep([this] { EnableWorkControls(true); });
}

void CompositionWorkerDialog::EnableWorkControls(bool enable)
{
    const CompositionTemplate& layout = GetTemplate();
    for (const CompositionButtonUse& button : layout.buttons) {
        if (button.id == IDC_BUTTON_ACQUIRE || button.id == IDC_BUTTON_ACQUIRE_AUTO)
            EnableControl(button.id, enable && LiveAcquisition());
        else if (button.id == IDC_BUTTON_TRANSFER)
            EnableControl(button.id, enable && m_outputImage.IsValid());
        else
            EnableControl(button.id, enable);
    }
    EnableControl(layout.thumbnailList, enable);
    EnableControl(layout.viewFrame, enable);
}

void CompositionWorkerDialog::OnOK()
{
    WaitForWork();
    CompositionDialog::OnOK();
}

void CompositionWorkerDialog::OnCancel()
{
    WaitForWork();
    CompositionDialog::OnCancel();
}
