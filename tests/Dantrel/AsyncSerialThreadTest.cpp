/*
 * Drives an AsyncSerial port against a simulated instrument at the far end of a pseudo-terminal
 * and checks opening, framing, writing, dropping, failing and closing. The simulator's number
 * picks the port name, so the one made with 3 is opened as COM3 and must exist before the port
 * opens it. Bytes the port writes are read back as the simulator's requests; bytes it receives
 * come through its callback into a locked log. Both directions run apart from the test thread, so
 * tests poll up to a time limit before they compare.
 */
#include "Dantrel/AsyncSerial.h"
#include "Platform/Serial/KySerialPort.h"
#include "tests/Dantrel/DantrelTestSupport.h"
#include "tests/Dantrel/Simulator/LineInstrumentSimulator.h"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using boost::asio::serial_port_base;
using DantrelTest::WaitUntil;

namespace {

// Limit for the waits on the port or the instrument, not a delay to sit through.
constexpr auto kWait = 5s;

// The bytes a port handed to its read callback.
class ReadLog
{
public:
    // The callback keeps this object's address, so the log must stay alive and in place as long as
    // bytes can still come.
    explicit ReadLog(AsyncSerial& port)
    {
        port.SetReadCallback([this](const char* data, size_t count) {
            std::lock_guard lock(m_mutex);
            // Pieces are joined by their count, so the tests compare the whole stream and do not
            // depend on how the reads were split.
            m_bytes.append(data, count);
        });
    }
    // Returns a copy made under the lock, since the callback may append while the test thread
    // compares.
    std::string Bytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_bytes;
};

// The message of the error the call throws; empty when it throws none.
template <class Call> std::string SystemErrorOf(Call&& call, boost::system::error_code* code = nullptr)
{
    // Only Boost's system_error is turned into text; another exception passes through and fails
    // the test.
    try {
        call();
    } catch (const boost::system::system_error& error) {
        // The code is written only when the call throws, so a caller can preset it to tell a
        // thrown code from none.
        if (code)
            *code = error.code();
        return error.what();
    }
    return {};
}

// True when another handle can have the device: the port holds it no longer.
bool DeviceIsFree(const std::string& path)
{
    // Relies on an open port holding its device exclusively, so that a second open fails. The
    // probe takes the device itself for a moment and has to give it back, or the next Open in the
    // test would find it busy.
    const int fd = KySerial::OpenDevice(path);
    KySerial::CloseDevice(fd);
    return fd >= 0;
}

// The requests in order of arrival, as texts without their CR LF.
std::vector<std::string> RequestTexts(const LineInstrumentSimulator& instrument)
{
    std::vector<std::string> texts;
    for (const auto& request : instrument.Requests())
        texts.push_back(request.text);
    return texts;
}

} // namespace

TEST(AsyncSerialThreadTest, OpenPortReadsIntoTheCallbackAndWritesToTheLine)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial port;
    ReadLog log(port);
    port.Open("COM3", 9600);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_FALSE(port.ErrorStatus());

    instrument.Send("+1.234,-5.678\r\n");
    // The CR LF is part of the expected bytes: this class hands on the raw stream and cuts no
    // lines.
    EXPECT_TRUE(WaitUntil([&] { return log.Bytes() == "+1.234,-5.678\r\n"; }, kWait)) << log.Bytes();
    port.WriteString("QXY\r\n");
    ASSERT_TRUE(instrument.WaitForRequests(1, kWait));
    EXPECT_EQ(instrument.Received(), "QXY\r\n");

    EXPECT_EQ(SystemErrorOf([&] { port.Close(); }), "");
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.ErrorStatus());
    EXPECT_TRUE(DeviceIsFree(instrument.SlavePath()));
}

