// The hardness tester's settings and its base: the settings' defaults, copy,
// index bounds and archive (exact bytes, round trip, damaged files), and what
// the base answers before a model fills it in.

#include "Dantrel/HardnessDeviceBase.h"
#include "Dantrel/HardnessDevicePropertiesBase.h"

#include "Platform/Folders/KyFolders.h"
#include "tests/Dantrel/DantrelTestSupport.h"
#include "tests/Support/TestSupport.h"
#include "tests/Support/VirtualSlots.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using KyTest::VirtualSlot;
using P = CHardnessDevicePropertiesBase;

namespace {

// A tester of the tests' own: its defaults are a small set of their own,
// counted, so that a test sees when a failed load applied them.
class CHardnessDeviceTestModel : public CHardnessDeviceBase
{
public:
    // The defaults are applied by a qualified call, because virtual dispatch in a constructor
    // doesn't reach a further derived class anyway. That call raises the counter, so it is set
    // back to 0 afterwards and counts only what happens to the finished object.
    CHardnessDeviceTestModel()
    {
        SetName(L"Test Tester");
        CHardnessDeviceTestModel::SetDefaultProperties();
        defaultsSet = 0;
    }

    // Sets only part of the settings: the port, the unit, lenses 2 and 3 and the second indenter
    // keep what they had. The baud rate of 9600 and the delay of 500 differ from the constructor's
    // 19200 and 1000, so a test can tell which defaults it sees.
    void SetDefaultProperties() override
    {
        P& p = *GetHardnessProperties();
        p.SetBaudRate(9600);
        p.SetDelay(500);
        p.SetLensMagnification(0, 50);
        p.SetLensMagnification(1, 10);
        p.SetIndenterType(0, P::kIndenterVickers);
        *p.GetTestForceArrayPtr() = {10, 25, 50, 100};
        p.SetCurrentTestForce(10);
        ++defaultsSet;
    }

    // After a load, 0 means that the archive was accepted and 1 that the load fell back on the
    // defaults.
    int defaultsSet = 0;
};

// Gives each test a temporary folder, an owner that points to it and a model that saves and loads
// there.
class HardnessDeviceBaseTest : public testing::Test
{
protected:
    HardnessDeviceBaseTest()
    {
        // The tests write archives into this subfolder directly as well as through the model, so
        // it has to exist first.
        fs::create_directory(folder / "Hardness");
        model.SetOwner(&owner);
    }

    P& Properties() { return *model.GetHardnessProperties(); }
    // The file that the name "Hardness\\Test Tester" leads to: the backslash separates folder and
    // file, and no extension is added.
    fs::path ArchiveFile() const { return folder / "Hardness" / "Test Tester"; }

    // A fresh tester loading the archive file.
    void Load(CHardnessDeviceTestModel& loaded)
    {
        // The owner supplies the folder, so it is set before the load.
        loaded.SetOwner(&owner);
        // The result is 1 for damaged archives too, so callers look at defaultsSet to learn
        // whether the file was taken.
        EXPECT_EQ(loaded.LoadProperties(L"Hardness\\Test Tester"), 1);
    }

    // The order of these members matters: the owner is built from the folder, and the model, which
    // is given the owner's address, is destroyed before it.
    fs::path folder = KyTest::MakeTemporaryFolder("hardness");
    DantrelTest::TestOwner owner{KyFolders::FromPath(folder)};
    CHardnessDeviceTestModel model;
};

// The archive of the Part's example settings, as hand-written text: the
// header, class version 1, port, baud rate, parity, data bits, flow control,
// stop bits, unit, delay, the lenses (count 4, the values), the indenters
// (count 2, the values), the force list (its object's preamble, then the
// vector: count, item version, values), the current force, the lamp
// level, then the doubles' map (two preambles, count, buckets, item version).
const std::string kExampleArchive = "22 serialization::archive 11 0 1 4 COM3 9600 0 8 0 0 2 500 "
                                    "4 4.00000000000000000e+001 1.00000000000000000e+001 "
                                    "0.00000000000000000e+000 0.00000000000000000e+000 "
                                    "2 1 2 "
                                    "0 0 3 0 1.00000000000000000e+001 2.50000000000000000e+001 "
                                    "5.00000000000000000e+001 "
                                    "2.50000000000000000e+001 3 "
                                    "0 0 0 0 0 1 0\r\n";

// Must agree with kExampleArchive field by field, since one test compares the saved bytes with it.
// Lens 0, for instance, is 40 here and 4.00000000000000000e+001 there. Parity, data bits, flow
// control and stop bits are not set, so the archive's "0 8 0 0" are the values a fresh object
// holds.
void FillExample(P& p)
{
    p.SetCOMPort("COM3");
    p.SetBaudRate(9600);
    p.SetTestForceUnit(2);
    p.SetDelay(500);
    const double lenses[] = {40, 10, 0, 0};
    for (int i = 0; i < 4; ++i)
        p.SetLensMagnification(i, lenses[i]);
    p.SetIndenterType(0, 1);
    p.SetIndenterType(1, 2);
    *p.GetTestForceArrayPtr() = {10, 25, 50};
    p.SetCurrentTestForce(25);
    p.SetCurrentIllumination(3);
}

} // namespace

