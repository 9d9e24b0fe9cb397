/*
 * Turns one stored result into the number and text shown to the user. The raw value stays in image
 * pixels, degrees or micrometres; GetDoubleValue chooses on each call between calibrated
 * conversion, angle adjustment and the raw value. Conversion scales by the calibration and then
 * moves lengths into the view's current alignment, reading the owner's other results or vertices
 * where a turn needs them. GetDoubleString formats that number, so its text follows the current
 * unit, alignment and angle settings rather than those at measuring time.
 */
#include "Engine/Measure/EngineMeasureValueSet.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineAlignmentDataManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineArithmeticCommon.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/EngineDoubleUtils.h"
#include "Engine/Measure/EngineMeasureManager.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"

#include <cmath>
#include <stdexcept>

namespace R = EngineMeasureResult;

namespace {

// An alignment angle this close to 0 leaves lengths unturned.
constexpr double kZeroAngle = 1e-8;

// Throws instead of returning null, so callers can use the reference without a test of their own.
CEngineCalibrationManager& Calibration()
{
    CEngineCalibrationManager* store = EngineCalibrationManager();
    if (store == nullptr)
        throw std::invalid_argument("the engine's calibration store is not available");
    return *store;
}

CEngineApplicationManager& Application()
{
    CEngineApplicationManager* manager = EngineApplicationManager();
    if (manager == nullptr)
        throw std::invalid_argument("the engine's application manager is not available");
    return *manager;
}

// These types are scaled by the square of the length factor; an area type left out would be
// converted as a length.
bool IsAreaType(int type)
{
    return type == R::kArea || type == R::kParticleArea || type == R::kParticleHoleArea ||
           type == R::kParticleAreaWithHoles || type == R::kParticleBoundingBoxArea;
}

bool IsAngleType(int type)
{
    return type == R::kAngle || type == R::kParticleFeretAngle;
}

// The current alignment of the view, when it has one.
bool CurrentAlignment(void* view, CEngineAlignmentData& record)
{
    // A negative index means the view has no current alignment; the record is then left untouched.
    CEngineAlignmentDataManager* alignments = EngineAlignmentDataManager();
    if (alignments == nullptr || alignments->GetCurrentAlignment(view) < 0)
        return false;
    record = alignments->GetCurrentAlignmentData(view);
    return true;
}

CEngineObjectManager* ManagerOf(const CEngineDrawObjectBase* owner)
{
    // Gives null for a missing owner as well as for an owner without a manager, so callers need
    // only one test.
    return owner ? static_cast<CEngineObjectManager*>(owner->GetParentManager()) : nullptr;
}

// The measurement interface of the owner. Every kind that has one (shapes,
// programs, constructed measurements, alignments) keeps it as a base, which the
// managers' GetMeasureObjectBase reach the same way.
CEngineMeasureObjectBase* MeasureOf(CEngineDrawObjectBase* owner)
{
    // A cast across from the drawing base to the measuring base, which are separate bases of one
    // object. It yields null for a null owner.
    return dynamic_cast<CEngineMeasureObjectBase*>(owner);
}

// The raw value of another result of the owner; 0 when it holds none.
double RawResult(const CEngineMeasureObjectBase& measure, int type)
{
    CEngineMeasureValueSet other;
    // Asked for with apply 0 below, so an X or Y comes back in pixels. The caller turns and scales
    // it itself; a converted value here would be scaled twice.
    measure.GetResultValue(type, other);
    return other.GetDoubleValue(0, nullptr);
}

CKyPoint3D Turned(CKyPoint3D point, const CKyPoint3D& pivot, double degrees)
{
    // The point is a by-value copy, so the caller's original stays unturned.
    point.RotatePoint(pivot, degrees);
    return point;
}

// The two ends whose X or Y difference the owner reports: the fitted line of
// a measurement line, the first two vertices of any other owner.
bool DifferenceEnds(CEngineDrawObjectBase& owner, CKyPoint3D& first, CKyPoint3D& second)
{
    const CKyPoint3DArray& points = *owner.GetPoints();
    // A measurement line is reported by the line fitted to its vertices, so its ends come from the
    // fit and need not be vertices.
    if (owner.GetType() == EngineMeasureType::kLine)
        return CEngineArithmeticGeometry().GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2,
                                                      0.0) != 0;
    if (points.GetCount() < 2)
        return false;
    first = points[0];
    second = points[1];
    return true;
}

} // namespace

CEngineMeasureValueSet::~CEngineMeasureValueSet() = default;

bool CEngineMeasureValueSet::operator==(const CEngineMeasureValueSet& other) const
{
    // Values are compared exactly, without tolerance, and the owner is left out. Two equal sets
    // from different owners can therefore still convert to different numbers.
    return m_resultType == other.m_resultType && m_value == other.m_value && m_visible == other.m_visible &&
           m_radiusType == other.m_radiusType;
}

bool CEngineMeasureValueSet::operator!=(const CEngineMeasureValueSet& other) const
{
    return !(*this == other);
}

