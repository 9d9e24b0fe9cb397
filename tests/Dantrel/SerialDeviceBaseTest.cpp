/*
 * Checks how a serial device keeps its settings in a text archive below the folder its owner
 * names. SaveProperties reports failure with 0, while LoadProperties gives 1 even when it falls
 * back to SetDefaultProperties, so the tests use a device that counts those calls. The fixture
 * ties a temporary folder, an owner naming it and a device together. An owner has to be set before
 * saving or loading, since the folder comes from it.
 */
#include "Dantrel/SerialDeviceBase.h"

#include "Dantrel/DantrelManagerDummy.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Dantrel/DantrelTestSupport.h"
#include "tests/Support/TestSupport.h"
#include "tests/Support/VirtualSlots.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using KyTest::VirtualSlot;

namespace {

// A device of the base's own settings whose defaults can be seen.
class PlainDevice : public CSerialDeviceBase
{
public:
    PlainDevice() { SetName(L"Plain"); }
    // 4800 differs from the 19200 of a new settings object, so a test sees from the value as well
    // as from the counter that the defaults were taken. Constructing the device does not call
    // this.
    void SetDefaultProperties() override
    {
        GetProperties()->SetBaudRate(4800);
        ++defaultsSet;
    }
    int defaultsSet = 0;
};

class SerialDeviceBaseTest : public testing::Test
{
protected:
    SerialDeviceBaseTest() { device.SetOwner(&owner); }

    // The order of these members matters: the owner is built from the folder, and the device,
    // destroyed first, does not outlive the owner it points to.
    fs::path folder = KyTest::MakeTemporaryFolder("dantrel");
    DantrelTest::TestOwner owner{KyFolders::FromPath(folder)};
    PlainDevice device;
};

} // namespace

TEST(SerialDeviceBaseSlotsTest, VirtualOperationsKeepTheirOrder)
{
    using D = CSerialDeviceBase;
    // Virtual calls go by slot, so code compiled against an older order would call the wrong
    // function if these declarations were moved.
    KyTest::ExpectSlotsInOrder({VirtualSlot(&D::GetName), VirtualSlot(&D::SaveProperties),
                                VirtualSlot(&D::LoadProperties), VirtualSlot(&D::SetDefaultProperties),
                                VirtualSlot(&D::GetProperties), VirtualSlot(&D::SetOwner),
                                VirtualSlot(&D::GetOwner)});
    using M = CDantrelManagerDummy;
    KyTest::ExpectSlotsInOrder({VirtualSlot(&M::GetResourceInstance), VirtualSlot(&M::GetAppDataPath),
                                VirtualSlot(&M::UpdatePos), VirtualSlot(&M::UpdateHardnessData)});
}

TEST(SerialDeviceBaseSlotsTest, ANewDeviceHasNoNameNoOwnerAndDefaultSettings)
{
    CSerialDeviceBase device;
    EXPECT_EQ(device.GetName(), L"");
    EXPECT_EQ(device.GetOwner(), nullptr);
    EXPECT_EQ(device.GetProperties()->IsCompareSerial(CSerialDevicePropertiesBase()), 1);
}

TEST_F(SerialDeviceBaseTest, ArchiveOfTwoDoublesHasTheseBytes)
{
    device.GetProperties()->SetDoubleProperty(L"A", 1.5);
    device.GetProperties()->SetDoubleProperty(L"B", -2);
    // A null path names the file after the device, here "Plain".
    ASSERT_EQ(device.SaveProperties(nullptr), 1);
    // Header with library version 11; the object (tracking 0, class version 1):
    // use serial, port, baud rate, parity, data bits, flow control, stop bits;
    // the map adapter and the hash map (tracking 0, version 0 each); count,
    // bucket count, item version; the first pair's preamble, then the pairs.
    EXPECT_EQ(KyTest::ReadFile(folder / "Plain"),
              "22 serialization::archive 11 0 1 1 4 COM1 19200 0 8 0 0 0 0 0 0 2 13 0 0 0 "
              "1 A 1.50000000000000000e+000 1 B -2.00000000000000000e+000\r\n");
}

TEST_F(SerialDeviceBaseTest, ARoundTripRestoresEveryFieldAndReplacesTheDoubles)
{
    CSerialDevicePropertiesBase* p = device.GetProperties();
    p->SetUseSerial(0);
    p->SetCOMPort("COM12");
    p->SetBaudRate(128000);
    p->SetParity(2);
    // Four data bits are outside what GetDataBits accepts, but the archive stores the raw number
    // without checking it.
    p->SetDataBits(4);
    p->SetFlowControl(2);
    p->SetStopBits(1);
    p->SetDoubleProperty(L"A", 1.5);
    p->SetDoubleProperty(L"B", -2);
    p->SetDoubleProperty(L"노출", 0.25);
    // Saving does not create folders; the caller has to make the subfolder first.
    ASSERT_EQ(device.SaveProperties(L"Counter\\Plain"), 0) << "the subfolder does not exist yet";
    fs::create_directory(folder / "Counter");
    ASSERT_EQ(device.SaveProperties(L"Counter\\Plain"), 1);

    PlainDevice loaded;
    loaded.SetOwner(&owner);
    // Must be gone after loading: the stored doubles replace the map and are not merged into it.
    loaded.GetProperties()->SetDoubleProperty(L"C", 3);
    EXPECT_EQ(loaded.LoadProperties(L"Counter\\Plain"), 1);
    EXPECT_EQ(loaded.defaultsSet, 0);
    const CSerialDevicePropertiesBase* q = loaded.GetProperties();
    EXPECT_EQ(q->IsCompareSerial(*p), 1);
    // Checked on its own, because IsCompareSerial skips the use-serial flag and the doubles.
    EXPECT_EQ(q->IsUseSerial(), 0);
    EXPECT_EQ(q->GetDataBitsValue(), 4u);
    EXPECT_EQ(q->GetDoubleMap(), p->GetDoubleMap());
}

