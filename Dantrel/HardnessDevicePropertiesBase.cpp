/*
 * Holds the settings in atomics, one per scalar or array slot, so each get or set stands alone and
 * no lock spans several of them. The indexed accessors share two range checks, while the other
 * setters store what they are given. The force list is a plain vector, which Copy and the pointer
 * getter touch without taking a lock.
 */
#include "Dantrel/HardnessDevicePropertiesBase.h"

namespace {

bool IsLens(int lens)
{
    return lens >= 0 && lens < CHardnessDevicePropertiesBase::kLensCount;
}

bool IsIndenter(int indenter)
{
    return indenter >= 0 && indenter < CHardnessDevicePropertiesBase::kIndenterCount;
}

} // namespace

CHardnessDevicePropertiesBase::CHardnessDevicePropertiesBase() = default;

CHardnessDevicePropertiesBase::~CHardnessDevicePropertiesBase() = default;

void CHardnessDevicePropertiesBase::Copy(const CHardnessDevicePropertiesBase& other)
{
    // Copying onto itself would clear the force list before reading it.
    if (&other == this)
        return;
    CSerialDevicePropertiesBase::Copy(other);
    SetTestForceUnit(other.GetTestForceUnit());
    SetDelay(other.GetDelay());
    for (int lens = 0; lens < kLensCount; ++lens)
        SetLensMagnification(lens, other.GetLensMagnification(lens));
    for (int indenter = 0; indenter < kIndenterCount; ++indenter)
        SetIndenterType(indenter, other.GetIndenterType(indenter));
    // The vector object stays in place, so pointers from GetTestForceArrayPtr remain valid, but
    // iterators into it do not.
    m_arrTestForce.clear();
    m_arrTestForce.insert(m_arrTestForce.end(), other.m_arrTestForce.begin(), other.m_arrTestForce.end());
    SetCurrentTestForce(other.GetCurrentTestForce());
}

void CHardnessDevicePropertiesBase::SetLensMagnification(int lens, double magnification)
{
    if (IsLens(lens))
        m_dLensMagnification[lens] = magnification;
}

void CHardnessDevicePropertiesBase::SetIndenterType(int indenter, int type)
{
    if (IsIndenter(indenter))
        m_nIndenterType[indenter] = type;
}

void CHardnessDevicePropertiesBase::SetTestForceUnit(int unit)
{
    // Converts nothing: a current force of 500 stays 500 grams-force when the unit changes to
    // newtons.
    m_nTestForceUnit = unit;
}

void CHardnessDevicePropertiesBase::SetDelay(int milliseconds)
{
    // Negative values are stored too; the manager's polling sleep treats them as 0.
    m_nDelay = milliseconds;
}

void CHardnessDevicePropertiesBase::SetCurrentTestForce(double gramsForce)
{
    m_dCurrentTestForce = gramsForce;
}

void CHardnessDevicePropertiesBase::SetCurrentIllumination(int level)
{
    m_nCurrentIllumination = level;
}

double CHardnessDevicePropertiesBase::GetLensMagnification(int lens) const
{
    // With load() both branches are plain doubles; index 4 gives 0.0 without touching the array.
    return IsLens(lens) ? m_dLensMagnification[lens].load() : 0.0;
}

int CHardnessDevicePropertiesBase::GetIndenterType(int indenter) const
{
    return IsIndenter(indenter) ? m_nIndenterType[indenter].load() : 0;
}

int CHardnessDevicePropertiesBase::GetTestForceUnit() const
{
    return m_nTestForceUnit;
}

int CHardnessDevicePropertiesBase::GetDelay() const
{
    return m_nDelay;
}

double CHardnessDevicePropertiesBase::GetCurrentTestForce() const
{
    return m_dCurrentTestForce;
}

std::vector<double>* CHardnessDevicePropertiesBase::GetTestForceArrayPtr()
{
    return &m_arrTestForce;
}

int CHardnessDevicePropertiesBase::GetCurrentIllumination() const
{
    return m_nCurrentIllumination;
}
