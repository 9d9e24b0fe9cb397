// The hardness manager: its list, folders and activation record; activation
// and deactivation with the requests around them; the sender's answer watch
// and the busy flag; polls that do not pile up behind a silent tester; the
// errors it shows; callbacks that try to activate; the setup sheet; and a
// destructor that returns soon while the sender waits and answers flow.

#include "Dantrel/DantrelResource.h"
#include "Dantrel/Hardness/HardnessDevicePropPage.h"
#include "Dantrel/HardnessSourceManager.h"
#include "Dantrel/SerialPropertySheet.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "tests/Dantrel/HardnessTestSupport.h"
#include "tests/Dantrel/Simulator/LineInstrumentSimulator.h"
#include "tests/Engine/Draw/DialogTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using DantrelTest::WaitUntil;
using Fault = LineInstrumentSimulator::Fault;
using HardnessTest::Code;
using HardnessTest::Report;

namespace {

// An upper limit for things that are expected to happen; a passing wait ends as soon as its
// condition holds.
constexpr auto kWait = 20s;
// The number the simulator is built with. The stored settings get the port's name from PortName()
// and not from this number.
constexpr int kPort = 31;
constexpr uint32_t kNoAnswer = CDantrelManagerDummy::kNoAnswer;
constexpr uint32_t kForce = CHardnessDeviceBase::kReportTestForce;
// A tester with the "#" command set, 8N2 as a pseudo-terminal carries it.
constexpr const wchar_t* kMitutoyo = L"Mitutoyo HM-112";
// A tester whose polled force request waits 500 ms for its answer.
constexpr const wchar_t* kMatsuzawa = L"Matsuzawa MMT-X3";
// A hex escape takes in all hex digits that follow it. It ends after 02 here because R is not one;
// a command starting with A to F would need a split literal.
const char* const kForcePoll = "\x02RP";

// Converts to UTF-8 so that the texts can be compared with narrow strings and printed in failure
// messages.
std::vector<std::string> BoxTexts()
{
    std::vector<std::string> texts;
    for (const auto& box : KyTest::MessageBoxes())
        texts.push_back(KyText::ToUtf8(box.text));
    return texts;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += text + "\n";
    return all;
}

class HardnessSourceManagerThreadTest : public testing::Test
{
protected:
    // The boxes are cleared last, so that a test counts only what appears after its manager was
    // set up.
    void SetUp() override
    {
        manager = std::make_unique<HardnessTest::Manager>();
        manager->setOwnerUpdateHardnessDataCallBack(recorder.Callback());
        KyTest::ClearMessageBoxes();
    }

    // Writes a tester's stored settings, which its next activation uses, so it is called before
    // ActivateDevice. The delay is in milliseconds and sets the pace of the polls.
    void Store(const wchar_t* name, int delay = 500,
               const std::function<void(CHardnessDevicePropertiesBase&)>& change = {})
    {
        manager->StoreSettings(name, [&](CHardnessDevicePropertiesBase& p) {
            HardnessTest::PseudoTerminalFraming(p, instrument.PortName());
            p.SetDelay(delay);
            // Runs last, so that a test can override the framing and the port set just before, as
            // the cases with bad settings do. The check is needed because calling an empty
            // std::function throws.
            if (change)
                change(p);
        });
    }

    // The texts in the order in which they arrived, copied, so that the caller's list stays as it
    // is while more come in.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> texts;
        for (const auto& request : instrument.Requests())
            texts.push_back(request.text);
        return texts;
    }

    // Counts exact matches since the test began; the log is not cleared between the passes of a
    // loop.
    size_t CountOf(const std::string& request) const
    {
        const auto texts = Requests();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), request));
    }

    // Declared first and so destroyed last: the manager has its port open until its own destructor
    // has run.
    LineInstrumentSimulator instrument{kPort};
    // Declared before the manager, whose threads report to it until it goes.
    HardnessTest::ReportRecorder recorder;
    // Held by pointer so that a test can destroy the manager early, time that, and build a new
    // one.
    std::unique_ptr<HardnessTest::Manager> manager;
};

} // namespace

