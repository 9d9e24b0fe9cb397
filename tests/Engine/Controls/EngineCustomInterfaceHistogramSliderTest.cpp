/*
 * Tests a slider with a main and a sub thumb by setters, keys and mouse, and compares what it
 * posts to its parent and what it paints. The parent stores incoming window messages until Take
 * delivers and removes them, so one comparison covers the messages since the previous Take. Keys
 * and a mouse release post the moved message, thumb drags post the moving one, and setters post
 * nothing. Colours are checked by computing how translucent layers mix over white.
 */
#include "Engine/Controls/EngineCustomInterfaceHistogramSlider.h"
#include "Engine/Foundation/EngineRegisteredMessages.h"
#include "Platform/Ui/KyWindowMessage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Slider = CEngineCustomInterfaceHistogramSlider;

namespace {

// One window message as the parent received it. The defaulted comparison lets a test compare a
// whole list of messages, order included.
struct Posted
{
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const Posted&) const = default;
};

// Registering the same name again gives the same id, so these equal the ids the slider posts.
const uint32_t kMoving = KyUi::RegisterWindowMessage(kHistogramSliderMovingName);
const uint32_t kMoved = KyUi::RegisterWindowMessage(kHistogramSliderMovedName);

// A parent that keeps every window message posted to it.
class RecordingParent : public QWidget
{
public:
    std::vector<Posted> Take()
    {
        // Posted messages wait in the event queue. Delivering them here makes the result complete
        // without running the event loop.
        QCoreApplication::sendPostedEvents(this, KyUi::KyMessageEvent::EventType());
        std::vector<Posted> taken;
        // The swap leaves the store empty, so the next Take does not return these messages again.
        taken.swap(m_posted);
        return taken;
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == KyUi::KyMessageEvent::EventType()) {
            // The type check above is what makes this cast valid.
            const auto* message = static_cast<KyUi::KyMessageEvent*>(event);
            m_posted.push_back({message->Message(), message->WParam(), message->LParam()});
            return true;
        }
        return QWidget::event(event);
    }

private:
    std::vector<Posted> m_posted;
};

// A slider of 268 x 30 pixels: without the button the scale spans 256 pixels,
// the lower bound at 9 and the upper bound at 265; the thumbs grab between
// y 9 and 21.
struct Fixture
{
    // Owns the slider: as a child widget it is deleted together with the parent.
    RecordingParent parent;
    Slider* slider;
    explicit Fixture(int type = Slider::HISTOGRAM_GRAY, int width = 268)
    {
        parent.resize(400, 60);
        slider = new Slider(type, &parent);
        slider->setGeometry(0, 0, width, 30);
        slider->SetDlgCtrlID(7);
        parent.show();
        // An ASSERT macro returns from the function and so cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
        // Drops whatever was posted during the setup, so a test starts with an empty store.
        parent.Take();
    }
};

// Sends the move directly to the widget with the left button held, so coordinates outside it, such
// as x = -50 or 1000, reach it as they do in a drag that leaves the control.
void Move(QWidget* widget, int x, int y)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(widget->mapToGlobal(QPoint(x, y))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

Posted Moving(intptr_t position)
{
    // 7 is the control id the fixture gives its slider, and the position travels as lParam.
    return {kMoving, 7, position};
}

Posted Moved(intptr_t position)
{
    return {kMoved, 7, position};
}

// The grey level of white under layers of a channel value with these opacities.
double Blended(double channel, std::initializer_list<double> alphas)
{
    // Layers are applied in the given order over white. For channel 0 and opacities 0.1 and 0.5:
    // 255 * 0.9 = 229.5, then 229.5 * 0.5 = 114.75. A channel of 255 stays 255 whatever the
    // opacities.
    double value = 255;
    for (const double alpha : alphas)
        value = value * (1 - alpha) + channel * alpha;
    return value;
}

void ExpectColour(const QImage& image, int x, int y, double red, double green, double blue)
{
    const QColor pixel = image.pixelColor(x, y);
    // The tolerance of 2 allows for rounding when translucent layers are painted one after the
    // other.
    EXPECT_NEAR(pixel.red(), red, 2.0) << x << "," << y;
    EXPECT_NEAR(pixel.green(), green, 2.0) << x << "," << y;
    EXPECT_NEAR(pixel.blue(), blue, 2.0) << x << "," << y;
}

} // namespace

