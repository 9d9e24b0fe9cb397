/*
 * Keeps the virtual destructor's one definition here, outside the header.
 */
#include "Engine/Draw/EngineOffsetManager.h"

CEngineOffsetManager::~CEngineOffsetManager() = default;
