/*
 * Drives the splash through the application manager and checks its first paint, animation, look
 * and information text. Tests find the dialog by searching the application's top-level widgets, so
 * they see what is really visible. The window may go some time after CloseSplash returns, so a
 * test that shows a splash closes it and waits until none is visible; one left over would turn the
 * next ShowSplash into a call that does nothing. Dot positions and looks are checked on the canvas
 * class directly, with no splash shown.
 */
#include "Engine/Controls/EngineApplicationSplashDlg.h"
#include "Engine/Controls/EngineSplashCanvasWnd.h"
#include "Engine/Foundation/EngineApplicationManager.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Bounded waits for the animation: one run takes 1.5 seconds.
constexpr int kRunWaitMs = 6000;

// Gives the first visible splash, or null when there is none. A dialog that exists but is hidden
// does not count, so the result follows what is on screen.
CEngineApplicationSplashDlg* ShownSplash()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<CEngineApplicationSplashDlg*>(widget); splash && splash->isVisible())
            return splash;
    return nullptr;
}

// Unlike ShownSplash this goes through the whole widget list, so a second splash opened by mistake
// is noticed.
int CountShownSplashes()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<CEngineApplicationSplashDlg*>(widget) && widget->isVisible())
            ++count;
    return count;
}

// Pixels near the colour (every channel within 96) inside the rectangle.
int CountPixels(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive comparisons.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The wide tolerance also accepts the grey edge pixels of smoothed text: for black, a
            // pixel of (96, 96, 96) counts and one of (97, 0, 0) does not.
            if (std::abs(pixel.red() - colour.red()) <= 96 && std::abs(pixel.green() - colour.green()) <= 96 &&
                std::abs(pixel.blue() - colour.blue()) <= 96)
                ++count;
        }
    return count;
}

} // namespace

TEST(EngineApplicationSplashTest, ShowSplashPaintsAtOnceAndASecondCallDoesNothing)
{
    CEngineApplicationManager* manager = EngineApplicationManager();
    manager->ShowSplash(0, 0);
    CEngineApplicationSplashDlg* splash = ShownSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(manager->IsSplashShown());
    // No events are served between ShowSplash and this line, so the paint must have happened
    // inside the call.
    EXPECT_GE(splash->GetCanvas()->GetPaintCount(), 1);
    EXPECT_EQ(splash->size(), QSize(447, 236));
    EXPECT_EQ(splash->GetCanvas()->geometry(), QRect(0, 0, 447, 236));

    // The second call asks for type 4 while type 0 is shown. The same dialog must stay, and
    // GetType() must still give 0.
    manager->ShowSplash(4, 0);
    EXPECT_EQ(CountShownSplashes(), 1);
    EXPECT_EQ(ShownSplash(), splash);
    EXPECT_EQ(splash->GetType(), 0);

    manager->CloseSplash();
    // The manager's state changes within CloseSplash, while the window itself is given time to go.
    EXPECT_FALSE(manager->IsSplashShown());
    QTRY_COMPARE_WITH_TIMEOUT(CountShownSplashes(), 0, kRunWaitMs);
    manager->CloseSplash();
}

TEST(EngineApplicationSplashTest, TheAnimationEntersLeavesAndEntersAgain)
{
    CEngineApplicationManager* manager = EngineApplicationManager();
    manager->ShowSplash(0, 0);
    CEngineApplicationSplashDlg* splash = ShownSplash();
    ASSERT_NE(splash, nullptr);
    CEngineSplashCanvasWnd* canvas = splash->GetCanvas();
    EXPECT_FALSE(canvas->IsLeavingPhase());
    // Taken before the wait, so that a higher count afterwards proves the animation repaints and
    // not just the first paint.
    const int paintsBefore = canvas->GetPaintCount();
    QTRY_VERIFY_WITH_TIMEOUT(canvas->GetAnimationValue() > 100, kRunWaitMs);
    EXPECT_GT(canvas->GetPaintCount(), paintsBefore);
    EXPECT_TRUE(canvas->IsIntroDone());
    // A finished run flips the phase: no run done is entering, one is leaving, two is entering
    // again. The phase must be read soon after the wait, before the next run ends and flips it
    // back.
    QTRY_VERIFY_WITH_TIMEOUT(canvas->GetRunCount() >= 1, kRunWaitMs);
    EXPECT_TRUE(canvas->IsLeavingPhase());
    QTRY_VERIFY_WITH_TIMEOUT(canvas->GetRunCount() >= 2, kRunWaitMs);
    EXPECT_FALSE(canvas->IsLeavingPhase());
    manager->CloseSplash();
    QTRY_COMPARE_WITH_TIMEOUT(CountShownSplashes(), 0, kRunWaitMs);
}

