// The counted point of the manual count: what it is made with, its results
// and label, its pixel value, its copies, and its marker rendered into an
// image at two zooms.

#include "Engine/Program/EngineMeasureProgramObjectManualCount.h"

#include "Engine/Measure/EngineMeasureManager.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Counted = CEngineMeasureProgramObjectManualCount;
using MeasureTest::LabelPoint;
using MeasureTest::Raw;
using ShapeTest::At;

// Bit properties of the result display set, next to 1 and 2, which switch the X and Y lines. These
// two switch the label lines that are not measured results: the group's name and the pixel value.
constexpr int kShowName = 90;
constexpr int kShowPixel = 91;

// Returned by value and built afresh on each call, so a test can alter its own node and still
// compare the object's group with an unaltered one. The UID matters: without it a marker takes the
// line colour instead of the group's.
CEngineProgramBaseGroupNode Ferrite()
{
    // The colour has red in its low byte: 0x00 is red 0, 0x80 is green 128 and 0xFF is blue 255.
    CEngineProgramBaseGroupNode group(L"Ferrite", L"soft phase", 0x00FF8000, 1.5, 2.5); // RGB(0, 128, 255)
    group.SetUID(L"0f8fad5b-d9cb-469f-a165-70867728950e");
    return group;
}
// The same colour as in Ferrite(), in the form the pixel checks compare with; the two must be
// changed together.
const D3DCOLORVALUE kFerrite = ShapeTest::Rgb(0, 128, 255);

// Makes a finished one-point object. A failed completion is reported but does not stop the test,
// because the fatal ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<Counted> Make(CKyPoint3D point, int shape = Counted::kShapeCross)
{
    auto counted = std::make_unique<Counted>();
    counted->SetShape(shape);
    counted->AddPoint(point);
    EXPECT_EQ(counted->Completion(), 1);
    return counted;
}

// The pixel (dx, dy) from the one the screen position falls in.
struct Probe
{
    // Held by reference, so the render is kept in a named image that outlives the probe.
    const QImage& image;
    QPointF at;

    QColor operator()(int dx, int dy) const
    {
        // Rounds down before the offset is added: 91.5 falls in pixel 91, and dx = -3 then reads
        // pixel 88. A bare cast would round negative positions towards zero and pick the
        // neighbouring pixel.
        return image.pixelColor(static_cast<int>(std::floor(at.x())) + dx, static_cast<int>(std::floor(at.y())) + dy);
    }
    bool Black(int dx, int dy) const
    {
        const QColor c = (*this)(dx, dy);
        return c.red() == 0 && c.green() == 0 && c.blue() == 0;
    }
};

// A point in the middle of a pixel at zoom 1 and at zoom 3, and a target
// without a label, so the marker alone is seen.
constexpr double kZooms[] = {1.0, 3.0};
// Half a pixel survives both zooms: 30.5 * 1 = 30.5 and 30.5 * 3 = 91.5. An even zoom would not
// do, since 30.5 * 2 = 61 lies on the border between two pixels and the offsets would no longer be
// symmetrical.
const CKyPoint3D kAt(30.5, 30.5, 0.0);

// Hides the label on the object itself, and it stays hidden after the call.
QImage RenderMarker(Counted& counted, double zoom)
{
    counted.SetVisibleResultValue(0);
    return ShapeTest::Render(counted, zoom, {0, 0, 0});
}

// Holds only for a render with its origin at zero and no rotation, which is how RenderMarker
// draws.
QPointF Screen(double zoom)
{
    return {kAt.x * zoom, kAt.y * zoom};
}

} // namespace

