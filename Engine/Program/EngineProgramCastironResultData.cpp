/*
 * Tallies particles by form and size class and turns tallies into percentages. The Increase
 * methods raise one counter per call, and the Calc methods pass a part and a whole to SetShare,
 * which alone decides whether a figure changes. The total has its own setter and is not raised
 * with the counters, so it must be set before a calculation that divides by it.
 */
#include "Engine/Program/EngineProgramCastironResultData.h"

namespace {

template <std::size_t N>
void Increase(std::array<int, N>& counters, int k)
{
    if (k >= 0 && static_cast<std::size_t>(k) < N)
        ++counters[static_cast<std::size_t>(k)];
}

template <std::size_t N>
int CountOf(const std::array<int, N>& counters, int k)
{
    return k >= 0 && static_cast<std::size_t>(k) < N ? counters[static_cast<std::size_t>(k)] : 0;
}

// The share in percent, or the previous figure for a divisor that is not positive.
void SetShare(double& figure, double part, double whole)
{
    if (whole > 0)
        figure = part / whole * 100.0;
}

} // namespace

CEngineProgramCastironResultData::~CEngineProgramCastironResultData() = default;

void CEngineProgramCastironResultData::IncreaseForm(int k)
{
    Increase(m_forms, k);
}

int CEngineProgramCastironResultData::GetCountOfForm(int k) const
{
    return CountOf(m_forms, k);
}

void CEngineProgramCastironResultData::IncreaseSize(int k)
{
    Increase(m_sizes, k);
}

int CEngineProgramCastironResultData::GetCountOfSize(int k) const
{
    return CountOf(m_sizes, k);
}

void CEngineProgramCastironResultData::CalcKSD4302()
{
    // With 12 and 18 in the two counters and a total of 50, the figure is 30 / 50 x 100 = 60.
    SetShare(m_ksd4302Nodularity, m_forms[4] + m_forms[5], m_totalCount);
}

void CEngineProgramCastironResultData::CalcASTMA247(int n)
{
    SetShare(m_astmA247Nodularity, n, m_totalCount);
}

void CEngineProgramCastironResultData::CalcASTME2567Area(double a, double b)
{
    SetShare(m_astmE2567NodularityByArea, a, b);
}

void CEngineProgramCastironResultData::CalcASTME2567Count(int n)
{
    SetShare(m_astmE2567NodularityByCount, n, m_totalCount);
}
