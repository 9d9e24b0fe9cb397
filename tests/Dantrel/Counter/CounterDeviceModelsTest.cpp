// The counter models' display names, classes, defaults and request contract.

#include "Dantrel/Counter/CounterDeviceEmulator.h"
#include "Dantrel/Counter/CounterDeviceModels.h"
#include "Dantrel/Counter/CounterDeviceNikonSC113.h"
#include "tests/Dantrel/CounterTestSupport.h"

#include <gtest/gtest.h>
#include <typeindex>
#include <utility>

namespace {

// Checks the counter models without opening a port, by comparing each one with a row of a single
// table. The rows follow the manager's own order, so the first test walks the table and the
// manager's set side by side, while the others make a fresh device by the name in each row. A
// property that differs in a few models is tested by comparing the row's type, so a new model
// needs a row here and, if it departs from the rest, a place in those comparisons.
constexpr int N = CSerialDevicePropertiesBase::kParityNone;
constexpr int E = CSerialDevicePropertiesBase::kParityEven;
constexpr int One = CSerialDevicePropertiesBase::kStopOne;
constexpr int Two = CSerialDevicePropertiesBase::kStopTwo;
constexpr int None = CSerialDevicePropertiesBase::kFlowNone;
constexpr int Hardware = CSerialDevicePropertiesBase::kFlowHardware;

// One model's expected state. The name both identifies the row in failures and makes the device.
// The class is held as a type_index, because a type_info cannot be copied into a table.
struct ModelDefaults
{
    const wchar_t* name;
    std::type_index type;
    unsigned int baud;
    unsigned int dataBits;
    int parity;
    int stopBits;
    int flow;
    int axisFlags;
    // The signals the model may answer, one bit each. A request whose bit is missing gives an
    // empty text: 55 is 1 + 2 + 4 + 16 + 32, so signal 8 is left out, and a mask of 0 lets nothing
    // through.
    int mask;
    int period;
};

// The list in the manager's order, with each model's defaults.
const ModelDefaults kModels[] = {
    {L"Mitutoyo MF", typeid(CCounterDeviceMitutoyoMF), 9600, 7, E, One, None, 0x111, 55, 100},
    {L"Mitutoyo KA", typeid(CCounterDeviceMitutoyoKA), 4800, 7, E, One, None, 0x111, 55, 100},
    {L"Mitutoyo MUX", typeid(CCounterDeviceMitutoyoMUX), 4800, 8, N, One, None, 0x111, 32, 100},
    {L"Mitutoyo PJ-A3000", typeid(CCounterDeviceMitutoyoPJA3000), 9600, 7, E, One, None, 0x1011, 59, 100},
    {L"Anilam Wizard", typeid(CCounterDeviceAnilamWizard), 9600, 8, N, One, None, 0x111, 55, 100},
    {L"Deva WB-30S", typeid(CCounterDeviceDevaWB30S), 9600, 8, N, One, None, 0x111, 0, 100},
    {L"HeidenhainND", typeid(CCounterDeviceHeidenhainND), 9600, 7, E, Two, None, 0x111, 55, 100},
    {L"FutureScience", typeid(CCounterDeviceFutureScience), 115200, 7, E, One, None, 0x111, 55, 100},
    {L"Union DH", typeid(CCounterDeviceUnionDH), 9600, 7, E, One, None, 0x111, 55, 100},
    {L"Union DM", typeid(CCounterDeviceUnionDM), 9600, 8, E, One, None, 0x11, 51, 100},
    {L"TopCon", typeid(CCounterDeviceTopCon), 4800, 7, E, Two, None, 0x11, 32, 100},
    {L"Olympus STM6", typeid(CCounterDeviceOlympusSTM6), 19200, 8, E, Two, None, 0x111, 311, 250},
    {L"Olympus STM7", typeid(CCounterDeviceOlympusSTM7), 19200, 8, E, Two, None, 0x111, 32, 100},
    {L"Olympus STM7 Auto", typeid(CCounterDeviceOlympusSTM7Auto), 19200, 8, E, Two, None, 0x111, 480, 100},
    {L"RSF Z735", typeid(CCounterDeviceRSFZ735), 9600, 8, N, One, None, 0x111, 55, 100},
    {L"Quadra-Check 200", typeid(CCounterDeviceQuadraCheckQC200), 9600, 8, N, Two, Hardware, 0x111, 55, 100},
    {L"Nikon MM", typeid(CCounterDeviceNikonMM), 9600, 8, N, Two, None, 0x111, 55, 200},
    {L"Nikon MM (Only XY)", typeid(CCounterDeviceNikonMM_XY), 9600, 8, N, Two, None, 0x11, 51, 200},
    {L"Nikon Projector", typeid(CCounterDeviceNikonProjector), 4800, 8, N, Two, None, 0x11, 51, 100},
    {L"Nikon SC112", typeid(CCounterDeviceNikonSC112), 4800, 8, N, Two, None, 0x11, 51, 500},
    {L"Nikon SC113", typeid(CCounterDeviceNikonSC113), 4800, 8, N, Two, None, 0x111, 55, 250},
    {L"Nikon SC212", typeid(CCounterDeviceNikonSC212), 9600, 8, N, Two, None, 0x111, 55, 200},
    {L"Nikon SC213", typeid(CCounterDeviceNikonSC213), 9600, 8, N, Two, None, 0x111, 55, 200},
    // The emulator keeps the serial settings of its construction.
    {L"Emulator", typeid(CCounterDeviceEmulator), 19200, 8, N, One, None, 0x111, 55, 100},
};

class CounterDeviceModelsTest : public testing::Test
{
protected:
    CounterTest::Manager manager;
};

// Compares a device with its row, both after construction and after its defaults are restored. The
// checks are EXPECT, so one run lists every field that differs, each with the model's name.
void ExpectDefaults(const ModelDefaults& m, CCounterDeviceBase& device)
{
    const CCounterDevicePropertiesBase& p = *device.GetCounterProperties();
    EXPECT_EQ(p.GetBaudRate(), m.baud) << m.name;
    EXPECT_EQ(p.GetDataBitsValue(), m.dataBits) << m.name;
    EXPECT_EQ(p.GetParityValue(), m.parity) << m.name;
    EXPECT_EQ(p.GetStopBitsValue(), m.stopBits) << m.name;
    EXPECT_EQ(p.GetFlowControlValue(), m.flow) << m.name;
    EXPECT_EQ(device.GetAxisFlags(), m.axisFlags) << m.name;
    EXPECT_EQ(device.GetSignalMask(), m.mask) << m.name;
    EXPECT_EQ(p.GetUpdatePeriod(), m.period) << m.name;
    // The emulator is the one model that does not use a serial port.
    const bool emulator = m.type == typeid(CCounterDeviceEmulator);
    EXPECT_EQ(p.IsUseSerial(), emulator ? 0 : 1) << m.name;
    const bool auto7 = m.type == typeid(CCounterDeviceOlympusSTM7Auto);
    // Only the STM7 Auto takes parameters, from 0 to 255; for the others the range is 0 to 0. The
    // two getters return different types, and for B the QSize carries the lower limit as its width
    // and the upper as its height.
    EXPECT_EQ(device.GetParameterARange(), std::make_pair(0, auto7 ? 255 : 0)) << m.name;
    EXPECT_EQ(device.GetParameterBRange(), QSize(0, auto7 ? 255 : 0)) << m.name;
}

} // namespace