TEST(AsyncSerialThreadTest, PortNamesAreComAndANumberFromOne)
{
    LineInstrumentSimulator instrument(3);
    // Each pass destroys its port before the next name is tried; otherwise the second spelling
    // would find the device busy.
    for (const char* name : {"COM3", "com3", "Com3"}) {
        AsyncSerial port;
        EXPECT_EQ(SystemErrorOf([&] { port.Open(name, 9600); }), "") << name;
        EXPECT_TRUE(port.IsOpen()) << name;
    }
    // Covers zero, no digits, a leading zero, trailing text, another prefix, a sign, a number too
    // large for an int, an empty name and a device path. COM03 is refused although COM3 exists, so
    // the number must be in its plain form.
    for (const char* name :
         {"COM0", "COM", "COM03", "COM3x", "LPT3", "COM-3", "COM99999999999", "", "/dev/ttyS2"}) {
        AsyncSerial port;
        EXPECT_EQ(SystemErrorOf([&] { port.Open(name, 9600); }), "open: No such file or directory") << name;
        EXPECT_FALSE(port.IsOpen()) << name;
        // A failed opening leaves the error status set even though the port is not open.
        EXPECT_TRUE(port.ErrorStatus()) << name;
    }
}

TEST(AsyncSerialThreadTest, RefusedFramingFailsWithSetOptionAndReleasesThePortAtOnce)
{
    LineInstrumentSimulator instrument(3);
    struct Case
    {
        const char* what;
        unsigned int dataBits;
        serial_port_base::parity::type parity;
        serial_port_base::stop_bits::type stopBits;
        // The code the thrown error must carry; its message also forms the expected text, as in
        // "set_option: Invalid argument" for EINVAL.
        boost::system::error_code code;
    };
    // EINVAL stands for a setting that the terminal does not keep. One and a half stop bits with
    // eight data bits is refused with a different code.
    const boost::system::error_code dropped(EINVAL, boost::system::system_category());
    // A pseudo-terminal keeps eight data bits without parity only.
    const Case cases[] = {
        {"seven data bits", 7, serial_port_base::parity::none, serial_port_base::stop_bits::one, dropped},
        {"even parity", 8, serial_port_base::parity::even, serial_port_base::stop_bits::one, dropped},
        {"odd parity", 8, serial_port_base::parity::odd, serial_port_base::stop_bits::two, dropped},
        {"1.5 stop bits with 8 data bits", 8, serial_port_base::parity::none,
         serial_port_base::stop_bits::onepointfive, boost::asio::error::operation_not_supported},
    };
    // One object goes through all cases, so each Open after the first also starts from the failed
    // state the previous one left.
    AsyncSerial port;
    for (const Case& c : cases) {
        boost::system::error_code code;
        const std::string what = SystemErrorOf(
            [&] {
                // Open takes parity, data bits, flow control and stop bits in this order, which
                // differs from the order of the fields in Case.
                port.Open("COM3", 9600, serial_port_base::parity(c.parity),
                          serial_port_base::character_size(c.dataBits), serial_port_base::flow_control(),
                          serial_port_base::stop_bits(c.stopBits));
            },
            &code);
        EXPECT_EQ(what, "set_option: " + c.code.message()) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_FALSE(port.IsOpen()) << c.what;
        EXPECT_TRUE(port.ErrorStatus()) << c.what;
        // The object is still alive here, so the failed Open itself must have let go of the
        // device.
        EXPECT_TRUE(DeviceIsFree(instrument.SlavePath())) << c.what;
    }
    // The same object opens the same port at once with a framing it keeps.
    EXPECT_EQ(SystemErrorOf([&] { port.Open("COM3", 9600); }), "");
    EXPECT_TRUE(port.IsOpen());
    EXPECT_FALSE(port.ErrorStatus());
}

TEST(AsyncSerialThreadTest, BaudRatesOutsideTheStandardListAreSetAndReadBack)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial port;
    // Standard rates follow the unusual ones, so going back from a special rate to a standard one
    // is tested too.
    for (const unsigned int rate : {7200u, 14400u, 128000u, 9600u, 115200u}) {
        // There is no Close between the rates: each Open first closes the port left by the one
        // before.
        port.Open("COM3", rate);
        EXPECT_EQ(instrument.BaudRate(), rate);
    }
}