TEST_F(HardnessSourceManagerThreadTest, TheListTheFoldersAndTheActivationRecord)
{
    // The entry already in the list must survive: the names are appended to what the caller
    // passes.
    std::vector<std::wstring> list{L"kept"};
    manager->GetEnumDeviceList(list);
    const std::vector<std::wstring> expected{L"kept",
                                             L"NotUseSerial",
                                             L"Mitutoyo HM-101",
                                             L"Mitutoyo HM-112",
                                             L"Mitutoyo HM-114",
                                             L"Mitutoyo HM-122",
                                             L"Mitutoyo HM-124",
                                             L"Mitutoyo HM-221",
                                             L"Mitutoyo HV-112",
                                             L"Mitutoyo HV-114",
                                             L"Mitutoyo MVK-H1",
                                             L"Mitutoyo MVK-H2",
                                             L"Mitutoyo MVK-H3",
                                             L"FutureTech FM-700",
                                             L"Matsuzawa MMT-X3",
                                             L"Matsuzawa MMT-X7",
                                             L"Matsuzawa VMT-X7"};
    EXPECT_EQ(list, expected);
    const QString folder = QString::fromStdWString(manager->GetAppDataPath());
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/HardnessTest/Dantrel"))) << folder.toStdString();
    EXPECT_TRUE(QDir(folder + QStringLiteral("/Hardness")).exists());
    EXPECT_EQ(manager->GetSolutionName(), L"HardnessTest");

    // Nothing active: nothing to send, set up or light.
    EXPECT_EQ(manager->GetLastActivatedDevice(), L"");
    EXPECT_EQ(manager->SendSignal(1, 0, 0.0), 0);
    EXPECT_EQ(manager->SetupDevice(), 0);
    EXPECT_EQ(manager->IsUseIlluminationActiveDevice(), 0);
    EXPECT_EQ(manager->GetIlluminationRangeActiveDevice(), QSize(0, 0));

    const std::wstring record = manager->GetAppDataPath() + L"/Hardness/Activated.ini";
    // For each name: whether a tester is active afterwards and what the record then holds. An
    // unknown name leaves the record alone, whereas the empty name clears it.
    struct Step
    {
        const wchar_t* name;
        bool active;
        const wchar_t* recorded;
    };
    // Names are exact; an unknown one leaves no tester and the record as it was.
    const Step steps[] = {{L"NotUseSerial", true, L"NotUseSerial"},
                          {L"notuseserial", false, L"NotUseSerial"},
                          {L"Mitutoyo MVK-H1 ", false, L"NotUseSerial"},
                          {L"NotUseSerial", true, L"NotUseSerial"},
                          {L"", false, L""}};
    for (const Step& step : steps) {
        // Read before the call, which changes the answer. Only the second and fifth steps replace
        // a tester, so only they are timed; the third and fourth start with none active.
        const bool replacing = manager->GetActiveDevice() != nullptr;
        const auto start = std::chrono::steady_clock::now();
        // The result is 1 for unknown names too, so the active device has to be looked at
        // separately.
        EXPECT_EQ(manager->ActivateDevice(step.name), 1) << KyText::ToUtf8(step.name);
        // A tester before it is deactivated (its 500 ms pause), then 1 s more.
        if (replacing) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms) << KyText::ToUtf8(step.name);
        }
        EXPECT_EQ(manager->GetActiveDevice() != nullptr, step.active) << KyText::ToUtf8(step.name);
        EXPECT_EQ(manager->GetLastActivatedDevice(), step.recorded) << KyText::ToUtf8(step.name);
        // The fallback "?" tells a missing entry from one that is stored empty, which the last
        // step expects.
        EXPECT_EQ(KyProfile::ReadString(record, L"Activated", L"Hardness", L"?"), step.recorded);
        EXPECT_FALSE(manager->GetSerialPort().IsOpen());
    }
    EXPECT_TRUE(KyTest::MessageBoxes().empty()) << Joined(BoxTexts());
}

