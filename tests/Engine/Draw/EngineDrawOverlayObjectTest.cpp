/*
 * Checks the six chart overlays (scale, crosshairs, circle, rectangle, grid and angle) by drawing
 * them on black and probing single pixels. An overlay holds just a centre point; whether it shows,
 * its sizes, counts and colours come from one shared settings object that it reads at each draw.
 * Tests therefore change the settings, draw, and look for the line, shadow or label colour at
 * computed places. Most draw the overlay alone through a painter, and two go through a full view
 * to cover the frame's placement and scaling. The fixture puts the settings back to their defaults
 * around each test.
 */
#include "tests/Engine/Draw/DrawTestSupport.h"

#include "Engine/Draw/EngineDrawOverlayObjectAngle.h"
#include "Engine/Draw/EngineDrawOverlayObjectCircle.h"
#include "Engine/Draw/EngineDrawOverlayObjectCrosshairs.h"
#include "Engine/Draw/EngineDrawOverlayObjectGrid.h"
#include "Engine/Draw/EngineDrawOverlayObjectRectangle.h"
#include "Engine/Draw/EngineDrawOverlayObjectScale.h"
#include "Engine/Foundation/EngineApplicationManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace DrawTest;

namespace {

const QColor kBlack(0, 0, 0);
// Lines are pure green and labels pure red, so the helpers can tell them apart by colour channel
// even where they lie close together.
const D3DCOLORVALUE kLineColour{0.0f, 1.0f, 0.0f, 1.0f};
const D3DCOLORVALUE kFontColour{1.0f, 0.0f, 0.0f, 1.0f};

// The one settings object shared by every overlay, returned by reference so that a change shows in
// the next draw.
CEngineDrawOverlayProperties& Settings()
{
    return *EngineApplicationManager()->GetEngineOverlayChartPropertiesPtr();
}

// One row per kind of overlay, so that the rules common to the six are tested in a loop. A new
// kind needs a row here to be covered.
struct Kind
{
    const char* name;
    int type;
    // Returns a bare new object that the caller must own; the loops wrap it in a unique_ptr at
    // once.
    std::function<CEngineDrawObjectBase*(CKyPoint3D)> make;
    std::function<void(CEngineDrawOverlayProperties&, int)> show;
};

const Kind kKinds[] = {
    {"scale", 90, [](CKyPoint3D c) { return new CEngineDrawOverlayObjectScale(c); },
     [](CEngineDrawOverlayProperties& s, int on) { s.SetScaleShow(on); }},
    {"crosshairs", 91, [](CKyPoint3D c) { return new CEngineDrawOverlayObjectCrosshairs(c); },
     [](CEngineDrawOverlayProperties& s, int on) { s.SetCrosshairsShow(on); }},
    {"circle", 92, [](CKyPoint3D c) { return new CEngineDrawOverlayObjectCircle(c); },
     [](CEngineDrawOverlayProperties& s, int on) { s.SetCircleShow(on); }},
    {"rectangle", 93, [](CKyPoint3D c) { return new CEngineDrawOverlayObjectRectangle(c); },
     [](CEngineDrawOverlayProperties& s, int on) { s.SetRectangleShow(on); }},
    {"grid", 94, [](CKyPoint3D c) { return new CEngineDrawOverlayObjectGrid(c); },
     [](CEngineDrawOverlayProperties& s, int on) { s.SetGridShow(on); }},
    {"angle", 95, [](CKyPoint3D c) { return new CEngineDrawOverlayObjectAngle(c); },
     [](CEngineDrawOverlayProperties& s, int on) { s.SetAngleShow(on); }},
};

// A manager in live-video view whose frame centre is at a fixed target position.
class FixedCentreManager : public CEngineObjectManager
{
public:
    // Ignores its arguments. The value is the middle of pixel (60, 40), so a line through it
    // covers one pixel column or row without a half-pixel origin.
    CKyPoint3D GetImageCenterPosition(double, CKyPoint3D) override { return CKyPoint3D(60.5, 40.5, 0.0); }
};

// Resets the shared settings both before and after each test, so nothing set here reaches a later
// test. It also gives the kinds the same line colour, which lets one set of pixel helpers serve
// them all.
class EngineDrawOverlayObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Settings().DefaultProperty();
        // The setters have the same signature, so pointers to them can be listed and called in a
        // loop on the shared settings.
        for (auto setColour : {&CEngineDrawOverlayProperties::SetScaleLineColor,
                               &CEngineDrawOverlayProperties::SetCrosshairsLineColor,
                               &CEngineDrawOverlayProperties::SetCircleLineColor,
                               &CEngineDrawOverlayProperties::SetRectangleLineColor,
                               &CEngineDrawOverlayProperties::SetGridLineColor,
                               &CEngineDrawOverlayProperties::SetAngleLineColor})
            (Settings().*setColour)(kLineColour);
        Settings().SetScaleFontColor(kFontColour);
        Settings().SetAngleFontColor(kFontColour);
    }
    void TearDown() override { Settings().DefaultProperty(); }

    // The overlay drawn alone on black, its centre at image (x, y) with zoom and origin.
    static QImage DrawAlone(CEngineDrawObjectBase& overlay, double zoom = 1.0, CKyPoint3D origin = CKyPoint3D(),
                            QSize size = QSize(200, 160))
    {
        // Draws without a view, manager or frame, so a drawing coordinate c lands on c * zoom +
        // origin. Each call passes a camera angle of 30 degrees, so an overlay that turned with
        // the camera would fail the line probes.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        overlay.Draw(painter, zoom, origin, 30.0, 0);
        return image;
    }
};

