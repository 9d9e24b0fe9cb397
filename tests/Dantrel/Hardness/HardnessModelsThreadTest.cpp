// Every serial hardness tester against an instrument of its own kind on a
// pseudo-terminal, through the manager to the host's callback: the requests
// after opening, the polls every delay, the answers that change the current
// force and the turret, the value placeholders byte for byte, the request at
// deactivation, and answers that come garbled, split or flooded. Beside them
// the testers whose turret is not driven over the link, and the tester
// without a link, which opens no port.

#include "Dantrel/HardnessSourceManager.h"
#include "tests/Dantrel/HardnessTestSupport.h"
#include "tests/Dantrel/Simulator/LineInstrumentSimulator.h"
#include "tests/Support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using DantrelTest::WaitUntil;
using Fault = LineInstrumentSimulator::Fault;
using HardnessTest::Code;
using HardnessTest::Report;
using Script = LineInstrumentSimulator::Script;

namespace {

// A limit for each wait, not a pause: a wait ends as soon as its condition holds, so a passing run
// spends little of it.
constexpr auto kWait = 10s;
constexpr int kPort = 31;
// The delay of the tests' testers between two polls, well above the sender's
// pause after a request, so that polls made without it would show.
constexpr int kDelay = 400;
constexpr uint32_t kForce = CHardnessDeviceBase::kReportTestForce;
constexpr uint32_t kTurret = CHardnessDeviceBase::kReportTurret;

// One question and its answer, both written without the line's delimiter, because the instrument
// matches and reports requests with the delimiter cut off. Command::bytes, by contrast, keeps it.
struct Exchange
{
    std::string request;
    std::vector<std::string> reply;
};

// A request of the host: the signal and its values, the bytes on the line, and
// what the tester's answer (when it gives one) changes.
struct Command
{
    uint32_t code;
    int value;
    double doubleValue;
    // Ends with the model's request delimiter, which Line() relies on when it cuts the text down
    // to the form SetReply takes.
    std::string bytes;
    // When empty, no reply is set for the command and the test waits just for the bytes to arrive.
    std::vector<std::string> reply = {};
    // When set, the test expects one more turret report and then this place. The place follows
    // from the answer, not from the code sent.
    std::optional<int> turret = std::nullopt;
    std::optional<double> force = std::nullopt;
};

struct ModelCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold
    // letters, digits and underscores alone, as googletest demands.
    const char* id;
    const wchar_t* name;
    // Kept apart from the reply's delimiter because the two can differ: the MMT-X3 is asked with
    // "\r\n" and answers with "\r".
    std::string requestDelimiter;
    std::string replyDelimiter;
    // The requests after opening (codes 1 and 16), with their answers.
    std::vector<Exchange> activation;
    // The requests of one poll pass, with their answers.
    std::vector<Exchange> poll;
    // After the activation's and the polls' answers.
    std::optional<int> turretAfterActivation;
    // Also serves the fault test, where the current force must still equal this value after each
    // broken answer.
    std::optional<double> forceAfterPolls;
    std::vector<Command> commands;
    // Codes that queue nothing.
    std::vector<uint32_t> unanswered;
    // The request at deactivation (code 2), with its answer.
    std::optional<Exchange> local;
    // A request whose answer is reported, for the faults.
    Command probe;
    uint32_t probeReport;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModelCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ModelCase& model, std::ostream* out)
{
    *out << model.id;
}

// Codes 17 to 22 stand for turret places 0 to 5, so code 19 sends "OC" and its answer gives place
// 19 - 17 = 2, while code 22 sends "IB" and gives 5. The lamp, timer and start commands carry no
// reply here and change neither turret nor force.
std::vector<Command> HMCommands()
{
    return {{3, 7, 0, "#LAMP 7\r\n"},
            {7, 15, 0, "#TIMER 15\r\n"},
            {12, 0, 0, "#START\r\n"},
            {5, 0, 0, "#TABLE ?\r\n"},
            {10, 0, 0, "#TURRET L\r\n"},
            {19, 0, 0, "#TURRET OC\r\n", {"#TURRET OC"}, 2},
            {22, 0, 0, "#TURRET IB\r\n", {"#TURRET IB"}, 5}};
}