TEST_F(SerialDeviceBaseTest, AMissingOrDamagedArchiveGivesTheDefaultsAndStillSucceeds)
{
    struct Case
    {
        const char* what;
        const char* bytes; // null: no file
        const char* port;  // the port after loading: read before the failure, or the old one
    };
    // The port shows how far reading came, since each field is taken as it is read. "fast" fails
    // at the baud rate, after the port, and leaves COM7; a bad header or an impossible text length
    // fails before it and leaves COM1.
    const Case cases[] = {
        {"missing", nullptr, "COM1"},
        {"empty", "", "COM1"},
        {"other signature", "22 serialization::archiv 11 0 1 1 4 COM7 9600 0 8 0 0 0 0 0 0 0 13 0\r\n",
         "COM1"},
        {"newer library", "22 serialization::archive 12 0 1 1 4 COM7 9600 0 8 0 0 0 0 0 0 0 13 0\r\n",
         "COM1"},
        {"cut after the port", "22 serialization::archive 11 0 1 0 4 COM7", "COM7"},
        {"letters for a number", "22 serialization::archive 11 0 1 1 4 COM7 fast 0 8 0 0 0 0 0 0 0 13 0\r\n",
         "COM7"},
        {"count beyond the file",
         "22 serialization::archive 11 0 1 1 4 COM7 9600 0 8 0 0 0 0 0 0 99999999 13 0\r\n", "COM7"},
        {"text length beyond the file", "22 serialization::archive 11 0 1 1 4000000 COM7\r\n", "COM1"},
    };
    for (const Case& c : cases) {
        PlainDevice fresh;
        fresh.SetOwner(&owner);
        fresh.GetProperties()->SetDoubleProperty(L"Kept", 1);
        fs::remove(folder / "Plain");
        if (c.bytes)
            KyTest::WriteFile(folder / "Plain", c.bytes);
        // The result is 1 for defaults too, so it does not tell a caller whether the archive was
        // read.
        EXPECT_EQ(fresh.LoadProperties(nullptr), 1) << c.what;
        EXPECT_EQ(fresh.defaultsSet, 1) << c.what;
        // The defaults are set after the failed read and win over what it took: the case with the
        // excessive count had already passed 9600.
        EXPECT_EQ(fresh.GetProperties()->GetBaudRate(), 4800u) << c.what;
        EXPECT_EQ(fresh.GetProperties()->GetCOMPort(), c.port) << c.what;
        // The map is replaced only once it was read whole.
        EXPECT_EQ(fresh.GetProperties()->GetDoubleMap(),
                  (CSerialDevicePropertiesBase::DoubleMap{{L"Kept", 1}}))
            << c.what;
        if (c.bytes) {
            EXPECT_EQ(KyTest::ReadFile(folder / "Plain"), c.bytes)
                << c.what << ": the file is left as it was";
        }
    }
}

TEST_F(SerialDeviceBaseTest, AFailedWriteReturnsZeroAndKeepsTheOldFile)
{
    device.GetProperties()->SetDoubleProperty(L"A", 1.5);
    ASSERT_EQ(device.SaveProperties(nullptr), 1);
    const std::string saved = KyTest::ReadFile(folder / "Plain");
    // The second double makes the new archive longer than the saved one, so half the saved size
    // cannot hold it.
    device.GetProperties()->SetDoubleProperty(L"B", -2);
    {
        // The disk fills up while the new file is written.
        KyTest::ScopedFileSizeLimit limit(saved.size() / 2);
        EXPECT_EQ(device.SaveProperties(nullptr), 0);
    }
    // The old settings survive a failed save whole, so a full disk costs the new changes but not
    // the archive.
    EXPECT_EQ(KyTest::ReadFile(folder / "Plain"), saved);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(SerialDeviceBaseTest, NothingIsWrittenWithoutAKnownFolderOrOutsideIt)
{
    // A climb out of the folder, the same climb hidden behind a subfolder, an absolute path, and a
    // path without a file name.
    for (const wchar_t* path : {L"..\\Outside", L"Counter\\..\\..\\Outside", L"/tmp/Outside", L"Counter\\"}) {
        EXPECT_EQ(device.SaveProperties(path), 0) << KyFolders::ToPath(path);
        device.defaultsSet = 0;
        // A refused path counts as a failed read when loading: defaults and 1, as for a missing
        // file.
        EXPECT_EQ(device.LoadProperties(path), 1);
        EXPECT_EQ(device.defaultsSet, 1);
    }
    // Both climbing paths would end here, one level above the temporary folder.
    EXPECT_FALSE(fs::exists(folder.parent_path() / "Outside"));

    // Two ways to lack a folder: a device without an owner, and an owner that was given no folder.
    DantrelTest::TestOwner unnamed;
    PlainDevice orphan;
    EXPECT_EQ(orphan.SaveProperties(nullptr), 0);
    EXPECT_EQ(orphan.LoadProperties(nullptr), 1);
    EXPECT_EQ(orphan.defaultsSet, 1);
    orphan.SetOwner(&unnamed);
    EXPECT_EQ(orphan.GetOwner(), &unnamed);
    EXPECT_EQ(orphan.SaveProperties(nullptr), 0);
    // An empty folder joined to the name could mean the working directory or the root, so both are
    // looked at.
    EXPECT_FALSE(fs::exists("Plain"));
    EXPECT_FALSE(fs::exists("/Plain"));
}
