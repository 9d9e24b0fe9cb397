// The sixteen hardness testers as the manager makes them: each one's
// defaults and class, the request text of every code byte for byte, which
// requests wait and how long, the polled codes, the turret places the testers
// without a driven turret record, and the filling of the value placeholders.

#include "Dantrel/Hardness/HardnessDeviceModels.h"

#include "Dantrel/Hardness/HardnessRequestText.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Dantrel/HardnessTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <clocale>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

using P = CHardnessDevicePropertiesBase;

namespace {

// Forces in gf, ascending. A tester's list is compared with these as a whole vector, so order,
// count and exact value all matter. Models with the same range share one constant, and a change
// here changes what is expected of each of them.
const std::vector<double> kLow{10, 25, 50, 100, 200, 300, 500, 1000};
const std::vector<double> kMicro{1, 2, 3, 5, 10, 25, 50, 100, 200, 300, 500, 1000, 2000};
const std::vector<double> kMatsuzawa{1, 3, 5, 10, 25, 50, 100, 200, 300, 500, 1000, 2000};
const std::vector<double> kVickers{1000, 2000, 3000, 5000, 10000, 20000, 30000, 50000};

// Models in one group are expected to answer every request code alike, whatever their lenses,
// forces or lamp.
enum class Group
{
    HM,
    HM221,
    MVK,
    FM700,
    X3,
    X7,
    None,
};

// One expected model. The vectors for lenses and indenters are read by fixed index, so an entry
// needs four lenses and two indenters even where a place is empty, which is written as 0.
struct ModelCase
{
    const wchar_t* name;
    // A reference, since type_info cannot be copied. The object behind a typeid expression lives
    // until the program ends, so the table may hold it.
    const std::type_info& type;
    // Links the model to its line behaviour in GroupOf, so a model with a known command set needs
    // no request table of its own.
    Group group;
    int stopBits; // 0 one, 2 two; -1 no serial link
    std::vector<double> lenses;
    std::vector<int> indenters;
    std::vector<double> forces;
    double currentForce;
    QSize lamp; // (0, 0) and not settable when empty
    bool lampSettable;
};

// The expected models in the order the manager lists them. The first test pairs them with the
// manager's devices by index, so a new model belongs at its exact place. The other tests make a
// device from the name here and look up the group's requests through GroupOf.
const std::vector<ModelCase>& Models()
{
    static const std::vector<ModelCase> models{
        {L"NotUseSerial",
         typeid(CHardnessDeviceNotUseSerial),
         Group::None,
         -1,
         {50, 10, 0, 0},
         {0, 0},
         kLow,
         10,
         {},
         false},
        {L"Mitutoyo HM-101",
         typeid(CHardnessDeviceMitutoyoHM101),
         Group::HM,
         2,
         {50, 10, 0, 0},
         {1, 0},
         kLow,
         10,
         {},
         false},
        {L"Mitutoyo HM-112",
         typeid(CHardnessDeviceMitutoyoHM112),
         Group::HM,
         2,
         {50, 10, 5, 0},
         {1, 0},
         kLow,
         10,
         {0, 15},
         true},
        {L"Mitutoyo HM-114",
         typeid(CHardnessDeviceMitutoyoHM114),
         Group::HM,
         2,
         {100, 50, 10, 0},
         {1, 0},
         kMicro,
         10,
         {0, 15},
         true},
        {L"Mitutoyo HM-122",
         typeid(CHardnessDeviceMitutoyoHM122),
         Group::HM,
         2,
         {50, 10, 5, 0},
         {1, 0},
         kLow,
         10,
         {0, 15},
         true},
        {L"Mitutoyo HM-124",
         typeid(CHardnessDeviceMitutoyoHM124),
         Group::HM,
         2,
         {100, 50, 10, 0},
         {1, 0},
         {0.5, 1, 2, 3, 4, 5, 10, 25, 50, 100, 200, 300, 500, 1000, 2000},
         10,
         {0, 15},
         true},
        {L"Mitutoyo HM-221",
         typeid(CHardnessDeviceMitutoyoHM221),
         Group::HM221,
         2,
         {100, 50, 10, 10},
         {1, 0},
         {0.05, 0.1, 0.2, 0.3, 0.5, 1, 2, 3, 5, 10, 20, 30, 50, 100, 200, 300, 500, 1000, 2000},
         10,
         {},
         false},
        {L"Mitutoyo HV-112",
         typeid(CHardnessDeviceMitutoyoHV112),
         Group::HM,
         2,
         {20, 10, 5, 0},
         {1, 0},
         {200, 300, 500, 1000, 2500, 5000, 10000, 20000},
         200,
         {0, 15},
         true},
        {L"Mitutoyo HV-114",
         typeid(CHardnessDeviceMitutoyoHV114),
         Group::HM,
         2,
         {20, 10, 5, 0},
         {1, 0},
         kVickers,
         1000,
         {0, 15},
         true},
        {L"Mitutoyo MVK-H1",
         typeid(CHardnessDeviceMitutoyoMVKH1),
         Group::MVK,
         2,
         {40, 10, 0, 0},
         {1, 0},
         kLow,
         10,
         {},
         false},
        {L"Mitutoyo MVK-H2",
         typeid(CHardnessDeviceMitutoyoMVKH2),
         Group::MVK,
         2,
         {40, 10, 0, 0},
         {1, 0},
         kMicro,
         10,
         {},
         false},
        {L"Mitutoyo MVK-H3",
         typeid(CHardnessDeviceMitutoyoMVKH3),
         Group::MVK,
         2,
         {40, 10, 0, 0},
         {1, 0},
         {0.05, 0.2, 0.3, 0.5, 1, 3, 5, 10, 25, 100, 200, 300, 500, 1000, 2000},
         10,
         {},
         false},
        {L"FutureTech FM-700",
         typeid(CHardnessDeviceFutureTechFM700),
         Group::FM700,
         0,
         {40, 10, 5, 5},
         {1, 0},
         kLow,
         10,
         {0, 63},
         true},
        {L"Matsuzawa MMT-X3",
         typeid(CHardnessDeviceMatsuzawaMMTX3),
         Group::X3,
         0,
         {40, 10, 0, 0},
         {1, 0},
         kMatsuzawa,
         1,
         {0, 63},
         true},
        {L"Matsuzawa MMT-X7",
         typeid(CHardnessDeviceMatsuzawaMMTX7),
         Group::X7,
         0,
         {40, 10, 0, 0},
         {1, 0},
         kMatsuzawa,
         1,
         {1, 64},
         true},
        {L"Matsuzawa VMT-X7",
         typeid(CHardnessDeviceMatsuzawaVMTX7),
         Group::X7,
         0,
         {10, 0, 0, 0},
         {1, 0},
         kVickers,
         1000,
         {1, 64},
         true},
    };
    return models;
}

// What each group asks of the line, written out from the testers' command sets.
struct GroupCase
{
    // A code with no entry is expected to give an empty request. Values are kept unfilled, so "%d"
    // stands in the text as GetCommand returns it.
    std::map<uint32_t, std::string> requests;
    // Independent of the requests: a code can be waited on without having a text, as 10 and 11 are
    // for MVK, or have a text and not be waited on, as 14 is for HM221.
    std::set<uint32_t> waited;
    std::map<uint32_t, int> timeouts; // the others 5000
    // Order counts, because the test compares the whole vector: X7 must give 13 before 16.
    std::vector<int> polled;
    // Codes without a request that put the turret at a place.
    std::map<uint32_t, int> recordedPlaces;
};

// The place is the code less 17, so 17 gives 0 and 22 gives 5. Used for the groups that have no
// request text for these six codes.
const std::map<uint32_t, int> kRecorded{{17, 0}, {18, 1}, {19, 2}, {20, 3}, {21, 4}, {22, 5}};
// Leaves out 4, 8, 9, 14 and 15 among the codes up to 22. HM221 does send a text for 14, yet
// expects no wait for it.
const std::set<uint32_t> kMitutoyoWaited{1, 2, 3, 5, 6, 7, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22};
// The Mitutoyo set without 1 and 2. Code 4 is absent here too, although X7 has a request for it.
const std::set<uint32_t> kStxWaited{3, 5, 6, 7, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22};

// Kept apart from the other HM requests, as these are the codes a driven turret answers to. Only
// HM and, by copying it, HM221 take them; a group without texts for 17 to 22 gets kRecorded
// instead.
std::map<uint32_t, std::string> MitutoyoTurretRequests()
{
    return {{10, "#TURRET L\r\n"},  {11, "#TURRET R\r\n"},  {16, "#TURRET ?\r\n"},
            {17, "#TURRET OA\r\n"}, {18, "#TURRET OB\r\n"}, {19, "#TURRET OC\r\n"},
            {20, "#TURRET OD\r\n"}, {21, "#TURRET IA\r\n"}, {22, "#TURRET IB\r\n"}};
}

// Builds the table once, on first use, and hands out references that stay valid for the whole run.
// A Group value added without an entry here makes at() throw, which fails the test instead of
// comparing with an empty case.
const GroupCase& GroupOf(Group group)
{
    static const std::map<Group, GroupCase> groups = [] {
        std::map<Group, GroupCase> g;
        GroupCase hm;
        hm.requests = MitutoyoTurretRequests();
        // insert leaves a key that is already present as it was. None of these codes is among the
        // turret codes, so all eight go in.
        hm.requests.insert({{1, "#REMOTE\r\n"},
                            {2, "#LOCAL\r\n"},
                            {3, "#LAMP %d\r\n"},
                            {5, "#TABLE ?\r\n"},
                            {6, "#TIMER ?\r\n"},
                            {7, "#TIMER %d\r\n"},
                            {12, "#START\r\n"},
                            {13, "#FORCE ?\r\n"}});
        hm.waited = kMitutoyoWaited;
        // Only these two differ from the 5000 the test assumes for a code not listed.
        hm.timeouts = {{1, 1000}, {2, 1000}};
        hm.polled = {13};
        g[Group::HM] = hm;
        // The copy has to come after hm is complete, since it takes over the waits, timeouts and
        // polls as well as the requests.
        GroupCase hm221 = hm;
        // Assignment through the index replaces the "#TIMER" texts copied from hm, where insert
        // would have kept them. Code 14 is new in this group.
        hm221.requests[6] = "#DURATIONTIME ?\r\n";
        hm221.requests[7] = "#DURATIONTIME %d\r\n";
        hm221.requests[14] = "#FORCE %/1000f\r\n";
        g[Group::HM221] = hm221;
        GroupCase mvk;
        // Starts empty and not from hm: there is no lamp, table or turret text here. Codes 17 to
        // 22 therefore give an empty request and record the place, though they are still in the
        // waited set.
        mvk.requests = {{1, "#REMOTE\r\n"},       {2, "#LOCAL\r\n"},  {6, "#LOADTIMER ?\r\n"},
                        {7, "#LOADTIMER %d\r\n"}, {12, "#START\r\n"}, {13, "#LOADWEIGHT ?\r\n"}};
        mvk.waited = kMitutoyoWaited;
        mvk.timeouts = {{1, 1000}, {2, 1000}};
        mvk.polled = {13};
        mvk.recordedPlaces = kRecorded;
        g[Group::MVK] = mvk;
        GroupCase fm;
        // The texts open with the control byte 2. A hex escape takes in every hex digit that
        // follows, which works here because L, S and T are none; a command starting with A to F or
        // a digit would need its literal split. The lamp text has no closing byte 3, unlike the
        // others, and 21 and 22 share one text.
        fm.requests = {{3, "\x02LT%02d\r\n"},  {12, "\x02SG\x03\r\n"}, {17, "\x02LA\x03\r\n"},
                       {18, "\x02LB\x03\r\n"}, {19, "\x02LC\x03\r\n"}, {20, "\x02LD\x03\r\n"},
                       {21, "\x02TL\x03\r\n"}, {22, "\x02TL\x03\r\n"}};
        fm.waited = kStxWaited;
        // No timeouts, polls or recorded places are set, so every code is expected at 5000,
        // GetPollSignals adds nothing and the turret stays at 0.
        g[Group::FM700] = fm;
        GroupCase x3;
        x3.requests = {{3, "\x02LT%02d\r\n"}, {12, "\x02SG\r\n"}, {13, "\x02RP\r\n"}};
        x3.waited = kStxWaited;
        // The polled code 13 gets a shorter time than the rest. Codes 1 and 2 have a time of their
        // own although this group neither sends nor waits for them.
        x3.timeouts = {{1, 1000}, {2, 1000}, {13, 500}};
        x3.polled = {13};
        x3.recordedPlaces = kRecorded;
        g[Group::X3] = x3;
        GroupCase x7;
        // Ends in a carriage return alone, where X3 adds a line feed. That one byte is a reason
        // the two groups cannot share their texts.
        x7.requests = {{3, "\x02LT%02d\r"}, {4, "\x02RL\r"},  {12, "\x02SG\r"}, {13, "\x02RP\r"},
                       {16, "\x02RT\r"},    {17, "\x02LA\r"}, {18, "\x02LB\r"}, {19, "\x02LC\r"},
                       {20, "\x02LD\r"},    {21, "\x02TH\r"}, {22, "\x02TK\r"}};
        x7.waited = kStxWaited;
        x7.timeouts = {{1, 1000}, {2, 1000}, {13, 500}};
        // The turret query 16 is polled along with 13, which fits a group that has requests for
        // the turret places and records none.
        x7.polled = {13, 16};
        g[Group::X7] = x7;
        // With no requests, waits or polls, the device still follows the turret codes by recording
        // them.
        GroupCase none;
        none.recordedPlaces = kRecorded;
        g[Group::None] = none;
        return g;
    }();
    return groups.at(group);
}

// For failure messages: the narrow stream of an assertion does not print a wide string as text.
std::string Name(const ModelCase& model)
{
    return KyText::ToUtf8(model.name);
}

} // namespace

