/*
 * Checks the calibration store from unit conversion through sets, nodes and the active choice to
 * its archive, import, export and the forwarding to a running dialog. The tests that touch files
 * first switch to a temporary application data folder, then fill and save the store, run one
 * operation and compare the result in memory and on disk. FillStore and ExpectFilled belong
 * together: the one writes the values that the other expects, so they must be changed as a pair. A
 * store built with false starts without sets, while a default-built one reads the archive.
 */
#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// uppX and uppY are micrometres per pixel at an image size of width by height; GetUPP scales from
// that size to others.
CEngineCalibrationNode Node(const wchar_t* name, double uppX, double uppY, int width, int height)
{
    CEngineCalibrationNode node;
    node.SetMagnification(name);
    node.SetUPPX(uppX);
    node.SetUPPY(uppY);
    node.SetImgWidth(width);
    node.SetImgHeight(height);
    return node;
}

// Nodes keep the order of the list, so a test can address them by their position in it.
CEngineCalibrationSet Set(const wchar_t* name, std::initializer_list<CEngineCalibrationNode> nodes,
                          double angle = 0.0)
{
    CEngineCalibrationSet set;
    set.SetName(name);
    for (const CEngineCalibrationNode& node : nodes)
        set.AddNode(node);
    set.SetCameraAngle(angle);
    return set;
}

// Two sets, one with three nodes and one with none; "Scope" and "10x" active, unit mm.
void FillStore(CEngineCalibrationManager& store)
{
    // Makes the helper repeatable: tests call it again on a store that is already filled.
    store.RemoveAll();
    store.Add(Set(L"Scope", {Node(L"5x", 2.0, 2.5, 1280, 960), Node(L"10x", 1.0, 1.25, 1280, 960),
                             Node(L"50x 현미경", 0.2, 0.25, 2448, 2048)},
                  1.5));
    store.Add(Set(L"Empty", {}));
    // The set comes first, because a magnification is looked up in the active set and refused
    // without one. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(store.SetActiveCablirationSet(L"Scope"), 1);
    ASSERT_EQ(store.SetActiveCalibrationMagnification(L"10x"), 1);
    store.SetCurUnit(2);
}

// Compares sets, nodes, active choice and unit with what FillStore wrote. Doubles are compared
// exactly, so a value that loses a digit on its way through the archive fails here.
void ExpectFilled(const CEngineCalibrationManager& store)
{
    ASSERT_EQ(store.GetCount(), 2);
    const CEngineCalibrationSet scope = store.GetAt(0);
    EXPECT_EQ(scope.GetName(), L"Scope");
    EXPECT_EQ(scope.GetCameraAngle(), 1.5);
    ASSERT_EQ(scope.GetCountNodes(), 3);
    EXPECT_EQ(scope.GetNode(2).GetMagnification(), L"50x 현미경");
    EXPECT_EQ(scope.GetNode(2).GetImgWidth(), 2448);
    EXPECT_EQ(scope.GetNode(0).GetUPPY(), 2.5);
    EXPECT_EQ(store.GetAt(1).GetName(), L"Empty");
    EXPECT_EQ(store.GetAt(1).GetCountNodes(), 0);
    EXPECT_EQ(store.GetActiveCalibrationSet(), L"Scope");
    EXPECT_EQ(store.GetActiveCalibrationMagnification(), L"10x");
    EXPECT_EQ(store.GetCurUnit(), 2);
    // Asserted first, as the next lines dereference the pointer.
    ASSERT_NE(store.GetCurrentCalibrationNode(), nullptr);
    EXPECT_EQ(store.GetCurrentCalibrationNode()->GetMagnification(), L"10x");
    EXPECT_EQ(store.GetCurrentCalibrationNode()->GetUPPY(), 1.25);
}

// Worked out anew at each call, so it follows the application data folder the running test has
// set. The archive's own name has no suffix, unlike the exported files.
std::filesystem::path ArchiveFile()
{
    return KyFolders::ToPath(EngineApplicationManager()->GetAppDataPath()) / "Calibration";
}

} // namespace

