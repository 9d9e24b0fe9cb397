/*
 * Simulates cameras in memory behind the SDK's transport-layer interfaces, so that they can be
 * listed, opened, configured and streamed without hardware. The transport layer finds its cameras
 * by serial number; a device shares ownership of one camera and hands its calls on; the nodes keep
 * the feature values under the camera's lock. While streaming, an image thread copies the
 * settings, draws the scene with them and queues the image, which RetrieveResult hands out until
 * ReleaseResult. The camera must be open before it streams. Unplugging sets a flag that turns
 * later value access and retrieval into DeviceRemoved.
 */
#include "Platform/CameraSdk/BaslerUSB/SimulatedTransportLayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>

namespace BaslerSdk {

namespace {

// The exposure at which the scene keeps its own brightness. ReadSettings divides by it, so 20000
// us doubles the levels and 5000 us halves them.
constexpr double kReferenceExposure = 10000.0; // us
// The image thread drops the oldest image once this many wait, so a slow reader gets recent images
// and memory stays bounded.
constexpr size_t kQueuedImages = 2;
// The access rules in AddNodes compare the current entry with "Off", so that spelling must stay
// the same in both places.
const std::vector<std::string> kAutoEntries = {"Off", "Once", "Continuous"};
// ReadSettings uses a colour's position here as its channel number (0 red, 1 green, 2 blue) and
// its text as the selector entry, so neither order nor names can change alone.
const std::vector<std::string> kColourEntries = {"Red", "Green", "Blue"};

std::vector<std::string> AllPixelFormats()
{
    std::vector<std::string> names;
    for (const PixelFormatEntry& entry : kPixelFormatEntries)
        names.emplace_back(entry.name);
    return names;
}

// Picks one of four colours by quadrant: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
// In a 4 by 4 image the pixel (3, 0) gives 0 + 1 = 1 and (0, 3) gives 2 + 0 = 2. With an odd size
// the middle row or column belongs to the lower or right half.
SimulatedRgb DefaultScene(int x, int y, int width, int height)
{
    const int quadrant = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
    return kSimulatedQuadrants[quadrant];
}

} // namespace

class SimulatedNode;

// One camera on the simulated bus. Its lock guards every feature and its
// state; the image thread takes it only to read the settings of one image.
class SimulatedCamera
{
public:
    explicit SimulatedCamera(const SimulatedCameraDescription& description);
    ~SimulatedCamera();

    std::recursive_mutex& Mutex() { return m_mutex; }
    const SimulatedCameraDescription& Description() const { return m_description; }
    // Returns a copy, so the caller can test several faults without holding the lock while another
    // thread sets new ones.
    SimulatedFaults Faults()
    {
        std::lock_guard lock(m_mutex);
        return m_faults;
    }
    void SetFaults(const SimulatedFaults& faults)
    {
        std::lock_guard lock(m_mutex);
        m_faults = faults;
    }

    INode* Node(const std::string& name);
    std::vector<std::string> FeatureNames();

    bool IsRemoved() const { return m_removed; }
    bool IsOpen() const { return m_open; }
    bool IsStreaming() const { return m_streaming; }
    uint64_t ImagesMade() const { return m_imagesMade; }
    // Raises DeviceRemoved once unplugged.
    void CheckPresent() const;

    void Remove();
    void Open();
    void Close();
    void StartStreaming();
    void StopStreaming();
    bool Retrieve(std::chrono::milliseconds timeout, GrabResult& result);
    void Release();

    // Values for the features' rules, read under the camera lock.
    std::string EntryOf(const std::string& name);

private:
    // An image owns its bytes. The result's Buffer stays null while the image is queued; Retrieve
    // fills it in.
    struct Image
    {
        std::vector<uint8_t> bytes;
        GrabResult result;
    };
    // A snapshot of what one image needs, so that MakeImage runs without the camera lock and a
    // feature changed halfway cannot mix two settings in one image.
    struct Settings
    {
        int width = 0;
        int height = 0;
        std::string format;
        // Factor per channel, red, green, blue: exposure times gain times white balance.
        double scale[3] = {1, 1, 1};
        bool reverseX = false;
        bool reverseY = false;
        SimulatedFaults faults;
    };

    void AddNodes();
    SimulatedNode& Add(std::unique_ptr<SimulatedNode> node);
    Settings ReadSettings();
    Image MakeImage(const Settings& settings) const;
    void RunStream(std::stop_token stop);

    SimulatedCameraDescription m_description;
    // Recursive because a node holds it while its access rule or its selector lookup calls
    // EntryOf, which locks it again on the same thread.
    std::recursive_mutex m_mutex;
    SimulatedFaults m_faults;
    // Owns the features in the order AddNodes made them, which is the order FeatureNames reports.
    // m_byName points into it.
    std::vector<std::unique_ptr<SimulatedNode>> m_nodes;
    std::map<std::string, SimulatedNode*> m_byName;
    // Features the camera lacks, kept only until the camera goes.
    std::vector<std::unique_ptr<SimulatedNode>> m_spare;

