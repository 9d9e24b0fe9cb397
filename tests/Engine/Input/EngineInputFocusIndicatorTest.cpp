// The focus-indicator tool: the clear area at the counter position in view
// pixels (zoom, origin, calibration, a scale that is not usable), the veil
// around it and the outline, and input that changes nothing.

#include "Engine/Input/EngineInputObjectFocusIndicator.h"

#include "tests/Engine/Input/EdgeToolTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using EdgeToolTest::DrawOnWhite;
using EdgeToolTest::White;

using Tool = CEngineInputObjectFocusIndicator;
using Unit = CEngineCalibrationManager;

bool Veiled(const QImage& image, int x, int y)
{
    // Slate grey (112, 128, 144) at half strength over white.
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - 183) <= 1 && std::abs(c.green() - 191) <= 1 && std::abs(c.blue() - 199) <= 1;
}

bool Outline(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(255, 69, 0);
}

// The clear area spans [left, right) x [top, bottom) in view pixels: white
// inside, veiled outside, the outline on its edge.
void ExpectArea(const QImage& image, int left, int top, int right, int bottom)
{
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    EXPECT_TRUE(White(image, midX, midY));
    EXPECT_TRUE(White(image, left + 2, midY) && White(image, right - 3, midY)) << "clear up to the outline";
    EXPECT_TRUE(Outline(image, left, midY) && Outline(image, right - 1, midY));
    EXPECT_TRUE(Outline(image, midX, top) && Outline(image, midX, bottom - 1));
    EXPECT_TRUE(Veiled(image, left - 3, midY) && Veiled(image, right + 2, midY));
    EXPECT_TRUE(Veiled(image, midX, top - 3) && Veiled(image, midX, bottom + 2));
    EXPECT_TRUE(Veiled(image, 0, 0) && Veiled(image, 399, 299)) << "the veil covers the whole target";
}

struct Counter
{
    Counter() { EngineCalibrationManager()->SetCurUnit(Unit::kMicrometre); }
    ~Counter() { EngineCalibrationManager()->SetCurUnit(Unit::kPixel); }
};

TEST(EngineInputFocusIndicatorTest, TheClearAreaSitsAtTheCounterPosition)
{
    EdgeToolTest::Scene<Tool> scene;
    const Counter counter;
    scene.view.input.SetCounterDRO(100, 50, 0, Unit::kMicrometre);
    EXPECT_EQ(scene.tool.GetAOIWidth(), 50.0);
    EXPECT_EQ(scene.tool.GetAOIHeight(), 50.0);

    // No calibration node: one unit per pixel.
    ExpectArea(DrawOnWhite(scene.tool, 2.0, CKyPoint3D(10, 20, 0)), 160, 70, 260, 170);
    // Zoom 0.5: 25 x 25 view pixels around (50, 25) + origin.
    ExpectArea(DrawOnWhite(scene.tool, 0.5, CKyPoint3D(100.5, 100.5, 0)), 138, 113, 163, 138);
    {
        // 2 um per pixel: the counter's 100 x 50 um lie at (50, 25) pixels.
        const DrawTest::ScopedCalibration calibration(2.0, Unit::kMicrometre);
        ExpectArea(DrawOnWhite(scene.tool, 1.0, CKyPoint3D(100, 100, 0)), 125, 100, 175, 150);
        // The counter in millimetres reads the same.
        scene.view.input.SetCounterDRO(0.1, 0.05, 0, Unit::kMillimetre);
        ExpectArea(DrawOnWhite(scene.tool, 1.0, CKyPoint3D(100, 100, 0)), 125, 100, 175, 150);
    }
    scene.view.input.SetCounterDRO(100, 50, 0, Unit::kMicrometre);
    for (const double unusable : {0.0, -1.0}) {
        // A node whose scale cannot divide counts as one unit per pixel.
        const DrawTest::ScopedCalibration calibration(unusable, Unit::kMicrometre);
        ExpectArea(DrawOnWhite(scene.tool, 1.0, CKyPoint3D(100, 100, 0)), 175, 125, 225, 175);
    }
}

TEST(EngineInputFocusIndicatorTest, WithoutAnInputManagerNothingIsDrawn)
{
    Tool tool;
    const QImage image = DrawOnWhite(tool, 1.0, CKyPoint3D());
    EXPECT_TRUE(White(image, 0, 0) && White(image, 200, 150));
    std::unique_ptr<CEngineDrawObjectBase> other(tool.AllocateObject(1));
    EXPECT_EQ(other->GetType(), Tool::kType);
}

TEST(EngineInputFocusIndicatorTest, MouseAndKeysChangeNothing)
{
    EdgeToolTest::Scene<Tool> scene;
    scene.view.Click(30, 40);
    scene.view.Drag(10, 10, 60, 70);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&scene.view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&scene.view, &release);
    EXPECT_TRUE(scene.codes.empty());
    ASSERT_EQ(scene.tool.GetPoints()->GetCount(), 1);
    EXPECT_EQ(scene.tool.GetPoints()->GetAt(0), CKyPoint3D());
    EXPECT_EQ(scene.tool.GetAOIWidth(), 50.0);
}

} // namespace