// Units are numbered from -1 for pixels over 0 for nm, 1 for um and 2 for mm up to 10 for miles.
// One inch (7) is 25400 um and thus 25.4 mm (2). A pixel or an unknown unit on one side only gives
// 1 whatever the value, as in 5 px to mm; equal units return the value unchanged, even the unknown
// 11.
TEST(EngineCalibrationManagerTest, UnitConversionsGoThroughMicrometres)
{
    // value, from, to, expected
    const std::tuple<double, int, int, double> cases[] = {
        {5, 2, 2, 5},           {5, -1, 2, 1},          {5, 2, -1, 1},        {1, 7, 2, 25.4},
        {1, 6, 1, 25.4},        {2500, 1, 2, 2.5},      {1, 10, 5, 1.609344}, {1, 0, 1, 0.001},
        {3, 4, 3, 300},         {1, 8, 7, 12},          {1, 9, 8, 3},         {1, 5, 4, 1000},
        {254, 6, 7, 0.254},     {1, 2, 0, 1e6},         {7, 11, 2, 1},        {7, 2, 11, 1},
        {7, 11, 11, 7},         {0, 3, 2, 0},
    };
    // The tolerance is relative, as the results run from 0.001 to 1e6; for the expected 0 it is
    // zero, so that case must be exact.
    for (const auto& [value, from, to, expected] : cases)
        EXPECT_NEAR(CEngineCalibrationManager::GetConvertUnit(value, from, to), expected, 1e-12 * std::abs(expected))
            << value << " from " << from << " to " << to;
}

TEST(EngineCalibrationManagerTest, UnitTextsAndNames)
{
    const wchar_t* texts[] = {L"px", L"nm", L"um", L"mm", L"cm", L"m", L"km", L"mil", L"inch", L"ft", L"yd", L"mile"};
    // Units start at -1, so the table is read one place further on: px at 0, mile (10) at 11.
    for (int unit = -1; unit <= 10; ++unit)
        EXPECT_EQ(CEngineCalibrationManager::GetUnitString(unit), texts[unit + 1]);
    EXPECT_EQ(CEngineCalibrationManager::GetUnitString(11), L"");
    EXPECT_EQ(CEngineCalibrationManager::GetUnitString(-2), L"");
    EXPECT_EQ(CEngineCalibrationManager::GetUnitName(5), L"킬로미터");
    EXPECT_EQ(CEngineCalibrationManager::GetUnitName(-1), L"픽셀");
    EXPECT_EQ(CEngineCalibrationManager::GetUnitName(10), L"마일");
    EXPECT_EQ(CEngineCalibrationManager::GetUnitName(11), L"");
}

TEST(EngineCalibrationManagerTest, MicrometresPerPixelOfANode)
{
    // A live image of 640 by 480 shows the field of 1280 by 960 on half the pixels each way, so
    // 2.0 becomes 4.0; twice the size gives 1.0. With the width unchanged, a halved height alone
    // does not change the value, and a width of 0 falls back to the stored 2.0.
    const CEngineCalibrationNode node = Node(L"10x", 2.0, 2.0, 1280, 960);
    EXPECT_EQ(node.GetUPP(640, 480), 4.0);
    EXPECT_EQ(node.GetUPP(1280, 480), 2.0);
    EXPECT_EQ(node.GetUPP(0, 480), 2.0);
    EXPECT_EQ(node.GetUPP(2560, 1920), 1.0);
    // Without a stored image size there is nothing to scale by: the result is the mean of the
    // axes, (1.0 + 3.0) / 2 = 2.0, for each size asked.
    const CEngineCalibrationNode unsized = Node(L"x", 1.0, 3.0, 0, 0);
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1, 1}, std::pair{0, 0}})
        EXPECT_EQ(unsized.GetUPP(w, h), 2.0);
}