TEST(HardnessDeviceBaseSlotsTest, VirtualOperationsFollowThoseOfTheirBases)
{
    using D = CHardnessDeviceBase;
    // Virtual functions take their slots in the order of declaration, so moving one in the header
    // fails here even though callers still compile.
    KyTest::ExpectSlotsInOrder({
        VirtualSlot(&D::GetName),
        VirtualSlot(&D::SaveProperties),
        VirtualSlot(&D::LoadProperties),
        VirtualSlot(&D::SetDefaultProperties),
        VirtualSlot(&D::GetProperties),
        VirtualSlot(&D::SetOwner),
        VirtualSlot(&D::GetOwner),
        VirtualSlot(&D::OnReceive),
        VirtualSlot(&D::GetCommand),
        VirtualSlot(&D::IsWaitReply),
        VirtualSlot(&D::GetReplyTimeout),
        VirtualSlot(&D::IsUseIllumination),
        VirtualSlot(&D::GetIlluminationRange),
        VirtualSlot(&D::GetTurretPosition),
        VirtualSlot(&D::GetPollSignals),
    });

    // After the destructor's two slots and the base's eighteen operations.
    EXPECT_EQ(VirtualSlot(&P::GetFlowControl), 19);
    // The base fills slots 0 to 19 (2 + 18 = 20), so the first operation added here belongs in
    // slot 20. The two casts choose among overloads: the Copy that takes this class, and the
    // GetTestForceArrayPtr that isn't const.
    KyTest::ExpectSlotsInOrder(
        {
            VirtualSlot(static_cast<void (P::*)(const P&)>(&P::Copy)),
            VirtualSlot(&P::SetLensMagnification),
            VirtualSlot(&P::SetIndenterType),
            VirtualSlot(&P::SetTestForceUnit),
            VirtualSlot(&P::SetDelay),
            VirtualSlot(&P::SetCurrentTestForce),
            VirtualSlot(&P::SetCurrentIllumination),
            VirtualSlot(&P::GetLensMagnification),
            VirtualSlot(&P::GetIndenterType),
            VirtualSlot(&P::GetTestForceUnit),
            VirtualSlot(&P::GetDelay),
            VirtualSlot(&P::GetCurrentTestForce),
            VirtualSlot(static_cast<std::vector<double>* (P::*)()>(&P::GetTestForceArrayPtr)),
            VirtualSlot(&P::GetCurrentIllumination),
        },
        20);
}

TEST(HardnessDeviceBaseSlotsTest, TheBaseAnswersNothingAndStartsAtTurretPlaceZero)
{
    CHardnessDeviceBase base;
    EXPECT_EQ(base.GetName(), L"");
    for (uint32_t code = 0; code <= 23; ++code) {
        EXPECT_EQ(base.GetCommand(code), L"") << code;
        EXPECT_EQ(base.IsWaitReply(code), 0) << code;
        EXPECT_EQ(base.GetReplyTimeout(code), 5000) << code;
    }
    // Starts with an entry, so that both clearing the list and adding to it would show.
    std::vector<int> codes{7};
    EXPECT_EQ(base.GetPollSignals(codes), 0);
    EXPECT_EQ(codes, std::vector<int>{7});
    EXPECT_EQ(base.IsUseIllumination(), 0);
    EXPECT_EQ(base.GetIlluminationRange(), QSize(0, 0));
    EXPECT_EQ(base.GetTurretPosition(), 0);
    // Passes by returning: the base must not use the pointer it is given.
    base.OnReceive(nullptr);
    EXPECT_EQ(base.GetProperties(), base.GetHardnessProperties());
    EXPECT_EQ(base.GetHardnessProperties()->GetCOMPort(), "COM1");
    // Moves the port off its default first, otherwise the check after SetDefaultProperties would
    // hold even if that did nothing.
    base.GetHardnessProperties()->SetCOMPort("COM9");
    base.SetDefaultProperties();
    EXPECT_EQ(base.GetHardnessProperties()->GetCOMPort(), "COM1");
}