TEST(AsyncSerialThreadTest, APortHeldByAnotherHandleFailsToOpen)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial holder;
    holder.Open("COM3", 9600);
    AsyncSerial second;
    EXPECT_EQ(SystemErrorOf([&] { second.Open("COM3", 9600); }), "open: Device or resource busy");
    EXPECT_FALSE(second.IsOpen());
    // The refused attempt must leave the first holder's port untouched.
    EXPECT_TRUE(holder.IsOpen());
}

TEST(AsyncSerialThreadTest, OpeningAnOpenObjectClosesItsPortFirst)
{
    LineInstrumentSimulator first(3);
    LineInstrumentSimulator second(4);
    AsyncSerial port;
    port.Open("COM3", 9600);
    port.Open("COM4", 9600);
    // The old device has to be free as soon as the second Open returns, while the new one is held.
    EXPECT_TRUE(DeviceIsFree(first.SlavePath()));
    EXPECT_FALSE(DeviceIsFree(second.SlavePath()));
    port.WriteString("RX\r\n");
    ASSERT_TRUE(second.WaitForRequests(1, kWait));
    EXPECT_EQ(second.Received(), "RX\r\n");
    EXPECT_EQ(first.Received(), "");
}

TEST(AsyncSerialThreadTest, WritesFromSeveralThreadsArriveWholeAndInOrder)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial port;
    port.Open("COM3", 115200);
    // Four threads with 250 lines each make 1000 requests, about 7.5 KB together. That has to fit
    // the write queue, because a write that does not fit is dropped and the count would never be
    // reached.
    constexpr int kThreads = 4;
    constexpr int kLines = 250;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop changes it while the writers run;
        // the port is shared by reference.
        writers.emplace_back([&port, t] {
            for (int i = 0; i < kLines; ++i)
                port.WriteString("T" + std::to_string(t) + " " + std::to_string(i) + "\r\n");
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    ASSERT_TRUE(instrument.WaitForRequests(kThreads * kLines, kWait)) << instrument.Requests().size();

    std::vector<int> next(kThreads, 0);
    for (const std::string& text : RequestTexts(instrument)) {
        int thread = -1;
        int line = -1;
        // Must hold before the thread number is used as an index below.
        ASSERT_EQ(std::sscanf(text.c_str(), "T%d %d", &thread, &line), 2) << text;
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        EXPECT_EQ(text, "T" + std::to_string(thread) + " " + std::to_string(line)) << "torn line";
        EXPECT_EQ(line, next[static_cast<size_t>(thread)]++) << "thread " << thread;
    }
    // Every counter at 250 means that no line was lost or came twice.
    EXPECT_EQ(next, std::vector<int>(kThreads, kLines));
}

TEST(AsyncSerialThreadTest, RequestsWrittenBehindAWriteThatWaitsForTheLineFollowItInOrder)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial port;
    port.Open("COM3", 9600, serial_port_base::parity(), serial_port_base::character_size(),
              serial_port_base::flow_control(serial_port_base::flow_control::software));
    // XOFF holds the line: the first write waits in flight, the next two queue behind it.
    instrument.Send("\x13");
    // The XOFF has to be on its way before the first write, or the block could leave without being
    // held.
    ASSERT_TRUE(instrument.WaitUntilSent(kWait));
    const std::string block(1024, 'J');
    port.WriteString(block + "\r\n");
    port.WriteString("A\r\n");
    port.WriteString("B\r\n");
    // Gives the first write time to start and get stuck before XON lets the line go on.
    std::this_thread::sleep_for(20ms);
    instrument.Send("\x11");
    ASSERT_TRUE(instrument.WaitForRequests(3, kWait));
    EXPECT_EQ(RequestTexts(instrument), (std::vector<std::string>{block, "A", "B"}));
}

