#pragma once
// The readings of the calibration store that drawing needs, in one place: the
// active node's scale, the current length unit, unit conversion and the active
// set's camera angle. Unit codes: -1 pixels, 0 nm, 1 um, 2 mm, 3 cm, 4 m, 5 km,
// 6 mil, 7 inch, 8 ft, 9 yd, 10 mile.

namespace DrawCalibration {

// Whether a calibration node is active.
bool HasCurrentNode();
// Micrometres per image pixel of the active node for a frame of that size; 0
// without an active node.
double MicrometresPerPixel(int width, int height);
// The unit in which lengths are shown.
int CurrentUnit();
// The value converted between two units through micrometres; 1.0 when either
// unit is pixels, the value itself when both are equal.
double ConvertUnit(double value, int fromUnit, int toUnit);
// Current units per image pixel of a frame of that size; 1.0 without an active
// node or when its scale is not positive and finite.
double UnitsPerPixel(int width, int height);
// The camera angle of the active calibration set in degrees; 0 without one.
double ActiveCameraAngle();

} // namespace DrawCalibration
