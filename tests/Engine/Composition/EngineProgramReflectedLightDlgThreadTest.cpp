// The reflected-light dialog on the offscreen platform: the running average
// of its pictures computed on the worker thread, the steps that the worker
// hands to the GUI thread, the controls while it runs, and every way of
// closing the dialog while it runs.

#include "Engine/Composition/EngineProgramMultiFocusView.h"
#include "Engine/Composition/EngineProgramReflectedLightDlg.h"
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "tests/Engine/Composition/CompositionTestSupport.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace CompositionTest;

namespace {

using Dialog = CEngineProgramReflectedLightDlg;

// A dialog whose worker waits at a gate before it computes, and that notes
// where its computation ran.
class GatedDialog : public Dialog
{
public:
    using Dialog::Dialog;
    // The worker calls this class's step: it must end before the class's part goes.
    ~GatedDialog() override { StopProcessThread(); }

    // Holds the worker inside its step until a test opens it, which lets a test look at the dialog
    // in the middle of a run.
    Gate gate;
    // This flag and the ones below are atomic because the worker and the GUI thread both use them
    // while a run is going on. A true value here means the gate was not opened in time, so the
    // checks made during the run prove nothing.
    std::atomic<bool> gateTimedOut{false};
    std::atomic<bool> computedOffTheGuiThread{false};
    std::atomic<int> computations{0};
    // Set by a test between two runs to make the next computation fail as an allocation would.
    std::atomic<bool> outOfMemory{false};

protected:
    int CombineOutput() override
    {
        // Thrown before the gate and before the counter, so a failing run needs no open gate and
        // leaves computations as it was.
        if (outOfMemory)
            throw std::bad_alloc();
        // A wait that runs out is only noted and the computation still goes on, so a test fails on
        // the flag instead of hanging.
        if (!gate.Wait())
            gateTimedOut = true;
        computedOffTheGuiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        const int result = Dialog::CombineOutput();
        // Counted after the base step has returned, so a count of 1 means a finished average and
        // not merely a started one.
        ++computations;
        return result;
    }
};

// Notes every enabling or disabling of a control and whether it came on the GUI thread.
class EnableWatcher : public QObject
{
public:
    int changes = 0;
    int offTheGuiThread = 0;

    void Watch(QWidget* control)
    {
        // An id without a control is passed over, so its changes are not counted.
        if (control != nullptr)
            control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt delivers this event directly from within setEnabled, so the current thread here is
        // the one that switched the control.
        if (event->type() == QEvent::EnabledChange) {
            ++changes;
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                ++offTheGuiThread;
        }
        // False lets the event go on to the control, so watching changes nothing in the dialog.
        return false;
    }
};

// The controls that must be off during a run. The acquire button also depends on live acquisition,
// so the tests treat it apart once the run has ended.
const int kProcessingControls[] = {CompositionDialog::IDC_BUTTON_ACQUIRE, CompositionDialog::IDC_BUTTON_OPEN,
                                   CompositionDialog::IDC_BUTTON_REMOVE,  CompositionDialog::IDC_BUTTON_ZOOM_IN,
                                   CompositionDialog::IDC_BUTTON_ZOOM_OUT, CompositionDialog::IDC_BUTTON_ZOOM_FIT,
                                   CompositionDialog::IDC_BUTTON_PROCESS, CompositionDialog::IDC_BUTTON_TRANSFER,
                                   Dialog::IDC_THUMBNAIL,                 Dialog::IDC_VIEW_FRAME};

// An open dialog with its camera and watcher. Members are destroyed in reverse order: the dialog
// goes before the camera, so the camera's callback stays usable for as long as the dialog lives.
template <class D = Dialog>
struct Fixture
{
    Camera camera;
    std::unique_ptr<D> dialog;
    EnableWatcher watcher;

    explicit Fixture(int live = 1) : dialog(std::make_unique<D>(live))
    {
        dialog->SetCaptureCallBack(camera.CallBack());
        dialog->show();
        // Pending events of the opening run before the watcher is installed, so those changes are
        // not counted.
        QApplication::processEvents();
        for (const int id : kProcessingControls)
            watcher.Watch(dialog->GetDlgItem(id));
    }

