// A counter model on a pseudo-terminal, wired as the counter manager wires it:
// the port's notification lets the model parse, the model reports to its owner.

#include "Dantrel/BufferedAsyncSerial.h"
#include "Dantrel/CounterDeviceBase.h"
#include "tests/Dantrel/DantrelTestSupport.h"
#include "tests/Dantrel/Simulator/LineInstrumentSimulator.h"

#include <boost/system/system_error.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using DantrelTest::Position;
using DantrelTest::WaitUntil;
using Fault = LineInstrumentSimulator::Fault;
using Script = LineInstrumentSimulator::Script;

namespace {

// An upper limit, not a delay: the waits return as soon as their condition holds, so a generous
// value costs time just when a test fails.
constexpr auto kWait = 5s;
// The readout's answer to the position request, and a second answer that
// marks the end of a case.
const Position kReading{1.234, -5.678, 0, 0, 3};
// Must differ from the normal reading, or the end of a case could not be told from its answer.
// Mask 3 is 1 + 2, x and y.
const Position kMarker{9, 9, 0, 0, 3};

class CounterDeviceThreadTest : public testing::Test
{
protected:
    // The notification comes last, when the device has its owner and the port is open. Replies are
    // keyed by the command without its line end: the model sends QXY\r\n and the instrument
    // matches QXY.
    void SetUp() override
    {
        instrument.SetReply("QXY", {"+1.234,-5.678"});
        instrument.SetReply("RXY", {"+9,+9"});
        device.SetOwner(&owner);
        device.GetProperties()->SetCOMPort(instrument.PortName());
        DantrelTest::OpenWithProperties(port, *device.GetProperties());
        port.SetReceiveNotify([this] { device.OnReceive(&port); });
    }
    void TearDown() override
    {
        // The callback uses the device and runs on the port's I/O thread, so it is removed before
        // anything is taken down.
        port.ClearReceiveNotify();
        // Close throws after a hang-up. That is expected in one of the tests and must not fail the
        // teardown.
        try {
            port.Close();
        } catch (const boost::system::system_error&) {
        }
    }

    void Send(uint32_t signal) { port.WriteString(DantrelTest::Wire(device.GetCommand(signal))); }
    // The all-axes request is answered with the marker reading.
    bool SendMarkerAndWait()
    {
        // Answers arrive in the order of the requests, so once the marker is the last position, an
        // earlier answer has either been reported or been lost.
        Send(CCounterDeviceBase::kSignalAll);
        return WaitUntil(
            [&] {
                // One copy serves both checks; the I/O thread may add positions between two
                // separate calls.
                auto p = owner.Positions();
                return !p.empty() && p.back() == kMarker;
            },
            kWait);
    }

    // The port is declared last and so destroyed first, while the device and owner used by its
    // callback still exist.
    LineInstrumentSimulator instrument{7};
    DantrelTest::TestOwner owner;
    DantrelTest::CCounterDeviceTestModel device;
    BufferedAsyncSerial port;
};

} // namespace

TEST_F(CounterDeviceThreadTest, AnsweredAndUnsolicitedLinesReportBothAxesWithMaskThree)
{
    Send(CCounterDeviceBase::kSignalPoll);
    ASSERT_TRUE(instrument.WaitForRequests(1, kWait));
    EXPECT_EQ(instrument.Requests()[0].text, "QXY");
    ASSERT_TRUE(owner.WaitForPositions(1, kWait));
    // Sent without a request: the model has to parse whatever line comes in, not just answers to
    // its polls.
    instrument.SendLine("+0.500,-0.250");
    ASSERT_TRUE(owner.WaitForPositions(2, kWait));
    EXPECT_EQ(owner.Positions(), (std::vector<Position>{kReading, {0.5, -0.25, 0, 0, 3}}));
}

