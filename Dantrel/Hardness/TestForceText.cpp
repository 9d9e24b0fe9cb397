/*
 * Converts forces between grams-force and the unit shown, and between numbers and entry texts.
 * EntryText chains the conversion, the number text and the unit name; EntryNumber reads back only
 * the number, still in the shown unit, so ToGramsForce has to follow to get the stored form.
 */
#include "Dantrel/Hardness/TestForceText.h"

#include "Dantrel/HardnessDevicePropertiesBase.h"
#include "Dantrel/ReplyText.h"
#include "Platform/Text/KyText.h"

namespace TestForceText {

namespace {

using P = CHardnessDevicePropertiesBase;

// Standard gravity: one gram-force is 9.80665 mN, and one kilogram-force is 9.80665 N.
constexpr double kGravity = 9.80665;

} // namespace

QString UnitName(int unit)
{
    switch (unit) {
    case P::kUnitMilliNewton:
        return QStringLiteral("mN");
    case P::kUnitGramForce:
        return QStringLiteral("gf");
    case P::kUnitNewton:
        return QStringLiteral("N");
    case P::kUnitKilogramForce:
        return QStringLiteral("kgf");
    default:
        return {};
    }
}

double FromGramsForce(double gramsForce, int unit)
{
    switch (unit) {
    case P::kUnitMilliNewton:
        return gramsForce * kGravity;
    case P::kUnitNewton:
        // Goes through kilograms-force: 500 gf is 0.5 kgf, which gives 4.903325 N.
        return gramsForce / 1000 * kGravity;
    case P::kUnitKilogramForce:
        return gramsForce / 1000;
    default:
        return gramsForce;
    }
}

double ToGramsForce(double value, int unit)
{
    switch (unit) {
    case P::kUnitMilliNewton:
        return value / kGravity;
    case P::kUnitNewton:
        return value / kGravity * 1000;
    case P::kUnitKilogramForce:
        return value * 1000;
    default:
        return value;
    }
}

QString NumberText(double value)
{
    std::string text = KyText::Format("%.14f", value);
    // The fixed decimals make this loop stop at the point at the latest, so 100 keeps its own
    // zeros and ends as "100".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return QString::fromStdString(text);
}

QString EntryText(double gramsForce, int unit)
{
    return NumberText(FromGramsForce(gramsForce, unit)) + QLatin1Char(' ') + UnitName(unit);
}

double EntryNumber(const QString& text)
{
    return ReplyText::ReadNumber(text.toStdWString());
}

} // namespace TestForceText
