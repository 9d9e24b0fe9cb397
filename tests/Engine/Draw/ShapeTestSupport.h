#pragma once
// Helpers of the shape tests: vivid, opaque colours on an object's own display
// properties and on the shared diagram and macro-map colours, rendering one
// object into an image, pick regions, and a manager in live-video view whose
// frame centre sits at a fixed target position.

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace ShapeTest {

inline D3DCOLORVALUE Rgb(int r, int g, int b)
{
    return KyColorFromRgb(r, g, b, 1.0f);
}

// The object's own colours.
inline const D3DCOLORVALUE kLine = Rgb(255, 0, 0);
inline const D3DCOLORVALUE kSelected = Rgb(0, 0, 255);
inline const D3DCOLORVALUE kHalo = Rgb(0, 255, 0);
inline const D3DCOLORVALUE kPoint = Rgb(255, 255, 0);
inline const D3DCOLORVALUE kPointOvered = Rgb(255, 0, 255);
inline const D3DCOLORVALUE kGradient = Rgb(0, 255, 255);
inline const D3DCOLORVALUE kGradientOvered = Rgb(255, 128, 0);
inline const D3DCOLORVALUE kDimBackground = Rgb(128, 0, 128);
inline const D3DCOLORVALUE kDimText = Rgb(255, 255, 255);
// The application manager's diagram and macro-map colours.
inline const D3DCOLORVALUE kDiagramLine = Rgb(200, 100, 0);
inline const D3DCOLORVALUE kDiagramHidden = Rgb(100, 100, 100);
inline const D3DCOLORVALUE kDiagramSelected = Rgb(0, 100, 200);
inline const D3DCOLORVALUE kMacromap = Rgb(50, 150, 50);
inline const D3DCOLORVALUE kMacromapCreated = Rgb(150, 50, 150);
inline const D3DCOLORVALUE kMacromapCurrent = Rgb(20, 220, 220);

inline void UseVividColours(CEngineDisplayProperties& p)
{
    p.SetColorObjectLine(kLine);
    p.SetColorObjectLineSelected(kSelected);
    p.SetColorObjectLineMouseovered(kHalo);
    p.SetColorObjectPoint(kPoint);
    p.SetColorObjectPointMouseovered(kPointOvered);
    p.SetColorObjectPointGradientS(kGradient);
    p.SetColorObjectPointGradientE(kGradient);
    p.SetColorObjectPointMouseoveredGradientS(kGradientOvered);
    p.SetColorObjectPointMouseoveredGradientE(kGradientOvered);
    p.SetColorObjectDIMBg(kDimBackground);
    p.SetColorObjectDIMText(kDimText);
    p.SetColorDiagramObjectLine(kDiagramLine);
    p.SetColorDiagramObjectHidden(kDiagramHidden);
    p.SetColorDiagramObjectSelected(kDiagramSelected);
    p.SetColorMacromapObject(kMacromap);
    p.SetColorMacromapObjectCreated(kMacromapCreated);
    p.SetColorMacromapObjectCurrent(kMacromapCurrent);
}

// The shared colours come from the application manager, the object's own
// from the copy it took when it was made: set both before making objects.
inline void UseVividColoursEverywhere()
{
    UseVividColours(*EngineApplicationManager()->GetEngineDisplayPropertiesPtr());
}

template <typename Shape>
std::unique_ptr<Shape> Make(std::initializer_list<CKyPoint3D> points, bool complete = true)
{
    auto shape = std::make_unique<Shape>();
    for (CKyPoint3D point : points)
        shape->AddPoint(point);
    if (complete) {
        EXPECT_EQ(shape->Completion(), 1);
    }
    return shape;
}

inline QImage Render(CEngineDrawObjectBase& object, double zoom, CKyPoint3D origin, int renderType = 0,
                     double angle = 0.0, QSize size = QSize(200, 200))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    object.Draw(painter, zoom, origin, angle, renderType);
    return image;
}

inline ::testing::AssertionResult Near(const QColor& actual, const D3DCOLORVALUE& expected, int tolerance = 2)
{
    const QColor e = ToQColor(expected);
    if (std::abs(actual.red() - e.red()) <= tolerance && std::abs(actual.green() - e.green()) <= tolerance &&
        std::abs(actual.blue() - e.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.red() << ", " << actual.green() << ", "
                                         << actual.blue() << "), expected (" << e.red() << ", " << e.green()
                                         << ", " << e.blue() << ")";
}

inline ::testing::AssertionResult At(const QImage& image, int x, int y, const D3DCOLORVALUE& expected,
                                     int tolerance = 2)
{
    return Near(image.pixelColor(x, y), expected, tolerance) << " at (" << x << ", " << y << ")";
}

// The pixel shows the colour over black at a partial coverage (at least half),
// as the antialiased edge of a curve does.
inline ::testing::AssertionResult Tinted(const QImage& image, int x, int y, const D3DCOLORVALUE& expected)
{
    const QColor a = image.pixelColor(x, y);
    const QColor e = ToQColor(expected);
    const int top = std::max({e.red(), e.green(), e.blue()});
    const int got = std::max({a.red(), a.green(), a.blue()});
    const double coverage = top > 0 ? static_cast<double>(got) / top : 0.0;
    const auto close = [&](int actual, int wanted) { return std::abs(actual - wanted * coverage) <= 3.0; };
    if (coverage >= 0.5 && coverage <= 1.01 && close(a.red(), e.red()) && close(a.green(), e.green()) &&
        close(a.blue(), e.blue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << a.red() << ", " << a.green() << ", " << a.blue()
                                         << ") at (" << x << ", " << y << ") is no shade of (" << e.red() << ", "
                                         << e.green() << ", " << e.blue() << ")";
}

inline bool IsBlack(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() == 0 && c.green() == 0 && c.blue() == 0;
}

// Some pixel within the distance (in pixels, a square) of (x, y) is lit.
inline bool LitNear(const QImage& image, int x, int y, int distance = 1)
{
    for (int dy = -distance; dy <= distance; ++dy)
        for (int dx = -distance; dx <= distance; ++dx)
            if (!IsBlack(image, x + dx, y + dy))
                return true;
    return false;
}

inline int LitPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += !IsBlack(image, x, y);
    return lit;
}

// The axis-parallel pick region from (left, top) to (right, bottom).
inline CKyPoint3DArray Square(double left, double top, double right, double bottom)
{
    CKyPoint3DArray square;
    square.Add(CKyPoint3D(left, top, 0.0));
    square.Add(CKyPoint3D(right, top, 0.0));
    square.Add(CKyPoint3D(right, bottom, 0.0));
    square.Add(CKyPoint3D(left, bottom, 0.0));
    return square;
}

// A pick region of the half size about a point.
inline CKyPoint3DArray Around(double x, double y, double half = 2.0)
{
    return Square(x - half, y - half, x + half, y + half);
}

// A manager in live-video view whose frame centre is at a fixed target position.
class LiveManager : public CEngineObjectManager
{
public:
    explicit LiveManager(CKyPoint3D centre) : m_centre(centre) { SetLiveVideoView(1); }
    CKyPoint3D GetImageCenterPosition(double, CKyPoint3D) override { return m_centre; }

private:
    CKyPoint3D m_centre;
};

} // namespace ShapeTest
