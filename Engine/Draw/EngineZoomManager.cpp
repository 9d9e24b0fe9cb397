/*
 * Holds the virtual destructor's only definition, outside the header.
 */
#include "Engine/Draw/EngineZoomManager.h"

CEngineZoomManager::~CEngineZoomManager() = default;
