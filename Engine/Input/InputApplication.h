#pragma once
// The process's application manager, which the input tools read for the
// cursor kind and the input properties; std::invalid_argument without one.

#include "Engine/Foundation/EngineApplicationManager.h"

#include <stdexcept>

inline CEngineApplicationManager& InputApplication()
{
    CEngineApplicationManager* application = EngineApplicationManager();
    if (application == nullptr)
        throw std::invalid_argument("the engine's application manager is not available");
    return *application;
}