bool IsBlack(const QImage& image, int x, int y)
{
    // A tolerance of 0 means that even a faint trace of a line or shadow counts as not black.
    return ColourNear(image.pixelColor(x, y), kBlack, 0);
}

bool IsLine(const QImage& image, int x, int y)
{
    return ColourNear(image.pixelColor(x, y), QColor(0, 255, 0), 3);
}

// Mostly the line colour: curves cover pixel centres only in part.
bool IsNearlyLine(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.green() > 150 && c.red() < 60 && c.blue() < 60;
}

// The channels follow from 255 * 0.2 = 51. The shadow is expected one pixel to the right of and
// below its line.
bool IsShadow(const QImage& image, int x, int y)
{
    // The inverted line colour (magenta) at alpha 0.2 over black.
    return ColourNear(image.pixelColor(x, y), QColor(51, 0, 51), 3);
}

// Counts whatever is not exactly black, shadows and half-covered pixels included, so 0 means that
// nothing at all was drawn.
int CountLit(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += !IsBlack(image, x, y);
    return lit;
}

// The box around the pixels whose red is strong: the labels in the font colour.
QRect LabelBox(const QImage& image, const QRect& within)
{
    // Green lines fail the test for red, and so does the shadow with its red of 51, so a search
    // window may cross them. QRect edges are inclusive: a window of width 38 from 121 ends at 158.
    // The result is empty if no label is found.
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 120 && c.green() < 100)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

TEST_F(EngineDrawOverlayObjectTest, EveryKindIsCompleteAtItsCentreAndNeverPicked)
{
    for (const Kind& kind : kKinds) {
        std::unique_ptr<CEngineDrawObjectBase> overlay(kind.make(CKyPoint3D(12, 34, 0)));
        EXPECT_EQ(overlay->GetType(), kind.type) << kind.name;
        EXPECT_EQ(overlay->GetStatus(), 1) << kind.name;
        ASSERT_EQ(overlay->GetPointCount(), 1) << kind.name;
        EXPECT_EQ((*overlay->GetPoints())[0], CKyPoint3D(12, 34, 0)) << kind.name;
        QSizeF nowhere(0, 0);
        // An empty viewport and an origin a million pixels away still count as valid, so an
        // overlay is not skipped for lying out of view.
        EXPECT_EQ(overlay->IsValidViewPort(nowhere, 1.0, CKyPoint3D(-1e6, -1e6, 0), 0.0), 1) << kind.name;
        CKyPoint3DArray region;
        // The square contains the centre (12, 34), yet neither point mode reports a hit.
        for (CKyPoint3D p : {CKyPoint3D(0, 0, 0), CKyPoint3D(100, 0, 0), CKyPoint3D(100, 100, 0), CKyPoint3D(0, 100, 0)})
            region.Add(p);
        EXPECT_EQ(overlay->HitTest(region, 0), -1) << kind.name;
        EXPECT_EQ(overlay->HitTest(region, 1), -1) << kind.name;
        EXPECT_EQ(overlay->GetBoundRect(), CKyRect()) << kind.name;
        EXPECT_EQ(overlay->IsValidMultiPoints(), 0) << kind.name;
        EXPECT_EQ(overlay->GetCompletionPoints(), 0) << kind.name;
        // Completion sets the status back to 1 by itself, as an overlay needs no further points.
        overlay->SetStatus(0);
        EXPECT_EQ(overlay->Completion(), 1) << kind.name;
        EXPECT_EQ(overlay->GetStatus(), 1) << kind.name;
        EXPECT_EQ(overlay->DXFExport(), nullptr) << kind.name;

        // The name and visibility are changed first to show that a copy takes neither: it gets the
        // centre, a UUID of its own, and otherwise the state of a new overlay.
        overlay->SetName(L"chart");
        overlay->SetVisible(0);
        std::unique_ptr<CEngineDrawObjectBase> another(overlay->AllocateObject(1));
        EXPECT_EQ(another->GetType(), kind.type) << kind.name;
        EXPECT_NE(another->GetUUID(), overlay->GetUUID()) << kind.name;
        EXPECT_EQ((*another->GetPoints())[0], CKyPoint3D(12, 34, 0)) << kind.name;
        EXPECT_EQ(another->GetStatus(), 1) << kind.name;
        EXPECT_TRUE(another->GetName().empty()) << kind.name;
        EXPECT_EQ(another->GetVisible(), 1) << kind.name;

        // A new overlay is built from the centre of the old one, so without a point there is
        // nothing to build from and the call throws.
        overlay->RemoveAllPoint();
        EXPECT_THROW(overlay->AllocateObject(0), std::invalid_argument) << kind.name;
    }
}