TEST(EngineCustomInterfaceHistogramSliderTest, TheEnginesMessagesAreRegisteredWhenTheLibraryLoads)
{
    // New names get rising ids, so this one marks the moment the test began. A name first
    // registered in the loop below would get a higher id and fail the comparison.
    const uint32_t fresh = KyUi::RegisterWindowMessage(L"HISTOGRAM_SLIDER_TEST_FRESH_NAME");
    for (const wchar_t* name : kEngineRegisteredMessageNames) {
        const uint32_t id = KyUi::RegisterWindowMessage(name);
        EXPECT_GE(id, 0xC000u);
        EXPECT_LT(id, fresh) << "registered before the test ran";
    }
    EXPECT_NE(kMoving, kMoved);
}

TEST(EngineCustomInterfaceHistogramSliderTest, ScaleAndPixelsMapToEachOtherAndAZeroDivisorGivesTheLeftEnd)
{
    // A position maps to 9 + position * 256 / 255, cut to a whole pixel: 100 gives 109.4, so 109.
    // Back, pixel 200 gives 191 * 255 / 256 = 190.3, so 190.
    Fixture f;
    EXPECT_EQ(f.slider->Pos2Pixel(0), 9);
    EXPECT_EQ(f.slider->Pos2Pixel(255), 265);
    EXPECT_EQ(f.slider->Pos2Pixel(100), 109);
    EXPECT_EQ(f.slider->Pixel2Pos(9), 0);
    EXPECT_EQ(f.slider->Pixel2Pos(265), 255);
    EXPECT_EQ(f.slider->Pixel2Pos(200), 190);
    // The button takes 15 pixels from the left end: the scale then runs from 24 to 265, which is
    // 241 pixels, and the upper end stays.
    f.slider->SetEnableButtonInvert(1);
    EXPECT_EQ(f.slider->Pos2Pixel(0), 24);
    EXPECT_EQ(f.slider->Pos2Pixel(255), 265);

    // An empty range: every position is the left end.
    f.slider->SetRange(50, 50);
    EXPECT_EQ(f.slider->Pos2Pixel(50), 24);
    EXPECT_EQ(f.slider->Pos2Pixel(INT32_MAX), 24);

    struct Case
    {
        int width;
        int button;
    };
    // 12 pixels without the button and 27 with it leave no scale.
    for (const Case c : {Case{12, 0}, Case{27, 1}}) {
        Fixture narrow(Slider::HISTOGRAM_GRAY, c.width);
        narrow.slider->SetEnableButtonInvert(c.button);
        narrow.slider->SetRange(10, 200);
        // With no pixels to divide by, any x must give the lower bound, also those far outside the
        // control.
        for (const int x : {-100, 0, 5, 12, 27, 1000})
            EXPECT_EQ(narrow.slider->Pixel2Pos(x), 10) << c.width << " x " << x;
        // Keys and drags on such a slider keep the positions on the scale.
        QTest::keyClick(narrow.slider, Qt::Key_End);
        EXPECT_EQ(narrow.slider->GetPos(), 200);
        // The drag checks only that the position stays between 10 and 200, as a scale without
        // length gives no exact place for the mouse.
        QTest::mousePress(narrow.slider, Qt::LeftButton, {}, QPoint(narrow.slider->Pos2Pixel(200), 15));
        Move(narrow.slider, 0, 15);
        QTest::mouseRelease(narrow.slider, Qt::LeftButton, {}, QPoint(0, 15));
        EXPECT_GE(narrow.slider->GetPos(), 10);
        EXPECT_LE(narrow.slider->GetPos(), 200);
    }
}

TEST(EngineCustomInterfaceHistogramSliderTest, SettersKeepLowerSubMainUpperInOrder)
{
    Fixture f;
    // Both positions lay below 50 or on it and are lifted to the new lower bound.
    f.slider->SetRange(50, 100, 1);
    EXPECT_EQ(f.slider->GetSubPos(), 50);
    EXPECT_EQ(f.slider->GetPos(), 50);
    // The main position is limited by the upper bound above and by the sub position below; the sub
    // position lies between the lower bound and the main position.
    f.slider->SetPos(300);
    EXPECT_EQ(f.slider->GetPos(), 100);
    f.slider->SetSubPos(-5);
    EXPECT_EQ(f.slider->GetSubPos(), 50);
    f.slider->SetSubPos(150);
    EXPECT_EQ(f.slider->GetSubPos(), 100);
    f.slider->SetSubPos(70);
    // The sub position at 70 stops the main one, although 10 is also below the lower bound of 50.
    f.slider->SetPos(10);
    EXPECT_EQ(f.slider->GetPos(), 70);
    // Lowering the upper bound pulls both positions from 70 down to 60, so the order still holds.
    f.slider->SetRangeMax(60);
    EXPECT_EQ(f.slider->GetPos(), 60);
    EXPECT_EQ(f.slider->GetSubPos(), 60);
    int lower = 0, upper = 0;
    f.slider->GetRange(lower, upper);
    EXPECT_EQ(lower, 50);
    EXPECT_EQ(upper, 60);
    // SetPageSize returns the previous size, which shows that the default is 20.
    EXPECT_EQ(f.slider->SetPageSize(5), 20);
    EXPECT_EQ(f.slider->SetPageSize(8), 5);
    EXPECT_TRUE(f.parent.Take().empty()) << "setters post nothing";
}