TEST(HardnessDeviceModelsTest, TheListHoldsEveryTesterInOrderWithItsDefaults)
{
    HardnessTest::Manager manager;
    HardnessTest::Manager::DeviceModuleSet devices;
    manager.AllocateDeviceModuleSet(devices);
    // Stops the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(devices.size(), Models().size());
    for (size_t i = 0; i < devices.size(); ++i) {
        const ModelCase& model = Models()[i];
        ASSERT_TRUE(devices[i]) << i;
        CHardnessDeviceBase& device = *devices[i];
        const std::string name = Name(model);
        EXPECT_EQ(device.GetName(), model.name) << i;
        // typeid on a reference to a polymorphic object gives the class it was made as, so a
        // device built as its base or as a sibling model fails here.
        EXPECT_EQ(typeid(device), model.type) << name;
        const P& p = *device.GetHardnessProperties();
        EXPECT_EQ(p.GetCOMPort(), "COM1") << name;
        // A stop-bit value of -1 marks the model without a serial link, which is held to other
        // line settings than the testers on a port.
        if (model.stopBits < 0) {
            EXPECT_EQ(p.IsUseSerial(), 0) << name;
            // Untouched: the settings' own constructor values.
            EXPECT_EQ(p.GetBaudRate(), 19200u) << name;
            EXPECT_EQ(p.GetDelay(), 1000) << name;
        } else {
            EXPECT_EQ(p.IsUseSerial(), 1) << name;
            EXPECT_EQ(p.GetBaudRate(), 9600u) << name;
            EXPECT_EQ(p.GetDataBitsValue(), 8u) << name;
            EXPECT_EQ(p.GetParityValue(), 0) << name;
            EXPECT_EQ(p.GetStopBitsValue(), model.stopBits) << name;
            EXPECT_EQ(p.GetFlowControlValue(), 0) << name;
            EXPECT_EQ(p.GetDelay(), 500) << name;
        }
        EXPECT_EQ(p.GetTestForceUnit(), 2) << name;
        for (int lens = 0; lens < 4; ++lens)
            EXPECT_EQ(p.GetLensMagnification(lens), model.lenses[lens]) << name << " lens " << lens;
        EXPECT_EQ(p.GetIndenterType(0), model.indenters[0]) << name;
        EXPECT_EQ(p.GetIndenterType(1), model.indenters[1]) << name;
        EXPECT_EQ(*p.GetTestForceArrayPtr(), model.forces) << name;
        EXPECT_EQ(p.GetCurrentTestForce(), model.currentForce) << name;
        // -1 is expected of the models with a lamp as well: their defaults give a range but no
        // current value.
        EXPECT_EQ(p.GetCurrentIllumination(), -1) << name;
        EXPECT_EQ(device.IsUseIllumination(), model.lampSettable ? 1 : 0) << name;
        EXPECT_EQ(device.GetIlluminationRange(), model.lampSettable ? model.lamp : QSize(0, 0)) << name;
        EXPECT_EQ(device.GetTurretPosition(), 0) << name;
    }
    // An entry put in beforehand shows that the call appends and does not clear: 1 + 16 models =
    // 17, and model i is found at i + 1.
    std::vector<std::wstring> list{L"kept"};
    manager.GetEnumDeviceList(list);
    ASSERT_EQ(list.size(), 17u);
    EXPECT_EQ(list[0], L"kept");
    for (size_t i = 0; i < Models().size(); ++i)
        EXPECT_EQ(list[i + 1], Models()[i].name);
}

