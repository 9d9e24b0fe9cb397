// Every counter model against an instrument of its own kind on a
// pseudo-terminal, through the manager to the host's callback: its polls and
// the reports of the replies, the lines it sends at activation, its zeroing
// requests, and replies that go missing, come garbled, split or flooded.

#include "Dantrel/CounterSourceManager.h"
#include "tests/Dantrel/CounterTestSupport.h"
#include "tests/Dantrel/Simulator/LineInstrumentSimulator.h"
#include "tests/Support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using CounterTest::Position;
using CounterTest::X;
using CounterTest::XY;
using CounterTest::XYZ;
using CounterTest::Y;
using CounterTest::Z;
using DantrelTest::WaitUntil;
using Fault = LineInstrumentSimulator::Fault;
using Script = LineInstrumentSimulator::Script;

namespace {

// Runs the manager and its serial threads against simulated instruments and checks both ends: the
// bytes that reach the line and the positions that reach the callback. A row of the table gives an
// instrument its replies and states the reports they must produce; the parameterized tests then
// activate the model, let it poll, and send signals or queue faults. Everything after activation
// happens on other threads, so the tests wait for a condition with this limit instead of reading
// at once. Models that are not polled, or that use two ports, have tests of their own at the end.
constexpr auto kWait = 10s;
constexpr int kPort = 21;
// A second number, because the SC113 test has two simulators alive at the same time.
constexpr int kSecondPort = 22;

// A request line without its line ending, and the lines sent back for it. An empty reply is a
// request that the instrument takes without an answer, such as "1L 1" of the STM7 Auto.
struct Exchange
{
    std::string request;
    std::vector<std::string> reply;
};

// What one model sends and reports. Poll and activation requests are compared as whole lines,
// while the signal requests are searched for in the raw bytes and so carry their "\r\n".
struct ModelCase
{
    const char* id;
    const wchar_t* name;
    // Whether the defaults already hold 8 data bits without parity.
    bool pseudoTerminalDefaults;
    // The requests of one poll, each with the instrument's reply.
    std::vector<Exchange> poll;
    // The reports of one poll's replies, in order.
    std::vector<Position> reports;
    // Zeroing and parameter signals with what reaches the line (value 7).
    std::vector<std::pair<uint32_t, std::string>> signalRequests;
    // Signals the model does not answer.
    std::vector<uint32_t> unanswered;
    // Request lines at activation, before the first poll, with their echoes.
    std::vector<Exchange> activation = {};
};

// GoogleTest finds this by argument lookup and prints the id in failures; without it a row would
// be printed as raw bytes.
void PrintTo(const ModelCase& model, std::ostream* out)
{
    *out << model.id;
}

// The lists shared by several rows must stay above the table. Objects in one source file are
// initialized in the order of their definition, and the rows copy these.
const std::vector<std::pair<uint32_t, std::string>> kMitutoyoZeroing{
    {1, "RX\r\n"}, {2, "RY\r\n"}, {4, "RZ\r\n"}, {16, "RA\r\n"}};
// Signal 16 has no single line here: it is sent as three, one for each axis, and they must arrive
// together in this order.
const std::vector<std::pair<uint32_t, std::string>> kResetZeroing{
    {1, "1 RESET= 0\r\n"},
    {2, "1 RESET= 1\r\n"},
    {4, "1 RESET= 2\r\n"},
    {16, "1 RESET= 0\r\n1 RESET= 1\r\n1 RESET= 2\r\n"}};
const std::vector<std::pair<uint32_t, std::string>> kNikonXYZZeroing{
    {1, "RX\r\n"}, {2, "RY\r\n"}, {4, "RZ\r\n"}, {16, "RXYZ\r\n"}};
const std::vector<std::pair<uint32_t, std::string>> kNikonXYZeroing{{1, "RX\r\n"}, {2, "RY\r\n"}, {16, "RXY\r\n"}};
// One poll is two requests, and each reply gives its own report. Such a model has two reports in a
// round, first X and Y, then Z.
const std::vector<Exchange> kNikonXYZPoll{{"QXY", {"+1.234,-5.678"}}, {"QZ", {"+0.500"}}};
const std::vector<Position> kNikonXYZReports{XY(1.234, -5.678), Z(0.5)};

// The Deva, the SC113 and the emulator have no row: the first is never polled, the second needs
// two lines and the third has none. A row records what the model really sends, even where it looks
// unlike its neighbours: the MM for X and Y only still sends "RXYZ" for signal 16.
const ModelCase kModels[] = {
    {"MitutoyoMF", L"Mitutoyo MF", false, {{"A", {"X+0001.000 Y+0002.000 Z+0003.000"}}}, {XYZ(1, 2, 3)},
     kMitutoyoZeroing, {8}},
    {"MitutoyoKA", L"Mitutoyo KA", false, {{"A", {"X+0012.345 Y-0003.210 Z+0000.500"}}}, {XYZ(12.345, -3.21, 0.5)},
     kMitutoyoZeroing, {8}},
    {"MitutoyoMUX", L"Mitutoyo MUX", true, {{"A", {"01A+00012.500", "02A-00001.250", "03A+00000.000"}}},
     {X(12.5), Y(-1.25), Z(0)}, {}, {1, 16}},
    {"MitutoyoPJA3000", L"Mitutoyo PJ-A3000", false, {{"AQ", {"X+10.000 Y-5.000 Q+45.500"}}},
     {{10, -5, 0, 45.5, 11}}, {{1, "RX\r\n"}, {2, "RY\r\n"}, {8, "RQ\r\n"}, {16, "RA\r\n"}}, {4}},
    {"AnilamWizard", L"Anilam Wizard", true, {{"5", {"X   -12.3450 MM", "Y    1.0000 MM", "Z    0.5000 MM"}}},
     {X(-12.345), Y(1), Z(0.5)}, {{1, "X\r\n"}, {2, "Y\r\n"}, {4, "Z\r\n"}, {16, "P\r\n"}}, {8}},
    {"HeidenhainND", L"HeidenhainND", false, {{"\x02", {"X= +12.345 R", "Y=  -0.500 R", "Z=  +3.000 R"}}},
     {X(12.345), Y(-0.5), Z(3)}, kResetZeroing, {8}},
    {"FutureScience", L"FutureScience", false, {{"CMP?", {"X: 1.000 Y: 2.000 Z: 3.000"}}}, {XYZ(1, 2, 3)},
     kMitutoyoZeroing, {8}},
    {"UnionDH", L"Union DH", false, {{"A", {"X+1.000,Y-2.000,Z+3.000"}}}, {XYZ(1, -2, 3)}, kMitutoyoZeroing, {8}},
    {"UnionDM", L"Union DM", false, {{"READ", {"X1.000,Y2.000,Z0.000"}}}, {XY(1, 2)},
     {{1, "RX\r\n"}, {2, "RY\r\n"}, {16, "RA\r\n"}}, {4}},
    {"TopCon", L"TopCon", false, {{"R", {"X= 12.345", "Y=-1.000"}}}, {X(12.345), Y(-1)}, {}, {1, 16}},
    {"OlympusSTM6", L"Olympus STM6", false, {{"1 READ?", {"0 READ:1.5,2.5,3.5"}}}, {XYZ(1.5, 2.5, 3.5)},
     kResetZeroing, {8}, {{"1 DOUT= 6", {"1 DOUT= 6"}}}},
    {"OlympusSTM7", L"Olympus STM7", false, {{"1XYZ?", {"1XYZ 1.5,2.5,3.5"}}}, {XYZ(1.5, 2.5, 3.5)}, {}, {1, 16}},
    {"OlympusSTM7Auto",
     L"Olympus STM7 Auto",
     false,
     {{"1XYZ?", {"1XYZ -1.5,2.5,0"}}},
     {XYZ(-1.5, 2.5, 0)},
     {{64, "1EIL 7\r\n"}, {128, "1DIL 7\r\n"}},
     {1, 16},
     {{"1L 1", {}}, {"1V 1", {}}, {"1FILSW?", {"1FILSW 0"}}, {"1EIL 12", {"1EIL 12"}}, {"1DIL 34", {"1DIL 34"}}}},
    {"RSFZ735", L"RSF Z735", true, {{"\x02", {"X 1.234", "Y -2.000", "Z 0.500"}}}, {X(1.234), Y(-2), Z(0.5)},
     {{1, "X\r\n"}, {2, "Y\r\n"}, {4, "Z\r\n"}, {16, "X\r\nY\r\nZ\r\n"}}, {8}},
    {"QuadraCheck200", L"Quadra-Check 200", true, {{"KEY 16", {"X 12.345 mm", "Y -3.200 mm", "Z 0.000 mm"}}},
     {X(12.345), Y(-3.2), Z(0)},
     {{1, "KEY 3\r\n"}, {2, "KEY 4\r\n"}, {4, "KEY 5\r\n"}, {16, "KEY 3\r\nKEY 4\r\nKEY 5\r\n"}}, {8}},
    {"NikonMM", L"Nikon MM", true, kNikonXYZPoll, kNikonXYZReports, kNikonXYZZeroing, {8}},
    {"NikonMMOnlyXY", L"Nikon MM (Only XY)", true, {{"QXY", {"+1.234,-5.678"}}}, {XY(1.234, -5.678)},
     {{1, "RX\r\n"}, {2, "RY\r\n"}, {16, "RXYZ\r\n"}}, {4}},
    {"NikonProjector", L"Nikon Projector", true, {{"QXY", {"X=1.234,Y=-5.678"}}}, {XY(1.234, -5.678)},
     kNikonXYZeroing, {4}},
    {"NikonSC112", L"Nikon SC112", true, {{"QXY", {"+1.000,+2.000"}}}, {XY(1, 2)}, kNikonXYZeroing, {4}},
    {"NikonSC212", L"Nikon SC212", true, kNikonXYZPoll, kNikonXYZReports, kNikonXYZZeroing, {8}},
    {"NikonSC213", L"Nikon SC213", true, kNikonXYZPoll, kNikonXYZReports, kNikonXYZZeroing, {8}},
};

// Joins the boxes into one text for the message of a failed check.
std::string Text(const std::vector<std::string>& boxes)
{
    std::string all;
    for (const std::string& box : boxes)
        all += box + "\n";
    return all;
}

// Converts the wide texts to UTF-8, so that they can be compared with plain strings and printed.
std::vector<std::string> BoxTexts()
{
    std::vector<std::string> texts;
    for (const auto& box : KyTest::MessageBoxes())
        texts.push_back(KyText::ToUtf8(box.text));
    return texts;
}

bool AnyBoxStartsWith(const std::string& prefix)
{
    const auto texts = BoxTexts();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // without scanning the text. The rest of an error text is left open.
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

class CounterModelsThreadTest : public testing::TestWithParam<ModelCase>
{
protected:
    void SetUp() override
    {
        const ModelCase& model = GetParam();
        // The replies must be in place before the activation, because some models send lines and
        // begin to poll at once.
        for (const Exchange& exchange : model.poll)
            instrument.SetReply(exchange.request, exchange.reply);
        for (const Exchange& exchange : model.activation)
            instrument.SetReply(exchange.request, exchange.reply);
        manager.setOwnerUpdatePosCallBack(recorder.Callback());
        KyTest::ClearMessageBoxes();
    }

    // Readings flow as the model's polls are answered: 2 rounds of reports,
    // each as one poll's replies give them.
    void ExpectPollRounds(size_t rounds)
    {
        const std::vector<Position>& reports = GetParam().reports;
        ASSERT_TRUE(recorder.WaitFor(rounds * reports.size(), kWait)) << recorder.Count();
        // A copy is taken, since the model goes on polling and new reports keep arriving during
        // the comparison.
        const auto positions = recorder.Positions();
        // The index wraps at the end of a round. With two reports in a round and two rounds,
        // positions 0 and 2 must be the X and Y report and 1 and 3 the Z report.
        for (size_t i = 0; i < rounds * reports.size(); ++i)
            EXPECT_EQ(positions[i], reports[i % reports.size()]) << i;
    }

    // Every report since the last clear is one of a poll's reports.
    void ExpectOnlyRightReports(const std::string& what)
    {
        const std::vector<Position>& reports = GetParam().reports;
        for (const Position& p : recorder.Positions())
            EXPECT_NE(std::find(reports.begin(), reports.end(), p), reports.end()) << what << ": " << p;
    }

    // Counts single requests and not polls, so a model with two requests in a poll adds two each
    // time. Activation lines and zeroing requests are not counted.
    size_t PollRequests() const
    {
        size_t count = 0;
        for (const auto& request : instrument.Requests()) {
            for (const Exchange& exchange : GetParam().poll)
                count += request.text == exchange.request ? 1 : 0;
        }
        return count;
    }

    // Declared first and so destroyed last: the line still exists while the manager shuts its
    // threads down.
    LineInstrumentSimulator instrument{kPort};
    // Declared before the manager, whose threads report to it until it goes.
    CounterTest::PositionRecorder recorder;
    CounterTest::Manager manager;
};

// GoogleTest allows only letters, digits and underscores in a test name, so the id is used and not
// the display name, which can hold blanks and hyphens.
std::string CaseName(const testing::TestParamInfo<ModelCase>& info)
{
    return info.param.id;
}

} // namespace

TEST_P(CounterModelsThreadTest, ReportsTheInstrumentsRepliesToItsPollsAndSendsItsRequests)
{
    const ModelCase& model = GetParam();
    // A pseudo-terminal takes 8 data bits without parity. The other models are first activated
    // with their own settings, to show that the failure to open is reported and that the device
    // stays the active one all the same.
    if (!model.pseudoTerminalDefaults) {
        // 7 data bits or a parity: the line refuses the model's own framing.
        manager.StoreSettings(model.name, [&](auto& p) { p.SetCOMPort(instrument.PortName()); });
        EXPECT_EQ(manager.ActivateDevice(model.name), 0);
        EXPECT_TRUE(AnyBoxStartsWith("RS-232C Error : set_option")) << Text(BoxTexts());
        ASSERT_NE(manager.GetActiveDevice(), nullptr);
        // The expected error box is removed, so that the check for no boxes after the second
        // activation means something.
        KyTest::ClearMessageBoxes();
    }
    manager.StoreSettings(model.name, [&](auto& p) {
        CounterTest::PseudoTerminalFraming(p, instrument.PortName());
        // The STM7 Auto sends these at activation, as "1EIL 12" and "1DIL 34". Two different
        // numbers show that they are not swapped.
        p.SetParameterA(12);
        p.SetParameterB(34);
    });
    ASSERT_EQ(manager.ActivateDevice(model.name), 1) << Text(BoxTexts());
    EXPECT_TRUE(KyTest::MessageBoxes().empty()) << Text(BoxTexts());
    EXPECT_EQ(manager.GetLastActivatedDevice(), model.name);

    ExpectPollRounds(2);
    // The lines of the activation came first, in order, and nothing else.
    const auto requests = instrument.Requests();
    // Stops the test before the loop reads past the end of a list that is too short.
    ASSERT_GE(requests.size(), model.activation.size());
    for (size_t i = 0; i < model.activation.size(); ++i)
        EXPECT_EQ(requests[i].text, model.activation[i].request) << i;
    EXPECT_EQ(requests[model.activation.size()].text, model.poll.front().request);

    for (const auto& [signal, bytes] : model.signalRequests) {
        // The length is taken before the signal is sent, so that the search skips the polls and
        // the requests already received and can match only new bytes.
        const size_t before = instrument.Received().size();
        // The 7 matters to the signals that carry a value: 64 becomes "1EIL 7" on the STM7 Auto.
        // Zeroing requests ignore it.
        EXPECT_EQ(manager.SendSignal(signal, 7), 1) << signal;
        // The return value says only that the signal was accepted. The bytes go out from another
        // thread, possibly between two polls, hence the wait.
        EXPECT_TRUE(WaitUntil([&] { return instrument.Received().find(bytes, before) != std::string::npos; }, kWait))
            << signal;
    }
    for (uint32_t signal : model.unanswered)
        EXPECT_EQ(manager.SendSignal(signal, 7), 0) << signal;
}

// A bad reply may cost a report, but it must not change one, and the polling must recover from it.
TEST_P(CounterModelsThreadTest, MissingGarbledSplitAndFloodedRepliesNeverGiveAWrongReport)
{
    const ModelCase& model = GetParam();
    manager.StoreSettings(model.name, [&](auto& p) { CounterTest::PseudoTerminalFraming(p, instrument.PortName()); });
    ASSERT_EQ(manager.ActivateDevice(model.name), 1) << Text(BoxTexts());
    ExpectPollRounds(1);

    // No reply, a garbled one, one sent in pieces, and two floods. The larger is 70 * 1024 = 71680
    // bytes, the smaller 1024.
    const Script faults[] = {Script::Of(Fault::Silence), Script::Of(Fault::Garbled), Script::Of(Fault::Split, 5),
                             Script::FloodOf(1024), Script::FloodOf(70 * 1024)};
    for (const Script& fault : faults) {
        // Cleared for each fault, so that the reports awaited below are not those of an earlier
        // one.
        recorder.Clear();
        // One fault for each request of a poll, so that a model with two requests has both replies
        // spoiled.
        for (size_t i = 0; i < model.poll.size(); ++i)
            instrument.Queue(fault);
        // Later polls are answered and reported again.
        const size_t polled = PollRequests();
        // Waiting for four polls' worth of further requests shows that the model goes on asking
        // after a lost reply. At most one poll's worth of those replies is faulty, so good ones
        // must follow.
        ASSERT_TRUE(WaitUntil([&] { return PollRequests() >= polled + 4 * model.poll.size(); }, kWait));
        ASSERT_TRUE(recorder.WaitFor(model.reports.size(), kWait)) << static_cast<int>(fault.fault);
        ExpectOnlyRightReports("fault " + std::to_string(static_cast<int>(fault.fault)));
    }
}

// The error is kept in the port while it is in use and comes to light when the next activation
// closes the port.
TEST_P(CounterModelsThreadTest, AHungUpLineIsShownAtTheNextActivation)
{
    const ModelCase& model = GetParam();
    manager.StoreSettings(model.name, [&](auto& p) { CounterTest::PseudoTerminalFraming(p, instrument.PortName()); });
    ASSERT_EQ(manager.ActivateDevice(model.name), 1);
    ExpectPollRounds(1);
    KyTest::ClearMessageBoxes();
    // The line is dropped by the simulator when the model next polls.
    instrument.Queue(Fault::HangUp);
    ASSERT_TRUE(WaitUntil([&] { return manager.GetSerialPort(0).ErrorStatus(); }, kWait));
    // The port stays open and silent after the error, so the host sees nothing of it until it
    // activates a device again.
    EXPECT_TRUE(manager.GetSerialPort(0).IsOpen());
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    // The result is not checked, because the instrument is gone; the box from closing the old port
    // is what counts.
    manager.ActivateDevice(model.name);
    EXPECT_TRUE(AnyBoxStartsWith("RS-232C Error : Error while closing the device")) << Text(BoxTexts());
}

// Runs each of the three tests above once for each row.
INSTANTIATE_TEST_SUITE_P(Models, CounterModelsThreadTest, testing::ValuesIn(kModels), CaseName);

// The Deva needs no other framing than its own, since its defaults are already 8 data bits without
// parity. It has no poll, so the test itself decides when a line arrives.
TEST(CounterModelsUnsolicitedThreadTest, TheDevaReportsWhatItSendsUnasked)
{
    LineInstrumentSimulator instrument{kPort};
    // Declared before the manager, whose threads report to it until it goes.
    CounterTest::PositionRecorder recorder;
    CounterTest::Manager manager;
    manager.setOwnerUpdatePosCallBack(recorder.Callback());
    manager.StoreSettings(L"Deva WB-30S", [&](auto& p) { p.SetCOMPort(instrument.PortName()); });
    ASSERT_EQ(manager.ActivateDevice(L"Deva WB-30S"), 1);

    // One line carries two axes and gives two reports. Fractions are cut: +12.7 is reported as 12,
    // and 4.5 further down as 4.
    instrument.SendLine("P1,+12.7,P2,-3");
    ASSERT_TRUE(recorder.WaitFor(2, kWait));
    // Garbled, flooded and split lines, then a good one.
    instrument.Send("\xD0\x31,+5.0\r\n");
    instrument.Send(std::string(70 * 1024, '#') + "\r\n");
    // The pieces join into two lines, "P3,4.5" and "P2,8", with a break inside each. A line may be
    // read only when its ending has arrived.
    instrument.Send("P3,");
    instrument.Send("4.5\r\nP2,", 20);
    instrument.Send("8\r\n", 40);
    ASSERT_TRUE(recorder.WaitFor(4, kWait));
    // Time for a surplus report to show up, since the wait ends as soon as there are four.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recorder.Positions(), (std::vector<Position>{X(12), Y(-3), Z(4), Y(8)}));
    // It is never polled, nor does it answer a signal.
    EXPECT_TRUE(instrument.Requests().empty());
    EXPECT_EQ(manager.SendSignal(32, 0), 0);
    EXPECT_EQ(manager.SendSignal(1, 0), 0);
}

// No replies are set, so the lines sent by hand are the only ones the model receives.
TEST(CounterModelsUnsolicitedThreadTest, TheMuxLeavesTheLinesAfterAShortOneForTheNextArrival)
{
    LineInstrumentSimulator instrument{kPort};
    // Declared before the manager, whose threads report to it until it goes.
    CounterTest::PositionRecorder recorder;
    CounterTest::Manager manager;
    manager.setOwnerUpdatePosCallBack(recorder.Callback());
    manager.StoreSettings(L"Mitutoyo MUX", [&](auto& p) { CounterTest::PseudoTerminalFraming(p, instrument.PortName()); });
    ASSERT_EQ(manager.ActivateDevice(L"Mitutoyo MUX"), 1);
    // Its polls go unanswered here.
    ASSERT_TRUE(instrument.WaitForRequests(1, kWait));
    // Both lines are sent together. The first is too short to be a reading and ends the handling
    // of this arrival, so the good line behind it stays in the buffer.
    instrument.Send("01\r\n01A+00012.500\r\n");
    ASSERT_TRUE(instrument.WaitUntilSent(kWait));
    // The bytes have left the simulator but may not have been handled yet. Without this pause the
    // list would be empty whatever the model did.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(recorder.Positions().empty());
    instrument.SendLine("02A+00001.000");
    // The new line brings the one left behind with it, and the older is reported first: 12.5 for
    // "01A", then 1 for "02A".
    ASSERT_TRUE(recorder.WaitFor(2, kWait));
    EXPECT_EQ(recorder.Positions(), (std::vector<Position>{X(12.5), Y(1)}));
}

// Two simulators stand for the two lines of one instrument. Each answers only the request that
// belongs to it.
TEST(CounterModelsSecondPortThreadTest, TheSC113ReadsXAndYOnPortOneAndZOnPortTwo)
{
    LineInstrumentSimulator xy{kPort};
    LineInstrumentSimulator z{kSecondPort};
    xy.SetReply("QXY", {"1.000,2.000"});
    z.SetReply("QZ", {"3.000"});
    // Declared before the manager, whose threads report to it until it goes.
    CounterTest::PositionRecorder recorder;
    CounterTest::Manager manager;
    manager.setOwnerUpdatePosCallBack(recorder.Callback());
    manager.StoreSettings(L"Nikon SC113", [&](auto& p) {
        CounterTest::PseudoTerminalFraming(p, xy.PortName());
        // The second name has to be set here, since it is empty by default.
        p.SetSecondCOMPort(z.PortName());
    });
    ASSERT_EQ(manager.ActivateDevice(L"Nikon SC113"), 1);
    ASSERT_TRUE(xy.WaitForRequests(2, kWait));
    ASSERT_TRUE(z.WaitForRequests(2, kWait));
    EXPECT_EQ(xy.Requests()[0].text, "QXY");
    EXPECT_EQ(z.Requests()[0].text, "QZ");

    // Each line reports the three kept positions.
    const Position all = XYZ(1, 2, 3);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto p = recorder.Positions();
            return std::find(p.begin(), p.end(), all) != p.end();
        },
        kWait));
    // Positions not yet read are 0, and either line may answer first. Until both have, a report is
    // therefore (1, 2, 0) or (0, 0, 3); any other mixture would be a wrong one.
    for (const Position& p : recorder.Positions())
        EXPECT_TRUE(p == all || p == XYZ(1, 2, 0) || p == XYZ(0, 0, 3)) << p;

    // Z is zeroed on port 2; all axes on both ports.
    const size_t xyBefore = xy.Received().size();
    const size_t zBefore = z.Received().size();
    // Signal 4 goes to the second line, 16 to both and 1 to the first. Signal 1 is sent last on
    // purpose, as its arrival shows that the first line has received everything before it.
    EXPECT_EQ(manager.SendSignal(4, 0), 1);
    EXPECT_EQ(manager.SendSignal(16, 0), 1);
    EXPECT_EQ(manager.SendSignal(1, 0), 1);
    const auto zeroings = [&] {
        size_t count = 0;
        const std::string received = z.Received();
        // Counts only what arrived after the signals were sent. Two are expected, one from signal
        // 4 and one from signal 16.
        for (size_t at = received.find("RZ\r\n", zBefore); at != std::string::npos; at = received.find("RZ\r\n", at + 1))
            ++count;
        return count;
    };
    EXPECT_TRUE(WaitUntil([&] { return zeroings() == 2; }, kWait));
    // "RX" with its line ending does not match inside "RXY", so this finds the request of signal
    // 1. It was sent after "RXY", which is why the next check needs no wait.
    EXPECT_TRUE(WaitUntil([&] { return xy.Received().find("RX\r\n", xyBefore) != std::string::npos; }, kWait));
    EXPECT_NE(xy.Received().find("RXY\r\n", xyBefore), std::string::npos);
    // The first line must not be asked to zero Z, neither by signal 4 nor by signal 16.
    EXPECT_EQ(xy.Received().find("RZ", xyBefore), std::string::npos);
}