TEST_F(EngineDrawOverlayObjectTest, NothingIsDrawnUntilTheKindIsShown)
{
    for (const Kind& kind : kKinds) {
        std::unique_ptr<CEngineDrawObjectBase> overlay(kind.make(CKyPoint3D(100, 80, 0)));
        EXPECT_EQ(CountLit(DrawAlone(*overlay)), 0) << kind.name;
        // The default sizes and counts must be enough to draw something; showing the kind is the
        // one setting changed here.
        kind.show(Settings(), 1);
        EXPECT_GT(CountLit(DrawAlone(*overlay)), 0) << kind.name;
        kind.show(Settings(), 0);
        // Without its point and outside live video an overlay has no centre.
        kind.show(Settings(), 1);
        overlay->RemoveAllPoint();
        EXPECT_EQ(CountLit(DrawAlone(*overlay)), 0) << kind.name;
        kind.show(Settings(), 0);
    }
}

TEST_F(EngineDrawOverlayObjectTest, InLiveVideoTheCentreIsTheFrameCentreNotThePoint)
{
    Settings().SetCrosshairsShow(1);
    FixedCentreManager manager;
    manager.SetLiveVideoView(1);
    // The overlay is added to the manager because that is where it learns of the live view and the
    // frame centre. The pointer is kept to draw it directly.
    auto* crosshairs = new CEngineDrawOverlayObjectCrosshairs(CKyPoint3D(10, 10, 0));
    manager.AddObject(crosshairs);
    const QImage live = DrawAlone(*crosshairs);
    // The lines run through column 60 and row 40, given by the manager, and column 10 of the
    // overlay's own point stays black.
    EXPECT_TRUE(IsLine(live, 60, 5));
    EXPECT_TRUE(IsLine(live, 5, 40));
    EXPECT_TRUE(IsBlack(live, 10, 5));
    // The camera angle given to Draw never turns an overlay: the lines stay upright.
    EXPECT_TRUE(IsLine(live, 60, 150));
    manager.SetLiveVideoView(0);
    // With live view off the overlay's own point counts again: 10 + 0.5 puts the upright line in
    // the middle of column 10.
    const QImage still = DrawAlone(*crosshairs, 1.0, CKyPoint3D(0.5, 0.5, 0));
    EXPECT_TRUE(IsLine(still, 10, 100));
    manager.RemoveAll(1);
}

