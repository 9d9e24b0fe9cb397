/*
 * Checks what counter models inherit from their device and properties base classes: the order of
 * the virtual functions, the values of a fresh object, the filtering of commands by signal mask,
 * and the saving, loading and resetting of settings. The slot tests work on bare objects. The
 * fixture tests give a model an owner that points at a temporary folder, and the model saves and
 * loads its archive there. Some compare the file's bytes or load it into a second model; others
 * write the file by hand first, to see how old or cut archives are taken. The settings used mostly
 * differ from the defaults, so that a kept value can be told from a reset one.
 */
#include "Dantrel/CounterDeviceBase.h"

#include "Platform/Folders/KyFolders.h"
#include "tests/Dantrel/DantrelTestSupport.h"
#include "tests/Support/TestSupport.h"
#include "tests/Support/VirtualSlots.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using DantrelTest::CCounterDeviceTestModel;
using KyTest::VirtualSlot;

namespace {

// Members are built in the order of their declaration: the owner needs the folder, and the model
// is destroyed before the owner it points to.
class CounterDeviceBaseTest : public testing::Test
{
protected:
    CounterDeviceBaseTest()
    {
        // The archive name has a Counter part, and a file cannot be created in a directory that
        // does not exist.
        fs::create_directory(folder / "Counter");
        model.SetOwner(&owner);
    }

    // Returns the model's own settings by reference, so a change made through it is what the next
    // save writes.
    CCounterDevicePropertiesBase& Properties() { return *model.GetCounterProperties(); }
    // The same file that the models reach through their owner as Counter\Test Counter.
    fs::path ArchiveFile() const { return folder / "Counter" / "Test Counter"; }

    fs::path folder = KyTest::MakeTemporaryFolder("dantrel");
    DantrelTest::TestOwner owner{KyFolders::FromPath(folder)};
    CCounterDeviceTestModel model;
};

} // namespace

// A virtual call goes through a position in the class's table, set by the order of declaration.
// Inserting or moving a virtual function shifts the ones behind it, and a module built with the
// former order would then call the wrong function.
TEST(CounterDeviceBaseSlotsTest, VirtualOperationsFollowThoseOfTheirBases)
{
    using D = CCounterDeviceBase;
    KyTest::ExpectSlotsInOrder({
        VirtualSlot(&D::GetName),
        VirtualSlot(&D::SaveProperties),
        VirtualSlot(&D::LoadProperties),
        VirtualSlot(&D::SetDefaultProperties),
        VirtualSlot(&D::GetProperties),
        VirtualSlot(&D::SetOwner),
        VirtualSlot(&D::GetOwner),
        VirtualSlot(&D::OnActivate),
        VirtualSlot(&D::OnReceive),
        VirtualSlot(&D::GetCommand),
        VirtualSlot(&D::GetCommandSub),
        VirtualSlot(&D::GetParameterARange),
        VirtualSlot(&D::GetParameterBRange),
        VirtualSlot(&D::SetAxisFlags),
        VirtualSlot(&D::SetSignalMask),
        VirtualSlot(&D::GetAxisFlags),
        VirtualSlot(&D::GetSignalMask),
    });

    using P = CCounterDevicePropertiesBase;
    // After the destructor's two slots and the base's eighteen operations.
    EXPECT_EQ(VirtualSlot(&P::GetFlowControl), 19);
    // Two destructor slots and eighteen operations fill 0 to 19, so the class's own functions
    // start at 20, the last argument. The 22 listed here run from 20 to 41.
    KyTest::ExpectSlotsInOrder(
        {
            VirtualSlot(&P::SetUnit),
            VirtualSlot(&P::SetUpdatePeriod),
            VirtualSlot(&P::SetParameterA),
            VirtualSlot(&P::SetParameterB),
            VirtualSlot(&P::GetUnit),
            VirtualSlot(&P::GetUpdatePeriod),
            VirtualSlot(&P::GetParameterA),
            VirtualSlot(&P::GetParameterB),
            VirtualSlot(&P::SetUseSecondPort),
            VirtualSlot(&P::SetSecondCOMPort),
            VirtualSlot(&P::SetSecondBaudRate),
            VirtualSlot(&P::SetSecondDataBits),
            VirtualSlot(&P::SetSecondParity),
            VirtualSlot(&P::SetSecondStopBits),
            VirtualSlot(&P::SetSecondFlowControl),
            VirtualSlot(&P::IsUseSecondPort),
            VirtualSlot(&P::GetSecondCOMPort),
            VirtualSlot(&P::GetSecondBaudRate),
            VirtualSlot(&P::GetSecondDataBits),
            VirtualSlot(&P::GetSecondParity),
            VirtualSlot(&P::GetSecondStopBits),
            VirtualSlot(&P::GetSecondFlowControl),
        },
        20);
}