TEST(EngineCustomInterfaceHistogramSliderTest, KeysMoveTheMainThumbAndPostMoved)
{
    {
        Fixture f;
        QTest::keyClick(f.slider, Qt::Key_End);
        EXPECT_EQ(f.slider->GetPos(), 255);
        EXPECT_EQ(f.parent.Take(), std::vector<Posted>{Moved(255)});
        QTest::keyClick(f.slider, Qt::Key_Home);
        EXPECT_EQ(f.slider->GetPos(), 0);
        EXPECT_EQ(f.parent.Take(), std::vector<Posted>{Moved(0)});
    }
    struct Case
    {
        Qt::Key key;
        int from;
        int expected;
    };
    // Page keys move by the default page of 20. With the sub position at 40, PageUp from 50 would
    // reach 30 and stops at 40, and Home also ends at 40 and not at 0. PageDown from 250 stops at
    // 255.
    const Case cases[] = {
        {Qt::Key_Left, 100, 99},      {Qt::Key_Up, 100, 99},       {Qt::Key_Right, 100, 101},
        {Qt::Key_Down, 100, 101},     {Qt::Key_PageUp, 100, 80},   {Qt::Key_PageDown, 100, 120},
        {Qt::Key_Home, 100, 40},      {Qt::Key_End, 100, 255},     {Qt::Key_PageDown, 250, 255},
        {Qt::Key_PageUp, 50, 40},     {Qt::Key_Left, 40, 40},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The main position must be set first, because SetSubPos cannot go above it.
        f.slider->SetPos(c.from);
        f.slider->SetSubPos(40);
        QTest::keyClick(f.slider, c.key);
        EXPECT_EQ(f.slider->GetPos(), c.expected) << c.key << " from " << c.from;
        EXPECT_EQ(f.slider->GetSubPos(), 40);
        // The message is posted even if the key could not move the thumb, as with Left from 40.
        EXPECT_EQ(f.parent.Take(), std::vector<Posted>{Moved(c.expected)}) << c.key;
    }
    Fixture f;
    QTest::keyClick(f.slider, Qt::Key_A);
    EXPECT_TRUE(f.parent.Take().empty()) << "other keys post nothing";
}

TEST(EngineCustomInterfaceHistogramSliderTest, DraggingTheMainThumbPostsMovingAndStopsAtTheSubPosition)
{
    Fixture f;
    f.slider->SetPos(100);
    f.slider->SetSubPos(40);
    // Pixel 109 is where position 100 is drawn, and y 15 lies in the grab band.
    QTest::mousePress(f.slider, Qt::LeftButton, {}, QPoint(109, 15));
    EXPECT_EQ(f.slider->GetDraggedThumb(), Slider::THUMB_MAIN);
    Move(f.slider, 200, 15);
    EXPECT_EQ(f.slider->GetPos(), 190);
    // Position 190 is drawn at pixel 199, so the mouse at 200 moves it again
    // (to the same position) and posts again: the pixel is what is compared.
    Move(f.slider, 200, 25);
    // Far left of the scale the thumb stops at the sub position of 40 and not at the lower bound.
    Move(f.slider, -50, 15);
    EXPECT_EQ(f.slider->GetPos(), 40);
    QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(-50, 15));
    EXPECT_EQ(f.slider->GetDraggedThumb(), Slider::THUMB_NONE);
    // The press itself is a move onto the thumb's own pixel: nothing moves then.
    EXPECT_EQ(f.parent.Take(), (std::vector<Posted>{Moving(190), Moving(190), Moving(40), Moved(40)}));

    // Moves after the release drag nothing.
    Move(f.slider, 150, 15);
    EXPECT_EQ(f.slider->GetPos(), 40);
    EXPECT_TRUE(f.parent.Take().empty());
}

