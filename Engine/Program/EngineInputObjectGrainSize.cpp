/*
 * Measures grains in an image by one of two methods that the program object selects. The intercept
 * method lays a test pattern over the image and collects the grey edges along its lines; the
 * planimetric method segments the image and counts the areas between boundary lines. Calculate
 * fills the results, and the mouse handlers edit them: intercept points change at once, while
 * planimetric strokes wait in two paths until EditPlanimetricApply merges them and counts again.
 * Planimetric drawing reads copies that are published under m_drawnLock, never the working arrays.
 */
#include "Engine/Program/EngineInputObjectGrainSize.h"

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessLabeling.h"
#include "Engine/ImageProcess/EngineImageProcessMaximumFinder.h"
#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"
#include "Engine/Input/EngineInputManager.h"
#include "Engine/Program/EngineProgramGrainsize.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;
// A click this many image pixels from a pattern piece or an intercept hits it.
constexpr double kEditTolerance = 3.0;
// The square's sides and diagonals stop this part of their length short of each end.
constexpr double kSquareInset = 0.05;
// The circles of the ASTM E112 test figure, as parts of 0.9 of the square's side.
constexpr double kCircleSpan = 0.9;
// With all three circles the circumferences add up to pi * 1.5916 * 0.9, about 4.5 times the
// square's side.
constexpr double kCircleDiameters[] = {0.2653, 0.5305, 0.7958};

// Edge threshold factor of each sensitivity type; any other type gives the middle one.
double ThresholdFactor(int sensitivityType)
{
    switch (sensitivityType) {
    case 0:
        return 0.6;
    case 2:
        return 0.1;
    default:
        return 0.35;
    }
}

// Boundary type 0 keeps the edges where the grey value falls, 1 those where
// it rises; any other type keeps none.
bool FitsBoundary(int boundaryType, int polarity)
{
    // A polarity of 0 fits neither type: of the levels 1, 0 and -2, type 0 keeps the first and
    // type 1 the last.
    if (boundaryType == 0)
        return polarity >= 1;
    if (boundaryType == 1)
        return polarity < 0;
    return false;
}

const QColor kPatternGreen(0, 128, 0);
const QColor kInterceptRed(255, 0, 0);
// qRgb gives full alpha, so these values are the same in premultiplied form and can be written
// straight into the overlay. The erase colour must differ from the other two, because
// PaintOverlayPixel recognises erased pixels by it.
constexpr QRgb kBoundaryPixel = qRgb(255, 0, 0);
constexpr QRgb kAddPixel = qRgb(255, 69, 0);
constexpr QRgb kErasePixel = qRgb(0, 128, 0);
// Pen widths and the marker radius are in view pixels and do not grow with the zoom.
constexpr double kPatternPen = 1.0;
constexpr double kInterceptPen = 2.0;
constexpr double kInterceptRadius = 3.0;

// Map bytes of the planimetric boundaries.
constexpr uint8_t kGrain = 255;
constexpr uint8_t kLine = 1;
constexpr uint8_t kBoundary = 0;

bool Inside(int x, int y, int width, int height)
{
    return x >= 0 && y >= 0 && x < width && y < height;
}

} // namespace

// The total length of the test lines in image pixels, 0 for an empty pattern. CalculateIntercepts
// builds the same sum line by line, so a new kind of pattern element has to be added in both
// places.
double CEngineInputObjectGrainSize::Pattern::Length() const
{
    double length = 0.0;
    for (const PatternSegment& segment : segments)
        length += segment.length;
    for (const PatternCircle& circle : circles)
        length += kPi * 2.0 * circle.radius;
    return length;
}

CEngineInputObjectGrainSize::CEngineInputObjectGrainSize()
{
    SetType(kType);
}

CEngineInputObjectGrainSize::~CEngineInputObjectGrainSize() = default;

// Nothing of this object is carried over: the new one needs its own program and image before it
// can calculate.
CEngineDrawObjectBase* CEngineInputObjectGrainSize::AllocateObject(int)
{
    return new CEngineInputObjectGrainSize();
}

// The pointer must really be a CEngineProgramGrainsize, as the cast checks nothing. With null,
// Calculate only clears the intercept results, and drawing, mouse presses and mouse moves return
// at once.
void CEngineInputObjectGrainSize::SetProgramGrainsize(void* program)
{
    m_program = static_cast<CEngineProgramGrainsize*>(program);
}