// A device without a model must be harmless to call: no name, no command, empty ranges, and
// counter settings already in place.
TEST(CounterDeviceBaseSlotsTest, TheBaseAnswersNoSignalAndStartsEmpty)
{
    CCounterDeviceBase base;
    EXPECT_EQ(base.GetName(), L"");
    EXPECT_EQ(base.GetAxisFlags(), 0);
    EXPECT_EQ(base.GetSignalMask(), 0);
    EXPECT_EQ(base.GetParameterARange(), std::make_pair(0, 0));
    EXPECT_EQ(base.GetParameterBRange(), QSize(0, 0));
    // 0x1FF sets the nine bits from 1 to 256. With those signals allowed, an empty command comes
    // from the base having none, not from the mask. The 3 in the loop is two signals at once.
    base.SetSignalMask(0x1FF);
    for (uint32_t signal : {1u, 2u, 3u, 4u, 8u, 16u, 32u, 64u, 128u, 256u}) {
        EXPECT_EQ(base.GetCommand(signal), L"") << signal;
        EXPECT_EQ(base.GetCommandSub(signal), L"") << signal;
    }
    // The base must not touch the port it is handed, so a null pointer has to pass.
    base.OnReceive(nullptr);
    base.OnActivate();

    // GetProperties is declared for devices in general; the cast shows that the base created the
    // counter kind. The ASSERT after it keeps a failed cast from being dereferenced.
    const auto* p = dynamic_cast<CCounterDevicePropertiesBase*>(base.GetProperties());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCOMPort(), "COM1");
    EXPECT_EQ(p->GetUnit(), 2);
    EXPECT_EQ(p->GetUpdatePeriod(), 100);
    EXPECT_EQ(p->GetParameterA(), 255);
    EXPECT_EQ(p->GetParameterB(), 255);
    EXPECT_EQ(p->IsUseSecondPort(), 0);
    EXPECT_EQ(p->GetSecondCOMPort(), "");
    EXPECT_EQ(p->GetSecondBaudRate(), 0u);
}

TEST(CounterDeviceBaseSlotsTest, TheBaseDefaultsResetPortFlagsMaskAndRangesOnly)
{
    // The ranges are set from inside a derived class, as a model would do it.
    struct RangedDevice : CCounterDeviceBase
    {
        void Widen()
        {
            SetParameterARange(0, 255);
            SetParameterBRange(QSize(1, 99));
        }
    } device;
    device.Widen();
    // Shows that the range really was widened; otherwise the zero size expected after the reset
    // would prove nothing.
    EXPECT_EQ(device.GetParameterBRange(), QSize(1, 99));
    device.SetAxisFlags(0x111);
    device.SetSignalMask(55);
    auto* p = device.GetCounterProperties();
    p->SetCOMPort("COM4");
    p->SetUnit(1);
    p->SetParameterA(10);
    // The qualified name runs the base's own version and bypasses virtual dispatch.
    device.CCounterDeviceBase::SetDefaultProperties();
    EXPECT_EQ(p->GetCOMPort(), "COM1");
    EXPECT_EQ(device.GetAxisFlags(), 0);
    EXPECT_EQ(device.GetSignalMask(), 0);
    EXPECT_EQ(device.GetParameterARange(), std::make_pair(0, 0));
    EXPECT_EQ(device.GetParameterBRange(), QSize(0, 0));
    // Unit 1 and parameter 10 are not the initial 2 and 255, so they show that the reset left
    // these fields alone.
    EXPECT_EQ(p->GetUnit(), 1);
    EXPECT_EQ(p->GetParameterA(), 10);
}