    void Add(const std::vector<std::shared_ptr<CKyImage>>& pictures)
    {
        // One frame is queued and taken at a time, so the pictures enter the dialog in the order
        // given, which the running average depends on. The camera is called once for each picture.
        for (const std::shared_ptr<CKyImage>& picture : pictures) {
            camera.frames.push_back(picture);
            // Acquisition takes the camera's frame; with live acquisition off the
            // button is disabled, so the handler is called as the host's code would.
            dialog->OnBnClickedButtonAcquire();
        }
    }
};

std::shared_ptr<CKyImage> Solid(uint32_t width, uint32_t height, uint8_t blue, uint8_t green, uint8_t red)
{
    return SolidPicture(width, height, blue, green, red);
}

} // namespace

TEST(ReflectedLightDialog, TheOutputIsTheRunningAverageOfThePicturesInOrder)
{
    struct Case
    {
        std::vector<uint8_t> values;
        uint8_t output;
    };
    // Each step halves with truncation, so later pictures weigh more: 255, 254, 1, 7 gives
    // (255+254)/2 = 254, then (254+1)/2 = 127, then (127+7)/2 = 67. The same three values in
    // another order give 100 for 0, 0, 200 but 50 for 200, 0, 0.
    const Case cases[] = {{{10, 21}, 15}, {{0, 0, 200}, 100}, {{200, 0, 0}, 50}, {{255, 254, 1, 7}, 67}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.output));
        Fixture f;
        // Green carries the complement, so a swapped channel shows.
        for (const uint8_t value : c.values)
            f.Add({Solid(100, 100, value, uint8_t(255 - value), value)});
        ASSERT_EQ(f.dialog->GetPictureCount(), int(c.values.size()));
        Click(*f.dialog, Dialog::IDC_BUTTON_PROCESS);
        // The run counts as going on as soon as the click returns, before any further event is
        // handled.
        EXPECT_EQ(f.dialog->IsProcessing(), 1);
        EXPECT_EQ(f.dialog->GetTabWindow()->GetActiveTab(), Dialog::kOutputTab);
        ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsProcessing(); }));

        CKyImage& output = *f.dialog->GetOutputImage();
        // The complement needs its own average because truncation breaks the symmetry: for 10 and
        // 21 it is (245+234)/2 = 239, not 255 - 15 = 240.
        uint8_t inverse = uint8_t(255 - c.values[0]);
        for (size_t i = 1; i < c.values.size(); ++i)
            inverse = uint8_t((inverse + 255 - c.values[i]) / 2);
        EXPECT_TRUE(SamePixels(output, *Solid(100, 100, c.output, inverse, c.output)));
        EXPECT_EQ(output.GetBpp(), 24u);
        EXPECT_TRUE(SamePixels(f.dialog->GetOutputView()->GetPicture(), output));
        // The object that the view holds during a run must be gone again.
        EXPECT_EQ(f.dialog->GetOutputView()->GetObjectManager().GetObjectsCount(), 0);
        EXPECT_FALSE(f.dialog->GetOutputView()->GetBusyAnimation().GetOrb().IsRunning());
        EXPECT_TRUE(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER));
        // Without at least one change, the zero checked next would prove nothing.
        EXPECT_GT(f.watcher.changes, 0);
        EXPECT_EQ(f.watcher.offTheGuiThread, 0);

        Click(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER);
        EXPECT_EQ(f.dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(f.dialog->isVisible());
    }
}

TEST(ReflectedLightDialog, PicturesOfOtherSizesMeetAtTheBottomLeftAndTheRestIsWhite)
{
    Fixture f;
    const auto wide = Solid(200, 100, 40, 80, 120);
    const auto tall = Solid(100, 200, 0, 100, 200);
    f.Add({wide, tall});
    Click(*f.dialog, Dialog::IDC_BUTTON_PROCESS);
    ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsProcessing(); }));
    CKyImage& output = *f.dialog->GetOutputImage();
    ASSERT_EQ(output.GetWidth(), 200u);
    ASSERT_EQ(output.GetHeight(), 200u);
    struct Spot
    {
        int32_t x, y;   // rows from the bottom
        // In the order blue, green, red, reserved.
        RGBQUAD colour;
    };
    // The spots lie at opposite corners of each region, so 99 against 100 catches a border off by
    // one. Both pictures: (40+0)/2 = 20, (80+100)/2 = 90, (120+200)/2 = 160. The tall one over
    // white: (255+0)/2 = 127, 177 and 227. Where the second picture has no pixel, the first keeps
    // its colour unhalved.
    const Spot spots[] = {
        {0, 0, {20, 90, 160, 0}},       {99, 99, {20, 90, 160, 0}},      // both pictures
        {100, 0, {40, 80, 120, 0}},     {199, 99, {40, 80, 120, 0}},     // the wide one alone
        {0, 100, {127, 177, 227, 0}},   {99, 199, {127, 177, 227, 0}},   // the tall one over white
        {100, 100, {255, 255, 255, 0}}, {199, 199, {255, 255, 255, 0}},  // no picture
    };
    for (const Spot& s : spots)
        EXPECT_TRUE(SameColour(output.GetPixelColor(s.x, s.y, 0), s.colour)) << s.x << ", " << s.y;
    // The whole corner above the wide picture and right of the tall one, byte for byte.
    for (uint32_t y = 100; y < 200; ++y)
        for (uint32_t x = 300; x < 600; ++x)
            ASSERT_EQ(output.GetBits(y)[x], 255) << x << ", " << y;
}

