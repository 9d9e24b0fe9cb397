// The multi-focus dialog's combination on its worker thread with real focus
// stacks: the combiner's results and their messages, the controls while it
// runs, closing while it runs, and the automatic send after an automatic
// acquisition, which closes the dialog only after a successful combination.

#include "Engine/Composition/CustomZEditListBox.h"
#include "Engine/Composition/EngineProgramMultiFocusAcquireAutoTimerDlg.h"
#include "Engine/Composition/EngineProgramMultiFocusAcquireAutoZPositionDlg.h"
#include "Engine/Composition/EngineProgramMultiFocusDlg.h"
#include "Engine/Composition/EngineProgramMultiFocusView.h"
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/ImageProcess/EngineImageProcessCombine.h"
#include "tests/Engine/Composition/CompositionTestSupport.h"
#include "tests/Engine/ImageProcess/FocusStackTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace CompositionTest;

namespace {

using Dialog = CEngineProgramMultiFocusDlg;
using TimerDialog = CEngineProgramMultiFocusAcquireAutoTimerDlg;
using ZDialog = CEngineProgramMultiFocusAcquireAutoZPositionDlg;

// Holds the worker at a gate, so a test can inspect the dialog for as long as it likes before the
// combination starts. The worker writes the two records and the test's thread reads them, so both
// are atomic.
class GatedDialog : public Dialog
{
public:
    using Dialog::Dialog;
    // The worker must end here, while the gate and the records still exist. Once the base
    // destructor runs, those members are gone and a virtual call no longer reaches the override
    // below.
    ~GatedDialog() override { StopCombineThread(); }

    Gate gate;
    std::atomic<bool> offTheGuiThread{false};
    std::atomic<int> combinations{0};

protected:
    // Nothing is recorded until the gate opens, so a count of 1 means that the worker got past it.
    // The base class's result is passed on unchanged.
    int CombineFrames() override
    {
        gate.Wait();
        offTheGuiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        ++combinations;
        return Dialog::CombineFrames();
    }
};

std::wstring WorkFolder()
{
    return Wide(KyTest::MakeTemporaryFolder("multifocus-work"));
}

template <class D = Dialog>
struct Fixture
{
    // Declared before the dialog, so it is destroyed after it: the dialog holds a callback
    // obtained from this camera.
    Camera camera;
    std::unique_ptr<D> dialog;

    explicit Fixture(int live = 1) : dialog(std::make_unique<D>(live, WorkFolder()))
    {
        dialog->SetCaptureCallBack(camera.CallBack());
        dialog->show();
        QApplication::processEvents();
    }
    // Queues and takes the frames one at a time. The handler is called directly instead of through
    // a click, so frames also reach a dialog made with live 0, whose acquire button is disabled.
    void Add(const std::vector<CKyImage*>& frames)
    {
        for (CKyImage* frame : frames) {
            camera.frames.push_back(std::make_shared<CKyImage>(*frame, 1, 1, 1));
            dialog->OnBnClickedButtonAcquire();
        }
    }
    // The frames the camera will hand out, without taking them now.
    void Queue(const std::vector<CKyImage*>& frames)
    {
        for (CKyImage* frame : frames)
            camera.frames.push_back(std::make_shared<CKyImage>(*frame, 1, 1, 1));
    }
};

// The combiner's own output for the same frames, in a folder of its own.
std::unique_ptr<CKyImage> Combined(const std::vector<CKyImage*>& frames)
{
    // The copies own the images and the pointers only lend them to the combiner, so the caller's
    // frames are not what it works on.
    std::vector<std::unique_ptr<CKyImage>> copies;
    std::vector<CKyImage*> pointers;
    for (CKyImage* frame : frames) {
        copies.push_back(std::make_unique<CKyImage>(*frame, 1, 1, 1));
        pointers.push_back(copies.back().get());
    }
    auto output = std::make_unique<CKyImage>(0);
    CEngineImageProcessCombine combine(Dialog::GetCombineThreadCount(), WorkFolder());
    // The result 1 is success. This is EXPECT because gtest's ASSERT macros return without a
    // value, which a function returning a picture cannot do.
    EXPECT_EQ(combine.PyramidWeightedAverageMultiFocus(pointers, output.get()), 1);
    return output;
}

// These are off during a combination and on again after a successful one. The two acquire buttons
// are left out because they also depend on the live argument, and Send stays off after a failure.
const int kWorkControls[] = {CompositionDialog::IDC_BUTTON_OPEN,     CompositionDialog::IDC_BUTTON_REMOVE,
                             CompositionDialog::IDC_BUTTON_ZOOM_IN,  CompositionDialog::IDC_BUTTON_ZOOM_OUT,
                             CompositionDialog::IDC_BUTTON_ZOOM_FIT, CompositionDialog::IDC_BUTTON_COMBINE,
                             CompositionDialog::IDC_BUTTON_TRANSFER, Dialog::IDC_THUMBNAIL,
                             Dialog::IDC_VIEW_FRAME};

// Runs the timer dialog that the multi-focus dialog opens: period 1, the
// count given, automatic send as given, and every tick of the run.
[[nodiscard]] std::unique_ptr<QTimer> RunTimerDialog(int count, bool automaticSend)
{
    // The caller must keep the returned timer in a local while it opens the dialog; dropping it
    // would delete the timer before it could act.
    return DialogTest::WhenDialogOpens([count, automaticSend](QDialog& opened) {
        auto* timer = qobject_cast<TimerDialog*>(&opened);
        if (timer == nullptr)
            return;
        qobject_cast<QLineEdit*>(timer->GetDlgItem(TimerDialog::IDC_EDIT_SECOND))->setText(QStringLiteral("1"));
        qobject_cast<QLineEdit*>(timer->GetDlgItem(TimerDialog::IDC_EDIT_COUNT))->setText(QString::number(count));
        qobject_cast<QCheckBox*>(timer->GetDlgItem(TimerDialog::IDC_CHECK_AUTO_SEND))->setChecked(automaticSend);
        // The ticks are delivered by hand after the grab has started, so the run does not wait for
        // real periods. A count of 2 gives two ticks, and the tests expect two pictures from them.
        timer->OnBnClickedButtonGrab();
        for (int i = 0; i < count; ++i)
            timer->OnTimer(TimerDialog::kTimerId);
    });
}

} // namespace