TEST_F(HardnessSourceManagerThreadTest, ActivationAsksRemoteAndTurretAndDeactivationGetsTheLocalRequestOut)
{
    // The force poll is never answered: the sender waits 5 s for each.
    instrument.SetReply("#REMOTE", {"#REMOTE"});
    instrument.SetReply("#TURRET ?", {"#TURRET OB"});
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "local answered" : "local silent");
        // An empty list of replies makes the simulator stay silent on this request.
        instrument.SetReply("#LOCAL",
                            answered ? std::vector<std::string>{"#LOCAL"} : std::vector<std::string>{});
        Store(kMitutoyo, 50);
        // The second pass finds the first pass's requests still in the log, so its own three are
        // looked for from this offset on.
        const size_t before = instrument.Requests().size();
        ASSERT_EQ(manager->ActivateDevice(kMitutoyo), 1) << Joined(BoxTexts());
        ASSERT_TRUE(instrument.WaitForRequests(before + 3, kWait));
        auto requests = Requests();
        EXPECT_EQ(std::vector<std::string>(requests.begin() + before, requests.begin() + before + 3),
                  (std::vector<std::string>{"#REMOTE", "#TURRET ?", "#FORCE ?"}));
        // "#TURRET OB" must come out as position 1. It arrives on another thread, so the value is
        // waited for and not read once.
        EXPECT_TRUE(WaitUntil([&] { return manager->GetActiveDevice()->GetTurretPosition() == 1; }, kWait));
        // The sender now waits for the poll's answer; busy says so.
        EXPECT_TRUE(WaitUntil([&] { return manager->IsBusy() == 1; }, kWait));

        // Timed from here because busy has just shown that the sender is inside its wait, which
        // deactivation has to break off.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(manager->UnactivateDevice(), 1);
        const auto took = std::chrono::steady_clock::now() - start;
        // The local request went out last, after the wait was released and
        // before the port closed.
        requests = Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back(), "#LOCAL");
        // The log covers both passes: one local request after the first, two after the second.
        EXPECT_EQ(CountOf("#LOCAL"), answered ? 1u : 2u);
        // Released, not the poll's 5 s; a silent tester gets its 1 s and the 500 ms pause.
        EXPECT_LT(took, 4500ms);
        if (!answered) {
            // 1 s of waiting for the local answer and the 500 ms pause make at least 1500 ms.
            EXPECT_GE(took, 1500ms);
        }
        EXPECT_FALSE(manager->GetSerialPort().IsOpen());
        EXPECT_EQ(manager->GetActiveDevice(), nullptr);
        EXPECT_EQ(manager->IsBusy(), 0);
        EXPECT_TRUE(manager->QueuedCommands().empty());
    }
    // A wait that deactivation releases must not be reported as a missing answer.
    EXPECT_EQ(recorder.CountOf(kNoAnswer), 0u);
    EXPECT_TRUE(KyTest::MessageBoxes().empty()) << Joined(BoxTexts());
}

