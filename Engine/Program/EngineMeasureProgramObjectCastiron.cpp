/*
 * Turns one particle's mask into an outline, three measured values and a drawn picture. The bound,
 * mask and pixel count are expected before Completion, which traces the mask into the inherited
 * point list and derives diameter and circularity from it. Drawing and hit testing then reuse that
 * list, which stays relative to the bound's top-left corner, so both shift by the bound. The
 * picture is cached: changes of mask, class or outline only mark it, and the next Draw rebuilds
 * it.
 */
#include "Engine/Program/EngineMeasureProgramObjectCastiron.h"

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/ImageProcess/EngineImageProcessContour.h"
#include "Engine/Measure/FeretSearch.h"
#include "Engine/Program/EngineProgramCastiron.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Ceiling for the stored percentage. Area counts whole pixels while the diameter runs between
// pixel centres, so small compact particles exceed it: a 2 x 2 block has area 4 and diameter 1.41,
// which gives about 255 and is stored as 100.
constexpr double kLargestCircularity = 100.0;

// The largest distance between two of the points; the search starts from the
// smallest positive double, where it stays for fewer than two distinct points.
double LargestDistance(const CKyPoint3DArray& points)
{
    double largest = FeretSearch::kNoDiameter * FeretSearch::kNoDiameter;
    const int count = points.GetCount();
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            const double dx = points[j].x - points[i].x;
            const double dy = points[j].y - points[i].y;
            largest = std::max(largest, dx * dx + dy * dy);
        }
    }
    // The square of so small a start value underflows to zero, so the floor is applied again after
    // the root.
    return std::max(std::sqrt(largest), FeretSearch::kNoDiameter);
}

CEngineMeasureValueSet Result(int type, double value, CEngineDrawObjectBase* owner)
{
    CEngineMeasureValueSet result;
    result.SetResultType(type);
    result.SetDoubleValue(value);
    result.SetVisible(1);
    result.SetOwnerObject(owner);
    return result;
}

} // namespace

CEngineMeasureProgramObjectCastiron::CEngineMeasureProgramObjectCastiron()
{
    SetType(kType);
}

CEngineMeasureProgramObjectCastiron::~CEngineMeasureProgramObjectCastiron() = default;

int CEngineMeasureProgramObjectCastiron::MaskWidth() const
{
    const double width = m_bound.GetRight() - m_bound.GetLeft() + 1.0;
    // Both edges belong to the bound, so left 10 and right 14 give 5. The range is tested before
    // the cast because converting a double that does not fit an int is undefined; NaN fails the
    // test too and gives 0.
    return width >= 1.0 && width <= INT32_MAX ? static_cast<int>(width) : 0;
}

int CEngineMeasureProgramObjectCastiron::MaskHeight() const
{
    const double height = m_bound.GetBottom() - m_bound.GetTop() + 1.0;
    return height >= 1.0 && height <= INT32_MAX ? static_cast<int>(height) : 0;
}

bool CEngineMeasureProgramObjectCastiron::HasMask() const
{
    // Multiplied in 64 bits, since two valid int sides can overflow an int.
    const int64_t bytes = int64_t{MaskWidth()} * MaskHeight();
    return bytes > 0 && static_cast<int64_t>(m_mask.size()) == bytes;
}

void CEngineMeasureProgramObjectCastiron::SetGroup(std::unique_ptr<CEngineProgramBaseGroupNode> group)
{
    m_group = std::move(group);
    UpdateBitmap();
}

void CEngineMeasureProgramObjectCastiron::SetPixelBuffer(std::vector<uint8_t> mask)
{
    m_mask = std::move(mask);
    UpdateBitmap();
}

QRgb CEngineMeasureProgramObjectCastiron::FillColour() const
{
    if (!m_group)
        return qRgba(qRed(kColourWithoutClass), qGreen(kColourWithoutClass), qBlue(kColourWithoutClass),
                     kOverlayAlpha);
    // The class colour holds red in its lowest byte and blue in its third, the reverse of QRgb, so
    // the channels are taken apart: 0x0000FF becomes red.
    const uint32_t colour = m_group->GetColor();
    return qRgba(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                 static_cast<int>((colour >> 16) & 0xFF), kOverlayAlpha);
}

double CEngineMeasureProgramObjectCastiron::SelectedOpacity(int step)
{
    // Rises from 0 at step 0 to 1 at step 255 and falls back to 0 at 510; steps 102 and 408 both
    // give 0.4. Steps outside 0 to 510 clamp to 0.
    const double opacity = step <= 255 ? step / 255.0 : (510 - step) / 255.0;
    return std::clamp(opacity, 0.0, 1.0);
}