TEST(MultiFocusCombination, TheCombinersResultsShowTheirMessages)
{
    struct Case
    {
        const char* name;
        // A function instead of ready frames: a case's pictures are built only when its turn
        // comes, and the loop then owns them.
        std::function<std::vector<std::unique_ptr<CKyImage>>()> frames;
        int result;
        int string;
    };
    const Case cases[] = {
        {"no frame", [] { return std::vector<std::unique_ptr<CKyImage>>(); }, -1, Dialog::kNoFramesString},
        {"101 frames",
         [] {
             std::vector<std::unique_ptr<CKyImage>> frames;
             for (int i = 0; i < 101; ++i)
                 frames.push_back(SolidPicture(8, 8, uint8_t(i), 0, 0));
             return frames;
         },
         -2, Dialog::kTooManyFramesString},
        {"sizes differ",
         [] {
             std::vector<std::unique_ptr<CKyImage>> frames;
             // Both pictures have 3072 pixels, so only a comparison of width and height, not of
             // area, can tell them apart.
             frames.push_back(FocusTest::MakeTexture(64, 48, 1));
             frames.push_back(FocusTest::MakeTexture(48, 64, 2));
             return frames;
         },
         -3, Dialog::kSizesDifferString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture<> f;
        std::vector<std::unique_ptr<CKyImage>> frames = c.frames();
        std::vector<CKyImage*> pointers;
        for (const auto& frame : frames)
            pointers.push_back(frame.get());
        f.Add(pointers);
        // The dialog takes all the frames, even 101 of them; the refusal comes only from the
        // combination.
        ASSERT_EQ(f.dialog->GetPictureCount(), int(frames.size()));
        // Cleared after the frames are added, so the single box counted below belongs to the
        // combination.
        KyTest::ClearMessageBoxes();
        Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
        // Checked before waiting for the worker: the output tab comes to the front whatever the
        // result turns out to be.
        EXPECT_EQ(f.dialog->GetTabWindow()->GetActiveTab(), Dialog::kOutputTab);
        ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsCombining(); }));
        EXPECT_EQ(f.dialog->GetCombineResult(), c.result);
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, EngineResourceManager()->GetResourceString(c.string));
        // Without this, a missing string resource could make both sides of the comparison above
        // empty and let it pass.
        EXPECT_FALSE(boxes[0].text.empty());
        EXPECT_FALSE(f.dialog->GetOutputImage()->IsValid());
        // With no valid output there is nothing to send, but Combine stays on so the user can
        // change the frames and try again.
        EXPECT_FALSE(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER));
        EXPECT_TRUE(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE));
    }
}