TEST(AsyncSerialThreadTest, WritesBeyondTheQueueBoundAreDroppedWholeAndTheLineGoesOn)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial port;
    port.Open("COM3", 115200);
    // With nobody reading, the terminal fills up and the writes pile up in the port.
    instrument.SetReading(false);
    constexpr int kLines = 1000;
    // Four digits, 1018 fill characters and CR LF make 1024 bytes a write, so the loop offers 1000
    // KB in all.
    const std::string padding(1018, 'x');
    char number[8];
    for (int i = 0; i < kLines; ++i) {
        std::snprintf(number, sizeof number, "%04d", i);
        port.WriteString(number + padding + "\r\n");
    }
    instrument.SetReading(true);
    // Once the line has drained the queue, an end mark gets through.
    std::vector<std::string> texts;
    // The end mark can be dropped as well while the queue is full, so each poll writes it again.
    ASSERT_TRUE(WaitUntil(
        [&] {
            port.WriteString("END\r\n");
            texts = RequestTexts(instrument);
            return std::find(texts.begin(), texts.end(), "END") != texts.end();
        },
        kWait));
    // Several end marks may have come; everything from the first one on is cut away.
    texts.erase(std::find(texts.begin(), texts.end(), "END"), texts.end());

    // What waits for the line is the queue and the write in flight, each bounded.
    EXPECT_LT(texts.size(), static_cast<size_t>(kLines) / 2);
    // Also guards the call of front() at the end.
    ASSERT_FALSE(texts.empty());
    int previous = -1;
    // A write dropped in part would show as a text shorter than 1022 characters or with digits
    // inside the padding. Gaps in the numbering are allowed, but going backwards is not.
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(texts[i].size(), 4 + padding.size()) << i;
        EXPECT_EQ(texts[i].substr(4), padding) << i;
        const int line = std::stoi(texts[i].substr(0, 4));
        EXPECT_GT(line, previous);
        previous = line;
    }
    // The first write meets an empty queue, so it can never be among the dropped ones.
    EXPECT_EQ(texts.front().substr(0, 4), "0000");
}

TEST(AsyncSerialThreadTest, BytesWrittenWhileClosedAreDroppedAndOpenStartsWithAnEmptyQueue)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial port;
    port.WriteString("BEFORE\r\n");
    port.Open("COM3", 9600);
    port.WriteString("FIRST\r\n");
    // The first line must have arrived before Close, which may cut a write still in flight.
    ASSERT_TRUE(instrument.WaitForRequests(1, kWait));
    port.Close();
    port.WriteString("BETWEEN\r\n");
    port.Open("COM3", 9600);
    port.WriteString("SECOND\r\n");
    ASSERT_TRUE(instrument.WaitForRequests(2, kWait));
    // The simulator gathers the bytes of both openings, so a line kept from before either Open
    // would show up here.
    EXPECT_EQ(instrument.Received(), "FIRST\r\nSECOND\r\n");
}

TEST(AsyncSerialThreadTest, BytesThatCameWhileThePortWasClosedAreNotDelivered)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial port;
    ReadLog log(port);
    instrument.Send("stale\r\n");
    // The stale bytes must be in the terminal before Open; sent later they would rightly be
    // delivered.
    ASSERT_TRUE(instrument.WaitUntilSent(kWait));
    port.Open("COM3", 9600);
    instrument.Send("fresh\r\n");
    ASSERT_TRUE(WaitUntil([&] { return log.Bytes().find("fresh\r\n") != std::string::npos; }, kWait));
    EXPECT_EQ(log.Bytes(), "fresh\r\n");
}

