// Feature files written from and read into a simulated camera's features
// (the SDK layer as Optiren exports it).

#include "Platform/CameraSdk/BaslerUSB/BaslerFeaturePersistence.h"

#include "Platform/CameraSdk/BaslerUSB/SimulatedTransportLayer.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace BaslerSdk;
namespace fs = std::filesystem;

namespace {

// The entries of BalanceRatioSelector whose ratios Snapshot reads one by one.
const std::vector<std::string> kColours = {"Red", "Green", "Blue"};

// Splits at line feeds. A final line feed adds no empty line, and a carriage return would stay at
// the end of its line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Each test starts with camera P1 on the simulated bus and a file path in a temporary folder; the
// file itself does not exist until a test or Save writes it.
class FeaturePersistenceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        bus = &UseSimulatedTransportLayer();
        SimulatedCameraDescription description;
        description.SerialNumber = "P1";
        bus->AddCamera(description);
        features = bus->Features("P1");
        file = KyTest::MakeTemporaryFolder("features") / "camera.cfg";
    }

    // Looks in whichever map features points to at the moment, and the name must exist there
    // because the result is dereferenced at once.
    INode& Node(const std::string& name) { return *features->GetNode(name); }

    // BalanceRatio is a single feature that stands for the colour currently selected, so the
    // selector has to be set first. It is left on that colour afterwards.
    void SetRatio(const std::string& colour, double value)
    {
        Node("BalanceRatioSelector").SetEntryName(colour);
        Node("BalanceRatio").SetFloatValue(value);
    }

    // Every value of the camera, read through the features themselves.
    std::map<std::string, std::string> Snapshot()
    {
        std::map<std::string, std::string> values;
        // Remembered because the loop over the colours below moves the selector, and taking a
        // snapshot must not change the camera.
        const std::string selector = Node("BalanceRatioSelector").GetEntryName();
        for (const std::string& name : features->GetFeatureNames()) {
            INode& node = Node(name);
            switch (node.GetType()) {
            case NodeType::Integer: values[name] = std::to_string(node.GetIntValue()); break;
            // std::to_string keeps six decimals, so smaller differences between floats do not show
            // in a snapshot.
            case NodeType::Float: values[name] = std::to_string(node.GetFloatValue()); break;
            case NodeType::Enumeration: values[name] = node.GetEntryName(); break;
            case NodeType::Boolean: values[name] = node.GetBoolValue() ? "true" : "false"; break;
            case NodeType::String: values[name] = node.GetStringValue(); break;
            // A command has no value to record.
            case NodeType::Command: break;
            }
        }
        // The loop above saw only the ratio of the selected colour; this one records all three
        // under keys of their own.
        for (const std::string& colour : kColours) {
            Node("BalanceRatioSelector").SetEntryName(colour);
            values["BalanceRatio/" + colour] = std::to_string(Node("BalanceRatio").GetFloatValue());
        }
        Node("BalanceRatioSelector").SetEntryName(selector);
        return values;
    }

    // Plain pointers to what the simulated layer hands out. A test that works with another camera
    // points features at it, and Node and Snapshot follow.
    CSimulatedTransportLayer* bus = nullptr;
    INodeMap* features = nullptr;
    fs::path file;
};

} // namespace