// --- pattern geometry --------------------------------------------------------

CEngineInputObjectGrainSize::Pattern CEngineInputObjectGrainSize::GetPattern() const
{
    // The pattern is built anew from the program's settings at each call, so calculation, hit test
    // and drawing work on the same geometry. It stays empty without a program or an input manager.
    Pattern pattern;
    CEngineInputManager* input = GetInputManager();
    if (m_program == nullptr || input == nullptr)
        return pattern;
    const QSizeF size = input->GetImageSize();
    const double w = size.width();
    const double h = size.height();
    const double percent = m_program->GetInterceptPatternSize();
    const int lines = m_program->GetInterceptLineCount();
    const int kind = m_program->GetInterceptPattern();

    // An image of 1000 x 800 at 50 percent gives a box of 500 x 400 at (250, 200). The square then
    // has side 400 and starts at (300, 200).
    const double pw = w / 100.0 * percent;
    const double ph = h / 100.0 * percent;
    const double x0 = (w - pw) * 0.5;
    const double y0 = (h - ph) * 0.5;
    // The square of patterns 2 to 4, centred in the pattern's box.
    const double side = pw < ph ? pw : ph;
    const double left = pw < ph ? x0 : (w - side) * 0.5;
    const double top = pw < ph ? (h - side) * 0.5 : y0;

    // Fewer than two parallel lines have no spacing: none are laid.
    if (kind == kPatternHorizontal && lines >= 2) {
        // The first and last lines lie on the box's edges: 5 lines in a height of 400 are 100
        // apart.
        const double dy = ph / (lines - 1);
        for (int i = 0; i < lines; ++i)
            pattern.segments.push_back({CKyPoint3D(x0, y0 + i * dy, 0), CKyPoint3D(x0 + pw, y0 + i * dy, 0), pw});
    } else if (kind == kPatternVertical && lines >= 2) {
        const double dx = pw / (lines - 1);
        for (int i = 0; i < lines; ++i)
            pattern.segments.push_back({CKyPoint3D(x0 + i * dx, y0, 0), CKyPoint3D(x0 + i * dx, y0 + ph, 0), ph});
    }
    const CEngineArithmeticGeometry geometry;
    if (kind == kPatternSquare || kind == kPatternSquareAndCircles) {
        // The order of the four segments is fixed, left side, bottom side, then the two diagonals,
        // since AddIntercept picks them by index. A side of 400 gives lines of 360 that start 20
        // from the corner.
        const double inner = (1.0 - 2.0 * kSquareInset) * side;
        pattern.segments.push_back({CKyPoint3D(left, top + kSquareInset * side, 0),
                                    CKyPoint3D(left, top + (1.0 - kSquareInset) * side, 0), inner});
        pattern.segments.push_back({CKyPoint3D(left + kSquareInset * side, top + side, 0),
                                    CKyPoint3D(left + (1.0 - kSquareInset) * side, top + side, 0), inner});
        const CKyPoint3D topLeft(left, top, 0);
        const CKyPoint3D topRight(left + side, top, 0);
        const CKyPoint3D bottomLeft(left, top + side, 0);
        const CKyPoint3D bottomRight(left + side, top + side, 0);
        // The diagonals are cut by the same share at both ends: for a side of 400 the diagonal is
        // about 565.7, t about 28.3 and the remaining length about 509.1. The angles turn from x
        // towards y, which points down in the image, so 45 leads from the top left corner to the
        // bottom right.
        const double t = kSquareInset * geometry.GetDistance(topLeft, bottomRight, 0);
        const auto diagonal = [&](const CKyPoint3D& a, double towards, const CKyPoint3D& b, double back) {
            const CKyPoint3D from = geometry.GetRadialMovementPoint(a, towards, t);
            const CKyPoint3D to = geometry.GetRadialMovementPoint(b, back, t);
            pattern.segments.push_back({from, to, geometry.GetDistance(from, to, 0)});
        };
        diagonal(topLeft, 45.0, bottomRight, 225.0);
        diagonal(topRight, 135.0, bottomLeft, -45.0);
    }
    if (kind == kPatternCircles || kind == kPatternSquareAndCircles) {
        const CKyPoint3D centre(left + side * 0.5, top + side * 0.5, 0);
        const double span = kCircleSpan * side;
        // The smallest circle is laid whatever the count says; a count of 2 adds the second, and 3
        // or more adds the third.
        const int circles = m_program->GetInterceptCircleCount();
        for (int i = 0; i < 3; ++i)
            if (i == 0 || circles > i)
                pattern.circles.push_back({centre, kCircleDiameters[i] * span * 0.5});
    }
    return pattern;
}

