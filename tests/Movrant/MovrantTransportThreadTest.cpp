#include "tests/Movrant/MovrantFixture.h"

#include "Platform/Serial/KySerialPort.h"

#include <sys/ioctl.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The longest a failing exchange may take with the fixture's time-outs: two
// reads of the total time-out each, and a generous margin for a loaded machine.
constexpr auto kFaultBound = 2s;

struct ReplyCase
{
    const char* name;
    Fault fault;
    int result;
};

} // namespace

TEST(MovrantCrcTest, MatchesTheModbusCheckValueWithItsBytesExchanged)
{
    const unsigned char digits[] = "123456789";
    EXPECT_EQ(CRC16(digits, 9), 0x374B);
    EXPECT_EQ(CRC16(digits, 0), 0xFFFF);
    EXPECT_EQ(CRC16(nullptr, -3), 0xFFFF);
    const Bytes request = Hex("01 06 00 00 06 01");
    EXPECT_EQ(CRC16(request.data(), 6), 0x4BAA);
    // Over a frame followed by its CRC the result is zero.
    const Bytes whole = Hex("01 06 00 00 06 01 4B AA");
    EXPECT_EQ(CRC16(whole.data(), 8), 0);
}

TEST(MovrantPortTest, PortsThatCannotBeOpenedOrAreClosedFail)
{
    EXPECT_EQ(kelmot_Close(17), MOVRANT_ERR_PORT);
    EXPECT_EQ(kelmot_Open(-1, 9600), MOVRANT_ERR_PORT);
    EXPECT_EQ(kelmot_Open(256, 9600), MOVRANT_ERR_PORT);
    EXPECT_EQ(kelmot_Close(256), MOVRANT_ERR_PORT);
    EXPECT_EQ(kelmot_Open(0, 9600), MOVRANT_ERR_PORT);
    setenv("COM9", "/nonexistent/tty", 1);
    EXPECT_EQ(kelmot_Open(9, 9600), MOVRANT_ERR_PORT);
    unsetenv("COM9");
    EXPECT_EQ(hComm[9], -1);
    EXPECT_EQ(kelmot_Timeout(9, 1, 1, 1, 1, 1), MOVRANT_ERR_PORT);

    // Everything on a port that is not open is an I/O failure.
    unsigned char frame[8] = {1, 6, 0, 0, 6, 1};
    EXPECT_EQ(kelmot_Send(9, frame, 8), MOVRANT_ERR_IO);
    EXPECT_EQ(kelmot_Read(9), MOVRANT_ERR_IO);
    EXPECT_EQ(kelmot_Reset(9, 1), MOVRANT_ERR_IO);
    int value = 77;
    EXPECT_EQ(kelmot_GetStrSpd(9, 1, 0, &value), MOVRANT_ERR_IO);
}

TEST(MovrantPortTest, OpenSetsEightBitsNoParityAndTheRateOrRefusesTheRate)
{
    ModbusSlaveSimulator slave;
    setenv("COM3", slave.DevicePath().c_str(), 1);
    EXPECT_EQ(kelmot_Open(3, 57600), MOVRANT_OK);
    ASSERT_GE(hComm[3], 0);
    KySerial::LineSettings line;
    ASSERT_TRUE(KySerial::GetLine(hComm[3], line));
    EXPECT_EQ(line.baudRate, 57600u);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.parity, KySerial::Parity::None);
    EXPECT_EQ(line.stopBits, KySerial::StopBits::One);

    // A second open of an open number keeps the open port.
    const int fd = hComm[3];
    EXPECT_EQ(kelmot_Open(3, 9600), MOVRANT_ERR_PORT);
    EXPECT_EQ(hComm[3], fd);
    EXPECT_EQ(kelmot_Close(3), MOVRANT_OK);

    // A rate the controller does not know leaves the port open.
    EXPECT_EQ(kelmot_Open(3, 4800), MOVRANT_ERR_BAUDRATE);
    EXPECT_GE(hComm[3], 0);
    EXPECT_EQ(kelmot_Close(3), MOVRANT_OK);
    EXPECT_EQ(hComm[3], -1);
    EXPECT_EQ(kelmot_Close(3), MOVRANT_ERR_PORT);
    unsetenv("COM3");
}

TEST_F(MovrantTest, TheSameDeviceCannotBeOpenedUnderTwoNumbers)
{
    setenv("COM6", m_slave.DevicePath().c_str(), 1);
    EXPECT_EQ(kelmot_Open(6, 9600), MOVRANT_ERR_PORT);
    unsetenv("COM6");
    EXPECT_EQ(hComm[6], -1);
    EXPECT_EQ(kelmot_Close(6), MOVRANT_ERR_PORT);
    EXPECT_GE(hComm[kPort], 0);
}