TEST(EngineApplicationSplashTest, DotsEnterFromTheLeftAndLeaveToTheRight)
{
    const int w = 447;
    // With a width of 447 the first dot rests at 223.5 + 60 = 283.5, and each later dot rests 30
    // pixels further left. A dot covers 283.5 pixels in 100 steps of the value, so scale is 2.835
    // pixels a step.
    const double rest0 = w / 2.0 + 60.0;
    const double scale = rest0 / 100.0;
    // Dot, value, leaving, expected x (nothing while the dot is not drawn).
    const std::tuple<int, int, bool, std::optional<double>> cases[] = {
        {0, 1, false, scale},
        {0, 50, false, scale * 50},
        {0, 100, false, rest0},
        {0, 400, false, rest0},
        {1, 100, false, std::nullopt},
        {1, 150, false, scale * 50 - 30},
        {1, 200, false, rest0 - 30},
        {4, 400, false, std::nullopt},
        {4, 500, false, rest0 - 120},
        {0, 1, true, rest0 + scale},
        {0, 100, true, rest0 + rest0},
        {2, 200, true, rest0 - 60},
        {2, 250, true, rest0 - 60 + scale * 50},
        {4, 500, true, rest0 - 120 + rest0},
    };
    // Dot k starts moving at value 100 * k. Dot 1 at 150 is 50 steps in, so it enters at 2.835 *
    // 50 - 30 = 111.75; at 100 it has not started and is not drawn. When leaving, a dot that has
    // not started stays at its rest place: dot 2 is at 223.5 for 200 and at 365.25 for 250.
    for (const auto& [k, v, leaving, expected] : cases) {
        const std::optional<double> x = CEngineSplashCanvasWnd::DotX(k, v, w, leaving);
        // Must stop the test on a mismatch, since an empty optional may not be dereferenced below.
        ASSERT_EQ(x.has_value(), expected.has_value()) << k << " " << v << " " << leaving;
        if (expected) {
            EXPECT_NEAR(*x, *expected, 1e-9) << k << " " << v << " " << leaving;
        }
    }
}

TEST(EngineApplicationSplashTest, TypesAndVariantsChooseTheLook)
{
    struct Look
    {
        int type;
        int variant;
        bool corner;
        bool top;
        QColor background;
        QColor text;
    };
    const QColor blue = QColor::fromRgbF(0.0f, 0.44f, 0.77f);
    const Look looks[] = {
        {0, 0, true, true, blue, QColor(135, 206, 250)},
        {3, 401, true, true, blue, QColor(135, 206, 250)},
        {4, 0, true, false, Qt::white, Qt::black},
        {0, 401, false, false, Qt::white, Qt::black},
    };
    // Variant 401 changes type 0 from the blue look to the white one without corner and top
    // pictures, but leaves type 3 blue.
    for (const Look& look : looks) {
        CEngineSplashCanvasWnd canvas(look.type, look.variant);
        EXPECT_EQ(canvas.HasCornerPicture(), look.corner) << look.type << " " << look.variant;
        EXPECT_EQ(canvas.HasTopPicture(), look.top) << look.type << " " << look.variant;
        EXPECT_TRUE(canvas.HasCentrePicture());
        EXPECT_EQ(canvas.GetBackgroundColour(), look.background);
        EXPECT_EQ(canvas.GetTextColour(), look.text);
    }
}

TEST(EngineApplicationSplashTest, InformationTextIsDrawnOnlyWhenSet)
{
    CEngineApplicationManager* manager = EngineApplicationManager();
    manager->ShowSplash(4, 0);
    CEngineApplicationSplashDlg* splash = ShownSplash();
    ASSERT_NE(splash, nullptr);
    const QRect textArea(10, 10, 200, 12);
    // With the animation stopped, the two pictures grabbed below differ by the text and not by
    // moving dots.
    splash->GetCanvas()->StopAnimation();

    manager->SetSplashInfoText(L"");
    const QImage empty = splash->GetCanvas()->grab().toImage();
    manager->SetSplashInfoText(L"설정을 읽는 중 WWWW");
    EXPECT_EQ(splash->GetCanvas()->GetInfoText(), L"설정을 읽는 중 WWWW");
    const QImage withText = splash->GetCanvas()->grab().toImage();
    const QImage emptyImage = empty.convertToFormat(QImage::Format_RGB32);
    const QImage textImage = withText.convertToFormat(QImage::Format_RGB32);
    // Black text on the white look of type 4; the pictures there hold no black.
    EXPECT_EQ(CountPixels(emptyImage, textArea, Qt::black), 0);
    // The first picture had no dark pixel in this area, so the ones counted here come from the
    // text.
    EXPECT_GT(CountPixels(textImage, textArea, Qt::black), 20);
    manager->CloseSplash();
    QTRY_COMPARE_WITH_TIMEOUT(CountShownSplashes(), 0, kRunWaitMs);
    // Without a splash both do nothing.
    manager->SetSplashInfoText(L"x");
    manager->CloseSplash();
}