    // These flags are atomic because they are read without the camera lock, for instance by
    // Retrieve and by the image thread's loop.
    std::atomic<bool> m_removed = false;
    std::atomic<bool> m_open = false;
    std::atomic<bool> m_streaming = false;
    std::atomic<uint64_t> m_imagesMade = 0;

    // The stream: the image thread queues, the grab thread takes.
    std::mutex m_queueMutex;
    // Signalled when an image is queued, the stream stops or the camera goes; Retrieve waits on it
    // for all three.
    std::condition_variable m_queueChanged;
    std::deque<Image> m_queue;
    // The image last handed out. It keeps the bytes behind GrabResult::Buffer alive until Release,
    // the next successful Retrieve or StopStreaming.
    std::optional<Image> m_current;
    std::jthread m_streamThread;
    std::mutex m_sleepMutex;
    // The _any variant is needed for its wait that takes a stop token, which lets StopStreaming
    // cut the pause between images short.
    std::condition_variable_any m_sleep;
};

// A feature of a simulated camera. Its value, range and entries live here;
// its access comes from a rule over the camera's other features.
class SimulatedNode final : public INode
{
public:
    using AccessRule = std::function<AccessMode()>;

    SimulatedNode(SimulatedCamera& camera, std::string name, NodeType type) :
        m_camera(camera), m_name(std::move(name)), m_type(type)
    {
    }

    const std::string& GetName() const override { return m_name; }
    NodeType GetType() const override { return m_type; }
    // Evaluates the rule on every call, so the answer follows the other features at once. A node
    // without a rule is ReadWrite. Like the value accessors, it raises DeviceRemoved after an
    // unplug.
    AccessMode GetAccessMode() const override
    {
        auto lock = Lock();
        return m_access ? m_access() : AccessMode::ReadWrite;
    }

    int64_t GetIntValue() const override
    {
        Expect(NodeType::Integer, "an integer");
        auto lock = Lock();
        return m_int;
    }
    void SetIntValue(int64_t value) override
    {
        Expect(NodeType::Integer, "an integer");
        auto lock = Lock();
        m_int = value;
    }
    // Ranges are set while the camera is built and not changed afterwards, so they are read
    // without the lock and still answer after the camera was removed.
    int64_t GetIntMin() const override
    {
        Expect(NodeType::Integer, "an integer");
        return m_intMin;
    }
    int64_t GetIntMax() const override
    {
        Expect(NodeType::Integer, "an integer");
        return m_intMax;
    }

    double GetFloatValue() const override
    {
        Expect(NodeType::Float, "a float");
        auto lock = Lock();
        return FloatSlot();
    }
    void SetFloatValue(double value) override
    {
        Expect(NodeType::Float, "a float");
        auto lock = Lock();
        FloatSlot() = value;
    }
    double GetFloatMin() const override
    {
        Expect(NodeType::Float, "a float");
        return m_floatMin;
    }
    double GetFloatMax() const override
    {
        Expect(NodeType::Float, "a float");
        return m_floatMax;
    }

    std::string GetEntryName() const override
    {
        Expect(NodeType::Enumeration, "an enumeration");
        auto lock = Lock();
        return m_entry;
    }
    void SetEntryName(const std::string& entry) override
    {
        Expect(NodeType::Enumeration, "an enumeration");
        // Only the name is checked. An entry listed in m_unavailable passes here; refusing it is
        // left to the caller, who can ask GetEntryAccessMode.
        if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
            throw SdkError(ErrorKind::InvalidArgument, "feature " + m_name + " has no entry " + entry);
        auto lock = Lock();
        m_entry = entry;
    }
    std::vector<std::string> GetEntryNames() const override
    {
        Expect(NodeType::Enumeration, "an enumeration");
        return m_entries;
    }
    AccessMode GetEntryAccessMode(const std::string& entry) const override
    {
        Expect(NodeType::Enumeration, "an enumeration");
        if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
            return AccessMode::NotImplemented;
        // Entries have no value of their own to write, so one on offer reports ReadOnly, which
        // counts as available.
        return m_unavailable.count(entry) ? AccessMode::NotAvailable : AccessMode::ReadOnly;
    }

    bool GetBoolValue() const override
    {
        Expect(NodeType::Boolean, "a boolean");
        auto lock = Lock();
        return m_bool;
    }
    void SetBoolValue(bool value) override
    {
        Expect(NodeType::Boolean, "a boolean");
        auto lock = Lock();
        m_bool = value;
    }

    std::string GetStringValue() const override
    {
        Expect(NodeType::String, "a string");
        auto lock = Lock();
        return m_string;
    }
    void SetStringValue(const std::string& value) override
    {
        Expect(NodeType::String, "a string");
        auto lock = Lock();
        m_string = value;
    }

    std::vector<std::string> GetSelectedFeatures() const override { return m_selected; }