TEST(MultiFocusCombination, AStackCombinesAsTheCombinerDoesAndSendHandsItOver)
{
    Fixture<> f;
    FocusTest::HalvesStack halves = FocusTest::MakeHalves(64, 48, 2.0, 7);
    f.Add(halves.stack.pointers);
    KyTest::ClearMessageBoxes();
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
    ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsCombining(); }));
    EXPECT_EQ(f.dialog->GetCombineResult(), 1);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    CKyImage& output = *f.dialog->GetOutputImage();
    ASSERT_TRUE(output.IsValid());
    // The expected picture comes from running the combiner directly on the same frames, so this
    // checks that the dialog passes frames and result through unaltered, not how good the result
    // is.
    EXPECT_TRUE(SamePixels(output, *Combined(halves.stack.pointers)));
    EXPECT_TRUE(SamePixels(f.dialog->GetOutputView()->GetPicture(), output));
    EXPECT_TRUE(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER));
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER);
    EXPECT_EQ(f.dialog->result(), QDialog::Accepted);
}

TEST(MultiFocusCombination, WhileItRunsTheControlsAreOffAndWithoutACameraTheAcquisitionStaysOff)
{
    for (const int live : {1, 0}) {
        SCOPED_TRACE(live);
        Fixture<GatedDialog> f(live);
        FocusTest::HalvesStack halves = FocusTest::MakeHalves(48, 40, 2.0, 3);
        f.Add(halves.stack.pointers);
        for (const int id : {CompositionDialog::IDC_BUTTON_ACQUIRE, CompositionDialog::IDC_BUTTON_ACQUIRE_AUTO})
            EXPECT_EQ(IsEnabled(*f.dialog, id), live != 0) << id;
        Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
        // The gate is still closed, so the worker cannot finish during these waits and the checks
        // that follow see a running combination.
        ASSERT_TRUE(RunUntil([&] { return !IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_OPEN); }));
        ASSERT_TRUE(RunUntil([&] { return f.dialog->GetOutputView()->GetBusyAnimation().GetOrb().IsRunning(); }));
        for (const int id : kWorkControls)
            EXPECT_FALSE(IsEnabled(*f.dialog, id)) << id;
        for (const int id : {CompositionDialog::IDC_BUTTON_ACQUIRE, CompositionDialog::IDC_BUTTON_ACQUIRE_AUTO})
            EXPECT_FALSE(IsEnabled(*f.dialog, id)) << id;
        // The handlers that change the frames refuse; no dialog or menu opens.
        f.dialog->OnBnClickedButtonAcquire();
        f.dialog->OnBnClickedButtonRemove();
        f.dialog->OnBnClickedButtonAcquireAuto();
        f.dialog->OnCommandAcquireAutoTimer();
        EXPECT_EQ(f.dialog->GetPictureCount(), 2);

        f.dialog->gate.Open();
        ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsCombining(); }));
        EXPECT_TRUE(f.dialog->offTheGuiThread);
        for (const int id : {CompositionDialog::IDC_BUTTON_ACQUIRE, CompositionDialog::IDC_BUTTON_ACQUIRE_AUTO})
            EXPECT_EQ(IsEnabled(*f.dialog, id), live != 0) << id;
        // Send is among these controls, so this also relies on the combination having succeeded.
        for (const int id : kWorkControls)
            EXPECT_TRUE(IsEnabled(*f.dialog, id)) << id;
        EXPECT_FALSE(f.dialog->GetOutputView()->GetBusyAnimation().GetOrb().IsRunning());
    }
}

TEST(MultiFocusCombination, ClosingWhileItRunsReturnsAfterIt)
{
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        Fixture<GatedDialog> f;
        FocusTest::HalvesStack halves = FocusTest::MakeHalves(48, 40, 2.0, 5);
        f.Add(halves.stack.pointers);
        Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
        GatedDialog* dialog = f.dialog.get();
        // The gate opens from a timer on the dialog's own thread, after accept or reject has been
        // entered. Closing must therefore keep handling events while it waits for the worker; a
        // plain blocking wait would never let the timer fire.
        QTimer::singleShot(30, dialog, [dialog] { dialog->gate.Open(); });
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        // Read straight after the call with no further waiting, so closing itself must have waited
        // for the worker to end.
        EXPECT_EQ(dialog->IsCombining(), 0);
        EXPECT_EQ(dialog->combinations, 1);
        EXPECT_EQ(dialog->result(), accept ? QDialog::Accepted : QDialog::Rejected);
        // A combination that was under way is completed and its output kept, even when the dialog
        // is rejected.
        EXPECT_TRUE(dialog->GetOutputImage()->IsValid());
    }
}

