/*
 * Tests comm, the serial port object, against a device path that StagePanelSimulator supplies.
 * Each test that opens a port sets the baud rate first, and those that read a word also attach a
 * CCommessage with SetTransaction before Open. The tests cover exclusive ownership of the device,
 * the line settings, and an orderly end when the line hangs up or the object is destroyed.
 */
#include "StagePanel/Common/comm.h"

#include "Platform/Serial/KySerialPort.h"
#include "StagePanel/Common/Commessage.h"
#include "tests/StagePanel/Simulator/StagePanelSimulator.h"
#include "tests/StagePanel/Simulator/StagePanelTestSupport.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <thread>

using namespace std::chrono_literals;
using Area = StagePanelSimulator::Area;
using StagePanelTest::Stopwatch;

TEST(CommThreadTest, MissingDevicesGivePortOpen)
{
    comm port;
    port.SetBaudRate(38400);
    EXPECT_EQ(port.Open("/dev/no-such-stage-panel"), MCU_ERR_PORT_OPEN);
    EXPECT_EQ(port.Open(""), MCU_ERR_PORT_OPEN);
    EXPECT_FALSE(port.IsOpen());
}

TEST(CommThreadTest, APortHeldByAnotherHandleGivesPortOpenUntilItIsReleased)
{
    StagePanelSimulator panel(51);
    comm first;
    comm second;
    first.SetBaudRate(38400);
    second.SetBaudRate(38400);
    ASSERT_EQ(first.Open(panel.SlavePath()), MCU_OK);
    EXPECT_EQ(second.Open(panel.SlavePath()), MCU_ERR_PORT_OPEN);
    // A plain exclusive open of the device is refused as well.
    EXPECT_LT(KySerial::OpenDevice(panel.SlavePath()), 0);
    first.Close();
    EXPECT_EQ(second.Open(panel.SlavePath()), MCU_OK);
}

TEST(CommThreadTest, OpensRawAt38400EightDataBitsNoParityOneStopBitNoFlowControl)
{
    StagePanelSimulator panel(52);
    comm port;
    port.SetBaudRate(38400);
    ASSERT_EQ(port.Open(panel.SlavePath()), MCU_OK);
    // Read from the simulator's side, so these are the settings the line really has, not what comm
    // believes it set.
    const termios line = panel.LineSettings();
    EXPECT_EQ(panel.BaudRate(), 38400u);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | INPCK), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
}

TEST(CommThreadTest, ASecondOpenOnTheSameObjectIsRefusedAndTheFirstPortKeepsWorking)
{
    StagePanelSimulator panel(53);
    comm port;
    CCommessage message(&port, CCommessage::kTwoAxis);
    port.SetTransaction(&message);
    port.SetBaudRate(38400);
    ASSERT_EQ(port.Open(panel.SlavePath()), MCU_OK);
    StagePanelSimulator other(54);
    EXPECT_EQ(port.Open(other.SlavePath()), MCU_ERR_PORT_OPEN);
    // The value is stored only in the first panel, so reading it back shows that the refused Open
    // neither closed nor replaced the first port.
    panel.SetWord(Area::Z, 1558, 0x0400);
    int32_t value = 0;
    EXPECT_EQ(message.ReadZWord(1558, &value), MCU_OK);
    EXPECT_EQ(value, 0x400);
    port.Close();
}

TEST(CommThreadTest, WritesWithoutAPortSendNothing)
{
    comm port;
    const uint8_t frame[] = {0x02, 'r', 0x03};
    EXPECT_EQ(port.Write(frame, sizeof frame), 0u);
    uint8_t buffer[comm::kReadChunk];
    EXPECT_EQ(port.Read(buffer), 0u);
    // Close has to work on a port that was never opened, and twice in a row.
    port.Close();
    port.Close();
}

TEST(CommThreadTest, AHungUpLineIsWaitedOnWithoutSpinningAndCloseStillEnds)
{
    StagePanelSimulator panel(55);
    comm port;
    CCommessage message(&port, CCommessage::kTwoAxis);
    port.SetTransaction(&message);
    port.SetBaudRate(38400);
    ASSERT_EQ(port.Open(panel.SlavePath()), MCU_OK);
    panel.HangUp();

    // A thread that spun on the hung-up line would burn the whole window.
    const auto cpuBefore = StagePanelTest::ProcessCpuTime();
    std::this_thread::sleep_for(400ms);
    EXPECT_LT(StagePanelTest::ProcessCpuTime() - cpuBefore, 150ms);

    message.SetTimeout(30, 1);
    int32_t value = 0;
    EXPECT_EQ(message.ReadZWord(1558, &value), MCU_ERR_REPLY);

    // A port thread stuck on the dead line would hold up Close, so the time it takes is limited.
    const Stopwatch watch;
    port.Close();
    EXPECT_LT(watch.Elapsed(), 1s);
    EXPECT_FALSE(port.IsOpen());
}

TEST(CommThreadTest, DestroyingThePortEndsItsThreadAndReleasesTheDevice)
{
    StagePanelSimulator panel(56);
    {
        comm port;
        port.SetBaudRate(38400);
        ASSERT_EQ(port.Open(panel.SlavePath()), MCU_OK);
    }
    // The port above was destroyed without a Close call. This open is refused while a comm holds
    // the device, so success proves the release; the test owns fd and closes it itself.
    const int fd = KySerial::OpenDevice(panel.SlavePath());
    EXPECT_GE(fd, 0);
    KySerial::CloseDevice(fd);
}
