/*
 * Measures one particle, given as a byte mask over its bounding box and the picture its colours
 * come from, and draws it as a coloured overlay. Completion checks the input, Measure traces the
 * contours and fills m_measured, and Conclude turns those values into results and tests them
 * against the program's filters. Mask, bound, pixel count and source picture must therefore be set
 * before Completion. Contours are kept relative to the box, so whatever compares them with picture
 * positions has to shift by the bound's left and top. Drawing reuses a cached overlay, which has
 * to be marked dirty when colours or contours change.
 */
#include "Engine/Program/EngineMeasureProgramObjectParticleAnalysis.h"

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessContour.h"
#include "Engine/ImageProcess/EngineImageProcessLabeling.h"
#include "Engine/Measure/FeretSearch.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"
#include "Engine/Program/EngineProgramParticleAnalysis.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

using Particle = CEngineMeasureProgramObjectParticleAnalysis;

constexpr double kPercent = 100.0;

// Where each result lies in the measured values.
constexpr std::size_t Slot(int id)
{
    return static_cast<std::size_t>(id - Particle::kFirstResult);
}

// The length of the path through the points and back to the first; 0 for
// fewer than 2 points.
double ClosedLength(const CKyPoint3DArray& points)
{
    // The closing step counts too, so two points 3 apart give 6, the way there and back.
    const int n = points.GetCount();
    if (n < 2)
        return 0.0;
    double length = 0.0;
    auto step = [](const CKyPoint3D& a, const CKyPoint3D& b) {
        return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    };
    for (int i = 1; i < n; ++i)
        length += step(points[i - 1], points[i]);
    return length + step(points[n - 1], points[0]);
}

// How often each value of one colour channel occurs among the particle's
// pixels; the statistics follow from it exactly.
using Histogram = std::array<int64_t, 256>;

// Minimum, maximum, mean, variance (n - 1 in the divisor; 0 for one pixel)
// and standard deviation into five slots from first; all 0 without pixels.
void StoreChannel(const Histogram& histogram, int64_t n, std::array<double, Particle::kResultCount>& values,
                  std::size_t first)
{
    // Values 10, 10 and 40 give n = 3, sum 60 and squares 1800: the mean is 20, the spread 3 x
    // 1800 - 60 x 60 = 1800, the variance 1800 / (3 x 2) = 300 and the deviation about 17.32.
    int minimum = 0;
    int maximum = 0;
    int64_t sum = 0;
    int64_t squares = 0;
    bool seen = false;
    for (int value = 0; value < 256; ++value) {
        const int64_t count = histogram[static_cast<std::size_t>(value)];
        if (count == 0)
            continue;
        // The values are visited in rising order, so the first one that occurs is the minimum and
        // the last one seen stays as the maximum.
        if (!seen)
            minimum = value;
        seen = true;
        maximum = value;
        sum += count * value;
        squares += count * value * value;
    }
    values[first] = minimum;
    values[first + 1] = maximum;
    // The divisor is at least 1, so a particle without pixels gets a mean of 0 instead of 0 / 0.
    values[first + 2] = static_cast<double>(sum) / static_cast<double>(std::max<int64_t>(n, 1));
    double variance = 0.0;
    if (n > 1) {
        // n x squares - sum x sum is exact in 128 bits for any picture size.
        const __int128 spread = static_cast<__int128>(n) * squares - static_cast<__int128>(sum) * sum;
        variance = static_cast<double>(spread) / (static_cast<double>(n) * static_cast<double>(n - 1));
    }
    values[first + 3] = variance;
    values[first + 4] = std::sqrt(variance);
}

} // namespace

CEngineMeasureProgramObjectParticleAnalysis::CEngineMeasureProgramObjectParticleAnalysis()
{
    SetType(kType);
    SetVisible(1);
    SetDefaultResultType(0);
    SetVisibleResultValue(0);
}

CEngineMeasureProgramObjectParticleAnalysis::~CEngineMeasureProgramObjectParticleAnalysis() = default;

void CEngineMeasureProgramObjectParticleAnalysis::SetPixelBuffer(unsigned char* mask)
{
    // The object takes over the mask, which must hold BoxWidth x BoxHeight bytes, row by row.
    // Passing the buffer it already holds must not reach reset, which would free it and keep the
    // dangling pointer.
    if (mask != m_mask.get())
        m_mask.reset(mask);
}