TEST(HardnessDeviceModelsTest, DefaultsEmptyTheForceListFirstAndNeverTouchThePortOrTheTurret)
{
    HardnessTest::Manager manager;
    for (const ModelCase& model : Models()) {
        auto device = manager.MakeModel(model.name);
        P& p = *device->GetHardnessProperties();
        // The port, forces and lamp value set here differ from every model's defaults, so a value
        // that is kept can be told from one that is reset.
        p.SetCOMPort("COM7");
        *p.GetTestForceArrayPtr() = {7, 8, 9};
        p.SetCurrentIllumination(4);
        device->GetCommand(19); // the testers that record their turret put it at 2
        // Read from the device because the models differ: 2 where code 19 is recorded, 0 where it
        // is sent as a request.
        const int turret = device->GetTurretPosition();
        device->SetDefaultProperties();
        EXPECT_EQ(p.GetCOMPort(), "COM7") << Name(model);
        EXPECT_EQ(*p.GetTestForceArrayPtr(), model.forces) << Name(model);
        EXPECT_EQ(p.GetCurrentIllumination(), 4) << Name(model);
        EXPECT_EQ(device->GetTurretPosition(), turret) << Name(model);
    }
}

TEST(HardnessDeviceModelsTest, EveryCodeGivesItsRequestWaitTimeOutAndPollsByteForByte)
{
    HardnessTest::Manager manager;
    for (const ModelCase& model : Models()) {
        const GroupCase& group = GroupOf(model.group);
        auto device = manager.MakeModel(model.name);
        const std::string name = Name(model);
        // Runs past the highest code in the tables, 22, so that unknown codes are also held to an
        // empty request, no wait and 5000.
        for (uint32_t code = 0; code <= 30; ++code) {
            const auto request = group.requests.find(code);
            EXPECT_EQ(DantrelTest::Wire(device->GetCommand(code)),
                      request == group.requests.end() ? "" : request->second)
                << name << " code " << code;
            EXPECT_EQ(device->IsWaitReply(code), group.waited.count(code) ? 1 : 0)
                << name << " code " << code;
            const auto timeout = group.timeouts.find(code);
            EXPECT_EQ(device->GetReplyTimeout(code), timeout == group.timeouts.end() ? 5000 : timeout->second)
                << name << " code " << code;
        }
        // No tester has a request for 8, 9 or 15.
        for (uint32_t code : {8u, 9u, 15u})
            EXPECT_EQ(device->GetCommand(code), L"") << name;
        // The leading 99 must survive, so a cleared vector shows. For X7 the result is 99, 13, 16;
        // for FM700 it stays 99 and the call returns 0.
        std::vector<int> polled{99};
        EXPECT_EQ(device->GetPollSignals(polled), group.polled.empty() ? 0 : 1) << name;
        std::vector<int> expected{99};
        expected.insert(expected.end(), group.polled.begin(), group.polled.end());
        EXPECT_EQ(polled, expected) << name;
    }
}

