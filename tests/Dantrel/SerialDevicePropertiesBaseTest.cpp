/*
 * Pins the settings object of a serial device: a block of serial values, a use-serial flag and a
 * map of named doubles. The setters store what they get, and the range check comes only when an
 * option getter turns the stored number into a Boost.Asio option, which throws for a bad one. Copy
 * takes all of it, but IsCompareSerial leaves out the flag and the doubles, so equal by that call
 * does not mean identical.
 */
#include "Dantrel/SerialDevicePropertiesBase.h"

#include "tests/Dantrel/DantrelTestSupport.h"
#include "tests/Support/VirtualSlots.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using boost::asio::serial_port_base;
using KyTest::VirtualSlot;
using Props = CSerialDevicePropertiesBase;

TEST(SerialDevicePropertiesBaseTest, VirtualOperationsKeepTheirOrder)
{
    KyTest::ExpectSlotsInOrder({
        VirtualSlot(&Props::GetDoubleProperty),
        VirtualSlot(&Props::SetDoubleProperty),
        VirtualSlot(&Props::SetUseSerial),
        VirtualSlot(&Props::SetCOMPort),
        VirtualSlot(&Props::SetBaudRate),
        VirtualSlot(&Props::SetDataBits),
        VirtualSlot(&Props::SetParity),
        VirtualSlot(&Props::SetStopBits),
        VirtualSlot(&Props::SetFlowControl),
        VirtualSlot(&Props::Copy),
        VirtualSlot(&Props::IsCompareSerial),
        VirtualSlot(&Props::IsUseSerial),
        VirtualSlot(&Props::GetCOMPort),
        VirtualSlot(&Props::GetBaudRate),
        VirtualSlot(&Props::GetDataBits),
        VirtualSlot(&Props::GetParity),
        VirtualSlot(&Props::GetStopBits),
        VirtualSlot(&Props::GetFlowControl),
    });
}

TEST(SerialDevicePropertiesBaseTest, DefaultsAreASerialLinkOnCom1At19200EightNoneOne)
{
    const Props p;
    EXPECT_EQ(p.IsUseSerial(), 1);
    EXPECT_EQ(p.GetCOMPort(), "COM1");
    EXPECT_EQ(p.GetBaudRate(), 19200u);
    EXPECT_EQ(p.GetDataBits().value(), 8u);
    // The stored numbers are those of the Boost.Asio enumerations, where none and one are 0.
    EXPECT_EQ(p.GetParity().value(), serial_port_base::parity::none);
    EXPECT_EQ(p.GetStopBits().value(), serial_port_base::stop_bits::one);
    EXPECT_EQ(p.GetFlowControl().value(), serial_port_base::flow_control::none);
    EXPECT_TRUE(p.GetDoubleMap().empty());
}

// Because the setters do not check, a bad number from a page or an archive is kept and shows up
// only when the port options are built.
TEST(SerialDevicePropertiesBaseTest, OptionGettersCheckTheStoredValuesTheSettersTookUnchecked)
{
    // A setter and a getter wrapped to take and give int, so that one loop serves four options of
    // different types, with the accepted range and the text of the exception.
    struct Case
    {
        const char* name;
        std::function<void(Props&, int)> set;
        std::function<int(const Props&)> get;
        int lowest;
        int highest;
        const char* error;
    };
    const Case cases[] = {
        {"data bits", [](Props& p, int v) { p.SetDataBits(static_cast<unsigned int>(v)); },
         [](const Props& p) { return static_cast<int>(p.GetDataBits().value()); }, 5, 8,
         "invalid character_size value"},
        {"parity", [](Props& p, int v) { p.SetParity(v); },
         [](const Props& p) { return static_cast<int>(p.GetParity().value()); }, 0, 2,
         "invalid parity value"},
        {"stop bits", [](Props& p, int v) { p.SetStopBits(v); },
         [](const Props& p) { return static_cast<int>(p.GetStopBits().value()); }, 0, 2,
         "invalid stop_bits value"},
        {"flow control", [](Props& p, int v) { p.SetFlowControl(v); },
         [](const Props& p) { return static_cast<int>(p.GetFlowControl().value()); }, 0, 2,
         "invalid flow_control value"},
    };
    for (const Case& c : cases) {
        Props p;
        for (int value = c.lowest; value <= c.highest; ++value) {
            c.set(p, value);
            EXPECT_EQ(c.get(p), value) << c.name;
        }
        // Just outside both ends, then far outside. For data bits these are 4, 9, -7 and 1000,
        // where -7 becomes a huge unsigned number and fails as too large.
        for (const int value : {c.lowest - 1, c.highest + 1, -7, 1000}) {
            // Outside the try block on purpose: a setter that threw would fail the test.
            c.set(p, value);
            try {
                c.get(p);
                // Reached only when the getter accepted the value.
                ADD_FAILURE() << c.name << " " << value << " passed";
            } catch (const std::out_of_range& error) {
                // The text matters, because it is what the user sees when activating a device
                // fails.
                EXPECT_STREQ(error.what(), c.error) << c.name << " " << value;
            }
        }
    }
}