TEST_F(EngineDrawOverlayObjectTest, CrosshairsCrossTheWholeViewThroughTheFrameCentre)
{
    // A 100 x 50 frame at zoom 2 in a 400 x 300 view lies at (100, 100)-(300, 200);
    // crosshairs at its centre (50.25, 25.25) meet at (200.5, 150.5).
    Settings().SetCrosshairsShow(1);
    View view;
    view.zoom.SetZoomRatio(2.0);
    // Both backgrounds are made black because the probes fall outside the frame as well as inside
    // it.
    view.draw.SetBackgroundColor(KyColorFromRgb(0, 0, 0));
    view.draw.SetBackgroundBitmap(KyColorFromRgb(0, 0, 0));
    // The quarters make up for the zoom: 50.25 * 2 + 100 = 200.5 and 25.25 * 2 + 100 = 150.5, the
    // middles of column 200 and row 150.
    view.objects.AddObject(new CEngineDrawOverlayObjectCrosshairs(CKyPoint3D(50.25, 25.25, 0)));
    ASSERT_EQ(view.draw.UpdateBitmap(100, 50, 24, nullptr, 0), 1);
    const QImage image = view.RenderImage();
    // Rows 0, 50, 250 and 299 lie above or below the frame, so they show that the line crosses the
    // whole view. Row 150 is left out because the other line runs there.
    for (int y : {0, 50, 120, 250, 299}) {
        EXPECT_TRUE(IsLine(image, 200, y)) << y;
        EXPECT_TRUE(IsShadow(image, 201, y)) << y;
        EXPECT_TRUE(IsBlack(image, 199, y)) << y;
    }
    for (int x : {0, 50, 180, 350, 398}) {
        EXPECT_TRUE(IsLine(image, x, 150)) << x;
        EXPECT_TRUE(IsShadow(image, x, 151)) << x;
    }
}

TEST_F(EngineDrawOverlayObjectTest, CrosshairsOfAHugeOffscreenPictureReachItsEdges)
{
    Settings().SetCrosshairsShow(1);
    // The centre falls on the boundary between two pixels, (4096, 2048), where a line one pixel
    // wide would cover half of each. A weight of 3 covers the probed pixels fully.
    Settings().SetCrosshairsLineWeight(3.0);
    View view;
    view.draw.SetBackgroundBitmap(KyColorFromRgb(0, 0, 0));
    view.objects.AddObject(new CEngineDrawOverlayObjectCrosshairs(CKyPoint3D(6000, 3000, 0)));
    ASSERT_EQ(view.draw.UpdateBitmap(12000, 6000, 24, nullptr, 0), 1);
    const QImage picture = view.draw.GetRenderBitmap(nullptr, 0, 1);
    // The picture is scaled down to 8192 wide with its proportions kept: 6000 * 8192 / 12000 =
    // 4096.
    ASSERT_EQ(picture.size(), QSize(8192, 4096));
    for (int y : {0, 2048, 4095})
        EXPECT_TRUE(IsLine(picture, 4096, y)) << y;
    for (int x : {0, 4096, 8191})
        EXPECT_TRUE(IsLine(picture, x, 2047)) << x;
    EXPECT_TRUE(IsBlack(picture, 4000, 1000));
}

