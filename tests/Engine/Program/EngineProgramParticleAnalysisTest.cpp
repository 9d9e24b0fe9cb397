// The particle-analysis program: its settings and their archive (the file's
// bytes, damaged and missing files), and its run on hand-made pictures:
// refused input, cleaning, labelling, size, border and result filters, and
// the classification of every particle of the manager.

#include "Engine/Measure/EngineMeasureObjectPoint.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"
#include "tests/Engine/EngineSettingsTestSupport.h"
#include "tests/Engine/Program/ParticleScene.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using ParticleTest::Particle;
using ParticleTest::Scene;
using Program = CEngineProgramParticleAnalysis;

// --- settings and archive ----------------------------------------------------

void ExpectDefaults(const Program& program)
{
    // The filters are not checked here: going back to the defaults leaves them alone, so each test
    // compares them with what it had set. The floats can be compared exactly because both sides
    // are the same constants.
    EXPECT_EQ(program.IsFillHoles(), 0);
    EXPECT_EQ(program.IsCleanBorder(), 0);
    EXPECT_EQ(program.Is8Neighbors(), 0);
    EXPECT_EQ(program.GetMinObjectSize(), 16);
    EXPECT_EQ(program.GetObjectColor(), KyColorFromRgb(43, 87, 154));
    EXPECT_EQ(program.GetContourColor(), KyColorFromRgb(173, 255, 47));
    EXPECT_EQ(program.GetObjectTransparency(), 0.9f);
    EXPECT_EQ(program.GetClassificationItem(), 0);
    EXPECT_EQ(program.GetClassificationCount(), 2);
    EXPECT_EQ(program.IsClassificationManualRange(), 0);
    EXPECT_EQ(program.IsClassificationManualColor(), 0);
    EXPECT_EQ(program.GetClassificationManualRangeType(), 0);
    EXPECT_TRUE(program.GetSettings().percentThresholds.empty());
    EXPECT_TRUE(program.GetSettings().absoluteThresholds.empty());
    EXPECT_TRUE(program.GetSettings().classColors.empty());
    EXPECT_EQ(program.IsRangeEasyModeBright(), 0);
}

// Changes at least one setting of each stored kind: an int, the float, an array of doubles, the
// colour array and both maps. The lower map has two entries and the upper one, so a mix-up of the
// two shows. kFilledFile spells out these settings, so a change here has to be made there as well.
Program Filled()
{
    Program program;
    program.SetFillHoles(1);
    program.SetMinOjbectSize(5);
    program.SetObjectTransparency(0.5f);
    program.SetClassificationItem(3);
    program.GetClassificationManualRangePercentArray()->assign({50, 150});
    program.GetClassificationManualColorArray()->push_back(KyColorFromRgb(255, 0, 0));
    program.GetClassificationManualColorArray()->push_back(KyColorFromRgb(0, 0, 255, 0.5f));
    (*program.GetFilterLower())[101] = 10;
    (*program.GetFilterLower())[118] = 2.5;
    (*program.GetFilterUpper())[121] = 90;
    return program;
}

// The record's preamble, four ints, the colour's preamble and two colours,
// the float, five ints, the wrapped double arrays (count, element version),
// the wrapped colour array, the int, the wrapped maps (count, element version
// 0, no bucket count) with their entries' preamble, keys in order.
const std::string kDefaultFile = "22 serialization::archive 12 0 1 0 0 0 16 "
                                 "0 0 1.68627456e-001 3.41176480e-001 6.03921592e-001 1.00000000e+000 "
                                 "6.78431392e-001 1.00000000e+000 1.84313729e-001 1.00000000e+000 "
                                 "8.99999976e-001 0 2 0 0 0 "
                                 "0 0 0 0 0 0 0 0 0 0 0 0 0 "
                                 "0 0 0 0 0 0 0 0\r\n";
