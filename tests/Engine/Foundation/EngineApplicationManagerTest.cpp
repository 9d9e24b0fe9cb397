/*
 * Exercises the application-wide manager: folders derived from the solution and company names, its
 * settings archive, the display, overlay and result sets it owns, a random engine per thread, the
 * processor count and the cursor. The tests that touch files work below a temporary home, save or
 * place a file there, and then compare bytes or loaded values. Many of them use the shared manager
 * and expect default values or unset folders at the start, so state left by one test must not
 * reach the next. Saving needs the application-data folder to be known and to exist, whereas the
 * loads tried here return 1 even when there is nothing to read.
 */
#include "Engine/Foundation/EngineApplicationManager.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <sched.h>

#include <set>
#include <thread>

namespace {

// Per-user data folder below the temporary home. The manager's application-data path is expected
// under it as company, then solution.
std::filesystem::path DataHome()
{
    return KyTest::TemporaryHome() / ".local" / "share";
}

} // namespace

TEST(EngineApplicationManagerTest, SolutionNameCreatesBothFoldersAndReadsTheOwnArchive)
{
    const std::filesystem::path appData = DataHome() / "Corvane" / "Velkaro";
    // The archive has to be in place before SetSolutionName, because that call reads it. Its last
    // four numbers, 5 0 14 1, are the decimal point, angle direction, days before deletion and
    // angle type checked at the end.
    KyTest::WriteFile(appData / "EngineApplicationManager",
                      "22 serialization::archive 12 0 3 5 0 14 1\r\n");
    CEngineApplicationManager* manager = EngineApplicationManager();
    manager->SetSolutionName(L"Velkaro", L"Corvane");

    EXPECT_EQ(manager->GetSolutionName(), L"Velkaro");
    EXPECT_EQ(manager->GetCompanyName(), L"Corvane");
    EXPECT_EQ(KyFolders::ToPath(manager->GetAppDataPath()), appData);
    EXPECT_TRUE(std::filesystem::is_directory(appData));
    const std::filesystem::path documents = KyFolders::ToPath(manager->GetDocumentsPath());
    EXPECT_EQ(documents, KyFolders::ToPath(KyFolders::Documents()) / "Corvane" / "Velkaro");
    // Nothing in the test creates the documents folder, so its existence has to come from
    // SetSolutionName.
    EXPECT_TRUE(std::filesystem::is_directory(documents));
    EXPECT_EQ(manager->GetDecimalPoint(), 5);
    EXPECT_EQ(manager->GetAngleDirection(), 0);
    EXPECT_EQ(manager->GetDeleteFileDays(), 14);
    EXPECT_EQ(manager->GetAngleType(), 1);
}

TEST(EngineApplicationManagerTest, EmptySolutionNameOnlyStoresTheNames)
{
    CEngineApplicationManager manager;
    // Without a solution name no path is derived and no archive is looked for; the company name
    // alone must not leave a folder behind either.
    manager.SetSolutionName(L"", L"Corvane");
    EXPECT_EQ(manager.GetCompanyName(), L"Corvane");
    EXPECT_EQ(manager.GetAppDataPath(), L"");
    EXPECT_EQ(manager.GetDocumentsPath(), L"");
    EXPECT_FALSE(std::filesystem::exists(DataHome() / "Corvane"));
}

TEST(EngineApplicationManagerTest, DefaultsAreWrittenAsTheStoredExample)
{
    const auto folder = KyTest::UseTemporaryAppData();
    CEngineApplicationManager* manager = EngineApplicationManager();
    EXPECT_EQ(manager->GetDecimalPoint(), 3);
    EXPECT_EQ(manager->GetAngleDirection(), 1);
    EXPECT_EQ(manager->GetDeleteFileDays(), 7);
    EXPECT_EQ(manager->GetAngleType(), 0);
    // Called without a key, the manager writes to a file named EngineApplicationManager in the
    // application-data folder.
    EXPECT_EQ(manager->WriteProperty(), 1);
    // The line ends with the four defaults in reading order, 3 1 7 0. Comparing the bytes also
    // fixes the CR LF ending, so a change of layout fails here before it can make stored settings
    // unreadable.
    EXPECT_EQ(KyTest::ReadFile(folder / "EngineApplicationManager"),
              "22 serialization::archive 12 0 3 3 1 7 0\r\n");
}

