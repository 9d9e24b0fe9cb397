#pragma once
// Test forces as the hardness settings page and its test-force dialog show
// them: a number text, a blank and the unit's name ("25 gf"). Forces are held
// in grams-force; unit codes 1 mN, 2 gf, 3 N, 4 kgf, any other code shows
// gf figures with an empty name.

#include "Dantrel/DantrelExport.h"

#include <QString>

namespace TestForceText {

DANTREL_API QString UnitName(int unit);
DANTREL_API double FromGramsForce(double gramsForce, int unit);
DANTREL_API double ToGramsForce(double value, int unit);
// "%.14lf" in the classic locale, then the trailing zeros and a trailing
// point removed: 10 gives "10", 0.05 gives "0.05".
DANTREL_API QString NumberText(double value);
// The entry of a force in grams-force, shown in the unit.
DANTREL_API QString EntryText(double gramsForce, int unit);
// The number an entry text begins with, read up to the first character that
// cannot continue it; 0 when there is none.
DANTREL_API double EntryNumber(const QString& text);

} // namespace TestForceText