    // Set up while the camera is built.
    SimulatedNode& Access(AccessRule rule)
    {
        m_access = std::move(rule);
        return *this;
    }
    SimulatedNode& Integer(int64_t value, int64_t minimum, int64_t maximum)
    {
        m_int = value;
        m_intMin = minimum;
        m_intMax = maximum;
        return *this;
    }
    SimulatedNode& Float(double value, double minimum, double maximum)
    {
        m_float = value;
        m_floatMin = minimum;
        m_floatMax = maximum;
        return *this;
    }
    SimulatedNode& Entries(std::vector<std::string> entries, std::string entry, std::set<std::string> unavailable = {})
    {
        m_entries = std::move(entries);
        m_entry = std::move(entry);
        m_unavailable = std::move(unavailable);
        return *this;
    }
    SimulatedNode& Boolean(bool value)
    {
        m_bool = value;
        return *this;
    }
    SimulatedNode& String(std::string value)
    {
        m_string = std::move(value);
        return *this;
    }
    SimulatedNode& Selects(std::vector<std::string> features)
    {
        m_selected = std::move(features);
        return *this;
    }
    // The float has one value per entry of that selector.
    SimulatedNode& SelectedBy(std::string selector)
    {
        m_selector = std::move(selector);
        return *this;
    }

    // Reads for the camera's own rules, the caller holding the camera lock.
    const std::string& Entry() const { return m_entry; }
    int64_t IntValue() const { return m_int; }
    bool BoolValue() const { return m_bool; }
    // Gives the value stored for that entry, or the common starting value when the entry was never
    // touched. Unlike FloatSlot it adds nothing to the map.
    double FloatFor(const std::string& selectorEntry) const
    {
        const auto found = m_perEntry.find(selectorEntry);
        return found == m_perEntry.end() ? m_float : found->second;
    }

private:
    // Takes the camera lock, then checks for removal, and hands the held lock to the caller. A
    // value accessor must keep the result in a variable; a discarded one would unlock at once.
    std::unique_lock<std::recursive_mutex> Lock() const
    {
        std::unique_lock lock(m_camera.Mutex());
        m_camera.CheckPresent();
        return lock;
    }
    // Runs before Lock in the accessors, so a call of the wrong type raises InvalidArgument even
    // on a removed camera.
    void Expect(NodeType type, const char* what) const
    {
        if (m_type != type)
            WrongType(what);
    }
    // Finds where the float lives: m_float for a plain feature, otherwise the slot of the
    // selector's current entry. With BalanceRatioSelector on Red, writing 2 to BalanceRatio
    // changes Red alone and Green keeps 1. The caller must hold the lock while it uses the
    // reference.
    double& FloatSlot() const
    {
        if (m_selector.empty())
            return m_float;
        const std::string entry = m_camera.EntryOf(m_selector);
        // The first access to an entry creates its slot from the starting value. Even a read can
        // do this, which is why m_perEntry is mutable.
        return m_perEntry.try_emplace(entry, m_float).first->second;
    }

    SimulatedCamera& m_camera;
    std::string m_name;
    NodeType m_type;
    AccessRule m_access;
    int64_t m_int = 0, m_intMin = 0, m_intMax = 0;
    mutable double m_float = 0;
    double m_floatMin = 0, m_floatMax = 0;
    mutable std::map<std::string, double> m_perEntry;
    std::string m_selector;
    std::vector<std::string> m_entries;
    std::string m_entry;
    std::set<std::string> m_unavailable;
    bool m_bool = false;
    std::string m_string;
    std::vector<std::string> m_selected;
};

// The node map a device sees: the camera's features, or DeviceRemoved.
class SimulatedNodeMap final : public INodeMap
{
public:
    explicit SimulatedNodeMap(SimulatedCamera& camera) : m_camera(camera) {}

