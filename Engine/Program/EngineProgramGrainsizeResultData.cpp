/*
 * Computes the grain-size numbers from the measurements set beforehand. Two private formulas each
 * serve a pair of Calc methods, one per pair adding the shift. Both measuring methods write the
 * same four results, so the last call stands.
 */
#include "Engine/Program/EngineProgramGrainsizeResultData.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kSlope = -6.643856;
constexpr double kOffset = -3.288;
// KS D 0205 and ISO 643 lie this far below ASTM E112.
constexpr double kKSD0205Shift = -0.0458;

} // namespace

CEngineProgramGrainsizeResultData::~CEngineProgramGrainsizeResultData() = default;

double CEngineProgramGrainsizeResultData::InterceptG() const
{
    // L = 10000 and N = 100 give 0.1 mm, whose logarithm is -1, so G = 6.643856 - 3.288 = 3.356.
    return kSlope * std::log10(m_interceptLineLength / kMicrometresPerMillimetre / m_interceptsCount) + kOffset;
}

double CEngineProgramGrainsizeResultData::PlanimetricG() const
{
    // The root turns the area into a length, so the intercept slope and offset apply.
    return kSlope *
               std::log10(std::sqrt(m_averageGrainArea / kSquareMicrometresPerSquareMillimetre * std::numbers::pi /
                                    4.0)) +
           kOffset;
}

void CEngineProgramGrainsizeResultData::CalcASTME112byIntercept()
{
    m_astmE112G = m_astmE1382G = InterceptG();
}

void CEngineProgramGrainsizeResultData::CalcKSD0205byIntercept()
{
    m_ksd0205G = m_iso643G = InterceptG() + kKSD0205Shift;
}

void CEngineProgramGrainsizeResultData::CalcASTME112byPlanimetric()
{
    m_astmE112G = m_astmE1382G = PlanimetricG();
}

void CEngineProgramGrainsizeResultData::CalcKSD0205byPlanimetric()
{
    m_ksd0205G = m_iso643G = PlanimetricG() + kKSD0205Shift;
}