// Floats carry nine significant digits and doubles seventeen, enough to read back the same value.
// Colour channels are fractions of 255: the object colour's red is 43 / 255 = 0.168627456. The
// archive writes a class's preamble where the class first appears: the lower map has "0 0" before
// key 101, while the upper map goes from count 1 and version 0 straight to key 121.
const std::string kFilledFile = "22 serialization::archive 12 0 1 1 0 0 5 "
                                "0 0 1.68627456e-001 3.41176480e-001 6.03921592e-001 1.00000000e+000 "
                                "6.78431392e-001 1.00000000e+000 1.84313729e-001 1.00000000e+000 "
                                "5.00000000e-001 3 2 0 0 0 "
                                "0 0 2 0 5.00000000000000000e+001 1.50000000000000000e+002 0 0 "
                                "0 0 0 0 2 0 1.00000000e+000 0.00000000e+000 0.00000000e+000 1.00000000e+000 "
                                "0.00000000e+000 0.00000000e+000 1.00000000e+000 5.00000000e-001 0 "
                                "0 0 0 0 2 0 0 0 101 1.00000000000000000e+001 118 2.50000000000000000e+000 "
                                "1 0 121 9.00000000000000000e+001\r\n";

TEST(EngineProgramParticleAnalysisTest, AFreshProgramHasItsDefaultsAndWritesThemToTheProgramFolder)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    // With the folder gone, the write below has to create it.
    fs::remove_all(appData / "Program");
    Program program;
    ExpectDefaults(program);
    EXPECT_TRUE(program.FilterLower().empty());
    EXPECT_EQ(program.GetSelectedObjAnimateStep(nullptr), 0);
    // A null path stands for the program's own file, Program/ParticleAnalysis in the application
    // data folder.
    EXPECT_EQ(program.WriteProperty(nullptr), 1);
    EXPECT_EQ(KyTest::ReadFile(appData / "Program" / "ParticleAnalysis"), kDefaultFile);
}

TEST(EngineProgramParticleAnalysisTest, EveryStoredSettingIsWrittenInItsFormAndReadBack)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    fs::create_directories(appData / "Program");
    // The path is relative to the application data folder, and its backslash separates folder and
    // file.
    ASSERT_EQ(Filled().WriteProperty(L"Program\\Filled"), 1);
    EXPECT_EQ(KyTest::ReadFile(appData / "Program" / "Filled"), kFilledFile);

    Program read;
    EXPECT_EQ(read.ReadProperty(L"Program\\Filled"), 1);
    const Program::Settings& s = read.GetSettings();
    // A named object, because a reference to the settings of a temporary could dangle by the time
    // of the comparisons.
    const Program filled = Filled();
    const Program::Settings& expected = filled.GetSettings();
    EXPECT_EQ(s.fillHoles, 1);
    EXPECT_EQ(s.minObjectSize, 5);
    EXPECT_EQ(s.objectTransparency, 0.5f);
    EXPECT_EQ(s.classificationItem, 3);
    EXPECT_EQ(s.percentThresholds, expected.percentThresholds);
    EXPECT_EQ(s.classColors, expected.classColors);
    EXPECT_EQ(s.filterLower, expected.filterLower);
    EXPECT_EQ(s.filterUpper, expected.filterUpper);
    EXPECT_EQ(s.objectColor, expected.objectColor);
}

TEST(EngineProgramParticleAnalysisTest, AMissingOrDamagedArchiveRestoresTheDefaultsAndKeepsTheFiltersOfBefore)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    fs::create_directories(appData / "Program");
    std::vector<std::string> damaged = KyTest::TruncatedCopies(kFilledFile);
    // Cut inside the filters: the lower map half read.
    damaged.push_back(kFilledFile.substr(0, kFilledFile.find(" 118 ")));
    damaged.push_back(kFilledFile.substr(0, kFilledFile.find(" 121 ")));
    damaged.push_back("not an archive\r\n");
    // A filter count far beyond what the file holds.
    std::string huge = kFilledFile;
    // The pattern is 17 characters long, the length replaced. Its third number is the lower map's
    // entry count, 2. A reader that made room for 4000000000 entries up front could run out of
    // memory before it met the end of the file.
    huge.replace(huge.find(" 0 0 2 0 0 0 101 "), 17, " 0 0 4000000000 0 0 0 101 ");
    damaged.push_back(huge);
    for (const std::string& bytes : damaged) {
        KyTest::WriteFile(appData / "Program" / "Damaged", bytes);
        // The filters set here differ from the file's: 105 against 101 and 118, and an empty upper
        // map against 121. Entries taken over before the damage is met would show. In the copy cut
        // before 121 the lower map is complete, and still the old one must stay, so the two maps
        // are taken over together or not at all.
        Program program = Filled();
        (*program.GetFilterLower()) = {{105, 1.0}};
        program.GetFilterUpper()->clear();
        // The result is 1 for damaged files too, so a caller cannot tell from it that the defaults
        // were restored.
        EXPECT_EQ(program.ReadProperty(L"Program\\Damaged"), 1) << bytes;
        ExpectDefaults(program);
        EXPECT_EQ(program.FilterLower(), (std::map<int, double>{{105, 1.0}})) << bytes;
        EXPECT_TRUE(program.FilterUpper().empty()) << bytes;
    }
    Program missing = Filled();
    EXPECT_EQ(missing.ReadProperty(L"Program\\Missing"), 1);
    ExpectDefaults(missing);
    EXPECT_EQ(missing.FilterLower().size(), 2u);
}

