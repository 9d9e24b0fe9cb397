#pragma once
// CEngineProgramAnimateSteps: the selection animation step of each view, for
// the programs whose selected objects blink (cast iron, particle analysis),
// which derive from it. The host sets a view's step; the programs' objects read
// it for the parent view of their object manager while they draw. A view
// without an entry has step 0. The map has its own lock, since drawing may run
// on another thread than the host's timer.

#include "Engine/Foundation/EngineExport.h"

#include <map>
#include <mutex>

class QWidget;

class ENGINE_API CEngineProgramAnimateSteps
{
public:
    int GetSelectedObjAnimateStep(QWidget* view) const;
    // Stores or replaces the step of the view.
    void SetSelectedObjAnimateStep(QWidget* view, int step);

protected:
    CEngineProgramAnimateSteps() = default;
    CEngineProgramAnimateSteps(const CEngineProgramAnimateSteps& other);
    CEngineProgramAnimateSteps& operator=(const CEngineProgramAnimateSteps& other);
    ~CEngineProgramAnimateSteps() = default;

private:
    mutable std::mutex m_stepsMutex;
    std::map<QWidget*, int> m_steps;
};
