/*
 * Checks the calibration draw view first on its own, mostly under a parent that records its
 * messages, and then inside the camera angle dialog that hosts it. On its own, the view is sized,
 * given a picture size through InitView or a selected tool, and judged by its zoom ratio, painted
 * pixels or messages to the parent. In the dialog, zoom and offset feed the scroll bars and the
 * bars feed the offset back. Live frames reach the dialog through a posted message, so the event
 * loop must run before their effect can be checked.
 */
#include "tests/Engine/CalibrationDialogs/CalibrationDialogTestSupport.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <utility>

using namespace CalibrationDialogTest;

namespace {

using Message = std::pair<uintptr_t, intptr_t>;

// A parent window that records the view's messages.
class Recorder : public QWidget
{
public:
    // WParam comes first and LParam second, in order of arrival, so a test can compare the whole
    // sequence at once.
    std::vector<Message> enables;
    int recalcs = 0;

protected:
    bool event(QEvent* event) override
    {
        // Ordinary Qt events must still reach QWidget. Engine messages all stop here, including
        // kinds that are not recorded.
        if (event->type() != KyUi::KyMessageEvent::EventType())
            return QWidget::event(event);
        auto* message = static_cast<KyUi::KyMessageEvent*>(event);
        if (message->Message() == CEngineCalibrationDrawViewStatic::kEnableControlsMessage)
            enables.emplace_back(message->WParam(), message->LParam());
        else if (message->Message() == CEngineCalibrationDrawViewStatic::kRecalcScrollbarMessage)
            ++recalcs;
        return true;
    }
};

// Counts the frame messages posted to a dialog.
class FramePosts : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The count rises when a message is delivered, not when it is posted, so a test has to
        // process events before it reads count.
        if (event->type() == KyUi::KyMessageEvent::EventType() &&
            static_cast<KyUi::KyMessageEvent*>(event)->Message() == CalibrationManagementDialog::kFramePendingMessage)
            ++count;
        // Returning false lets the message go on to the dialog, which still has to take the frame.
        return false;
    }
};

// Reads one byte from the middle row. In a 64 pixel wide 24 bit picture a row has 192 bytes, so
// index 96 is the first byte of pixel 32, its blue value. The pictures tested here have one colour
// throughout, so the exact pixel does not matter.
uint8_t CentreByte(CKyImage& image)
{
    return image.GetBits(image.GetHeight() / 2)[image.GetEffWidth() / 2];
}

} // namespace

TEST(EngineCalibrationDrawViewStaticTest, InitViewFitsThePictureAndAsksForTheScrollBars)
{
    Recorder parent;
    auto* view = new CEngineCalibrationDrawViewStatic(&parent);
    view->resize(640, 400);
    view->InitView(1280, 960);
    // The smaller of the two side ratios wins: 640 / 1280 is 0.5 but 400 / 960 is about 0.417, and
    // only the latter lets the full height fit.
    EXPECT_DOUBLE_EQ(view->GetZoomManager().GetZoomRatio(), 400.0 / 960.0);
    // Nothing pumps the event loop before this check, so the request must have reached the parent
    // by the time InitView returns.
    EXPECT_EQ(parent.recalcs, 1);
    EXPECT_EQ(view->GetInputManager().GetImageSize(), QSizeF(1280, 960));
    EXPECT_EQ(view->GetInputManager().GetClientSize(), QSizeF(640, 400));
}