    INode* GetNode(const std::string& name) override
    {
        m_camera.CheckPresent();
        return m_camera.Node(name);
    }
    std::vector<std::string> GetFeatureNames() override
    {
        m_camera.CheckPresent();
        return m_camera.FeatureNames();
    }
    // The direction does not matter here: the fault refuses reading and writing of feature files
    // alike.
    void BeginFeatureFile(bool) override
    {
        m_camera.CheckPresent();
        if (m_camera.Faults().RefuseFeatureFiles)
            throw SdkError(ErrorKind::Runtime, "the camera refuses feature files");
    }

private:
    SimulatedCamera& m_camera;
};

SimulatedCamera::SimulatedCamera(const SimulatedCameraDescription& description) : m_description(description)
{
    // The starting format is added to the offered ones if the description left it out; otherwise
    // AddNodes would mark the current entry as not available.
    if (std::find(m_description.PixelFormats.begin(), m_description.PixelFormats.end(), m_description.PixelFormat) ==
        m_description.PixelFormats.end())
        m_description.PixelFormats.push_back(m_description.PixelFormat);
    AddNodes();
}

SimulatedCamera::~SimulatedCamera()
{
    // The image thread uses m_sleep and m_sleepMutex, which are declared after m_streamThread and
    // so destroyed before it. It must therefore be joined here, not by the jthread's own
    // destructor.
    StopStreaming();
}

// Returns the node even when the description lists it as missing, so that the chained set-up calls
// in AddNodes work on either kind. The reference stays good because both vectors own the node
// through a pointer.
SimulatedNode& SimulatedCamera::Add(std::unique_ptr<SimulatedNode> node)
{
    SimulatedNode& added = *node;
    const auto& missing = m_description.MissingFeatures;
    if (std::find(missing.begin(), missing.end(), node->GetName()) != missing.end()) {
        // Set up and dropped: the camera has no such feature.
        m_spare.push_back(std::move(node));
        return added;
    }
    // The name and the raw pointer are taken before the next line moves the node away.
    m_byName[node->GetName()] = node.get();
    m_nodes.push_back(std::move(node));
    return added;
}

void SimulatedCamera::AddNodes()
{
    auto node = [this](const char* name, NodeType type) -> SimulatedNode& {
        return Add(std::make_unique<SimulatedNode>(*this, name, type));
    };
    const auto readOnly = [] { return AccessMode::ReadOnly; };
    // Width, Height and PixelFormat turn read-only while images flow, so checked writes cannot
    // change the image size in mid-stream.
    const auto lockedWhileStreaming = [this] {
        return m_streaming ? AccessMode::ReadOnly : AccessMode::ReadWrite;
    };
    // Builds the rule for a value that an automatic function takes over: writable only while that
    // function is "Off". The name is captured by value because the rule outlives AddNodes.
    const auto lockedWhileAuto = [this](std::string autoFeature) {
        return [this, autoFeature] {
            const std::string mode = EntryOf(autoFeature);
            // An empty mode means the camera lacks the automatic feature, so nothing can hold the
            // value and it stays writable.
            return mode.empty() || mode == "Off" ? AccessMode::ReadWrite : AccessMode::ReadOnly;
        };
    };

    node("DeviceVendorName", NodeType::String).String(m_description.VendorName).Access(readOnly);
    node("DeviceModelName", NodeType::String).String(m_description.ModelName).Access(readOnly);
    node("DeviceSerialNumber", NodeType::String).String(m_description.SerialNumber).Access(readOnly);
    node("DeviceUserID", NodeType::String);
    node("Width", NodeType::Integer).Integer(m_description.Width, 1, m_description.SensorWidth).Access(lockedWhileStreaming);
    node("Height", NodeType::Integer).Integer(m_description.Height, 1, m_description.SensorHeight).Access(lockedWhileStreaming);
    // The camera lists every known pixel format as an entry, but those missing from the
    // description are marked not available instead of being left out.
    std::set<std::string> unavailable;
    for (const std::string& name : AllPixelFormats()) {
        if (std::find(m_description.PixelFormats.begin(), m_description.PixelFormats.end(), name) == m_description.PixelFormats.end())
            unavailable.insert(name);
    }
    node("PixelFormat", NodeType::Enumeration)
        .Entries(AllPixelFormats(), m_description.PixelFormat, unavailable)
        .Access(lockedWhileStreaming);
    node("ReverseX", NodeType::Boolean);
    node("ReverseY", NodeType::Boolean);
    // The automatic modes only lock their value. Nothing here adjusts the gain, and "Once" does
    // not fall back to "Off" by itself.
    node("GainAuto", NodeType::Enumeration).Entries(kAutoEntries, "Off");
    node("Gain", NodeType::Float).Float(0, 0, 36).Access(lockedWhileAuto("GainAuto"));
    node("ExposureAuto", NodeType::Enumeration).Entries(kAutoEntries, "Off");
    node("ExposureTime", NodeType::Float).Float(kReferenceExposure, 20, 10000000).Access(lockedWhileAuto("ExposureAuto"));
    node("BalanceWhiteAuto", NodeType::Enumeration).Entries(kAutoEntries, "Off");
    node("BalanceRatioSelector", NodeType::Enumeration).Entries(kColourEntries, "Red").Selects({"BalanceRatio"});
    node("BalanceRatio", NodeType::Float)
        .Float(1, 0, 15.984375)
        .SelectedBy("BalanceRatioSelector")
        .Access(lockedWhileAuto("BalanceWhiteAuto"));
    // This feature and the four after it keep what is written, but ReadSettings does not look at
    // them, so they leave the images unchanged.
    node("BslHueValue", NodeType::Integer).Integer(0, -180, 180);
    node("BslSaturationValueRaw", NodeType::Integer).Integer(128, 0, 255);
    node("GammaRaw", NodeType::Integer).Integer(100, 25, 400);
    node("BslContrastRaw", NodeType::Integer).Integer(0, -128, 127);
    node("BslBrightnessRaw", NodeType::Integer).Integer(0, -128, 127);
}

// The map is fixed after construction, so no lock is needed. The camera keeps ownership of the
// node, and the pointer is good only as long as the camera lives.
INode* SimulatedCamera::Node(const std::string& name)
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

std::vector<std::string> SimulatedCamera::FeatureNames()
{
    std::vector<std::string> names;
    for (const auto& node : m_nodes)
        names.push_back(node->GetName());
    return names;
}

// Gives an empty string for a feature the camera lacks. It does not check for removal, so the
// image thread can call it without risking an exception.
std::string SimulatedCamera::EntryOf(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? std::string() : found->second->Entry();
}

void SimulatedCamera::CheckPresent() const
{
    if (m_removed)
        throw SdkError(ErrorKind::DeviceRemoved, "the camera was removed");
}

// Only marks the camera and wakes a waiting Retrieve. The image thread sees the flag at its next
// round; it is joined later by StopStreaming.
void SimulatedCamera::Remove()
{
    m_removed = true;
    // Taking the queue lock after setting the flag closes the gap in which Retrieve has tested its
    // condition but does not sleep yet; without it the wake-up could be lost until the time-out.
    std::lock_guard lock(m_queueMutex);
    m_queueChanged.notify_all();
}

void SimulatedCamera::Open()
{
    CheckPresent();
    if (Faults().FailOpen)
        throw SdkError(ErrorKind::Runtime, "the camera cannot be opened");
    // Tests and claims in one atomic step, so of two devices opening the same camera exactly one
    // succeeds and the other raises.
    if (m_open.exchange(true))
        throw SdkError(ErrorKind::Runtime, "the camera is in use");
}

// Does not check for removal, so an unplugged camera closes without an error.
void SimulatedCamera::Close()
{
    StopStreaming();
    m_open = false;
}

void SimulatedCamera::StartStreaming()
{
    CheckPresent();
    if (!m_open)
        throw SdkError(ErrorKind::Runtime, "the camera is not open");
    if (Faults().FailStartStreaming)
        throw SdkError(ErrorKind::Runtime, "the camera refuses to stream");
    if (m_streaming)
        return;
    // Set before the thread starts: the size features are then locked before the first image reads
    // them, and Retrieve does not take the stream for a stopped one.
    m_streaming = true;
    m_streamThread = std::jthread([this](std::stop_token stop) { RunStream(std::move(stop)); });
}

// Does nothing harmful when no stream runs. It waits for the image thread, which may need the
// camera lock, so the caller must not hold that lock.
void SimulatedCamera::StopStreaming()
{
    if (m_streamThread.joinable()) {
        m_streamThread.request_stop();
        // Joined before the queue lock is taken, because the thread needs that lock to queue its
        // last image; the other order could deadlock.
        m_streamThread.join();
        m_streamThread = std::jthread();
    }
    m_streaming = false;
    std::lock_guard lock(m_queueMutex);
    // Cleared after the thread has ended, so no old image can show up in the next stream. A buffer
    // still handed out becomes invalid here.
    m_queue.clear();
    m_current.reset();
    m_queueChanged.notify_all();
}

// Copies the settings under one lock, with a fallback for features the camera lacks. It uses the
// nodes' plain reads, not the INode accessors: those raise after an unplug, and an exception
// leaving the image thread would end the program.
SimulatedCamera::Settings SimulatedCamera::ReadSettings()
{
    std::lock_guard lock(m_mutex);
    Settings settings;
    auto integer = [&](const char* name, int64_t fallback) {
        const auto found = m_byName.find(name);
        return found == m_byName.end() ? fallback : found->second->IntValue();
    };
    auto flag = [&](const char* name) {
        const auto found = m_byName.find(name);
        return found != m_byName.end() && found->second->BoolValue();
    };
    auto floatFor = [&](const char* name, const std::string& entry, double fallback) {
        const auto found = m_byName.find(name);
        return found == m_byName.end() ? fallback : found->second->FloatFor(entry);
    };
    settings.width = static_cast<int>(integer("Width", m_description.Width));
    settings.height = static_cast<int>(integer("Height", m_description.Height));
    settings.format = EntryOf("PixelFormat");
    settings.reverseX = flag("ReverseX");
    settings.reverseY = flag("ReverseY");
    // ExposureTime and Gain have no selector, so the empty entry name finds no slot and FloatFor
    // returns their single value.
    const double exposure = floatFor("ExposureTime", "", kReferenceExposure) / kReferenceExposure;
    // Gain is in decibels of amplitude: 0 gives factor 1, 20 gives 10, and 6 gives about 2.
    const double gain = std::pow(10.0, floatFor("Gain", "", 0) / 20.0);
    for (int c = 0; c < 3; ++c)
        settings.scale[c] = exposure * gain * floatFor("BalanceRatio", kColourEntries[c], 1.0);
    settings.faults = m_faults;
    return settings;
}

// Draws one image from the snapshot alone. Pixels go row by row without padding, and Buffer is
// left for Retrieve to set.
SimulatedCamera::Image SimulatedCamera::MakeImage(const Settings& s) const
{
    Image image;
    GrabResult& result = image.result;
    // A failed grab is still a queued result, with an error and no bytes, so the reader learns of
    // it through Succeeded and not through a time-out.
    if (s.faults.FailGrabs) {
        result.Succeeded = false;
        result.ErrorCode = 0xE1000014;
        result.ErrorDescription = "the image was incomplete";
        return image;
    }
    const int number = PixelFormatNumber(s.format);
    // A camera without the PixelFormat feature has an empty format. Its number is -1, the type 0
    // and the size 0, and no branch below writes a pixel.
    const uint32_t type = number < 0 ? 0 : kPixelFormatEntries[number].pixelType;
    const uint64_t size = ImageBytes(type, s.width, s.height);
    image.bytes.assign(size, 0);

    // The scene as the sensor sees it, per channel 0 to 255 after scaling.
    auto level = [&](int x, int y, int channel) {
        // Mirroring changes where the scene is read, not where the pixel is stored: with width 4
        // and ReverseX, x = 0 reads scene column 3. The Bayer pattern thus keeps its layout when
        // the image is reversed.
        const int sx = s.reverseX ? s.width - 1 - x : x;
        const int sy = s.reverseY ? s.height - 1 - y : y;
        const SimulatedRgb rgb = m_description.Scene ? m_description.Scene(sx, sy) : DefaultScene(sx, sy, s.width, s.height);
        const uint8_t value = channel == 0 ? rgb.r : channel == 1 ? rgb.g : rgb.b;
        // Clamped like a saturated sensor: 200 at scale 2 gives 255, not 400. The rounded value
        // therefore fits a byte.
        return std::clamp(value * s.scale[channel], 0.0, 255.0);
    };
    auto rgbAt = [&](int x, int y, double out[3]) {
        for (int c = 0; c < 3; ++c)
            out[c] = level(x, y, c);
    };
    // Writes a 16-bit sample low byte first. A full 12-bit level is 255 << 4 = 4080 = 0x0FF0,
    // stored as F0 0F.
    auto put16 = [&](size_t index, unsigned value) {
        image.bytes[2 * index] = static_cast<uint8_t>(value & 0xFF);
        image.bytes[2 * index + 1] = static_cast<uint8_t>(value >> 8);
    };
    // Mono10 takes 16 bits per pixel and Mono10p takes 10, so the depth tells them apart. Packed
    // images skip the loop below and keep the zeros of the assign, at their proper size.
    const bool packed = BitsPerPixel(type) == 10 || BitsPerPixel(type) == 12;
    const bool bayer = s.format.rfind("Bayer", 0) == 0;
    const bool mono = s.format.rfind("Mono", 0) == 0;

    // 10 and 12 bits sit in the low bits of 16.
    const unsigned shift = s.format.ends_with("12") ? 4 : 2;
    // The channel of each site by the pattern's first two rows.
    const std::string pattern = bayer ? s.format.substr(5, 2) : std::string("RG");
    // Completes the 2 by 2 tile: the second row holds green and the colour absent from the first,
    // with green on the other column. "GR" is followed by "BG".
    const std::string secondRow = pattern == "RG" ? "GB" : pattern == "BG" ? "GR" : pattern == "GR" ? "BG" : "RG";

    for (int y = 0; y < s.height && !packed; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const size_t index = static_cast<size_t>(y) * s.width + x;
            double rgb[3];
            if (bayer) {
                // For "GR" the sites are G at (0, 0), R at (1, 0), B at (0, 1) and G at (1, 1).
                // Only that one channel of the scene is kept.
                const char site = (y % 2 == 0 ? pattern : secondRow)[x % 2];
                const double value = level(x, y, site == 'R' ? 0 : site == 'G' ? 1 : 2);
                const auto sample = static_cast<unsigned>(std::lround(value));
                if (BitsPerPixel(type) == 8)
                    image.bytes[index] = static_cast<uint8_t>(sample);
                else
                    put16(index, sample << shift);
            } else if (mono) {
                rgbAt(x, y, rgb);
                // The weights add up to 1, so grey stays within 0 to 255 and white remains 255.
                const auto grey = static_cast<unsigned>(std::lround(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]));
                if (BitsPerPixel(type) == 8)
                    image.bytes[index] = static_cast<uint8_t>(grey);
                else
                    put16(index, grey << shift);
            } else if (s.format == "RGB8" || s.format == "BGR8") {
                rgbAt(x, y, rgb);
                const bool bgr = s.format == "BGR8";
                // BGR8 stores the channels backwards: c = 0 takes rgb[2], blue.
                for (int c = 0; c < 3; ++c)
                    image.bytes[3 * index + c] = static_cast<uint8_t>(std::lround(rgb[bgr ? 2 - c : c]));
            } else if (s.format == "YCbCr422_8" && x % 2 == 0) {
                // BT.601 with studio range, chroma of the pair averaged.
                double cb = 0, cr = 0;
                // An even x handles its right neighbour too, and odd x values write nothing
                // themselves. The bytes of a pair are luma 0, Cb, luma 1, Cr, hence the offsets +1
                // and +3.
                for (int k = 0; k < 2 && x + k < s.width; ++k) {
                    rgbAt(x + k, y, rgb);
                    // White (255, 255, 255) gives 16 + 219 = 235, and black gives 16. For both,
                    // the chroma terms cancel and leave 128.
                    const double luma = 16 + (65.481 * rgb[0] + 128.553 * rgb[1] + 24.966 * rgb[2]) / 255;
                    image.bytes[2 * (index + k)] = static_cast<uint8_t>(std::lround(luma));
                    cb += 128 + (-37.797 * rgb[0] - 74.203 * rgb[1] + 112.0 * rgb[2]) / 255;
                    cr += 128 + (112.0 * rgb[0] - 93.786 * rgb[1] - 18.214 * rgb[2]) / 255;
                }
                image.bytes[2 * index + 1] = static_cast<uint8_t>(std::lround(cb / 2));
                if (x + 1 < s.width)
                    image.bytes[2 * index + 3] = static_cast<uint8_t>(std::lround(cr / 2));
            }
        }
    }

    result.Succeeded = true;
    result.PixelType = type;
    result.Width = s.width;
    result.Height = s.height;
    // The fault shortens only the reported size by one byte; the data stays whole. A Mono8 image
    // of 640 by 480 then reports 307199 instead of 307200.
    result.BufferSize = image.bytes.size() - (s.faults.ShortBuffers && !image.bytes.empty() ? 1 : 0);
    return image;
}