TEST(EngineProgramParticleAnalysisTest, AStoredVersionZeroReadsNoField)
{
    const fs::path appData = KyTest::UseTemporaryAppData();
    fs::create_directories(appData / "Program");
    // The last number is the stored version, and the file ends right after it. Unlike a truncated
    // file this is a complete read, so nothing falls back to the defaults: the minimum size stays
    // at Filled's 5 and does not become 16.
    KyTest::WriteFile(appData / "Program" / "Old", "22 serialization::archive 12 0 0\r\n");
    Program program = Filled();
    EXPECT_EQ(program.ReadProperty(L"Program\\Old"), 1);
    EXPECT_EQ(program.GetMinObjectSize(), 5);
    EXPECT_EQ(program.GetSettings().percentThresholds.size(), 2u);
}

TEST(EngineProgramParticleAnalysisTest, DefaultPropertyKeepsTheFiltersAndTheAnimationSteps)
{
    QWidget view;
    Program program = Filled();
    // The step belongs to a view, so the same widget has to be given when it is read back.
    program.SetSelectedObjAnimateStep(&view, 40);
    program.DefaultProperty();
    ExpectDefaults(program);
    EXPECT_EQ(program.FilterLower().size(), 2u);
    EXPECT_EQ(program.FilterUpper().size(), 1u);
    EXPECT_EQ(program.GetSelectedObjAnimateStep(&view), 40);

    // A copy takes settings and steps.
    Program copy(Filled());
    // `copy` starts from its own Filled(), where no step was set, so the 40 found below comes from
    // the assignment.
    copy = program;
    EXPECT_EQ(copy.GetSelectedObjAnimateStep(&view), 40);
    EXPECT_EQ(copy.FilterLower().size(), 2u);
}

// --- the run -----------------------------------------------------------------

TEST(EngineProgramParticleAnalysisTest, RefusedInputReturnsZeroAndChangesNothing)
{
    Scene scene(20, 10);
    scene.Rectangle(2, 2, 5, 5);
    scene.Set(8, 2, 0);
    scene.program.SetFillHoles(1);
    // A run works in the caller's buffer, for example when it erases border particles. The
    // snapshot shows that a refusal comes before the first write.
    const std::vector<uint8_t> before = scene.buffer;
    CKyImage other;
    other.Create(20, 11, 24, 0);
    CKyImage empty;
    CKyPoint3DArray none;
    auto& p = scene.program;
    uint8_t* b = scene.buffer.data();
    // Each call spoils one thing: source, buffer or manager is null, a side is zero or negative,
    // the given height 9 differs from the picture's 10, the picture is 20 by 11 for a size of 20
    // by 10, or the picture was never created.
    EXPECT_EQ(p.DoRun(nullptr, b, 20, 10, 0, 0, 0, 0, none, &scene.manager), 0);
    EXPECT_EQ(p.DoRun(&scene.source, nullptr, 20, 10, 0, 0, 0, 0, none, &scene.manager), 0);
    EXPECT_EQ(p.DoRun(&scene.source, b, 20, 10, 0, 0, 0, 0, none, nullptr), 0);
    EXPECT_EQ(p.DoRun(&scene.source, b, 0, 10, 0, 0, 0, 0, none, &scene.manager), 0);
    EXPECT_EQ(p.DoRun(&scene.source, b, 20, -1, 0, 0, 0, 0, none, &scene.manager), 0);
    EXPECT_EQ(p.DoRun(&scene.source, b, 20, 9, 0, 0, 0, 0, none, &scene.manager), 0) << "another size";
    EXPECT_EQ(p.DoRun(&other, b, 20, 10, 0, 0, 0, 0, none, &scene.manager), 0);
    EXPECT_EQ(p.DoRun(&empty, b, 20, 10, 0, 0, 0, 0, none, &scene.manager), 0);
    EXPECT_EQ(scene.buffer, before);
    EXPECT_EQ(scene.Count(), 0);
}