TEST(EngineCustomInterfaceHistogramSliderTest, DraggingTheSubThumbStopsAtTheMainPositionAndTheReleasePostsTheMain)
{
    Fixture f;
    f.slider->SetPos(100);
    f.slider->SetSubPos(40);
    // The sub thumb is drawn 6 pixels left of its position's pixel 49.
    QTest::mousePress(f.slider, Qt::LeftButton, {}, QPoint(43, 15));
    EXPECT_EQ(f.slider->GetDraggedThumb(), Slider::THUMB_SUB);
    Move(f.slider, 1000, 15);
    // The sub thumb stops at the main position and does not push it along.
    EXPECT_EQ(f.slider->GetSubPos(), 100);
    EXPECT_EQ(f.slider->GetPos(), 100);
    Move(f.slider, 20, 15);
    // The 6 pixels between the thumb and its position are added back to the mouse: 20 + 6 = 26,
    // and (26 - 9) * 255 / 256 = 16.9, so 16. Without them the result would be 10.
    EXPECT_EQ(f.slider->GetSubPos(), 16);
    QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(f.parent.Take(), (std::vector<Posted>{Moving(100), Moving(16), Moved(100)}));
}

TEST(EngineCustomInterfaceHistogramSliderTest, PressesOutsideTheThumbsMoveNothingButTheReleaseStillPostsMoved)
{
    struct Case
    {
        QPoint press;
        int button;
        int invertAfter;
    };
    const Case cases[] = {
        {QPoint(150, 15), 0, 0}, // between the thumbs
        {QPoint(109, 3), 0, 0},  // on the main thumb, above the grab band
        {QPoint(5, 15), 1, 1},   // the invert button
        {QPoint(5, 3), 1, 0},    // left of the scale, above the button
    };
    for (const Case& c : cases) {
        Fixture f;
        f.slider->SetEnableButtonInvert(c.button);
        f.slider->SetPos(100);
        const int mainPixel = f.slider->Pos2Pixel(100);
        // An x of 109 in the table means the main thumb, so it is replaced by the pixel the slider
        // really uses for position 100.
        const QPoint press = c.press.x() == 109 ? QPoint(mainPixel, c.press.y()) : c.press;
        QTest::mousePress(f.slider, Qt::LeftButton, {}, press);
        EXPECT_EQ(f.slider->GetDraggedThumb(), Slider::THUMB_NONE);
        // Would change the position if the press had wrongly taken hold of a thumb.
        Move(f.slider, 250, 15);
        QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(250, 15));
        EXPECT_EQ(f.slider->GetPos(), 100);
        // Only the press inside the button's square turns the invert state on; the one above it at
        // y 3 leaves it at 0.
        EXPECT_EQ(f.slider->GetInvert(), c.invertAfter);
        EXPECT_EQ(f.parent.Take(), std::vector<Posted>{Moved(100)}) << press.x() << "," << press.y();
    }
}

TEST(EngineCustomInterfaceHistogramSliderTest, TheControlIdIsZeroByDefaultAndMessagesGoToTheCurrentParent)
{
    RecordingParent first, second;
    auto* slider = new Slider(Slider::HISTOGRAM_GRAY, &first);
    slider->setGeometry(0, 0, 268, 30);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    EXPECT_EQ(slider->GetDlgCtrlID(), 0);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(first.Take(), (std::vector<Posted>{{kMoved, 0, 255}}));

    // The slider was built with the first parent. The message must go to the parent it has when it
    // posts, so the first one gets nothing more.
    slider->setParent(&second);
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_TRUE(first.Take().empty());
    EXPECT_EQ(second.Take(), (std::vector<Posted>{{kMoved, 0, 0}}));
}

