// The counter manager: its list and activation record, activation and
// deactivation with their ports, commands, polling, the errors it shows, and
// its threads against the host's: callbacks from the I/O threads, activations
// while readings flow, and a shutdown that never waits a whole period.

#include "Dantrel/CounterSourceManager.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "tests/Dantrel/CounterTestSupport.h"
#include "tests/Dantrel/Simulator/LineInstrumentSimulator.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using CounterTest::Position;
using DantrelTest::WaitUntil;

namespace {

// The recorder's waits return as soon as the count is reached, so the full ten seconds pass only
// when a test is about to fail.
constexpr auto kWait = 10s;
constexpr int kPort = 31;
constexpr int kSecondPort = 32;
// A readout of the list that a pseudo-terminal can carry as it is (8N2), and
// its answer to the position request.
constexpr const wchar_t* kModel = L"Nikon SC112";
const char* const kPoll = "QXY";
// What the fixture's reply "+1.000,+2.000" becomes: x is 1, y is 2, and mask 3 joins the X bit 1
// with the Y bit 2.
const Position kReading{1, 2, 0, 0, 3};

// Comparing this whole list with an expected one checks the number and order of the boxes as well
// as their texts.
std::vector<std::wstring> BoxTexts()
{
    std::vector<std::wstring> texts;
    for (const auto& box : KyTest::MessageBoxes())
        texts.push_back(box.text);
    return texts;
}

// Turns the wide texts into UTF-8, one per line, so that a failed check can stream the unexpected
// boxes into its message.
std::string Joined(const std::vector<std::wstring>& texts)
{
    std::string all;
    for (const std::wstring& text : texts)
        all += KyText::ToUtf8(text) + "\n";
    return all;
}

// The member order matters. Members are destroyed in reverse, so the manager goes first and its
// shutdown runs while the recorder and the instrument still exist. The recorder's callback holds a
// bare pointer to the recorder, so the recorder has to outlive the manager's last report.
class CounterSourceManagerThreadTest : public testing::Test
{
protected:
    // The reply and the callback are in place before a test can activate a device, so the first
    // reading is already recorded. Message boxes live outside the fixture, hence the clearing
    // here.
    void SetUp() override
    {
        instrument.SetReply(kPoll, {"+1.000,+2.000"});
        manager = std::make_unique<CounterTest::Manager>();
        manager->setOwnerUpdatePosCallBack(recorder.Callback());
        KyTest::ClearMessageBoxes();
    }

    // Writes the archive that a later activation reads, so call it before ActivateDevice; a device
    // that is already active does not take it up from here.
    void StoreModel(int periodMs = 20)
    {
        // The framing helper sets a period of 20 ms itself, so the caller's period has to be set
        // after it or it would be lost.
        manager->StoreSettings(kModel, [&](auto& p) {
            CounterTest::PseudoTerminalFraming(p, instrument.PortName());
            p.SetUpdatePeriod(periodMs);
        });
    }

    std::wstring ActivatedFile() const { return manager->GetAppDataPath() + L"/Counter/Activated.ini"; }

    LineInstrumentSimulator instrument{kPort};
    CounterTest::PositionRecorder recorder;
    std::unique_ptr<CounterTest::Manager> manager;
};

} // namespace

TEST_F(CounterSourceManagerThreadTest, TheListAppendsAllModelsInOrderWithTheEmulatorLast)
{
    // The two entries already in the list must survive. The models follow from index 2, and 2 + 24
    // models give the expected 26, with the last at index 25.
    std::vector<std::wstring> list{L"first", L"second"};
    manager->GetEnumDeviceList(list);
    ASSERT_EQ(list.size(), 26u);
    EXPECT_EQ(list[2], L"Mitutoyo MF");
    EXPECT_EQ(list[21], L"Nikon SC112");
    EXPECT_EQ(list[25], L"Emulator");
    EXPECT_EQ(manager->GetLanguage(), 1);
    EXPECT_NE(manager->GetResourceInstance(), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(KyFolders::ToPath(manager->GetAppDataPath() + L"/Counter")));
    // The constructor takes the solution first and the maker second, but the folder path puts the
    // maker, "Corvane", above the solution, "CounterTest".
    EXPECT_EQ(manager->GetAppDataPath(),
              KyFolders::LocalAppData() + L"/Corvane/CounterTest/Dantrel");
}