TEST_F(EngineDrawOverlayObjectTest, CirclesGrowByTheRadiusAndScaleWithTheZoom)
{
    Settings().SetCircleShow(1);
    Settings().SetCircleRadius(20.0);
    Settings().SetCircleCount(2);
    struct Case
    {
        // Unit -1 means pixels of the picture, 1 micrometres and 2 millimetres.
        int unit;
        double zoom;
        std::vector<int> radii;
    };
    // Without a calibration node a radius in millimetres counts as pixels.
    for (const Case& c : {Case{-1, 1.0, {20, 40}}, Case{-1, 2.0, {40, 80}}, Case{2, 1.0, {20, 40}}}) {
        Settings().SetCircleRadiusUnit(c.unit);
        CEngineDrawOverlayObjectCircle circle(CKyPoint3D(50.25, 40.25, 0));
        // Cancels the zoom so that the centre lands on (100.5, 80.5) in each case. At zoom 2 this
        // is 100.5 - 100.5 = 0 and 80.5 - 80.5 = 0, and just the radii change, from 20 and 40 to
        // 40 and 80.
        const CKyPoint3D origin(100.5 - 50.25 * c.zoom, 80.5 - 40.25 * c.zoom, 0);
        const QImage image = DrawAlone(circle, c.zoom, origin);
        for (int r : c.radii) {
            EXPECT_TRUE(IsNearlyLine(image, 100 + r, 80)) << c.zoom << " " << r;
            EXPECT_TRUE(IsNearlyLine(image, 100, 80 - r)) << c.zoom << " " << r;
            // Four pixels inside the ring it is black again, so the circles are outlines and are
            // not filled.
            EXPECT_TRUE(IsBlack(image, 100 + r - 4, 80)) << c.zoom << " " << r;
        }
        EXPECT_TRUE(IsBlack(image, 100, 80));
    }
    {
        // 50 micrometres at 2 micrometres a pixel: 25 pixels, whatever the current unit.
        ScopedCalibration calibration(2.0, 2);
        Settings().SetCircleRadius(50.0);
        Settings().SetCircleRadiusUnit(1);
        Settings().SetCircleCount(1);
        CEngineDrawOverlayObjectCircle circle(CKyPoint3D(100.5, 80.5, 0));
        const QImage image = DrawAlone(circle);
        EXPECT_TRUE(IsNearlyLine(image, 125, 80));
        EXPECT_TRUE(IsBlack(image, 150, 80));
        // The number 50 now means pixels even though the calibration is still in force, so the
        // circle moves from column 125 out to 150.
        Settings().SetCircleRadiusUnit(-1);
        const QImage pixels = DrawAlone(circle);
        EXPECT_TRUE(IsNearlyLine(pixels, 150, 80));
    }
    // A count of 0 or below draws nothing and must not fail.
    for (int count : {0, -3}) {
        Settings().SetCircleCount(count);
        CEngineDrawOverlayObjectCircle circle(CKyPoint3D(100, 80, 0));
        EXPECT_EQ(CountLit(DrawAlone(circle)), 0) << count;
    }
}

TEST_F(EngineDrawOverlayObjectTest, RectanglesReachTheirSizeFromTheCentreWithAShadow)
{
    Settings().SetRectangleShow(1);
    // Width and height are measured from the centre to the side, so the first rectangle is 60 by
    // 40 pixels and the second twice that.
    Settings().SetRectangleWidth(30.0);
    Settings().SetRectangleHeight(20.0);
    Settings().SetRectangleCount(2);
    CEngineDrawOverlayObjectRectangle rectangle(CKyPoint3D(100, 80, 0));
    const QImage image = DrawAlone(rectangle, 1.0, CKyPoint3D(0.5, 0.5, 0));
    // Centre (100.5, 80.5): sides at 30 and 60 pixels left and right, 20 and 40 up and down.
    for (int k : {1, 2}) {
        // Row 75 and column 110 are chosen so that each probe meets one side, away from the
        // corners and the other rectangle.
        EXPECT_TRUE(IsLine(image, 100 + 30 * k, 75)) << k;
        EXPECT_TRUE(IsLine(image, 100 - 30 * k, 75)) << k;
        EXPECT_TRUE(IsLine(image, 110, 80 - 20 * k)) << k;
        EXPECT_TRUE(IsLine(image, 110, 80 + 20 * k)) << k;
        // Only the right and bottom sides are probed for the shadow, one pixel beyond the line.
        EXPECT_TRUE(IsShadow(image, 101 + 30 * k, 75)) << k;
        EXPECT_TRUE(IsShadow(image, 110, 81 + 20 * k)) << k;
    }
    EXPECT_TRUE(IsBlack(image, 100, 80));
    // Column 145 lies between the right sides at 130 and 160, so the space between the rectangles
    // stays empty.
    EXPECT_TRUE(IsBlack(image, 145, 75));
}