TEST(EngineCalibrationManagerTest, NodeListOfASet)
{
    CEngineCalibrationSet set = Set(L"S", {Node(L"a", 1, 1, 0, 0)});
    // A bad index is no error in a set's node list: reading gives an empty node, while setting and
    // removing do nothing.
    EXPECT_EQ(set.GetNode(-1).GetMagnification(), L"");
    EXPECT_EQ(set.GetNode(1).GetUPPX(), 0.0);
    set.SetNode(5, Node(L"x", 9, 9, 0, 0));
    set.RemoveNode(3);
    EXPECT_EQ(set.GetCountNodes(), 1);
    // Inserting past the end fills the gap: with one node present, index 3 creates empty nodes at
    // 1 and 2 and makes four in all.
    set.InsertAt(3, Node(L"d", 4, 4, 0, 0));
    ASSERT_EQ(set.GetCountNodes(), 4);
    EXPECT_EQ(set.GetNode(1).GetMagnification(), L"");
    EXPECT_EQ(set.GetNode(3).GetMagnification(), L"d");
    set.InsertAt(0, Node(L"first", 0, 0, 0, 0));
    EXPECT_EQ(set.GetNode(0).GetMagnification(), L"first");
    // AddNode returns the index of the new node: five nodes are there by now, so it is 5.
    EXPECT_EQ(set.AddNode(Node(L"last", 0, 0, 0, 0)), 5);
    // The copy owns its nodes, so emptying the original leaves all six in it.
    const CEngineCalibrationSet copy = set;
    set.RemoveNodeAll();
    EXPECT_EQ(copy.GetCountNodes(), 6);
}

TEST(EngineCalibrationManagerTest, SetsByIndexAndByName)
{
    CEngineCalibrationManager store(false);
    // Unlike the node list of a set, the store throws on an index outside its range.
    EXPECT_THROW(store.GetAt(0), std::invalid_argument);
    EXPECT_THROW(store.SetAt(0, Set(L"A", {})), std::invalid_argument);
    EXPECT_THROW(store.RemoveAt(-1), std::invalid_argument);
    EXPECT_EQ(store.Add(Set(L"A", {Node(L"1x", 1, 1, 0, 0)})), 0);
    EXPECT_EQ(store.Add(Set(L"B", {})), 1);
    // Names are unique in the store: adding a second A replaces the first in place, nodes and
    // angle included, and returns its index 0 instead of appending.
    EXPECT_EQ(store.Add(Set(L"A", {}, 3.0)), 0);
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.GetAt(0).GetCameraAngle(), 3.0);
    EXPECT_EQ(store.GetAt(0).GetCountNodes(), 0);

    CEngineCalibrationSet untouched = Set(L"keep", {}, 7.0);
    // The result is a found flag and not an index. Names are compared with case, so "a" does not
    // find A, and a failed search leaves the caller's set as it was.
    EXPECT_EQ(store.GetSet(L"a", untouched), 0);
    EXPECT_EQ(untouched.GetName(), L"keep");
    EXPECT_EQ(store.GetSet(L"B", untouched), 1);
    EXPECT_EQ(untouched.GetName(), L"B");

    // The first argument says which set to replace, and the replacement may bring another name. A
    // name that is not found appends the set instead.
    store.SetSet(L"B", Set(L"C", {}));
    EXPECT_EQ(store.GetAt(1).GetName(), L"C");
    store.SetSet(L"missing", Set(L"D", {}));
    EXPECT_EQ(store.GetCount(), 3);
    EXPECT_EQ(store.GetAt(2).GetName(), L"D");
    // As with nodes, the gap is filled: three sets are there, so index 5 adds empty ones at 3 and
    // 4. Removing the one at 4 then moves "far" down from 5.
    store.InsertAt(5, Set(L"far", {}));
    EXPECT_EQ(store.GetCount(), 6);
    EXPECT_EQ(store.GetAt(4).GetName(), L"");
    store.RemoveAt(4);
    EXPECT_EQ(store.GetAt(4).GetName(), L"far");
}