const Exchange kRemote{"#REMOTE", {"#REMOTE"}};
// "OB" is place 1, which is why the testers that ask this after opening expect turret 1.
const Exchange kTurretQuery{"#TURRET ?", {"#TURRET OB"}};
const Exchange kLocal{"#LOCAL", {"#LOCAL"}};
const Exchange kForceQuery{"#FORCE ?", {"#FORCE 0.9807N"}};
// The same line as the force poll. The fault test therefore finds this probe among the polls and
// waits for it instead of sending it.
const Command kHMProbe{13, 0, 0, "#FORCE ?\r\n", {"#FORCE 0.9807N"}};

// The HM and HV testers built here differ in id and name alone, so a change to the commands or
// answers applies to the whole group.
ModelCase HM(const char* id, const wchar_t* name)
{
    return {id,
            name,
            "\r\n",
            "\r\n",
            {kRemote, kTurretQuery},
            {kForceQuery},
            1,
            // 0.9807 N: 100.0 gf, in the list or not.
            100,
            HMCommands(),
            {8, 9, 14, 15, 4},
            kLocal,
            kHMProbe,
            kForce};
}

// The force is taken as stated: "#LOADWEIGHT 25" gives 25. Code 16 is among the unanswered ones,
// so opening sends just the one request, and no turret place is expected afterwards.
ModelCase MVK(const char* id, const wchar_t* name)
{
    return {id,
            name,
            "\r\n",
            "\r\n",
            {kRemote},
            {{"#LOADWEIGHT ?", {"#LOADWEIGHT 25"}}},
            std::nullopt,
            25,
            {{7, 12, 0, "#LOADTIMER 12\r\n"}, {12, 0, 0, "#START\r\n"}, {6, 0, 0, "#LOADTIMER ?\r\n"}},
            {3, 5, 8, 9, 10, 15, 16, 17, 18, 22},
            kLocal,
            {13, 0, 0, "#LOADWEIGHT ?\r\n", {"#LOADWEIGHT 25"}},
            kForce};
}

// The answer "LP 7" names a place in the tester's own list of forces, counted from 1, not a force.
// The same answer thus means 100 on one tester and 30000 on the other, and the caller has to pass
// the value.
ModelCase X7(const char* id, const wchar_t* name, double forceAt7)
{
    // The "\x02" before an "A" stands in a literal of its own because a hex escape takes in all
    // hex digits that follow: "\x02ATLB" would be read as the escape \x02A and then "TLB". Before
    // "R", "L", "S" or "T" no split is needed. The lamp value is padded to two digits, so 7 goes
    // out as "07".
    return {id,
            name,
            "\r",
            "\r",
            {{"\x02RT",
              {"\x02"
               "ATLB"}}},
            {{"\x02RP", {"\x02LP 7"}},
             {"\x02RT",
              {"\x02"
               "ATLB"}}},
            1,
            forceAt7,
            {{3, 64, 0, "\x02LT64\r"},
             {3, 7, 0, "\x02LT07\r"},
             {4, 0, 0, "\x02RL\r"},
             {12, 0, 0, "\x02SG\r"},
             {19,
              0,
              0,
              "\x02LC\r",
              {"\x02"
               "ATLC"},
              2},
             {22,
              0,
              0,
              "\x02TK\r",
              {"\x02"
               "ATTK"},
              5}},
            {1, 2, 5, 6, 7, 8, 9, 10, 11, 14, 15},
            std::nullopt,
            {16,
             0,
             0,
             "\x02RT\r",
             {"\x02"
              "ATLB"},
             1},
            kTurret};
}