void CEngineMeasureProgramObjectParticleAnalysis::SetGroup(void* group)
{
    // The pointer must really be a CEngineProgramBaseGroupNode, since the cast checks nothing; the
    // object owns the node from here on. The overlay is marked dirty even for the same node, as
    // its colour may have been edited in place.
    auto* node = static_cast<CEngineProgramBaseGroupNode*>(group);
    if (node != m_group.get())
        m_group.reset(node);
    // A particle classed again by a later run shows its new colour.
    m_overlay.MarkDirty();
}

void* CEngineMeasureProgramObjectParticleAnalysis::GetGroup() const
{
    return m_group.get();
}

const CEngineProgramParticleAnalysis* CEngineMeasureProgramObjectParticleAnalysis::Program() const
{
    // A null program stays null through the cast, so callers test for it; any other m_program has
    // to be a particle analysis.
    return static_cast<const CEngineProgramParticleAnalysis*>(m_program);
}

int CEngineMeasureProgramObjectParticleAnalysis::BoxWidth() const
{
    // Both edges belong to the box: left 10 and right 14 make 5 columns.
    return static_cast<int>(m_bound.right - m_bound.left) + 1;
}

int CEngineMeasureProgramObjectParticleAnalysis::BoxHeight() const
{
    return static_cast<int>(m_bound.bottom - m_bound.top) + 1;
}

int CEngineMeasureProgramObjectParticleAnalysis::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineMeasureProgramObjectParticleAnalysis::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineMeasureProgramObjectParticleAnalysis::GetBoundRect()
{
    return m_bound;
}

