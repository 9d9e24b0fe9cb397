// The grain-size program's settings: defaults, copies and the archive of
// class version 2, which an older archive leaves untouched.

#include "Engine/Program/EngineProgramGrainsize.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Each of the ten values differs from the one ExpectDefaults checks, so a setter, copy or archive
// field that is dropped shows up in ExpectChanged.
CEngineProgramGrainsize Changed()
{
    CEngineProgramGrainsize program;
    program.SetMethod(1);
    program.SetInterceptPattern(2);
    program.SetInterceptPatternSize(75);
    program.SetInterceptLineCount(12);
    program.SetInterceptCircleCount(4);
    program.SetBoundaryType(1);
    program.SetSensitivityType(2);
    program.SetStandard(3);
    // 12.5 and -0.25 are exact in binary, so plain equality still holds after the trip through
    // decimal text.
    program.SetPlanimetricSmooth(12.5);
    program.SetPlanimetricTolerance(-0.25);
    return program;
}

void ExpectChanged(const CEngineProgramGrainsize& program)
{
    EXPECT_EQ(program.GetMethod(), 1);
    EXPECT_EQ(program.GetInterceptPattern(), 2);
    EXPECT_EQ(program.GetInterceptPatternSize(), 75);
    EXPECT_EQ(program.GetInterceptLineCount(), 12);
    EXPECT_EQ(program.GetInterceptCircleCount(), 4);
    EXPECT_EQ(program.GetBoundaryType(), 1);
    EXPECT_EQ(program.GetSensitivityType(), 2);
    EXPECT_EQ(program.GetStandard(), 3);
    EXPECT_EQ(program.GetPlanimetricSmooth(), 12.5);
    EXPECT_EQ(program.GetPlanimetricTolerance(), -0.25);
}

void ExpectDefaults(const CEngineProgramGrainsize& program)
{
    EXPECT_EQ(program.GetMethod(), 0);
    EXPECT_EQ(program.GetInterceptPattern(), 0);
    EXPECT_EQ(program.GetInterceptPatternSize(), 90);
    EXPECT_EQ(program.GetInterceptLineCount(), 10);
    EXPECT_EQ(program.GetInterceptCircleCount(), 3);
    EXPECT_EQ(program.GetBoundaryType(), 0);
    EXPECT_EQ(program.GetSensitivityType(), 1);
    EXPECT_EQ(program.GetStandard(), 0);
    EXPECT_EQ(program.GetPlanimetricSmooth(), 20.0);
    EXPECT_EQ(program.GetPlanimetricTolerance(), 10.0);
}

} // namespace

TEST(EngineProgramGrainsizeTest, SettingsStartAtTheirDefaultsAndCopiesTakeThemAll)
{
    ExpectDefaults(CEngineProgramGrainsize());
    const CEngineProgramGrainsize changed = Changed();
    ExpectChanged(CEngineProgramGrainsize(changed));
    CEngineProgramGrainsize assigned;
    assigned = changed;
    ExpectChanged(assigned);
    // The reset starts from an object whose ten settings are all changed, so a setting it skipped
    // would fail here.
    assigned.DefaultProperty();
    ExpectDefaults(assigned);
}

TEST(EngineProgramGrainsizeTest, TheArchiveHoldsEightIntegersThenTwoDoubles)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    // Without the folder the write has to create it, and a file left from earlier cannot satisfy
    // the comparison.
    fs::remove_all(appData / "Program");
    EXPECT_EQ(Changed().WriteProperty(nullptr), 1);
    EXPECT_EQ(KyTest::ReadFile(appData / "Program" / "Grainsize"),
              "22 serialization::archive 12 0 2 1 2 75 12 4 1 2 3 "
              "1.25000000000000000e+001 -2.50000000000000000e-001\r\n");
    CEngineProgramGrainsize read;
    EXPECT_EQ(read.ReadProperty(nullptr), 1);
    ExpectChanged(read);

    // Class version 1 holds no field: the settings stay as they are.
    KyTest::WriteFile(appData / "Older", "22 serialization::archive 12 0 1\r\n");
    // The object still holds the changed values, so a read that first reset it to defaults would
    // be noticed.
    EXPECT_EQ(read.ReadProperty(L"Older"), 1);
    ExpectChanged(read);

    // The first text stops after three of the eight integers. Keeping what was read so far would
    // leave the method at 1, where the default is 0.
    for (const std::string damaged : {"22 serialization::archive 12 0 2 1 2 75\r\n", "grain size\r\n", ""}) {
        KyTest::WriteFile(appData / "Damaged", damaged);
        CEngineProgramGrainsize program = Changed();
        // The result is 1 here as well, so it does not tell a damaged archive from a good one.
        EXPECT_EQ(program.ReadProperty(L"Damaged"), 1);
        ExpectDefaults(program);
    }
    CEngineProgramGrainsize missing = Changed();
    EXPECT_EQ(missing.ReadProperty(L"Missing"), 1);
    ExpectDefaults(missing);
}
