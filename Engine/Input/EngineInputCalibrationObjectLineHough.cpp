/*
 * Measures the pitch of parallel lines inside a rectangular band that the user lays over a
 * picture. The mouse handlers edit the four corners in m_points: PartAt decides what a press
 * grabs, and a move either resizes the band through ResizeBand or shifts it. A release hands
 * RunTransfer to the base, which gives Detect copies of the picture and the band and stores the
 * result in m_lines and m_spacing for Draw. A zero m_spacing means there is no valid result, and
 * the handlers do nothing while a detection runs.
 */
#include "Engine/Input/EngineInputCalibrationObjectLineHough.h"

#include "Engine/Construct/EngineMeasureCombineObjectDistance.h"
#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Draw/EngineDrawObjectLine.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureValueSet.h"

#include <QPainterPath>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Degrees per radian: multiplying by it gives degrees, dividing by it gives radians.
constexpr double kDegrees = 180.0 / std::numbers::pi;
// With a half diagonal of 70 the diagonal is 140, so the long side is at least sqrt(140² - 60²),
// about 126 px, and stays longer than the band's width of 60.
constexpr double kMinimumHalfDiagonal = 70.0;
constexpr double kOutlineReach = 3.0;
constexpr double kGroupSpread = 10.0;
// A line that crosses the 60 px band at a tilt t from the perpendicular is 60 / cos(t) long, so
// 100 px admits tilts up to about 53 degrees.
constexpr double kLongestLine = 100.0;
constexpr std::size_t kFamilyLines = 3;
// The transform's distance step: gaps of a pitch between two whole pixels
// alternate between them, so the spread of the kept gaps is at least this.
constexpr double kDistanceStep = 1.0;
constexpr int kDistanceType = 10003;
constexpr int kAverageDistance = 2;
constexpr int kLineAndLine = 2;
constexpr int kDistanceResult = 4;

using CalibrationDetection::Colour;

