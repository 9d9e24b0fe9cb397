/*
 * Checks the serial port functions against a pseudo-terminal instead of real hardware: how a port
 * number becomes a device path, opening and exclusive use, raw mode and line settings, timed reads
 * and writes, hang-up and purge. The fixture opens the slave through the code under test, then
 * drops the pair's spare slave; from there on each test plays the remote device through the
 * master. The path tests set COM variables of the whole process and unset them again. Times are in
 * milliseconds, checked as lower bounds or as very wide upper bounds, so that scheduling delays
 * have room.
 */
#include "Platform/Serial/KySerialPort.h"

#include "tests/Platform/Serial/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KySerial;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// One row of the mapping table; an empty path is the expected answer for a number that names no
// port.
struct PortPathCase
{
    int port;
    const char* environment; // value of COM<port>, or nullptr for unset
    std::string path;
};

class SerialPortTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here still leads to TearDown, which then passes -1 to CloseDevice.
        m_fd = OpenDevice(m_pty.SlavePath());
        ASSERT_GE(m_fd, 0) << m_pty.SlavePath();
        m_pty.CloseSpareSlave();
    }
    void TearDown() override { CloseDevice(m_fd); }

    PseudoTerminal m_pty;
    // -1 stands for no open device. A test that closes the port itself must store -1 here, or
    // TearDown closes the same number again.
    int m_fd = -1;
};

} // namespace

TEST(SerialPortPathTest, PortNumbersMapToEnvironmentOrTtyS)
{
    // Without a variable the device number is the port number less one, so 12 gives ttyS11. An
    // empty value counts as unset, so 4 gives ttyS3. Numbers below 1 give no path, even with COM0
    // set.
    const PortPathCase cases[] = {
        {1, nullptr, "/dev/ttyS0"},
        {12, nullptr, "/dev/ttyS11"},
        {3, "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {4, "", "/dev/ttyS3"},
        {0, "/dev/ttyUSB0", ""},
        {-2, nullptr, ""},
    };
    for (const auto& c : cases) {
        const std::string variable = "COM" + std::to_string(c.port);
        if (c.environment)
            setenv(variable.c_str(), c.environment, 1);
        else
            unsetenv(variable.c_str());
        EXPECT_EQ(DevicePathForPort(c.port), c.path) << "port " << c.port;
        // The environment belongs to the whole process, so a value left behind would reach later
        // tests.
        unsetenv(variable.c_str());
    }
}

TEST(SerialPortPathTest, OpenPortOpensTheDeviceNamedByTheEnvironment)
{
    PseudoTerminal pty;
    setenv("COM7", pty.SlavePath().c_str(), 1);
    const int fd = OpenPort(7);
    // The path matters only while opening. Unsetting comes before the assertion, so that a failed
    // open does not leave the variable behind.
    unsetenv("COM7");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Write(fd, "ok", 2, 100), 2u);
    EXPECT_EQ(pty.Received(), "ok");
    CloseDevice(fd);
}