TEST(EngineCalibrationManagerTest, ChoosingTheActiveSetAndMagnification)
{
    CEngineCalibrationManager store(false);
    // With no active set there is nowhere to look for a magnification, so the choice is refused.
    EXPECT_EQ(store.SetActiveCalibrationMagnification(L"10x"), 0);
    EXPECT_EQ(store.SetActiveCablirationSet(L"A"), 0);
    store.Add(Set(L"A", {Node(L"5x", 5, 5, 0, 0), Node(L"10x", 1, 1, 0, 0)}, 2.0));
    store.Add(Set(L"B", {Node(L"20x", 0.5, 0.5, 0, 0), Node(L"10x", 1.1, 1.1, 0, 0)}, -1.0));
    store.Add(Set(L"Bare", {}));

    ASSERT_EQ(store.SetActiveCablirationSet(L"A"), 1);
    // No magnification was chosen before, so the first node of the set becomes current.
    EXPECT_EQ(store.GetActiveCalibrationMagnification(), L"5x");
    ASSERT_EQ(store.SetActiveCalibrationMagnification(L"10x"), 1);
    EXPECT_EQ(store.GetActiveCalibrationSetCameraAngle(), 2.0);

    // The same name is kept in the new set, with the new set's values.
    ASSERT_EQ(store.SetActiveCablirationSet(L"B"), 1);
    // "20x" is the first node of B, so this result shows that the name was carried over and not
    // the position.
    EXPECT_EQ(store.GetActiveCalibrationMagnification(), L"10x");
    EXPECT_EQ(store.GetCurrentCalibrationNode()->GetUPPX(), 1.1);

    // Choosing the active set again does not touch the current node.
    const CEngineCalibrationNode* current = store.GetCurrentCalibrationNode();
    // Set B is replaced under the active choice, yet the current node stays at 1.1: it is held
    // apart from the store's list. Code that edits the active set must not expect the current node
    // to follow.
    store.SetAt(1, Set(L"B", {Node(L"10x", 9, 9, 0, 0)}));
    EXPECT_EQ(store.SetActiveCablirationSet(L"B"), 1);
    EXPECT_EQ(store.GetCurrentCalibrationNode(), current);
    EXPECT_EQ(store.GetCurrentCalibrationNode()->GetUPPX(), 1.1);

    // A refused name leaves both the active set and the current node as they were.
    EXPECT_EQ(store.SetActiveCalibrationMagnification(L"40x"), 0);
    EXPECT_EQ(store.GetActiveCalibrationMagnification(), L"10x");
    EXPECT_EQ(store.SetActiveCablirationSet(L"Nope"), 0);
    EXPECT_EQ(store.GetActiveCalibrationSet(), L"B");

    // A set without nodes can be active, but then there is no current node, so callers must check
    // the pointer for null even after a successful choice.
    ASSERT_EQ(store.SetActiveCablirationSet(L"Bare"), 1);
    EXPECT_EQ(store.GetActiveCalibrationMagnification(), L"");
    EXPECT_EQ(store.GetCurrentCalibrationNode(), nullptr);
    EXPECT_EQ(store.GetActiveCalibrationSetCameraAngle(), 0.0);
}

TEST(EngineCalibrationManagerTest, StoreRoundTripsThroughTheArchive)
{
    // Comes before the first use of the store, so that the test starts without an archive and
    // leaves the user's own data alone.
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    EXPECT_EQ(store->GetCount(), 0);
    EXPECT_EQ(store->GetCurUnit(), -1);
    FillStore(*store);
    ASSERT_EQ(store->Save(), 1);

    // The default constructor loads the archive saved above; no call to Load is needed.
    CEngineCalibrationManager reread;
    ExpectFilled(reread);
    // Equal values at different addresses: each store has a current node of its own.
    EXPECT_NE(reread.GetCurrentCalibrationNode(), store->GetCurrentCalibrationNode());
}

TEST(EngineCalibrationManagerTest, ArchiveForm)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager store(false);
    store.Add(Set(L"A", {Node(L"10x", 1.5, 2.0, 640, 480)}, 0.5));
    store.Add(Set(L"B", {}));
    store.SetActiveCablirationSet(L"A");
    store.SetCurUnit(1);
    ASSERT_EQ(store.Save(), 1);
    // Pins the archive byte for byte, so a change of field order, number format or line end fails
    // here. Text is preceded by its length, as in "3 10x". The first values are the active set,
    // the active magnification and the unit; the current node is not stored itself but found again
    // from the two names. Doubles have 18 significant digits, more than the 17 that bring each
    // double back exactly.
    EXPECT_EQ(KyTest::ReadFile(ArchiveFile()),
              "22 serialization::archive 12 0 2 "
              "0 0 1 A 3 10x 1 "
              "0 0 0 0 2 0 "
              "0 0 1 A 0 0 0 0 1 0 0 0 3 10x 1.50000000000000000e+000 2.00000000000000000e+000 640 480 "
              "5.00000000000000000e-001 "
              "1 B 0 0 0.00000000000000000e+000\r\n");
}