TEST(EngineProgramParticleAnalysisTest, ParticlesComeInRasterOrderOfTheirFirstPixel)
{
    Scene scene(30, 20);
    scene.Rectangle(20, 2, 22, 4);
    scene.Rectangle(2, 3, 4, 9);
    scene.Rectangle(10, 3, 11, 3);
    // The scan goes row by row: (20, 2) comes before (2, 3) although it lies further right, and
    // within row 3 column 2 comes before column 10. The third particle has two pixels, so this
    // scene must run with a minimum size below the default 16.
    ASSERT_EQ(scene.Run(), 1);
    ASSERT_EQ(scene.Count(), 3);
    EXPECT_EQ(scene.At(0).GetBoundRect(), CKyRect(20, 2, 22, 4));
    EXPECT_EQ(scene.At(1).GetBoundRect(), CKyRect(2, 3, 4, 9));
    EXPECT_EQ(scene.At(2).GetBoundRect(), CKyRect(10, 3, 11, 3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.At(i).GetStatus(), CEngineDrawObjectBase::kStatusComplete);
        EXPECT_EQ(scene.At(i).GetParentManager(), &scene.manager);
        EXPECT_EQ(scene.At(i).GetSourceImage(), &scene.source);
        EXPECT_EQ(scene.At(i).GetResultsCounts(), 39);
        EXPECT_EQ(scene.At(i).GetGroup(), nullptr);
    }
    // The mask of the second: its box, 255 on its pixels.
    const unsigned char* mask = scene.At(1).GetPixelBuffer();
    // Corners are inclusive, so columns 2 to 4 and rows 3 to 9 make a box of 3 by 7. Its 21 bytes
    // are read in one go, without padding between the rows.
    for (int i = 0; i < 3 * 7; ++i)
        EXPECT_EQ(mask[i], 255);
}

TEST(EngineProgramParticleAnalysisTest, EmptyBufferMakesNothing)
{
    Scene scene(16, 16);
    // With an item set, the run has a value to classify by but no particle that has it. That is
    // still a success, not a refusal.
    scene.program.SetClassificationItem(1);
    EXPECT_EQ(scene.Run(), 1);
    EXPECT_EQ(scene.Count(), 0);
}

TEST(EngineProgramParticleAnalysisTest, ConnectivityDecidesWhetherDiagonalPixelsAreOneParticle)
{
    for (const int eight : {0, 1}) {
        Scene scene(10, 10);
        scene.program.Set8Neighbors(eight);
        // The three pixels touch at their corners alone, which joins them with eight neighbours
        // but not with four.
        scene.Set(3, 3);
        scene.Set(4, 4);
        scene.Set(5, 5);
        ASSERT_EQ(scene.Run(), 1);
        EXPECT_EQ(scene.Count(), eight ? 1 : 3);
    }
}

TEST(EngineProgramParticleAnalysisTest, AParticleOfTheMinimumSizeStaysAndOneSmallerGoes)
{
    Scene scene(30, 10);
    scene.program.SetMinOjbectSize(5);
    scene.Rectangle(2, 2, 6, 2);   // 5
    scene.Rectangle(10, 2, 13, 2); // 4
    ASSERT_EQ(scene.Run(), 1);
    ASSERT_EQ(scene.Count(), 1);
    // Result 101 is the area in pixels: columns 2 to 6 of one row give 5, equal to the minimum.
    EXPECT_EQ(scene.Result(0, 101), 5);
}