TEST(HardnessDevicePropertiesTest, AFreshObjectHoldsTheConstructorsDefaults)
{
    // Const, so the getters used here, the force list's among them, must be callable on a const
    // object.
    const P p;
    EXPECT_EQ(p.GetTestForceUnit(), 2);
    EXPECT_EQ(p.GetDelay(), 1000);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.GetLensMagnification(i), 0.0) << i;
    EXPECT_EQ(p.GetIndenterType(0), 0);
    EXPECT_EQ(p.GetIndenterType(1), 0);
    EXPECT_TRUE(p.GetTestForceArrayPtr()->empty());
    EXPECT_EQ(p.GetCurrentTestForce(), 0.0);
    // The lamp level starts at -1, not 0; the copy test relies on this to see that the level was
    // left alone.
    EXPECT_EQ(p.GetCurrentIllumination(), -1);
    EXPECT_EQ(p.IsUseSerial(), 1);
    EXPECT_EQ(p.GetBaudRate(), 19200u);
}

TEST(HardnessDevicePropertiesTest, IndicesOutsideTheLensesAndIndentersAreIgnoredAndReadZero)
{
    P p;
    // The valid lenses are 0 to 3 and the valid indenters 0 and 1, so -1, 4 and 2 lie just
    // outside.
    for (int lens : {-1, 4, 100})
        p.SetLensMagnification(lens, 7);
    for (int indenter : {-1, 2})
        p.SetIndenterType(indenter, 2);
    // Reads the valid end places 0 and 3 too, which would show a stray write that had been moved
    // to the nearest place.
    for (int lens : {-1, 0, 3, 4})
        EXPECT_EQ(p.GetLensMagnification(lens), 0.0) << lens;
    for (int indenter : {-1, 0, 1, 2})
        EXPECT_EQ(p.GetIndenterType(indenter), 0) << indenter;
    // The last valid places still take a value, so the bounds are not one too tight.
    p.SetLensMagnification(3, 5);
    p.SetIndenterType(1, 2);
    EXPECT_EQ(p.GetLensMagnification(3), 5.0);
    EXPECT_EQ(p.GetIndenterType(1), 2);
}

TEST(HardnessDevicePropertiesTest, CopyTakesEverythingButTheLampLevel)
{
    P source;
    FillExample(source);
    // FillExample leaves these serial settings alone, so they get values of their own here; a
    // field that Copy left out would then differ in the target.
    source.SetUseSerial(0);
    source.SetParity(2);
    source.SetStopBits(2);
    source.SetFlowControl(1);
    source.SetDataBits(7);
    source.SetDoubleProperty(L"A", 1.5);
    source.SetCurrentIllumination(5);

    P target;
    // The double "Old" and the five forces must be gone after the copy: both the map and the list
    // are replaced, not merged.
    target.SetDoubleProperty(L"Old", 9);
    *target.GetTestForceArrayPtr() = {1, 2, 3, 4, 5};
    target.Copy(source);
    EXPECT_EQ(target.GetCurrentIllumination(), -1);
    EXPECT_EQ(target.IsUseSerial(), 0);
    EXPECT_EQ(target.GetCOMPort(), "COM3");
    EXPECT_EQ(target.GetBaudRate(), 9600u);
    EXPECT_EQ(target.GetParityValue(), 2);
    EXPECT_EQ(target.GetStopBitsValue(), 2);
    EXPECT_EQ(target.GetFlowControlValue(), 1);
    EXPECT_EQ(target.GetDataBitsValue(), 7u);
    EXPECT_EQ(target.GetDoubleMap(), source.GetDoubleMap());
    EXPECT_EQ(target.GetTestForceUnit(), 2);
    EXPECT_EQ(target.GetDelay(), 500);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(target.GetLensMagnification(i), source.GetLensMagnification(i)) << i;
    EXPECT_EQ(target.GetIndenterType(0), 1);
    EXPECT_EQ(target.GetIndenterType(1), 2);
    EXPECT_EQ(*target.GetTestForceArrayPtr(), (std::vector<double>{10, 25, 50}));
    EXPECT_EQ(target.GetCurrentTestForce(), 25.0);

    // The base's copy stays beside it: the serial block and the doubles only.
    P other;
    // The qualified name is needed to reach the base's Copy, as the derived class declares one of
    // its own. The delay stays at 1000 and the force list empty, because neither belongs to the
    // base.
    other.CSerialDevicePropertiesBase::Copy(source);
    EXPECT_EQ(other.GetCOMPort(), "COM3");
    EXPECT_TRUE(other.GetTestForceArrayPtr()->empty());
    EXPECT_EQ(other.GetDelay(), 1000);
    // Copying an object onto itself must keep the three forces, so the list may not be cleared
    // before it is read.
    target.Copy(target);
    EXPECT_EQ(target.GetTestForceArrayPtr()->size(), 3u);
}

