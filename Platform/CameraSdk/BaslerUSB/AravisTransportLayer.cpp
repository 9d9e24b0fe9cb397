/*
 * Implements the SDK's transport layer, camera and node interfaces on top of Aravis, the GLib
 * library for GenICam cameras. The transport layer lists cameras and creates devices by their id;
 * a device must be opened before its node map or stream can be used. Images then go round a loop:
 * RetrieveResult takes a filled buffer from the stream, the caller reads it, and ReleaseResult
 * hands the buffer back. Check raises a GError as an SdkError, so callers meet exceptions rather
 * than GLib errors. Nodes only point at objects of the open device and end with it, while the
 * image fill is shared by the transport layer and its devices.
 */
#include "Platform/CameraSdk/BaslerUSB/AravisTransportLayer.h"

#include <arv.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <optional>
#include <set>

namespace BaslerSdk {

namespace {

// Images the stream may hold at once.
constexpr int kStreamBuffers = 4;
// Must stay in lower case: IsBasler lowers only the vendor text before it searches for this, so a
// capital here would never match.
constexpr char kBaslerVendor[] = "basler";

// Null becomes an empty string, because building a std::string from a null pointer is undefined.
// The copy also frees the caller from the lifetime of Aravis's own string.
std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}

// Raises the GError as an SdkError and frees it.
void Check(GError* error)
{
    // GLib leaves the pointer null on success, so Check can follow a call without a test around
    // it.
    if (!error)
        return;
    // Copied before g_error_free releases the memory the message lives in; the throw comes last so
    // that nothing leaks.
    const std::string message = Text(error->message);
    g_error_free(error);
    throw SdkError(ErrorKind::Runtime, message);
}

// Finds the vendor word anywhere in the text and in any case, so a longer company name that
// contains it matches too. An empty vendor does not match.
bool IsBasler(const std::string& vendor)
{
    std::string lower = vendor;
    // The lambda takes an unsigned char because std::tolower is undefined for the negative values
    // a plain char can have.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(kBaslerVendor) != std::string::npos;
}

// Works out what can be done with a feature at this moment, from the most basic question to the
// finest: implemented, available, locked, then the access mode of its description. Nothing is
// remembered, since setting one feature can lock or free another.
AccessMode AccessOf(ArvGcFeatureNode* node)
{
    GError* error = nullptr;
    const bool implemented = arv_gc_feature_node_is_implemented(node, &error);
    Check(error);
    if (!implemented)
        return AccessMode::NotImplemented;
    const bool available = arv_gc_feature_node_is_available(node, &error);
    Check(error);
    if (!available)
        return AccessMode::NotAvailable;
    // A lock takes away writing only. A read-write feature that is locked answers ReadOnly, and a
    // write-only one has nothing left to offer and answers NotAvailable.
    const bool locked = arv_gc_feature_node_is_locked(node, &error);
    Check(error);
    switch (arv_gc_feature_node_get_actual_access_mode(node)) {
    case ARV_GC_ACCESS_MODE_RO: return AccessMode::ReadOnly;
    case ARV_GC_ACCESS_MODE_WO: return locked ? AccessMode::NotAvailable : AccessMode::WriteOnly;
    // Read-write nodes land here, as does a mode that is neither read-only nor write-only.
    default: return locked ? AccessMode::ReadOnly : AccessMode::ReadWrite;
    }
}

// Maps the GObject type of a node to the SDK's node type by asking for one interface after
// another; the first match wins, so the order of the tests is part of the result.
std::optional<NodeType> TypeOf(ArvGcNode* node)
{
    // An enumeration also answers as an integer, so it is asked first.
    if (ARV_IS_GC_ENUMERATION(node))
        return NodeType::Enumeration;
    if (ARV_IS_GC_BOOLEAN(node))
        return NodeType::Boolean;
    if (ARV_IS_GC_COMMAND(node))
        return NodeType::Command;
    if (ARV_IS_GC_FLOAT(node))
        return NodeType::Float;
    if (ARV_IS_GC_INTEGER(node))
        return NodeType::Integer;
    if (ARV_IS_GC_STRING(node))
        return NodeType::String;
    // Categories and other nodes without a value of these kinds get no type, and
    // AravisNodeMap::GetNode then treats them as absent.
    return std::nullopt;
}

// One feature under the type found when the node map first met it. Each typed call first checks
// that type through Expect, because the ARV_GC_ cast that follows is meaningful for a matching
// node only. Values are not cached: a getter asks Aravis again on each call.
class AravisNode final : public INode
{
public:
    AravisNode(ArvGcNode* node, std::string name, NodeType type) : m_node(node), m_name(std::move(name)), m_type(type)
    {
    }

