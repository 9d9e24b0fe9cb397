/*
 * Turns two clicks into a line and samples the image's colours along it. Clicks and cursor moves
 * go through the base class's point handling, and the click that completes the line starts
 * Calculate. That maps both ends into the image, rasterises the line and refills the result list,
 * which callers read through a pointer.
 */
#include "Engine/Input/EngineInputObjectLineProfile.h"

#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Foundation/GeometryRaster.h"
#include "Engine/Foundation/KyImage.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr int kLinePoints = 2;

} // namespace

CEngineInputObjectLineProfile::CEngineInputObjectLineProfile()
{
    m_type = kType;
}

CEngineInputObjectLineProfile::~CEngineInputObjectLineProfile() = default;

CEngineDrawObjectBase* CEngineInputObjectLineProfile::AllocateObject(int)
{
    return new CEngineInputObjectLineProfile();
}

void CEngineInputObjectLineProfile::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    TrackCursor(point);
    CallInputDataUpdate(kCodeFollowing);
}

void CEngineInputObjectLineProfile::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    PlaceClick(point, kLinePoints);
    if (GetPointCount() == kLinePoints) {
        // This code goes out before the sampling; Calculate sends the finishing code itself, and
        // sends none when there is no image.
        CallInputDataUpdate(kCodeSampling);
        Calculate();
    } else {
        CallInputDataUpdate(kCodeFollowing);
    }
}

void CEngineInputObjectLineProfile::Calculate()
{
    if (GetPointCount() < kLinePoints)
        throw std::invalid_argument("the line profile needs two points");
    if (m_image == nullptr)
        return;
    const EdgeToolMechanics::ImageMapping mapping = MappingFor(*m_image);
    const KyGeometry::LineRaster raster(mapping.ToImage(m_points[0]), mapping.ToImage(m_points[1]));
    const uint32_t width = m_image->GetWidth();
    const uint32_t height = m_image->GetHeight();
    // Clearing comes before the clipping, so a line wholly outside the picture leaves an empty
    // result instead of the previous samples.
    m_result.clear();
    // The raster's points inside the picture come in one run; only it is walked.
    const KyGeometry::IndexRun inside = raster.RunInside(width, height);
    // An empty run may not be subtracted: a negative difference cast to an unsigned size would ask
    // for an enormous reserve.
    if (inside.first < inside.second)
        m_result.reserve(static_cast<std::size_t>(inside.second - inside.first));
    raster.Walk(inside, [&](int64_t, int64_t x, int64_t y) {
        // The raster counts rows from the top, the row passed here from the other end: in a
        // picture 100 high, y 0 reads row 99. The stored position keeps the y from the top.
        const RGBQUAD colour = m_image->GetPixelColor(static_cast<int32_t>(x),
                                                      static_cast<int32_t>(height - 1 - y), 1);
        m_result.push_back({CKyPoint3D(static_cast<double>(x), static_cast<double>(y), 0.0), colour});
    });
    CallInputDataUpdate(kCodeSampled);
}

void CEngineInputObjectLineProfile::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int)
{
    if (GetPointCount() == 0)
        return;
    // Both ends are read below even when only one click is placed; the moving point then stands in
    // for the second.
    const std::vector<QPointF> ends = ScreenFor(zoom, origin, angle).WithCursor(m_points, m_movingPoint, kLinePoints);
    const D3DCOLORVALUE colour = EdgeToolMechanics::Properties().GetProgramLineProfileLineColor();
    DrawArrowLine(painter, ends[0], ends[1], colour);
}