TEST_F(HardnessDeviceBaseTest, TheArchiveHasTheseBytes)
{
    FillExample(Properties());
    ASSERT_EQ(model.SaveProperties(L"Hardness\\Test Tester"), 1);
    // Compares the whole file, including the "\r\n" at its end.
    EXPECT_EQ(KyTest::ReadFile(ArchiveFile()), kExampleArchive);
}

TEST_F(HardnessDeviceBaseTest, WrittenSettingsReadBackAndTheUseSerialSwitchStaysTheReaders)
{
    FillExample(Properties());
    Properties().SetDoubleProperty(L"Gain", -2.25);
    // Saved as 0 but read back as 1 below: the switch is not part of the archive, so the reading
    // object keeps its own.
    Properties().SetUseSerial(0);
    ASSERT_EQ(model.SaveProperties(L"Hardness\\Test Tester"), 1);

    CHardnessDeviceTestModel loaded;
    Load(loaded);
    // The baud rate and the delay are the same in the example and in the model's defaults, so this
    // count is what proves that they were not simply reset.
    EXPECT_EQ(loaded.defaultsSet, 0);
    const P& q = *loaded.GetHardnessProperties();
    EXPECT_EQ(q.IsUseSerial(), 1);
    EXPECT_EQ(q.GetCOMPort(), "COM3");
    EXPECT_EQ(*q.GetTestForceArrayPtr(), (std::vector<double>{10, 25, 50}));
    EXPECT_EQ(q.GetCurrentTestForce(), 25.0);
    const double lenses[] = {40, 10, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q.GetLensMagnification(i), lenses[i]) << i;
    EXPECT_EQ(q.GetIndenterType(0), 1);
    EXPECT_EQ(q.GetIndenterType(1), 2);
    EXPECT_EQ(q.GetCurrentIllumination(), 3);
    EXPECT_EQ(q.GetDelay(), 500);
    EXPECT_EQ(q.GetTestForceUnit(), 2);
    double gain = 0;
    // The result says whether the name was found; the value comes back through the second
    // argument. -2.25 is exact in binary, so plain equality is enough.
    EXPECT_EQ(q.GetDoubleProperty(L"Gain", gain), 1);
    EXPECT_EQ(gain, -2.25);
}

TEST_F(HardnessDeviceBaseTest, AnEmptyStoredForceListEmptiesTheList)
{
    Properties().GetTestForceArrayPtr()->clear();
    ASSERT_EQ(model.SaveProperties(L"Hardness\\Test Tester"), 1);
    CHardnessDeviceTestModel loaded;
    // The new tester begins with the four default forces, so an empty list afterwards can only
    // come from the load.
    ASSERT_EQ(loaded.GetHardnessProperties()->GetTestForceArrayPtr()->size(), 4u);
    Load(loaded);
    EXPECT_EQ(loaded.defaultsSet, 0);
    EXPECT_TRUE(loaded.GetHardnessProperties()->GetTestForceArrayPtr()->empty());
}