    const std::string& GetName() const override { return m_name; }
    NodeType GetType() const override { return m_type; }
    AccessMode GetAccessMode() const override { return AccessOf(ARV_GC_FEATURE_NODE(m_node)); }

    int64_t GetIntValue() const override
    {
        Expect(NodeType::Integer, "an integer");
        // Call lets a getter return in one line; setters return nothing, so they carry their own
        // GError and pass it to Check.
        return Call(arv_gc_integer_get_value, ARV_GC_INTEGER(m_node));
    }
    void SetIntValue(int64_t value) override
    {
        Expect(NodeType::Integer, "an integer");
        GError* error = nullptr;
        // No range test is made here. A caller that needs one compares with GetIntMin and
        // GetIntMax first, as the loading of feature files does.
        arv_gc_integer_set_value(ARV_GC_INTEGER(m_node), value, &error);
        Check(error);
    }
    int64_t GetIntMin() const override
    {
        Expect(NodeType::Integer, "an integer");
        return Call(arv_gc_integer_get_min, ARV_GC_INTEGER(m_node));
    }
    int64_t GetIntMax() const override
    {
        Expect(NodeType::Integer, "an integer");
        return Call(arv_gc_integer_get_max, ARV_GC_INTEGER(m_node));
    }

    double GetFloatValue() const override
    {
        Expect(NodeType::Float, "a float");
        return Call(arv_gc_float_get_value, ARV_GC_FLOAT(m_node));
    }
    void SetFloatValue(double value) override
    {
        Expect(NodeType::Float, "a float");
        GError* error = nullptr;
        arv_gc_float_set_value(ARV_GC_FLOAT(m_node), value, &error);
        Check(error);
    }
    double GetFloatMin() const override
    {
        Expect(NodeType::Float, "a float");
        return Call(arv_gc_float_get_min, ARV_GC_FLOAT(m_node));
    }
    double GetFloatMax() const override
    {
        Expect(NodeType::Float, "a float");
        return Call(arv_gc_float_get_max, ARV_GC_FLOAT(m_node));
    }

    std::string GetEntryName() const override
    {
        Expect(NodeType::Enumeration, "an enumeration");
        // Text makes its copy at once, so the result does not depend on how long Aravis keeps its
        // string.
        return Text(Call(arv_gc_enumeration_get_string_value, ARV_GC_ENUMERATION(m_node)));
    }
    void SetEntryName(const std::string& entry) override
    {
        Expect(NodeType::Enumeration, "an enumeration");
        // An unknown entry is refused here with the feature's and the entry's name in the message,
        // before Aravis is asked to set anything.
        if (!Entry(entry))
            throw SdkError(ErrorKind::InvalidArgument, "feature " + m_name + " has no entry " + entry);
        GError* error = nullptr;
        arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(m_node), entry.c_str(), &error);
        Check(error);
    }
    std::vector<std::string> GetEntryNames() const override
    {
        Expect(NodeType::Enumeration, "an enumeration");
        std::vector<std::string> names;
        // The list belongs to the enumeration node, so it is walked but not freed.
        for (const GSList* item = arv_gc_enumeration_get_entries(ARV_GC_ENUMERATION(m_node)); item; item = item->next)
            names.push_back(Text(arv_gc_feature_node_get_name(ARV_GC_FEATURE_NODE(item->data))));
        return names;
    }
    // Tells whether an entry could be chosen now, not whether the enumeration itself can be
    // written; that is GetAccessMode's answer.
    AccessMode GetEntryAccessMode(const std::string& entry) const override
    {
        Expect(NodeType::Enumeration, "an enumeration");
        ArvGcFeatureNode* node = Entry(entry);
        // An unknown name is an answer here, not an error, which lets a caller test names that
        // come from a file.
        if (!node)
            return AccessMode::NotImplemented;
        const AccessMode mode = AccessOf(node);
        // An entry is chosen, not written, so a usable one is reported as ReadOnly whatever its
        // node says. The other modes pass through and keep the reason it cannot be used.
        return IsAvailable(mode) ? AccessMode::ReadOnly : mode;
    }

