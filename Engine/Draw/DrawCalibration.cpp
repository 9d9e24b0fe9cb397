/*
 * Answers drawing's questions about scale, units and camera angle by asking the engine's
 * calibration store afresh on each call; nothing is cached here. The readings go through Store,
 * which throws when there is no store, while a missing active node is an ordinary case with a
 * neutral result.
 */
#include "Engine/Draw/DrawCalibration.h"

#include "Engine/Calibration/EngineCalibrationManager.h"

#include <cmath>
#include <stdexcept>

namespace {

CEngineCalibrationManager& Store()
{
    CEngineCalibrationManager* store = EngineCalibrationManager();
    if (store == nullptr)
        throw std::invalid_argument("the engine's calibration store is not available");
    return *store;
}

} // namespace

namespace DrawCalibration {

bool HasCurrentNode()
{
    return Store().GetCurrentCalibrationNode() != nullptr;
}

double MicrometresPerPixel(int width, int height)
{
    const CEngineCalibrationNode* node = Store().GetCurrentCalibrationNode();
    return node ? node->GetUPP(width, height) : 0.0;
}

int CurrentUnit()
{
    return Store().GetCurUnit();
}

double ActiveCameraAngle()
{
    CEngineCalibrationManager& store = Store();
    CEngineCalibrationSet set;
    store.GetSet(store.GetActiveCalibrationSet().c_str(), set);
    return set.GetCameraAngle();
}

double ConvertUnit(double value, int fromUnit, int toUnit)
{
    return CEngineCalibrationManager::GetConvertUnit(value, fromUnit, toUnit);
}

double UnitsPerPixel(int width, int height)
{
    const CEngineCalibrationNode* node = Store().GetCurrentCalibrationNode();
    if (node == nullptr)
        return 1.0;
    // A node without a usable scale counts as none, as the scale bar takes it:
    // callers divide by this.
    const double micrometres = node->GetUPP(width, height);
    // Written as a negated comparison so that NaN, which compares false with everything, is caught
    // too.
    if (!(micrometres > 0.0) || !std::isfinite(micrometres))
        return 1.0;
    // At 0.5 micrometres per pixel with millimetres as the current unit this gives 0.0005; with
    // pixels as the unit the conversion itself yields 1.0.
    const double units = ConvertUnit(micrometres, CEngineCalibrationManager::kMicrometre, CurrentUnit());
    return units > 0.0 && std::isfinite(units) ? units : 1.0;
}

} // namespace DrawCalibration