TEST_F(EngineDrawOverlayObjectTest, GridLinesRunThroughTheCentreAndEverySpacing)
{
    Settings().SetGridShow(1);
    Settings().SetGridWidth(30.0);
    Settings().SetGridHeight(25.0);
    struct Case
    {
        int widthCount;
        int heightCount;
        std::vector<int> columns;
        std::vector<int> rows;
    };
    // A count of n gives n lines on each side of the one through the centre: 2 with a width of 30
    // gives 100, then 70 and 130, then 40 and 160. A count of 0 drops the centre line too, while
    // -1 leaves that line alone.
    const Case cases[] = {
        {2, 1, {40, 70, 100, 130, 160}, {55, 80, 105}},
        {0, 1, {}, {55, 80, 105}},
        {-1, 0, {100}, {}},
    };
    for (const Case& c : cases) {
        Settings().SetGridWidthCount(c.widthCount);
        Settings().SetGridHeightCount(c.heightCount);
        CEngineDrawOverlayObjectGrid grid(CKyPoint3D(100, 80, 0));
        const QImage image = DrawAlone(grid, 1.0, CKyPoint3D(0.5, 0.5, 0));
        SCOPED_TRACE(testing::Message() << c.widthCount << " x " << c.heightCount);
        // Columns: whole height; rows: whole width. Probe off the other lines.
        for (int x : c.columns) {
            EXPECT_TRUE(IsLine(image, x, 1));
            EXPECT_TRUE(IsLine(image, x, 158));
            EXPECT_TRUE(IsShadow(image, x + 1, 1));
        }
        for (int y : c.rows) {
            EXPECT_TRUE(IsLine(image, 3, y));
            EXPECT_TRUE(IsLine(image, 197, y));
        }
        // Probes the centre lines themselves, so that a direction with no lines expected is
        // checked for their absence as well.
        EXPECT_EQ(IsLine(image, 100, 1), !c.columns.empty());
        EXPECT_EQ(IsLine(image, 3, 80), !c.rows.empty());
        EXPECT_TRUE(IsBlack(image, 115, 70));
    }
}

TEST_F(EngineDrawOverlayObjectTest, ScaleTicksAndLabelsFollowTheGaps)
{
    Settings().SetScaleShow(1);
    Settings().SetScaleGapHorizontal(40.0);
    Settings().SetScaleGapVertical(30.0);
    Settings().SetScaleCountHorizontal(2);
    Settings().SetScaleCountVertical(1);
    // The number of parts each gap is divided into: 4 puts minor ticks every 40 / 4 = 10 pixels,
    // and 1 gives none.
    Settings().SetScaleGapSeparateHorizontal(4);
    Settings().SetScaleGapSeparateVertical(1);
    // A fixed font face and size keep the label widths below comparable from one draw to the next.
    Settings().SetScaleFontFace(L"DejaVu Sans");
    Settings().SetScaleFontSize(12.0);
    Settings().SetScaleDecimalPoint(0);
    CEngineDrawOverlayObjectScale scale(CKyPoint3D(100, 60, 0));
    const QImage whole = DrawAlone(scale, 1.0, CKyPoint3D(0.5, 0.5, 0));
    // Centre (100.5, 60.5). Major ticks 20 each side of the axis at 40 and 80;
    // minor ticks 10 each side every 10 pixels between them; none at the centre.
    for (int x : {20, 60, 140, 180}) {
        // The major ticks run from row 40 to 80 and are probed two pixels short of each end. Minor
        // ticks start at row 50, so row 52 meets them and row 45 does not.
        EXPECT_TRUE(IsLine(whole, x, 42)) << x;
        EXPECT_TRUE(IsLine(whole, x, 78)) << x;
    }
    for (int x : {70, 80, 90, 110, 120, 130}) {
        EXPECT_TRUE(IsLine(whole, x, 52)) << x;
        EXPECT_TRUE(IsBlack(whole, x, 45)) << x;
    }
    EXPECT_TRUE(IsBlack(whole, 100, 52));
    // The vertical scale: one major tick each way, no minor ticks.
    EXPECT_TRUE(IsLine(whole, 85, 30));
    EXPECT_TRUE(IsLine(whole, 115, 90));
    EXPECT_TRUE(IsBlack(whole, 105, 50));

    // Labels centred under each horizontal major tick (the vertical scale away),
    // left-aligned beside each vertical one (the horizontal scale away).
    Settings().SetScaleCountVertical(0);
    const QImage horizontal = DrawAlone(scale, 1.0, CKyPoint3D(0.5, 0.5, 0));
    // The window begins just below the tick's end at row 80 and spans columns 121 to 158, which
    // leaves out the middle of the neighbouring label at 180.
    const QRect under = LabelBox(horizontal, QRect(121, 81, 38, 25));
    ASSERT_FALSE(under.isEmpty());
    EXPECT_NEAR(under.center().x(), 140, 2);
    EXPECT_GE(under.top(), 80);
    Settings().SetScaleCountVertical(1);
    Settings().SetScaleCountHorizontal(0);
    const QImage vertical = DrawAlone(scale, 1.0, CKyPoint3D(0.5, 0.5, 0));
    // The label starts to the right of the tick's end at column 120 and is centred on the tick's
    // row 30.
    const QRect beside = LabelBox(vertical, QRect(110, 15, 50, 30));
    ASSERT_FALSE(beside.isEmpty());
    EXPECT_GE(beside.left(), 120);
    EXPECT_NEAR(beside.center().y(), 30, 3);
    // No ticks on an axis with a count of 0.
    EXPECT_TRUE(IsBlack(vertical, 140, 50));
    EXPECT_TRUE(IsLine(vertical, 85, 30));

    // One decimal widens "40" to "40.0".
    Settings().SetScaleCountHorizontal(2);
    Settings().SetScaleCountVertical(0);
    Settings().SetScaleDecimalPoint(1);
    const QImage decimal = DrawAlone(scale, 1.0, CKyPoint3D(0.5, 0.5, 0));
    // The window is wider than before to make room for the decimal. The centre must stay at 140,
    // so the label grows equally to both sides.
    const QRect wider = LabelBox(decimal, QRect(115, 81, 50, 25));
    EXPECT_GT(wider.width(), under.width() + 3);
    EXPECT_NEAR(wider.center().x(), 140, 2);
}