// The file holds one "name, tab, value" line for each writable feature. A feature behind a
// selector gets a line per entry instead, such as "BalanceRatio[BalanceRatioSelector=Red]".
TEST_F(FeaturePersistenceTest, EveryWritableFeatureIsOneLineAndSelectedOnesOnePerEntry)
{
    Node("Gain").SetFloatValue(2.5);
    // A tab, a backslash, a line feed and a control character would break the line format if
    // written raw. They are expected as \t, \\, \n and \x01, which keeps the value on one line.
    Node("DeviceUserID").SetStringValue("a\tb\\c\nd\x01");
    Node("PixelFormat").SetEntryName("Mono8");
    Node("ReverseY").SetBoolValue(true);
    Node("BslHueValue").SetIntValue(-12);
    SetRatio("Red", 1.25);
    SetRatio("Blue", 0.1);
    Node("BalanceRatioSelector").SetEntryName("Green");

    CFeaturePersistence::Save(file, *features);
    const auto lines = Lines(KyTest::ReadFile(file));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "# Camera feature set");
    std::map<std::string, int> seen;
    std::map<std::string, size_t> position;
    // Starts at 1 to skip the heading, then takes the text before the first tab as the key.
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string key = lines[i].substr(0, lines[i].find('\t'));
        ++seen[key];
        position[key] = i;
    }
    for (const auto& [key, count] : seen)
        EXPECT_EQ(count, 1) << key;
    for (const char* expected :
         {"Gain\t2.5", "PixelFormat\tMono8", "ReverseY\t1", "BslHueValue\t-12", "DeviceUserID\ta\\tb\\\\c\\nd\\x01",
          "BalanceRatio[BalanceRatioSelector=Red]\t1.25", "BalanceRatio[BalanceRatioSelector=Green]\t1",
          "BalanceRatio[BalanceRatioSelector=Blue]\t0.1", "BalanceRatioSelector\tGreen", "GainAuto\tOff"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    // Read-only features and the selected feature on its own are not written.
    for (const char* absent : {"DeviceSerialNumber", "DeviceModelName", "DeviceVendorName", "BalanceRatio"})
        EXPECT_EQ(seen.count(absent), 0u) << absent;
    // Reaching a colour's ratio means moving the selector, so its own line comes after them: a
    // reader going from top to bottom ends with Green selected.
    EXPECT_GT(position["BalanceRatioSelector"], position["BalanceRatio[BalanceRatioSelector=Blue]"]);
    // Saving leaves the selector where it was.
    EXPECT_EQ(Node("BalanceRatioSelector").GetEntryName(), "Green");
}

TEST_F(FeaturePersistenceTest, LoadBringsBackWhatSaveWrote)
{
    Node("Gain").SetFloatValue(0.1 + 0.2);
    Node("ExposureTime").SetFloatValue(1234.5678);
    Node("DeviceUserID").SetStringValue("line\r\nx\\");
    Node("PixelFormat").SetEntryName("RGB8");
    Node("ReverseX").SetBoolValue(true);
    Node("GammaRaw").SetIntValue(321);
    SetRatio("Red", 3.75);
    SetRatio("Green", 0.5);
    Node("BalanceRatioSelector").SetEntryName("Blue");
    const auto saved = Snapshot();
    CFeaturePersistence::Save(file, *features);

    // Every feature set above gets another value, so a match after loading can only come from the
    // file.
    Node("Gain").SetFloatValue(9);
    Node("ExposureTime").SetFloatValue(20);
    Node("DeviceUserID").SetStringValue("");
    Node("PixelFormat").SetEntryName("Mono8");
    Node("ReverseX").SetBoolValue(false);
    Node("GammaRaw").SetIntValue(100);
    SetRatio("Red", 1);
    SetRatio("Green", 1);
    Node("BalanceRatioSelector").SetEntryName("Red");
    // Guards the test itself: if the camera still equalled the saved state, the comparison after
    // the load would prove nothing.
    ASSERT_NE(Snapshot(), saved);

    CFeaturePersistence::Load(file, *features, true);
    EXPECT_EQ(Snapshot(), saved);
    // Snapshot compares just six decimals; this holds the gain to within four units in the last
    // place.
    EXPECT_DOUBLE_EQ(Node("Gain").GetFloatValue(), 0.1 + 0.2);
}

// Gain cannot be set while GainAuto is Continuous, and the file names Gain first. Load must
// therefore come back to a line the camera refuses for now, once GainAuto is Off, instead of
// giving up on it.
TEST_F(FeaturePersistenceTest, AFeatureAnotherOneLocksIsSetOnceItIsFree)
{
    Node("GainAuto").SetEntryName("Continuous");
    KyTest::WriteFile(file, "Gain\t7\nGainAuto\tOff\n");
    CFeaturePersistence::Load(file, *features, true);
    EXPECT_EQ(Node("GainAuto").GetEntryName(), "Off");
    EXPECT_DOUBLE_EQ(Node("Gain").GetFloatValue(), 7);

    // A file that turns the automatic gain on leaves the gain to the camera.
    KyTest::WriteFile(file, "GainAuto\tContinuous\nGain\t3\n");
    // Here Gain stays locked to the end, so its 3 is not applied and the 7 remains, yet the load
    // does not throw.
    CFeaturePersistence::Load(file, *features, true);
    EXPECT_EQ(Node("GainAuto").GetEntryName(), "Continuous");
    EXPECT_DOUBLE_EQ(Node("Gain").GetFloatValue(), 7);
}

// Load has to check the whole file before it touches the camera. Each text opens with a valid
// "Gain 9" followed by something unacceptable, so a load that applied lines as it read them would
// leave the gain at 9.
TEST_F(FeaturePersistenceTest, AFileThatDoesNotHoldChangesNothing)
{
    SimulatedCameraDescription mono;
    mono.SerialNumber = "M1";
    mono.MissingFeatures = {"BslHueValue", "BalanceRatio"};
    bus->AddCamera(mono);

    struct Case
    {
        const char* name;
        std::string text;
        const char* camera;
    };
    // The cases cover line syntax, names, selectors, values of each type, escapes and size. For
    // example, "\x4" is refused because it has one hex digit where Save writes two, and the last
    // text exceeds the size limit by its other characters alone.
    const Case cases[] = {
        {"no value", "Gain\t9\nGamma 3\n", "P1"},
        {"unknown feature", "Gain\t9\nSharpness\t3\n", "P1"},
        {"a feature this camera lacks", "Gain\t9\nBslHueValue\t3\n", "M1"},
        {"a selected feature it lacks", "Gain\t9\nBalanceRatio[BalanceRatioSelector=Red]\t2\n", "M1"},
        {"unknown entry", "Gain\t9\nPixelFormat\tBayerXY9\n", "P1"},
        {"not its selector", "Gain\t9\nGain[BalanceRatioSelector=Red]\t1\n", "P1"},
        {"unknown selector entry", "Gain\t9\nBalanceRatio[BalanceRatioSelector=Purple]\t1\n", "P1"},
        {"malformed selector", "Gain\t9\nBalanceRatio[BalanceRatioSelector]\t1\n", "P1"},
        {"malformed name", "Gain\t9\nGa in\t1\n", "P1"},
        {"not a number", "Gain\t9\nExposureTime\tlong\n", "P1"},
        {"not finite", "Gain\t9\nExposureTime\tnan\n", "P1"},
        {"fraction for an integer", "Gain\t9\nGammaRaw\t1.5\n", "P1"},
        {"not a boolean", "Gain\t9\nReverseX\t2\n", "P1"},
        {"bad escape", "Gain\t9\nDeviceUserID\ta\\q\n", "P1"},
        {"cut escape", "Gain\t9\nDeviceUserID\ta\\x4\n", "P1"},
        {"oversized", "Gain\t9\n" + std::string(CFeaturePersistence::kLargestFile, '#') + "\n", "P1"},
    };
    for (const Case& c : cases) {
        features = bus->Features(c.camera);
        // Only P1 gets a full snapshot: Snapshot reads BalanceRatio, which M1 was built without.
        // For M1 the gain alone is compared.
        const auto before = c.camera == std::string("P1") ? Snapshot() : std::map<std::string, std::string>();
        const double gain = Node("Gain").GetFloatValue();
        KyTest::WriteFile(file, c.text);
        EXPECT_THROW(CFeaturePersistence::Load(file, *features, true), SdkError) << c.name;
        EXPECT_DOUBLE_EQ(Node("Gain").GetFloatValue(), gain) << c.name;
        if (!before.empty()) {
            EXPECT_EQ(Snapshot(), before) << c.name;
        }
    }
    // Back to the first camera for the last check, that a missing file is an error too.
    features = bus->Features("P1");
    EXPECT_THROW(CFeaturePersistence::Load(file.parent_path() / "missing.cfg", *features, true), SdkError);
}

// The file is well formed, but the camera rejects 99 as out of range. Unlike a locked feature,
// this must fail the load, with a message that names the line at fault.
TEST_F(FeaturePersistenceTest, AValueTheCameraRefusesFailsTheLoad)
{
    KyTest::WriteFile(file, "Gain\t99\n");
    try {
        CFeaturePersistence::Load(file, *features, true);
        // Reached only when Load did not throw; FAIL records the failure and leaves the test.
        FAIL() << "a gain beyond the range was loaded";
    } catch (const SdkError& e) {
        EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos) << e.what();
    }
    EXPECT_DOUBLE_EQ(Node("Gain").GetFloatValue(), 0);
}