TEST(ReflectedLightDialog, FewerThanTwoPicturesShowTheMessageAndLeaveTheOutput)
{
    for (const int count : {0, 1}) {
        SCOPED_TRACE(count);
        Fixture f;
        for (int i = 0; i < count; ++i)
            f.Add({Solid(20, 20, 1, 2, 3)});
        // Only a message from the click below may be counted.
        KyTest::ClearMessageBoxes();
        Click(*f.dialog, Dialog::IDC_BUTTON_PROCESS);
        // Checked without waiting: the refusal comes within the click and no run begins.
        EXPECT_EQ(f.dialog->IsProcessing(), 0);
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, EngineResourceManager()->GetResourceString(Dialog::kTooFewPicturesString));
        // Two empty strings would also be equal, so the text itself must exist.
        EXPECT_FALSE(boxes[0].text.empty());
        // The low four bits hold the set of buttons; the mask drops the icon and other flags.
        EXPECT_EQ(boxes[0].type & 0xF, KyUi::MB_OK);
        EXPECT_FALSE(f.dialog->GetOutputImage()->IsValid());
        EXPECT_FALSE(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER));
    }
}

TEST(ReflectedLightDialog, TheControlsAreOffWhileTheWorkerRuns)
{
    for (const int live : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "live acquisition " << live);
        Fixture<GatedDialog> f(live);
        f.Add({Solid(50, 40, 10, 10, 10), Solid(50, 40, 30, 30, 30)});
        ASSERT_EQ(f.dialog->GetPictureCount(), 2);
        EXPECT_EQ(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_ACQUIRE), live != 0);
        Click(*f.dialog, Dialog::IDC_BUTTON_PROCESS);
        // The steps of the run reach the controls and the view through events, so both waits must
        // end before the state is checked. The closed gate keeps that state from passing
        // meanwhile.
        ASSERT_TRUE(RunUntil([&] { return !IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_OPEN); }));
        ASSERT_TRUE(RunUntil([&] { return f.dialog->GetOutputView()->GetObjectManager().GetObjectsCount() == 1; }));
        for (const int id : kProcessingControls)
            EXPECT_FALSE(IsEnabled(*f.dialog, id)) << id;
        EXPECT_TRUE(f.dialog->GetOutputView()->GetBusyAnimation().GetOrb().IsRunning());
        // The placeholder while no output exists: white, 320 x 240.
        EXPECT_TRUE(SamePixels(f.dialog->GetOutputView()->GetPicture(), *Solid(320, 240, 255, 255, 255)));

        // The handlers that change the pictures refuse while it runs; no dialog opens.
        auto refuse = DialogTest::WhenDialogOpens([](QDialog& dialog) { dialog.reject(); });
        KyTest::ClearMessageBoxes();
        // Called directly because a disabled button passes on no click; this tests the refusal in
        // the handlers themselves.
        f.dialog->OnBnClickedButtonOpen();
        f.dialog->OnBnClickedButtonRemove();
        f.dialog->OnBnClickedButtonAcquire();
        f.dialog->OnBnClickedButtonProcess();
        EXPECT_EQ(f.dialog->GetPictureCount(), 2);
        // Still the two calls that adding the pictures made.
        EXPECT_EQ(f.camera.calls, 2);
        EXPECT_TRUE(KyTest::MessageBoxes().empty());

        f.dialog->gate.Open();
        ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsProcessing(); }));
        // Shows that the worker was really held until the gate opened, so the checks above were
        // made during the run.
        EXPECT_FALSE(f.dialog->gateTimedOut);
        EXPECT_TRUE(f.dialog->computedOffTheGuiThread);
        EXPECT_EQ(f.dialog->computations, 1);
        EXPECT_EQ(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_ACQUIRE), live != 0)
            << "live acquisition stays off without a camera";
        for (const int id : kProcessingControls)
            if (id != CompositionDialog::IDC_BUTTON_ACQUIRE) {
                EXPECT_TRUE(IsEnabled(*f.dialog, id)) << id;
            }
        EXPECT_FALSE(f.dialog->GetOutputView()->GetBusyAnimation().GetOrb().IsRunning());
        EXPECT_TRUE(SamePixels(*f.dialog->GetOutputImage(), *Solid(50, 40, 20, 20, 20)));
        EXPECT_EQ(f.watcher.offTheGuiThread, 0);

        // A second run goes the same way on a new thread.
        Click(*f.dialog, Dialog::IDC_BUTTON_PROCESS);
        ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsProcessing(); }));
        EXPECT_EQ(f.dialog->computations, 2);
    }
}