TEST_F(HardnessSourceManagerThreadTest, ASilentTesterIsReportedOnTheSixthMissAndEveryFurtherOneUntilItAnswers)
{
    instrument.SetReply(kForcePoll, {"\x02LP 4"});
    // Seven polls unanswered, one answered, six more unanswered; then answers.
    instrument.Queue(Fault::Silence, 7);
    instrument.Queue(Fault::None, 1);
    instrument.Queue(Fault::Silence, 6);
    // What one report looked like: its code, how many requests had arrived by then, and whether
    // the manager was busy when it came.
    struct Seen
    {
        uint32_t code;
        size_t requests;
        int busy;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    // Replaces the recorder before activation, so that no report is missed. It runs on the
    // manager's own threads.
    manager->setOwnerUpdateHardnessDataCallBack([&](double value, int kind, uint32_t code) {
        EXPECT_EQ(value, 0.0);
        EXPECT_EQ(kind, 0);
        // Read before the cancel, which clears it.
        const int busy = manager->IsBusy();
        if (code == kNoAnswer) {
            // A time-out leaves busy set until it is cancelled.
            manager->CancelWaitSignal();
            EXPECT_EQ(manager->IsBusy(), 0);
        }
        // Taken only after the calls to the manager, so the test's lock is not held while they
        // run.
        std::lock_guard lock(mutex);
        seen.push_back({code, instrument.Requests().size(), busy});
    });
    Store(kMatsuzawa, 20);
    ASSERT_EQ(manager->ActivateDevice(kMatsuzawa), 1) << Joined(BoxTexts());
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return seen.size() >= 5;
        },
        30s));
    // Comes before the lock, since a callback may be waiting for the mutex while deactivation
    // waits for its thread. It also ends the reports before the locals they write to go out of
    // scope.
    EXPECT_EQ(manager->UnactivateDevice(), 1);
    std::lock_guard lock(mutex);
    ASSERT_GE(seen.size(), 5u);
    // Code and number of requests for the first five reports. Misses 1 to 5 are not reported; the
    // sixth and seventh are. The answer to request 8 starts the count again, so the next report
    // comes with request 14, the sixth miss after it.
    const std::pair<uint32_t, size_t> expected[] = {
        {kNoAnswer, 6}, {kNoAnswer, 7}, {kForce, 8}, {kNoAnswer, 14}, {kForce, 15}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(seen[i].code, expected[i].first) << i;
        EXPECT_EQ(seen[i].requests, expected[i].second) << i;
        if (seen[i].code == kNoAnswer) {
            EXPECT_EQ(seen[i].busy, 1) << i;
        }
    }
    // Activating and deactivating this tester sends nothing of its own, unlike the "#" testers
    // with their remote and local requests.
    for (const std::string& request : Requests())
        EXPECT_EQ(request, kForcePoll);
}

TEST_F(HardnessSourceManagerThreadTest, APollStillWaitingIsNotQueuedAgainAndHostRequestsGetThrough)
{
    // Silent, polled every millisecond: each poll waits 500 ms.
    Store(kMatsuzawa, 1);
    ASSERT_EQ(manager->ActivateDevice(kMatsuzawa), 1) << Joined(BoxTexts());
    ASSERT_TRUE(instrument.WaitForRequests(1, kWait));
    // Long enough for about three polls of 500 ms each, while the timer falls due some 1500 times.
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    size_t most = 0;
    // Samples the queue about every 5 ms and keeps the longest length seen. Nothing but the force
    // poll, code 13, may be in it, as the test has sent nothing yet.
    while (std::chrono::steady_clock::now() < until) {
        const auto queued = manager->QueuedCommands();
        most = std::max(most, queued.size());
        for (const auto& item : queued)
            EXPECT_EQ(item.code, 13u);
        std::this_thread::sleep_for(5ms);
    }
    // If each due poll were queued, the length would grow far beyond one while the tester is
    // silent.
    EXPECT_LE(most, 1u);

    // Counted just before the host's request, so that the difference shows how many polls went
    // ahead of it.
    const size_t polls = CountOf(kForcePoll);
    ASSERT_EQ(manager->SendSignal(12, 0, 0.0), 1);
    ASSERT_TRUE(WaitUntil([&] { return CountOf("\x02SG") == 1; }, kWait));
    // At most the poll in flight and the one queued before it.
    EXPECT_LE(CountOf(kForcePoll) - polls, 2u);
}