TEST(SerialDevicePropertiesBaseTest, IsCompareSerialLooksAtTheSerialBlockOnly)
{
    struct Case
    {
        const char* change;
        std::function<void(Props&)> apply;
        int equal;
    };
    // The expected result is 1 for settings that count as equal. The port is compared as exact
    // text, so "com1" differs from "COM1".
    const Case cases[] = {
        {"nothing", [](Props&) {}, 1},
        {"use serial", [](Props& p) { p.SetUseSerial(0); }, 1},
        {"a double", [](Props& p) { p.SetDoubleProperty(L"Gain", 2.5); }, 1},
        {"port name case", [](Props& p) { p.SetCOMPort("com1"); }, 0},
        {"port", [](Props& p) { p.SetCOMPort("COM2"); }, 0},
        {"baud rate", [](Props& p) { p.SetBaudRate(9600); }, 0},
        {"parity", [](Props& p) { p.SetParity(2); }, 0},
        {"data bits", [](Props& p) { p.SetDataBits(7); }, 0},
        {"flow control", [](Props& p) { p.SetFlowControl(2); }, 0},
        {"stop bits", [](Props& p) { p.SetStopBits(2); }, 0},
    };
    const Props reference;
    for (const Case& c : cases) {
        Props changed;
        c.apply(changed);
        EXPECT_EQ(changed.IsCompareSerial(reference), c.equal) << c.change;
        // Asked both ways round, since the comparison has to be symmetric.
        EXPECT_EQ(reference.IsCompareSerial(changed), c.equal) << c.change;
    }
}

TEST(SerialDevicePropertiesBaseTest, DoublesAreFoundByNameAndAMissingNameLeavesTheValue)
{
    Props p;
    double value = 7.5;
    EXPECT_EQ(p.GetDoubleProperty(L"Gain", value), 0);
    // The output keeps its old value when the name is missing, so a caller can put its default
    // there beforehand.
    EXPECT_EQ(value, 7.5);
    // A null name is treated as a missing one.
    EXPECT_EQ(p.GetDoubleProperty(nullptr, value), 0);
    p.SetDoubleProperty(L"Gain", 1.25);
    // A second value for the same name replaces the first.
    p.SetDoubleProperty(L"Gain", -3.0);
    EXPECT_EQ(p.GetDoubleProperty(L"Gain", value), 1);
    EXPECT_EQ(value, -3.0);
    // Names are case-sensitive.
    EXPECT_EQ(p.GetDoubleProperty(L"gain", value), 0);
}

TEST(SerialDevicePropertiesBaseTest, CopyTakesTheSerialBlockAndReplacesTheDoubles)
{
    Props source;
    source.SetUseSerial(0);
    source.SetCOMPort("COM9");
    source.SetBaudRate(4800);
    source.SetParity(2);
    source.SetDataBits(7);
    source.SetFlowControl(1);
    source.SetStopBits(2);
    source.SetDoubleProperty(L"A", 1.5);
    Props copy;
    // Has to vanish: copying replaces the map and does not add to it.
    copy.SetDoubleProperty(L"Old", 9);
    copy.Copy(source);
    EXPECT_EQ(copy.IsCompareSerial(source), 1);
    // IsCompareSerial would not notice a flag left behind, so it is checked separately.
    EXPECT_EQ(copy.IsUseSerial(), 0);
    EXPECT_EQ(copy.GetDoubleMap(), (Props::DoubleMap{{L"A", 1.5}}));
    // Copying onto itself must not lose the doubles, as clearing the map before filling it from
    // the source would.
    copy.Copy(copy);
    EXPECT_EQ(copy.GetDoubleMap(), (Props::DoubleMap{{L"A", 1.5}}));
}