TEST(EngineApplicationManagerTest, ReadKeepsWhatItHoldsAfterAnError)
{
    const auto folder = KyTest::UseTemporaryAppData();
    CEngineApplicationManager* manager = EngineApplicationManager();
    // Differs from the default 0, so a value that was kept can be told from one that was reset.
    manager->SetAngleType(2);
    // The archive breaks off after two values. 4 and 2 reach the decimal point and the angle
    // direction, then the read ends, and the days stay at 7 and the angle type at 2.
    KyTest::WriteFile(folder / "Settings", "22 serialization::archive 12 0 3 4 2");
    EXPECT_EQ(manager->ReadProperty(L"Settings"), 1);
    EXPECT_EQ(manager->GetDecimalPoint(), 4);
    EXPECT_EQ(manager->GetAngleDirection(), 2);
    EXPECT_EQ(manager->GetDeleteFileDays(), 7);
    EXPECT_EQ(manager->GetAngleType(), 2);
    // A missing file also gives 1 and changes nothing, so a caller can't learn from the result
    // whether values were read.
    EXPECT_EQ(manager->ReadProperty(L"Missing"), 1);
    EXPECT_EQ(manager->GetDecimalPoint(), 4);

    manager->SetDeleteFileDays(30);
    ASSERT_EQ(manager->WriteProperty(L"Settings"), 1);
    // Overwrites the saved 30 in memory, so that finding 30 again proves it came from the file.
    manager->SetDeleteFileDays(1);
    EXPECT_EQ(manager->ReadProperty(L"Settings"), 1);
    EXPECT_EQ(manager->GetDeleteFileDays(), 30);
}

TEST(EngineApplicationManagerTest, NothingIsWrittenBeforeTheFolderIsKnown)
{
    CEngineApplicationManager* manager = EngineApplicationManager();
    // A key joined to an empty folder path could end up in the working directory or, with a
    // separator in front, in the root. Both places are checked below.
    const auto before = std::filesystem::current_path();
    EXPECT_EQ(manager->WriteProperty(), 0);
    EXPECT_EQ(manager->SaveDisplayProperties(), 0);
    EXPECT_EQ(manager->SaveMeasureResultShowProperties(), 0);
    EXPECT_FALSE(std::filesystem::exists(before / "EngineApplicationManager"));
    EXPECT_FALSE(std::filesystem::exists("/EngineApplicationManager"));
    EXPECT_FALSE(std::filesystem::exists("/DisplayProperty"));
    EXPECT_EQ(manager->LoadDisplayProperties(), 1);
}

TEST(EngineApplicationManagerTest, WritesIntoAFolderThatCannotExistFail)
{
    // The maker's folder is a regular file, so the solution folder cannot be made.
    KyTest::WriteFile(DataHome() / "Corvane", "a file");
    CEngineApplicationManager* manager = EngineApplicationManager();
    manager->SetSolutionName(L"Velkaro", L"Corvane");
    // The path is stored even though the folder could not be made, so the failure shows only when
    // something is written.
    EXPECT_FALSE(manager->GetAppDataPath().empty());
    EXPECT_EQ(manager->WriteProperty(), 0);
    EXPECT_EQ(manager->SaveOverlayChartProperties(), 0);
    EXPECT_EQ(KyTest::ReadFile(DataHome() / "Corvane"), "a file");
}

