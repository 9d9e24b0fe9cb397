/*
 * Keeps one animation step per view in a map, and each access holds the mutex of the object whose
 * map it touches.
 */
#include "Engine/Program/EngineProgramAnimateSteps.h"

CEngineProgramAnimateSteps::CEngineProgramAnimateSteps(const CEngineProgramAnimateSteps& other)
{
    std::lock_guard lock(other.m_stepsMutex);
    m_steps = other.m_steps;
}

CEngineProgramAnimateSteps& CEngineProgramAnimateSteps::operator=(const CEngineProgramAnimateSteps& other)
{
    if (this != &other) {
        // Both mutexes are taken together without risk of deadlock when a = b and b = a run at
        // once.
        std::scoped_lock lock(m_stepsMutex, other.m_stepsMutex);
        m_steps = other.m_steps;
    }
    return *this;
}

int CEngineProgramAnimateSteps::GetSelectedObjAnimateStep(QWidget* view) const
{
    std::lock_guard lock(m_stepsMutex);
    const auto found = m_steps.find(view);
    return found == m_steps.end() ? 0 : found->second;
}

void CEngineProgramAnimateSteps::SetSelectedObjAnimateStep(QWidget* view, int step)
{
    std::lock_guard lock(m_stepsMutex);
    m_steps.insert_or_assign(view, step);
}
