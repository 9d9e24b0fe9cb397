#pragma once
// CEngineCastingMeasureObject: how a selected object reaches the constructed
// measurements and the alignments, in source arrays in selection order. It is
// the draw side of the object: measured shapes, constructed measurements,
// alignment objects and plain drawn lines (which the line-distance tool hands
// to the distance) all convert to it by an ordinary upcast. The kinds call only
// its draw-side operations (type, points, manager); a source's results are
// reached through CEngineMeasureManager::GetMeasureObjectBase and then
// CEngineMeasureCombineManager::GetMeasureObjectBase, which know where each
// kind keeps its measurement side.

#include "Engine/Draw/EngineDrawObjectBase.h"

using CEngineCastingMeasureObject = CEngineDrawObjectBase;