TEST(EngineProgramParticleAnalysisTest, CleanBorderDropsParticlesOnThePictureBorderAndUnderBorderPoints)
{
    for (const int clean : {0, 1}) {
        Scene scene(30, 20);
        scene.program.SetCleanBorder(clean);
        scene.Rectangle(5, 0, 7, 3);   // one row in the first row
        scene.Rectangle(12, 5, 15, 8); // under a border point
        scene.Rectangle(20, 5, 22, 8); // free
        // The point falls within columns 12 to 15 and rows 5 to 8. Its coordinates need not be
        // whole numbers, and one point is enough to remove the whole particle.
        scene.borderPoints.Add(CKyPoint3D(13.9, 6.2, 0));
        ASSERT_EQ(scene.Run(), 1);
        EXPECT_EQ(scene.Count(), clean ? 1 : 3) << clean;
        if (clean) {
            EXPECT_EQ(scene.At(0).GetBoundRect(), CKyRect(20, 5, 22, 8));
            EXPECT_EQ(scene.Value(13, 6), 0) << "erased in the buffer";
        }
    }
}

TEST(EngineProgramParticleAnalysisTest, BorderPointsOffThePictureOrNotFiniteEraseNothing)
{
    Scene scene(20, 20);
    scene.program.SetCleanBorder(1);
    scene.Rectangle(5, 5, 9, 9);
    // Converting NaN, an infinity or 1e300 to an integer is undefined in C++, so such points have
    // to be sorted out before they become pixel positions. Each bad coordinate is paired with a 6,
    // which lies inside the particle's 5 to 9, so the bad one alone keeps the point off it. Column
    // 20 is the first one past the picture, and (2, 2) is on the picture but on background.
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const CKyPoint3D& point :
         {CKyPoint3D(NAN, 6, 0), CKyPoint3D(6, inf, 0), CKyPoint3D(-inf, 6, 0), CKyPoint3D(1e300, 6, 0),
          CKyPoint3D(6, -1e300, 0), CKyPoint3D(20, 6, 0), CKyPoint3D(6, -1.5, 0), CKyPoint3D(2, 2, 0)})
        scene.borderPoints.Add(point);
    ASSERT_EQ(scene.Run(), 1);
    EXPECT_EQ(scene.Count(), 1);
}

TEST(EngineProgramParticleAnalysisTest, FillingHolesMakesARingADiscAndLeavesTheBackgroundOpenToTheBorder)
{
    for (const int fill : {0, 1}) {
        Scene scene(40, 40);
        scene.program.SetFillHoles(fill);
        scene.Disc(20, 20, 12);
        // The last argument is the value written, so 0 punches a hole of radius 5, which is 81
        // pixels.
        scene.Disc(20, 20, 5, 0);
        // A bay open to the picture border is no hole, nor the space between
        // two particles.
        scene.Rectangle(0, 0, 6, 6);
        // Clears columns 0 to 3 in rows 2 and 3, which is 8 of the square's 49 pixels. The gap
        // reaches column 0, the picture's edge, so filling must not close it, and the area stays
        // 41 in both passes.
        scene.Rectangle(0, 2, 3, 3, 0);
        // Another non-zero value is foreground too.
        scene.Rectangle(35, 35, 37, 37, 127);
        ASSERT_EQ(scene.Run(), 1);
        ASSERT_EQ(scene.Count(), 3);
        // Result 108 takes in the disc with its hole in both passes, so it serves as the
        // reference: the area equals it when the hole is filled and is 81 less when not. Results
        // 105 and 106 are the area and the number of holes. The disc is particle 1 because the
        // square starts in row 0 and the disc in row 8.
        const int disc = static_cast<int>(scene.Result(1, 108));
        EXPECT_EQ(scene.Result(1, 105), fill ? 0 : 81) << fill;
        EXPECT_EQ(scene.Result(1, 106), fill ? 0 : 1) << fill;
        EXPECT_EQ(scene.Result(1, 101), fill ? disc : disc - 81) << fill;
        EXPECT_EQ(scene.Result(0, 101), 49 - 8) << fill;
        EXPECT_EQ(scene.Result(2, 101), 9) << fill;
    }
}

