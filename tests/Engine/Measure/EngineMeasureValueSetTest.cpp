/*
 * Checks how a stored measurement result turns into the number and the text that are shown. A
 * value set keeps a raw number with its type, radius sense, visibility and owner, and applies
 * calibration, unit, view alignment and angle settings on each read. These settings come from
 * managers shared by the whole application, so a test sets them before it reads, and the scoped
 * calibration and alignment objects have to live until the last read. The owner matters where a
 * value depends on more than its own number, such as the image size or a point's other coordinate.
 */
#include "Engine/Measure/EngineMeasureValueSet.h"

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <gtest/gtest.h>
#include <iomanip>
#include <optional>
#include <string>

using DrawTest::ScopedCalibration;
using MeasureTest::KindObject;
using MeasureTest::ScopedAlignment;

namespace {

constexpr int kPx = -1;
constexpr int kUm = 1;
constexpr int kMm = 2;
constexpr int kCm = 3;
constexpr int kInch = 7;

// Without an owner a value has no image size and no second coordinate to turn with. Visibility
// keeps its initial 0.
CEngineMeasureValueSet Value(int type, double raw, CEngineDrawObjectBase* owner = nullptr,
                             int radiusType = CEngineMeasureValueSet::kRadiusCounterClockwise)
{
    CEngineMeasureValueSet value;
    value.SetResultType(type);
    value.SetDoubleValue(raw);
    value.SetRadiusType(radiusType);
    value.SetOwnerObject(owner);
    return value;
}

CEngineApplicationManager& Application()
{
    return *EngineApplicationManager();
}

// One value read in a unit under a calibration node (none for upp 0), as
// value and as text.
struct TextCase
{
    int type;
    double raw;
    double upp;
    int unit;
    int decimals;
    int symbol;
    // Nonzero puts a plus before positive numbers and before zero, as in +0.
    int sign;
    // Nonzero asks for the conversion. With 0 the number stays raw, while the symbol still follows
    // the unit.
    int apply;
    double value;
    const wchar_t* text;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << "type " << c.type << " raw " << c.raw << " upp " << c.upp << " unit " << c.unit;
}

class ValueSetTexts : public testing::TestWithParam<TextCase>
{
};

// An area takes the factor twice: 1e6 square pixels at 2 um are 1e6 * 0.002 * 0.002 = 4 square mm.
// A length takes it once, and Z skips the pixel scale, so 1500 um give 1.5 mm. Halves round away
// from zero: without decimals 2.5 and -2.5 become 3 and -3. A value that rounds to zero loses its
// minus, as -0.4 does.
TEST_P(ValueSetTexts, ValueAndTextInTheCurrentUnit)
{
    const TextCase& c = GetParam();
    // Optional, so that the node is made for some rows only and still lives until both reads
    // below. A local inside the branch would be gone by then.
    std::optional<ScopedCalibration> calibration;
    if (c.upp > 0)
        calibration.emplace(c.upp, c.unit);
    else
        EngineCalibrationManager()->SetCurUnit(c.unit);
    const CEngineMeasureValueSet value = Value(c.type, c.raw);
    EXPECT_NEAR(value.GetDoubleValue(c.apply, nullptr), c.value, 1e-12);
    EXPECT_EQ(value.GetDoubleString(c.symbol, c.decimals, c.sign, c.apply, nullptr), std::wstring(c.text));
}

// Hand-computed: the factor is upp micrometres in the unit (mm 1000, cm 10000,
// inch 25400 um), squared for areas; Z is in micrometres already.
INSTANTIATE_TEST_SUITE_P(HandTable, ValueSetTexts,
                         testing::Values(
                             // The symbol follows the unit even with nothing converted.
                             TextCase{4, 2.0006, 0, kMm, 3, 1, 0, 1, 2.0006, L"2.001 mm"},
                             TextCase{4, 2.5, 0, kPx, 0, 0, 0, 1, 2.5, L"3"},
                             TextCase{4, -2.5, 0, kPx, 0, 0, 0, 1, -2.5, L"-3"},
                             TextCase{4, 0.0, 0, kPx, 0, 0, 1, 1, 0.0, L"+0"},
                             TextCase{4, -0.4, 0, kPx, 0, 0, 0, 1, -0.4, L"0"},
                             // The blank goes before an empty symbol too.
                             TextCase{1, 12.0, 0, kPx, 3, 1, 0, 1, 12.0, L"12.000 "},
                             TextCase{12, 1e6, 2.0, kMm, 3, 1, 0, 1, 4.0, L"4.000 mm\u00B2"},
                             TextCase{105, 1e6, 2.0, kMm, 2, 1, 0, 1, 4.0, L"4.00 "},
                             TextCase{4, 100.0, 2.5, kMm, 3, 1, 0, 1, 0.25, L"0.250 mm"},
                             TextCase{4, 100.0, 2.5, kUm, 2, 1, 0, 1, 250.0, L"250.00 um"},
                             TextCase{9, 1000.0, 25.4, kInch, 4, 1, 1, 1, 1.0, L"+1.0000 inch"},
                             TextCase{2, -50.0, 2.0, kMm, 3, 1, 1, 1, -0.1, L"-0.100 "},
                             TextCase{20, 10.0, 2.0, kMm, 3, 1, 0, 1, 0.02, L"0.020 mm"},
                             TextCase{8, 0.0004, 0, kMm, 3, 0, 0, 1, 0.0004, L"0.000"},
                             TextCase{3, 1500.0, 2.0, kMm, 3, 1, 0, 1, 1.5, L"1.500 "},
                             TextCase{14, 1500.0, 2.0, kCm, 2, 1, 0, 1, 0.15, L"0.15 cm"},
                             // Never converted, or not asked to, or in pixels.
                             TextCase{13, 7.5, 2.0, kMm, 3, 1, 0, 1, 7.5, L"7.500 "},
                             TextCase{30, 55.25, 2.0, kMm, 1, 1, 0, 1, 55.25, L"55.3 %"},
                             TextCase{102, 50.0, 2.0, kMm, 2, 0, 0, 1, 50.0, L"50.00"},
                             TextCase{4, 100.0, 2.0, kMm, 3, 1, 0, 0, 100.0, L"100.000 mm"},
                             TextCase{8, 10.0, 2.0, kPx, 3, 1, 0, 1, 10.0, L"10.000 px"},
                             TextCase{7, 45.5, 2.0, kMm, 3, 1, 0, 1, 45.5, L"45.500 \u00B0"}));

TEST(EngineMeasureValueSetTest, LengthsUseTheNodeScaleForTheOwnersImageSize)
{
    // Calibrated on 1000 x 1000 at 1 um/px; the owner's frame is 500 x 500.
    ScopedCalibration calibration(1.0, kUm, 0.0, 1000, 1000);
    CEngineObjectManager manager;
    // Half the calibrated width and height, so each of these pixels covers 2 um: a length of 10
    // reads 20, an area of 10 reads 10 * 2 * 2 = 40.
    manager.SetImgWidth(500);
    manager.SetImgHeight(500);
    CEngineDrawObjectPoint owner;
    owner.SetParentManager(&manager);
    EXPECT_DOUBLE_EQ(Value(4, 10.0, &owner).GetDoubleValue(1, nullptr), 20.0);
    EXPECT_DOUBLE_EQ(Value(12, 10.0, &owner).GetDoubleValue(1, nullptr), 40.0);
    // Without an owner (or a manager) the frame size is 0 x 0: the node's own scale.
    EXPECT_DOUBLE_EQ(Value(4, 10.0).GetDoubleValue(1, nullptr), 10.0);
    CEngineDrawObjectPoint lone;
    EXPECT_DOUBLE_EQ(Value(4, 10.0, &lone).GetDoubleValue(1, nullptr), 10.0);
}

struct AngleCase
{
    double raw;
    int radiusType;
    // Direction 0 turns angles of sense 1, direction 1 those of sense 2, and sense 3 is turned by
    // neither.
    int direction;
    // A turned angle is 360 minus the raw one and isn't reduced further: 0 becomes 360 and 360
    // becomes 0.
    double shown;
};

void PrintTo(const AngleCase& c, std::ostream* os)
{
    *os << c.raw << " sense " << c.radiusType << " direction " << c.direction;
}

class ValueSetAngles : public testing::TestWithParam<AngleCase>
{
};

TEST_P(ValueSetAngles, AnglesFollowTheAngleDirectionByTheirSense)
{
    const AngleCase& c = GetParam();
    Application().SetAngleDirection(c.direction);
    // Calibration never touches an angle, asked or not.
    ScopedCalibration calibration(2.0, kMm);
    // Both types take the same turn whatever the conversion flag says, since it depends on the
    // angle settings and not on calibration.
    for (int type : {7, 121}) {
        const CEngineMeasureValueSet value = Value(type, c.raw, nullptr, c.radiusType);
        EXPECT_DOUBLE_EQ(value.GetDoubleValue(1, nullptr), c.shown) << type;
        EXPECT_DOUBLE_EQ(value.GetDoubleValue(0, nullptr), c.shown) << type;
    }
    // The Feret angle of a shape is never turned.
    EXPECT_DOUBLE_EQ(Value(29, c.raw, nullptr, c.radiusType).GetDoubleValue(1, nullptr), c.raw);
}

INSTANTIATE_TEST_SUITE_P(Senses, ValueSetAngles,
                         testing::Values(AngleCase{90.0, 1, 0, 270.0}, AngleCase{0.0, 1, 0, 360.0},
                                         AngleCase{360.0, 1, 0, 0.0}, AngleCase{90.0, 1, 1, 90.0},
                                         AngleCase{90.0, 2, 1, 270.0}, AngleCase{90.0, 2, 0, 90.0},
                                         AngleCase{90.0, 3, 0, 90.0}, AngleCase{90.0, 3, 1, 90.0}));

// Raw angles are in decimal degrees; the decimals apply to the seconds alone.
struct DmsCase
{
    int type;
    double raw;
    int decimals;
    const wchar_t* text;
};

// Twelve digits, because the default six would print 30.99999999 as 31 and hide what the row is
// about.
void PrintTo(const DmsCase& c, std::ostream* os)
{
    *os << "type " << c.type << " " << std::setprecision(12) << c.raw;
}

class ValueSetDegreesMinutesSeconds : public testing::TestWithParam<DmsCase>
{
};

TEST_P(ValueSetDegreesMinutesSeconds, AnglesAsDegreesMinutesSeconds)
{
    const DmsCase& c = GetParam();
    // Angle type 1 selects this text form. The direction isn't set here, and the texts of types 7
    // and 121 hold only while it is 1, as these values have sense 1.
    Application().SetAngleType(1);
    EngineCalibrationManager()->SetCurUnit(kMm);
    // Symbol and sign flags are ignored.
    EXPECT_EQ(Value(c.type, c.raw).GetDoubleString(1, c.decimals, 1, 1, nullptr), std::wstring(c.text));
}

INSTANTIATE_TEST_SUITE_P(Texts, ValueSetDegreesMinutesSeconds,
                         testing::Values(DmsCase{7, 30.5, 3, L"30\u00B0 30\u2032 0.000\u2033"},
                                         DmsCase{29, 12.25, 0, L"12\u00B0 15\u2032 0\u2033"},
                                         DmsCase{121, 1.0 + 1.0 / 60 + 1.5 / 3600, 1,
                                                 L"1\u00B0 1\u2032 1.5\u2033"},
                                         // The minus goes before the magnitude's text, not into a floor.
                                         DmsCase{7, -30.5, 3, L"-30\u00B0 30\u2032 0.000\u2033"},
                                         // Seconds that round to 60 carry into minutes and degrees.
                                         DmsCase{7, 30.99999999, 3, L"31\u00B0 0\u2032 0.000\u2033"},
                                         DmsCase{7, -30.99999999, 3, L"-31\u00B0 0\u2032 0.000\u2033"},
                                         DmsCase{29, 359.9999999, 2, L"360\u00B0 0\u2032 0.00\u2033"},
                                         DmsCase{7, -0.0000001, 3, L"0\u00B0 0\u2032 0.000\u2033"}));

TEST(EngineMeasureValueSetTest, DegreesMinutesSecondsShowTheTurnedAngle)
{
    Application().SetAngleType(1);
    Application().SetAngleDirection(0);
    // The turn comes before the split: 360 - 30.5 = 329.5, which reads as 329 degrees 30 minutes.
    // It happens although the conversion flag is 0.
    EXPECT_EQ(Value(7, 30.5).GetDoubleString(0, 3, 0, 0, nullptr), L"329\u00B0 30\u2032 0.000\u2033");
    // Other types keep their numbers.
    EXPECT_EQ(Value(4, 30.5).GetDoubleString(0, 3, 0, 0, nullptr), L"30.500");
}

// One coordinate can't be turned alone, so the read needs both from the owner. Seen from the
// origin (100, 100), the point (100, 200) lies at (0, 100), and the quarter turn makes it (100,
// 0); (130, 200) lies at (30, 100) and becomes (100, -30).
TEST(EngineMeasureValueSetTest, PointCoordinatesTurnIntoTheAlignment)
{
    // At 1 um/px in um the factor is 1.
    ScopedCalibration calibration(1.0, kUm);
    // Only the address matters, as the key under which the alignment is found.
    int view = 0;
    ScopedAlignment alignment(&view, 90.0, {100, 100, 0}, {100, 100, 0});
    auto point = MeasureTest::Make<CEngineMeasureObjectPoint>({{100, 200, 0}});
    CEngineMeasureValueSet x;
    CEngineMeasureValueSet y;
    ASSERT_TRUE(point->GetResultValue(1, x));
    ASSERT_TRUE(point->GetResultValue(2, y));
    EXPECT_NEAR(x.GetDoubleValue(1, &view), 100.0, 1e-9);
    EXPECT_NEAR(y.GetDoubleValue(1, &view), 0.0, 1e-9);

    auto other = MeasureTest::Make<CEngineMeasureObjectPoint>({{130, 200, 0}});
    ASSERT_TRUE(other->GetResultValue(1, x));
    ASSERT_TRUE(other->GetResultValue(2, y));
    EXPECT_NEAR(x.GetDoubleValue(1, &view), 100.0, 1e-9);
    EXPECT_NEAR(y.GetDoubleValue(1, &view), -30.0, 1e-9);
    // Only a conversion moves values into the alignment.
    EXPECT_DOUBLE_EQ(x.GetDoubleValue(0, &view), 130.0);
    // An owner without a measurement interface leaves X unturned.
    CEngineDrawObjectPoint plain;
    EXPECT_DOUBLE_EQ(Value(1, 130.0, &plain).GetDoubleValue(1, &view), 130.0);
}

TEST(EngineMeasureValueSetTest, AnUnturnedAlignmentOnlyMovesTheOrigin)
{
    ScopedCalibration calibration(2.0, kUm);
    int view = 0;
    // An angle this small counts as none. Turning by it would shift X by about 5e-9, which the
    // exact comparisons below would catch; they expect just (130 - 100) * 2 = 60 and (200 - 50) *
    // 2 = 300.
    ScopedAlignment alignment(&view, 1e-9, {100, 50, 0}, {0, 0, 0});
    auto point = MeasureTest::Make<CEngineMeasureObjectPoint>({{130, 200, 0}});
    CEngineMeasureValueSet x;
    CEngineMeasureValueSet y;
    point->GetResultValue(1, x);
    point->GetResultValue(2, y);
    EXPECT_DOUBLE_EQ(x.GetDoubleValue(1, &view), 60.0);
    EXPECT_DOUBLE_EQ(y.GetDoubleValue(1, &view), 300.0);
    // Another view has no alignment; a null view stands for the first that has one.
    int otherView = 0;
    EXPECT_DOUBLE_EQ(x.GetDoubleValue(1, &otherView), 260.0);
    EXPECT_DOUBLE_EQ(x.GetDoubleValue(1, nullptr), 60.0);
    // Lengths other than X and Y are not moved.
    EXPECT_DOUBLE_EQ(Value(4, 10.0, point.get()).GetDoubleValue(1, &view), 20.0);
}

TEST(EngineMeasureValueSetTest, DifferencesOfALineTurnTheOtherWay)
{
    ScopedCalibration calibration(2.0, kUm);
    int view = 0;
    ScopedAlignment alignment(&view, 90.0, {0, 0, 0}, {0, 0, 0});
    // The line runs 10 pixels along X. After the quarter turn nothing of it is left along X, and Y
    // holds all of it, 10 * 2 = 20 um.
    auto line = MeasureTest::Make<CEngineMeasureObjectLine>({{0, 0, 0}, {10, 0, 0}});
    CEngineMeasureValueSet dx;
    CEngineMeasureValueSet dy;
    line->GetResultValue(5, dx);
    line->GetResultValue(6, dy);
    EXPECT_NEAR(dx.GetDoubleValue(1, &view), 0.0, 1e-9);
    EXPECT_NEAR(dy.GetDoubleValue(1, &view), 20.0, 1e-9);
    // Any other owner gives its first two vertices.
    CEngineDrawObjectPoint owner;
    // The pair that counts spans 5 pixels along Y and reads as 10 um along X. The third vertex
    // lies far off, so that taking it into account would give other numbers.
    for (CKyPoint3D p : {CKyPoint3D(0, 0, 0), CKyPoint3D(0, 5, 0), CKyPoint3D(99, 99, 0)})
        owner.AddPoint(p);
    EXPECT_NEAR(Value(5, 5.0, &owner).GetDoubleValue(1, &view), 10.0, 1e-9);
    EXPECT_NEAR(Value(6, 0.0, &owner).GetDoubleValue(1, &view), 0.0, 1e-9);
}

TEST(EngineMeasureValueSetTest, ZLosesTheAlignmentOriginOnEveryRead)
{
    ScopedCalibration calibration(2.0, kMm);
    int view = 0;
    ScopedAlignment alignment(&view, 30.0, {0, 0, 200}, {0, 0, 0});
    const CEngineMeasureValueSet z = Value(3, 500.0);
    // The origin's Z goes off first, in micrometres: 500 - 200 = 300 um, or 0.3 mm, with no part
    // for the pixel scale. The second read and the text show that the subtraction doesn't build up
    // in the stored value.
    EXPECT_DOUBLE_EQ(z.GetDoubleValue(1, &view), 0.3);
    EXPECT_DOUBLE_EQ(z.GetDoubleValue(1, &view), 0.3);
    EXPECT_EQ(z.GetDoubleString(0, 3, 0, 1, &view), L"0.300");
    // A Z distance is a difference: no origin.
    EXPECT_DOUBLE_EQ(Value(14, 500.0).GetDoubleValue(1, &view), 0.5);
}

TEST(EngineMeasureValueSetTest, AnglesLoseTheAlignmentAngleExceptOfAConstructedAngle)
{
    int view = 0;
    ScopedAlignment alignment(&view, 10.0, {0, 0, 0}, {0, 0, 0});
    EXPECT_DOUBLE_EQ(Value(7, 30.0).GetDoubleValue(0, &view), 20.0);
    EXPECT_DOUBLE_EQ(Value(121, 30.0).GetDoubleValue(1, &view), 20.0);
    KindObject constructedAngle(10004);
    // A value of sense 3 owned by type 10004 keeps its 30 when the axes turn, while one owned by
    // type 1002 loses the 10 degrees like a value without an owner.
    EXPECT_DOUBLE_EQ(Value(7, 30.0, &constructedAngle, 3).GetDoubleValue(0, &view), 30.0);
    KindObject line(1002);
    EXPECT_DOUBLE_EQ(Value(7, 30.0, &line).GetDoubleValue(0, &view), 20.0);
}

TEST(EngineMeasureValueSetTest, ComparisonLeavesOutTheOwner)
{
    CEngineDrawObjectPoint a;
    CEngineDrawObjectPoint b;
    const CEngineMeasureValueSet base = Value(4, 1.5, &a);
    EXPECT_TRUE(base == Value(4, 1.5, &b));
    EXPECT_FALSE(base != Value(4, 1.5, &b));
    CEngineMeasureValueSet visible = base;
    visible.SetVisible(1);
    // Each of these differs from base in one field: type, number, visibility or radius type. The
    // number is off by only 1e-7, so equality allows no such tolerance.
    for (const CEngineMeasureValueSet& other :
         {Value(5, 1.5, &a), Value(4, 1.5000001, &a), visible, Value(4, 1.5, &a, 2)}) {
        EXPECT_TRUE(base != other);
        EXPECT_FALSE(base == other);
    }
    const CEngineMeasureValueSet copy(base);
    EXPECT_EQ(copy.GetOwnerObject(), &a);
    EXPECT_TRUE(copy == base);
}

TEST(EngineMeasureValueSetTest, ANewValueSetHasTheDefaults)
{
    const CEngineMeasureValueSet value;
    EXPECT_EQ(value.GetResultType(), 0);
    EXPECT_EQ(value.IsVisible(), 0);
    EXPECT_EQ(value.GetRadiusType(), 1);
    EXPECT_EQ(value.GetOwnerObject(), nullptr);
    EXPECT_EQ(value.GetDoubleValue(1, nullptr), 0.0);
}

TEST(EngineMeasureValueSetTest, TypesThatCalibrationNeverConverts)
{
    // The range runs past the listed types at both ends, so numbers outside the list, such as -1
    // and 0, have to answer 0. A new type that must stay unscaled needs an entry here.
    for (int type = -1; type <= 145; ++type) {
        const bool never = type == 7 || type == 13 || type == 29 || type == 30 ||
                           (type >= 102 && type <= 104) || type == 106 || type == 107 || type == 109 ||
                           (type >= 115 && type <= 117) || type == 121 || type == 122 ||
                           (type >= 124 && type <= 139);
        EXPECT_EQ(Value(type, 0.0).IsCannotApplyCalibrationData(), never ? 1 : 0) << type;
    }
}

TEST(EngineMeasureValueSetTest, PrefixesFromTheLanguageLibrary)
{
    // A type without a text yields an empty string: 0, 31, 91 and 118, as well as 13. The other
    // texts must match the library's Korean entries exactly.
    const std::pair<int, const wchar_t*> cases[] = {{1, L"X"},
                                                    {2, L"Y"},
                                                    {3, L"Z"},
                                                    {4, L"거리"},
                                                    {5, L"거리차 X"},
                                                    {6, L"거리차 Y"},
                                                    {7, L"각도"},
                                                    {12, L"면적"},
                                                    {13, L""},
                                                    {14, L"Z축거리"},
                                                    {19, L"평면도"},
                                                    {20, L"장축 반지름"},
                                                    {23, L"단축 지름"},
                                                    {24, L"너비"},
                                                    {25, L"높이"},
                                                    {26, L"정방향경 최소"},
                                                    {30, L"정방향경 최대최소 비율(%)"},
                                                    {0, L""},
                                                    {31, L""},
                                                    {91, L""},
                                                    {118, L""}};
    for (const auto& [type, prefix] : cases)
        EXPECT_EQ(Value(type, 0.0).GetTypePrefix(), std::wstring(prefix)) << type;
}

TEST(EngineMeasureValueSetTest, SymbolsFollowTheCurrentUnitAlone)
{
    // No calibration node is set up, and lengths still get mm. Coordinates have no symbol, and
    // neither has angle type 121, unlike 7 and 29.
    EngineCalibrationManager()->SetCurUnit(kMm);
    const std::pair<int, const wchar_t*> cases[] = {
        {1, L""},       {3, L""},        {4, L"mm"},        {5, L"mm"}, {8, L"mm"}, {9, L"mm"},  {10, L""},
        {11, L"mm"},    {13, L""},       {14, L"mm"},       {15, L""},  {19, L""},  {20, L"mm"}, {28, L"mm"},
        {7, L"\u00B0"}, {29, L"\u00B0"}, {12, L"mm\u00B2"}, {30, L"%"}, {0, L""},   {31, L""},   {121, L""}};
    for (const auto& [type, symbol] : cases)
        EXPECT_EQ(Value(type, 0.0).GetTypeSymbol(), std::wstring(symbol)) << type;
    // The symbol is looked up at the call, so the switch shows at once; the area's symbol is the
    // unit's with a superscript two.
    EngineCalibrationManager()->SetCurUnit(kPx);
    EXPECT_EQ(Value(4, 0.0).GetTypeSymbol(), L"px");
    EXPECT_EQ(Value(12, 0.0).GetTypeSymbol(), L"px\u00B2");
}

} // namespace
