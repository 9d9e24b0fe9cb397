// The three kinds of device settings archive (serial settings, counter,
// hardness tester) read as one another. Their form carries no class name, only
// a class version each (serial 1, counter 3, hardness 1) and their fields: a
// reader refuses what a newer version or a field of the wrong form gives away,
// and a refused archive leaves the device its defaults. What it cannot tell
// apart is a counter archive older than version 3, which holds no field the
// counter reads: a serial or hardness archive (version 1) is one as far as the
// counter can know, and changes nothing.

#include "Dantrel/HardnessDeviceBase.h"
#include "Dantrel/SerialDeviceBase.h"

#include "Platform/Folders/KyFolders.h"
#include "tests/Dantrel/DantrelTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each kind with its defaults counted, so that a test sees a refused load.
template <class Base> class Counted : public Base
{
public:
    Counted() { this->SetName(L"Device"); }
    void SetDefaultProperties() override { ++defaultsSet; }
    int defaultsSet = 0;
};

class CountedCounter : public DantrelTest::CCounterDeviceTestModel
{
public:
    void SetDefaultProperties() override { ++defaultsSet; }
};

enum class Kind
{
    Serial,
    Counter,
    Hardness,
};

const char* Name(Kind kind)
{
    return kind == Kind::Serial ? "serial" : kind == Kind::Counter ? "counter" : "hardness";
}

// A device of the kind, counting the times its defaults are applied.
std::unique_ptr<CSerialDeviceBase> Device(Kind kind)
{
    std::unique_ptr<CSerialDeviceBase> device;
    if (kind == Kind::Serial)
        device = std::make_unique<Counted<CSerialDeviceBase>>();
    else if (kind == Kind::Counter)
        device = std::make_unique<CountedCounter>();
    else
        device = std::make_unique<Counted<CHardnessDeviceBase>>();
    return device;
}

int DefaultsSet(CSerialDeviceBase& device, Kind kind)
{
    if (kind == Kind::Serial)
        return static_cast<Counted<CSerialDeviceBase>&>(device).defaultsSet;
    if (kind == Kind::Counter)
        return static_cast<CountedCounter&>(device).defaultsSet;
    return static_cast<Counted<CHardnessDeviceBase>&>(device).defaultsSet;
}

TEST(DeviceArchiveKindsTest, AnArchiveOfAnotherKindIsRefusedWhereItsFormTellsIt)
{
    const fs::path folder = KyTest::MakeTemporaryFolder("kinds");
    DantrelTest::TestOwner owner{KyFolders::FromPath(folder)};
    const struct
    {
        Kind written;
        Kind reader;
        bool refused;
    } cases[] = {
        // Class version 3 is newer than the reader's 1.
        {Kind::Counter, Kind::Serial, true},
        {Kind::Counter, Kind::Hardness, true},
        // The serial record starts with its switch (0 or 1), the hardness
        // record with the port's text: each fails the other's fields.
        {Kind::Hardness, Kind::Serial, true},
        {Kind::Serial, Kind::Hardness, true},
        // A version-1 archive is an older counter archive to the counter.
        {Kind::Serial, Kind::Counter, false},
        {Kind::Hardness, Kind::Counter, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.written)) + " read as " + Name(c.reader));
        std::unique_ptr<CSerialDeviceBase> writer = Device(c.written);
        writer->SetOwner(&owner);
        writer->GetProperties()->SetCOMPort("COM7");
        writer->GetProperties()->SetBaudRate(2400);
        writer->GetProperties()->SetDoubleProperty(L"Stored", 2);
        ASSERT_EQ(writer->SaveProperties(L"Settings"), 1);

        std::unique_ptr<CSerialDeviceBase> reader = Device(c.reader);
        reader->SetOwner(&owner);
        EXPECT_EQ(reader->LoadProperties(L"Settings"), 1);
        EXPECT_EQ(DefaultsSet(*reader, c.reader), c.refused ? 1 : 0);
        // Nothing of the other kind's reaches the reader when it is not refused.
        if (!c.refused) {
            EXPECT_EQ(reader->GetProperties()->GetCOMPort(), "COM1");
            EXPECT_TRUE(reader->GetProperties()->GetDoubleMap().empty());
        }
    }
}

} // namespace
