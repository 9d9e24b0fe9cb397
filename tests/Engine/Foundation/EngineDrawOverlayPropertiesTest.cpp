/*
 * Tests the overlay chart settings, mainly through a hand-written archive in which the stored
 * values differ from the defaults. ChangedFileBytes turns that text into the bytes found on disk;
 * the tests then read it, write it back and compare byte for byte, or cut it short and expect a
 * full return to the defaults. The remaining tests cover units shared by two dimensions, the
 * comparison operators, and missing files or null names.
 */
#include "Engine/Foundation/EngineDrawOverlayProperties.h"
#include "Platform/Text/KyText.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const wchar_t* kKey = L"OverlayChartProperty";

// Every one of the 50 stored values away from its default, the spare units
// (written as 7 and 8) included; strings and colours after their first
// occurrence carry no preamble.
const char* kChangedFile =
    "22 serialization::archive 12 0 1 "
    "1 2.50000000000000000e+001 3.50000000000000000e+001 2 3 6 7 4 9 0 0 7 Courier 1.20000000000000000e+001 "
    "0 0 1.00000000e+000 0.00000000e+000 0.00000000e+000 1.00000000e+000 2.00000000000000000e+000 "
    "0.00000000e+000 1.00000000e+000 0.00000000e+000 1.00000000e+000 3 "
    "1 0.00000000e+000 0.00000000e+000 1.00000000e+000 1.00000000e+000 3.00000000000000000e+000 "
    "1 5.00000000e-001 5.00000000e-001 5.00000000e-001 1.00000000e+000 4.00000000000000000e+000 "
    "7.50000000000000000e+001 1 8 "
    "1 2.50000000e-001 2.50000000e-001 2.50000000e-001 5.00000000e-001 5.00000000000000000e+000 "
    "6.00000000000000000e+001 7.00000000000000000e+001 7 2 9 "
    "1 1.00000000e+000 1.00000000e+000 0.00000000e+000 1.00000000e+000 6.00000000000000000e+000 "
    "8.00000000000000000e+001 9.00000000000000000e+001 8 4 3 2 "
    "1 1.00000000e+000 0.00000000e+000 1.00000000e+000 1.00000000e+000 7.00000000000000000e+000 "
    "6 Gulim한 1.40000000000000000e+001 0.00000000e+000 1.00000000e+000 1.00000000e+000 1.00000000e+000 "
    "3.00000000000000000e+001\n";

// The file as it lies on disk: code page 949 with CR LF line ends.
std::string ChangedFileBytes()
{
    std::string bytes;
    // The literal is UTF-8 while the file uses code page 949. The length 6 before "Gulim한" counts
    // characters, not bytes, so it holds in both encodings.
    for (const char c : KyText::ToCodePage949(KyText::FromUtf8(kChangedFile))) {
        // Testing single bytes after the conversion works because no second byte of a code page
        // 949 character equals a line feed.
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(c);
    }
    return bytes;
}

} // namespace

TEST(EngineDrawOverlayPropertiesTest, DefaultsShowNoChartAndAreWrittenInTheStoredForm)
{
    const auto folder = KyTest::UseTemporaryAppData();
    const CEngineDrawOverlayProperties set;
    // With flags of 0 or 1 the sum is 0 only if all six charts are off.
    EXPECT_EQ(set.IsScaleShow() + set.IsCrosshairsShow() + set.IsCircleShow() + set.IsRectangleShow() +
                  set.IsGridShow() + set.IsAngleShow(),
              0);
    EXPECT_EQ(set.WriteProperty(kKey), 1);
    EXPECT_EQ(KyTest::ReadFile(folder / "OverlayChartProperty"), KyTest::ExpectedDefaultFile("OverlayChartProperty"));
}