TEST_F(HardnessSourceManagerThreadTest, AStoredSettingThePortHasNotIsShownAndLeavesThePortClosed)
{
    struct Case
    {
        std::function<void(CHardnessDevicePropertiesBase&)> change;
        const wchar_t* text;
    };
    // Each row spoils a single setting, because activation shows one error and the text has to
    // name that setting.
    const Case cases[] = {
        {[](auto& p) { p.SetDataBits(4); }, L"RS-232C Error : invalid character_size value"},
        {[](auto& p) { p.SetParity(3); }, L"RS-232C Error : invalid parity value"},
        {[](auto& p) { p.SetStopBits(-1); }, L"RS-232C Error : invalid stop_bits value"},
        {[](auto& p) { p.SetFlowControl(7); }, L"RS-232C Error : invalid flow_control value"},
        {[](auto& p) { p.SetCOMPort("COM0"); }, L"RS-232C Error : open: No such file or directory"},
    };
    for (const Case& c : cases) {
        KyTest::ClearMessageBoxes();
        Store(kMitutoyo, 500, c.change);
        // A port that fails to open gives 0, unlike an unknown name, which gives 1 and leaves no
        // tester.
        EXPECT_EQ(manager->ActivateDevice(kMitutoyo), 0) << KyText::ToUtf8(c.text);
        std::vector<std::wstring> texts;
        for (const auto& box : KyTest::MessageBoxes())
            texts.push_back(box.text);
        // Compares the whole list, so a second box for the same failure would fail too.
        EXPECT_EQ(texts, std::vector<std::wstring>{c.text});
        // The tester stays active with its port closed.
        ASSERT_NE(manager->GetActiveDevice(), nullptr);
        EXPECT_FALSE(manager->GetSerialPort().IsOpen());
        EXPECT_EQ(manager->SendSignal(1, 0, 0.0), 0);
    }
    // Nothing was left locked: the next activation runs.
    instrument.SetReply("#REMOTE", {"#REMOTE"});
    // Writes the tester's settings again without a change, which replaces the bad port of the last
    // case.
    Store(kMitutoyo);
    KyTest::ClearMessageBoxes();
    ASSERT_EQ(manager->ActivateDevice(kMitutoyo), 1);
    // A request that reaches the simulator proves that the port is open, which the result alone
    // would not.
    EXPECT_TRUE(instrument.WaitForRequests(1, kWait));
    EXPECT_TRUE(KyTest::MessageBoxes().empty()) << Joined(BoxTexts());
}

TEST_F(HardnessSourceManagerThreadTest, AHangUpIsShownAtDeactivation)
{
    // The turret query after the remote request hangs the line up.
    instrument.SetReply("#REMOTE", {"#REMOTE"});
    instrument.SetReply("#TURRET ?", {"#TURRET OA"});
    // The first queued fault goes to the remote request, which is answered as usual, and the
    // second to the turret query.
    instrument.Queue(Fault::None);
    instrument.Queue(Fault::HangUp);
    Store(kMitutoyo);
    ASSERT_EQ(manager->ActivateDevice(kMitutoyo), 1);
    // The hang-up is noticed on another thread, so the error is waited for. It is only remembered
    // at this point: no box may appear before deactivation.
    ASSERT_TRUE(WaitUntil([&] { return manager->GetSerialPort().ErrorStatus(); }, kWait));
    EXPECT_TRUE(KyTest::MessageBoxes().empty()) << Joined(BoxTexts());
    EXPECT_EQ(manager->UnactivateDevice(), 1);
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1u) << Joined(texts);
    // rfind with position 0 matches only at the start. The rest of the text comes from the system
    // and is not fixed here.
    EXPECT_EQ(texts[0].rfind("RS-232C Error : ", 0), 0u) << texts[0];
    EXPECT_FALSE(manager->GetSerialPort().IsOpen());
    EXPECT_EQ(manager->GetActiveDevice(), nullptr);
}

TEST_F(HardnessSourceManagerThreadTest, CallbacksMayNotActivateOrDeactivateButMaySend)
{
    instrument.SetReply(kForcePoll, {"\x02LP 4"});
    // The first answer comes on the I/O thread, the no-answer reports on the sender.
    instrument.Queue(Fault::None);
    instrument.Queue(Fault::Silence, 6);
    // The results of the three calls made inside a callback. -1 is neither of the results 0 and 1
    // expected later, so a call that was not made would show.
    struct Outcome
    {
        int activation = -1;
        int deactivation = -1;
        int signal = -1;
    };
    std::mutex mutex;
    std::map<uint32_t, Outcome> outcomes;
    // Tries the calls on the first report of each code and returns early on later ones, so just
    // one signal is sent for each of the two codes.
    manager->setOwnerUpdateHardnessDataCallBack([&](double, int, uint32_t code) {
        {
            // The inner block gives the mutex back before the calls into the manager; holding it
            // there would make the other thread's callback wait for them.
            std::lock_guard lock(mutex);
            if (outcomes.count(code))
                return;
        }
        Outcome outcome;
        outcome.activation = manager->ActivateDevice(L"NotUseSerial");
        outcome.deactivation = manager->UnactivateDevice();
        outcome.signal = manager->SendSignal(12, 0, 0.0);
        std::lock_guard lock(mutex);
        outcomes[code] = outcome;
    });
    Store(kMatsuzawa, 20);
    ASSERT_EQ(manager->ActivateDevice(kMatsuzawa), 1);
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::lock_guard lock(mutex);
            // Two entries mean that both codes have been seen, and so both threads.
            return outcomes.size() == 2;
        },
        30s));
    // The refused activation of "NotUseSerial" must leave the tester in place.
    EXPECT_EQ(manager->GetActiveDevice()->GetName(), kMatsuzawa);
    // One signal from each callback: a result of 1 has to lead to a request on the line, not just
    // to an accepted call.
    EXPECT_TRUE(WaitUntil([&] { return CountOf("\x02SG") == 2; }, kWait));
    std::lock_guard lock(mutex);
    for (const uint32_t code : {kForce, kNoAnswer}) {
        EXPECT_EQ(outcomes[code].activation, 0) << code;
        EXPECT_EQ(outcomes[code].deactivation, 0) << code;
        EXPECT_EQ(outcomes[code].signal, 1) << code;
    }
}