    bool GetBoolValue() const override
    {
        Expect(NodeType::Boolean, "a boolean");
        return Call(arv_gc_boolean_get_value, ARV_GC_BOOLEAN(m_node));
    }
    void SetBoolValue(bool value) override
    {
        Expect(NodeType::Boolean, "a boolean");
        GError* error = nullptr;
        arv_gc_boolean_set_value(ARV_GC_BOOLEAN(m_node), value, &error);
        Check(error);
    }

    std::string GetStringValue() const override
    {
        Expect(NodeType::String, "a string");
        return Text(Call(arv_gc_string_get_value, ARV_GC_STRING(m_node)));
    }
    void SetStringValue(const std::string& value) override
    {
        Expect(NodeType::String, "a string");
        GError* error = nullptr;
        arv_gc_string_set_value(ARV_GC_STRING(m_node), value.c_str(), &error);
        Check(error);
    }

    void Execute() override
    {
        Expect(NodeType::Command, "a command");
        GError* error = nullptr;
        // Returns once the command has been issued; it does not wait for the camera to finish the
        // work.
        arv_gc_command_execute(ARV_GC_COMMAND(m_node), &error);
        Check(error);
    }

    std::vector<std::string> GetSelectedFeatures() const override
    {
        std::vector<std::string> names;
        // Both tests are needed: a node can implement the selector interface and still select
        // nothing. Such a node gives an empty list, not an error.
        if (!ARV_IS_GC_SELECTOR(m_node) || !arv_gc_selector_is_selector(ARV_GC_SELECTOR(m_node)))
            return names;
        for (const GSList* item = arv_gc_selector_get_selected_features(ARV_GC_SELECTOR(m_node)); item;
             item = item->next)
            names.push_back(Text(arv_gc_feature_node_get_name(ARV_GC_FEATURE_NODE(item->data))));
        return names;
    }

private:
    // The guard of the typed calls. WrongType is reached when the node's type differs; what is the
    // phrase for the message, such as "a float".
    void Expect(NodeType type, const char* what) const
    {
        if (m_type != type)
            WrongType(what);
    }
    // Runs an Aravis getter of the form value = f(object, &error). The result and object types are
    // deduced from the function pointer, so one template serves integers, doubles, booleans and
    // strings. The result is returned only after Check has passed.
    template <class Result, class Object>
    static Result Call(Result (*function)(Object*, GError**), Object* object)
    {
        GError* error = nullptr;
        const Result result = function(object, &error);
        Check(error);
        return result;
    }
    // Linear search by exact, case-sensitive name; null when no entry has it. The pointer belongs
    // to the enumeration and is not to be released.
    ArvGcFeatureNode* Entry(const std::string& entry) const
    {
        for (const GSList* item = arv_gc_enumeration_get_entries(ARV_GC_ENUMERATION(m_node)); item; item = item->next) {
            auto* node = ARV_GC_FEATURE_NODE(item->data);
            if (Text(arv_gc_feature_node_get_name(node)) == entry)
                return node;
        }
        return nullptr;
    }

    // Not owned: the device's GenICam description holds the node, so an AravisNode must not
    // outlive the open device.
    ArvGcNode* m_node;
    std::string m_name;
    NodeType m_type;
};