TEST_F(MovrantTest, SendFillsInTheCrcLowByteFirst)
{
    unsigned char frame[8] = {0x01, 0x06, 0x00, 0x00, 0x06, 0x01, 0, 0};
    EXPECT_EQ(kelmot_Send(kPort, frame, 8), MOVRANT_OK);
    EXPECT_EQ(frame[6], 0x4B);
    EXPECT_EQ(frame[7], 0xAA);
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(kelmot_Read(kPort), MOVRANT_OK);
    ASSERT_EQ(m_slave.Requests().size(), 1u);
    EXPECT_EQ(ToHex(m_slave.Requests()[0]), "01 06 00 00 06 01 4B AA");
    EXPECT_EQ(m_slave.HoldingRegister(0), 0x0601);
    // buf holds the reply and zeros after it.
    EXPECT_EQ(ToHex(Bytes(buf, buf + 8)), "01 06 00 00 06 01 4B AA");
    EXPECT_EQ(buf[8], 0);
    unsigned char tooShort[2] = {1, 6};
    EXPECT_EQ(kelmot_Send(kPort, tooShort, 2), MOVRANT_ERR_IO);
}

TEST_F(MovrantTest, EachReplyFaultGivesItsCodeWithinTheTimeOut)
{
    const Bytes goodRead = ModbusSlaveSimulator::WithCrc(Hex("01 03 02 0B B8"));
    const ReplyCase cases[] = {
        {"clean", Fault::Late(0ms), MOVRANT_OK},
        {"late within the time-out", Fault::Late(30ms), MOVRANT_OK},
        {"one byte, one byte and the rest", Fault::Split({1, 1}, 30ms), MOVRANT_OK},
        {"byte count after a pause", Fault::Split({2}, 30ms), MOVRANT_OK},
        {"trickling bytes", Fault::Split({1, 1, 1, 1, 1, 1}, 2ms), MOVRANT_OK},
        {"silence", Fault::NoReply(), MOVRANT_ERR_NO_REPLY},
        {"later than the time-out", Fault::Late(400ms), MOVRANT_ERR_NO_REPLY},
        {"bad CRC", Fault::BadCrc(), MOVRANT_ERR_CRC},
        {"exception reply", Fault::Exception(2), MOVRANT_ERR_IO},
        {"another slave", Fault::WrongSlave(), MOVRANT_ERR_IO},
        {"byte count of another request", Fault::Raw(ModbusSlaveSimulator::WithCrc(Hex("01 03 04 0B B8 00 00"))), MOVRANT_ERR_IO},
        {"byte count beyond the buffer", Fault::Raw(Hex("01 03 FF 01 02 03 04")), MOVRANT_ERR_IO},
        {"function of another request", Fault::Raw(ModbusSlaveSimulator::WithCrc(Hex("01 04 02 0B B8"))), MOVRANT_ERR_IO},
        {"unknown function", Fault::Raw(Hex("01 00 00")), MOVRANT_ERR_IO},
        {"zeros", Fault::Raw(Hex("00 00 00")), MOVRANT_ERR_NO_REPLY},
        {"truncated", Fault::Raw(Hex("01 03 02 0B")), MOVRANT_ERR_CRC},
        {"bytes after the reply are ignored", Fault::Raw([&] { Bytes b = goodRead; b.push_back(0x55); return b; }()), MOVRANT_OK},
        {"reply in two pieces past the gap", Fault::Raw(goodRead, {3}, 30ms), MOVRANT_OK},
    };
    m_slave.SetHoldingRegister(0x0451, 3000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_slave.ClearRequests();
        m_slave.FaultNext(c.fault);
        int value = -1;
        const auto start = Clock::now();
        const int result = kelmot_GetStrSpd_X(kPort, kSlave, &value);
        EXPECT_LT(Clock::now() - start, kFaultBound);
        EXPECT_EQ(result, c.result);
        if (result == MOVRANT_OK) {
            EXPECT_EQ(value, 3000);
        }
        ASSERT_TRUE(m_slave.WaitUntilIdle(2s));
    }
    // After all of it the line still works.
    int value = -1;
    EXPECT_EQ(kelmot_GetStrSpd(kPort, kSlave, 0, &value), MOVRANT_OK);
    EXPECT_EQ(value, 3000);
}

