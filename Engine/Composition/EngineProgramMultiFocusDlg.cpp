/*
 * Runs focus stacking from a dialog: DoCombine starts CombineThread on a worker, which calls
 * CombineFrames, keeps the result code in m_result and posts messages and view updates to the GUI
 * thread. The automatic acquisitions run as modal dialogs and lead into DoCombine(1), which sends
 * the picture by itself if the combination succeeds. While the Z-position dialog is open, UpdateZ
 * passes the host's readings on to it.
 */
#include "Engine/Composition/EngineProgramMultiFocusDlg.h"

#include "Engine/Composition/EngineProgramMultiFocusAcquireAutoTimerDlg.h"
#include "Engine/Composition/EngineProgramMultiFocusAcquireAutoZPositionDlg.h"
#include "Engine/Composition/EngineProgramMultiFocusView.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/ImageProcess/EngineImageProcessCombine.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMetaObject>

#include <sched.h>

#include <new>

CEngineProgramMultiFocusDlg::CEngineProgramMultiFocusDlg(int liveAcquisition, const std::wstring& workFolder,
                                                         QWidget* parent)
    : CompositionStackDialog(kMultiFocusTemplate, liveAcquisition, parent), m_workFolder(workFolder)
{
}

CEngineProgramMultiFocusDlg::~CEngineProgramMultiFocusDlg()
{
    // The wait belongs here: the worker uses m_result, m_workFolder and the virtual CombineFrames,
    // which are gone once this class's part is destroyed.
    StopCombineThread();
}

void CEngineProgramMultiFocusDlg::InitDialogControls()
{
    CompositionStackDialog::InitDialogControls();
    OnClicked(IDC_BUTTON_ACQUIRE_AUTO, [this] { OnBnClickedButtonAcquireAuto(); });
    OnClicked(IDC_BUTTON_COMBINE, [this] { OnBnClickedButtonCombine(); });
    OnClicked(IDC_BUTTON_TRANSFER, [this] { OnBnClickedButtonTransfer(); });
}

int CEngineProgramMultiFocusDlg::GetCombineThreadCount()
{
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (sched_getaffinity(0, sizeof processors, &processors) != 0)
        return 1;
    int count = 0;
    // Processors 0 to 3 and 40 count as 4; 40 alone counts as 0, which becomes 1 below.
    for (int processor = 0; processor < kCountedProcessors; ++processor)
        count += CPU_ISSET(processor, &processors) ? 1 : 0;
    return count > 0 ? count : 1;
}

int CEngineProgramMultiFocusDlg::ResultString(int result)
{
    switch (result) {
    case -1: return kNoFramesString;
    case -2: return kTooManyFramesString;
    case -3: return kSizesDifferString;
    default: return 0;
    }
}

void CEngineProgramMultiFocusDlg::OnBnClickedButtonAcquireAuto()
{
    if (IsWorking())
        return;
    QMenu menu(this);
    const auto add = [&menu](int string, int command) {
        QAction* action =
            menu.addAction(QString::fromStdWString(EngineResourceManager()->GetResourceString(string)));
        action->setData(command);
    };
    add(kTimerMenuString, kCommandAcquireAutoTimer);
    add(kZPositionMenuString, kCommandAcquireAutoZPosition);
    // A popup lies over every window and takes the keyboard while it is open.
    const QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == nullptr)
        return;
    if (chosen->data().toInt() == kCommandAcquireAutoTimer)
        OnCommandAcquireAutoTimer();
    else if (chosen->data().toInt() == kCommandAcquireAutoZPosition)
        OnCommandAcquireAutoZPosition();
}

void CEngineProgramMultiFocusDlg::OnCommandAcquireAutoTimer()
{
    // Checked again because the menu ran an event loop since its own check, and this method can
    // also be called directly.
    if (IsWorking())
        return;
    CEngineProgramMultiFocusAcquireAutoTimerDlg timer(this);
    if (timer.DoModal() == KyUi::IDOK && timer.m_bAutoSend)
        DoCombine(1);
}

void CEngineProgramMultiFocusDlg::OnCommandAcquireAutoZPosition()
{
    if (IsWorking())
        return;
    CEngineProgramMultiFocusAcquireAutoZPositionDlg positions(this);
    // Set only while DoModal runs, when UpdateZ needs a receiver; cleared before positions leaves
    // scope, so the pointer does not dangle.
    m_zPositionDialog = &positions;
    const int result = positions.DoModal();
    m_zPositionDialog = nullptr;
    if (result == KyUi::IDOK && positions.m_bAutoSend)
        DoCombine(1);
}

void CEngineProgramMultiFocusDlg::UpdateZ(double z)
{
    if (m_zPositionDialog != nullptr)
        m_zPositionDialog->UpdateZ(z);
}

void CEngineProgramMultiFocusDlg::DoCombine(int automaticSend)
{
    if (IsWorking())
        return;
    // The second step reads m_result and the output, so it needs the worker's end. Its send is
    // queued and so runs from the event loop after that step has returned, not inside it.
    StartWork([this, automaticSend] { CombineThread(automaticSend); },
              [this, automaticSend] {
                  // Send only what a successful combination made: the host takes the output.
                  if (automaticSend && m_result.load() == 1 && m_outputImage.IsValid())
                      QMetaObject::invokeMethod(this, [this] { OnBnClickedButtonTransfer(); }, Qt::QueuedConnection);
              });
}

void CEngineProgramMultiFocusDlg::CombineThread(int)
{
    PostWorkBegins(*GetOutputView());
    // Stays -4 when memory runs out, for which ResultString has no message; DoCombine sends only
    // on 1.
    int result = -4;
    try {
        result = CombineFrames();
    } catch (const std::bad_alloc&) {
        m_outputImage.Destroy();
    }
    // Stored before the end is posted, so that what follows the work sees this run's result.
    m_result.store(result);
    if (const int string = ResultString(result))
        PostStep([string] { ShowMessage(string); });
    PostWorkEnds(*GetOutputView());
}

int CEngineProgramMultiFocusDlg::CombineFrames()
{
    std::vector<CKyImage*> frames = Pictures();
    CEngineImageProcessCombine combine(GetCombineThreadCount(), m_workFolder);
    return combine.PyramidWeightedAverageMultiFocus(frames, &m_outputImage);
}

void CEngineProgramMultiFocusDlg::OnBnClickedButtonTransfer()
{
    OnOK();
}