TEST(EngineApplicationManagerTest, KeysThatLeaveTheFolderAreRefused)
{
    const auto folder = KyTest::UseTemporaryAppData();
    CEngineApplicationManager* manager = EngineApplicationManager();
    // The same target as the two relative keys, given as an absolute path. The second key enters
    // Macro, steps back to the folder and then out of it, which also covers backslashes as
    // separators.
    const std::wstring outside = KyFolders::FromPath(folder.parent_path() / "Stolen");
    for (const std::wstring& key : {std::wstring(L"../Stolen"), std::wstring(L"Macro\\..\\..\\Stolen"), outside}) {
        EXPECT_EQ(manager->WriteProperty(key.c_str()), 0);
        // The property sets write files of their own and must refuse the same keys as the manager.
        EXPECT_EQ(manager->GetEngineDisplayPropertiesPtr()->WriteProperty(key.c_str()), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "Stolen"));
    // A subfolder of the application-data folder is allowed once it exists.
    std::filesystem::create_directories(folder / "Program");
    // The backslash separates folders here as well: the file becomes Settings inside Program, not
    // one file with a backslash in its name.
    EXPECT_EQ(manager->WriteProperty(L"Program\\Settings"), 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "Program" / "Settings"));
}

TEST(EngineApplicationManagerTest, ResultSetsByObjectTypeId)
{
    CEngineApplicationManager manager;
    // Each pair of ids shares one set, so a change made through 1008 is also seen through 10008.
    const std::pair<int, int> sameSet[] = {{1002, 10006}, {1003, 10007}, {1008, 10008}, {1004, 10009}};
    for (const auto& [a, b] : sameSet) {
        EXPECT_NE(manager.GetEngineMeasureResultShowPropertiesPtr(a), nullptr);
        EXPECT_EQ(manager.GetEngineMeasureResultShowPropertiesPtr(a), manager.GetEngineMeasureResultShowPropertiesPtr(b));
    }
    // One id for each set, leaving out 10006 to 10009, which only repeat others. Equal pointers
    // would collapse in the std::set, so a size of 20 proves that no two ids share a set.
    std::set<CEngineMeasureResultProperties*> distinct;
    for (const int id : {1001, 1002, 1003, 1008, 1006, 1005, 1007, 1004, 10004, 10001, 10011, 10012, 10003, 10015,
                         10002, 10013, 10014, 10005, 10010, 1100})
        distinct.insert(manager.GetEngineMeasureResultShowPropertiesPtr(id));
    EXPECT_EQ(distinct.size(), 20u);
    // Needed beside the size check, because a single null would count as one of the 20 distinct
    // pointers.
    EXPECT_EQ(distinct.count(nullptr), 0u);
    // Ids around the known groups 1001 to 1008, 1100 and 10001 to 10015. They give null, so
    // callers with an arbitrary id must test the result.
    for (const int id : {1009, 1101, 0, 1000, 10000, 10016, 11000})
        EXPECT_EQ(manager.GetEngineMeasureResultShowPropertiesPtr(id), nullptr) << id;
}

TEST(EngineApplicationManagerTest, FreshInstallationShowsEachKindsDefaultResults)
{
    KyTest::UseTemporaryAppData();
    CEngineApplicationManager* manager = EngineApplicationManager();
    // Nothing is stored yet; the load still returns 1 and leaves the defaults listed below in the
    // sets.
    EXPECT_EQ(manager->LoadMeasureResultShowProperties(), 1);
    // Object type id, and the result types then shown.
    const std::pair<int, std::set<int>> cases[] = {
        {1001, {1, 2, 3}}, {1002, {4}},  {1003, {8}},  {1008, {8}},  {1006, {11}},   {1005, {11}},
        {1007, {12}},      {1004, {20}}, {10004, {7}}, {10001, {1, 2}}, {10011, {15}}, {10012, {16}},
        {10003, {4}},      {10015, {19}}, {10002, {1, 2}}, {10013, {17}}, {10014, {18}}, {10005, {1, 2}},
        {10010, {10}},     {1100, {}},
    };
    for (const auto& [typeId, shown] : cases) {
        const CEngineMeasureResultProperties* set = manager->GetEngineMeasureResultShowPropertiesPtr(typeId);
        // Every result type from 0 to 139 is compared, so a result shown by mistake fails just
        // like a missing one. For 1100 the list is empty and none may be shown.
        for (int resultType = 0; resultType <= 139; ++resultType)
            EXPECT_EQ(set->GetBoolProperty(resultType), shown.count(resultType) ? 1 : 0)
                << typeId << " result " << resultType;
    }
    // The defaults live in memory only until a save.
    EXPECT_FALSE(std::filesystem::exists(KyFolders::ToPath(manager->GetAppDataPath()) / "MeasureResultShowOnCreating_0"));
}