TEST_F(CounterSourceManagerThreadTest, TheActivationRecordFollowsExactNamesOnly)
{
    StoreModel();
    EXPECT_EQ(manager->GetLastActivatedDevice(), L"");
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    EXPECT_EQ(manager->GetLastActivatedDevice(), kModel);
    // The default "-" differs from an empty value, so this read can tell a missing key from one
    // that was written empty.
    EXPECT_EQ(KyProfile::ReadString(ActivatedFile(), L"Activated", L"Counter", L"-"), kModel);

    // Another letter case, or no model of that name: no device, record kept.
    for (const wchar_t* name : {L"nikon sc112", L"Nikon SC999"}) {
        // An unknown name still returns 1. The result alone therefore does not mean that a device
        // is active; callers have to look at GetActiveDevice.
        EXPECT_EQ(manager->ActivateDevice(name), 1) << name;
        EXPECT_EQ(manager->GetActiveDevice(), nullptr) << name;
        EXPECT_EQ(manager->GetLastActivatedDevice(), kModel) << name;
    }
    // Brings a device and its port back, so that the empty name below has something to take down.
    // Unlike an unknown name, the empty one also overwrites the record.
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    EXPECT_EQ(manager->ActivateDevice(L""), 1);
    EXPECT_EQ(manager->GetActiveDevice(), nullptr);
    EXPECT_EQ(KyProfile::ReadString(ActivatedFile(), L"Activated", L"Counter", L"-"), L"");
    EXPECT_FALSE(manager->GetSerialPort(0).IsOpen());
}

TEST_F(CounterSourceManagerThreadTest, ActivatingTwiceClosesThePortPausesAndOpensItAgainForANewDevice)
{
    StoreModel();
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    ASSERT_TRUE(recorder.WaitFor(1, kWait));
    CCounterDeviceBase* first = manager->GetActiveDevice();
    // Changes the object in memory only. If the second activation reused this object, the unit
    // would still be 9; a new device reads 2 from the archive. Comparing pointers would prove
    // less, since a new object can get the old address.
    first->GetCounterProperties()->SetUnit(9); // not stored

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    // The lower bound shows the pause between closing the port and opening it again.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
    ASSERT_NE(manager->GetActiveDevice(), nullptr);
    EXPECT_EQ(manager->GetActiveDevice()->GetCounterProperties()->GetUnit(), 2);
    EXPECT_TRUE(manager->GetSerialPort(0).IsOpen());
    // Requests add up over both activations, so the count is taken after the second one; two more
    // than that can only come from the new device's polling.
    const size_t polls = instrument.Requests().size();
    EXPECT_TRUE(instrument.WaitForRequests(polls + 2, kWait));
    EXPECT_TRUE(KyTest::MessageBoxes().empty()) << Joined(BoxTexts());
}

TEST_F(CounterSourceManagerThreadTest, DeactivationClosesThePortsAndEndsThePolls)
{
    StoreModel();
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    ASSERT_TRUE(recorder.WaitFor(2, kWait));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager->UnactivateDevice(), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(manager->GetActiveDevice(), nullptr);
    EXPECT_FALSE(manager->GetSerialPort(0).IsOpen());
    // Counted after the deactivation has returned. The 100 ms that follow span five periods of 20
    // ms, enough for a surviving poll to show itself.
    const size_t polls = instrument.Requests().size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(instrument.Requests().size(), polls);
    EXPECT_EQ(manager->SendSignal(1, 0), 0);
    // Still the record of the last activation.
    EXPECT_EQ(manager->GetLastActivatedDevice(), kModel);
}