TEST(EngineMeasureProgramObjectManualCountTest, ANewPointIsVisibleWithItsLabelAndHasNoGroup)
{
    // Both display settings are switched off before the object is made, so the visibility checks
    // below cannot pass merely by following them.
    EngineApplicationManager()->GetEngineDisplayPropertiesPtr()->SetShowObjectImageOnCreated(1100, 0);
    MeasureTest::ResultProperties(1100).SetShow(0);
    Counted counted;
    EXPECT_EQ(counted.GetType(), 1100);
    EXPECT_EQ(counted.GetVisible(), 1);
    EXPECT_EQ(counted.GetDefaultResultType(), 0);
    EXPECT_EQ(counted.IsVisibleResultValue(), 1);
    EXPECT_EQ(counted.GetResultDisplayPtr()->GetParent(), &counted);
    EXPECT_EQ(counted.GetCompletionPoints(), 1);
    EXPECT_EQ(counted.GetGroup().GetUID(), L"");
    EXPECT_EQ(counted.GetGroup().GetName(), L"");
    EXPECT_EQ(counted.GetGroup().GetColor(), 0u);
    EXPECT_EQ(counted.GetPixelValue(), -1);
    EXPECT_EQ(counted.GetShape(), 0);
    EXPECT_EQ(CEngineMeasureManager::GetMeasureObjectBase(&counted), &counted);
    // These two compile only while the class converts to both bases, and each object is then
    // deleted through its base pointer.
    std::unique_ptr<CEngineMeasureObjectBase> asMeasure(new Counted());
    std::unique_ptr<CEngineDrawObjectBase> asDrawing(new Counted());
}