// Finds features by name and keeps one AravisNode for each name asked for. Repeated lookups give
// the same pointer, which stays valid until the device is closed and the map destroyed.
class AravisNodeMap final : public INodeMap
{
public:
    // The description is borrowed from the device, without a reference of its own. It may be null,
    // and then lookups find nothing and the feature list is empty.
    explicit AravisNodeMap(ArvDevice* device) : m_genicam(arv_device_get_genicam(device)) {}

    INode* GetNode(const std::string& name) override
    {
        const auto cached = m_nodes.find(name);
        if (cached != m_nodes.end())
            return cached->second.get();
        ArvGcNode* node = m_genicam ? arv_gc_get_node(m_genicam, name.c_str()) : nullptr;
        // The type is settled once, here. A node that is no feature, or a feature without a
        // supported type, ends as nullopt.
        const auto type = node && ARV_IS_GC_FEATURE_NODE(node) ? TypeOf(node) : std::nullopt;
        if (!type)
            return nullptr;
        // The slot is made only after the type is known, so a name that is not found leaves no
        // null entry in the cache and is simply looked up again next time.
        auto& slot = m_nodes[name];
        slot = std::make_unique<AravisNode>(node, name, *type);
        return slot.get();
    }

    std::vector<std::string> GetFeatureNames() override
    {
        std::vector<std::string> names;
        std::set<std::string> seen;
        // Root is the category at which a GenICam description starts its feature tree.
        Walk("Root", names, seen);
        return names;
    }

private:
    // The features under a category, depth first, each once.
    void Walk(const std::string& category, std::vector<std::string>& names, std::set<std::string>& seen)
    {
        // Marking the category before going down keeps a category that contains itself, directly
        // or through others, from recursing for ever.
        if (!seen.insert(category).second || !m_genicam)
            return;
        ArvGcNode* node = arv_gc_get_node(m_genicam, category.c_str());
        if (!node || !ARV_IS_GC_CATEGORY(node))
            return;
        for (const GSList* item = arv_gc_category_get_features(ARV_GC_CATEGORY(node)); item; item = item->next) {
            const std::string name = Text(static_cast<const char*>(item->data));
            ArvGcNode* child = arv_gc_get_node(m_genicam, name.c_str());
            // Features and categories share one set of seen names. With Root holding A and B, and
            // both listing Gain, Gain is reported under A and passed over under B. GetNode comes
            // last and drops features without a supported type.
            if (child && ARV_IS_GC_CATEGORY(child))
                Walk(name, names, seen);
            else if (child && seen.insert(name).second && GetNode(name))
                names.push_back(name);
        }
    }

    ArvGc* m_genicam;
    std::map<std::string, std::unique_ptr<AravisNode>> m_nodes;
};

// One camera, in three states: closed, open, and streaming. Streaming needs an open device, and
// closing stops the stream first. At most one retrieved image is held at a time, in m_current, so
// a result has to be released before the next one is retrieved.
class AravisDevice final : public ICameraDevice
{
public:
    AravisDevice(ArvInterface* interface, std::string id, std::shared_ptr<const AravisFakeImageFill> fill) :
        m_interface(interface), m_id(std::move(id)), m_fill(std::move(fill))
    {
    }
    ~AravisDevice() override
    {
        // An SdkError leaving a destructor would end the program, so it is dropped here.
        try {
            Close();
        } catch (const SdkError&) {
        }
    }

    void Open() override
    {
        // Opening an open device does nothing, so the signal is connected only once.
        if (m_device)
            return;
        GError* error = nullptr;
        ArvDevice* device = arv_interface_open_device(m_interface, m_id.c_str(), &error);
        Check(error);
        // A null device can come without a GError, so it needs a test of its own.
        if (!device)
            throw SdkError(ErrorKind::Runtime, "the camera cannot be opened");
        m_device = device;
        // Cleared before the signal is connected, so that a loss reported right after connecting
        // is not wiped out. Reopening is thereby also the way back after a removal.
        m_removed = false;
        // The handler gets this object's raw address, so Close has to disconnect it before the
        // object goes away.
        m_controlLost = g_signal_connect(m_device, "control-lost", G_CALLBACK(&AravisDevice::OnControlLost), this);
        // The outer pointer may be set while the function in it is empty; both are tested, as
        // calling an empty std::function throws. Without a fill the fake camera keeps its own
        // pattern.
        if (m_fill && *m_fill && ARV_IS_FAKE_DEVICE(m_device))
            arv_fake_camera_set_fill_pattern(arv_fake_device_get_fake_camera(ARV_FAKE_DEVICE(m_device)),
                                             &AravisDevice::Fill, this);
        m_nodeMap = std::make_unique<AravisNodeMap>(m_device);
    }