TEST(HardnessDeviceModelsTest, TestersWithoutADrivenTurretRecordThePlaceTheyAreSentTo)
{
    HardnessTest::Manager manager;
    for (const ModelCase& model : Models()) {
        const GroupCase& group = GroupOf(model.group);
        auto device = manager.MakeModel(model.name);
        // One device goes through the codes in turn, so each place has to replace the one before.
        // Code 17 alone would prove nothing, as its place 0 is also where a turret starts.
        for (uint32_t code = 17; code <= 22; ++code) {
            device->GetCommand(code);
            const auto recorded = group.recordedPlaces.find(code);
            EXPECT_EQ(device->GetTurretPosition(),
                      recorded == group.recordedPlaces.end() ? 0 : recorded->second)
                << Name(model) << " code " << code;
        }
        // Other codes leave it.
        device->GetCommand(13);
        // Neither reading the force nor asking for the turret may move the record, which stands at
        // 5 after code 22.
        device->GetCommand(16);
        EXPECT_EQ(device->GetTurretPosition(), group.recordedPlaces.empty() ? 0 : 5) << Name(model);
    }
}

TEST(HardnessDeviceModelsTest, AFailedLoadLeavesTheModelsDefaultsWithItsForces)
{
    HardnessTest::Manager manager;
    // The same folder that the relative name "Hardness\" plus the model name leads to from the
    // owner's path, so LoadProperties finds the file written here.
    const std::filesystem::path folder = KyFolders::ToPath(manager.GetAppDataPath()) / "Hardness";
    for (const ModelCase& model : Models()) {
        // An archive that breaks off after the port. The load gets as far as COM3 and then fails,
        // which is the state the checks below are about.
        KyTest::WriteFile(folder / KyFolders::ToPath(model.name),
                          "22 serialization::archive 11 0 1 4 COM3 x");
        auto device = manager.MakeModel(model.name);
        DantrelTest::TestOwner owner(manager.GetAppDataPath());
        device->SetOwner(&owner);
        P& p = *device->GetHardnessProperties();
        *p.GetTestForceArrayPtr() = {3};
        // 3 is no model's default current force, so finding the default afterwards shows that it
        // was set again.
        p.SetCurrentTestForce(3);
        // The return value is 1 even though the archive is damaged; the failure can be seen only
        // in the restored defaults.
        EXPECT_EQ(device->LoadProperties((std::wstring(L"Hardness\\") + model.name).c_str()), 1);
        EXPECT_EQ(*p.GetTestForceArrayPtr(), model.forces) << Name(model);
        EXPECT_EQ(p.GetCurrentTestForce(), model.currentForce) << Name(model);
        // Read before the damage: kept.
        EXPECT_EQ(p.GetCOMPort(), "COM3") << Name(model);
    }
}