TEST(EngineApplicationManagerTest, SetsThatShowAMainResultKeepTheirChoice)
{
    KyTest::UseTemporaryAppData();
    CEngineApplicationManager* manager = EngineApplicationManager();
    CEngineMeasureResultProperties* arcs = manager->GetEngineMeasureResultShowPropertiesPtr(1008);
    // A fresh load shows result 8 for this id. Storing 12 instead gives a choice that can be told
    // from the default.
    arcs->SetBoolProperty(12, 1);
    manager->GetEngineMeasureResultShowPropertiesPtr(1100)->SetBoolProperty(101, 1);
    manager->GetEngineMeasureResultShowPropertiesPtr(1100)->SetShow(1);
    ASSERT_EQ(manager->SaveMeasureResultShowProperties(), 1);
    const auto folder = KyFolders::ToPath(manager->GetAppDataPath());
    // The sets are stored one per file under numbered names with two different stems. The names
    // are the only link between a file and its set, so renumbering would attach stored choices to
    // the wrong objects.
    EXPECT_TRUE(std::filesystem::exists(folder / "MeasureResultShowOnCreating_3"));
    EXPECT_TRUE(std::filesystem::exists(folder / "MeasureResultShowOnCreating_18"));
    EXPECT_TRUE(std::filesystem::exists(folder / "MeasureProgramResultShowOnCreating_0"));

    // Resets the set in memory, so that what is read next has to come from its file.
    arcs->DefaultProperty();
    EXPECT_EQ(manager->LoadMeasureResultShowProperties(), 1);
    EXPECT_EQ(arcs->GetBoolProperty(12), 1);
    // The load must not lay the default over a stored choice: with 12 shown, 8 stays off.
    EXPECT_EQ(arcs->GetBoolProperty(8), 0);
    EXPECT_EQ(manager->GetEngineMeasureResultShowPropertiesPtr(1100)->GetBoolProperty(101), 1);
    EXPECT_EQ(manager->GetEngineMeasureResultShowPropertiesPtr(1100)->GetShow(), 1);
}

TEST(EngineApplicationManagerTest, DisplayAndOverlaySetsLoadAndSaveUnderTheirKeys)
{
    const auto folder = KyTest::UseTemporaryAppData();
    CEngineApplicationManager* manager = EngineApplicationManager();
    manager->GetEngineOverlayChartPropertiesPtr()->SetCrosshairsShow(1);
    manager->GetEngineDisplayPropertiesPtr()->SetDIMFontSize(20.0f);
    EXPECT_EQ(manager->SaveOverlayChartProperties(), 1);
    EXPECT_EQ(manager->SaveDisplayProperties(), 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "OverlayChartProperty"));
    EXPECT_TRUE(std::filesystem::exists(folder / "DisplayProperty"));
    // Both sets go back to their defaults before loading, otherwise the values set above would
    // pass without any file being read.
    manager->GetEngineOverlayChartPropertiesPtr()->DefaultProperty();
    manager->GetEngineDisplayPropertiesPtr()->DefaultProperty();
    EXPECT_EQ(manager->LoadOverlayChartProperties(), 1);
    EXPECT_EQ(manager->LoadDisplayProperties(), 1);
    EXPECT_EQ(manager->GetEngineOverlayChartPropertiesPtr()->IsCrosshairsShow(), 1);
    EXPECT_EQ(manager->GetEngineDisplayPropertiesPtr()->GetDIMFontSize(), 20.0f);
}