// The HM-221 works in thousandths: a value of 2450 is sent as "2.450000", and the answer "50" is
// read as 0.05. On the FM-700 codes 21 and 22 send the same "TL" and get the same answer, so both
// end at place 4.
const std::vector<ModelCase>& Models()
{
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid for the tests. It copies the constants above, which must be defined before it is first
    // used.
    static const std::vector<ModelCase> models{
        HM("HM101", L"Mitutoyo HM-101"),
        HM("HM112", L"Mitutoyo HM-112"),
        HM("HM114", L"Mitutoyo HM-114"),
        HM("HM122", L"Mitutoyo HM-122"),
        HM("HM124", L"Mitutoyo HM-124"),
        HM("HV112", L"Mitutoyo HV-112"),
        HM("HV114", L"Mitutoyo HV-114"),
        {"HM221",
         L"Mitutoyo HM-221",
         "\r\n",
         "\r\n",
         {kRemote, kTurretQuery},
         {{"#FORCE ?", {"#FORCE 50"}}},
         1,
         0.05,
         {{14, 0, 2450, "#FORCE 2.450000\r\n"},
          {7, 15, 0, "#DURATIONTIME 15\r\n"},
          {3, 9, 0, "#LAMP 9\r\n"},
          {20, 0, 0, "#TURRET OD\r\n", {"#TURRET OD"}, 3}},
         {4, 8, 9, 15},
         kLocal,
         {13, 0, 0, "#FORCE ?\r\n", {"#FORCE 50"}},
         kForce},
        MVK("MVKH1", L"Mitutoyo MVK-H1"),
        MVK("MVKH2", L"Mitutoyo MVK-H2"),
        MVK("MVKH3", L"Mitutoyo MVK-H3"),
        {"FM700",
         L"FutureTech FM-700",
         "\r\n",
         "\r\n",
         {},
         {},
         std::nullopt,
         std::nullopt,
         {{3, 7, 0, "\x02LT07\r\n"},
          {12, 0, 0, "\x02SG\x03\r\n"},
          {19, 0, 0, "\x02LC\x03\r\n", {"\x02TPC"}, 2},
          {21, 0, 0, "\x02TL\x03\r\n", {"\x02TPI"}, 4},
          {22, 0, 0, "\x02TL\x03\r\n", {"\x02TPI"}, 4}},
         {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16},
         std::nullopt,
         {19, 0, 0, "\x02LC\x03\r\n", {"\x02TPC"}, 2},
         kTurret},
        {"MMTX3",
         L"Matsuzawa MMT-X3",
         "\r\n",
         "\r",
         {},
         {{"\x02RP", {"\x02LP 4"}}},
         std::nullopt,
         10,
         {{3, 7, 0, "\x02LT07\r\n"}, {12, 0, 0, "\x02SG\r\n"}},
         {1, 2, 4, 8, 9, 15, 16, 17, 18, 19, 20, 21, 22},
         std::nullopt,
         {13, 0, 0, "\x02RP\r\n", {"\x02LP 4"}},
         kForce},
        X7("MMTX7", L"Matsuzawa MMT-X7", 100),
        X7("VMTX7", L"Matsuzawa VMT-X7", 30000),
    };
    return models;
}

std::string Text(const std::vector<std::string>& boxes)
{
    std::string all;
    for (const std::string& box : boxes)
        all += box + "\n";
    return all;
}

std::vector<std::string> BoxTexts()
{
    std::vector<std::string> texts;
    for (const auto& box : KyTest::MessageBoxes())
        texts.push_back(KyText::ToUtf8(box.text));
    return texts;
}

class HardnessModelsThreadTest : public testing::TestWithParam<ModelCase>
{
protected:
    // Everything here has to precede ActivateDevice: requests go out once the device is open, and
    // an answer or report without its reply or callback in place would be lost.
    void SetUp() override
    {
        const ModelCase& model = GetParam();
        for (const auto& exchanges : {model.activation, model.poll}) {
            for (const Exchange& exchange : exchanges)
                instrument.SetReply(exchange.request, exchange.reply);
        }
        if (model.local)
            instrument.SetReply(model.local->request, model.local->reply);
        manager.setOwnerUpdateHardnessDataCallBack(recorder.Callback());
        // Stored under the model's name, so that activating that name opens the instrument's
        // pseudo-terminal with the tests' delay.
        manager.StoreSettings(model.name, [&](CHardnessDevicePropertiesBase& p) {
            HardnessTest::PseudoTerminalFraming(p, instrument.PortName());
            p.SetDelay(kDelay);
        });
        // The record of boxes is shared between tests, so one left by an earlier test would fail
        // this one.
        KyTest::ClearMessageBoxes();
    }

