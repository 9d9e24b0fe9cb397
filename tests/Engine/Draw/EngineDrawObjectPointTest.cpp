/*
 * Checks the point shape, a cross drawn at the mean of its vertices, with handles at the vertices
 * themselves when it is selected in the normal view. DrawPoint paints one shape straight onto a
 * black image, and the tests probe pixels for the cross, the handles, the halo and the colours.
 * Others cover culling at the target's edges, the turn in live video, hit results, completion and
 * copies. The last test sends a point through a whole view instead, with its own zoom and origin.
 */
#include "tests/Engine/Draw/DrawTestSupport.h"

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Foundation/EngineApplicationManager.h"

#include <gtest/gtest.h>

using namespace DrawTest;

namespace {

QColor Colour(const D3DCOLORVALUE& c)
{
    return ToQColor(c);
}

// The colour over black at its own alpha.
QColor OverBlack(const D3DCOLORVALUE& c)
{
    const QColor q = ToQColor(c);
    // Blending over black leaves each channel times alpha: a channel of 200 at alpha 0.1 becomes
    // 20. Rendered pixels are compared with this and not with the colour itself.
    return QColor(qRound(q.red() * c.a), qRound(q.green() * c.a), qRound(q.blue() * c.a));
}

// The application-wide display properties. The diagram and the macro map take their colours from
// here, while the normal view uses those of the object itself.
const CEngineDisplayProperties& Shared()
{
    return *EngineApplicationManager()->GetEngineDisplayPropertiesPtr();
}

CEngineDrawObjectPoint* MakePoint(double x, double y)
{
    // Returned as a raw pointer, so that a test can either wrap it in a unique_ptr or hand it to a
    // manager. Completion has to follow AddPoint, since it fails on a point without vertices.
    auto* point = new CEngineDrawObjectPoint();
    CKyPoint3D p(x, y, 0.0);
    point->AddPoint(p);
    point->Completion();
    return point;
}

QImage DrawPoint(CEngineDrawObjectBase& point, double zoom, CKyPoint3D origin, int renderType, double angle = 0.0,
                 QSize size = QSize(60, 60))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The solid black base is what IsBlack and LitPixels measure against. The image size also sets
    // the edges at which the normal view culls.
    image.fill(Qt::black);
    QPainter painter(&image);
    point.Draw(painter, zoom, origin, angle, renderType);
    return image;
}

bool IsBlack(const QImage& image, int x, int y)
{
    // The tolerance is 0, so even a faint trace from a partly covered pixel counts as lit.
    return ColourNear(image.pixelColor(x, y), Qt::black, 0);
}

int LitPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += !IsBlack(image, x, y);
    return lit;
}

// A manager in live-video view whose frame centre is at a fixed target position.
class FixedCentreManager : public CEngineObjectManager
{
public:
    // Zoom and origin are ignored, so the turn is about the same target position in each
    // rendering.
    CKyPoint3D GetImageCenterPosition(double, CKyPoint3D) override { return CKyPoint3D(100.0, 100.0, 0.0); }
};

CKyPoint3DArray Square(double left, double top, double right, double bottom)
{
    // The corners run round the square from the top left, so that neighbours in the array share an
    // edge.
    CKyPoint3DArray square;
    square.Add(CKyPoint3D(left, top, 0.0));
    square.Add(CKyPoint3D(right, top, 0.0));
    square.Add(CKyPoint3D(right, bottom, 0.0));
    square.Add(CKyPoint3D(left, bottom, 0.0));
    return square;
}

} // namespace