TEST(AsyncSerialThreadTest, HangUpFailsThePortUntilCloseReportsIt)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial port;
    port.Open("COM3", 9600);
    instrument.HangUp();
    // The port notices the hang-up by itself, without a call from the test, so the status has to
    // be polled.
    ASSERT_TRUE(WaitUntil([&] { return port.ErrorStatus(); }, kWait));
    // A failed port still counts as open until Close is called.
    EXPECT_TRUE(port.IsOpen());
    port.WriteString("DROPPED\r\n");

    // Starts with a nonzero code, so that the check for zero below proves the thrown error really
    // carried an empty code, which is why its text ends in "Success".
    boost::system::error_code code(1, boost::system::generic_category());
    EXPECT_EQ(SystemErrorOf([&] { port.Close(); }, &code), "Error while closing the device: Success");
    EXPECT_FALSE(code);
    EXPECT_FALSE(port.IsOpen());
    // The failure is reported once; a second Close finds nothing left to report.
    EXPECT_EQ(SystemErrorOf([&] { port.Close(); }), "");

    // The same object opens again, on a healthy line.
    LineInstrumentSimulator other(4);
    port.Open("COM4", 9600);
    EXPECT_FALSE(port.ErrorStatus());
    port.WriteString("AGAIN\r\n");
    ASSERT_TRUE(other.WaitForRequests(1, kWait));
    EXPECT_EQ(other.Received(), "AGAIN\r\n");
}

TEST(AsyncSerialThreadTest, CloseReturnsWhileAWriteWaitsForTheLine)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial port;
    port.Open("COM3", 9600);
    instrument.SetReading(false);
    // Four writes of 61,442 bytes each, more than the terminal takes while nobody reads, so one is
    // still waiting when Close is called.
    const std::string block(60 * 1024, 'J');
    for (int i = 0; i < 4; ++i)
        port.WriteString(block + "\r\n");
    std::this_thread::sleep_for(20ms);
    // Close must not wait for the line to drain; the bytes not yet sent are given up without an
    // error.
    EXPECT_EQ(SystemErrorOf([&] { port.Close(); }), "");
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(DeviceIsFree(instrument.SlavePath()));
}

TEST(AsyncSerialThreadTest, WritersRacingCloseAndReopenLeaveAWorkingPort)
{
    LineInstrumentSimulator instrument(3);
    AsyncSerial port;
    port.Open("COM3", 115200);
    std::atomic<bool> stop = false;
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        // The writers never pause, so their calls meet the port open, closing, closed and opening
        // again; none of these may throw or hang.
        writers.emplace_back([&] {
            while (!stop)
                port.WriteString("W\r\n");
        });
    }
    for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(SystemErrorOf([&] { port.Close(); }), "") << round;
        EXPECT_EQ(SystemErrorOf([&] { port.Open("COM3", 115200); }), "") << round;
    }
    // The writers end before the last text is sent, so nothing of theirs can be queued behind it.
    stop = true;
    for (std::thread& writer : writers)
        writer.join();
    // A close may cut the write in flight; what follows the last opening is
    // whole, though the instrument may read it after the cut piece. The
    // writers may have left the write queue full, and a write that does not
    // fit is dropped, so the last text goes again until it has come.
    const auto lastCame = [&] {
        // Compares only the end, because a cut "W" without its CR LF joins the next text and gives
        // "WLAST".
        auto r = RequestTexts(instrument);
        return !r.empty() && r.back().ends_with("LAST");
    };
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    bool came = false;
    while (!came && std::chrono::steady_clock::now() < deadline) {
        port.WriteString("LAST\r\n");
        // Each attempt waits 200 ms before writing again, which allows about 25 attempts within
        // the limit.
        came = WaitUntil(lastCame, std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(came);
    EXPECT_FALSE(port.ErrorStatus());
}

TEST(AsyncSerialThreadTest, DestroyingAnOpenPortReleasesIt)
{
    LineInstrumentSimulator instrument(3);
    {
        // The inner scope ends without a Close, so the destructor alone has to release the device.
        AsyncSerial port;
        port.Open("COM3", 9600);
        EXPECT_FALSE(DeviceIsFree(instrument.SlavePath()));
    }
    EXPECT_TRUE(DeviceIsFree(instrument.SlavePath()));
    {
        // A failed port goes quietly too.
        AsyncSerial port;
        port.Open("COM3", 9600);
        instrument.HangUp();
        // Close would throw for this failed port. The destructor must keep that error to itself,
        // since an exception leaving a destructor ends the process.
        ASSERT_TRUE(WaitUntil([&] { return port.ErrorStatus(); }, kWait));
    }
}