// The setters store plain numbers and the getters turn them into Boost.Asio port options, so a bad
// number is refused on reading, not on storing.
TEST(CounterDeviceBaseSlotsTest, TheSecondPortOfAModelWithoutOneIsRefusedWhenAskedFor)
{
    CCounterDevicePropertiesBase p;
    // Caught by hand instead of with EXPECT_THROW because the message is checked as well. Asio
    // accepts 5 to 8 data bits, and a fresh object holds 0.
    try {
        p.GetSecondDataBits();
        ADD_FAILURE() << "stored 0 data bits passed";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid character_size value");
    }
    EXPECT_EQ(p.GetSecondParity().value(), boost::asio::serial_port_base::parity::none);
    p.SetSecondDataBits(8);
    p.SetSecondStopBits(2);
    p.SetSecondFlowControl(3);
    EXPECT_EQ(p.GetSecondDataBits().value(), 8u);
    EXPECT_EQ(p.GetSecondStopBits().value(), boost::asio::serial_port_base::stop_bits::two);
    // The 3 was stored without complaint above, but Asio knows just none, software and hardware
    // flow control, so building the option throws.
    EXPECT_THROW(p.GetSecondFlowControl(), std::out_of_range);
}

TEST_F(CounterDeviceBaseTest, AModelAnswersOnlyTheSignalsOfItsMaskOneValueAtATime)
{
    EXPECT_EQ(model.GetCommand(CCounterDeviceBase::kSignalPoll), L"QXY\r\n");
    EXPECT_EQ(model.GetCommand(CCounterDeviceBase::kSignalX | CCounterDeviceBase::kSignalY), L"");
    EXPECT_EQ(model.GetCommand(CCounterDeviceBase::kSignalZ), L"");
    // Setting the mask replaces it and does not add to it: the poll answered a moment ago now
    // gives an empty command, while X, newly allowed, gives its own.
    model.SetSignalMask(CCounterDeviceBase::kSignalX | CCounterDeviceBase::kSignalY |
                        CCounterDeviceBase::kSignalAll);
    EXPECT_EQ(model.GetCommand(CCounterDeviceBase::kSignalPoll), L"");
    EXPECT_EQ(model.GetCommand(CCounterDeviceBase::kSignalX), L"RX\r\n");
}

// Guards the file format: settings saved earlier can be loaded again just as long as the order and
// form of the fields stay the same.
TEST_F(CounterDeviceBaseTest, ArchiveOfTheCounterSettingsHasTheseBytes)
{
    Properties().SetCOMPort("COM3");
    Properties().SetDoubleProperty(L"A", 1.5);
    Properties().SetDoubleProperty(L"B", -2);
    ASSERT_EQ(model.SaveProperties(L"Counter\\Test Counter"), 1);
    // Class version 3: port, baud rate, parity, data bits, flow control, stop
    // bits, unit, update period, parameters A and B, the second port's six
    // (its empty name is a length 0 and an empty text), then the doubles.
    EXPECT_EQ(
        KyTest::ReadFile(ArchiveFile()),
        "22 serialization::archive 11 0 3 4 COM3 9600 0 8 0 0 2 100 255 255 0  0 0 0 0 0 0 0 0 0 2 13 0 0 0 "
        "1 A 1.50000000000000000e+000 1 B -2.00000000000000000e+000\r\n");
}