TEST(MultiFocusCombination, ATimerAcquisitionWithAutomaticSendClosesWithIDOKOnlyAfterSuccess)
{
    struct Case
    {
        const char* name;
        bool automaticSend;
        bool sameSizes;
        bool closes;
    };
    const Case cases[] = {
        {"success", true, true, true},
        {"a failed combination", true, false, false},
        {"without automatic send", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture<> f;
        FocusTest::HalvesStack halves = FocusTest::MakeHalves(48, 40, 2.0, 11);
        auto other = FocusTest::MakeTexture(40, 48, 12);
        // Queued, not added, because the timer run has to take the frames itself. The odd frame is
        // 40 by 48 against 48 by 40, which leads to the result -3.
        f.Queue({halves.stack.pointers[0], c.sameSizes ? halves.stack.pointers[1] : other.get()});
        KyTest::ClearMessageBoxes();
        {
            // The local lives through the command below, which returns only after the timer dialog
            // has done its run.
            auto run = RunTimerDialog(2, c.automaticSend);
            f.dialog->OnCommandAcquireAutoTimer();
        }
        EXPECT_EQ(f.dialog->GetPictureCount(), 2);
        // The worker may already have finished by now, so either a running combination or a
        // nonzero result proves that one was started; 0 means none was.
        EXPECT_EQ(f.dialog->IsCombining() != 0 || f.dialog->GetCombineResult() != 0, c.automaticSend)
            << "a combination follows only with automatic send";
        ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsCombining(); }));
        // The Send of a success comes after the combination's end.
        QTest::qWait(50);
        QApplication::processEvents();
        // The wait above also gives the two cases that must stay open time to close wrongly.
        EXPECT_EQ(!f.dialog->isVisible(), c.closes);
        if (c.closes) {
            EXPECT_EQ(f.dialog->result(), QDialog::Accepted);
            EXPECT_TRUE(SamePixels(*f.dialog->GetOutputImage(), *Combined(halves.stack.pointers)));
        }
        if (c.automaticSend && !c.sameSizes) {
            EXPECT_EQ(f.dialog->GetCombineResult(), -3);
            ASSERT_EQ(KyTest::MessageBoxes().size(), 1u);
            EXPECT_EQ(KyTest::MessageBoxes()[0].text, EngineResourceManager()->GetResourceString(Dialog::kSizesDifferString));
        }
    }
}

TEST(MultiFocusCombination, AZPositionAcquisitionWithAutomaticSendClosesWithIDOK)
{
    Fixture<> f;
    FocusTest::HalvesStack halves = FocusTest::MakeHalves(48, 40, 2.0, 13);
    f.Queue(halves.stack.pointers);
    {
        Dialog* multiFocus = f.dialog.get();
        auto run = DialogTest::WhenDialogOpens([multiFocus](QDialog& opened) {
            auto* positions = qobject_cast<ZDialog*>(&opened);
            if (positions == nullptr)
                return;
            // The positions are entered in descending order while the readings rise. The readings
            // 1.0 and 2.5 meet the two entries, 0.5 and 2.0 equal neither, and so two pictures are
            // expected.
            positions->GetZList()->AddItem(L"2.5");
            positions->GetZList()->AddItem(L"1");
            qobject_cast<QCheckBox*>(positions->GetDlgItem(ZDialog::IDC_CHECK_AUTO_SEND))->setChecked(true);
            positions->OnBnClickedButtonGrab();
            // The host's readings pass through the multi-focus dialog.
            for (const double z : {0.5, 1.0, 2.0, 2.5})
                multiFocus->UpdateZ(z);
        });
        f.dialog->OnCommandAcquireAutoZPosition();
    }
    // The pointer to the positions dialog must be cleared once that dialog has closed.
    EXPECT_EQ(f.dialog->GetZPositionDialog(), nullptr);
    EXPECT_EQ(f.dialog->GetPictureCount(), 2);
    // Waits for the window to close instead of for the worker to end, because the Send follows the
    // end of the combination.
    ASSERT_TRUE(RunUntil([&] { return !f.dialog->isVisible(); }));
    EXPECT_EQ(f.dialog->result(), QDialog::Accepted);
    EXPECT_EQ(f.dialog->GetCombineResult(), 1);
}