TEST(ReflectedLightDialog, AnOutputWithoutMemoryLeavesNoOutputAndTheControlsOn)
{
    Fixture<GatedDialog> f;
    f.Add({Solid(30, 30, 100, 100, 100), Solid(30, 30, 50, 50, 50)});
    // Opened before the click, as nothing is checked in the middle of this run.
    f.dialog->gate.Open();
    Click(*f.dialog, Dialog::IDC_BUTTON_PROCESS);
    ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsProcessing(); }));
    // A valid output must exist first, so that the failing run is seen to drop it and not merely
    // to produce none.
    ASSERT_TRUE(f.dialog->GetOutputImage()->IsValid());
    f.dialog->outOfMemory = true;
    Click(*f.dialog, Dialog::IDC_BUTTON_PROCESS);
    ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsProcessing(); }));
    EXPECT_FALSE(f.dialog->GetOutputImage()->IsValid());
    EXPECT_FALSE(f.dialog->GetOutputView()->GetPicture().IsValid());
    EXPECT_FALSE(f.dialog->GetOutputView()->GetBusyAnimation().GetOrb().IsRunning());
    EXPECT_FALSE(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER));
    for (const int id : {CompositionDialog::IDC_BUTTON_OPEN, CompositionDialog::IDC_BUTTON_PROCESS, Dialog::IDC_THUMBNAIL})
        EXPECT_TRUE(IsEnabled(*f.dialog, id)) << id;
}

TEST(ReflectedLightDialog, TheWorkerStartsAtOnceAlsoWhenTheUserGoesBackToTheInputTab)
{
    Fixture<GatedDialog> f;
    f.Add({Solid(30, 30, 100, 100, 100), Solid(30, 30, 50, 50, 50)});
    Click(*f.dialog, Dialog::IDC_BUTTON_PROCESS);
    // Switched while the worker cannot have finished, since the gate is still closed.
    f.dialog->GetTabWindow()->SetActiveTab(Dialog::kInputTab);
    f.dialog->gate.Open();
    ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsProcessing(); }));
    // The end of the run must not bring the output tab back to the front.
    EXPECT_EQ(f.dialog->GetTabWindow()->GetActiveTab(), Dialog::kInputTab);
    EXPECT_TRUE(SamePixels(*f.dialog->GetOutputImage(), *Solid(30, 30, 75, 75, 75)));
    // And closing then does not wait for the output tab.
    f.dialog->reject();
    EXPECT_EQ(f.dialog->result(), QDialog::Rejected);
}