TEST(EngineDrawObjectPointTest, CrossIsCentredOnTheMappedPoint)
{
    // The example: (10, 20) at zoom 2 from (5, 5) is (25, 45), arms from 21 to 29.
    std::unique_ptr<CEngineDrawObjectPoint> point(MakePoint(10, 20));
    const QImage image = DrawPoint(*point, 2.0, CKyPoint3D(5, 5, 0), 0);
    // The centre (25, 45) is a pixel corner, so the arm from 21 to 29 fills columns 21 to 28, and
    // its 1-pixel stroke is split between rows 44 and 45. The loops therefore ask only for lit
    // pixels and not for the full colour.
    for (int x = 21; x <= 28; ++x)
        EXPECT_FALSE(IsBlack(image, x, 45)) << x;
    for (int y = 41; y <= 48; ++y)
        EXPECT_FALSE(IsBlack(image, 25, y)) << y;
    EXPECT_TRUE(IsBlack(image, 20, 45));
    EXPECT_TRUE(IsBlack(image, 29, 45));
    EXPECT_TRUE(IsBlack(image, 25, 40));
    EXPECT_TRUE(IsBlack(image, 25, 49));
    EXPECT_TRUE(IsBlack(image, 22, 42));

    // On pixel centres the 1-pixel stroke fills whole pixels in ColorObjectLine.
    const QImage crisp = DrawPoint(*point, 2.0, CKyPoint3D(5.5, 5.5, 0), 0);
    const QColor line = Colour(point->GetEngineDisplayPropertiesPtr()->GetColorObjectLine());
    EXPECT_TRUE(ColourNear(crisp.pixelColor(23, 45), line));
    EXPECT_TRUE(ColourNear(crisp.pixelColor(25, 43), line));
    // From the centre 45.5 the arm ends at 49.5, so row 50 stays clear.
    EXPECT_TRUE(IsBlack(crisp, 25, 46 + 4));
}

TEST(EngineDrawObjectPointTest, ColourFollowsStateAndRenderType)
{
    struct Case
    {
        const char* name;
        int selected;
        int visible;
        int optionalStatus;
        int renderType;
        QColor expected;
    };
    // A fresh point supplies the expected colours of the normal view. This holds because no case
    // changes the display properties of the point it draws.
    CEngineDrawObjectPoint reference;
    const CEngineDisplayProperties& own = *reference.GetEngineDisplayPropertiesPtr();
    D3DCOLORVALUE faded = Shared().GetColorMacromapObject();
    // Status 2 draws the plain macro map colour at alpha 0.1.
    faded.a = 0.1f;
    const Case cases[] = {
        {"normal", 0, 1, -1, 0, Colour(own.GetColorObjectLine())},
        {"selected", 1, 1, -1, 0, Colour(own.GetColorObjectLineSelected())},
        {"diagram", 0, 1, -1, 1, Colour(Shared().GetColorDiagramObjectLine())},
        {"diagram hidden", 0, 0, -1, 1, Colour(Shared().GetColorDiagramObjectHidden())},
        {"diagram selected", 1, 1, -1, 1, Colour(Shared().GetColorDiagramObjectSelected())},
        {"diagram hidden and selected", 1, 0, -1, 1, Colour(Shared().GetColorDiagramObjectSelected())},
        {"macro map", 0, 1, -1, 2, Colour(Shared().GetColorMacromapObject())},
        {"macro map created", 0, 1, 1, 2, Colour(Shared().GetColorMacromapObjectCreated())},
        {"macro map faded", 0, 1, 2, 2, OverBlack(faded)},
        {"macro map current", 0, 1, 3, 2, Colour(Shared().GetColorMacromapObjectCurrent())},
        {"macro map other status", 0, 1, 7, 2, Colour(Shared().GetColorMacromapObject())},
    };
    for (const Case& c : cases) {
        // Two vertices: the cross at their mean (20.5, 20.5), any handles at theirs.
        std::unique_ptr<CEngineDrawObjectPoint> point(MakePoint(10, 20));
        CKyPoint3D second(30, 20, 0);
        point->AddPoint(second);
        point->SetSelected(c.selected);
        point->SetVisible(c.visible);
        point->SetOptionalStatus(c.optionalStatus);
        const QImage image = DrawPoint(*point, 1.0, CKyPoint3D(0.5, 0.5, 0), c.renderType);
        // Pixel (17, 20) is 3 left of the cross's centre, on an arm 4 long. The handles, of radius
        // 3 about x = 10.5 and 30.5, end at 13.5 and 27.5, so they cannot tint it.
        EXPECT_TRUE(ColourNear(image.pixelColor(17, 20), c.expected, 2)) << c.name;
    }
}

TEST(EngineDrawObjectPointTest, HandlesOnlyOnASelectedPointInTheNormalView)
{
    // Handle: radius 3 about (20.5, 20.5); (22, 22) lies inside it, off the cross.
    struct Case
    {
        int selected;
        int renderType;
        bool handle;
    };
    // Selected and normal view must both hold: the second row drops the selection, the last two
    // keep it and change the render type.
    for (const Case c : {Case{1, 0, true}, Case{0, 0, false}, Case{1, 1, false}, Case{1, 2, false}}) {
        std::unique_ptr<CEngineDrawObjectPoint> point(MakePoint(20, 20));
        point->SetSelected(c.selected);
        const QImage image = DrawPoint(*point, 1.0, CKyPoint3D(0.5, 0.5, 0), c.renderType);
        EXPECT_EQ(!IsBlack(image, 22, 22), c.handle) << c.selected << " " << c.renderType;
    }
}