// Fields get values unlike those of a fresh model, so one that is left out of saving or loading
// shows up as a default in the second model.
TEST_F(CounterDeviceBaseTest, EveryStoredFieldComesBackButTheTwoSwitchesStayTheModels)
{
    CCounterDevicePropertiesBase& p = Properties();
    p.SetCOMPort("COM5");
    p.SetBaudRate(115200);
    p.SetParity(1);
    p.SetDataBits(7);
    p.SetFlowControl(2);
    p.SetStopBits(2);
    p.SetUnit(7);
    p.SetUpdatePeriod(250);
    p.SetParameterA(12);
    p.SetParameterB(-3);
    p.SetSecondCOMPort("COM6");
    p.SetSecondBaudRate(4800);
    p.SetSecondParity(2);
    p.SetSecondDataBits(8);
    p.SetSecondFlowControl(1);
    p.SetSecondStopBits(2);
    p.SetDoubleProperty(L"Scale", 0.001);
    // Both switches are set against what a fresh model has, 0 for 1 and 1 for 0. The loaded model
    // must still show 1 and 0.
    p.SetUseSerial(0);
    p.SetUseSecondPort(1);
    ASSERT_EQ(model.SaveProperties(L"Counter\\Test Counter"), 1);

    CCounterDeviceTestModel loaded;
    loaded.SetOwner(&owner);
    // Loading has to replace the map of doubles, not merge into it: this entry must be gone
    // afterwards.
    loaded.GetCounterProperties()->SetDoubleProperty(L"Old", 1);
    ASSERT_EQ(loaded.LoadProperties(L"Counter\\Test Counter"), 1);
    // A complete archive must not trigger the defaults, which would overwrite what was just read.
    EXPECT_EQ(loaded.defaultsSet, 0);
    const CCounterDevicePropertiesBase& q = *loaded.GetCounterProperties();
    EXPECT_EQ(q.IsCompareSerial(p), 1);
    EXPECT_EQ(q.GetUnit(), 7);
    EXPECT_EQ(q.GetUpdatePeriod(), 250);
    EXPECT_EQ(q.GetParameterA(), 12);
    EXPECT_EQ(q.GetParameterB(), -3);
    EXPECT_EQ(q.GetSecondCOMPort(), "COM6");
    EXPECT_EQ(q.GetSecondBaudRate(), 4800u);
    // The Value getters return the stored number itself, with no conversion to a port option and
    // so without the exceptions that can bring.
    EXPECT_EQ(q.GetSecondParityValue(), 2);
    EXPECT_EQ(q.GetSecondDataBitsValue(), 8u);
    EXPECT_EQ(q.GetSecondFlowControlValue(), 1);
    EXPECT_EQ(q.GetSecondStopBitsValue(), 2);
    EXPECT_EQ(q.GetDoubleMap(), (CSerialDevicePropertiesBase::DoubleMap{{L"Scale", 0.001}}));
    EXPECT_EQ(q.IsUseSerial(), 1);
    EXPECT_EQ(q.IsUseSecondPort(), 0);
}

TEST_F(CounterDeviceBaseTest, AnArchiveOfClassVersionTwoOrLowerChangesNoField)
{
    for (const char* version : {"2", "0"}) {
        // The version stands where a current file has 3. The fields behind it differ from the
        // defaults, 4800 against 9600 baud and unit 1 against 2, so a field read by mistake would
        // be noticed.
        KyTest::WriteFile(ArchiveFile(),
                          std::string("22 serialization::archive 11 0 ") + version +
                              " 4 COM3 4800 2 7 0 2 1 500 1 2 0  0 0 0 0 0 0 0 0 0 0 13 0\r\n");
        CCounterDeviceTestModel loaded;
        loaded.SetOwner(&owner);
        // The result is 1 although no setting was taken over, and the defaults are not set either;
        // the caller cannot tell this case by the return value.
        EXPECT_EQ(loaded.LoadProperties(L"Counter\\Test Counter"), 1) << version;
        EXPECT_EQ(loaded.defaultsSet, 0) << version;
        const CCounterDevicePropertiesBase& q = *loaded.GetCounterProperties();
        EXPECT_EQ(q.GetCOMPort(), "COM1") << version;
        EXPECT_EQ(q.GetBaudRate(), 9600u) << version;
        EXPECT_EQ(q.GetUnit(), 2) << version;
        EXPECT_EQ(q.GetParameterA(), 255) << version;
    }
}