// --- calculation ---------------------------------------------------------------

bool CEngineInputObjectGrainSize::CanCalculate() const
{
    return m_program != nullptr && m_image != nullptr && m_image->IsValid() && GetInputManager() != nullptr;
}

// The intercept results are cleared before the check, so none are left over when nothing can be
// calculated or the method has changed. The planimetric results are replaced only by a planimetric
// run. Any method other than the intercept one is taken as planimetric.
void CEngineInputObjectGrainSize::Calculate()
{
    m_interceptPoints.RemoveAll();
    m_interceptLineDistance = 0.0;
    if (!CanCalculate())
        return;
    if (m_program->GetMethod() == CEngineProgramGrainsize::kMethodIntercept)
        CalculateIntercepts();
    else
        CalculatePlanimetric();
}

// Each line adds its full length, even when no edge on it is kept, so the distance is that of the
// whole pattern. An edge lying where two lines cross can be collected once for each of them.
void CEngineInputObjectGrainSize::CalculateIntercepts()
{
    const double factor = ThresholdFactor(m_program->GetSensitivityType());
    const int boundaryType = m_program->GetBoundaryType();
    const Pattern pattern = GetPattern();
    CEngineImageProcessSpatialSpaceBase edges;
    // The two arrays run in parallel: levels needs an entry for every point, or the index runs
    // past its end.
    const auto keep = [&](const CKyPoint3DArray& points, const std::vector<int>& levels) {
        for (int i = 0; i < points.GetCount(); ++i)
            if (FitsBoundary(boundaryType, levels[static_cast<std::size_t>(i)]))
                m_interceptPoints.Add(points[i]);
    };
    for (const PatternSegment& segment : pattern.segments) {
        m_interceptLineDistance += segment.length;
        CKyPoint3DArray points;
        std::vector<int> levels;
        edges.GetAllEdgePointFromLine(m_image, segment.from, segment.to, factor, points, levels);
        keep(points, levels);
    }
    for (const PatternCircle& circle : pattern.circles) {
        m_interceptLineDistance += kPi * 2.0 * circle.radius;
        CKyPoint3DArray points;
        std::vector<int> levels;
        edges.GetAllEdgePointFromCircle(m_image, circle.centre, circle.radius, factor, points, levels);
        keep(points, levels);
    }
}

// Reduces the image to 8-bit grey, has it segmented, and turns the segmentation's zero pixels into
// boundary points and a map for CountGrains. Strokes that are not applied yet stay in their paths.
void CEngineInputObjectGrainSize::CalculatePlanimetric()
{
    CKyImage grey(*m_image);
    grey.GrayScale();
    if (grey.GetBpp() > 8)
        grey.DecreaseBpp(8, 0);

    CEngineImageProcessMaximumFinder finder;
    CKyPoint3DArray maxima;
    CKyImage segmentation;
    // Boundary type 1 is passed on as 1 and any other type as 0, whereas in FitsBoundary a type
    // other than 0 and 1 keeps nothing.
    finder.Run(grey, m_program->GetPlanimetricTolerance(), m_program->GetPlanimetricSmooth(),
               m_program->GetBoundaryType() == 1 ? 1 : 0, maxima, segmentation);

    // The old results go before the segmentation is checked, so a run without a valid segmentation
    // or without maxima ends with no boundary, 0 grains and area 0.
    m_boundaryPoints.RemoveAll();
    m_grainCount = 0;
    m_averageGrainArea = 0.0;
    if (segmentation.IsValid() && maxima.GetCount() > 0) {
        const int width = static_cast<int>(segmentation.GetWidth());
        const int height = static_cast<int>(segmentation.GetHeight());
        std::vector<uint8_t> map(static_cast<std::size_t>(width) * height, kGrain);
        // The segmentation's rows are stored bottom-up; boundary rows count
        // from the top, and the pixels come in index order as Apply lists them.
        for (int y = 0; y < height; ++y) {
            // With a height of 100, y 0 reads row 99 and y 99 reads row 0.
            const int row = height - 1 - y;
            for (int x = 0; x < width; ++x)
                if (segmentation.GetPixelGray(x, row) == 0) {
                    m_boundaryPoints.Add(CKyPoint3D(x, y, 0));
                    map[static_cast<std::size_t>(y) * width + x] = kBoundary;
                }
        }
        // The grains are the areas between the lines, counted as the edits count them.
        CountGrains(map, width, height);
    }
    // Published even when nothing was found, so that the old lines disappear from the view.
    PublishAll();
}