TEST_F(HardnessSourceManagerThreadTest, TheDestructorReturnsSoonWhileTheSenderWaitsAndWhileAnswersFlow)
{
    // The silent pass comes first because its wait looks for any turret query in the log, which is
    // not cleared between passes.
    for (const bool flowing : {false, true}) {
        SCOPED_TRACE(flowing ? "answers flow" : "the sender waits");
        // The first pass ends by destroying the manager, so the second needs a new one with the
        // callback set again.
        if (!manager) {
            manager = std::make_unique<HardnessTest::Manager>();
            manager->setOwnerUpdateHardnessDataCallBack(recorder.Callback());
        }
        recorder.Clear();
        Store(kMitutoyo, 1);
        if (flowing) {
            instrument.SetReply("#FORCE ?", {"#FORCE 98.07mN"});
            ASSERT_EQ(manager->ActivateDevice(kMitutoyo), 1);
            // The tester also streams on its own meanwhile.
            for (int i = 0; i < 300; ++i)
                instrument.SendLine("#FORCE 0.9807N", i * 2);
            // Twenty reports show that answers are really flowing before the destructor is called.
            ASSERT_TRUE(recorder.WaitFor(20, kWait));
        } else {
            // Nothing is answered: the turret query waits 5 s.
            ASSERT_EQ(manager->ActivateDevice(kMitutoyo), 1);
            ASSERT_TRUE(WaitUntil([&] { return CountOf("#TURRET ?") > 0; }, kWait));
        }
        const auto start = std::chrono::steady_clock::now();
        manager.reset();
        // Less than the 5 s the turret query would wait, so the destructor must break that wait
        // off and not sit it out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4500ms);
        // Read once the manager is gone. The number must stay the same for 100 ms, as a later
        // report would mean a thread that outlived its manager.
        const size_t reports = recorder.Count();
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(recorder.Count(), reports);
        // Lets the simulator finish its streamed lines before the pass ends.
        ASSERT_TRUE(instrument.WaitUntilSent(kWait));
    }
}