TEST(EngineDrawObjectPointTest, TheVertexUnderTheMouseHasItsOwnHandleColours)
{
    std::unique_ptr<CEngineDrawObjectPoint> plain(MakePoint(20, 20));
    std::unique_ptr<CEngineDrawObjectPoint> overed(MakePoint(20, 20));
    plain->SetSelected(1);
    overed->SetSelected(1);
    // The only difference between the two points, so any change of colour comes from this call.
    overed->SetMouseOveredPoint(0);
    const QImage a = DrawPoint(*plain, 1.0, CKyPoint3D(0.5, 0.5, 0), 0);
    const QImage b = DrawPoint(*overed, 1.0, CKyPoint3D(0.5, 0.5, 0), 0);
    // Lower half of the handle: the end colours, steel blue against orange red.
    const QColor normalEnd = a.pixelColor(22, 22);
    const QColor overedEnd = b.pixelColor(22, 22);
    // Only the stronger channel is compared, because a pixel inside a gradient has a blend of the
    // handle's colours and no exact value.
    EXPECT_GT(normalEnd.blue(), normalEnd.red());
    EXPECT_GT(overedEnd.red(), overedEnd.blue());
}

TEST(EngineDrawObjectPointTest, MouseOverAddsAHaloAroundTheCross)
{
    std::unique_ptr<CEngineDrawObjectPoint> point(MakePoint(20, 20));
    const QImage before = DrawPoint(*point, 1.0, CKyPoint3D(0.5, 0.5, 0), 0);
    point->SetMouseOvered(1);
    const QImage halo = DrawPoint(*point, 1.0, CKyPoint3D(0.5, 0.5, 0), 0);
    // A pixel beside the 1-pixel arm lies inside the 3-pixel halo.
    EXPECT_TRUE(IsBlack(before, 17, 21));
    EXPECT_TRUE(ColourNear(halo.pixelColor(17, 21),
                           OverBlack(point->GetEngineDisplayPropertiesPtr()->GetColorObjectLineMouseovered()), 2));
    // The arm itself is drawn over the halo in the line colour.
    EXPECT_TRUE(
        ColourNear(halo.pixelColor(17, 20), Colour(point->GetEngineDisplayPropertiesPtr()->GetColorObjectLine()), 2));
}

TEST(EngineDrawObjectPointTest, HiddenPointsAppearOnlyInDiagramAndMacroMap)
{
    std::unique_ptr<CEngineDrawObjectPoint> point(MakePoint(20, 20));
    point->SetVisible(0);
    // The diagram draws hidden objects in a light grey; drawn on black they show.
    EXPECT_EQ(LitPixels(DrawPoint(*point, 1.0, CKyPoint3D(), 0)), 0);
    EXPECT_GT(LitPixels(DrawPoint(*point, 1.0, CKyPoint3D(), 1)), 0);
    // The macro map draws the hidden point too, so the empty point below is tested there: it stays
    // unseen because it has no vertices, not because of its visibility.
    EXPECT_GT(LitPixels(DrawPoint(*point, 1.0, CKyPoint3D(), 2)), 0);
    CEngineDrawObjectPoint empty;
    EXPECT_EQ(LitPixels(DrawPoint(empty, 1.0, CKyPoint3D(), 2)), 0);
}