TEST(EngineCalibrationManagerTest, MissingArchiveLeavesAnEmptyStore)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    EXPECT_EQ(store->GetCount(), 0);
    EXPECT_EQ(store->GetCurrentCalibrationNode(), nullptr);
    EXPECT_EQ(store->GetCurUnit(), -1);
    FillStore(*store);
    // A failed Load returns 0 and drops the active choice, even though the file was never opened.
    EXPECT_EQ(store->Load(L"/no/such/file.mc"), 0);
    EXPECT_EQ(store->GetActiveCalibrationSet(), L"");
    EXPECT_EQ(store->GetActiveCalibrationMagnification(), L"");
    EXPECT_EQ(store->GetCurrentCalibrationNode(), nullptr);
}

TEST(EngineCalibrationManagerTest, DamagedArchivesLeaveNoHalfReadSetsBehind)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    FillStore(*store);
    ASSERT_EQ(store->Save(), 1);
    const std::string good = KyTest::ReadFile(ArchiveFile());
    const auto damaged = KyTest::MakeTemporaryFolder("damaged") / "cut.mc";
    // Each round loads one shortened copy of a good archive, so the reading is broken off at many
    // different places.
    for (const std::string& cut : KyTest::TruncatedCopies(good)) {
        KyTest::WriteFile(damaged, cut);
        // Filled again each round, because the failed Load of the round before has dropped the
        // active choice.
        FillStore(*store);
        EXPECT_EQ(store->Load(KyFolders::FromPath(damaged).c_str()), 0);
        // The sets and the unit from before the Load are still there in full; only the active
        // choice is gone.
        EXPECT_EQ(store->GetCount(), 2);
        EXPECT_EQ(store->GetAt(0).GetCountNodes(), 3);
        EXPECT_EQ(store->GetCurrentCalibrationNode(), nullptr);
        EXPECT_EQ(store->GetCurUnit(), 2);
        // Saving now writes the whole store, not a part of the damaged file.
        ASSERT_EQ(store->SetActiveCablirationSet(L"Scope"), 1);
        // Both names are part of the archive, so without choosing them again the saved bytes would
        // differ from the good ones.
        ASSERT_EQ(store->SetActiveCalibrationMagnification(L"10x"), 1);
        ASSERT_EQ(store->Save(), 1);
        EXPECT_EQ(KyTest::ReadFile(ArchiveFile()), good);
    }
}

TEST(EngineCalibrationManagerTest, ExportCopiesTheArchiveAndRemembersTheFolder)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    const auto folder = KyTest::MakeTemporaryFolder("export");
    const std::wstring base = KyFolders::FromPath(folder);
    // Nothing has been saved yet, so there is no archive to copy and the export fails; the chosen
    // folder is remembered all the same.
    EXPECT_EQ(store->ExportTo(base + L"/before"), 0);
    EXPECT_EQ(CEngineCalibrationManager::GetLastExportPath(), base);

    FillStore(*store);
    ASSERT_EQ(store->Save(), 1);
    const std::string archive = KyTest::ReadFile(ArchiveFile());
    // A suffix .mc counts in upper, lower or mixed case and is kept as typed; other names get .mc
    // added, so "other.txt" becomes "other.txt.mc". The dot in "dot.dir" belongs to the folder and
    // is not taken for a suffix.
    const std::pair<std::wstring, std::string> names[] = {
        {L"/plain", "plain.mc"}, {L"/upper.MC", "upper.MC"}, {L"/mixed.Mc", "mixed.Mc"}, {L"/other.txt", "other.txt.mc"},
        {L"/dot.dir/name", "dot.dir/name.mc"},
    };
    std::filesystem::create_directories(folder / "dot.dir");
    for (const auto& [chosen, written] : names) {
        EXPECT_EQ(store->ExportTo(base + chosen), 1) << written;
        EXPECT_EQ(KyTest::ReadFile(folder / written), archive) << written;
    }
    EXPECT_EQ(CEngineCalibrationManager::GetLastExportPath(), base + L"/dot.dir");
    // Read from the registry as well, to show that the folder is stored there and not just held in
    // memory.
    const auto key = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Velkaro\\Calibration", false);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->ReadString(L"LastExportPath"), base + L"/dot.dir");
}