// Merges the boundary and both strokes into a map of the image's size, cleans up the lines, and
// derives the boundary, grain count and average area from the result. Without a valid image the
// strokes and the edit mode stay as they are.
void CEngineInputObjectGrainSize::EditPlanimetricApply()
{
    if (m_image == nullptr || !m_image->IsValid())
        return;
    const int width = static_cast<int>(m_image->GetWidth());
    const int height = static_cast<int>(m_image->GetHeight());
    std::vector<uint8_t> map(static_cast<std::size_t>(width) * height, kGrain);
    const auto mark = [&](int x, int y, uint8_t value) {
        if (Inside(x, y, width, height))
            map[static_cast<std::size_t>(y) * width + x] = value;
    };
    // Boundaries found for another picture size are not of this one.
    for (const CKyPoint3D& p : m_boundaryPoints)
        mark(static_cast<int>(p.x), static_cast<int>(p.y), kLine);
    for (int i = 0; i < m_addPath.GetCount(); ++i) {
        const int x = static_cast<int>(m_addPath[i].x);
        const int y = static_cast<int>(m_addPath[i].y);
        mark(x, y, kLine);
        if (i == 0)
            continue;
        const int px = static_cast<int>(m_addPath[i - 1].x);
        const int py = static_cast<int>(m_addPath[i - 1].y);
        // A diagonal step closes the corner, so that the line separates 4-connected grains.
        if (std::abs(x - px) == 1 && std::abs(y - py) == 1) {
            // A step from (10, 10) to (11, 11) also marks (10, 11) and (11, 10).
            mark(px, y, kLine);
            mark(x, py, kLine);
        }
    }
    // Erasing comes last, so it wins wherever the strokes cross. RebuildOverlay shows the same
    // precedence while the strokes are pending.
    for (const CKyPoint3D& p : m_erasePath)
        mark(static_cast<int>(p.x), static_cast<int>(p.y), kGrain);

    CEngineImageProcessMaximumFinder finder;
    finder.makeDirectionOffsets(*m_image);
    // The cleanup changes the map in place; whatever is not kGrain afterwards is the new boundary.
    finder.cleanupExtraLines(width, height, map);

    // The strokes are part of the map now; left in place, they would be merged again at the next
    // Apply. Reading the boundary back from the map also lists each pixel once, however often a
    // stroke passed over it, which the area in CountGrains relies on.
    m_addPath.RemoveAll();
    m_erasePath.RemoveAll();
    m_boundaryPoints.RemoveAll();
    for (std::size_t i = 0; i < map.size(); ++i)
        if (map[i] != kGrain) {
            // The index counts row by row from the top: with a width of 640, index 1285 is the
            // pixel (5, 2).
            m_boundaryPoints.Add(CKyPoint3D(static_cast<double>(i % width), static_cast<double>(i / width), 0));
            map[i] = kBoundary;
        }
    m_averageGrainArea = 0.0;
    // Applying also ends the edit, so further strokes need a mode to be chosen again.
    m_editMode = kEditNone;
    CountGrains(map, width, height);
    PublishAll();
}