TEST_F(HardnessSourceManagerThreadTest, SetupStoresThePagesWhicheverButtonClosesTheSheet)
{
    // Off the GUI thread nothing is shown.
    ASSERT_EQ(manager->ActivateDevice(L"NotUseSerial"), 1);
    int result = -1;
    // Joined at once, so the result can be read without a lock. The call must return by itself,
    // since no dialog opens that could be closed.
    std::thread([&] { result = manager->SetupDevice(); }).join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);

    // The number of pages follows from the tester: one without a serial port, two with one.
    struct Case
    {
        const wchar_t* name;
        int pages;
        bool cancel;
    };
    // A serial tester whose port cannot open stays active and has both pages.
    for (const Case& c : {Case{L"NotUseSerial", 1, true}, Case{L"FutureTech FM-700", 2, false},
                          Case{L"FutureTech FM-700", 2, true}}) {
        SCOPED_TRACE(KyText::ToUtf8(c.name) + (c.cancel ? " cancel" : " OK"));
        manager->StoreSettings(c.name, [](CHardnessDevicePropertiesBase& p) { p.SetCOMPort("COM250"); });
        // The result is not checked, since it is 0 for a port that can't open; the tester is
        // active all the same, as the next line requires.
        manager->ActivateDevice(c.name);
        ASSERT_NE(manager->GetActiveDevice(), nullptr);
        // Refers to the settings inside the active tester, so the cancel cases change what the
        // sheet will show without storing anything.
        CHardnessDevicePropertiesBase& active = *manager->GetActiveDevice()->GetHardnessProperties();
        if (c.cancel) {
            // Settings the archive lacks, which the cancelled sheet shows and keeps.
            active.SetTestForceUnit(4);
            active.SetCurrentTestForce(25);
            active.SetIndenterType(1, 2);
        }
        // Set up before SetupDevice, which doesn't return until the sheet is closed. An ASSERT in
        // here leaves only this callback, not the test.
        auto driver = DialogTest::WhenDialogOpens([&](QDialog& dialog) {
            auto* sheet = qobject_cast<CSerialPropertySheet*>(&dialog);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->windowTitle(), DantrelResource::Text(L"1002"));
            ASSERT_EQ(sheet->GetPageCount(), c.pages);
            EXPECT_EQ(sheet->PageList()->item(0)->text(), QString::fromStdWString(c.name));
            EXPECT_EQ(sheet->GetPageDescription(0), DantrelResource::Text(L"1026"));
            if (c.pages == 2) {
                EXPECT_EQ(sheet->GetPageDescription(1), DantrelResource::Text(L"1025"));
            }
            EXPECT_EQ(sheet->GetPageIcon(0).size(), QSize(48, 48));
            auto* page = dynamic_cast<CHardnessDevicePropPage*>(sheet->GetPage(0));
            ASSERT_NE(page, nullptr);
            if (c.cancel) {
                // The force is kept in gf and shown in unit 4: 25 / 1000 = 0.025 kgf.
                EXPECT_EQ(page->TestForceCombo()->currentText(), QStringLiteral("0.025 kgf"));
                QTest::mouseClick(sheet->CancelButton(), Qt::LeftButton);
                return;
            }
            EXPECT_EQ(page->TestForceCombo()->currentText(), QStringLiteral("10 gf"));
            // kgf, the 25 gf entry and a Knoop indenter B.
            page->UnitCombo()->setCurrentIndex(0);
            // QComboBox emits activated only for a choice by the user and not for setCurrentIndex,
            // so the signal is sent by hand to make the page react.
            emit page->UnitCombo()->activated(0);
            page->TestForceCombo()->setCurrentIndex(1);
            emit page->TestForceCombo()->activated(1);
            EXPECT_EQ(page->TestForceCombo()->currentText(), QStringLiteral("0.025 kgf"));
            // No signal is sent for the indenter; the stored type checked at the end shows that
            // the page picks up the selection anyway.
            page->IndenterCombo(1)->setCurrentIndex(2);
            QTest::mouseClick(sheet->OkButton(), Qt::LeftButton);
        });
        // The result is 1 for Cancel as well as for OK.
        EXPECT_EQ(manager->SetupDevice(), 1);
        // Settings read back from the archive, so the loop below checks both the object in use and
        // what was written to disk. The OK case gets the values through the page, the Cancel cases
        // from the active tester, and both must end the same.
        const auto stored = manager->Stored(c.name);
        for (CHardnessDeviceBase* device : {manager->GetActiveDevice(), stored.get()}) {
            const CHardnessDevicePropertiesBase& p = *device->GetHardnessProperties();
            EXPECT_EQ(p.GetTestForceUnit(), 4);
            // Still 25 after the change to kgf: the unit affects only what is shown, not the
            // stored force.
            EXPECT_EQ(p.GetCurrentTestForce(), 25);
            EXPECT_EQ(p.GetIndenterType(1), 2);
            EXPECT_EQ(p.GetCOMPort(), "COM250");
        }
    }
}