// The temporary folder holds no archive yet. Loading still returns 1 and sets the model's defaults
// once, which turns the 300 baud back into 9600.
TEST_F(CounterDeviceBaseTest, AModelActivatedForTheFirstTimeGetsItsDefaults)
{
    CCounterDeviceTestModel fresh;
    fresh.SetOwner(&owner);
    fresh.GetCounterProperties()->SetBaudRate(300);
    EXPECT_EQ(fresh.LoadProperties(L"Counter\\Test Counter"), 1);
    EXPECT_EQ(fresh.defaultsSet, 1);
    const CCounterDevicePropertiesBase& q = *fresh.GetCounterProperties();
    EXPECT_EQ(q.GetCOMPort(), "COM1");
    EXPECT_EQ(q.GetBaudRate(), 9600u);
    EXPECT_EQ(q.GetUnit(), 2);
    EXPECT_EQ(q.GetParameterA(), 255);
    EXPECT_EQ(q.GetParameterB(), 255);
    EXPECT_EQ(fresh.GetSignalMask(), CCounterDeviceTestModel::kMask);
}

// Unlike the base's version, which puts the port back to COM1, the model's version leaves the port
// as it is. It does restore the baud rate and the signal mask.
TEST_F(CounterDeviceBaseTest, RestoringAModelsDefaultsKeepsPortUnitAndParameters)
{
    CCounterDevicePropertiesBase& p = Properties();
    p.SetCOMPort("COM8");
    p.SetUnit(0);
    p.SetParameterA(1);
    p.SetParameterB(2);
    p.SetBaudRate(300);
    model.SetSignalMask(0);
    model.SetDefaultProperties();
    EXPECT_EQ(p.GetCOMPort(), "COM8");
    EXPECT_EQ(p.GetUnit(), 0);
    EXPECT_EQ(p.GetParameterA(), 1);
    EXPECT_EQ(p.GetParameterB(), 2);
    EXPECT_EQ(p.GetBaudRate(), 9600u);
    EXPECT_EQ(model.GetSignalMask(), CCounterDeviceTestModel::kMask);
}

TEST_F(CounterDeviceBaseTest, ACutCounterArchiveKeepsWhatWasReadAndSetsTheModelsDefaults)
{
    // The text ends after the update period 500, before parameter A, so reading fails midway with
    // the port, 4800 baud and unit 1 already taken.
    KyTest::WriteFile(ArchiveFile(), "22 serialization::archive 11 0 3 4 COM3 4800 2 7 0 2 1 500");
    CCounterDeviceTestModel loaded;
    loaded.SetOwner(&owner);
    EXPECT_EQ(loaded.LoadProperties(L"Counter\\Test Counter"), 1);
    EXPECT_EQ(loaded.defaultsSet, 1);
    const CCounterDevicePropertiesBase& q = *loaded.GetCounterProperties();
    // The port and the unit are no model default: they keep what was read.
    EXPECT_EQ(q.GetCOMPort(), "COM3");
    EXPECT_EQ(q.GetUnit(), 1);
    // The result is a mixture: 4800 baud and the period 500 from the file give way to the model's
    // 9600 and 100, while COM3 and unit 1 remain.
    EXPECT_EQ(q.GetBaudRate(), 9600u);
    EXPECT_EQ(q.GetUpdatePeriod(), 100);
}