int CEngineMeasureProgramObjectParticleAnalysis::GetCompletionPoints()
{
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureProgramObjectParticleAnalysis::AllocateObject(int)
{
    // The copy flag is ignored: the new object has no mask, contours or results of its own yet.
    return new CEngineMeasureProgramObjectParticleAnalysis();
}

void* CEngineMeasureProgramObjectParticleAnalysis::DXFExport()
{
    return nullptr;
}

int CEngineMeasureProgramObjectParticleAnalysis::CalcResultValue(int)
{
    // Computes nothing: the values are measured together in ComputeResults, and this only reports
    // whether there is a source picture.
    return m_sourceImage != nullptr ? 1 : 0;
}

void CEngineMeasureProgramObjectParticleAnalysis::UpdateResultDisplay() {}

int CEngineMeasureProgramObjectParticleAnalysis::HitTest(CKyPoint3DArray& region, int)
{
    if (GetStatus() != kStatusComplete || region.GetCount() == 0)
        return kHitNone;
    // Only the first point of the region is tested, moved into the box's coordinates: with the
    // bound at (10, 20), (12, 25) becomes (2, 5). The test uses the outer contour alone, so a
    // point inside a hole hits the particle as well.
    const CKyPoint3D inBox(region[0].x - m_bound.left, region[0].y - m_bound.top, 0.0);
    return CEngineArithmeticGeometry().PtInPolygon(m_points, inBox) ? kHitWhole : kHitNone;
}

bool CEngineMeasureProgramObjectParticleAnalysis::CanMeasure() const
{
    if (!m_mask || m_sourceImage == nullptr || !m_sourceImage->IsValid())
        return false;
    const CKyRect& b = m_bound;
    if (!std::isfinite(b.left) || !std::isfinite(b.top) || !std::isfinite(b.right) ||
        !std::isfinite(b.bottom))
        return false;
    // The bound lies on whole pixels inside the picture the colours come from.
    const double width = m_sourceImage->GetWidth();
    const double height = m_sourceImage->GetHeight();
    // Right and bottom are inclusive, so in a picture 100 wide the right edge is at most 99. Whole
    // numbers keep the int casts in BoxWidth, BoxHeight and ComputeResults exact, and the limits
    // keep the pixel loop inside the picture.
    return b.left >= 0 && b.top >= 0 && b.left <= b.right && b.top <= b.bottom && b.right < width &&
           b.bottom < height && b.left == std::floor(b.left) && b.top == std::floor(b.top) &&
           b.right == std::floor(b.right) && b.bottom == std::floor(b.bottom);
}

int CEngineMeasureProgramObjectParticleAnalysis::Completion()
{
    // A completed particle is refused, so its results are not added a second time.
    if (GetStatus() == kStatusComplete || !CanMeasure())
        return 0;
    CEngineImageProcessLabeling holeLabeller;
    Measure(holeLabeller);
    return Conclude();
}

void CEngineMeasureProgramObjectParticleAnalysis::Measure(CEngineImageProcessLabeling& holeLabeller)
{
    // The order matters: ComputeResults reads the outer contour and the hole contours the first
    // two steps leave behind. It checks no input itself, so the conditions of CanMeasure must
    // already hold. FindHoles adds to the two counters, which is why they start at 0.
    TraceOuterContour();
    int holeCount = 0;
    int64_t holeArea = 0;
    FindHoles(holeLabeller, holeCount, holeArea);
    ComputeResults(holeCount, holeArea);
}

void CEngineMeasureProgramObjectParticleAnalysis::TraceOuterContour()
{
    m_points.RemoveAll();
    const int width = BoxWidth();
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(BoxHeight());
    const unsigned char* mask = m_mask.get();
    // The scan runs row by row, so it finds the leftmost particle pixel of the topmost occupied
    // row as the start of the trace. In a box 5 wide, index 13 is x = 3, y = 2. An empty mask
    // leaves the contour empty.
    const unsigned char* first = std::find_if(mask, mask + size, [](unsigned char v) { return v != 0; });
    if (first == mask + size)
        return;
    const std::size_t at = static_cast<std::size_t>(first - mask);
    EngineImageProcessContour::ContourTrace(m_mask.get(), width, BoxHeight(), static_cast<int>(at % width),
                                            static_cast<int>(at / width), m_points, nullptr, nullptr, nullptr,
                                            nullptr);
}

void CEngineMeasureProgramObjectParticleAnalysis::FindHoles(CEngineImageProcessLabeling& holeLabeller,
                                                            int& holeCount, int64_t& holeArea)
{
    m_holeContours.clear();
    const int width = BoxWidth();
    const int height = BoxHeight();
    // Everything that is not particle, 8-connected: a region that does not
    // reach the box's edge is enclosed by the particle.
    const int labels = holeLabeller.DoLabeling(m_mask.get(), width, height,
                                               CEngineImageProcessLabeling::kEightNeighbours, 1);
    int* map = holeLabeller.GetLabelingMap();
    auto seed = holeLabeller.GetLabelSeeds()->begin();
    // Labels count from 1 and the seeds run in step with them, so the seed advances even when a
    // region is skipped for touching the border.
    for (int label = 1; label <= labels; ++label, ++seed) {
        if (holeLabeller.IsTouchBorder(label))
            continue;
        ++holeCount;
        holeArea += holeLabeller.GetPixelCount(label);
        // The reference is used up before the next emplace_back, which may move the vector's
        // elements.
        CKyPoint3DArray& contour = m_holeContours.emplace_back();
        EngineImageProcessContour::ContourTrace(map, width, height, seed->x(), seed->y(), contour, nullptr,
                                                nullptr, nullptr, nullptr, 0);
    }
}

void CEngineMeasureProgramObjectParticleAnalysis::ComputeResults(int holeCount, int64_t holeArea)
{
    std::array<double, kResultCount>& v = m_measured;
    const CEngineArithmeticGeometry geometry;
    const int width = BoxWidth();
    const int height = BoxHeight();
    const double area = m_pixelCount;
    const double holes = static_cast<double>(holeArea);
    const double withHoles = area + holes;
    const double picture = static_cast<double>(m_sourceImage->GetWidth()) * m_sourceImage->GetHeight();
    // The percentages refer to the analysed area if one is set, otherwise to the whole picture.
    const double analysed = m_aoiArea > 0 ? m_aoiArea : picture;

    // One pass over the particle's pixels: their centroid (for a contour
    // without area) and their colours.
    const int pictureHeight = static_cast<int>(m_sourceImage->GetHeight());
    const int left = static_cast<int>(m_bound.left);
    const int top = static_cast<int>(m_bound.top);
    const bool direct = m_sourceImage->GetBpp() == 24;
    Histogram red{};
    Histogram green{};
    Histogram blue{};
    int64_t n = 0;
    double sumX = 0.0;
    double sumY = 0.0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row =
            m_mask.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // Picture rows are stored bottom up while the mask runs top down: in a picture 100 high
        // with top 10, mask row 0 is stored row 89.
        const int stored = pictureHeight - top - y - 1;
        const uint8_t* bits = direct ? m_sourceImage->GetBits(static_cast<uint32_t>(stored)) : nullptr;
        for (int x = 0; x < width; ++x) {
            if (row[x] == 0)
                continue;
            ++n;
            sumX += x;
            sumY += y;
            if (bits != nullptr) {
                // A 24-bit pixel is three bytes in the order blue, green, red; other depths go
                // through GetPixelColor, which returns the channels by name.
                const uint8_t* pixel = bits + 3 * static_cast<std::size_t>(left + x);
                ++blue[pixel[0]];
                ++green[pixel[1]];
                ++red[pixel[2]];
            } else {
                const RGBQUAD colour = m_sourceImage->GetPixelColor(left + x, stored, 0);
                ++blue[colour.rgbBlue];
                ++green[colour.rgbGreen];
                ++red[colour.rgbRed];
            }
        }
    }

    v[Slot(101)] = area;
    v[Slot(102)] = area / analysed * kPercent;
    // The centroid of the contour polygon through the pixel centres; a contour
    // without area (a line or a single pixel) has the pixels' centroid.
    CKyPoint3D centroid(n > 0 ? sumX / n : 0.0, n > 0 ? sumY / n : 0.0, 0.0);
    geometry.GetCentroidOfPolygon(m_points, centroid);
    // The centroid was computed inside the box; adding the bound's corner makes it a picture
    // position.
    v[Slot(103)] = m_bound.left + centroid.x;
    v[Slot(104)] = m_bound.top + centroid.y;
    v[Slot(105)] = holes;
    v[Slot(106)] = holeCount;
    // The holes' share of the filled particle: 90 particle pixels around 10 hole pixels give 10
    // percent.
    v[Slot(107)] = holes / withHoles * kPercent;
    v[Slot(108)] = withHoles;
    v[Slot(109)] = withHoles / analysed * kPercent;
    const double perimeter = ClosedLength(m_points);
    double withHolePerimeters = perimeter;
    for (const CKyPoint3DArray& hole : m_holeContours)
        withHolePerimeters += ClosedLength(hole);
    v[Slot(110)] = perimeter;
    v[Slot(111)] = withHolePerimeters;
    v[Slot(112)] = static_cast<double>(width) * height;
    v[Slot(113)] = width;
    v[Slot(114)] = height;
    v[Slot(115)] = static_cast<double>(height) / width * kPercent;
    const CKyPoint3D centre = m_bound.CenterPoint();
    // Halves round up, so a box centre at 12.5 is reported as 13.
    v[Slot(116)] = std::floor(centre.x + 0.5);
    v[Slot(117)] = std::floor(centre.y + 0.5);

    // The calliper measures of the hull over 360 directions half a degree
    // apart. Each extent's search starts above 0 as the largest diameter's
    // does, so a line or a single pixel has the smallest positive width.
    CKyPoint3DArray hull;
    geometry.GetConvexHull(m_points, hull);
    const FeretDiameters feret = FeretSearch::Measure(hull);
    v[Slot(118)] = std::max(feret.minimum, FeretSearch::kNoDiameter);
    v[Slot(119)] = feret.maximum;
    v[Slot(120)] = feret.mean;
    v[Slot(121)] = feret.angle;
    v[Slot(122)] = v[Slot(118)] / feret.maximum * kPercent;
    // The diameter of the circle with the particle's area: 314 pixels give about 20.
    v[Slot(123)] = 2.0 * std::sqrt(area / std::numbers::pi);
    const double radius = feret.maximum / 2.0;
    // Compares the filled area with the circle over the largest diameter: 50 pixels and a diameter
    // of 10 give about 64 percent. The contour runs through pixel centres, so small particles
    // would exceed 100: a 3 x 3 block has 9 pixels but a diagonal of only 2.83, about 143 percent,
    // hence the cap.
    v[Slot(124)] = std::min(withHoles / (std::numbers::pi * radius * radius) * kPercent, kPercent);

    // Each call fills five consecutive slots, so the first ids must stay five apart.
    StoreChannel(red, n, v, Slot(125));
    StoreChannel(green, n, v, Slot(130));
    StoreChannel(blue, n, v, Slot(135));
}