    void Close() override
    {
        if (!m_device)
            return;
        // The order matters: the stream ends first, so its thread no longer calls Fill; then the
        // nodes go, which point into the device; then the signal is cut; and only then is the
        // device released.
        StopStreaming();
        m_nodeMap.reset();
        g_signal_handler_disconnect(m_device, m_controlLost);
        g_object_unref(m_device);
        m_device = nullptr;
    }

    bool IsOpen() const override { return m_device != nullptr; }

    // The reference is good until Close. After a removal this throws, but nodes fetched earlier
    // are not stopped by that check.
    INodeMap& GetNodeMap() override
    {
        if (!m_nodeMap)
            throw SdkError(ErrorKind::Runtime, "the camera is not open");
        if (m_removed)
            throw SdkError(ErrorKind::DeviceRemoved, "the camera was removed");
        return *m_nodeMap;
    }

    void StartStreaming() override
    {
        if (!m_device)
            throw SdkError(ErrorKind::Runtime, "the camera is not open");
        if (m_stream)
            return;
        // Asked before the stream exists, so a failure here leaves nothing to undo.
        const size_t payload = PayloadSize();
        m_payload = payload;
        GError* error = nullptr;
        ArvStream* stream = arv_device_create_stream(m_device, nullptr, nullptr, &error);
        Check(error);
        if (!stream)
            throw SdkError(ErrorKind::Runtime, "the camera offers no stream");
        // The stream takes ownership of the buffers. With a payload of 2,073,600 bytes the four of
        // them hold 8,294,400 bytes.
        for (int i = 0; i < kStreamBuffers; ++i)
            arv_stream_push_buffer(stream, arv_buffer_new_allocate(payload));
        arv_device_execute_command(m_device, "AcquisitionStart", &error);
        if (error) {
            // Releasing the stream also frees the buffers pushed into it. It must come before
            // Check, which throws and would leave the stream behind.
            g_object_unref(stream);
            Check(error);
        }
        // Set only once acquisition runs, so after any failure above the device counts as not
        // streaming and a start can be tried again.
        m_stream = stream;
    }

    void StopStreaming() override
    {
        if (!m_stream)
            return;
        GError* error = nullptr;
        arv_device_execute_command(m_device, "AcquisitionStop", &error);
        // An error is dropped rather than raised: a camera that is gone cannot obey the stop, yet
        // the buffers and the stream still have to be released.
        if (error)
            g_error_free(error);
        // A buffer that was retrieved and not handed back is owned here, not by the stream, so
        // releasing the stream would not free it. The caller's result.Buffer is invalid from here
        // on.
        if (m_current) {
            g_object_unref(m_current);
            m_current = nullptr;
        }
        // Ends the stream's thread and frees the buffers it holds.
        g_object_unref(m_stream);
        m_stream = nullptr;
    }