TEST_F(EngineDrawOverlayObjectTest, AngleChartTurnsItsCrossAndMarksTheAngle)
{
    Settings().SetAngleShow(1);
    Settings().SetAngleFontFace(L"DejaVu Sans");
    Settings().SetAngleFontSize(12.0);
    // A point at a distance from the centre (100.5, 80.5), a degrees counter-clockwise
    // on the screen from the right arm.
    const auto at = [](double distance, double degrees) {
        // The sine is subtracted because image rows count downwards. The cast cuts to the pixel
        // that holds the point: 70 out at 30 degrees is (161.1, 45.5), so pixel (161, 45).
        const double radians = degrees * M_PI / 180.0;
        return QPoint(static_cast<int>(100.5 + distance * std::cos(radians)),
                      static_cast<int>(80.5 - distance * std::sin(radians)));
    };
    // Angle 0 is the special case, where the turned cross lies on the fixed arms and there is no
    // arc. The checks that compare with angle != 0.0 turn round for it.
    for (const double angle : {45.0, 30.0, 0.0}) {
        Settings().SetAngleAngle(angle);
        CEngineDrawOverlayObjectAngle chart(CKyPoint3D(100, 80, 0));
        const QImage image = DrawAlone(chart, 1.0, CKyPoint3D(0.5, 0.5, 0), QSize(200, 160));
        SCOPED_TRACE(angle);
        // Arms 50 long; beyond them only the turned cross reaches, which at angle 0
        // lies on the arms.
        EXPECT_TRUE(IsLine(image, 140, 80));
        EXPECT_TRUE(IsLine(image, 100, 40));
        EXPECT_TRUE(IsLine(image, 60, 80));
        EXPECT_TRUE(IsLine(image, 100, 120));
        EXPECT_EQ(IsBlack(image, 170, 80), angle != 0.0);
        // The turned cross, and nothing 12 degrees beyond it.
        const QPoint turned = at(70, angle);
        EXPECT_TRUE(IsNearlyLine(image, turned.x(), turned.y()));
        const QPoint beyond = at(70, angle + 12);
        EXPECT_TRUE(IsBlack(image, beyond.x(), beyond.y()));
        // The arc from the right arm to the cross, 25 from the centre, halfway round;
        // an angle of 0 leaves the arcs empty.
        const QPoint arc = at(25, angle == 0.0 ? 10.0 : angle / 2);
        EXPECT_EQ(IsNearlyLine(image, arc.x(), arc.y()), angle != 0.0);
        // Straight down is 270 degrees, so this is the matching arc from the lower arm to the
        // turned cross.
        const QPoint lowerArc = at(25, 270 + (angle == 0.0 ? 10.0 : angle / 2));
        EXPECT_EQ(IsNearlyLine(image, lowerArc.x(), lowerArc.y()), angle != 0.0);
        // The label sits above the right arm, from 30 pixels out.
        const QRect label = LabelBox(image, QRect(125, 55, 60, 22));
        ASSERT_FALSE(label.isEmpty());
        // The label begins at 100.5 + 30, so the limit of 129 leaves about a pixel for the edge of
        // the first glyph.
        EXPECT_GE(label.left(), 129);
        EXPECT_LE(label.bottom(), 77);
    }
}