double Distance(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

CKyPoint3D Mid(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return CKyPoint3D((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

CKyPoint3D Along(const CKyPoint3D& from, double degrees, double length, double z)
{
    return CKyPoint3D(from.x + length * std::cos(degrees / kDegrees), from.y + length * std::sin(degrees / kDegrees),
                      z);
}

CKyPoint3DArray Segment(const HoughLineItem& line)
{
    CKyPoint3DArray points;
    points.Add(line.first);
    points.Add(line.second);
    return points;
}

CKyPoint3D MidOf(const HoughLineItem& line)
{
    return Mid(line.first, line.second);
}

// Each line's value := distance of its midpoint from the reference point,
// sorted ascending; then line i's value := the gap to line i + 1 (the last
// keeps its distance). mean and sd over the gaps.
void OrderAndMeasureGaps(std::vector<HoughLineItem>& lines, const CKyPoint3D& reference, double& mean, double& sd)
{
    for (HoughLineItem& line : lines)
        line.value = Distance(MidOf(line), reference);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const HoughLineItem& a, const HoughLineItem& b) { return a.value < b.value; });
    // Needs at least two lines: one would divide by zero below and none would wrap the unsigned
    // count. Detect checks the size before both of its calls.
    const std::size_t gaps = lines.size() - 1;
    double sum = 0.0;
    for (std::size_t i = 0; i < gaps; ++i) {
        lines[i].value = CEngineInputCalibrationObjectLineHough::LineDistance(lines[i], lines[i + 1]);
        sum += lines[i].value;
    }
    mean = sum / double(gaps);
    double squares = 0.0;
    for (std::size_t i = 0; i < gaps; ++i)
        squares += (lines[i].value - mean) * (lines[i].value - mean);
    sd = std::sqrt(squares / double(gaps));
}

// The pixels of the edge picture outside the band go to 0, row by row: the
// row's span inside the band, its ends decided by the polygon test.
void MaskToBand(cv::Mat& edges, const CKyPoint3DArray& band)
{
    const CEngineArithmeticGeometry geometry;
    const int width = edges.cols;
    double top = band[0].y, bottom = band[0].y;
    for (const CKyPoint3D& corner : band) {
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    for (int y = 0; y < edges.rows; ++y) {
        uchar* row = edges.ptr(y);
        // Rows the band cannot meet.
        if (y < top - 1 || y > bottom + 1 || !std::isfinite(top) || !std::isfinite(bottom)) {
            std::fill(row, row + width, uchar(0));
            continue;
        }
        CKyPoint3DArray scan;
        scan.Add(CKyPoint3D(0, y, 0));
        scan.Add(CKyPoint3D(width, y, 0));
        CKyPoint3DArray crossings;
        geometry.GetIntersectionPoint_PolygonLine(band, scan, crossings, 1);
        if (crossings.GetCount() == 0) {
            std::fill(row, row + width, uchar(0));
            continue;
        }
        double low = crossings[0].x;
        double high = low;
        for (const CKyPoint3D& c : crossings) {
            low = std::min(low, c.x);
            high = std::max(high, c.x);
        }
        // The span is widened by a pixel or more at each end, so that the polygon test and not the
        // rounding decides the border. Crossings at 10.4 and 20.2 give from = 9 and to = 23, which
        // tests x = 9 to 22. The lower bound of the second clamp keeps to from falling below from.
        const int from = std::clamp(int(std::floor(low)) - 1, 0, width);
        const int to = std::clamp(int(std::ceil(high)) + 2, from, width);
        std::fill(row, row + from, uchar(0));
        std::fill(row + to, row + width, uchar(0));
        for (int x = from; x < to; ++x)
            if (row[x] != 0 && geometry.PtInPolygon(band, CKyPoint3D(x, y, 0)) == 0)
                row[x] = 0;
    }
}

} // namespace

CEngineInputCalibrationObjectLineHough::CEngineInputCalibrationObjectLineHough()
    : CEngineInputCalibrationAutoBase(kType)
{
    // Four corners exist from the start, so the code that indexes m_points 0 to 3 passes its count
    // checks. They coincide at the origin until the band is placed.
    CKyPoint3D origin(0, 0, 0);
    for (int i = 0; i < 4; ++i)
        m_points.Add(origin);
}

CEngineInputCalibrationObjectLineHough::~CEngineInputCalibrationObjectLineHough() = default;

CEngineDrawObjectBase* CEngineInputCalibrationObjectLineHough::AllocateObject(int)
{
    return new CEngineInputCalibrationObjectLineHough();
}

double CEngineInputCalibrationObjectLineHough::LineDistance(const HoughLineItem& a, const HoughLineItem& b)
{
    CEngineDrawObjectLine first;
    CEngineDrawObjectLine second;
    CKyPoint3D p = a.first, q = a.second, r = b.first, s = b.second;
    first.AddPoint(p);
    first.AddPoint(q);
    second.AddPoint(r);
    second.AddPoint(s);
    // The list points at the two local lines, so neither it nor anything that keeps its pointers
    // may outlive this call.
    std::vector<CEngineCastingMeasureObject*> sources{&first, &second};
    CEngineMeasureCombineOption option;
    option.SetType(kDistanceType);
    option.SetOption(kAverageDistance);
    option.SetObjectsTypeCombine(kLineAndLine);
    CEngineMeasureCombineObjectDistance distance;
    if (distance.CalcCombineObject(sources, option) == 0)
        return 0.0;
    CEngineMeasureValueSet value;
    if (!distance.GetResultValue(kDistanceResult, value))
        return 0.0;
    const double d = value.GetDoubleValue(0, nullptr);
    // A distance that is not finite becomes 0, which keeps it from spoiling the mean and the
    // spread in OrderAndMeasureGaps. There a 0 counts as a gap, so Detect merges that line as a
    // duplicate whenever the spread is above 0.
    return std::isfinite(d) ? d : 0.0;
}

bool CEngineInputCalibrationObjectLineHough::GroupHolds(const std::vector<HoughLineItem>& group)
{
    const CEngineArithmeticGeometry geometry;
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (Distance(group[i].first, group[i].second) > kLongestLine)
            return false;
        const CKyPoint3DArray own = Segment(group[i]);
        for (std::size_t j = 0; j < group.size(); ++j) {
            if (j == i)
                continue;
            CKyPoint3D crossing;
            // One crossing anywhere rejects the whole group, not just the two lines that cross.
            if (geometry.GetIntersectionPoint(own, Segment(group[j]), crossing, 1) != 0)
                return false;
        }
    }
    return true;
}

CEngineInputCalibrationObjectLineHough::Detection
CEngineInputCalibrationObjectLineHough::Detect(const cv::Mat& grey, const CKyPoint3DArray& band)
{
    Detection result;
    if (band.GetCount() < 4 || grey.empty())
        return result;
    const int width = grey.cols;
    const int height = grey.rows;
    const CEngineArithmeticGeometry geometry;
    cv::Mat edges;
    cv::Canny(grey, edges, 50, 200, 3);
    MaskToBand(edges, band);
    std::vector<cv::Vec2f> found;
    cv::HoughLines(edges, found, 1, CV_PI / 180, 30, 0, 0);

    std::vector<HoughLineItem> candidates;
    // Width times height is at least as long as either side of the picture, so the segment built
    // from each found line runs far past the picture at both ends.
    const double reach = double(width) * double(height);
    for (const cv::Vec2f& line : found) {
        const float a = std::cos(line[1]);
        const float b = std::sin(line[1]);
        // The transform gives a line as its distance rho and the angle theta of its normal. (x0,
        // y0) is the foot of the perpendicular from the picture's origin, and (-b, a) is the
        // direction along the line.
        const double x0 = double(a) * line[0];
        const double y0 = double(b) * line[0];
        CKyPoint3DArray across;
        across.Add(CKyPoint3D(std::round(x0 - b * reach), std::round(y0 + a * reach), 0));
        across.Add(CKyPoint3D(std::round(x0 + b * reach), std::round(y0 - a * reach), 0));
        CKyPoint3DArray ends;
        geometry.GetIntersectionPoint_PolygonLine(band, across, ends, 1);
        // Fewer than two crossings leave no chord across the band to measure.
        if (ends.GetCount() < 2)
            continue;
        HoughLineItem item;
        item.first = ends[0];
        item.second = ends[1];
        double angle = geometry.GetLineAngle(item.first, item.second) * kDegrees;
        while (angle < 0)
            angle += 360;
        while (angle > 360)
            angle -= 360;
        // A line has no direction, so opposite angles must fold together before the sort: 190
        // becomes 10, and -10 becomes 350 and then 170.
        if (angle >= 180)
            angle -= 180;
        item.angle = angle;
        candidates.push_back(item);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const HoughLineItem& a, const HoughLineItem& b) { return a.angle < b.angle; });

    // The middle of the short side 3-0. Measured from this end of the band, the midpoints of the
    // lines sort in their order along its length.
    const CKyPoint3D reference = Mid(band[0], band[3]);
    std::vector<HoughLineItem> kept;
    for (std::size_t start = 0; start < candidates.size();) {
        std::size_t end = start + 1;
        // The spread is measured from the group's first angle, not from the previous one, so a
        // chain of small steps cannot stretch a group. Of the angles 80, 86, 90 and 91, the first
        // three form a group and 91 starts the next.
        while (end < candidates.size() && std::abs(candidates[end].angle - candidates[start].angle) <= kGroupSpread)
            ++end;
        std::vector<HoughLineItem> group(candidates.begin() + std::ptrdiff_t(start),
                                         candidates.begin() + std::ptrdiff_t(end));
        // Moved on before the tests below, because the loop has no increment of its own and a
        // skipped group would otherwise be taken again for ever.
        start = end;
        if (group.size() < kFamilyLines)
            continue;
        double mean = 0.0, sd = 0.0;
        OrderAndMeasureGaps(group, reference, mean, sd);
        // A line nearer its neighbour than the spread is a duplicate: its gap
        // joins the previous one.
        for (std::size_t i = 0; i + 1 < group.size();) {
            if (sd > group[i].value) {
                if (i > 0)
                    group[i - 1].value += group[i].value;
                group.erase(group.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        // Canny gives both sides of a drawn line, so the three lines a family
        // needs are counted again once the duplicates have merged.
        if (group.size() < kFamilyLines || !GroupHolds(group))
            continue;
        kept.insert(kept.end(), group.begin(), group.end());
    }
    if (kept.size() < 2)
        return result;

    double mean = 0.0, sd = 0.0;
    // Measured afresh over all the kept lines: merging has removed neighbours, and lines of
    // several groups may now stand side by side.
    OrderAndMeasureGaps(kept, reference, mean, sd);
    const double window = std::max(sd, kDistanceStep);
    double sum = 0.0;
    int count = 0;
    // Gaps far from the mean, such as one that spans a missed line, are left out. Gaps 19, 20, 20
    // and 41 have mean 25 and sd about 9.2, so 41 falls outside and the spacing is 59 / 3, about
    // 19.7.
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        const double gap = kept[i].value;
        if (gap >= mean - window && gap <= mean + window) {
            sum += gap;
            ++count;
        }
    }
    result.spacing = count > 0 ? sum / count : 0.0;

    const HoughLineItem first = kept.front();
    const HoughLineItem last = kept.back();
    const double total = LineDistance(first, last);
    result.lines.push_back(first);
    const CKyPoint3D from = MidOf(first);
    const CKyPoint3D to = MidOf(last);
    const double direction = std::atan2(to.y - from.y, to.x - from.x) * kDegrees;
    if (result.spacing > 0) {
        // The comb is rebuilt from the spacing, not from the kept lines, so it also fills places
        // where a line was missed. A total of 100 at a spacing of 19.7 gives 5 steps, hence six
        // lines with the first.
        const long steps = std::lround(total / result.spacing);
        for (long k = 1; k <= steps; ++k) {
            HoughLineItem tooth = first;
            tooth.first = Along(first.first, direction, double(k) * result.spacing, first.first.z);
            tooth.second = Along(first.second, direction, double(k) * result.spacing, first.second.z);
            result.lines.push_back(tooth);
        }
    }
    return result;
}

void CEngineInputCalibrationObjectLineHough::RunTransfer()
{
    if (!BeginTransfer())
        return;
    // The old result goes before the new search starts, but only once BeginTransfer has agreed; a
    // refused start leaves it standing.
    m_lines.clear();
    m_spacing = 0.0;
    auto grey = std::make_shared<cv::Mat>();
    {
        std::lock_guard<std::mutex> lock(ImageLock());
        *grey = CalibrationDetection::GreyTopFirst(GetWorkingImage());
    }
    // The detection works on its own copy of the corners, so it does not read m_points while it
    // runs.
    CKyPoint3DArray band = m_points;
    // The work comes in two stages: the outer function calls the static Detect on the captured
    // copies, and the function it returns writes the members. Keep member access in the second.
    // The shared pointer lets the lines be moved out although the lambda's captures are const.
    Launch([this, grey, band]() -> std::function<void()> {
        auto detection = std::make_shared<Detection>(Detect(*grey, band));
        return [this, detection] {
            m_lines = std::move(detection->lines);
            m_spacing = detection->spacing;
        };
    });
}

int CEngineInputCalibrationObjectLineHough::PartAt(const CKyPoint3D& point, double zoom) const
{
    // Tested first, because corner 2 also lies on the outline and the test below would claim it.
    if (CalibrationDetection::InHitBox(point, m_points[2], CalibrationDetection::HitHalfWidth(zoom)))
        return kPartHandle;
    const CEngineArithmeticGeometry geometry;
    const double r = kOutlineReach;
    // Both diagonals of the 6 x 6 square about the point are needed: a side at 45 degrees can run
    // parallel to one and miss it, yet cross the other. Only the sides are tested, so a point well
    // inside the band hits nothing.
    for (double sign : {1.0, -1.0}) {
        CKyPoint3DArray diagonal;
        diagonal.Add(CKyPoint3D(point.x - r * sign, point.y - r, 0));
        diagonal.Add(CKyPoint3D(point.x + r * sign, point.y + r, 0));
        CKyPoint3DArray crossings;
        geometry.GetIntersectionPoint_PolygonLine(m_points, diagonal, crossings, 1);
        if (crossings.GetCount() > 0)
            return kPartOutline;
    }
    return kPartNone;
}

void CEngineInputCalibrationObjectLineHough::OnLButtonDown(uint32_t, CKyPoint3D& point, double zoom)
{
    if (IsRunning() || m_points.GetCount() < 4)
        return;
    m_pressed = PartAt(point, zoom);
    m_last = point;
    // Taken once at the press, so every move of a resize turns and stretches the band about the
    // same centre.
    m_centre = Mid(m_points[0], m_points[2]);
    if (m_pressed != kPartNone)
        m_dragging = 1;
    CallInputDataUpdate(kCodeChanged);
}

// Corner 2 follows the pointer and corner 0 lies opposite it through the centre. Corner 3 is 60 px
// from corner 0, turned from the diagonal by the angle whose cosine is 60 / diagonal, which makes
// the corner at 3 a right angle; corner 1 mirrors it. With the centre at (0, 0) and the pointer at
// (50, 0), corner 2 is pushed out to (70, 0), alpha is about 64.6 degrees and corner 3 lands near
// (-44.3, 54.2).
void CEngineInputCalibrationObjectLineHough::ResizeBand(CKyPoint3D pointer)
{
    const CKyPoint3D c = m_centre;
    double theta = std::atan2(pointer.y - c.y, pointer.x - c.x) * kDegrees;
    if (Distance(c, pointer) < kMinimumHalfDiagonal)
        pointer = Along(c, theta, kMinimumHalfDiagonal, pointer.z);
    const double r = Distance(c, pointer);
    const CKyPoint3D corner2 = pointer;
    const CKyPoint3D corner0 = Along(c, theta + 180.0, r, c.z);
    const double alpha = std::acos(std::clamp(kBandWidth / Distance(corner0, corner2), -1.0, 1.0)) * kDegrees;
    const CKyPoint3D corner3 = Along(corner0, theta + alpha, kBandWidth, corner0.z);
    const double phi = std::atan2(corner3.y - c.y, corner3.x - c.x) * kDegrees;
    const CKyPoint3D corner1 = Along(c, phi + 180.0, r, c.z);
    m_points[0] = corner0;
    m_points[1] = corner1;
    m_points[2] = corner2;
    m_points[3] = corner3;
}

void CEngineInputCalibrationObjectLineHough::OnMouseMove(uint32_t, CKyPoint3D& point, double zoom)
{
    if (IsRunning() || m_points.GetCount() < 4)
        return;
    if (!m_dragging) {
        m_hovered = PartAt(point, zoom);
    } else if (m_pressed == kPartHandle) {
        // Zero hides the old comb in Draw, since it no longer fits the changed band. The lines
        // themselves stay until the next RunTransfer.
        m_spacing = 0.0;
        ResizeBand(point);
    } else if (m_pressed == kPartOutline) {
        m_spacing = 0.0;
        for (int i = 0; i < 4; ++i) {
            m_points[i].x += point.x - m_last.x;
            m_points[i].y += point.y - m_last.y;
            m_points[i].z += point.z - m_last.z;
        }
        // The shift is taken from move to move, so the last position must advance, or earlier
        // shifts would be added again.
        m_last = point;
    }
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputCalibrationObjectLineHough::OnLButtonUp(uint32_t, CKyPoint3D&, double)
{
    if (IsRunning() || m_points.GetCount() < 4)
        return;
    EndDrag(m_dragging, m_pressed, [this] { RunTransfer(); });
}

void CEngineInputCalibrationObjectLineHough::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    if (m_points.GetCount() < 4)
        return;
    auto screen = [&](const CKyPoint3D& p) { return QPointF(p.x * zoom + origin.x, p.y * zoom + origin.y); };
    const bool running = IsRunning();
    // After a drag m_lines may still hold the previous comb, so the spacing is tested as well as
    // the list.
    if (!running && !m_lines.empty() && m_spacing > 0)
        for (const HoughLineItem& line : m_lines)
            CalibrationDetection::DrawFoundLine(painter, screen(line.first), screen(line.second));
    QPainterPath outline;
    outline.moveTo(screen(m_points[0]));
    for (int i = 1; i < 4; ++i)
        outline.lineTo(screen(m_points[i]));
    outline.closeSubpath();
    ShapePainting::Stroke(painter, outline,
                          m_hovered == kPartOutline ? Colour(255, 69, 0) : Colour(152, 251, 152), 1);
    CalibrationDetection::DrawHandle(painter, screen(m_points[2]), m_hovered == kPartHandle);
    CalibrationDetection::DrawTextBox(painter, CalibrationDetection::PixelText(running ? 0.0 : m_spacing));
    DrawBusy(painter);
}