    // Returns false when no image came in time or no stream runs, and true when a buffer was
    // taken, even a damaged one. After true the caller looks at Succeeded and calls ReleaseResult
    // in either case, or the stream runs short of buffers.
    bool RetrieveResult(std::chrono::milliseconds timeout, GrabResult& result) override
    {
        if (m_removed)
            throw SdkError(ErrorKind::DeviceRemoved, "the camera was removed");
        if (!m_stream)
            return false;
        // Aravis counts the timeout in microseconds: 500 ms becomes 500,000.
        ArvBuffer* buffer = arv_stream_timeout_pop_buffer(m_stream, static_cast<guint64>(timeout.count()) * 1000);
        if (!buffer)
            return false;
        // Remembered before the status is examined, so that a damaged image goes back to the
        // stream through ReleaseResult as well.
        m_current = buffer;
        result = GrabResult();
        if (arv_buffer_get_status(buffer) != ARV_BUFFER_STATUS_SUCCESS ||
            arv_buffer_get_payload_type(buffer) != ARV_BUFFER_PAYLOAD_TYPE_IMAGE) {
            result.ErrorCode = arv_buffer_get_status(buffer);
            result.ErrorDescription = "the image did not arrive whole";
            return true;
        }
        size_t size = 0;
        // The pointer leads into the stream buffer; no pixels are copied. It holds until
        // ReleaseResult or StopStreaming.
        result.Buffer = static_cast<const uint8_t*>(arv_buffer_get_image_data(buffer, &size));
        // Aravis's fake camera leaves the size of an image that a fill of the
        // caller's wrote at 0; the whole buffer holds it.
        if (size == 0 && ARV_IS_FAKE_DEVICE(m_device) && m_fill && *m_fill)
            size = m_payload;
        result.BufferSize = size;
        result.Width = arv_buffer_get_image_width(buffer);
        result.Height = arv_buffer_get_image_height(buffer);
        uint32_t type = arv_buffer_get_image_pixel_format(buffer);
        // Both names describe the byte order Y, Cb, Y, Cr, so the image is passed on under the one
        // YUYV type and the bytes stay as they are.
        if (type == PixelType::YCbCr422_8)
            type = PixelType::YUV422_YUYV;
        result.PixelType = type;
        gint paddingX = 0;
        arv_buffer_get_image_padding(buffer, &paddingX, nullptr);
        // A negative padding would turn into a huge number as size_t, so it counts as none.
        result.PaddingX = paddingX > 0 ? static_cast<size_t>(paddingX) : 0;
        result.Succeeded = result.Buffer != nullptr;
        return true;
    }

    // Pushing the buffer gives its ownership back to the stream, which may then overwrite it with
    // a new image. Without a held image the call does nothing.
    void ReleaseResult() override
    {
        if (m_current && m_stream)
            arv_stream_push_buffer(m_stream, m_current);
        m_current = nullptr;
    }

    bool IsRemoved() const override { return m_removed; }

private:
    // Only raises the flag. Closing from inside the device's own signal would release the object
    // that is sending it, so that is left to the caller.
    static void OnControlLost(ArvDevice*, gpointer self) { static_cast<AravisDevice*>(self)->m_removed = true; }

    // Hands the buffer to the caller's fill. The last argument is the pixel format the fake camera
    // was set to, and the two frame details in between are not used.
    static void Fill(ArvBuffer* buffer, void* self, guint32, guint32, ArvPixelFormat pixelFormat)
    {
        const auto* device = static_cast<AravisDevice*>(self);
        // The buffer reports no size yet; it was allocated with the payload.
        auto* data = static_cast<uint8_t*>(const_cast<void*>(arv_buffer_get_data(buffer, nullptr)));
        (*device->m_fill)(data, device->m_payload, arv_buffer_get_image_width(buffer),
                          arv_buffer_get_image_height(buffer), pixelFormat);
    }

    // Bytes needed for one image. The camera's own PayloadSize is preferred when it is there and
    // positive, since it can include more than the pixels; otherwise the size follows from width,
    // height and pixel format.
    size_t PayloadSize()
    {
        GError* error = nullptr;
        if (arv_device_is_feature_available(m_device, "PayloadSize", nullptr)) {
            const gint64 payload = arv_device_get_integer_feature_value(m_device, "PayloadSize", &error);
            Check(error);
            if (payload > 0)
                return static_cast<size_t>(payload);
        }
        const gint64 width = arv_device_get_integer_feature_value(m_device, "Width", &error);
        Check(error);
        const gint64 height = arv_device_get_integer_feature_value(m_device, "Height", &error);
        Check(error);
        const gint64 format = arv_device_get_integer_feature_value(m_device, "PixelFormat", &error);
        Check(error);
        return static_cast<size_t>(ImageBytes(static_cast<uint32_t>(format), static_cast<int>(width),
                                              static_cast<int>(height)));
    }