TEST(EngineMeasureProgramObjectManualCountTest, CompletionMeasuresXAndYAndAnchorsTheLabel)
{
    // Only X is shown. Completion must still measure Y, and the difference appears only in the
    // visible flag of each value.
    MeasureTest::ShowResults(1100, {1});
    Counted empty;
    // Without a point there is nothing to measure: completion and calculation both return 0, and
    // the object stays in the creating state.
    EXPECT_EQ(empty.Completion(), 0);
    EXPECT_EQ(empty.CalcResultValue(1), 0);
    EXPECT_EQ(empty.GetStatus(), CEngineDrawObjectBase::kStatusCreating);

    auto counted = Make({100, 50, 0});
    EXPECT_EQ(counted->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    EXPECT_EQ(MeasureTest::TypesOf(*counted), (std::vector<int>{1, 2}));
    EXPECT_DOUBLE_EQ(Raw(*counted, 1), 100.0);
    EXPECT_DOUBLE_EQ(Raw(*counted, 2), 50.0);
    CEngineMeasureValueSet value;
    counted->GetResultValue(1, value);
    EXPECT_EQ(value.IsVisible(), 1);
    EXPECT_EQ(value.GetRadiusType(), 1);
    EXPECT_EQ(value.GetOwnerObject(), counted.get());
    counted->GetResultValue(2, value);
    EXPECT_EQ(value.IsVisible(), 0);
    EXPECT_EQ(LabelPoint(*counted, 0), CKyPoint3D(100, 50, 0));
    // The label's second anchor lies 30 to the right of the point and 15 above it: (100 + 30, 50 -
    // 15) = (130, 35). The first anchor is the point itself.
    EXPECT_EQ(LabelPoint(*counted, 1), CKyPoint3D(130, 35, 0));
    EXPECT_EQ(counted->GetResultDisplayPtr()->GetPointCount(), 2);
    EXPECT_EQ(counted->GetResultDisplayPtr()->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    // Other result types add nothing.
    EXPECT_EQ(counted->CalcResultValue(4), 1);
    EXPECT_EQ(counted->GetResultsCounts(), 2);

    // Moving the point measures and anchors again; a vertex being moved keeps its state.
    CKyPoint3D delta(-10, 5, 0);
    // No completion is called after the move, so OffsetPoint has to refresh results and label
    // itself: (100 - 10, 50 + 5) = (90, 55), which puts the second anchor at (120, 40).
    counted->OffsetPoint(delta, -1);
    EXPECT_DOUBLE_EQ(Raw(*counted, 1), 90.0);
    EXPECT_EQ(LabelPoint(*counted, 1), CKyPoint3D(120, 40, 0));
    counted->SetStatus(CEngineDrawObjectBase::kStatusMovingVertex);
    EXPECT_EQ(counted->Completion(), 1);
    EXPECT_EQ(counted->GetStatus(), CEngineDrawObjectBase::kStatusMovingVertex);
}

TEST(EngineMeasureProgramObjectManualCountTest, TheLabelListsWhatTheResultDisplaySetShows)
{
    CEngineMeasureResultProperties& properties = MeasureTest::ResultProperties(1100);
    // Runs through all 16 combinations of the four switches, one bit for each. Mask 5, for
    // example, has the name and Y on and expects "Ferrite", a line break and "Y : 3.500 ".
    for (int mask = 0; mask < 16; ++mask) {
        const bool name = mask & 1;
        const bool x = mask & 2;
        const bool y = mask & 4;
        const bool pixel = mask & 8;
        // The switches are set before the object is completed, because an existing label does not
        // follow them until it is rebuilt.
        properties.SetBoolProperty(kShowName, name);
        properties.SetBoolProperty(1, x);
        properties.SetBoolProperty(2, y);
        properties.SetBoolProperty(kShowPixel, pixel);
        auto counted = std::make_unique<Counted>();
        counted->SetGroup(Ferrite());
        // Only the second half of the cases has a pixel value.
        if (mask >= 8)
            counted->SetPixelValue(42);
        CKyPoint3D point(12.25, 3.5, 0);
        counted->AddPoint(point);
        ASSERT_EQ(counted->Completion(), 1);
        std::vector<std::wstring> lines;
        if (name)
            lines.push_back(L"Ferrite");
        if (x)
            lines.push_back(L"X : 12.250 ");
        if (y)
            lines.push_back(L"Y : 3.500 ");
        if (pixel)
            lines.push_back(L"42");
        std::wstring expected;
        // Line breaks stand between lines and not after the last, so a single line has none and no
        // lines at all give an empty string.
        for (std::size_t i = 0; i < lines.size(); ++i)
            expected += (i ? L"\r\n" : L"") + lines[i];
        EXPECT_EQ(counted->GetResultDisplayPtr()->GetResultString(), expected) << mask;
    }

    // A pixel value never set shows as -1; the label follows the set when rebuilt.
    properties.SetBoolProperty(kShowName, 0);
    properties.SetBoolProperty(1, 0);
    properties.SetBoolProperty(2, 0);
    auto counted = Make({1, 2, 0});
    EXPECT_EQ(counted->GetResultDisplayPtr()->GetResultString(), L"-1");
    properties.SetBoolProperty(kShowPixel, 0);
    counted->UpdateResultDisplay();
    EXPECT_EQ(counted->GetResultDisplayPtr()->GetResultString(), L"");
}

TEST(EngineMeasureProgramObjectManualCountTest, PixelValuesAreTruncatedAndKeptInTheIntRange)
{
    // Fractions are cut towards zero, so -12.9 gives -12 and not -13. Values beyond the int range
    // have to be limited before the conversion, which C++ leaves undefined for them. NaN gives -1,
    // the same as a value never set.
    const struct
    {
        double given;
        int stored;
    } cases[] = {
        {12.9, 12},
        {-12.9, -12},
        {0.0, 0},
        {255.0, 255},
        {std::nan(""), -1},
        {1e20, INT_MAX},
        {-1e20, INT_MIN},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        {-std::numeric_limits<double>::infinity(), INT_MIN},
        {2147483647.75, INT_MAX},
        {-2147483648.75, INT_MIN},
    };
    for (const auto& c : cases) {
        Counted counted;
        counted.SetPixelValue(c.given);
        EXPECT_EQ(counted.GetPixelValue(), c.stored) << c.given;
        EXPECT_EQ(counted.GetPixelValueD(), static_cast<double>(c.stored)) << c.given;
    }
    Counted counted;
    counted.SetPixelValue(-7);
    EXPECT_EQ(counted.GetPixelValue(), -7);
}

TEST(EngineMeasureProgramObjectManualCountTest, TheGroupIsACopyAndANewPointTakesOnlyTheShape)
{
    CEngineProgramBaseGroupNode group = Ferrite();
    auto counted = Make({5, 6, 0}, Counted::kShapeTriangle);
    counted->SetGroup(group);
    counted->SetPixelValue(9);
    // Changes the caller's node after it was handed over; the object's group must still equal a
    // fresh Ferrite().
    group.SetName(L"renamed");
    EXPECT_TRUE(counted->GetGroup() == Ferrite());

    // With 0 the new object takes over the shape alone and starts without points; with 1, further
    // down, it also gets the group, pixel value, points and results. The caller owns the returned
    // object, and the cast pointer only borrows it.
    std::unique_ptr<CEngineDrawObjectBase> fresh(counted->AllocateObject(0));
    auto* made = dynamic_cast<Counted*>(fresh.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetShape(), Counted::kShapeTriangle);
    EXPECT_EQ(made->GetGroup().GetUID(), L"");
    EXPECT_EQ(made->GetPixelValue(), -1);
    EXPECT_EQ(made->GetPointCount(), 0);
    EXPECT_EQ(made->GetStatus(), CEngineDrawObjectBase::kStatusCreating);
    EXPECT_EQ(made->GetResultDisplayPtr()->GetParent(), made);

    std::unique_ptr<CEngineDrawObjectBase> copied(counted->AllocateObject(1));
    auto* copy = dynamic_cast<Counted*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetShape(), Counted::kShapeTriangle);
    EXPECT_TRUE(copy->GetGroup() == Ferrite());
    EXPECT_EQ(copy->GetPixelValue(), 9);
    EXPECT_EQ(copy->GetPointCount(), 1);
    EXPECT_EQ(copy->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    EXPECT_DOUBLE_EQ(Raw(*copy, 2), 6.0);
    CEngineMeasureValueSet value;
    copy->GetResultValue(1, value);
    // Copied results must name the copy as their owner; otherwise they would still point to the
    // source object.
    EXPECT_EQ(value.GetOwnerObject(), copy);
    // Anchored from the copied point (5, 6): 5 + 30 = 35 and 6 - 15 = -9.
    EXPECT_EQ(LabelPoint(*copy, 1), CKyPoint3D(35, -9, 0));
    EXPECT_EQ(copy->GetResultDisplayPtr()->GetParent(), copy);
}

TEST(EngineMeasureProgramObjectManualCountTest, MarkersKeepTheirPixelSizeAtEveryZoom)
{
    for (double zoom : kZooms) {
        auto cross = Make(kAt, Counted::kShapeCross);
        ShapeTest::UseVividColours(*cross->GetEngineDisplayPropertiesPtr());
        const QImage crossImage = RenderMarker(*cross, zoom);
        const Probe c{crossImage, Screen(zoom)};
        for (const auto& [dx, dy] : {std::pair{-3, 0}, {3, 0}, {0, -3}, {0, 3}, {0, 0}})
            EXPECT_TRUE(ShapeTest::Near(c(dx, dy), ShapeTest::kLine)) << zoom << " cross " << dx << "," << dy;
        // The diagonal probes tell a cross from a filled shape: (2, 2) is black here but lit in
        // the circle below. Distance 4 is left out on the axes, as the arms end inside that pixel
        // and cover it only partly.
        for (const auto& [dx, dy] : {std::pair{-5, 0}, {5, 0}, {0, -5}, {0, 5}, {2, 2}, {-2, -2}})
            EXPECT_TRUE(c.Black(dx, dy)) << zoom << " cross " << dx << "," << dy;

        auto circle = Make(kAt, Counted::kShapeCircle);
        ShapeTest::UseVividColours(*circle->GetEngineDisplayPropertiesPtr());
        const QImage circleImage = RenderMarker(*circle, zoom);
        const Probe o{circleImage, Screen(zoom)};
        for (const auto& [dx, dy] : {std::pair{0, 0}, {-3, 0}, {3, 0}, {0, -3}, {0, 3}, {2, 2}})
            EXPECT_TRUE(ShapeTest::Near(o(dx, dy), ShapeTest::kLine)) << zoom << " circle " << dx << "," << dy;
        // (4, 4) is about 5.7 from the centre, outside the disc, while (2, 2) at about 2.8 lies
        // inside it.
        for (const auto& [dx, dy] : {std::pair{-5, 0}, {5, 0}, {0, -5}, {0, 5}, {4, 4}})
            EXPECT_TRUE(o.Black(dx, dy)) << zoom << " circle " << dx << "," << dy;

        // Its tip on the point, 10 pixels tall and 6 wide at its base above.
        auto triangle = Make(kAt, Counted::kShapeTriangle);
        ShapeTest::UseVividColours(*triangle->GetEngineDisplayPropertiesPtr());
        const QImage triangleImage = RenderMarker(*triangle, zoom);
        const Probe t{triangleImage, Screen(zoom)};
        // The width grows evenly from the tip: 9 above it the half width is 9 / 10 * 3 = 2.7,
        // which still covers the pixels at -2 and 2. At 5 above it is 1.5, so -4 and 4 stay black.
        for (const auto& [dx, dy] : {std::pair{0, -2}, {0, -5}, {0, -9}, {-2, -9}, {2, -9}})
            EXPECT_TRUE(ShapeTest::Near(t(dx, dy), ShapeTest::kLine)) << zoom << " triangle " << dx << "," << dy;
        for (const auto& [dx, dy] : {std::pair{0, 2}, {0, -12}, {-4, -5}, {4, -5}})
            EXPECT_TRUE(t.Black(dx, dy)) << zoom << " triangle " << dx << "," << dy;

        // Any other shape has no marker.
        auto none = Make(kAt, 5);
        EXPECT_EQ(ShapeTest::LitPixels(RenderMarker(*none, zoom)), 0) << zoom;
    }
}

TEST(EngineMeasureProgramObjectManualCountTest, TheColourIsTheSelectionsThenTheGroupsThenTheLines)
{
    // Seen in the triangle, clear of the handle of a selected point.
    const auto colourOf = [](Counted& counted) {
        ShapeTest::UseVividColours(*counted.GetEngineDisplayPropertiesPtr());
        const QImage image = RenderMarker(counted, 1.0);
        // Six above the tip the triangle's half width is 1.8, so this pixel is fully covered, and
        // the handle, with a radius of 3, does not reach it.
        return Probe{image, Screen(1.0)}(0, -6);
    };
    // No UID: the line colour, whatever the group's colour.
    auto ungrouped = Make(kAt, Counted::kShapeTriangle);
    CEngineProgramBaseGroupNode noUid = Ferrite();
    // Only the UID goes; the node keeps its name and colour, so the line colour below can only
    // come from the missing UID.
    noUid.DeleteUID();
    ungrouped->SetGroup(noUid);
    EXPECT_TRUE(ShapeTest::Near(colourOf(*ungrouped), ShapeTest::kLine));

    auto grouped = Make(kAt, Counted::kShapeTriangle);
    grouped->SetGroup(Ferrite());
    EXPECT_TRUE(ShapeTest::Near(colourOf(*grouped), kFerrite));

    // The same objects are drawn again, so selection is shown to win over both the group's colour
    // and the line colour.
    grouped->SetSelected(1);
    EXPECT_TRUE(ShapeTest::Near(colourOf(*grouped), ShapeTest::kSelected));
    ungrouped->SetSelected(1);
    EXPECT_TRUE(ShapeTest::Near(colourOf(*ungrouped), ShapeTest::kSelected));
}

TEST(EngineMeasureProgramObjectManualCountTest, ASelectedPointHasAGradientHandleOfFixedSize)
{
    for (double zoom : kZooms) {
        auto counted = Make(kAt, Counted::kShapeCross);
        CEngineDisplayProperties& colours = *counted->GetEngineDisplayPropertiesPtr();
        ShapeTest::UseVividColours(colours);
        colours.SetColorObjectPointGradientS(ShapeTest::Rgb(0, 0, 255));
        colours.SetColorObjectPointGradientE(ShapeTest::Rgb(255, 0, 0));
        counted->SetSelected(1);
        const QImage image = RenderMarker(*counted, zoom);
        const Probe p{image, Screen(zoom)};
        // The gradient runs from 3 above the point (start) to 3 below (end).
        const QColor above = p(0, -2);
        const QColor below = p(0, 2);
        // At 2 above the point the gradient is one sixth of the way from -3 to 3: blue is about
        // 212 and red about 42. Below the point the figures are swapped, so a reversed gradient
        // would fail all four checks.
        EXPECT_GT(above.blue(), 180) << zoom;
        EXPECT_LT(above.red(), 70) << zoom;
        EXPECT_GT(below.red(), 180) << zoom;
        EXPECT_LT(below.blue(), 70) << zoom;
        // Outlined in the point colour (yellow) at radius 3, over the cross
        // in the selected colour (blue), whose arms reach 4.
        for (const auto& [dx, dy] : {std::pair{0, -3}, {0, 3}, {-3, 0}, {3, 0}}) {
            const QColor outline = p(dx, dy);
            EXPECT_TRUE(outline.red() > 150 && outline.green() > 150 && outline.blue() < 100)
                << zoom << " " << dx << "," << dy;
        }
        // The arm ends 4 from the point, at 26.5 for zoom 1, and so covers half of pixel 26. Half
        // of blue 255 over black gives about 127.
        EXPECT_TRUE(ShapeTest::Near(p(-4, 0), ShapeTest::Rgb(0, 0, 127), 3)) << zoom;
        EXPECT_TRUE(p.Black(-4, -4)) << zoom;
        EXPECT_TRUE(p.Black(0, -6)) << zoom;
    }
}

TEST(EngineMeasureProgramObjectManualCountTest, NothingIsDrawnOutsideTheNormalViewOrTheTarget)
{
    auto counted = Make(kAt, Counted::kShapeCircle);
    ShapeTest::UseVividColours(*counted->GetEngineDisplayPropertiesPtr());
    EXPECT_EQ(ShapeTest::LitPixels(ShapeTest::Render(*counted, 1.0, {0, 0, 0}, 1)), 0);
    EXPECT_EQ(ShapeTest::LitPixels(ShapeTest::Render(*counted, 1.0, {0, 0, 0}, 2)), 0);
    EXPECT_EQ(ShapeTest::LitPixels(ShapeTest::Render(*counted, 1.0, {-500, 0, 0})), 0);
    // The counterpart to the zeros above: the same object does light pixels in the normal view, so
    // they are not due to an object that never draws.
    EXPECT_GT(ShapeTest::LitPixels(ShapeTest::Render(*counted, 1.0, {0, 0, 0})), 0);
}

TEST(EngineMeasureProgramObjectManualCountTest, InLiveVideoThePointTurnsAboutTheFrameCentre)
{
    ShapeTest::LiveManager manager({100, 100, 0});
    auto counted = Make({140.5, 100.5, 0}, Counted::kShapeCircle);
    counted->SetParentManager(&manager);
    ShapeTest::UseVividColours(*counted->GetEngineDisplayPropertiesPtr());
    counted->SetVisibleResultValue(0);
    const QImage image = ShapeTest::Render(*counted, 1.0, {0, 0, 0}, 0, 90.0);
    // (140.5, 100.5) a quarter turn about (100, 100) is (99.5, 140.5).
    EXPECT_TRUE(At(image, 99, 140, ShapeTest::kLine));
    // The unturned position must be empty, which shows that the marker was moved and not drawn
    // twice. The turn takes the offset (40.5, 0.5) from the centre to (-0.5, 40.5).
    EXPECT_TRUE(ShapeTest::IsBlack(image, 140, 100));
    // The manager is only lent to the point, which the unique_ptr owns, so the link is undone
    // before either is destroyed.
    counted->SetParentManager(nullptr);
}

TEST(EngineMeasureProgramObjectManualCountTest, TheLabelIsDrawnBesideAnyMarkerAndCountsInTheBounds)
{
    MeasureTest::ShowResults(1100, {1, 2});
    // The label takes its colours when it is made, with its point.
    ShapeTest::UseVividColoursEverywhere();
    // Shape 5 has no marker, so whatever is lit in this test belongs to the label.
    auto counted = Make({40, 100, 0}, 5);
    // Before it is drawn the label has no box: its anchors only.
    EXPECT_EQ(counted->GetBoundRect(), CKyRect(40, 85, 70, 100));
    const QImage image = ShapeTest::Render(*counted, 1.0, {0, 0, 0});
    // The label is found by its background colour, and its left edge should lie at the second
    // anchor's x, 70.
    const QRect box = MeasureTest::ExtentOf(image, ToQColor(ShapeTest::kDimBackground));
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.left(), 70, 2);
    // Asked again after drawing, because only then does the label have its box. The bounds now
    // grow upwards and to the right, while the left edge stays at the point.
    const CKyRect bound = counted->GetBoundRect();
    EXPECT_DOUBLE_EQ(bound.left, 40.0);
    EXPECT_LT(bound.top, 85.0);
    EXPECT_GT(bound.right, 70.0);

    // A hidden label is neither drawn nor bounding.
    counted->SetVisibleResultValue(0);
    // Only the point is left, so the rectangle's opposite edges coincide.
    EXPECT_EQ(counted->GetBoundRect(), CKyRect(40, 100, 40, 100));
    EXPECT_EQ(ShapeTest::LitPixels(ShapeTest::Render(*counted, 1.0, {0, 0, 0})), 0);
}