    // The request lines the instrument read, in order.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> texts;
        for (const auto& request : instrument.Requests())
            texts.push_back(request.text);
        return texts;
    }

    // Counts whole lines without their delimiter; a request that merely contains the text does not
    // count.
    size_t CountOf(const std::string& request) const
    {
        const auto texts = Requests();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), request));
    }

    // Call this only while a tester is active, since the pointer is null after UnactivateDevice.
    // The check is an EXPECT because a googletest ASSERT can't stand in a function that returns a
    // value.
    CHardnessDeviceBase& Device()
    {
        CHardnessDeviceBase* device = manager.GetActiveDevice();
        EXPECT_NE(device, nullptr);
        return *device;
    }

    // Cuts the delimiter from the end: "#TURRET OC\r\n" has 12 characters, less 2 leaves "#TURRET
    // OC". The \x03 that ends some FM-700 requests is part of the text and stays.
    std::string Line(const Command& command) const
    {
        const std::string& delimiter = GetParam().requestDelimiter;
        return command.bytes.substr(0, command.bytes.size() - delimiter.size());
    }

    // First member, so it is built before the others and destroyed after them: the manager's port
    // leads to this instrument's pseudo-terminal until the manager is gone.
    LineInstrumentSimulator instrument{kPort, GetParam().requestDelimiter, GetParam().replyDelimiter};
    // Declared before the manager, whose threads report to it until it goes.
    HardnessTest::ReportRecorder recorder;
    HardnessTest::Manager manager;
};

std::string CaseName(const testing::TestParamInfo<ModelCase>& info)
{
    return info.param.id;
}

} // namespace

// Runs through one life of the tester in order: opening, polling, the commands, the codes that
// queue nothing, and deactivation. Polling goes on underneath the later steps, so they search for
// their bytes in what arrived and don't expect them to stand alone.
TEST_P(HardnessModelsThreadTest, ItsRequestsReachTheLineAndItsAnswersReachTheHost)
{
    const ModelCase& model = GetParam();
    ASSERT_EQ(manager.ActivateDevice(model.name), 1) << Text(BoxTexts());
    EXPECT_TRUE(KyTest::MessageBoxes().empty()) << Text(BoxTexts());
    EXPECT_EQ(manager.GetLastActivatedDevice(), model.name);

    // Codes 1 and 16 first, then the polls, every delay. A pass skips a code
    // still waiting in the queue, so the polls' order is the sender's.
    const size_t rounds = model.poll.empty() ? 0 : 4;
    // Must come before the first use of the lambda below, which skips this many requests and would
    // step past the end of a shorter list.
    ASSERT_TRUE(instrument.WaitForRequests(model.activation.size(), kWait));
    // The activation's requests are left out because the X7 testers ask "RT" both after opening
    // and in each pass; the first one would count as a poll.
    const auto polled = [&](const std::string& request) {
        const auto texts = Requests();
        return static_cast<size_t>(std::count(
            texts.begin() + static_cast<std::ptrdiff_t>(model.activation.size()), texts.end(), request));
    };
    for (const Exchange& poll : model.poll) {
        ASSERT_TRUE(WaitUntil([&] { return polled(poll.request) >= rounds; }, kWait)) << poll.request;
    }
    // One snapshot for both loops below, since the list keeps growing while the tester polls.
    const auto requests = instrument.Requests();
    for (size_t i = 0; i < requests.size(); ++i) {
        if (i < model.activation.size()) {
            EXPECT_EQ(requests[i].text, model.activation[i].request) << i;
            continue;
        }
        EXPECT_TRUE(std::any_of(model.poll.begin(), model.poll.end(),
                                [&](const Exchange& poll) { return poll.request == requests[i].text; }))
            << i << ": " << requests[i].text;
    }
    for (const Exchange& poll : model.poll) {
        // A code is queued at most once a pass, and a pass waits the delay.
        // The first poll waits behind the activation's requests; a later one
        // may reach the line late, by up to half a delay.
        std::vector<std::chrono::steady_clock::time_point> sent;
        for (size_t i = model.activation.size(); i < requests.size(); ++i) {
            if (requests[i].text == poll.request)
                sent.push_back(requests[i].received);
        }
        ASSERT_GE(sent.size(), rounds) << poll.request;
        // Runs from the second poll to the fourth: two delays of 400 ms less half a delay, so at
        // least 800 - 200 = 600 ms.
        EXPECT_GE(sent[rounds - 1] - sent[1], std::chrono::milliseconds((rounds - 2) * kDelay - kDelay / 2))
            << poll.request;
    }
    // A wait, because the request's arrival at the instrument says nothing yet about its answer
    // having been read back.
    if (model.turretAfterActivation) {
        EXPECT_TRUE(
            WaitUntil([&] { return Device().GetTurretPosition() == *model.turretAfterActivation; }, kWait));
    }
    if (model.forceAfterPolls) {
        ASSERT_TRUE(WaitUntil(
            [&] { return Device().GetHardnessProperties()->GetCurrentTestForce() == *model.forceAfterPolls; },
            kWait));
        EXPECT_TRUE(recorder.WaitForCode(kForce, 1, kWait));
    }
    for (const Report& report : recorder.Reports()) {
        EXPECT_TRUE(report == Code(kForce) || report == Code(kTurret)) << report;
    }

    for (const Command& command : model.commands) {
        if (!command.reply.empty())
            instrument.SetReply(Line(command), command.reply);
        // Both counts are taken before the signal is sent; taken afterwards, they could already
        // include the report or the bytes being waited for.
        const size_t turretReports = recorder.CountOf(kTurret);
        const size_t before = instrument.Received().size();
        EXPECT_EQ(manager.SendSignal(command.code, command.value, command.doubleValue), 1) << command.code;
        EXPECT_TRUE(WaitUntil(
            [&] { return instrument.Received().find(command.bytes, before) != std::string::npos; }, kWait))
            << command.code;
        // On the X7 testers the polled "RT" also reports the turret, so a further report may
        // belong to the poll. The place is therefore awaited by itself, and the next poll may set
        // it back to 1.
        if (command.turret) {
            EXPECT_TRUE(recorder.WaitForCode(kTurret, turretReports + 1, kWait)) << command.code;
            EXPECT_TRUE(WaitUntil([&] { return Device().GetTurretPosition() == *command.turret; }, kWait))
                << command.code;
        }
    }
    // A result of 0 means that nothing was queued, not that the code had no effect: the testers
    // without a driven turret still record the place for codes 17 to 22.
    for (uint32_t code : model.unanswered) {
        EXPECT_EQ(manager.SendSignal(code, 1, 1.0), 0) << code;
    }

    const size_t before = instrument.Received().size();
    EXPECT_EQ(manager.UnactivateDevice(), 1);
    EXPECT_FALSE(manager.GetSerialPort().IsOpen());
    EXPECT_EQ(manager.GetActiveDevice(), nullptr);
    // Read without waiting, so the request must have reached the instrument by the time
    // UnactivateDevice returns. It is searched for because a last poll may stand before it.
    const std::string after = instrument.Received().substr(before);
    if (model.local) {
        EXPECT_NE(after.find(model.local->request + model.requestDelimiter), std::string::npos) << after;
    }
    EXPECT_TRUE(KyTest::MessageBoxes().empty()) << Text(BoxTexts());
}