TEST(EngineCalibrationManagerTest, ImportReplacesEverySet)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    FillStore(*store);
    ASSERT_EQ(store->Save(), 1);
    const auto file = KyTest::MakeTemporaryFolder("import") / "backup.mc";
    ASSERT_EQ(store->ExportTo(KyFolders::FromPath(file)), 1);

    // Memory and archive are both given other contents first, so that neither can pass the checks
    // below with what was left from before the export.
    store->RemoveAll();
    store->Add(Set(L"Other", {Node(L"1x", 7, 7, 0, 0)}));
    store->SetActiveCablirationSet(L"Other");
    store->SetCurUnit(4);
    ASSERT_EQ(store->Save(), 1);
    EXPECT_EQ(store->ImportFile(KyFolders::FromPath(file)), 1);
    ExpectFilled(*store);
    // The import also writes the archive, with the same bytes as the file, without a separate
    // Save.
    EXPECT_EQ(KyTest::ReadFile(ArchiveFile()), KyTest::ReadFile(file));
}

TEST(EngineCalibrationManagerTest, RefusedImportsChangeNothing)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    FillStore(*store);
    ASSERT_EQ(store->Save(), 1);
    const std::string archive = KyTest::ReadFile(ArchiveFile());
    const auto folder = KyTest::MakeTemporaryFolder("refused");

    // Each file fails for a reason of its own: no content, plain text, a cut archive, a right
    // header before other data, a newer format number, too many bytes, or a folder in place of a
    // file. "missing.mc" is never created.
    KyTest::WriteFile(folder / "empty.mc", "");
    KyTest::WriteFile(folder / "text.mc", "not a calibration file\r\n");
    KyTest::WriteFile(folder / "cut.mc", archive.substr(0, archive.size() / 2));
    KyTest::WriteFile(folder / "other.mc", "22 serialization::archive 12 0 3 3 1 7 0\r\n");
    // The header up to and including its 12 is 28 characters long (2 + 1 + 22 + 1 + 2), so only
    // that number changes and the rest is the good archive.
    KyTest::WriteFile(folder / "newer.mc", "22 serialization::archive 13" + archive.substr(28));
    KyTest::WriteFile(folder / "huge.mc", archive);
    // The file begins with a complete archive and is then extended to one byte over the limit.
    std::filesystem::resize_file(folder / "huge.mc", CEngineCalibrationManager::kLargestImport + 1);
    std::filesystem::create_directories(folder / "folder.mc");
    for (const char* name : {"empty.mc", "text.mc", "cut.mc", "other.mc", "newer.mc", "huge.mc", "folder.mc", "missing.mc"}) {
        EXPECT_EQ(store->ImportFile(KyFolders::FromPath(folder / name)), 0) << name;
        // Checked after each file, as a refused import must leave the active choice in place too,
        // which a failed Load does not.
        ExpectFilled(*store);
        EXPECT_EQ(KyTest::ReadFile(ArchiveFile()), archive) << name;
    }
}