TEST(HardnessRequestTextTest, ThePlaceholderTakesTheIntOrTheDoubleValueInTheClassicLocale)
{
    struct Case
    {
        std::wstring text;
        // Used when the text has an int conversion. The other value is ignored, which the cases
        // with both numbers set make visible.
        int value;
        double doubleValue;
        std::wstring sent;
    };
    // "%/1000f" divides the double by 1000 and prints it like "%f": 12345.6789 becomes 12.3456789
    // and is sent as 12.345679. "%02d" is a least width, so 7 gives 07 and 100 stays 100. 1.255
    // with "%.2f" gives 1.25, as the nearest double lies just below 1.255.
    const Case cases[] = {
        {L"#LAMP %d\r\n", 12, 0, L"#LAMP 12\r\n"},
        {L"#TIMER %d\r\n", -3, 0, L"#TIMER -3\r\n"},
        {L"\x02LT%02d\r\n", 7, 0, L"\x02LT07\r\n"},
        {L"\x02LT%02d\r", 64, 0, L"\x02LT64\r"},
        {L"\x02LT%02d\r", 100, 0, L"\x02LT100\r"},
        {L"#FORCE %/1000f\r\n", 0, 2450, L"#FORCE 2.450000\r\n"},
        {L"#FORCE %/1000f\r\n", 9, 12345.6789, L"#FORCE 12.345679\r\n"},
        {L"#VALUE %f\r\n", 5, 1.25, L"#VALUE 1.250000\r\n"},
        {L"#VALUE %.2f\r\n", 5, 1.255, L"#VALUE 1.25\r\n"},
        {L"#START\r\n", 5, 5, L"#START\r\n"},
        // The 'd' of a later word makes the text an int format.
        {L"%4d is the dwell\r\n", 42, 0, L"  42 is the dwell\r\n"},
        // Not a conversion of one value: sent as it stands.
        {L"%s and d\r\n", 1, 1, L"%s and d\r\n"},
        {L"100%\r\n", 1, 1, L"100%\r\n"},
        {L"%n\r\n", 1, 1, L"%n\r\n"},
    };
    // A decimal comma in the process's locale changes nothing.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since the string setlocale returns may be overwritten by the next call to
    // it.
    const std::string kept = previous ? previous : "C";
    // The test needs this locale installed on the machine and stops here without it, as the cases
    // would otherwise pass without having met a decimal comma.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(HardnessRequestText::Fill(c.text, c.value, c.doubleValue), c.sent)
            << KyText::ToUtf8(c.text);
    // The locale belongs to the whole process, so later tests would inherit the comma. The checks
    // above do not end the test when they fail, so this line is still reached.
    std::setlocale(LC_ALL, kept.c_str());
}
