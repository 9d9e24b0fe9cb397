#pragma once
// Makes the process's calibration store hold one set, "Microscope", with one
// node, "100x", of u micrometres per pixel in x and y for pictures of any
// size, and makes that node current; or makes a set without nodes current,
// so that there is no current node. True when done.

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Calibration/EngineCalibrationNode.h"
#include "Engine/Calibration/EngineCalibrationSet.h"

namespace KyTest {

inline bool UseCurrentCalibration(double u)
{
    CEngineCalibrationNode node;
    node.SetMagnification(L"100x");
    node.SetUPPX(u);
    node.SetUPPY(u);
    CEngineCalibrationSet set;
    set.SetName(L"Microscope");
    set.AddNode(node);
    CEngineCalibrationManager* store = EngineCalibrationManager();
    store->RemoveAll();
    store->Add(set);
    return store->SetActiveCablirationSet(L"Microscope") == 1 &&
           store->SetActiveCalibrationMagnification(L"100x") == 1;
}

inline bool UseNoCurrentCalibration()
{
    CEngineCalibrationSet empty;
    empty.SetName(L"Uncalibrated");
    CEngineCalibrationManager* store = EngineCalibrationManager();
    store->RemoveAll();
    store->Add(empty);
    return store->SetActiveCablirationSet(L"Uncalibrated") == 1 && store->GetCurrentCalibrationNode() == nullptr;
}

} // namespace KyTest