TEST(EngineDrawOverlayPropertiesTest, EveryFieldRoundTripsTheSpareUnitsIncluded)
{
    const auto folder = KyTest::UseTemporaryAppData();
    const std::string changed = ChangedFileBytes();
    KyTest::WriteFile(folder / "OverlayChartProperty", changed);

    CEngineDrawOverlayProperties set;
    ASSERT_EQ(set.ReadProperty(kKey), 1);
    EXPECT_EQ(set.IsScaleShow(), 1);
    EXPECT_EQ(set.GetScaleFontFace(), L"Courier");
    EXPECT_EQ(set.GetAngleFontFace(), L"Gulim한");
    // After the rectangle's two sizes the file holds the units 7 and 2. The first is the spare
    // one, and the getter gives the second; the grid's 8 and 4 work the same way.
    EXPECT_EQ(set.GetRectangleWidthUnit(), 2);
    EXPECT_EQ(set.GetGridHeightUnit(), 4);
    // This is the last value in the file, so a field skipped or read twice earlier would show up
    // here.
    EXPECT_EQ(set.GetAngleAngle(), 30.0);
    EXPECT_FALSE(set == CEngineDrawOverlayProperties());

    // Written back unchanged, the spare units in their places.
    ASSERT_EQ(set.WriteProperty(L"Copy"), 1);
    EXPECT_EQ(KyTest::ReadFile(folder / "Copy"), changed);
    CEngineDrawOverlayProperties copy;
    ASSERT_EQ(copy.ReadProperty(L"Copy"), 1);
    EXPECT_TRUE(copy == set);
}

TEST(EngineDrawOverlayPropertiesTest, RectangleAndGridHaveOneUnitForBothDimensions)
{
    CEngineDrawOverlayProperties set;
    // Set through one dimension and read through the other, once in each direction.
    set.SetRectangleWidthUnit(2);
    EXPECT_EQ(set.GetRectangleHeightUnit(), 2);
    set.SetGridHeightUnit(1);
    EXPECT_EQ(set.GetGridWidthUnit(), 1);
}

TEST(EngineDrawOverlayPropertiesTest, ComparisonSeesFontFaceCaseAndNaN)
{
    CEngineDrawOverlayProperties a;
    CEngineDrawOverlayProperties b;
    b.SetAngleFontFace(L"ARIAL");
    EXPECT_EQ(a == b, 0);
    EXPECT_EQ(a != b, 1);
    b = a;
    EXPECT_EQ(a == b, 1);
    // NaN is not equal to itself, so the set differs even from itself. A shortcut for comparing an
    // object with its own address would break this.
    b.SetCircleRadius(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(b == b, 0);
}

TEST(EngineDrawOverlayPropertiesTest, ArchiveCutAfterTheScaleGroupRestoresEveryDefault)
{
    const auto folder = KyTest::UseTemporaryAppData();
    const std::string changed = ChangedFileBytes();
    // The scale group ends with the decimal point 3.
    const std::size_t scaleEnd = changed.find(" 3 1 0.0");
    // Without a match, npos + 2 would wrap round to 1 and the test would quietly store a single
    // character.
    ASSERT_NE(scaleEnd, std::string::npos);
    // Adding 2 keeps the blank and the 3, so the cut falls exactly between the scale group and the
    // crosshairs group.
    KyTest::WriteFile(folder / "OverlayChartProperty", changed.substr(0, scaleEnd + 2));

    CEngineDrawOverlayProperties set;
    // Crosshairs come after the cut, so this flag shows that fields the reader never reached are
    // reset too.
    set.SetCrosshairsShow(1);
    EXPECT_EQ(set.ReadProperty(kKey), 1);
    EXPECT_TRUE(set == CEngineDrawOverlayProperties());

    for (const std::string& damaged : KyTest::TruncatedCopies(changed)) {
        KyTest::WriteFile(folder / "OverlayChartProperty", damaged);
        // The set is reused and is already at its defaults after each pass. Without this change a
        // read that did nothing would also pass.
        set.SetGridShow(1);
        EXPECT_EQ(set.ReadProperty(kKey), 1);
        EXPECT_TRUE(set == CEngineDrawOverlayProperties()) << damaged.size();
    }
}

TEST(EngineDrawOverlayPropertiesTest, MissingFileAndNullNames)
{
    const auto folder = KyTest::UseTemporaryAppData();
    CEngineDrawOverlayProperties set;
    set.SetScaleShow(1);
    EXPECT_EQ(set.ReadProperty(nullptr), 0);
    EXPECT_EQ(set.WriteProperty(nullptr), 0);
    EXPECT_EQ(set.IsScaleShow(), 1);
    // The refused write left no file behind, not even an empty one.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(set.ReadProperty(kKey), 1);
    EXPECT_TRUE(set == CEngineDrawOverlayProperties());
}
