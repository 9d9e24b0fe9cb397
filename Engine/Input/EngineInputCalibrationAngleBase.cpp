/*
 * Works out the camera's angle to the stage from two sightings of a mark, one in each half of the
 * picture. RunTransfer picks the largest circle of one half, refines it and stores its centre with
 * the stage position read when the run began. Once both sides are stored, Compute derives the
 * angle, unless AcceptPair finds the sightings too close together. The stage position and its unit
 * are shared under m_stageLock.
 */
#include "Engine/Input/EngineInputCalibrationAngleBase.h"

#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using CalibrationDetection::Circle;
using CalibrationDetection::Colour;

// Pixels by which each half reaches past the middle: in a picture 640 wide the left side takes x
// below 325 and the right side x from 315, so a circle at 320 counts for either.
constexpr double kHalfOverlap = 5.0;
constexpr double kShortestStageMove = 1e-8;
constexpr double kShortestMarkMove = 1.0;

} // namespace

CEngineInputCalibrationAngleBase::CEngineInputCalibrationAngleBase(int type) : CEngineInputCalibrationAutoBase(type)
{
}

CEngineInputCalibrationAngleBase::~CEngineInputCalibrationAngleBase() = default;

void CEngineInputCalibrationAngleBase::SetCounterDRO(double x, double y, double z, int unit)
{
    // One lock covers all the values, so a reader never gets x from one position and y from
    // another.
    std::lock_guard<std::mutex> lock(m_stageLock);
    m_stage = CKyPoint3D(x, y, z);
    m_unit = unit;
}

int CEngineInputCalibrationAngleBase::StageUnit() const
{
    std::lock_guard<std::mutex> lock(m_stageLock);
    return m_unit;
}

bool CEngineInputCalibrationAngleBase::LargestOfSide(const std::vector<Circle>& circles, int side, int width,
                                                     int height, Circle& chosen)
{
    long best = -1;
    for (const Circle& c : circles) {
        const bool inHalf = side == kLeft ? c.x >= 0 && c.x < width / 2.0 + kHalfOverlap
                                          : c.x >= width / 2.0 - kHalfOverlap && c.x < width;
        if (!(c.y >= 0 && c.y < height) || !inHalf)
            continue;
        // The disc's pixels inside the picture, counted row by row over the
        // span the circle covers; every candidate with two or more passes, so
        // the largest disc inside the picture wins.
        long counted = 0;
        const int firstColumn = int(c.x - c.r);
        for (int row = int(c.y - c.r); row <= c.y + c.r; ++row) {
            if (row < 0 || row >= height)
                continue;
            const double dy = row - c.y;
            const double reach = c.r * c.r - dy * dy;
            if (reach < 0)
                continue;
            const double half = std::sqrt(reach);
            // Whole columns between the circle's edges, clipped to the picture: with c.x 10.5 and
            // half 3.2 they run from 8 to 13, six pixels.
            const int from = std::max({firstColumn, int(std::ceil(c.x - half)), 0});
            const int to = std::min(int(std::floor(c.x + half)), width - 1);
            if (to >= from)
                counted += to - from + 1;
        }
        // The comparison is strict, so the first of equally large circles stays; chosen is left
        // untouched when none qualifies.
        if (counted >= 2 && counted > best) {
            best = counted;
            chosen = c;
        }
    }
    return best >= 0;
}

double CEngineInputCalibrationAngleBase::CameraAngle(const CalibrationMark& left, const CalibrationMark& right)
{
    const double a1 = std::atan2(left.stage.y - right.stage.y, left.stage.x - right.stage.x);
    const double a2 = std::atan2(left.centre.y - right.centre.y, left.centre.x - right.centre.x);
    // With the left mark 400 px left of the right one at equal height, a2 is 180 degrees; with the
    // left stage x the larger and y equal, a1 is 0. The sum 180 passes both loops unchanged in
    // effect and gives 0. A right mark 10 px lower makes a2 about -178.6, which wraps to 181.4 and
    // gives 1.4.
    double angle = a1 + a2;
    while (angle > std::numbers::pi / 2)
        angle -= 2 * std::numbers::pi;
    while (angle < -std::numbers::pi / 2)
        angle += 2 * std::numbers::pi;
    double degrees = angle * 180.0 / std::numbers::pi - 180.0;
    while (degrees < 0)
        degrees += 360;
    while (degrees > 360)
        degrees -= 360;
    return degrees;
}