TEST_F(EngineDrawOverlayObjectTest, LabelsGrowWithTheAngleText)
{
    // "0°" and "22.5°": the longer text makes the wider label.
    Settings().SetAngleShow(1);
    Settings().SetAngleFontFace(L"DejaVu Sans");
    Settings().SetAngleFontSize(12.0);
    CEngineDrawOverlayObjectAngle chart(CKyPoint3D(100, 80, 0));
    Settings().SetAngleAngle(0.0);
    const QRect zero = LabelBox(DrawAlone(chart, 1.0, CKyPoint3D(0.5, 0.5, 0)), QRect(125, 55, 70, 22));
    Settings().SetAngleAngle(22.5);
    const QRect longer = LabelBox(DrawAlone(chart, 1.0, CKyPoint3D(0.5, 0.5, 0)), QRect(125, 55, 70, 22));
    // The labels share their left edge, so a longer text grows to the right, away from the centre.
    EXPECT_EQ(zero.left(), longer.left());
    EXPECT_GT(longer.width(), zero.width() + 10);
}

TEST_F(EngineDrawOverlayObjectTest, ASettingChangeReachesEveryOverlayAtTheNextDraw)
{
    // Both overlays exist before the settings change and are not told of it. That each then draws
    // in blue at its own centre shows that the settings are read at draw time and not kept from
    // construction.
    CEngineDrawOverlayObjectCrosshairs first(CKyPoint3D(50, 50, 0));
    CEngineDrawOverlayObjectCrosshairs second(CKyPoint3D(120, 90, 0));
    EXPECT_EQ(CountLit(DrawAlone(first)), 0);
    Settings().SetCrosshairsShow(1);
    Settings().SetCrosshairsLineColor({0.0f, 0.0f, 1.0f, 1.0f});
    const QImage a = DrawAlone(first, 1.0, CKyPoint3D(0.5, 0.5, 0));
    const QImage b = DrawAlone(second, 1.0, CKyPoint3D(0.5, 0.5, 0));
    EXPECT_TRUE(ColourNear(a.pixelColor(50, 10), Qt::blue, 2));
    EXPECT_TRUE(ColourNear(b.pixelColor(120, 10), Qt::blue, 2));
}

TEST_F(EngineDrawOverlayObjectTest, CalibratedScalesSpaceTicksByLengthAndLabelThemInTheCurrentUnit)
{
    // Gaps of 40 micrometres at 2 micrometres a pixel: ticks 20 pixels apart.
    ScopedCalibration calibration(2.0, 0);
    Settings().SetScaleShow(1);
    Settings().SetScaleGapHorizontal(40.0);
    // Gives the gap as a length in micrometres. It is converted to pixels through the calibration,
    // independently of the current unit, which starts here as nanometres.
    Settings().SetScaleGapHorizontalUnit(1);
    Settings().SetScaleCountHorizontal(2);
    Settings().SetScaleCountVertical(0);
    Settings().SetScaleGapSeparateHorizontal(1);
    Settings().SetScaleFontFace(L"DejaVu Sans");
    Settings().SetScaleFontSize(12.0);
    Settings().SetScaleDecimalPoint(0);
    CEngineDrawOverlayObjectScale scale(CKyPoint3D(100, 60, 0));
    const QImage nanometres = DrawAlone(scale, 1.0, CKyPoint3D(0.5, 0.5, 0));
    // Ticks lie at 20 and 40 pixels each side of the centre column 100. With a count of 2 the
    // scale ends at 140, so column 160 must be empty.
    for (int x : {60, 80, 120, 140})
        EXPECT_TRUE(IsLine(nanometres, x, 45)) << x;
    EXPECT_TRUE(IsBlack(nanometres, 160, 45));
    // Labels in nanometres: "40000" under the first tick is wider than "0" would be,
    // and wider than the label in micrometres, "40".
    const QRect wide = LabelBox(nanometres, QRect(101, 81, 38, 20));
    // Changes the unit the labels are written in, not the gap: the same 40 micrometres read
    // "40000" before and "40" now.
    EngineCalibrationManager()->SetCurUnit(1);
    const QImage micrometres = DrawAlone(scale, 1.0, CKyPoint3D(0.5, 0.5, 0));
    const QRect narrow = LabelBox(micrometres, QRect(101, 81, 38, 20));
    ASSERT_FALSE(narrow.isEmpty());
    EXPECT_GT(wide.width(), narrow.width() + 10);
}