TEST_F(CounterSourceManagerThreadTest, SignalsGoOnlyWhereTheModelAnswersThemWithTheValueInPlace)
{
    // A period of a full second keeps the polls few among the commands that this test compares
    // byte by byte.
    manager->StoreSettings(L"Olympus STM7 Auto", [&](auto& p) {
        CounterTest::PseudoTerminalFraming(p, instrument.PortName());
        p.SetUpdatePeriod(1000);
    });
    ASSERT_EQ(manager->ActivateDevice(L"Olympus STM7 Auto"), 1);
    ASSERT_TRUE(instrument.WaitForRequests(5, kWait));
    // Marks where the bytes of this test's signals begin, so that traffic from the activation
    // stays out of the comparison.
    const size_t before = instrument.Received().size();
    // Zeroing is not among its signals.
    for (uint32_t signal : {1u, 2u, 4u, 8u, 16u})
        EXPECT_EQ(manager->SendSignal(signal, 1), 0) << signal;
    // The second argument goes into the command text as a decimal number: signal 64 with -5 is
    // sent as "1EIL -5", sign included. The next call does the same with the largest 32-bit int.
    EXPECT_EQ(manager->SendSignal(64, -5), 1);
    EXPECT_EQ(manager->SendSignal(128, 2147483647), 1);
    // The last command is the one to wait for: once it has arrived, the one sent before it has
    // too.
    ASSERT_TRUE(WaitUntil(
        [&] { return instrument.Received().find("1DIL 2147483647\r\n", before) != std::string::npos; }, kWait));
    std::string sent = instrument.Received().substr(before);
    // Polls may fall between the commands, so each "1XYZ?" with its line end, 7 characters, is cut
    // out. What remains must be exactly the two accepted commands, which also proves that the
    // refused signals wrote nothing.
    for (size_t at = sent.find("1XYZ?\r\n"); at != std::string::npos; at = sent.find("1XYZ?\r\n"))
        sent.erase(at, 7);
    EXPECT_EQ(sent, "1EIL -5\r\n1DIL 2147483647\r\n");
}

TEST_F(CounterSourceManagerThreadTest, APeriodOfZeroPollsWithoutWaitingAPeriod)
{
    StoreModel(0);
    // The clock starts before the activation, so opening the port counts towards the limit too.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    // 30 polls take three seconds at the default period of 100 ms.
    ASSERT_TRUE(instrument.WaitForRequests(30, kWait));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2900ms);
}

TEST_F(CounterSourceManagerThreadTest, AStoredSettingThePortHasNotIsShownAndLeavesThePortClosed)
{
    struct Case
    {
        std::function<void(CCounterDevicePropertiesBase&)> change;
        const wchar_t* text;
    };
    // Each change is applied after the working framing and spoils one setting, so the expected
    // text can be traced to that setting alone.
    const Case cases[] = {
        {[](auto& p) { p.SetDataBits(4); }, L"RS-232C Error : invalid character_size value"},
        {[](auto& p) { p.SetParity(3); }, L"RS-232C Error : invalid parity value"},
        {[](auto& p) { p.SetStopBits(-1); }, L"RS-232C Error : invalid stop_bits value"},
        {[](auto& p) { p.SetFlowControl(7); }, L"RS-232C Error : invalid flow_control value"},
        {[](auto& p) { p.SetCOMPort("COM0"); }, L"RS-232C Error : open: No such file or directory"},
    };
    for (const Case& c : cases) {
        KyTest::ClearMessageBoxes();
        // The archive is written anew from the model's defaults in each round, so the bad value of
        // one case does not carry over to the next.
        manager->StoreSettings(kModel, [&](auto& p) {
            CounterTest::PseudoTerminalFraming(p, instrument.PortName());
            c.change(p);
        });
        EXPECT_EQ(manager->ActivateDevice(kModel), 0) << c.text;
        EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{c.text});
        // A failed opening returns 0 but keeps the device active. It is the closed port, not a
        // missing device, that makes SendSignal return 0 below.
        EXPECT_NE(manager->GetActiveDevice(), nullptr);
        EXPECT_FALSE(manager->GetSerialPort(0).IsOpen());
        EXPECT_EQ(manager->SendSignal(1, 0), 0);
    }
    // Nothing was left locked: the next activation runs.
    StoreModel();
    KyTest::ClearMessageBoxes();
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    EXPECT_TRUE(recorder.WaitFor(1, kWait));
    EXPECT_TRUE(KyTest::MessageBoxes().empty()) << Joined(BoxTexts());
}