int CEngineMeasureValueSet::IsCannotApplyCalibrationData() const
{
    const int t = m_resultType;
    // Types that calibration must not scale. In the shared type ids, 7, 13, 29 and 30 are angle,
    // position, Feret angle and Feret ratio; those from 102 up are particle results. The gaps
    // matter: 105, 108 and 112 are areas and must stay convertible, as must 118, the minimum Feret
    // diameter.
    const bool never = t == 7 || t == 13 || t == 29 || t == 30 || (t >= 102 && t <= 104) || t == 106 ||
                       t == 107 || t == 109 || (t >= 115 && t <= 117) || t == 121 || t == 122 ||
                       (t >= 124 && t <= R::kParticleLast);
    return never ? 1 : 0;
}

double CEngineMeasureValueSet::GetDoubleValue(int apply, void* view) const
{
    CEngineCalibrationManager& calibration = Calibration();
    // ConvertedValue uses the current calibration node without testing it, so this condition has
    // to hold before it is called. Plain and particle Feret angles fail the first test and reach
    // the angle branch below.
    if (IsCannotApplyCalibrationData() == 0 && apply != 0 &&
        calibration.GetCurrentCalibrationNode() != nullptr &&
        calibration.GetCurUnit() != CEngineCalibrationManager::kPixel)
        return ConvertedValue(view);
    if (IsAngleType(m_resultType))
        return ShownAngle(view);
    return m_value;
}

double CEngineMeasureValueSet::ConvertedValue(void* view) const
{
    CEngineCalibrationManager& calibration = Calibration();
    const int unit = calibration.GetCurUnit();
    CEngineAlignmentData alignment;
    const bool aligned = CurrentAlignment(view, alignment);

    // Z, and the flatness measured along it, are in micrometres already;
    // only an alignment's origin moves Z.
    if (m_resultType == R::kZ || m_resultType == R::kZDistance || m_resultType == R::kFlatness) {
        // With millimetres as the unit the factor is 0.001: a Z of 1500 over an alignment origin
        // at 500 shows as 1. A Z distance is already a difference, so the origin drops out of it.
        const double factor =
            CEngineCalibrationManager::GetConvertUnit(1.0, CEngineCalibrationManager::kMicrometre, unit);
        const double origin = m_resultType == R::kZ && aligned ? alignment.GetCenter().z : 0.0;
        return (m_value - origin) * factor;
    }

    // The calibration's scale is asked for at the owner's image size; without a manager the size
    // is given as 0 by 0.
    CEngineObjectManager* manager = ManagerOf(m_owner);
    const int width = manager ? manager->GetImgWidth() : 0;
    const int height = manager ? manager->GetImgHeight() : 0;
    // Micrometres per pixel, then brought to the current unit. At 2 micrometres per pixel and
    // millimetres the factor is 0.002: a length of 500 pixels becomes 1, and an area of 1000
    // square pixels becomes 1000 × 0.002 × 0.002 = 0.004.
    const double upp = calibration.GetCurrentCalibrationNode()->GetUPP(width, height);
    const double factor =
        CEngineCalibrationManager::GetConvertUnit(upp, CEngineCalibrationManager::kMicrometre, unit);
    const double converted = IsAreaType(m_resultType) ? m_value * factor * factor : m_value * factor;
    // The bare factor goes along because aligned coordinates are worked out again from raw pixels;
    // the converted value is the fallback.
    return aligned ? AlignedLength(factor, converted, view) : converted;
}

// X, Y and their differences in the work-piece system of the view's current
// alignment; every other length stays as converted.
double CEngineMeasureValueSet::AlignedLength(double factor, double converted, void* view) const
{
    CEngineAlignmentData alignment;
    CurrentAlignment(view, alignment);
    // Snapping tiny angles to exactly 0 is what makes the comparisons with 0.0 below dependable.
    const double angle = std::fabs(alignment.GetAngle()) <= kZeroAngle ? 0.0 : alignment.GetAngle();
    const CKyPoint3D centre = alignment.GetCenter();
    const CKyPoint3D pivot = alignment.GetRotatePivot();

    if (m_resultType == R::kX || m_resultType == R::kY) {
        const bool isX = m_resultType == R::kX;
        // Without a turn only the origin moves: X 150 with the centre at 100 and a factor of 0.002
        // gives 0.1, and the other coordinate is not needed.
        if (angle == 0.0)
            return (m_value - (isX ? centre.x : centre.y)) * factor;
        // A turn mixes X and Y, so the missing coordinate has to be fetched from the owner's
        // results. An owner without a measuring side keeps the unaligned value.
        const CEngineMeasureObjectBase* measure = MeasureOf(m_owner);
        if (measure == nullptr)
            return converted;
        const double other = RawResult(*measure, isX ? R::kY : R::kX);
        const CKyPoint3D point = isX ? CKyPoint3D(m_value, other, 0.0) : CKyPoint3D(other, m_value, 0.0);
        // Point and centre turn about the same pivot, so the pivot cancels in their difference and
        // only the angle counts. For a point at (30, 10), a centre at (10, 10) and an angle of 90,
        // the 20 pixels along X pass wholly into Y and X reads 0.
        const CKyPoint3D turnedPoint = Turned(point, pivot, -angle);
        const CKyPoint3D turnedCentre = Turned(centre, pivot, -angle);
        return (isX ? turnedPoint.x - turnedCentre.x : turnedPoint.y - turnedCentre.y) * factor;
    }

    // Moving the origin shifts both ends alike, so differences need work only when the alignment
    // is turned. They are then measured again from the ends, since the stored difference alone
    // cannot be turned.
    if ((m_resultType == R::kDistanceX || m_resultType == R::kDistanceY) && angle != 0.0 &&
        m_owner != nullptr) {
        CKyPoint3D first;
        CKyPoint3D second;
        if (!DifferenceEnds(*m_owner, first, second))
            return converted;
        // The ends turn the other way from X and Y.
        first = Turned(first, pivot, angle);
        second = Turned(second, pivot, angle);
        if (m_resultType == R::kDistanceX)
            return std::fabs(first.x - second.x) * factor;
        return CEngineArithmeticGeometry().GetDistanceY(first, second) * factor;
    }
    return converted;
}