// The image thread's loop. It reads the settings afresh for each image, so a changed gain shows
// from the next image on.
void SimulatedCamera::RunStream(std::stop_token stop)
{
    while (!stop.stop_requested() && !m_removed) {
        Image image = MakeImage(ReadSettings());
        // Counts images made, including those later dropped from the queue unread.
        ++m_imagesMade;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_queue.size() >= kQueuedImages)
                m_queue.pop_front();
            m_queue.push_back(std::move(image));
            m_queueChanged.notify_all();
        }
        std::unique_lock lock(m_sleepMutex);
        // The condition is always false, so only a stop request or the end of the frame period
        // ends the pause. The queue lock is already released, so Retrieve can work meanwhile.
        m_sleep.wait_for(lock, stop, m_description.FramePeriod, [] { return false; });
    }
}

bool SimulatedCamera::Retrieve(std::chrono::milliseconds timeout, GrabResult& result)
{
    std::unique_lock lock(m_queueMutex);
    // A stopped stream also ends the wait, so a reader is not held for the whole time-out; it then
    // gets false like after a time-out.
    m_queueChanged.wait_for(lock, timeout, [&] { return !m_queue.empty() || m_removed || !m_streaming; });
    // Tested before the queue: once the camera is gone, images still waiting are not delivered.
    if (m_removed)
        throw SdkError(ErrorKind::DeviceRemoved, "the camera was removed");
    if (m_queue.empty())
        return false;
    // Replaces the image handed out before, so a buffer from an earlier call must not be used
    // after this.
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    result = m_current->result;
    // Points into m_current, not into the queue, so images queued or dropped later do not affect
    // it. A failed grab has no bytes and gets null.
    result.Buffer = m_current->bytes.empty() ? nullptr : m_current->bytes.data();
    return true;
}