TEST(EngineDrawObjectPointTest, PointsOutsideTheTargetAreCulledInTheNormalView)
{
    std::unique_ptr<CEngineDrawObjectPoint> point(MakePoint(0, 20));
    // Mapped to x = -0.5: culled; its arm would reach x = 3.5, as in the macro map.
    EXPECT_EQ(LitPixels(DrawPoint(*point, 1.0, CKyPoint3D(-0.5, 0, 0), 0)), 0);
    EXPECT_GT(LitPixels(DrawPoint(*point, 1.0, CKyPoint3D(-0.5, 0, 0), 2)), 0);
    // Exactly on the edge: drawn.
    EXPECT_GT(LitPixels(DrawPoint(*point, 1.0, CKyPoint3D(0, 0, 0), 0)), 0);

    QSizeF size(60, 60);
    struct Case
    {
        CKyPoint3D origin;
        int valid;
    };
    // The point (0, 20) at zoom 1 lands at origin plus (0, 20). Origin (60, 40) gives (60, 60),
    // the far corner, which still counts as inside, while 60.5 or -0.5 on either axis does not:
    // all edges belong to the view.
    for (const Case c : {Case{{0, 0, 0}, 1}, Case{{-0.5, 0, 0}, 0}, Case{{60, 40, 0}, 1}, Case{{60.5, 0, 0}, 0},
                         Case{{0, -20.5, 0}, 0}, Case{{0, 40, 0}, 1}}) {
        EXPECT_EQ(point->IsValidViewPort(size, 1.0, c.origin, 0.0), c.valid) << c.origin.x << ", " << c.origin.y;
    }
}

TEST(EngineDrawObjectPointTest, AMeanInsideTheTargetKeepsAPointWhoseVerticesAreOutside)
{
    CEngineDrawObjectPoint point;
    // Both vertices miss a target 60 wide, at x = -10 and 70, but their mean (30, 30) is inside.
    // The bounds shrink to that mean as well and do not span the vertices.
    for (CKyPoint3D p : {CKyPoint3D(-10, 30, 0), CKyPoint3D(70, 30, 0)})
        point.AddPoint(p);
    QSizeF size(60, 60);
    EXPECT_EQ(point.IsValidViewPort(size, 1.0, CKyPoint3D(), 0.0), 1);
    EXPECT_EQ(point.GetBoundRect(), CKyRect(30.0, 30.0, 30.0, 30.0));
}

TEST(EngineDrawObjectPointTest, InLiveVideoThePointTurnsAboutTheFrameCentre)
{
    // Mapped to (110, 100); turned by 90 degrees about (100, 100) it lies at (100, 110):
    // its vertical arm covers the pixels x = 99 and 100 at y = 106 to 113.
    FixedCentreManager manager;
    manager.SetLiveVideoView(1);
    // Not held by a unique_ptr as in other tests, because the point is handed to the manager on
    // the next line.
    CEngineDrawObjectPoint* point = MakePoint(110, 100);
    manager.AddObject(point);
    const QImage turned = DrawPoint(*point, 1.0, CKyPoint3D(), 0, 90.0, QSize(200, 200));
    EXPECT_FALSE(IsBlack(turned, 100, 107));
    EXPECT_FALSE(IsBlack(turned, 103, 110));
    // Without the turn the left arm, from x = 106 to 110, would cover this pixel. The macro map
    // and the view outside live video are checked with the same pixel.
    EXPECT_TRUE(IsBlack(turned, 107, 100));
    // Only the normal view turns.
    const QImage macroMap = DrawPoint(*point, 1.0, CKyPoint3D(), 2, 90.0, QSize(200, 200));
    EXPECT_FALSE(IsBlack(macroMap, 107, 100));
    EXPECT_TRUE(IsBlack(macroMap, 100, 107));
    // Not in live video: not turned either.
    manager.SetLiveVideoView(0);
    const QImage still = DrawPoint(*point, 1.0, CKyPoint3D(), 0, 90.0, QSize(200, 200));
    EXPECT_FALSE(IsBlack(still, 107, 100));
    manager.RemoveAll(1);
}