// Needs m_boundaryPoints to match the map, with each boundary pixel listed once, because the grain
// area is the picture less their number. Grains that touch only at a corner count separately.
void CEngineInputObjectGrainSize::CountGrains(std::vector<uint8_t>& map, int width, int height)
{
    CEngineImageProcessLabeling labeling;
    m_grainCount = labeling.DoLabeling(map.data(), width, height, CEngineImageProcessLabeling::kFourNeighbours, 0);
    m_averageGrainArea = 0.0;
    if (m_grainCount >= 1) {
        // Unsigned integer division: whole square pixels per grain.
        const auto pixels = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) -
                            static_cast<uint32_t>(m_boundaryPoints.GetCount());
        // A picture of 100 x 100 with 400 boundary pixels and 7 grains gives 9600 / 7 = 1371.
        // Without grains the area stays 0 and nothing is divided.
        m_averageGrainArea = static_cast<double>(pixels / static_cast<uint32_t>(m_grainCount));
    }
}

// Leaves m_drawnChange alone, so the next draw only adds the new stroke pixels to the overlay.
void CEngineInputObjectGrainSize::PublishPaths()
{
    std::lock_guard lock(m_drawnLock);
    m_drawnAddPath = m_addPath;
    m_drawnErasePath = m_erasePath;
}

// Copies all three arrays under one lock, so that no draw mixes an old boundary with new strokes.
// The raised change number makes RebuildOverlay paint everything afresh.
void CEngineInputObjectGrainSize::PublishAll()
{
    std::lock_guard lock(m_drawnLock);
    m_drawnBoundary = m_boundaryPoints;
    m_drawnAddPath = m_addPath;
    m_drawnErasePath = m_erasePath;
    ++m_drawnChange;
}

// --- input ---------------------------------------------------------------------

CKyPoint3DArray* CEngineInputObjectGrainSize::CurrentEditPath()
{
    if (m_editMode == kEditAdd)
        return &m_addPath;
    if (m_editMode == kEditRemove)
        return &m_erasePath;
    // Without an edit mode there is no path, so callers test for null and the mouse then changes
    // nothing.
    return nullptr;
}

// Successive mouse positions can lie many pixels apart. Filling in the pixels between them keeps a
// drawn line free of gaps through which two grains would join into one.
void CEngineInputObjectGrainSize::ExtendPath(CKyPoint3DArray& path, const CKyPoint3D& point)
{
    // A mode chosen after the press starts its path where the mouse is.
    if (path.GetCount() == 0) {
        path.Add(point);
        return;
    }
    // The raster from the last point, without that point's own pixel, up to the new point.
    const CKyPoint3DArray line = CEngineArithmeticGeometry().GetLinePoints(path[path.GetCount() - 1], point);
    for (int i = 1; i < line.GetCount(); ++i)
        path.Add(line[i]);
    // The mouse point itself ends the path, as the next call starts its raster from the last
    // entry.
    path.Add(point);
}

void CEngineInputObjectGrainSize::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    if (m_program == nullptr)
        return;
    if (m_program->GetMethod() == CEngineProgramGrainsize::kMethodPlanimetric && m_buttonDown) {
        if (CKyPoint3DArray* path = CurrentEditPath()) {
            ExtendPath(*path, point);
            PublishPaths();
        }
    }
    // Sent on every move, with or without a stroke, which is how an intercept edit made by a press
    // gets reported.
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputObjectGrainSize::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    if (m_program == nullptr)
        return;
    if (m_program->GetMethod() != CEngineProgramGrainsize::kMethodIntercept) {
        // The press already puts a point on the path, so a click without a drag marks one pixel.
        // Without an edit mode only the button state changes.
        m_buttonDown = 1;
        if (CKyPoint3DArray* path = CurrentEditPath())
            path->Add(point);
        PublishPaths();
    } else if ((m_editMode == kEditAdd && AddIntercept(point)) ||
               (m_editMode == kEditRemove && RemoveIntercept(point))) {
        // The next mouse move reports the change.
        return;
    }
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputObjectGrainSize::OnLButtonUp(uint32_t, CKyPoint3D&, double)
{
    // Ends the growth of the stroke only; its points wait in the path for EditPlanimetricApply.
    m_buttonDown = 0;
}