TEST(EngineApplicationManagerTest, EveryThreadHasItsOwnRandomEngine)
{
    CEngineApplicationManager* manager = EngineApplicationManager();
    std::mt19937* mine = &manager->GetRandomEngineMT19937();
    EXPECT_EQ(mine, &manager->GetRandomEngineMT19937());
    std::mt19937* other = nullptr;
    uint32_t otherDraw = 0;
    std::thread worker([&] {
        other = &manager->GetRandomEngineMT19937();
        // Drawn inside the worker, because an engine belonging to that thread may not outlive it.
        // After the join only its address is compared.
        otherDraw = (*other)();
    });
    // The join must come before other and otherDraw are read; without it the two threads would
    // race on them.
    worker.join();
    EXPECT_NE(mine, other);
    // Seeded from the random device, not the clock: two engines draw apart.
    EXPECT_NE((*mine)(), otherDraw);
}

TEST(EngineApplicationManagerTest, ProcessorsOfTheAffinityMask)
{
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    if (CPU_COUNT(&original) < 4)
        GTEST_SKIP() << "fewer than four processors";
    cpu_set_t four;
    CPU_ZERO(&four);
    int added = 0;
    // Takes the first four permitted processors numbered below 31. If 0, 2, 4, 6 and 8 are
    // permitted, the mask becomes 0, 2, 4 and 6.
    for (int cpu = 0; cpu < 31 && added < 4; ++cpu)
        if (CPU_ISSET(cpu, &original)) {
            CPU_SET(cpu, &four);
            ++added;
        }
    ASSERT_EQ(added, 4);
    ASSERT_EQ(sched_setaffinity(0, sizeof four, &four), 0);
    // EXPECT rather than ASSERT, so a wrong count still reaches the next line, which gives the
    // thread its original mask back.
    EXPECT_EQ(EngineApplicationManager()->GetProcessCoresCount(), 4);
    sched_setaffinity(0, sizeof original, &original);
}

TEST(EngineApplicationManagerTest, CursorKinds)
{
    CEngineApplicationManager manager;
    QWidget window;
    window.setCursor(Qt::IBeamCursor);
    // No kind has been chosen yet, so the call reports 0 and leaves the window's own cursor alone.
    EXPECT_EQ(manager.OnSetCursor(&window), 0);
    EXPECT_EQ(window.cursor().shape(), Qt::IBeamCursor);
    const std::pair<int, Qt::CursorShape> kinds[] = {
        {1, Qt::BlankCursor},     {2, Qt::ArrowCursor},    {3, Qt::PointingHandCursor}, {4, Qt::SizeAllCursor},
        {5, Qt::SizeBDiagCursor}, {6, Qt::SizeVerCursor},  {7, Qt::SizeFDiagCursor},    {8, Qt::SizeHorCursor},
        {9, Qt::CrossCursor},     {10, Qt::WhatsThisCursor}, {11, Qt::WaitCursor},
    };
    for (const auto& [kind, shape] : kinds) {
        // SetCursor only chooses the kind; the window changes when OnSetCursor is called with it.
        manager.SetCursor(kind);
        EXPECT_EQ(manager.OnSetCursor(&window), 1) << kind;
        EXPECT_EQ(window.cursor().shape(), shape) << kind;
    }
    // The window still shows the wait cursor of kind 11. Putting the I-beam back shows that the
    // unknown kind 12 changes nothing, although the call still returns 1.
    window.setCursor(Qt::IBeamCursor);
    manager.SetCursor(12);
    EXPECT_EQ(manager.OnSetCursor(&window), 1);
    EXPECT_EQ(window.cursor().shape(), Qt::IBeamCursor);
}