// An import file under the size limit whose stored set count is in the
// millions: the count is refused, or the sets that are not there are never
// made, so the import costs about what its text does.
TEST(EngineCalibrationManagerTest, HostileSetCountsAreRefusedWithinBounds)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    FillStore(*store);
    ASSERT_EQ(store->Save(), 1);
    const std::string archive = KyTest::ReadFile(ArchiveFile());
    const auto folder = KyTest::MakeTemporaryFolder("counted");
    // The set count is the seventeenth token (after the names, the unit and the
    // array's preambles); the file is padded with spaces before its line end.
    auto counted = [&](const std::string& count, std::size_t size) {
        // Drops the closing "\r\n", which is put back after the padding.
        std::string bytes = archive.substr(0, archive.size() - 2);
        std::size_t at = 0;
        // Sixteen steps past a space end at the start of the seventeenth token. This works because
        // the names before it, "Scope" and "10x", contain no space; the one name that does comes
        // later in the file.
        for (int token = 0; token < 16; ++token)
            at = bytes.find(' ', at) + 1;
        // Catches a shifted token position: FillStore makes two sets, so a 2 must stand here.
        EXPECT_EQ(bytes.substr(at, 2), "2 ");
        bytes.replace(at, 1, count);
        // Pads to exactly size bytes, line end included. size must be at least the length of the
        // text plus 2, or the unsigned subtraction wraps.
        return bytes + std::string(size - bytes.size() - 2, ' ') + "\r\n";
    };
    // Millions of sets of 72 bytes each would need 0.5 to 1.1 GB more; the text
    // itself takes some 180 MiB at its peak (400 MiB under the address
    // sanitizer, whose quarantine keeps freed blocks).
    constexpr uint64_t kBytes = uint64_t(640) << 20;
    constexpr double kSeconds = 10.0;
    const KyTest::ResourceUse before = KyTest::CurrentResourceUse();
    // Both counts look possible for a file of 16,000,000 bytes: the first stays just under one set
    // per byte, the second just under one set per two bytes. A plain comparison with the file size
    // would let them through.
    for (const char* count : {"15900000", "7900000"}) {
        SCOPED_TRACE(count);
        KyTest::WriteFile(folder / "counted.mc", counted(count, 16000000));
        EXPECT_EQ(store->ImportFile(KyFolders::FromPath(folder / "counted.mc")), 0);
        ExpectFilled(*store);
        EXPECT_EQ(KyTest::ReadFile(ArchiveFile()), archive);
    }
    const KyTest::ResourceUse after = KyTest::CurrentResourceUse();
    // The smaller count would already break this limit: 7,900,000 sets of 72 bytes are 569 MB, and
    // with about 189 MB for the text that makes 758 MB, against 640 MiB or 671 MB.
    EXPECT_LT(after.peakBytes - before.peakBytes, kBytes);
    EXPECT_LT(after.seconds - before.seconds, kSeconds);

    // The same file with its true count is imported: only the count was wrong.
    KyTest::WriteFile(folder / "padded.mc", counted("2", 16000000));
    EXPECT_EQ(store->ImportFile(KyFolders::FromPath(folder / "padded.mc")), 1);
    ExpectFilled(*store);
}

// Numbers may be written short in an import; stored in full, 300,000 nodes
// outgrow the settings file's limit. Such an import is refused and the
// archive stays readable and as it was.
TEST(EngineCalibrationManagerTest, AnImportTooLargeToStoreIsRefused)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    FillStore(*store);
    ASSERT_EQ(store->Save(), 1);
    const std::string archive = KyTest::ReadFile(ArchiveFile());
    // Written by hand with one set A, its 10x node active, and a node count of 300000 that the
    // loop below must match.
    std::string bytes = "22 serialization::archive 12 0 2 0 0 1 A 3 10x 1 0 0 0 0 1 0 0 0 1 A 0 0 0 0 300000 0 0 0";
    for (int node = 0; node < 300000; ++node)
        bytes += " 3 10x 1 1 1 1";
    bytes += " 0\r\n";
    // A node takes 14 bytes here, some 4.2 MB in all, so the limit on import files is not what
    // refuses it. Stored in full, each of its two doubles takes 24 characters and the node 60
    // bytes, about 18 MB in all.
    ASSERT_LT(bytes.size(), CEngineCalibrationManager::kLargestImport);
    const auto file = KyTest::MakeTemporaryFolder("large") / "large.mc";
    KyTest::WriteFile(file, bytes);
    // A separate store reads the same file with Load, which shows that the refusal below comes
    // from storing the sets and not from reading them.
    CEngineCalibrationManager read(false);
    ASSERT_EQ(read.Load(KyFolders::FromPath(file).c_str()), 1) << "the file itself is sound";
    EXPECT_EQ(read.GetAt(0).GetCountNodes(), 300000);

    EXPECT_EQ(store->ImportFile(KyFolders::FromPath(file)), 0);
    ExpectFilled(*store);
    EXPECT_EQ(KyTest::ReadFile(ArchiveFile()), archive);
}