    // Borrowed: Aravis keeps one instance per interface for the process.
    ArvInterface* m_interface;
    std::string m_id;
    // Shared with the transport layer; read on Aravis's stream thread.
    std::shared_ptr<const AravisFakeImageFill> m_fill;
    ArvDevice* m_device = nullptr;
    // The connection's id, valid only while m_device is set.
    gulong m_controlLost = 0;
    std::unique_ptr<AravisNodeMap> m_nodeMap;
    ArvStream* m_stream = nullptr;
    // Bytes of each stream buffer; set before the stream's thread starts.
    size_t m_payload = 0;
    // The buffer taken by RetrieveResult and not yet returned; null between images.
    ArvBuffer* m_current = nullptr;
    // Atomic because the signal may come on another thread than the one that asks for images.
    std::atomic<bool> m_removed = false;
};

// Runs on one of two interfaces, chosen for its whole life by whether a GenICam file was given.
class AravisTransportLayer final : public ITransportLayer
{
public:
    // Without a GenICam file: the USB3 Vision interface.
    AravisTransportLayer(std::string genicamFile, AravisFakeImageFill fill) :
        m_genicamFile(std::move(genicamFile)),
        m_fill(std::make_shared<const AravisFakeImageFill>(std::move(fill)))
    {
    }

    DeviceInfoList EnumerateDevices() override
    {
        ArvInterface* interface = Interface();
        // Refreshed first, because the count and the indexes below refer to the list of the last
        // update.
        arv_interface_update_device_list(interface);
        DeviceInfoList list;
        for (unsigned i = 0; i < arv_interface_get_n_devices(interface); ++i) {
            DeviceInfo info{Text(arv_interface_get_device_serial_nbr(interface, i)),
                            Text(arv_interface_get_device_model(interface, i)),
                            Text(arv_interface_get_device_vendor(interface, i)),
                            Text(arv_interface_get_device_id(interface, i))};
            // The fake camera passes whatever its vendor, which comes from the GenICam file.
            if (IsFake() || IsBasler(info.VendorName))
                list.push_back(std::move(info));
        }
        return list;
    }

    std::unique_ptr<ICameraDevice> CreateDevice(const DeviceInfo& info) override
    {
        if (info.FullName.empty())
            throw SdkError(ErrorKind::InvalidArgument, "no device name");
        // Nothing is opened yet; a camera that has gone shows only in Open. The fill is passed as
        // a shared pointer, so a device may outlive this object.
        return std::make_unique<AravisDevice>(Interface(), info.FullName, m_fill);
    }

    // Shuts Aravis down for the whole process, not for this object alone, so devices have to be
    // closed before.
    void Shutdown() override { arv_shutdown(); }

private:
    bool IsFake() const { return !m_genicamFile.empty(); }

    ArvInterface* Interface()
    {
        if (!IsFake())
            return arv_uv_interface_get_instance();
        // These are settings of the library as a whole, made again on each call. They come before
        // the fake interface is used, so nothing reaches for real hardware.
        arv_disable_interface("GigEVision");
        arv_disable_interface("USB3Vision");
        arv_set_fake_camera_genicam_filename(m_genicamFile.c_str());
        return arv_fake_interface_get_instance();
    }

    std::string m_genicamFile;
    std::shared_ptr<const AravisFakeImageFill> m_fill;
};

} // namespace

std::shared_ptr<ITransportLayer> MakeAravisUsb3TransportLayer()
{
    // The empty file name is what selects the USB3 Vision interface.
    return std::make_shared<AravisTransportLayer>(std::string(), AravisFakeImageFill());
}

std::shared_ptr<ITransportLayer> MakeAravisFakeTransportLayer(const std::string& genicamFile, AravisFakeImageFill fill)
{
    // An empty name would silently select real cameras, because IsFake judges by it alone.
    if (genicamFile.empty())
        throw SdkError(ErrorKind::InvalidArgument, "the fake camera needs a GenICam file");
    return std::make_shared<AravisTransportLayer>(genicamFile, std::move(fill));
}

} // namespace BaslerSdk
