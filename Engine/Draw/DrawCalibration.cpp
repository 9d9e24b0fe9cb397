#include "Engine/Draw/DrawCalibration.h"

#include <iterator>

namespace {

// Micrometres per unit, by unit code from 0.
constexpr double kMicrometresPerUnit[] = {0.001,   1.0,      1000.0,   10000.0,  1000000.0, 1000000000.0,
                                          25.4,    25400.0,  304800.0, 914400.0, 1.609344e9};

double MicrometresOf(int unit)
{
    if (unit < 0 || unit >= static_cast<int>(std::size(kMicrometresPerUnit)))
        return 1.0;
    return kMicrometresPerUnit[unit];
}

} // namespace

namespace DrawCalibration {

// Nothing is calibrated until the calibration store is in place: no node and
// lengths in pixels, as a fresh store starts.
bool HasCurrentNode()
{
    return false;
}

double MicrometresPerPixel(int, int)
{
    return 0.0;
}

int CurrentUnit()
{
    return -1;
}

double ActiveCameraAngle()
{
    return 0.0;
}

double ConvertUnit(double value, int fromUnit, int toUnit)
{
    if (fromUnit < 0 || toUnit < 0)
        return 1.0;
    if (fromUnit == toUnit)
        return value;
    return value * MicrometresOf(fromUnit) / MicrometresOf(toUnit);
}

double UnitsPerPixel(int width, int height)
{
    if (!HasCurrentNode())
        return 1.0;
    return ConvertUnit(MicrometresPerPixel(width, height), 1, CurrentUnit());
}

} // namespace DrawCalibration