TEST(EngineProgramParticleAnalysisTest, SeparationCutsTouchingDiscsAlongTheirNeck)
{
    for (const int separate : {0, 1}) {
        Scene scene(60, 40);
        // The centres are 20 apart and the radius is 10, so the discs share the single pixel (28,
        // 20). That is enough to make them one particle until they are separated.
        scene.Disc(18, 20, 10);
        scene.Disc(38, 20, 10);
        ASSERT_EQ(scene.Run(0, separate, 10, 2.0), 1);
        EXPECT_EQ(scene.Count(), separate ? 2 : 1) << separate;
    }
}

TEST(EngineProgramParticleAnalysisTest, FiltersRejectParticlesOutsideTheirBounds)
{
    // NAN marks a bound that is not set. No entry is made for it, as the two maps are independent
    // and an id may have a lower bound, an upper bound or both.
    struct Case
    {
        const char* what;
        int id;
        double lower;
        double upper;
        std::set<int> kept; // areas
    };
    const Case cases[] = {
        {"lower area 10", 101, 10, NAN, {10, 30}},
        {"upper area 10", 101, NAN, 10, {9, 10}},
        {"width 3 to 10", 113, 3, 10, {9, 10}},
        {"no filter", 0, NAN, NAN, {9, 10, 30}},
    };
    // Bounds are inclusive: the bar of area 10 passes both a lower and an upper limit of 10. The
    // last bar has area 30 but is 15 wide, so the limit on item 113, the width, rejects it as
    // well. The three areas differ, so a set of areas is enough to name the bars that were kept.
    for (const Case& c : cases) {
        Scene scene(50, 10);
        scene.Rectangle(2, 2, 10, 2);  // 9
        scene.Rectangle(14, 2, 23, 2); // 10
        scene.Rectangle(27, 2, 41, 3); // 30, 15 wide
        if (!std::isnan(c.lower))
            (*scene.program.GetFilterLower())[c.id] = c.lower;
        if (!std::isnan(c.upper))
            (*scene.program.GetFilterUpper())[c.id] = c.upper;
        ASSERT_EQ(scene.Run(), 1);
        std::set<int> kept;
        for (int i = 0; i < scene.Count(); ++i)
            kept.insert(static_cast<int>(scene.Result(i, 101)));
        EXPECT_EQ(kept, c.kept) << c.what;
    }
}

// --- classification ----------------------------------------------------------

// Horizontal bars of the given lengths, one per row pair, classified by area.
struct BarScene : Scene
{
    // Bar i lies in row 1 + 2 * i, with an empty row before the next one, so bars do not join even
    // with eight neighbours. Raster order is then the order of `lengths`, and At(i) is bar i in a
    // first run.
    explicit BarScene(const std::vector<int>& lengths) : Scene(60, 2 * static_cast<int>(lengths.size()) + 2)
    {
        Bars(lengths);
        program.SetClassificationItem(1);
    }
    // Draws into the buffer without clearing it. A bar of length n runs from column 1 to column n,
    // so its area is n, and n may be at most 59 in a picture 60 wide. A later set must not have
    // more bars than the scene was built for.
    void Bars(const std::vector<int>& lengths)
    {
        for (std::size_t i = 0; i < lengths.size(); ++i)
            Rectangle(1, 1 + 2 * static_cast<int>(i), lengths[i], 1 + 2 * static_cast<int>(i));
    }
    // A null group stays null through the cast, and Classes relies on that to write "-".
    CEngineProgramBaseGroupNode* Group(int index)
    {
        return static_cast<CEngineProgramBaseGroupNode*>(At(index).GetGroup());
    }
    // The class of each particle by its group's name, "-" for none.
    std::vector<std::wstring> Classes()
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < Count(); ++i)
            names.push_back(Group(i) ? Group(i)->GetName() : L"-");
        return names;
    }
};

