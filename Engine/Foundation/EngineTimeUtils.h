#pragma once
// CEngineTimeUtils: a stopwatch on the steady clock. StartTime takes the start,
// EndTime the end (again as often as wanted, from the same start); the counts
// are nanoseconds and the frequency is their number per second.

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>

class ENGINE_API CEngineTimeUtils
{
public:
    CEngineTimeUtils() = default;
    CEngineTimeUtils(const CEngineTimeUtils&) = default;
    CEngineTimeUtils& operator=(const CEngineTimeUtils&) = default;
    virtual ~CEngineTimeUtils();

    void StartTime();
    void EndTime();
    // Seconds from the start to the end; 0 before the first StartTime.
    double GetDuringTime() const;
    // Shows the elapsed seconds in an OK message box owned by the active window.
    void ShowTime() const;

    // Counts as the counter gives them; 0 until first read.
    int64_t m_startCount = 0;
    int64_t m_endCount = 0;
    int64_t m_frequency = 0;
};