TEST(EngineCalibrationManagerTest, CancelledDialogsChangeNothing)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    FillStore(*store);
    ASSERT_EQ(store->Save(), 1);
    // The dialog call blocks the test, so the timer is set beforehand and fires inside the
    // dialog's own event loop.
    const auto rejectDialog = [] {
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
    };
    rejectDialog();
    // Cancelling counts as success: 1 is returned although nothing was read or written.
    EXPECT_EQ(store->Import(), 1);
    rejectDialog();
    EXPECT_EQ(store->Export(), 1);
    ExpectFilled(*store);
    EXPECT_EQ(CEngineCalibrationManager::GetLastExportPath(), L"");
}

TEST(EngineCalibrationManagerTest, ExportDialogStartsInTheLastFolderAndWritesTheChosenFile)
{
    KyTest::UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    FillStore(*store);
    ASSERT_EQ(store->Save(), 1);
    const auto folder = KyTest::MakeTemporaryFolder("dialog");
    // This export sets the last folder, which the dialog is then expected to open in.
    ASSERT_EQ(store->ExportTo(KyFolders::FromPath(folder / "first")), 1);

    QString startFolder;
    // Runs while Export blocks below, so the captured locals are still alive. If no file dialog is
    // up, startFolder stays empty and the comparison after Export fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        startFolder = dialog->directory().absolutePath();
        dialog->selectFile(QString::fromStdWString(KyFolders::FromPath(folder / "second")));
        // accept is protected in QFileDialog but public in QDialog; being virtual, the call
        // through the base still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(store->Export(), 1);
    EXPECT_EQ(startFolder.toStdWString(), KyFolders::FromPath(folder));
    // "second" was chosen without a suffix, so the dialog's path adds .mc just as ExportTo does.
    EXPECT_EQ(KyTest::ReadFile(folder / "second.mc"), KyTest::ReadFile(ArchiveFile()));
}

TEST(EngineCalibrationManagerTest, LiveFramesAndStageReadingsGoToTheRunningDialog)
{
    // Stands in for the real dialog and counts what reaches it, so the test needs no window.
    struct Dialog : CEngineCalibrationManagementBase
    {
        int frames = 0;
        int readings = 0;
        double lastX = 0;
        void SetLiveImage(const uint8_t*, int, int, int, std::size_t) override { ++frames; }
        void SetCounterDRO(double x, double, double, int) override
        {
            ++readings;
            lastX = x;
        }
    };
    CEngineCalibrationManager store(false);
    Dialog dialog;
    dialog.SetManagementDialogType(CEngineCalibrationManagementBase::kCalibrationDialog);
    // 2 by 2 pixels of 24 bits are 2 * 2 * 3 = 12 bytes, without padding at the end of the rows.
    const uint8_t frame[12] = {};
    // No dialog is running yet, so this frame and this reading are dropped.
    store.SetLiveImage(frame, 2, 2, 24, sizeof frame);
    store.SetCounterDRO(1, 2, 3, 1);
    EXPECT_EQ(store.IsCalibrationManagementModal(), 0);

    // Frames and readings are passed on only between BeginManagement and EndManagement: of the
    // three frames and two readings sent in this test, one of each arrives.
    store.BeginManagement(&dialog);
    EXPECT_EQ(store.IsCalibrationManagementModal(), 1);
    EXPECT_EQ(store.GetManagementModalDialog(), &dialog);
    store.SetLiveImage(frame, 2, 2, 24, sizeof frame);
    store.SetCounterDRO(4.5, 0, 0, 2);
    // Ends the store's use of the dialog's address; the pointer it gives out is null from here on.
    store.EndManagement();
    store.SetLiveImage(frame, 2, 2, 24, sizeof frame);
    EXPECT_EQ(dialog.frames, 1);
    EXPECT_EQ(dialog.readings, 1);
    EXPECT_EQ(dialog.lastX, 4.5);
    EXPECT_EQ(store.GetManagementModalDialog(), nullptr);
    // The live mode can be set and read back with no dialog running.
    store.SetCalibrationManagementLiveMode(1);
    EXPECT_EQ(store.GetCalibrationManagementLiveMode(), 1);
}