TEST_F(FeaturePersistenceTest, AFailedSaveLeavesTheOldFile)
{
    KyTest::WriteFile(file, "Gain\t4\n");
    {
        // With files limited to 16 bytes, not even the 20 characters of the heading fit, so the
        // save fails while writing. The block lifts the limit again before the checks.
        const KyTest::ScopedFileSizeLimit limit(16);
        EXPECT_THROW(CFeaturePersistence::Save(file, *features), SdkError);
    }
    EXPECT_EQ(KyTest::ReadFile(file), "Gain\t4\n");
    // One directory entry means that the failed save left no partial file beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    // A folder that does not exist is also reported as an error.
    EXPECT_THROW(CFeaturePersistence::Save(file.parent_path() / "no" / "such.cfg", *features), SdkError);
}

// The simulated fault makes both directions throw. Neither side may change: the file keeps its
// text, and the gain stays at 0 rather than the file's 4.
TEST_F(FeaturePersistenceTest, ACameraThatRefusesFeatureFilesNeitherWritesNorReads)
{
    KyTest::WriteFile(file, "Gain\t4\n");
    bus->SetFaults("P1", {.RefuseFeatureFiles = true});
    EXPECT_THROW(CFeaturePersistence::Save(file, *features), SdkError);
    EXPECT_THROW(CFeaturePersistence::Load(file, *features, true), SdkError);
    EXPECT_EQ(KyTest::ReadFile(file), "Gain\t4\n");
    EXPECT_DOUBLE_EQ(Node("Gain").GetFloatValue(), 0);
}