TEST_F(CounterDeviceModelsTest, TheListHoldsEachModelsOwnClassWithItsDefaults)
{
    CounterTest::Manager::DeviceModuleSet devices;
    manager.AllocateDeviceModuleSet(devices);
    // This has to stop the test, since the loop indexes the table by the manager's count and would
    // run past its end if the manager had more models.
    ASSERT_EQ(std::size(kModels), devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        const ModelDefaults& m = kModels[i];
        ASSERT_TRUE(devices[i]) << i;
        CCounterDeviceBase& device = *devices[i];
        EXPECT_EQ(device.GetName(), m.name);
        // The reference gives the object's actual class. A model built from a related class with
        // the same defaults would pass the other checks but not this one.
        EXPECT_EQ(std::type_index(typeid(device)), m.type) << m.name;
        ExpectDefaults(m, device);
        // Never touched by defaults.
        const CCounterDevicePropertiesBase& p = *device.GetCounterProperties();
        EXPECT_EQ(p.GetCOMPort(), "COM1") << m.name;
        EXPECT_EQ(p.GetUnit(), 2) << m.name;
        EXPECT_EQ(p.GetParameterA(), 255) << m.name;
        EXPECT_EQ(p.GetParameterB(), 255) << m.name;
    }
}

// Changes every property, restores the defaults and checks both sides: what must come back and
// what must stay as the user set it.
TEST_F(CounterDeviceModelsTest, RestoringDefaultsKeepsPortUnitAndParameters)
{
    for (const ModelDefaults& m : kModels) {
        auto device = manager.MakeModel(m.name);
        ASSERT_TRUE(device) << m.name;
        CCounterDevicePropertiesBase& p = *device->GetCounterProperties();
        p.SetCOMPort("COM9");
        p.SetUnit(7);
        p.SetParameterA(3);
        p.SetParameterB(4);
        // 75 baud, 5 data bits and a period of 9 occur in no row, so a field that was not restored
        // cannot match by chance.
        p.SetBaudRate(75);
        p.SetDataBits(5);
        p.SetParity(1);
        p.SetStopBits(1);
        p.SetFlowControl(1);
        p.SetUpdatePeriod(9);
        // Switched on for the emulator's sake, whose defaults must switch it off again.
        p.SetUseSerial(1);
        device->SetAxisFlags(0);
        device->SetSignalMask(0);
        device->SetDefaultProperties();
        if (m.type == typeid(CCounterDeviceEmulator)) {
            // Its defaults are the serial switch, the axes and the mask alone.
            EXPECT_EQ(p.IsUseSerial(), 0);
            EXPECT_EQ(device->GetAxisFlags(), 0x111);
            EXPECT_EQ(device->GetSignalMask(), 55);
            // The values set above remain, because the emulator does not restore its serial
            // settings or its period.
            EXPECT_EQ(p.GetBaudRate(), 75u);
            EXPECT_EQ(p.GetUpdatePeriod(), 9);
        } else {
            ExpectDefaults(m, *device);
        }
        EXPECT_EQ(p.GetCOMPort(), "COM9") << m.name;
        EXPECT_EQ(p.GetUnit(), 7) << m.name;
        EXPECT_EQ(p.GetParameterA(), 3) << m.name;
        EXPECT_EQ(p.GetParameterB(), 4) << m.name;
    }
}