TEST_F(MovrantTest, WriteRepliesInPiecesAreAssembled)
{
    m_slave.FaultNext(Fault::Split({1, 1}, 30ms));
    EXPECT_EQ(kelmot_Reset(kPort, kSlave), MOVRANT_OK);
    m_slave.FaultNext(Fault::BadCrc());
    EXPECT_EQ(kelmot_Reset(kPort, kSlave), MOVRANT_ERR_CRC);
    m_slave.FaultNext(Fault::Exception(1));
    EXPECT_EQ(kelmot_Reset(kPort, kSlave), MOVRANT_ERR_IO);
    // A coil reply that does not echo the request is refused.
    m_slave.FaultNext(Fault::Raw(ModbusSlaveSimulator::WithCrc(Hex("01 05 00 0B 00 00"))));
    EXPECT_EQ(kelmot_EmgStop(kPort, kSlave), MOVRANT_ERR_IO);
}

TEST_F(MovrantTest, SilenceWaitsTwiceTheTotalTimeOutThatWasSet)
{
    m_slave.FaultFrom(0, Fault::NoReply());
    for (int total : {40, 150}) {
        ASSERT_EQ(kelmot_Timeout(kPort, 5, 0, total, 0, 100), MOVRANT_OK);
        const auto start = Clock::now();
        EXPECT_EQ(kelmot_Reset(kPort, kSlave), MOVRANT_ERR_NO_REPLY);
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, std::chrono::milliseconds(2 * total));
        EXPECT_LT(elapsed, std::chrono::milliseconds(2 * total) + kFaultBound);
    }
    // The multiplier counts per byte asked for: 255 bytes at 1 ms.
    ASSERT_EQ(kelmot_Timeout(kPort, 5, 1, 0, 0, 100), MOVRANT_OK);
    const auto start = Clock::now();
    EXPECT_EQ(kelmot_Reset(kPort, kSlave), MOVRANT_ERR_NO_REPLY);
    EXPECT_GE(Clock::now() - start, 255ms);
}

TEST_F(MovrantTest, ALateReplyIsNotTakenForTheNextOne)
{
    m_slave.SetHoldingRegister(0x0451, 1111);
    m_slave.SetHoldingRegister(0x0463, 2222);
    // The reply comes only once the exchange has given up on it, however the
    // threads are scheduled.
    m_slave.FaultNext(Fault::Held());
    int value = -1;
    EXPECT_EQ(kelmot_GetStrSpd(kPort, kSlave, 0, &value), MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(value, 0);
    m_slave.ReleaseHeld();
    ASSERT_TRUE(m_slave.WaitUntilIdle(5s));
    // The late reply waits in the port when the next request goes out.
    const size_t lateReply = 7;
    int waiting = 0;
    const auto deadline = Clock::now() + 5s;
    while (ioctl(hComm[kPort], FIONREAD, &waiting) == 0 && static_cast<size_t>(waiting) < lateReply && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(static_cast<size_t>(waiting), lateReply);
    // A wait for the next reply that a loaded machine cannot outlast; it ends
    // as soon as a whole reply is there.
    ASSERT_EQ(kelmot_Timeout(kPort, kGapMs, 0, 5000, 0, 1000), MOVRANT_OK);
    EXPECT_EQ(kelmot_GetStrSpd(kPort, kSlave, 1, &value), MOVRANT_OK);
    EXPECT_EQ(value, 2222);
}

TEST_F(MovrantTest, ABroadcastIsCarriedOutWithoutAReply)
{
    ASSERT_EQ(kelmot_Timeout(kPort, 5, 0, 20, 0, 100), MOVRANT_OK);
    EXPECT_EQ(kelmot_HomRun(kPort, kBroadcast, 1), MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(Sent(), std::vector<std::string>{"80 86 00 00 06 02"});
    EXPECT_EQ(m_slave.HoldingRegister(0), 0x0602);
}

TEST_F(MovrantTest, AnotherSlaveAddressGetsNoAnswer)
{
    EXPECT_EQ(kelmot_Reset(kPort, 2), MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(Sent(), std::vector<std::string>{"02 06 00 00 0C 01"});
}

TEST_F(MovrantTest, ReadTimeOutsOfTheDriverKindStillReadTheReply)
{
    // Return at once with what is there, and return once a byte came.
    m_slave.SetHoldingRegister(0x0451, 42);
    ASSERT_EQ(kelmot_Timeout(kPort, -1, -1, 200, 0, 100), MOVRANT_OK);
    int value = -1;
    EXPECT_EQ(kelmot_GetStrSpd_X(kPort, kSlave, &value), MOVRANT_OK);
    EXPECT_EQ(value, 42);
    // No total time-out at all: the gap alone ends the read once bytes came.
    ASSERT_EQ(kelmot_Timeout(kPort, 10, 0, 0, 0, 0), MOVRANT_OK);
    EXPECT_EQ(kelmot_GetStrSpd_X(kPort, kSlave, &value), MOVRANT_OK);
    EXPECT_EQ(value, 42);
}