void SimulatedCamera::Release()
{
    std::lock_guard lock(m_queueMutex);
    m_current.reset();
}

namespace {

class SimulatedDevice final : public ICameraDevice
{
public:
    // The node map refers to the camera without owning it. m_camera is declared first, so it is
    // set before *m_camera is used, and it keeps the camera alive even after an unplug.
    explicit SimulatedDevice(std::shared_ptr<SimulatedCamera> camera) :
        m_camera(std::move(camera)), m_nodeMap(*m_camera)
    {
    }
    ~SimulatedDevice() override { Close(); }

    void Open() override
    {
        m_camera->Open();
        m_open = true;
    }
    void Close() override
    {
        // m_open tells whether this device opened the camera. A device whose Open failed because
        // another one holds the camera must not close it for that other one.
        if (!m_open)
            return;
        m_camera->Close();
        m_open = false;
    }
    bool IsOpen() const override { return m_open; }
    INodeMap& GetNodeMap() override
    {
        if (!m_open)
            throw SdkError(ErrorKind::Runtime, "the camera is not open");
        return m_nodeMap;
    }
    void StartStreaming() override { m_camera->StartStreaming(); }
    void StopStreaming() override { m_camera->StopStreaming(); }
    bool RetrieveResult(std::chrono::milliseconds timeout, GrabResult& result) override
    {
        return m_camera->Retrieve(timeout, result);
    }
    void ReleaseResult() override { m_camera->Release(); }
    bool IsRemoved() const override { return m_camera->IsRemoved(); }

private:
    std::shared_ptr<SimulatedCamera> m_camera;
    SimulatedNodeMap m_nodeMap;
    bool m_open = false;
};

// The camera's own features for tests, open or not.
class FeatureView final : public INodeMap
{
public:
    explicit FeatureView(SimulatedCamera& camera) : m_map(camera) {}
    INode* GetNode(const std::string& name) override { return m_map.GetNode(name); }
    std::vector<std::string> GetFeatureNames() override { return m_map.GetFeatureNames(); }
    void BeginFeatureFile(bool reading) override { m_map.BeginFeatureFile(reading); }

private:
    SimulatedNodeMap m_map;
};

} // namespace