TEST(SerialPortPathTest, OpeningFailsForBadNumbersAndMissingDevices)
{
    // Cleared first, so that the EINVAL below must come from OpenPort and not from an earlier
    // call.
    errno = 0;
    EXPECT_EQ(OpenPort(0), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(OpenDevice("/nonexistent/ttyS0"), -1);
    EXPECT_EQ(errno, ENOENT);
    // For an empty path only the result is fixed; errno is not checked.
    EXPECT_EQ(OpenDevice(""), -1);
    // A file that is not a terminal cannot be put in raw mode.
    EXPECT_EQ(OpenDevice("/dev/null"), -1);
    EXPECT_EQ(errno, ENOTTY);
    // Closing -1 must be accepted, since TearDown does it when opening failed.
    CloseDevice(-1);
}

TEST_F(SerialPortTest, SecondOpenOfTheSameDeviceIsBusyUntilTheFirstCloses)
{
    errno = 0;
    EXPECT_EQ(OpenDevice(m_pty.SlavePath()), -1);
    EXPECT_EQ(errno, EBUSY);

    // The owning class and the plain functions must respect the same lock: each is tried here
    // while the other holds the device.
    SerialPort other;
    EXPECT_FALSE(other.Open(m_pty.SlavePath()));
    CloseDevice(m_fd);
    // Forget the number at once: the system may give it to the descriptor that other opens next,
    // and TearDown would then close that one.
    m_fd = -1;
    EXPECT_TRUE(other.Open(m_pty.SlavePath()));
    EXPECT_EQ(OpenDevice(m_pty.SlavePath()), -1);

    // Moving the owner moves the lock with it; destroying the owner frees it.
    {
        SerialPort moved(std::move(other));
        // Reads the moved-from object on purpose: it must report closed, or two owners would close
        // one descriptor.
        EXPECT_FALSE(other.IsOpen());
        EXPECT_TRUE(moved.IsOpen());
    }
    // Succeeds only if the destructor of moved released the device. The master is still open, so
    // the slave's path remains valid.
    m_fd = OpenDevice(m_pty.SlavePath());
    EXPECT_GE(m_fd, 0);
}

TEST_F(SerialPortTest, RawModePassesEveryByteUnchangedBothWays)
{
    termios line{};
    ASSERT_EQ(tcgetattr(m_fd, &line), 0);
    // Each of these flags would alter a binary stream: ICANON holds input back until a line ends,
    // ISIG turns bytes such as 0x03 into signals, ICRNL changes 0x0D to 0x0A, IXON swallows 0x11
    // and 0x13, and ISTRIP cuts the eighth bit.
    EXPECT_FALSE(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(line.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP));
    EXPECT_FALSE(line.c_oflag & OPOST);

    // Every byte value once, so that control characters, zero and values above 0x7F are all
    // covered.
    std::string all;
    for (int value = 0; value < 256; ++value)
        all.push_back(static_cast<char>(value));
    m_pty.Send(all);
    std::string in(all.size(), '\0');
    EXPECT_EQ(ReadGap(m_fd, in.data(), in.size(), 50, 1000), static_cast<long>(all.size()));
    EXPECT_EQ(in, all);

    EXPECT_EQ(Write(m_fd, all.data(), all.size(), 1000), all.size());
    // Received does not wait for data, so the output has to be drained before it is called.
    ASSERT_TRUE(Drain(m_fd));
    EXPECT_EQ(m_pty.Received(), all);
}

TEST_F(SerialPortTest, LineSettingsThatAPtyKeepsReadBack)
{
    // A pty keeps the rate (standard or not, through termios2), the stop bits
    // and the flow control; it always runs eight bits without parity.
    const LineSettings cases[] = {
        {9600, 8, Parity::None, StopBits::One, false, false},
        {115200, 8, Parity::None, StopBits::Two, false, false},
        {250000, 8, Parity::None, StopBits::One, false, false},
        {1000000, 8, Parity::None, StopBits::One, false, false},
        {31250, 8, Parity::None, StopBits::Two, true, false},
        {57600, 8, Parity::None, StopBits::One, false, true},
    };
    // The rows run one after another on the same descriptor, so they also show that settings are
    // taken back: two stop bits in the second row return to one in the third, and hardware flow
    // control in the fifth is off in the sixth.
    for (const auto& set : cases) {
        ASSERT_TRUE(SetLine(m_fd, set)) << set.baudRate;
        LineSettings got;
        // Zeroed so that a default value cannot pass for a rate that GetLine really read.
        got.baudRate = 0;
        ASSERT_TRUE(GetLine(m_fd, got));
        EXPECT_EQ(got.baudRate, set.baudRate);
        EXPECT_EQ(got.dataBits, set.dataBits);
        EXPECT_EQ(got.parity, set.parity);
        EXPECT_EQ(got.stopBits, set.stopBits) << set.baudRate;
        EXPECT_EQ(got.hardwareFlowControl, set.hardwareFlowControl) << set.baudRate;
        EXPECT_EQ(got.softwareFlowControl, set.softwareFlowControl) << set.baudRate;
    }
}

TEST_F(SerialPortTest, SettingsTheDriverRefusesOrThatAreInvalidFail)
{
    // The first five rows break one rule each: 4 and 9 data bits are out of range, one and a half
    // stop bits do not go with 8 data bits, two do not go with 5, and the rate may not be 0.
    const LineSettings refused[] = {
        {9600, 4, Parity::None, StopBits::One},
        {9600, 9, Parity::None, StopBits::One},
        {9600, 8, Parity::None, StopBits::OnePointFive},
        {9600, 5, Parity::None, StopBits::Two},
        {0, 8, Parity::None, StopBits::One},
        // Valid on a UART, refused by the pty, which keeps its eight bits.
        {19200, 7, Parity::Even, StopBits::One},
        {19200, 8, Parity::Odd, StopBits::One},
    };
    for (const auto& set : refused) {
        EXPECT_FALSE(SetLine(m_fd, set)) << set.dataBits << " " << static_cast<int>(set.parity);
    }
    // A refused call must not leave its data bits or parity behind on the line.
    LineSettings got;
    ASSERT_TRUE(GetLine(m_fd, got));
    EXPECT_EQ(got.dataBits, 8);
    EXPECT_EQ(got.parity, Parity::None);
}

TEST_F(SerialPortTest, ReadSomeTimesOutWithZeroAndReturnsWhatIsThere)
{
    char data[16];
    const auto start = Clock::now();
    // A time-out gives 0, which callers can tell from the -1 of a hang-up.
    EXPECT_EQ(ReadSome(m_fd, data, sizeof data, 30), 0);
    EXPECT_GE(Clock::now() - start, 30ms);
    EXPECT_EQ(WaitReadable(m_fd, 0), 0);

    m_pty.Send("abc");
    // Waiting first makes sure that the bytes have arrived before they are counted.
    EXPECT_EQ(WaitReadable(m_fd, 1000), 1);
    EXPECT_EQ(BytesWaiting(m_fd), 3u);
    // A buffer of 2 takes "ab" and leaves "c" for the next read, which returns 1 without waiting
    // for its 16 bytes to fill.
    EXPECT_EQ(ReadSome(m_fd, data, 2, 1000), 2);
    EXPECT_EQ(ReadSome(m_fd, data, sizeof data, 1000), 1);
    EXPECT_EQ(data[0], 'c');
}

TEST_F(SerialPortTest, ReadGapEndsAtFullSizeGapOrTotal)
{
    char data[16] = {};
    m_pty.Send("0123456789");
    // Full: ends as soon as the asked-for count is there.
    EXPECT_EQ(ReadGap(m_fd, data, 4, 5000, 10000), 4);
    EXPECT_EQ(std::string(data, 4), "0123");

    // Gap: the rest is there, then the line stays silent; the read ends one gap
    // after the last byte, long before the total time-out.
    const auto start = Clock::now();
    // Six bytes cannot fill the buffer of 16, so the gap of 20 ms has to end this read.
    EXPECT_EQ(ReadGap(m_fd, data, sizeof data, 20, 10000), 6);
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(std::string(data, 6), "456789");

    // Total: nothing comes at all.
    const auto silent = Clock::now();
    // The gap of 5 ms does not count before the first byte has come, so the full 40 ms must pass.
    EXPECT_EQ(ReadGap(m_fd, data, sizeof data, 5, 40), 0);
    EXPECT_GE(Clock::now() - silent, 40ms);

    // A total of zero takes only what is already there.
    m_pty.Send("xy");
    // Needed because the read below does not wait: without it "xy" might still be on its way.
    ASSERT_EQ(WaitReadable(m_fd, 1000), 1);
    EXPECT_EQ(ReadGap(m_fd, data, sizeof data, 0, 0), 2);
}

TEST_F(SerialPortTest, HangUpOfTheOtherSideGivesMinusOne)
{
    // Closes the only master descriptor, which hangs up the slave. All three calls must then
    // report -1 rather than the 0 of a time-out.
    m_pty.CloseMaster();
    char data[8];
    EXPECT_EQ(WaitReadable(m_fd, 100), -1);
    EXPECT_EQ(ReadSome(m_fd, data, sizeof data, 100), -1);
    EXPECT_EQ(ReadGap(m_fd, data, sizeof data, 10, 100), -1);
}

TEST_F(SerialPortTest, WriteStopsAtItsTimeOutWhenNobodyReads)
{
    // Far more than a pty buffers while the master reads nothing.
    const std::vector<char> block(1 << 20, 'x');
    const auto start = Clock::now();
    // A time-out is not an error for Write: it returns the bytes accepted so far, here more than 0
    // and fewer than the 1048576 offered.
    const size_t written = Write(m_fd, block.data(), block.size(), 50);
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, block.size());
}

TEST_F(SerialPortTest, PurgeDiscardsPendingInput)
{
    m_pty.Send("stale");
    // Makes sure that the bytes are there to discard; otherwise they could arrive after the purge
    // and fail the checks below.
    ASSERT_EQ(WaitReadable(m_fd, 1000), 1);
    EXPECT_TRUE(Purge(m_fd, true, false));
    EXPECT_EQ(BytesWaiting(m_fd), 0u);
    // Purging a line that is already empty succeeds, and so does a call that selects neither
    // direction.
    EXPECT_TRUE(Purge(m_fd, true, true));
    EXPECT_TRUE(Purge(m_fd, false, false));
    char data[8];
    EXPECT_EQ(ReadSome(m_fd, data, sizeof data, 10), 0);
}