TEST(EngineCustomInterfaceHistogramSliderTest, DrawsTheTrackTheSelectionAndTheThumbsInTheChannelsColour)
{
    struct Case
    {
        int type;
        double red, green, blue;
    };
    const Case cases[] = {
        {Slider::HISTOGRAM_GRAY, 0, 0, 0},  {Slider::HISTOGRAM_RED, 255, 0, 0},
        {Slider::HISTOGRAM_GREEN, 0, 128, 0}, {Slider::HISTOGRAM_BLUE, 0, 0, 255},
        {9, 0, 0, 0}, // an unknown type draws as grey
    };
    for (const Case& c : cases) {
        Fixture f(c.type);
        f.slider->SetPos(100);
        f.slider->SetSubPos(40);
        const QImage plain = f.slider->grab().toImage();
        // Row 1 lies above the track, so the background shows there.
        ExpectColour(plain, 150, 1, 255, 255, 255);
        // Between the thumbs: the track and the selection.
        ExpectColour(plain, 80, 15, Blended(c.red, {0.1, 0.5}), Blended(c.green, {0.1, 0.5}),
                     Blended(c.blue, {0.1, 0.5}));
        // Right of the main thumb there is only the track, without the selection's second layer.
        ExpectColour(plain, 200, 15, Blended(c.red, {0.1}), Blended(c.green, {0.1}), Blended(c.blue, {0.1}));
        // The main thumb at 109: white edges, faint inside, over the full height.
        ExpectColour(plain, 106, 1, 255, 255, 255);
        ExpectColour(plain, 108, 1, Blended(c.red, {0.3}), Blended(c.green, {0.3}), Blended(c.blue, {0.3}));
        ExpectColour(plain, 111, 1, 255, 255, 255);
        // The sub thumb around 43.
        ExpectColour(plain, 43, 28, Blended(c.red, {0.3}), Blended(c.green, {0.3}), Blended(c.blue, {0.3}));

        // Inverting moves the selection to the outside: it now runs from the left end to the sub
        // thumb and from the main thumb to the right end, while pixel 80 between them keeps only
        // the track.
        f.slider->SetInvert(1);
        const QImage inverted = f.slider->grab().toImage();
        ExpectColour(inverted, 80, 15, Blended(c.red, {0.1}), Blended(c.green, {0.1}), Blended(c.blue, {0.1}));
        ExpectColour(inverted, 200, 15, Blended(c.red, {0.1, 0.5}), Blended(c.green, {0.1, 0.5}),
                     Blended(c.blue, {0.1, 0.5}));
        ExpectColour(inverted, 20, 15, Blended(c.red, {0.1, 0.5}), Blended(c.green, {0.1, 0.5}),
                     Blended(c.blue, {0.1, 0.5}));

        // The dragged thumb is drawn strong.
        QTest::mousePress(f.slider, Qt::LeftButton, {}, QPoint(109, 15));
        const QImage dragging = f.slider->grab().toImage();
        // Holding the thumb raises its opacity from 0.3 to 0.7 at the pixel checked earlier.
        ExpectColour(dragging, 108, 1, Blended(c.red, {0.7}), Blended(c.green, {0.7}), Blended(c.blue, {0.7}));
        QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(109, 15));
    }
}

// Covers the button's two looks. The same inner pixel (1, 10) is white while invert is off and has
// the strong colour once a click has turned it on.
TEST(EngineCustomInterfaceHistogramSliderTest, TheInvertButtonIsOutlinedOrFilledByTheInvertState)
{
    Fixture f(Slider::HISTOGRAM_BLUE);
    f.slider->SetEnableButtonInvert(1);
    const QImage outlined = f.slider->grab().toImage();
    // The square (0, 9) to (12, 21): outline in the strong colour, white inside.
    ExpectColour(outlined, 0, 15, Blended(0, {0.7}), Blended(0, {0.7}), Blended(255, {0.7}));
    ExpectColour(outlined, 1, 10, 255, 255, 255);
    // The track starts right of the button's column.
    ExpectColour(outlined, 14, 15, 255, 255, 255);
    ExpectColour(outlined, 200, 15, Blended(0, {0.1}), Blended(0, {0.1}), Blended(255, {0.1}));
    // Counts the pixels that are not white in x 2 to 10 and y 11 to 19. This area leaves out the
    // outline, so only the letter can add to it.
    int letter = 0;
    for (int y = 11; y < 20; ++y)
        for (int x = 2; x < 11; ++x)
            letter += outlined.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(letter, 4) << "the letter is drawn in the square";

    QTest::mouseClick(f.slider, Qt::LeftButton, {}, QPoint(5, 15));
    EXPECT_EQ(f.slider->GetInvert(), 1);
    const QImage filled = f.slider->grab().toImage();
    // For blue the strong colour leaves 255 * 0.3 = 76.5 in red and green and the full 255 in
    // blue.
    ExpectColour(filled, 1, 10, Blended(0, {0.7}), Blended(0, {0.7}), Blended(255, {0.7}));
}