double CEngineMeasureValueSet::ShownAngle(void* view) const
{
    double angle = m_value;
    CEngineAlignmentData alignment;
    const bool constructedAngle =
        m_owner != nullptr && m_owner->GetType() == EngineMeasureType::kCombineAngle;
    // The alignment's angle is taken off first: 50 under an alignment of 20 becomes 30, and 10
    // becomes -10. The result is not wrapped here.
    if (!constructedAngle && CurrentAlignment(view, alignment))
        angle -= alignment.GetAngle();
    // The radius type tells which way the angle was measured. It is reversed only when that
    // differs from the application's setting, and a radius type of neither direction passes
    // through unchanged.
    const int direction = Application().GetAngleDirection();
    if ((m_radiusType == kRadiusClockwise && direction == 1) ||
        (m_radiusType == kRadiusCounterClockwise && direction == 0))
        angle = CEngineArithmeticCommon::ConvertAngleDirection(angle);
    return angle;
}

std::wstring CEngineMeasureValueSet::GetDoubleString(int withSymbol, int decimals, int withSign, int apply,
                                                     void* view) const
{
    const double value = GetDoubleValue(apply, view);
    // Angle type 1 selects degrees, minutes and seconds. That text carries its own marks, so the
    // symbol and sign arguments are not used on this path.
    if ((m_resultType == R::kAngle || m_resultType == R::kFeretAngle ||
         m_resultType == R::kParticleFeretAngle) &&
        Application().GetAngleType() == 1)
        return AngleText(value, decimals);
    std::wstring text = CEngineDoubleUtils(value).GetString(decimals, withSign);
    if (withSymbol != 0)
        text += L" " + GetTypeSymbol();
    return text;
}

// Degrees, minutes and seconds of the magnitude, the seconds rounded first and
// carried, then the minus of a negative angle: flooring the signed value would
// read -30.5 as "-31° 30′".
std::wstring CEngineMeasureValueSet::AngleText(double degrees, int decimals) const
{
    const std::wstring magnitude = CEngineDoubleUtils(std::fabs(degrees)).GetDMSAngle(decimals);
    // Compared as text, because a small negative angle can round to zero at the given decimals; it
    // then shows without a minus. An angle of -30.5 keeps it, in front of 30 degrees 30 minutes.
    if (degrees < 0.0 && magnitude != CEngineDoubleUtils(0.0).GetDMSAngle(decimals))
        return L"-" + magnitude;
    return magnitude;
}

std::wstring CEngineMeasureValueSet::GetTypePrefix() const
{
    // The axes have fixed letters. Types beyond the Feret ratio, the particle results among them,
    // get an empty prefix.
    switch (m_resultType) {
    case R::kX:
        return L"X";
    case R::kY:
        return L"Y";
    case R::kZ:
        return L"Z";
    default:
        break;
    }
    // The other labelled types share their strings with the result names;
    // position has no label of its own.
    if (m_resultType > R::kZ && m_resultType <= R::kFeretRatio && m_resultType != R::kPosition)
        return CEngineMeasureManager::GetResultName(m_resultType);
    return {};
}

std::wstring CEngineMeasureValueSet::GetTypeSymbol() const
{
    const int type = m_resultType;
    // Wrapped in a lambda so that the calibration store, which throws when absent, is consulted
    // only for types that carry a unit.
    const auto unitText = [] { return CEngineCalibrationManager::GetUnitString(Calibration().GetCurUnit()); };
    if (type == R::kDistance || type == R::kDistanceX || type == R::kDistanceY || type == R::kRadius ||
        type == R::kDiameter || type == R::kLength || type == R::kZDistance ||
        (type >= R::kMajorRadius && type <= R::kFeretMean))
        return unitText();
    if (type == R::kAngle || type == R::kFeretAngle)
        return L"\u00B0";
    // The square sign follows the length unit, matching the squared factor used in conversion.
    if (type == R::kArea)
        return unitText() + L"\u00B2";
    if (type == R::kFeretRatio)
        return L"%";
    // Reached by the types not named above, such as X, Y, Z and position, which carry no symbol.
    return {};
}