// Adds at most one intercept, for the first pattern piece within the tolerance of the click, and
// tells whether it did. On straight horizontal and vertical lines the point snaps to the line; on
// diagonals and circles it stays where the click was.
bool CEngineInputObjectGrainSize::AddIntercept(const CKyPoint3D& point)
{
    const int kind = m_program->GetInterceptPattern();
    const Pattern pattern = GetPattern();
    const double px = point.x;
    const double py = point.y;
    const double t = kEditTolerance;
    const auto add = [this](double x, double y) {
        m_interceptPoints.Add(CKyPoint3D(x, y, 0));
        return true;
    };
    if (kind == kPatternHorizontal) {
        // For a line at y 200 from x 250 to 750, a click at (300, 202) adds (300, 200). A click at
        // y 197 still hits, one at y 203 misses.
        for (const PatternSegment& line : pattern.segments)
            if (px >= line.from.x && px < line.to.x && py >= line.from.y - t && py < line.from.y + t)
                return add(px, line.from.y);
        return false;
    }
    if (kind == kPatternVertical) {
        for (const PatternSegment& line : pattern.segments)
            if (px >= line.from.x - t && px < line.from.x + t && py >= line.from.y && py < line.to.y)
                return add(line.from.x, py);
        return false;
    }
    const CEngineArithmeticGeometry geometry;
    if ((kind == kPatternSquare || kind == kPatternSquareAndCircles) && pattern.segments.size() == 4) {
        // The indices follow the order in which GetPattern lays the segments; the size check above
        // keeps them in range.
        const PatternSegment& leftSide = pattern.segments[0];
        const PatternSegment& bottomSide = pattern.segments[1];
        if (px >= leftSide.from.x - t && px < leftSide.from.x + t && py >= leftSide.from.y && py < leftSide.to.y)
            return add(leftSide.from.x, py);
        if (px >= bottomSide.from.x && px < bottomSide.to.x && py >= bottomSide.from.y - t &&
            py < bottomSide.from.y + t)
            return add(px, bottomSide.from.y);
        // A horizontal stroke of 6 pixels centred on the click is tested against each diagonal. As
        // these run at 45 degrees, the reach measured square to the line is about 2.1 pixels.
        CKyPoint3DArray stroke;
        stroke.Add(CKyPoint3D(px - t, py, 0));
        stroke.Add(CKyPoint3D(px + t, py, 0));
        for (std::size_t d = 2; d < 4; ++d) {
            CKyPoint3DArray diagonal;
            diagonal.Add(pattern.segments[d].from);
            diagonal.Add(pattern.segments[d].to);
            CKyPoint3D crossing;
            if (geometry.GetIntersectionPoint(stroke, diagonal, crossing, 1))
                return add(px, py);
        }
    }
    for (const PatternCircle& circle : pattern.circles) {
        CKyPoint3DArray crossings;
        // The click hits when a circle of the tolerance's radius around it cuts the pattern
        // circle: with a radius of 100, a click 98 from the centre hits and one 104 away misses.
        if (geometry.GetIntersectionPoint_CircleCircle(point, t, circle.centre, circle.radius, crossings))
            return add(px, py);
    }
    return false;
}

// Removes one intercept per click, the first in list order inside the square around the click,
// which need not be the nearest. Calculated points come before those added by hand.
bool CEngineInputObjectGrainSize::RemoveIntercept(const CKyPoint3D& point)
{
    const double t = kEditTolerance;
    for (int i = 0; i < m_interceptPoints.GetCount(); ++i) {
        const CKyPoint3D& p = m_interceptPoints[i];
        if (p.x >= point.x - t && p.x < point.x + t && p.y >= point.y - t && p.y < point.y + t) {
            m_interceptPoints.RemoveAt(i);
            return true;
        }
    }
    return false;
}

// --- drawing -------------------------------------------------------------------

void CEngineInputObjectGrainSize::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    // GetPattern and DrawPlanimetric use these pointers, the latter without a check of its own.
    if (m_program == nullptr || m_image == nullptr || GetInputManager() == nullptr)
        return;
    painter.save();
    if (m_program->GetMethod() == CEngineProgramGrainsize::kMethodIntercept) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        DrawPattern(painter, zoom, origin);
        DrawIntercepts(painter, zoom, origin);
    } else {
        DrawPlanimetric(painter, zoom, origin);
    }
    painter.restore();
}