TEST(EngineProgramParticleAnalysisTest, PercentageThresholdsArePercentagesOfTheRunsMean)
{
    // The mean area is (4 + 5 + 21) / 3 = 10, so 50 and 150 percent become the limits 5 and 15.
    // The bar of 5 lies exactly on the first limit and belongs to the class above it.
    BarScene scene({4, 5, 21});
    scene.program.SetClassificationCount(3);
    scene.program.SetClassificationManualRange(1);
    scene.program.GetClassificationManualRangePercentArray()->assign({50, 150});
    ASSERT_EQ(scene.Run(), 1);
    EXPECT_EQ(scene.Classes(), (std::vector<std::wstring>{L"그룹 1", L"그룹 2", L"그룹 3"}));
    for (int i = 0; i < 3; ++i) {
        // The group does not carry the limits that formed its class: its description is empty and
        // both bounds stay 0.
        EXPECT_EQ(scene.Group(i)->GetDescription(), L"");
        EXPECT_EQ(scene.Group(i)->GetLower(), 0);
        EXPECT_EQ(scene.Group(i)->GetUpper(), 0);
        // 36 characters is the length of a UUID with hyphens and without braces.
        EXPECT_EQ(scene.Group(i)->GetUID().size(), 36u);
    }
    EXPECT_NE(scene.Group(0)->GetUID(), scene.Group(1)->GetUID());
}

TEST(EngineProgramParticleAnalysisTest, AbsoluteThresholdsBeyondTheClassesLeaveTheGroupAsItWas)
{
    BarScene scene({4, 7, 12, 20});
    scene.program.SetClassificationCount(2);
    scene.program.SetClassificationManualRange(1);
    scene.program.SetClassificationManualRangeType(Program::kAbsoluteRange);
    // Three limits cut the values into four ranges, but there are two classes. 4 and 7 fall into
    // the first two ranges; 12 and 20 fall into the third and fourth, which have no class, so
    // these new particles stay without a group.
    scene.program.GetClassificationManualRangeAbsoluteArray()->assign({5, 10, 15});
    ASSERT_EQ(scene.Run(), 1);
    EXPECT_EQ(scene.Classes(), (std::vector<std::wstring>{L"그룹 1", L"그룹 2", L"-", L"-"}));
}

TEST(EngineProgramParticleAnalysisTest, KMeansBoundariesSplitTheRunsValues)
{
    BarScene scene({4, 5, 6, 40, 41, 42});
    // No manual range is set, so the boundary comes from the values themselves: 4 to 6 on one
    // side, 40 to 42 on the other.
    scene.program.SetClassificationCount(2);
    ASSERT_EQ(scene.Run(), 1);
    EXPECT_EQ(scene.Classes(),
              (std::vector<std::wstring>{L"그룹 1", L"그룹 1", L"그룹 1", L"그룹 2", L"그룹 2", L"그룹 2"}));
    EXPECT_EQ(scene.Group(0)->GetUID(), scene.Group(2)->GetUID()) << "copies of one class";
    EXPECT_EQ(scene.Group(0)->GetColor(), scene.Group(1)->GetColor());
    EXPECT_NE(scene.Group(0), scene.Group(1)) << "each particle owns its copy";
}

TEST(EngineProgramParticleAnalysisTest, ManualColoursRepeatWhenThereAreMoreClasses)
{
    BarScene scene({4, 5, 21});
    scene.program.SetClassificationCount(3);
    scene.program.SetClassificationManualRange(1);
    scene.program.GetClassificationManualRangePercentArray()->assign({50, 150});
    scene.program.SetClassificationManualColor(1);
    scene.program.GetClassificationManualColorArray()->assign(
        {KyColorFromRgb(255, 128, 0), KyColorFromRgb(1, 2, 3)});
    ASSERT_EQ(scene.Run(), 1);
    // The group holds its colour with red in the lowest byte: 255, 128, 0 becomes 0x000080FF. With
    // two colours for three classes, the third class starts again at the first colour.
    EXPECT_EQ(scene.Group(0)->GetColor(), 0x000080FFu);
    EXPECT_EQ(scene.Group(1)->GetColor(), 0x00030201u);
    EXPECT_EQ(scene.Group(2)->GetColor(), 0x000080FFu);
}

TEST(EngineProgramParticleAnalysisTest, ClassificationNeedsAnItemMoreThanOneClassAndMoreThanOneObject)
{
    // Each case breaks one of the three conditions and meets the other two.
    struct Case
    {
        const char* what;
        int item;
        int count;
        std::vector<int> bars;
    };
    for (const Case& c :
         {Case{"no item", 0, 2, {4, 40}}, Case{"one class", 1, 1, {4, 40}}, Case{"one object", 1, 2, {4}}}) {
        BarScene scene(c.bars);
        scene.program.SetClassificationItem(c.item);
        scene.program.SetClassificationCount(c.count);
        ASSERT_EQ(scene.Run(), 1);
        for (int i = 0; i < scene.Count(); ++i)
            EXPECT_EQ(scene.At(i).GetGroup(), nullptr) << c.what;
    }
}