CSimulatedTransportLayer::CSimulatedTransportLayer() = default;

CSimulatedTransportLayer::~CSimulatedTransportLayer() = default;

// Plugs in a camera. One with the same serial number is replaced, not marked as removed: a device
// already attached to the old camera goes on working with it.
void CSimulatedTransportLayer::AddCamera(const SimulatedCameraDescription& description)
{
    auto camera = std::make_shared<SimulatedCamera>(description);
    std::lock_guard lock(m_mutex);
    std::erase_if(m_cameras, [&](const auto& c) { return c->Description().SerialNumber == description.SerialNumber; });
    m_cameras.push_back(std::move(camera));
}

// Takes the camera off the list, so it is no longer found, then marks it removed for devices that
// still hold it. The camera does not come back; AddCamera makes a new one. Returns false for an
// unknown number.
bool CSimulatedTransportLayer::Unplug(const std::string& serialNumber)
{
    std::shared_ptr<SimulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        const auto found = std::find_if(m_cameras.begin(), m_cameras.end(),
                                        [&](const auto& c) { return c->Description().SerialNumber == serialNumber; });
        if (found == m_cameras.end())
            return false;
        // The local pointer keeps the camera alive after the erase, so that Remove can run outside
        // the list's lock.
        camera = *found;
        m_cameras.erase(found);
    }
    camera->Remove();
    return true;
}