// Gets one sound answer first, then puts the same question through each fault. After each, the
// reports, the turret and the force must be those of a sound answer, and reporting must have
// resumed.
TEST_P(HardnessModelsThreadTest, GarbledSplitAndFloodedAnswersNeverGiveAWrongReport)
{
    const ModelCase& model = GetParam();
    const Command& probe = model.probe;
    // Needed for a probe that is not among the activation's or the polls' requests, as on the
    // FM-700; SetUp gives replies to those alone.
    instrument.SetReply(Line(probe), probe.reply);
    ASSERT_EQ(manager.ActivateDevice(model.name), 1) << Text(BoxTexts());
    // True for the testers in the table other than the FM-700, which has no polls.
    const bool polled = std::any_of(model.poll.begin(), model.poll.end(),
                                    [&](const Exchange& poll) { return poll.request == Line(probe); });
    const auto ask = [&] {
        // A polled probe comes every delay; the others are asked for.
        if (!polled)
            manager.SendSignal(probe.code, probe.value, probe.doubleValue);
    };
    ask();
    ASSERT_TRUE(recorder.WaitForCode(model.probeReport, 1, kWait));

    const Script faults[] = {Script::Of(Fault::Garbled), Script::Of(Fault::Split, 5),
                             Script::Of(Fault::NoDelimiter), Script::FloodOf(1024),
                             Script::FloodOf(70 * 1024)};
    for (const Script& fault : faults) {
        const std::string what = "fault " + std::to_string(static_cast<int>(fault.fault));
        // Cleared so that a report from before the fault can't pass for the recovery awaited
        // below.
        recorder.Clear();
        const size_t asked = CountOf(Line(probe));
        // Two broken answers in a row, so that the tester also has to cope with a second one
        // before it has recovered. The wait below asks for three requests, one more than the
        // faults queued.
        instrument.Queue(fault);
        instrument.Queue(fault);
        ask();
        ask();
        // Later answers are reported again.
        ASSERT_TRUE(WaitUntil(
            [&] {
                // The condition is evaluated again and again, so an unpolled probe is repeated
                // here until the third request has arrived, and no longer.
                if (CountOf(Line(probe)) < asked + 3)
                    ask();
                return CountOf(Line(probe)) >= asked + 3 && recorder.CountOf(model.probeReport) > 0;
            },
            kWait))
            << what;
        for (const Report& report : recorder.Reports()) {
            EXPECT_TRUE(report == Code(kForce) || report == Code(kTurret)) << what << ": " << report;
        }
        // Set for the FM-700 and the X7 testers. A broken answer may be dropped but must not move
        // the turret to another place.
        if (probe.turret) {
            EXPECT_EQ(Device().GetTurretPosition(), *probe.turret) << what;
        }
        if (model.forceAfterPolls) {
            EXPECT_EQ(Device().GetHardnessProperties()->GetCurrentTestForce(), *model.forceAfterPolls)
                << what;
        }
        // Wait out the answers still on their way before the next fault.
        ASSERT_TRUE(instrument.WaitUntilSent(kWait));
    }
}