TEST(EngineProgramParticleAnalysisTest, ASecondRunClassifiesTheEarlierParticlesAgain)
{
    BarScene scene({4, 40});
    scene.program.SetClassificationCount(2);
    ASSERT_EQ(scene.Run(), 1);
    ASSERT_EQ(scene.Count(), 2);
    // Kept as a string of its own, since the second run gives this particle another group.
    const std::wstring first = scene.Group(0)->GetUID();

    // Drawn once, then regrouped by the second run: the next draw rebuilds.
    QImage target(60, 10, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&target);
        scene.At(0).Draw(painter, 1.0, CKyPoint3D(0, 0, 0), 0.0, 0);
    }
    // Drawing has built the particle's bitmap, so the flag found set at the end must come from the
    // second run.
    EXPECT_EQ(scene.At(0).IsBitmapDirty(), 0);

    // Without this the first two bars would still be in the buffer and would be found again as new
    // particles.
    std::fill(scene.buffer.begin(), scene.buffer.end(), 0);
    scene.Bars({10, 12});
    ASSERT_EQ(scene.Run(), 1);
    ASSERT_EQ(scene.Count(), 4);
    // The second run's values 10 and 12 give the boundary 12: the earlier 4
    // goes with 10 and the earlier 40 with 12.
    EXPECT_EQ(scene.Classes(), (std::vector<std::wstring>{L"그룹 1", L"그룹 2", L"그룹 1", L"그룹 2"}));
    // Each run makes its classes anew: particle 0 is in the first class both times, yet under
    // another id. It now shares that id with particle 2, which the second run found.
    EXPECT_NE(scene.Group(0)->GetUID(), first);
    EXPECT_EQ(scene.Group(0)->GetUID(), scene.Group(2)->GetUID());
    EXPECT_EQ(scene.At(0).IsBitmapDirty(), 1);
}

TEST(EngineProgramParticleAnalysisTest, WithoutRunValuesEveryParticleGetsTheFirstClass)
{
    for (const int manual : {0, 1}) {
        BarScene scene({4, 40});
        scene.program.SetClassificationCount(2);
        ASSERT_EQ(scene.Run(), 1);
        // The second particle has to start outside the first class, otherwise its move there after
        // the empty run would prove nothing.
        ASSERT_EQ(scene.Group(1)->GetName(), L"그룹 2");
        // A second run that finds nothing: no mean, no k-means values.
        scene.program.SetClassificationManualRange(manual);
        scene.program.GetClassificationManualRangePercentArray()->assign({50});
        std::fill(scene.buffer.begin(), scene.buffer.end(), 0);
        // A run that finds no particle still classifies those already in the manager, and it
        // reports success.
        ASSERT_EQ(scene.Run(), 1);
        EXPECT_EQ(scene.Classes(), (std::vector<std::wstring>{L"그룹 1", L"그룹 1"})) << manual;
    }
}

TEST(EngineProgramParticleAnalysisTest, ObjectsOfOtherKindsInTheManagerAreLeftAlone)
{
    BarScene scene({4, 40});
    auto* point = new CEngineMeasureObjectPoint();
    CKyPoint3D at(1, 1, 0);
    point->AddPoint(at);
    point->Completion();
    // Added before the run, the point takes index 0, and the two particles follow at 1 and 2.
    scene.manager.AddObject(point);
    scene.program.SetClassificationCount(2);
    ASSERT_EQ(scene.Run(), 1);
    ASSERT_EQ(scene.Count(), 3);
    // Index 0 is fetched through the base class because the object there is not a particle. The
    // checks that follow show the same object with its type and its one point unchanged.
    CEngineDrawObjectBase* first = nullptr;
    scene.manager.GetObjectW(0, first);
    EXPECT_EQ(first, point);
    EXPECT_EQ(point->GetType(), 1001);
    EXPECT_EQ(point->GetPointCount(), 1);
    for (int i = 1; i < 3; ++i)
        EXPECT_NE(scene.At(i).GetGroup(), nullptr);
}

} // namespace