TEST(EngineCalibrationDrawViewStaticTest, WheelZoomStepsAreKeptWithinTheBounds)
{
    // A plain step is 0.02, so ten steps down from 0.25 would reach 0.05. The lower bound stops
    // the ratio at 0.1 on the eighth step and holds it there.
    double ratio = 0.25;
    for (int step = 0; step < 10; ++step)
        ratio = CEngineCalibrationDrawViewStatic::WheelRatio(ratio, -120, false);
    EXPECT_EQ(ratio, 0.1);
    // The flag selects the coarse step of 0.11 in place of 0.02.
    EXPECT_EQ(CEngineCalibrationDrawViewStatic::WheelRatio(1.0, -120, true), 0.89);
    EXPECT_EQ(CEngineCalibrationDrawViewStatic::WheelRatio(1.0, 120, true), 1.11);
    EXPECT_EQ(CEngineCalibrationDrawViewStatic::WheelRatio(1.0, 120, false), 1.02);
    // 9.95 + 0.11 would be 10.06, so the upper bound of 10 takes over.
    EXPECT_EQ(CEngineCalibrationDrawViewStatic::WheelRatio(9.95, 120, true), 10.0);
    // Fifty steps up from 0.1 land on 1.1 exactly.
    ratio = 0.1;
    for (int step = 0; step < 50; ++step)
        ratio = CEngineCalibrationDrawViewStatic::WheelRatio(ratio, 120, false);
    // The comparison is exact on purpose: rounding error left over from fifty additions of 0.02
    // would fail it.
    EXPECT_EQ(ratio, 1.1);

    // A real wheel event with Shift held, towards the operator.
    Recorder parent;
    auto* view = new CEngineCalibrationDrawViewStatic(&parent);
    view->resize(400, 300);
    // View and picture have the same size, so the fitted ratio is 1.0 and one coarse step down
    // gives 0.89 below.
    view->InitView(400, 300);
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    EXPECT_EQ(view->GetZoomManager().GetZoomRatio(), 0.89);
    // One request comes from InitView and one from the wheel step.
    EXPECT_EQ(parent.recalcs, 2);
}

TEST(EngineCalibrationDrawViewStaticTest, ToolAnnouncementsBecomeEnableMessagesToTheParent)
{
    struct Case
    {
        int tool;
        Message starting;
        Message ended;
    };
    // Each tool reports its own number when it starts. At the end the first three send 0 as
    // LParam, while 305 sends its own number again.
    const Case cases[] = {
        {302, {0, 302}, {1, 0}},
        {303, {0, 303}, {1, 0}},
        {304, {0, 304}, {1, 0}},
        {305, {0, 305}, {1, 305}},
    };
    for (const Case& c : cases) {
        Recorder parent;
        auto* view = new CEngineCalibrationDrawViewStatic(&parent);
        // The tool has to be selected before the updates, because the view's reaction to the same
        // codes depends on the tool in use.
        view->GetInputManager().SelectInputObject(view->GetTool(c.tool));
        view->OnInputDataUpdate(0);
        view->OnInputDataUpdate(2);
        view->OnInputDataUpdate(3);
        view->OnInputDataUpdate(4);
        // Four updates must yield exactly two messages in this order, so an extra or repeated
        // message also fails.
        EXPECT_EQ(parent.enables, (std::vector<Message>{c.starting, c.ended})) << c.tool;
    }
    // The manual tools give the distance of their two points, and no messages.
    for (int type : {300, 301}) {
        Recorder parent;
        auto* view = new CEngineCalibrationDrawViewStatic(&parent);
        CEngineInputObjectBase* tool = view->GetTool(type);
        CKyPoint3D first(10, 20, 0);
        CKyPoint3D second(40, 60, 0);
        tool->SetPoint(0, first);
        tool->SetPoint(1, second);
        view->GetInputManager().SelectInputObject(tool);
        view->OnInputDataUpdate(2);
        // The points differ by 30 across and 40 down, so the distance is the square root of 900 +
        // 1600, which is 50.
        EXPECT_DOUBLE_EQ(view->GetPixelLength(), 50.0);
        EXPECT_TRUE(parent.enables.empty());
    }
}

TEST(EngineCalibrationDrawViewStaticTest, ThePaintedViewShowsThePictureOnWhite)
{
    CKyImage image;
    Picture(image, [](double, double) { return true; }, 24, 200, 200);
    auto* view = new CEngineCalibrationDrawViewStatic();
    // The view has no parent to delete it here, so the pointer owns it.
    std::unique_ptr<QWidget> owner(view);
    view->resize(400, 200);
    view->InitView(200, 200);
    // The pixels are handed over after InitView has set the picture size. A result of 1 means they
    // were taken.
    ASSERT_EQ(view->GetDrawManager().UpdateBitmap(200, 200, 24, image.GetBits(0), 0), 1);
    const QImage shown = view->grab().toImage();
    // The picture (grey 200, blue 55) fills the middle; white is left and right.
    EXPECT_EQ(QColor(shown.pixel(200, 100)), QColor(200, 200, 55));
    // At ratio 1.0 the 200 pixel picture is centred in 400 pixels and covers columns 100 to 299,
    // so columns 20 and 380 lie in the margins.
    EXPECT_EQ(QColor(shown.pixel(20, 100)), QColor(Qt::white));
    EXPECT_EQ(QColor(shown.pixel(380, 100)), QColor(Qt::white));
}