TEST_F(CounterSourceManagerThreadTest, ABadSecondPortLeavesTheFirstPortPolling)
{
    LineInstrumentSimulator second{kSecondPort};
    manager->StoreSettings(L"Nikon SC113", [&](auto& p) {
        CounterTest::PseudoTerminalFraming(p, instrument.PortName());
        p.SetSecondCOMPort(second.PortName());
        p.SetSecondParity(5);
    });
    // The result is 0 although the first port is open and polling: one failed port is enough to
    // fail the activation, and the ports opened before it are not rolled back.
    EXPECT_EQ(manager->ActivateDevice(L"Nikon SC113"), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"RS-232C Error : invalid parity value"});
    EXPECT_TRUE(manager->GetSerialPort(0).IsOpen());
    EXPECT_FALSE(manager->GetSerialPort(1).IsOpen());
    EXPECT_TRUE(instrument.WaitForRequests(2, kWait));
    EXPECT_TRUE(second.Requests().empty());
}

TEST_F(CounterSourceManagerThreadTest, TheCallbackMayNotActivateButMaySendAndReplaceItself)
{
    StoreModel();
    // The callback writes these while the test's thread reads them, hence the atomics. No call
    // here is expected to return -1, so a value left at -1 would show that its call was not
    // reached.
    std::atomic<int> activation = -1, deactivation = -1, signal = -1, calls = 0;
    manager->setOwnerUpdatePosCallBack([&](double, double, double, double, uint32_t) {
        // Only the first report runs the calls below; a later one would merely raise the counter
        // and so fail the check that it stays at 1.
        if (calls++ > 0)
            return;
        activation = manager->ActivateDevice(L"Nikon SC112");
        deactivation = manager->UnactivateDevice();
        signal = manager->SendSignal(1, 0);
        manager->setOwnerUpdatePosCallBack(recorder.Callback());
    });
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    // The recorder gets reports only after the callback has replaced itself, its last step, so the
    // results are all stored by the time this wait succeeds.
    ASSERT_TRUE(recorder.WaitFor(2, kWait));
    EXPECT_EQ(activation, 0);
    EXPECT_EQ(deactivation, 0);
    EXPECT_EQ(signal, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(manager->GetActiveDevice(), nullptr);
    // SendSignal's 1 does not mean that the bytes have reached the instrument yet, so their
    // arrival is waited for.
    EXPECT_TRUE(WaitUntil([&] { return instrument.Received().find("RX\r\n") != std::string::npos; }, kWait));
    // Outside the callback the same calls work.
    EXPECT_EQ(manager->UnactivateDevice(), 1);
}

TEST_F(CounterSourceManagerThreadTest, ShutdownDuringALongPeriodWhileReadingsFlowReturnsSoon)
{
    StoreModel(9999);
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    ASSERT_TRUE(recorder.WaitFor(1, kWait));
    // The readout streams on its own meanwhile.
    for (int i = 0; i < 200; ++i)
        instrument.SendLine("+3.000,+4.000", i);
    // With a period of 9999 ms, polling alone would not bring 20 reports within the wait; they
    // come from the streamed lines, so readings are in flight when the shutdown starts.
    ASSERT_TRUE(recorder.WaitFor(20, kWait));
    const auto start = std::chrono::steady_clock::now();
    // Destroys the manager, whose destructor calls ShutDown. The recorder lives on, so a late
    // callback would raise its count below.
    manager.reset();
    // A whole period would be ten seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    const size_t reports = recorder.Count();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recorder.Count(), reports);
}

TEST_F(CounterSourceManagerThreadTest, ReadingsCallbacksAndSignalsFromSeveralThreadsStayConsistent)
{
    StoreModel(1);
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    ASSERT_TRUE(recorder.WaitFor(1, kWait));
    // Local to the test, so it is destroyed before the fixture's manager. That is why the callback
    // has to be cleared before the test ends.
    CounterTest::PositionRecorder other;
    std::atomic<bool> stop = false;
    std::vector<std::thread> hosts;
    hosts.emplace_back([&] {
        for (int i = 0; !stop; ++i) {
            // Odd rounds install the callback and even ones clear it, so both changes keep
            // colliding with readings being delivered.
            if (i % 2)
                manager->setOwnerUpdatePosCallBack(other.Callback());
            else
                manager->clearOwnerUpdatePosCallBack();
            std::this_thread::yield();
        }
    });
    for (int t = 0; t < 2; ++t) {
        hosts.emplace_back([&] {
            while (!stop) {
                // The results do not matter here; the calls are made to run against the readings
                // and the callback changes.
                manager->SendSignal(16, 0);
                manager->GetActiveDevice();
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ASSERT_TRUE(other.WaitFor(20, kWait));
    stop = true;
    for (std::thread& host : hosts)
        host.join();
    // Once cleared, no call reaches the recorder that is about to go.
    manager->clearOwnerUpdatePosCallBack();
    // Every report has to match in all fields, so a mixed or half-written position would show up.
    for (const Position& p : other.Positions())
        EXPECT_EQ(p, kReading);
}

TEST_F(CounterSourceManagerThreadTest, ActivationsWhileReadingsFlowNeverLeaveAPassOnAGoneDevice)
{
    LineInstrumentSimulator second{kSecondPort};
    second.SetReply("QZ", {"3.000"});
    instrument.SetReply(kPoll, {"1.000,2.000"});
    manager->StoreSettings(L"Nikon SC113", [&](auto& p) {
        CounterTest::PseudoTerminalFraming(p, instrument.PortName());
        p.SetSecondCOMPort(second.PortName());
        p.SetUpdatePeriod(0);
    });
    // With a period of zero for both models, polls follow each other without a pause, which makes
    // it likely that a change of device meets one under way.
    StoreModel(0);
    std::atomic<bool> stop = false;
    std::thread sender([&] {
        while (!stop) {
            manager->SendSignal(16, 0);
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int i = 0; i < 4; ++i) {
        // Without this, reports from earlier rounds would already satisfy the wait for three.
        recorder.Clear();
        // Even rounds take the model with two ports and odd rounds the one with a single port, so
        // each change also opens or drops the second port while the sender keeps sending.
        ASSERT_EQ(manager->ActivateDevice(i % 2 ? kModel : L"Nikon SC113"), 1) << Joined(BoxTexts());
        ASSERT_TRUE(recorder.WaitFor(3, kWait)) << i;
    }
    // Comes while the sender is still running, so the deactivation is exercised against signals
    // too. It also ends the use of the second port before its local simulator is destroyed.
    ASSERT_EQ(manager->UnactivateDevice(), 1);
    stop = true;
    sender.join();
    EXPECT_TRUE(KyTest::MessageBoxes().empty()) << Joined(BoxTexts());
}

TEST_F(CounterSourceManagerThreadTest, SetupNeedsADeviceWithASerialLinkAndTheGuiThread)
{
    EXPECT_EQ(manager->SetupDevice(), 0);
    ASSERT_EQ(manager->ActivateDevice(L"Emulator"), 1);
    EXPECT_EQ(manager->SetupDevice(), 0);
    StoreModel();
    ASSERT_EQ(manager->ActivateDevice(kModel), 1);
    int result = -1;
    // The join orders the thread's write before the read below, so the result can be a plain int.
    std::thread([&] { result = manager->SetupDevice(); }).join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
}