TEST_F(CounterDeviceThreadTest, MissingGarbledAndFloodedRepliesLoseOnlyTheirOwnReading)
{
    struct Case
    {
        Script script;
        std::vector<Position> reports;
    };
    // Silence and garbled text cost the reading but not the marker after it. The closing row
    // without a fault shows that the link works normally after the larger flood.
    const Case cases[] = {
        {Script::Of(Fault::Silence), {kMarker}},        {Script::Of(Fault::Garbled), {kMarker}},
        {Script::FloodOf(1024), {kReading, kMarker}},   {Script::FloodOf(300 * 1024), {kReading, kMarker}},
        {Script::Of(Fault::None), {kReading, kMarker}},
    };
    for (const Case& c : cases) {
        owner.ClearPositions();
        // The script has to be queued before the poll, as it shapes the answer to the next
        // request.
        instrument.Queue(c.script);
        Send(CCounterDeviceBase::kSignalPoll);
        ASSERT_TRUE(SendMarkerAndWait()) << static_cast<int>(c.script.fault);
        EXPECT_EQ(owner.Positions(), c.reports) << static_cast<int>(c.script.fault);
    }
}

TEST_F(CounterDeviceThreadTest, LateAndSplitRepliesReportOnceWhenTheyHaveArrived)
{
    for (const Script& script : {Script::Of(Fault::Late, 150), Script::Of(Fault::Split, 100)}) {
        owner.ClearPositions();
        instrument.Queue(script);
        Send(CCounterDeviceBase::kSignalPoll);
        ASSERT_TRUE(owner.WaitForPositions(1, kWait)) << static_cast<int>(script.fault);
        // Waiting for the marker shows that the reading came exactly once: a split reply parsed in
        // two parts would leave an extra position before it.
        ASSERT_TRUE(SendMarkerAndWait());
        EXPECT_EQ(owner.Positions(), (std::vector<Position>{kReading, kMarker}))
            << static_cast<int>(script.fault);
    }
}

TEST_F(CounterDeviceThreadTest, AReplyWithoutItsDelimiterReportsOnlyWhenTheDelimiterComes)
{
    instrument.Queue(Fault::NoDelimiter);
    Send(CCounterDeviceBase::kSignalPoll);
    ASSERT_TRUE(instrument.WaitForRequests(1, kWait));
    ASSERT_TRUE(instrument.WaitUntilSent(kWait));
    // That nothing happens cannot be waited for as a condition, so a wrong report gets a short
    // time to appear after the bytes have gone out.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(owner.Positions().empty());
    // Just the line end is sent; the reading must come from the text received earlier and kept
    // until now.
    instrument.Send("\r\n");
    ASSERT_TRUE(owner.WaitForPositions(1, kWait));
    EXPECT_EQ(owner.Positions(), std::vector<Position>{kReading});
}

TEST_F(CounterDeviceThreadTest, AHangUpFailsThePortWithoutAReport)
{
    instrument.Queue(Fault::HangUp);
    Send(CCounterDeviceBase::kSignalPoll);
    ASSERT_TRUE(WaitUntil([&] { return port.ErrorStatus(); }, kWait));
    // An error does not close the port by itself. Sending on it must still not throw, and the
    // error surfaces in the explicit Close below.
    EXPECT_TRUE(port.IsOpen());
    Send(CCounterDeviceBase::kSignalPoll);
    EXPECT_TRUE(owner.Positions().empty());
    port.ClearReceiveNotify();
    EXPECT_THROW(port.Close(), boost::system::system_error);
}

TEST_F(CounterDeviceThreadTest, PollingFromSeveralThreadsWhileReadingsFlowStaysConsistent)
{
    // The polling threads and the host send while the I/O thread parses.
    std::vector<std::thread> senders;
    // Three threads with 50 polls each make the 150 readings awaited below. The discarded getter
    // results are there to read the device's state while the I/O thread uses it.
    for (int t = 0; t < 3; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                Send(CCounterDeviceBase::kSignalPoll);
                device.GetSignalMask();
                device.GetProperties()->GetBaudRate();
            }
        });
    }
    // Joined before the first ASSERT, because leaving the test with a joinable thread would
    // terminate the program.
    for (std::thread& sender : senders)
        sender.join();
    ASSERT_TRUE(owner.WaitForPositions(150, kWait)) << owner.Positions().size();
    // Commands mixed together on the wire would lose readings or alter them, so the count and the
    // values are both checked.
    for (const Position& position : owner.Positions())
        EXPECT_EQ(position, kReading);
}