TEST(EngineCalibrationDrawViewStaticTest, ScrollBarsFollowTheZoomAndTheLastPositionRule)
{
    KyTest::UseTemporaryAppData();
    CKyImage image;
    Picture(image, EdgePictures::Disc{640, 480, 100}, 24, 1280, 960);
    CEngineCameraAngleCalibrationDlg dialog(L"Scope", image);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CEngineCalibrationDrawViewStatic& view = *dialog.GetView();
    const int cw = view.width();
    const int ch = view.height();
    // The expected values below are computed from the real view size, which depends on the
    // dialog's layout. These checks stop the test if the view was not laid out.
    ASSERT_GT(cw, 100);
    ASSERT_GT(ch, 100);
    // Fitted: nothing to scroll.
    for (bool vertical : {true, false}) {
        const auto state = dialog.GetScrollState(vertical);
        EXPECT_EQ(state.max, 0);
        EXPECT_EQ(state.page, 0);
    }

    view.GetZoomManager().SetZoomRatio(1.0);
    // The offset is far out of range on purpose: recalculating must pull it back to half of the
    // hidden width, the farthest the picture can move from the centre.
    view.GetOffsetManager().SetScrollOffsetX(100000);
    ASSERT_EQ(dialog.OnRecalcScrollbar(), 1);
    EXPECT_EQ(view.GetOffsetManager().GetScrollOffsetX(), (1280 - cw) / 2);
    auto vertical = dialog.GetScrollState(true);
    EXPECT_EQ(vertical.max, 960);
    EXPECT_EQ(vertical.page, ch);
    // Offset 0 means centred, so the position starts at half of the hidden height. With a view 400
    // high that is (960 - 400) / 2 = 280.
    EXPECT_EQ(vertical.pos, (960 - ch) / 2);
    auto* bar = dialog.findChild<QScrollBar*>(QStringLiteral("8019"));
    ASSERT_NE(bar, nullptr);
    // The bar's maximum is max - page + 1, one more than the hidden height: 561 for a view 400
    // high.
    EXPECT_EQ(bar->maximum(), 960 - ch + 1);
    EXPECT_EQ(bar->value(), (960 - ch) / 2);
    // Position is half of the hidden width minus the offset, so the largest offset puts the
    // horizontal bar at 0.
    EXPECT_EQ(dialog.GetScrollState(false).pos, 0);

    // A line down moves 4, a page up 20; the offset follows the position.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    vertical = dialog.GetScrollState(true);
    EXPECT_EQ(vertical.pos, (960 - ch) / 2 + 4);
    // Offset and position run in opposite directions: going from 280 to 284 gives an offset of -4.
    EXPECT_EQ(view.GetOffsetManager().GetScrollOffsetY(), (960 - ch) / 2 - vertical.pos);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // 4 down and then 20 up leaves the position 16 above the centre.
    EXPECT_EQ(dialog.GetScrollState(true).pos, (960 - ch) / 2 - 16);

    // Tracked to the bottom, a line down sets max - page + 1.
    bar->setSliderPosition(960 - ch);
    EXPECT_EQ(dialog.GetScrollState(true).pos, 960 - ch);
    // Only one unit is left, so the step of 4 is cut to 1: with a view 400 high, 560 goes to 561
    // and not to 564.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dialog.GetScrollState(true).pos, 960 - ch + 1);
    EXPECT_EQ(bar->value(), 960 - ch + 1);
    EXPECT_EQ(view.GetOffsetManager().GetScrollOffsetY(), (960 - ch) / 2 - (960 - ch + 1));
    // A page up from the top stops at the minimum.
    bar->setSliderPosition(3);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(dialog.GetScrollState(true).pos, 0);
    dialog.reject();
}