void CEngineInputObjectGrainSize::DrawPattern(QPainter& painter, double zoom, const CKyPoint3D& origin) const
{
    // Image points are scaled by the zoom and then shifted by the origin: at zoom 2 and origin
    // (20, 10), (300, 200) is drawn at (620, 410).
    const auto view = [&](const CKyPoint3D& p) { return QPointF(origin.x + p.x * zoom, origin.y + p.y * zoom); };
    const Pattern pattern = GetPattern();
    painter.setPen(QPen(kPatternGreen, kPatternPen));
    painter.setBrush(Qt::NoBrush);
    for (const PatternSegment& segment : pattern.segments)
        painter.drawLine(view(segment.from), view(segment.to));
    for (const PatternCircle& circle : pattern.circles)
        painter.drawEllipse(view(circle.centre), circle.radius * zoom, circle.radius * zoom);
}

void CEngineInputObjectGrainSize::DrawIntercepts(QPainter& painter, double zoom, const CKyPoint3D& origin) const
{
    painter.setPen(QPen(kInterceptRed, kInterceptPen));
    painter.setBrush(Qt::NoBrush);
    for (const CKyPoint3D& p : m_interceptPoints)
        painter.drawEllipse(QPointF(origin.x + p.x * zoom, origin.y + p.y * zoom), kInterceptRadius,
                            kInterceptRadius);
}

void CEngineInputObjectGrainSize::DrawPlanimetric(QPainter& painter, double zoom, const CKyPoint3D& origin)
{
    const int width = static_cast<int>(m_image->GetWidth());
    const int height = static_cast<int>(m_image->GetHeight());
    if (width <= 0 || height <= 0)
        return;
    // Held until the overlay is painted, since RebuildOverlay reads the published arrays and must
    // not see them change halfway.
    std::lock_guard lock(m_drawnLock);
    RebuildOverlay(width, height);
    if (m_overlay.isNull())
        return;
    // Whole pixel cells when enlarged; below one view pixel per image pixel
    // the lines are blended rather than dropped.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom < 1.0);
    painter.drawImage(QRectF(origin.x, origin.y, width * zoom, height * zoom), m_overlay);
}

// Brings the overlay, one pixel per image pixel, up to date with the published arrays. The caller
// holds m_drawnLock.
void CEngineInputObjectGrainSize::RebuildOverlay(int width, int height)
{
    // The paths only grow between changes of the boundary (Calculate and
    // Apply replace all three), so a drag paints only its new pixels.
    const bool fresh = m_overlay.width() != width || m_overlay.height() != height ||
                       m_overlayChange != m_drawnChange || m_paintedAdd > m_drawnAddPath.GetCount() ||
                       m_paintedErase > m_drawnErasePath.GetCount();
    if (fresh) {
        if (m_overlay.width() != width || m_overlay.height() != height)
            m_overlay = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        // A null image has width 0, so after a failed allocation the next draw tries again.
        if (m_overlay.isNull())
            return;
        m_overlay.fill(Qt::transparent);
        m_overlayChange = m_drawnChange;
        m_paintedAdd = 0;
        m_paintedErase = 0;
        for (const CKyPoint3D& p : m_drawnBoundary)
            PaintOverlayPixel(p, kBoundaryPixel, false);
    }
    // The counters persist between draws: with 500 points painted and 520 published, only the last
    // 20 are painted.
    for (; m_paintedAdd < m_drawnAddPath.GetCount(); ++m_paintedAdd)
        PaintOverlayPixel(m_drawnAddPath[m_paintedAdd], kAddPixel, true);
    for (; m_paintedErase < m_drawnErasePath.GetCount(); ++m_paintedErase)
        PaintOverlayPixel(m_drawnErasePath[m_paintedErase], kErasePixel, false);
}

void CEngineInputObjectGrainSize::PaintOverlayPixel(const CKyPoint3D& point, QRgb colour, bool underErase)
{
    // Rounding down keeps a coordinate of -0.5 outside the picture, where a plain cast would move
    // it to pixel 0.
    const double x = std::floor(point.x);
    const double y = std::floor(point.y);
    if (x < 0 || y < 0 || x >= m_overlay.width() || y >= m_overlay.height())
        return;
    // The overlay's format has 32 bits per pixel, so a row can be addressed as QRgb values.
    QRgb& pixel = reinterpret_cast<QRgb*>(m_overlay.scanLine(static_cast<int>(y)))[static_cast<int>(x)];
    // The erase path lies over the add path, whichever was drawn first.
    if (underErase && pixel == kErasePixel)
        return;
    pixel = colour;
}