TEST(EngineDrawObjectPointTest, HitTestFindsTheVertexFirstThenTheWholePoint)
{
    const CKyPoint3DArray region = Square(5, 5, 15, 15);
    struct Case
    {
        const char* name;
        std::vector<CKyPoint3D> points;
        // 0 is a point being created, 1 a complete one and 2 one with a vertex being moved. Only a
        // complete point can be hit.
        int status;
        int pointMode;
        int expected;
    };
    const Case cases[] = {
        {"vertex inside", {{10, 10, 0}}, 1, 0, 0},
        {"vertex inside, point mode", {{10, 10, 0}}, 1, 1, 0},
        {"second vertex inside", {{30, 30, 0}, {10, 10, 0}}, 1, 0, 1},
        {"only the mean inside", {{0, 10, 0}, {20, 10, 0}}, 1, 0, CEngineDrawObjectBase::kHitWhole},
        {"miss", {{30, 30, 0}}, 1, 0, CEngineDrawObjectBase::kHitNone},
        {"being created", {{10, 10, 0}}, 0, 0, CEngineDrawObjectBase::kHitNone},
        {"vertex being moved", {{10, 10, 0}}, 2, 0, CEngineDrawObjectBase::kHitNone},
    };
    // Vertices are tried before the mean: with (30, 30) and (10, 10) the result is index 1. With
    // (0, 10) and (20, 10) both vertices miss the region from 5 to 15, but their mean (10, 10) is
    // inside, so the whole point is hit. Point mode gives the same index as whole mode, unlike for
    // a line.
    for (const Case& c : cases) {
        CEngineDrawObjectPoint point;
        for (CKyPoint3D p : c.points)
            point.AddPoint(p);
        // The status is set directly and not through Completion, so that the unfinished and moving
        // states can be tested with the same vertices.
        point.SetStatus(c.status);
        CKyPoint3DArray r = region;
        EXPECT_EQ(point.HitTest(r, c.pointMode), c.expected) << c.name;
    }
}

TEST(EngineDrawObjectPointTest, OnePointCompletesAndAMovingVertexKeepsItsStatus)
{
    CEngineDrawObjectPoint point;
    EXPECT_EQ(point.GetType(), 1);
    EXPECT_EQ(point.GetCompletionPoints(), 1);
    EXPECT_EQ(point.IsValidMultiPoints(), 0);
    // Without a vertex Completion fails and leaves the status at 0.
    EXPECT_EQ(point.Completion(), 0);
    EXPECT_EQ(point.GetStatus(), 0);
    CKyPoint3D p(1, 2, 0);
    point.AddPoint(p);
    // Adding the one vertex needed does not complete the point by itself; only the Completion call
    // moves the status to 1.
    EXPECT_EQ(point.GetStatus(), 0);
    EXPECT_EQ(point.Completion(), 1);
    EXPECT_EQ(point.GetStatus(), 1);
    point.SetStatus(2);
    // A repeated call still succeeds, but it must leave status 2 in place while the vertex is
    // being moved.
    EXPECT_EQ(point.Completion(), 1);
    EXPECT_EQ(point.GetStatus(), 2);
}

TEST(EngineDrawObjectPointTest, AllocatedPointsAreNewPointsOrTwins)
{
    std::unique_ptr<CEngineDrawObjectPoint> point(MakePoint(3, 4));
    point->SetName(L"P1");
    // Argument 1 gives a twin with the same name, status and position but a UUID of its own;
    // argument 0 gives a point without vertices, whose bounds are the empty rectangle.
    std::unique_ptr<CEngineDrawObjectBase> twin(point->AllocateObject(1));
    ASSERT_NE(dynamic_cast<CEngineDrawObjectPoint*>(twin.get()), nullptr);
    EXPECT_EQ(twin->GetType(), 1);
    EXPECT_NE(twin->GetUUID(), point->GetUUID());
    EXPECT_EQ(twin->GetName(), L"P1");
    EXPECT_EQ(twin->GetStatus(), 1);
    // The bounds of a single vertex have no extent: both corners are (3, 4).
    EXPECT_EQ(twin->GetBoundRect(), CKyRect(3.0, 4.0, 3.0, 4.0));
    std::unique_ptr<CEngineDrawObjectBase> fresh(point->AllocateObject(0));
    EXPECT_EQ(fresh->GetPointCount(), 0);
    EXPECT_EQ(fresh->GetBoundRect(), CKyRect());
}

TEST(EngineDrawObjectPointTest, PointsDrawThroughTheViewAtItsZoomAndOrigin)
{
    View view;
    view.zoom.SetZoomRatio(2.0);
    view.objects.AddObject(MakePoint(10, 5));
    // The bitmap must exist before the background is set and the image is rendered, so a failure
    // here ends the test.
    ASSERT_EQ(view.draw.UpdateBitmap(100, 50, 24, nullptr, 0), 1);
    // Pure black makes the exact comparison at (117, 117) possible.
    view.draw.SetBackgroundBitmap(KyColorFromRgb(0, 0, 0));
    const QImage image = view.RenderImage();
    // Origin (100, 100): the cross centres on (120, 110).
    EXPECT_FALSE(ColourNear(image.pixelColor(117, 110), Qt::black, 10));
    EXPECT_TRUE(ColourNear(image.pixelColor(117, 117), Qt::black, 0));
}