double CEngineMeasureProgramObjectCastiron::DrawOpacity() const
{
    if (!IsSelected())
        return 1.0;
    auto* manager = static_cast<CEngineObjectManager*>(GetParentManager());
    if (manager == nullptr)
        return 0.0;
    // Without a program the step is 0, hence opacity 0, and Draw paints nothing while the particle
    // is selected.
    const int step = m_program ? m_program->GetSelectedObjAnimateStep(manager->GetParentView()) : 0;
    return SelectedOpacity(step);
}

void CEngineMeasureProgramObjectCastiron::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double /*angle*/,
                                               int renderType)
{
    if (renderType != 0 || !HasMask())
        return;
    const double opacity = DrawOpacity();
    if (opacity <= 0.0)
        return;
    const int width = MaskWidth();
    const int height = MaskHeight();
    if (m_overlay.NeedsRebuild(painter)) {
        // The fill goes first so that the outline points are painted over it.
        m_overlay.Rebuild(painter, m_mask.data(), width, height, FillColour());
        m_overlay.PaintPoints(m_points, qRgba(qRed(kOutlineColour), qGreen(kOutlineColour), qBlue(kOutlineColour),
                                              kOverlayAlpha));
    }
    const QRectF target(m_bound.GetLeft() * zoom + origin.x, m_bound.GetTop() * zoom + origin.y, zoom * width,
                        zoom * height);
    m_overlay.Draw(painter, target, opacity);
}

int CEngineMeasureProgramObjectCastiron::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineMeasureProgramObjectCastiron::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineMeasureProgramObjectCastiron::GetBoundRect()
{
    return m_bound;
}

int CEngineMeasureProgramObjectCastiron::HitTest(CKyPoint3DArray& region, int)
{
    if (GetStatus() != kStatusComplete || region.GetCount() < 1)
        return kHitNone;
    // Moves the point into mask coordinates: with the bound's left at 100, x 103 becomes 3.
    const CKyPoint3D point(region[0].x - m_bound.GetLeft(), region[0].y - m_bound.GetTop(), 0.0);
    return CEngineArithmeticGeometry().PtInPolygon(m_points, point) ? kHitWhole : kHitNone;
}

int CEngineMeasureProgramObjectCastiron::Completion()
{
    if (GetStatus() == kStatusComplete)
        return 0;
    RemoveAllPoint();
    if (HasMask()) {
        const int width = MaskWidth();
        const int height = MaskHeight();
        // The first non-zero byte in row order is the leftmost pixel of the topmost occupied row,
        // so it lies on the outer outline and can start the trace. Index 17 at width 5 is x 2, y
        // 3. An all-zero mask leaves the outline empty.
        const auto first = std::find_if(m_mask.begin(), m_mask.end(), [](uint8_t value) { return value != 0; });
        if (first != m_mask.end()) {
            const int at = static_cast<int>(first - m_mask.begin());
            // About the outline of the bound, so that tracing seldom grows the list.
            m_points.Reserve(2 * (width + height));
            EngineImageProcessContour::ContourTrace(m_mask.data(), width, height, at % width, at / width, m_points,
                                                    nullptr, nullptr, nullptr, nullptr);
        }
    }
    CEngineMeasureValueSet area = Result(kResultArea, m_pixelCount, this);
    AddResult(area);

    CKyPoint3DArray hull;
    // The two points farthest apart are always hull corners, so the pairwise search needs only the
    // hull.
    CEngineArithmeticGeometry().GetConvexHull(m_points, hull);
    const double diameter = LargestDistance(hull);
    const double radius = diameter / 2.0;
    // The particle's area as a percentage of the circle over its largest diameter: 50 pixels with
    // diameter 10 give 50 / 78.5, about 63.7. The negated comparison below also catches NaN, which
    // a plain >= would let through.
    double circularity = m_pixelCount / (std::numbers::pi * radius * radius) * 100.0;
    // Also a particle without a diameter, whose quotient is not finite.
    if (!(circularity < kLargestCircularity))
        circularity = kLargestCircularity;
    CEngineMeasureValueSet circularityResult = Result(kResultCircularity, circularity, this);
    AddResult(circularityResult);
    CEngineMeasureValueSet diameterResult = Result(kResultLargestDiameter, diameter, this);
    AddResult(diameterResult);

    UpdateBitmap();
    // An object whose vertex is being moved keeps that status, so the early return above does not
    // stop the next call from measuring again.
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

int CEngineMeasureProgramObjectCastiron::GetCompletionPoints()
{
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureProgramObjectCastiron::AllocateObject(int)
{
    return new CEngineMeasureProgramObjectCastiron();
}

int CEngineMeasureProgramObjectCastiron::CalcResultValue(int)
{
    return m_sourceImage != nullptr ? 1 : 0;
}

void CEngineMeasureProgramObjectCastiron::UpdateResultDisplay()
{
}