TEST(EngineCalibrationDrawViewStaticTest, OnlyWellFormedFramesOfAnOpenDialogReplaceThePicture)
{
    KyTest::UseTemporaryAppData();
    CKyImage image;
    Picture(image, [](double, double) { return false; }, 24, 64, 48);
    CEngineCameraAngleCalibrationDlg dialog(L"Scope", image);
    FramePosts posts;
    dialog.installEventFilter(&posts);
    CKyImage bright;
    Picture(bright, [](double, double) { return true; }, 24, 64, 48);

    // Before the dialog is initialised nothing is taken.
    dialog.SetLiveImage(bright.GetBits(0), 64, 48, 24, FrameBytes(bright));
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(posts.count, 0);
    // The dark picture has grey 50 and blue 255 - 50 = 205; the bright frame would show 55 here.
    dialog.WithPicture([](CKyImage& picture) { EXPECT_EQ(CentreByte(picture), 255 - 50); });

    struct Refused
    {
        const char* name;
        const uint8_t* bits;
        int width, height, bits_per_pixel;
        std::size_t bytes;
    };
    // 64 pixels at 3 bytes make rows of 192 bytes, and 48 rows make 9216 bytes.
    const std::size_t whole = FrameBytes(bright);
    // Each row breaks one rule and keeps the rest valid. The 32 and 16 bit rows need only 3072 of
    // the 9216 bytes, so they must be refused for their depth and not for their size.
    const Refused refused[] = {
        {"no bits", nullptr, 64, 48, 24, whole},   {"no width", bright.GetBits(0), 0, 48, 24, whole},
        {"negative height", bright.GetBits(0), 64, -48, 24, whole},
        {"32 bits", bright.GetBits(0), 16, 48, 32, whole}, {"16 bits", bright.GetBits(0), 32, 48, 16, whole},
        {"one byte short", bright.GetBits(0), 64, 48, 24, whole - 1},
        {"rows beyond the bytes", bright.GetBits(0), 64, 4800000, 24, whole},
    };
    for (const Refused& r : refused) {
        dialog.SetLiveImage(r.bits, r.width, r.height, r.bits_per_pixel, r.bytes);
        QCoreApplication::processEvents();
        EXPECT_EQ(posts.count, 0) << r.name;
    }
    EXPECT_EQ(dialog.GetPictureSize(), QSize(64, 48));

    // Two frames before the dialog takes one: one post, the newer wins, with its size.
    CKyImage grey;
    Picture(grey, [](double, double) { return true; }, 8, 30, 20);
    dialog.SetLiveImage(bright.GetBits(0), 64, 48, 24, whole);
    // The length may exceed what the frame needs. Size and depth differ from the first frame, so a
    // mixture of the two would show.
    dialog.SetLiveImage(grey.GetBits(0), 30, 20, 8, FrameBytes(grey) + 100);
    // The message is still waiting, so the dialog must go on showing the old picture until events
    // are processed.
    EXPECT_EQ(dialog.GetPictureSize(), QSize(64, 48));
    QCoreApplication::processEvents();
    EXPECT_EQ(posts.count, 1);
    EXPECT_EQ(dialog.GetPictureSize(), QSize(30, 20));
    // The new size has to reach the view and its draw manager as well as the dialog, or zoom and
    // scrolling would work with the old one.
    EXPECT_EQ(dialog.GetView()->GetImageSize(), QSize(30, 20));
    dialog.WithPicture([](CKyImage& picture) {
        EXPECT_EQ(picture.GetBpp(), 8);
        EXPECT_TRUE(picture.IsGrayScale());
        EXPECT_EQ(CentreByte(picture), 200);
    });
    EXPECT_EQ(dialog.GetView()->GetDrawManager().GetFrameSize(), QSizeF(30, 20));

    // Once closing, frames are ignored again.
    dialog.reject();
    dialog.SetLiveImage(bright.GetBits(0), 64, 48, 24, whole);
    QCoreApplication::processEvents();
    EXPECT_EQ(posts.count, 1);
    EXPECT_EQ(dialog.GetPictureSize(), QSize(30, 20));
}