// Gives names such as
// Testers/HardnessModelsThreadTest.GarbledSplitAndFloodedAnswersNeverGiveAWrongReport/HM101, so
// one tester can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Testers, HardnessModelsThreadTest, testing::ValuesIn(Models()), CaseName);

// For these testers codes 17 to 22 return 0, as nothing is queued, yet the place changes at once:
// code 19 gives 2. One manager is switched from tester to tester without a deactivation in
// between.
TEST(HardnessTurretThreadTest, TestersWithoutADrivenTurretRecordThePlaceAndSendNothing)
{
    LineInstrumentSimulator instrument{kPort};
    HardnessTest::ReportRecorder recorder;
    HardnessTest::Manager manager;
    manager.setOwnerUpdateHardnessDataCallBack(recorder.Callback());
    struct Case
    {
        const wchar_t* name;
        bool port;
    };
    // The tester without a link has to stay last, because the checks after the loop rely on it
    // being the active one.
    for (const Case& c :
         {Case{L"Mitutoyo MVK-H1", true}, Case{L"Matsuzawa MMT-X3", true}, Case{L"NotUseSerial", false}}) {
        // The tester without a link gets the port's name too, so its port stays closed although a
        // usable one is configured.
        manager.StoreSettings(
            c.name, [&](auto& p) { HardnessTest::PseudoTerminalFraming(p, instrument.PortName()); });
        ASSERT_EQ(manager.ActivateDevice(c.name), 1) << KyText::ToUtf8(c.name);
        EXPECT_EQ(manager.GetSerialPort().IsOpen(), c.port) << KyText::ToUtf8(c.name);
        const size_t before = instrument.Received().size();
        for (uint32_t code = 17; code <= 22; ++code) {
            EXPECT_EQ(manager.SendSignal(code, 0, 0.0), 0) << code;
            EXPECT_EQ(manager.GetActiveDevice()->GetTurretPosition(), static_cast<int>(code) - 17) << code;
        }
        // The loop ended at place 5; this shows that the place can also go back.
        EXPECT_EQ(manager.SendSignal(19, 0, 0.0), 0);
        EXPECT_EQ(manager.GetActiveDevice()->GetTurretPosition(), 2);
        // Nothing went to the line for them, and nothing was reported.
        for (const auto& queued : manager.QueuedCommands()) {
            // Other codes, such as polls, may be waiting in the queue, so it need not be empty.
            EXPECT_TRUE(queued.code < 17 || queued.code > 22) << queued.code;
        }
        // Just the turret's text is looked for, since requests from the activation or the polls
        // may still arrive after the mark.
        const std::string after = instrument.Received().substr(before);
        EXPECT_EQ(after.find("TURRET"), std::string::npos) << after;
        EXPECT_EQ(recorder.CountOf(CHardnessDeviceBase::kReportTurret), 0u);
    }
    // The tester without a link opened no port and sends nothing at all.
    const size_t before = instrument.Received().size();
    EXPECT_EQ(manager.SendSignal(1, 0, 0.0), 0);
    EXPECT_EQ(manager.SendSignal(13, 0, 0.0), 0);
    EXPECT_EQ(manager.IsUseIlluminationActiveDevice(), 0);
    EXPECT_EQ(manager.GetIlluminationRangeActiveDevice(), QSize(0, 0));
    // Nothing signals that no bytes will come, so the test allows a fixed time in which a stray
    // request would show.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(instrument.Received().size(), before);
    EXPECT_EQ(manager.UnactivateDevice(), 1);
}