void CSimulatedTransportLayer::SetListingFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_listingFails = fails;
}

// Returns shared ownership, so the camera stays valid for the caller even if another thread
// unplugs it right after.
std::shared_ptr<SimulatedCamera> CSimulatedTransportLayer::Find(const std::string& serialNumber)
{
    std::lock_guard lock(m_mutex);
    for (const auto& camera : m_cameras) {
        if (camera->Description().SerialNumber == serialNumber)
            return camera;
    }
    return nullptr;
}

bool CSimulatedTransportLayer::SetFaults(const std::string& serialNumber, const SimulatedFaults& faults)
{
    const auto camera = Find(serialNumber);
    if (camera)
        camera->SetFaults(faults);
    return camera != nullptr;
}

// Gives access to the features without opening the camera. The view is made at the first call and
// kept, so later calls for the same camera return the same pointer. Find takes m_mutex itself and
// is therefore called before the lock here.
INodeMap* CSimulatedTransportLayer::Features(const std::string& serialNumber)
{
    const auto camera = Find(serialNumber);
    if (!camera)
        return nullptr;
    std::lock_guard lock(m_mutex);
    auto& view = m_views[camera];
    if (!view)
        view = std::make_unique<FeatureView>(*camera);
    return view.get();
}

bool CSimulatedTransportLayer::IsOpen(const std::string& serialNumber)
{
    const auto camera = Find(serialNumber);
    return camera && camera->IsOpen();
}

bool CSimulatedTransportLayer::IsStreaming(const std::string& serialNumber)
{
    const auto camera = Find(serialNumber);
    return camera && camera->IsStreaming();
}

uint64_t CSimulatedTransportLayer::ImagesMade(const std::string& serialNumber)
{
    const auto camera = Find(serialNumber);
    return camera ? camera->ImagesMade() : 0;
}

DeviceInfoList CSimulatedTransportLayer::EnumerateDevices()
{
    std::lock_guard lock(m_mutex);
    if (m_listingFails)
        throw SdkError(ErrorKind::Runtime, "the transport layer cannot list its devices");
    DeviceInfoList list;
    for (const auto& camera : m_cameras) {
        const SimulatedCameraDescription& description = camera->Description();
        list.push_back({description.SerialNumber, description.ModelName, description.VendorName, "Simulated:" + description.SerialNumber});
    }
    return list;
}

// Only the serial number is used to find the camera. Several devices may be made for one camera;
// Open decides which of them gets it.
std::unique_ptr<ICameraDevice> CSimulatedTransportLayer::CreateDevice(const DeviceInfo& info)
{
    const auto camera = Find(info.SerialNumber);
    if (!camera)
        throw SdkError(ErrorKind::Runtime, "no such camera on the bus");
    if (camera->Faults().FailAttach)
        throw SdkError(ErrorKind::Runtime, "no device can be made for the camera");
    return std::make_unique<SimulatedDevice>(camera);
}

// The reference is taken before the move empties the pointer. This function keeps no ownership, so
// a caller must not use the reference once another layer has replaced this one. If
// SetTransportLayer raises, the new layer is destroyed and nothing is returned.
CSimulatedTransportLayer& UseSimulatedTransportLayer()
{
    auto layer = std::make_shared<CSimulatedTransportLayer>();
    CSimulatedTransportLayer& simulation = *layer;
    SetTransportLayer(std::move(layer));
    return simulation;
}

} // namespace BaslerSdk