TEST_F(HardnessDeviceBaseTest, DamagedArchivesLeaveTheModelsDefaults)
{
    // Changes the first match in a copy of the text. When nothing matches, the expectation fails
    // and std::string::replace then throws, so a row can't pass with an undamaged archive by
    // mistake.
    const auto replace = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The row with five lenses raises the count and adds a value, so the fields after it still
    // line up and only the size of the array is wrong. The cut row ends after the first of three
    // promised forces; the 9999 row promises far more than the file has.
    const Case cases[] = {
        {"empty", ""},
        // More lenses or indenters than the arrays hold: "array size too short".
        {"five lenses", replace(kExampleArchive, "500 4 4.0", "500 5 1.0 4.0")},
        {"three indenters", replace(kExampleArchive, "2 1 2 ", "3 1 2 0 ")},
        {"cut in the force list", kExampleArchive.substr(0, kExampleArchive.find("2.50000000000000000e+001 5"))},
        {"letters for the delay", replace(kExampleArchive, " 500 ", " abc ")},
        {"force count beyond the file", replace(kExampleArchive, "2 1 2 0 0 3 0 1.0", "2 1 2 0 0 9999 0 1.0")},
    };
    for (const Case& c : cases) {
        KyTest::WriteFile(ArchiveFile(), c.bytes);
        CHardnessDeviceTestModel loaded;
        *loaded.GetHardnessProperties()->GetTestForceArrayPtr() = {1};
        // 1 is neither in the archive nor among the defaults, so a value left from before the load
        // would show.
        loaded.GetHardnessProperties()->SetCurrentTestForce(1);
        Load(loaded);
        // The defaults are applied exactly once, not once for each field that fails.
        EXPECT_EQ(loaded.defaultsSet, 1) << c.what;
        const P& q = *loaded.GetHardnessProperties();
        EXPECT_EQ(*q.GetTestForceArrayPtr(), (std::vector<double>{10, 25, 50, 100})) << c.what;
        EXPECT_EQ(q.GetCurrentTestForce(), 10.0) << c.what;
        // The cut row has already read 40 for this lens when it fails, so 50 shows that the
        // defaults replace what a partial load left behind.
        EXPECT_EQ(q.GetLensMagnification(0), 50.0) << c.what;
        EXPECT_EQ(q.GetIndenterType(0), 1) << c.what;
    }
}

TEST_F(HardnessDeviceBaseTest, AShortStoredLensArrayFillsTheFirstLensesOnly)
{
    // Lens count 2 with the values 40 and 10, then the indenters unchanged, since the stretch
    // replaced below takes them in as well.
    const std::string two = "500 2 4.00000000000000000e+001 1.00000000000000000e+001 2 1 2 ";
    std::string text = kExampleArchive;
    const size_t from = text.find("500 4 ");
    // The 6 is the length of "2 1 2 ", which puts the end just behind the indenters.
    const size_t to = text.find("2 1 2 ") + 6;
    text.replace(from, to - from, two);
    KyTest::WriteFile(ArchiveFile(), text);
    CHardnessDeviceTestModel loaded;
    // Lenses 2 and 3 get values other than 0, so that leaving them alone can be told from zeroing
    // them.
    loaded.GetHardnessProperties()->SetLensMagnification(2, 5);
    loaded.GetHardnessProperties()->SetLensMagnification(3, 3);
    Load(loaded);
    EXPECT_EQ(loaded.defaultsSet, 0);
    const P& q = *loaded.GetHardnessProperties();
    EXPECT_EQ(q.GetLensMagnification(0), 40.0);
    EXPECT_EQ(q.GetLensMagnification(1), 10.0);
    EXPECT_EQ(q.GetLensMagnification(2), 5.0);
    EXPECT_EQ(q.GetLensMagnification(3), 3.0);
}

TEST_F(HardnessDeviceBaseTest, AnArchiveOfClassVersionZeroChangesNothing)
{
    // The second 0 after the 11 is the class version. The text stops after the delay, so a reader
    // that went on as for version 1 would run out of data and apply the defaults, which the count
    // of 0 excludes.
    KyTest::WriteFile(ArchiveFile(), "22 serialization::archive 11 0 0 4 COM3 4800 0 8 0 0 1 200\r\n");
    CHardnessDeviceTestModel loaded;
    Load(loaded);
    EXPECT_EQ(loaded.defaultsSet, 0);
    const P& q = *loaded.GetHardnessProperties();
    // COM1 is the constructor's port, 9600 and 500 are the model's defaults; the stored COM3, 4800
    // and 200 are not taken over.
    EXPECT_EQ(q.GetCOMPort(), "COM1");
    EXPECT_EQ(q.GetBaudRate(), 9600u);
    EXPECT_EQ(q.GetDelay(), 500);
}