bool CEngineMeasureProgramObjectParticleAnalysis::IsInsideFilters(const CEngineMeasureValueSet& value) const
{
    const CEngineProgramParticleAnalysis* program = Program();
    if (program == nullptr)
        return true;
    const int id = value.GetResultType();
    const auto lower = program->FilterLower().find(id);
    const auto upper = program->FilterUpper().find(id);
    // A result with neither limit passes; with one, only that side is checked. Both limits are
    // inclusive: with 10 to 50, a value of exactly 10 or 50 stays.
    if (lower == program->FilterLower().end() && upper == program->FilterUpper().end())
        return true;
    // As a reader sees it unconverted: the Feret angle follows the alignment
    // and the angle direction.
    const double shown = value.GetDoubleValue(0, nullptr);
    if (lower != program->FilterLower().end() && shown < lower->second)
        return false;
    return upper == program->FilterUpper().end() || shown <= upper->second;
}

int CEngineMeasureProgramObjectParticleAnalysis::Conclude()
{
    for (int id = kFirstResult; id <= kLastResult; ++id) {
        CEngineMeasureValueSet value;
        value.SetResultType(id);
        value.SetDoubleValue(m_measured[Slot(id)]);
        value.SetVisible(1);
        value.SetRadiusType(CEngineMeasureValueSet::kRadiusCounterClockwise);
        value.SetOwnerObject(this);
        AddResult(value);
        // The first value outside its filter ends the loop before the status is set, so the
        // particle stays incomplete and HitTest does not find it. The results added so far, the
        // failing one included, remain in the list.
        if (!IsInsideFilters(value))
            return 0;
    }
    m_overlay.MarkDirty();
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

void CEngineMeasureProgramObjectParticleAnalysis::Draw(QPainter& painter, double zoom, CKyPoint3D origin,
                                                       double, int renderType)
{
    const CEngineProgramParticleAnalysis* program = Program();
    if (renderType != 0 || !m_mask || program == nullptr)
        return;
    const int width = BoxWidth();
    const int height = BoxHeight();
    if (width <= 0 || height <= 0)
        return;

    // The class colour, else the program's object colour; both at the
    // program's transparency, the channels unmultiplied.
    D3DCOLORVALUE colour = program->GetObjectColor();
    if (m_group) {
        // The group's colour holds red in the lowest byte, then green, then blue: 0x0000FF is pure
        // red.
        const uint32_t ref = m_group->GetColor();
        colour = KyColorFromRgb(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
    }
    // The pixels are painted only when the overlay asks for it; otherwise the cached picture is
    // reused and just scaled to the target.
    if (m_overlay.NeedsRebuild(painter)) {
        const int alpha = CEngineProgramParticleAnalysis::ChannelByte(program->GetObjectTransparency());
        auto pixel = [alpha](const D3DCOLORVALUE& c) {
            using Program = CEngineProgramParticleAnalysis;
            return qRgba(Program::ChannelByte(c.r), Program::ChannelByte(c.g), Program::ChannelByte(c.b), alpha);
        };
        m_overlay.Rebuild(painter, m_mask.get(), width, height, pixel(colour));
        const QRgb contourPixel = pixel(program->GetContourColor());
        // Contours come after the fill, so that they replace the class colour on the edge pixels.
        m_overlay.PaintPoints(m_points, contourPixel);
        for (const CKyPoint3DArray& hole : m_holeContours)
            m_overlay.PaintPoints(hole, contourPixel);
    }

    // Scales the box and moves it by the origin: zoom 2, left 10 and origin 5 start at x = 25, and
    // 5 columns become 10 wide.
    const QRectF target(zoom * m_bound.left + origin.x, zoom * m_bound.top + origin.y, zoom * width,
                        zoom * height);
    if (!IsSelected()) {
        m_overlay.Draw(painter, target, 1.0);
        return;
    }
    // Selected: a rounded frame in the inverse colour, the picture pulsing
    // with the animation step of the view (0 to 255 and back over 510 steps).
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(std::clamp(std::fabs(1.0f - colour.r), 0.0f, 1.0f),
                                      std::clamp(std::fabs(1.0f - colour.g), 0.0f, 1.0f),
                                      std::clamp(std::fabs(1.0f - colour.b), 0.0f, 1.0f), 0.5f));
    // The frame reaches 2 units beyond the picture on each side and is drawn first, so the picture
    // lies over it.
    painter.drawRoundedRect(target.adjusted(-2, -2, 2, 2), 3, 3);
    painter.restore();
    auto* manager = static_cast<CEngineObjectManager*>(GetParentManager());
    // Without a manager there is no view to take the step from, and only the frame is shown.
    if (manager == nullptr)
        return;
    int step = program->GetSelectedObjAnimateStep(manager->GetParentView());
    // The second half of the cycle runs backwards: step 300 becomes 210, an opacity of about 0.82.
    if (step > 255)
        step = 510 - step;
    m_overlay.Draw(painter, target, step / 255.0);
}