// The second port of the SC113 has the same 4800 baud, 8 data bits and two stop bits as its first,
// but an empty name. A host must therefore set that name before the port can be used.
TEST_F(CounterDeviceModelsTest, OnlyTheSC113HasASecondPortWhoseNameIsLeftToTheUser)
{
    for (const ModelDefaults& m : kModels) {
        auto device = manager.MakeModel(m.name);
        const CCounterDevicePropertiesBase& p = *device->GetCounterProperties();
        const bool sc113 = m.type == typeid(CCounterDeviceNikonSC113);
        EXPECT_EQ(p.IsUseSecondPort(), sc113 ? 1 : 0) << m.name;
        EXPECT_EQ(p.GetSecondCOMPort(), "") << m.name;
        EXPECT_EQ(p.GetSecondBaudRate(), sc113 ? 4800u : 0u) << m.name;
        EXPECT_EQ(p.GetSecondDataBitsValue(), sc113 ? 8u : 0u) << m.name;
        EXPECT_EQ(p.GetSecondParityValue(), N) << m.name;
        EXPECT_EQ(p.GetSecondStopBitsValue(), sc113 ? Two : 0) << m.name;
        EXPECT_EQ(p.GetSecondFlowControlValue(), None) << m.name;
        if (!sc113) {
            // For a model without a second port the data bits are 0. The plain value can be read,
            // but the typed getter has no entry for 0 and throws.
            EXPECT_THROW(p.GetSecondDataBits(), std::out_of_range) << m.name;
        }
    }
}

// Asks each model for its request texts by signal, first with its own mask and then with bit 32
// taken out.
TEST_F(CounterDeviceModelsTest, RequestsAnswerExactlyOneSignalThatTheMaskLetsThrough)
{
    for (const ModelDefaults& m : kModels) {
        auto device = manager.MakeModel(m.name);
        // A combined value is no request of any model.
        EXPECT_EQ(device->GetCommand(3), L"") << m.name;
        EXPECT_EQ(device->GetCommand(0), L"") << m.name;
        // 512 lies above the highest mask in the table, 480, which is 32 + 64 + 128 + 256.
        EXPECT_EQ(device->GetCommand(512), L"") << m.name;
        // The PJ-A3000 has a mask of 59, which is 1 + 2 + 8 + 16 + 32: it answers 8 where others
        // answer 4.
        const bool pj = m.type == typeid(CCounterDeviceMitutoyoPJA3000);
        EXPECT_EQ(device->GetCommand(8), pj ? L"RQ\r\n" : L"") << m.name;
        if (pj) {
            EXPECT_EQ(device->GetCommand(4), L"");
        }
        const bool sc113 = m.type == typeid(CCounterDeviceNikonSC113);
        EXPECT_EQ(device->GetCommandSub(32), sc113 ? L"QZ\r\n" : L"") << m.name;
        // Without the bit in the mask there is no text.
        const std::wstring poll = device->GetCommand(32);
        device->SetSignalMask(device->GetSignalMask() & ~32);
        EXPECT_EQ(device->GetCommand(32), L"") << m.name;
        EXPECT_EQ(device->GetCommandSub(32), L"") << m.name;
        // A mask of 0 gives no poll text. The emulator gives none either, although its mask of 55
        // includes 32, as it has no instrument to ask.
        EXPECT_EQ(poll.empty(), m.mask == 0 || m.type == typeid(CCounterDeviceEmulator)) << m.name;
    }
    // On the SC113 signal 4 belongs to the second port alone, so the first port's text is empty.
    // Signal 16 also has a text for the second port, and signal 1 has none there.
    auto sc113 = manager.MakeModel(L"Nikon SC113");
    EXPECT_EQ(sc113->GetCommandSub(4), L"RZ\r\n");
    EXPECT_EQ(sc113->GetCommandSub(16), L"RZ\r\n");
    EXPECT_EQ(sc113->GetCommandSub(1), L"");
    EXPECT_EQ(sc113->GetCommand(4), L"");
}