void CEngineInputCalibrationAngleBase::RunTransfer(int side)
{
    if (!BeginTransfer())
        return;
    // The picture copy and the stage position are taken before the job is launched, so later stage
    // moves cannot alter the position stored with this mark.
    std::shared_ptr<CKyImage> image = CopyOfWorkingImage();
    CKyPoint3D stage;
    {
        std::lock_guard<std::mutex> lock(m_stageLock);
        stage = m_stage;
    }
    // The job itself changes no member: the mark is written only by the function it returns, and
    // an empty one leaves the earlier mark of that side in place.
    Launch([this, image, side, stage]() -> std::function<void()> {
        const int width = int(image->GetWidth());
        const int height = int(image->GetHeight());
        if (width == 0 || height == 0)
            return {};
        Circle chosen;
        if (!LargestOfSide(CalibrationDetection::HoughCircles(*image), side, width, height, chosen))
            return {};
        CalibrationDetection::RefineCircle(*image, chosen);
        return [this, side, stage, chosen] {
            CalibrationMark& mark = side == kLeft ? m_left : m_right;
            mark.centre = CKyPoint3D(chosen.x, chosen.y, 0);
            mark.radius = chosen.r;
            mark.stage = stage;
            (side == kLeft ? m_leftFound : m_rightFound) = 1;
            // The sides may come in either order, and repeating one recomputes the angle with the
            // stored mark of the other.
            if (m_leftFound && m_rightFound)
                Compute();
        };
    });
}

bool CEngineInputCalibrationAngleBase::AcceptPair()
{
    const double stageMove = std::hypot(m_right.stage.x - m_left.stage.x, m_right.stage.y - m_left.stage.y);
    const double markMove = std::hypot(m_right.centre.x - m_left.centre.x, m_right.centre.y - m_left.centre.y);
    // Two nearly equal positions have no usable direction for atan2, so both the stage positions
    // and the centres must differ enough.
    if (stageMove >= kShortestStageMove && markMove >= kShortestMarkMove)
        return true;
    ShowNoStageMove();
    // Clears an angle from an earlier pair, which no longer matches the stored marks.
    m_angle = kNoAngle;
    return false;
}

void CEngineInputCalibrationAngleBase::Compute()
{
    if (AcceptPair())
        m_angle = CameraAngle(m_left, m_right);
}

void CEngineInputCalibrationAngleBase::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    auto screen = [&](const CKyPoint3D& p) { return QPointF(p.x * zoom + origin.x, p.y * zoom + origin.y); };
    CKyPoint3D stage;
    {
        std::lock_guard<std::mutex> lock(m_stageLock);
        stage = m_stage;
    }
    using CalibrationDetection::Number;
    CalibrationDetection::DrawTextBox(painter, L"X : " + Number(stage.x) + L"\nY : " + Number(stage.y) +
                                                   L"\nZ : " + Number(stage.z));
    if (m_leftFound)
        CalibrationDetection::DrawFoundCircle(painter, screen(m_left.centre), m_left.radius * zoom);
    if (m_rightFound)
        CalibrationDetection::DrawFoundCircle(painter, screen(m_right.centre), m_right.radius * zoom);
    if (m_leftFound && m_rightFound) {
        QPainterPath line;
        line.moveTo(screen(m_left.centre));
        line.lineTo(screen(m_right.centre));
        ShapePainting::Stroke(painter, line, Colour(152, 251, 152, 0.7f), 1);
    }
    DrawBusy(painter);
}