TEST(ReflectedLightDialog, ClosingWhileTheWorkerRunsReturnsAfterIt)
{
    struct Case
    {
        const char* name;
        std::function<void(GatedDialog&)> close;
        // The value -1 marks the case that stops the worker but leaves the dialog open; it equals
        // neither Rejected (0) nor Accepted (1).
        int result;
    };
    const Case cases[] = {
        {"Cancel", [](GatedDialog& d) { d.reject(); }, QDialog::Rejected},
        {"OK", [](GatedDialog& d) { d.accept(); }, QDialog::Accepted},
        {"close", [](GatedDialog& d) { d.close(); }, QDialog::Rejected},
        {"Escape", [](GatedDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
        {"Stop", [](GatedDialog& d) { d.StopProcessThread(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture<GatedDialog> f;
        f.Add({Solid(64, 48, 0, 0, 0), Solid(64, 48, 200, 200, 200)});
        Click(*f.dialog, Dialog::IDC_BUTTON_PROCESS);
        ASSERT_EQ(f.dialog->IsProcessing(), 1);
        // The gate opens from the GUI thread's own events, so only a wait that runs them ends.
        GatedDialog* dialog = f.dialog.get();
        QTimer::singleShot(30, dialog, [dialog] { dialog->gate.Open(); });
        c.close(*dialog);
        EXPECT_EQ(dialog->IsProcessing(), 0);
        // A wait that blocked the GUI thread would keep the timer from firing; the gate would then
        // time out and set this flag.
        EXPECT_FALSE(dialog->gateTimedOut);
        // Closing lets the computation finish instead of dropping it, so the output is the full
        // average, (0+200)/2 = 100.
        EXPECT_EQ(dialog->computations, 1);
        EXPECT_TRUE(SamePixels(*dialog->GetOutputImage(), *Solid(64, 48, 100, 100, 100)));
        if (c.result >= 0) {
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), c.result);
        } else {
            EXPECT_TRUE(dialog->isVisible());
        }
        EXPECT_EQ(f.watcher.offTheGuiThread, 0);
    }
}

TEST(ReflectedLightDialog, DestroyingTheDialogWhileTheWorkerRunsWaitsForIt)
{
    std::atomic<int>* computations = nullptr;
    Fixture<GatedDialog> f;
    f.Add({Solid(64, 48, 0, 0, 0), Solid(64, 48, 200, 200, 200)});
    Click(*f.dialog, Dialog::IDC_BUTTON_PROCESS);
    GatedDialog* dialog = f.dialog.get();
    // Points into the dialog, so it may be read only before the reset below.
    computations = &dialog->computations;
    // Opened from a timer that outlives the dialog.
    QObject context;
    // The lambda holds the raw pointer because reset empties the unique_ptr before it deletes the
    // dialog. The gate still exists when the timer fires during the wait in the destructor's body,
    // as members go only after that body.
    QTimer::singleShot(30, &context, [dialog] { dialog->gate.Open(); });
    EXPECT_EQ(*computations, 0);
    f.dialog.reset();
    // Nothing the worker posted runs on the destroyed dialog afterwards.
    QApplication::processEvents();
    // Leaves time for late timers and posted events to show up.
    QTest::qWait(20);
}

TEST(ReflectedLightDialog, RemovingAndSelectingPictures)
{
    Fixture f;
    // The values 1, 2 and 3 tell the pictures apart after their indices have moved.
    f.Add({Solid(10, 10, 1, 1, 1), Solid(10, 10, 2, 2, 2), Solid(10, 10, 3, 3, 3)});
    EXPECT_TRUE(SamePixels(f.dialog->GetInputView()->GetPicture(), *Solid(10, 10, 3, 3, 3)));
    // Starting from the output tab makes the return to the input tab visible as an effect of
    // selecting.
    f.dialog->GetTabWindow()->SetActiveTab(Dialog::kOutputTab);
    f.dialog->GetThumbnailList()->setCurrentRow(2);
    EXPECT_EQ(f.dialog->GetSelection(), 2);
    EXPECT_EQ(f.dialog->GetTabWindow()->GetActiveTab(), Dialog::kInputTab);

    // Removes index 2 of three, which leaves that index past the end.
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
    EXPECT_EQ(f.dialog->GetPictureCount(), 2);
    EXPECT_EQ(f.dialog->GetSelection(), 1) << "the last removed: the new last is selected";
    EXPECT_EQ(f.dialog->GetThumbnailList()->currentRow(), 1);
    EXPECT_TRUE(SamePixels(f.dialog->GetInputView()->GetPicture(), *Solid(10, 10, 2, 2, 2)));

    f.dialog->GetThumbnailList()->setCurrentRow(0);
    // Removes index 0 of two; the picture of value 2 moves down to index 0 and must be the one now
    // shown.
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
    EXPECT_EQ(f.dialog->GetSelection(), 0) << "the selection stays at its index";
    EXPECT_TRUE(SamePixels(f.dialog->GetInputView()->GetPicture(), *Solid(10, 10, 2, 2, 2)));
    EXPECT_TRUE(SamePixels(*f.dialog->GetPicture(0), *Solid(10, 10, 2, 2, 2)));

    // With the last picture gone, the selection becomes -1 and the input view is emptied.
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
    EXPECT_EQ(f.dialog->GetPictureCount(), 0);
    EXPECT_EQ(f.dialog->GetSelection(), -1);
    EXPECT_FALSE(f.dialog->GetInputView()->GetPicture().IsValid());
    // Removing from an empty list must change nothing.
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
    EXPECT_EQ(f.dialog->GetPictureCount(), 0);
}
