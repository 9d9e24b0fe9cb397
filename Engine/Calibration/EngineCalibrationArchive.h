#pragma once
// The stored forms of the calibration store: class version 2 for the store,
// 0 for its sets and nodes, whose texts go through the string wrapper and whose
// lists go through the array wrapper. Each class's serialize is defined in its
// own source and made there for the engine's two archive classes.

#include "Engine/Calibration/EngineCalibrationNode.h"
#include "Engine/Calibration/EngineCalibrationSet.h"
#include "Engine/Foundation/Archive/KyArchiveReader.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/Archive/KyArchiveWriter.h"

#include <boost/serialization/version.hpp>

class CEngineCalibrationManager;

BOOST_CLASS_VERSION(CEngineCalibrationNode, 0)
BOOST_CLASS_VERSION(CEngineCalibrationSet, 0)
BOOST_CLASS_VERSION(CEngineCalibrationManager, 2)

#define KY_CALIBRATION_ARCHIVE_INSTANCES(Class)                                                               \
    template void Class::serialize<KyArchive::TextWriter>(KyArchive::TextWriter&, const unsigned int);        \
    template void Class::serialize<KyArchive::TextReader>(KyArchive::TextReader&, const unsigned int);
