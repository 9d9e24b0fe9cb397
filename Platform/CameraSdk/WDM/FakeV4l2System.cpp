/*
 * Plays V4L2 capture devices in memory: system calls such as open, ioctl, mmap and poll act on
 * Device records that tests fill and inspect by node name. Data runs from a frame queued by a
 * test, or a default one, through DQBUF into a buffer the client has mapped. A client opens a
 * node, sets the format, requests, maps and queues buffers, and starts streaming; then it polls,
 * dequeues and queues again. m_mutex guards the shared state, and m_changed wakes a waiting Poll
 * when frames, buffers or devices change. Calls fail as system calls do, with -1 or MAP_FAILED and
 * errno, while test-side calls on an unknown node mostly throw.
 */
#include "Platform/CameraSdk/WDM/FakeV4l2System.h"

#include "Platform/CameraSdk/WDM/V4l2FrameConverter.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace WdmSdk {

namespace {

// Buffers are told apart in mmap by their offset cookie.
constexpr uint32_t kOffsetStep = 0x100000;
// ListLinks compares its folder argument with these two exactly, so a trailing slash would find no
// links.
constexpr char kByIdFolder[] = "/dev/v4l/by-id";
constexpr char kByPathFolder[] = "/dev/v4l/by-path";

// N comes from the array itself, so a field declared with another size needs no change here. At
// most N - 1 characters are taken: a 32-byte field holds 31 of a longer text and still ends in a
// zero.
template <size_t N>
void CopyText(uint8_t (&target)[N], const std::string& text)
{
    std::memset(target, 0, N);
    std::memcpy(target, text.data(), std::min(text.size(), N - 1));
}

// The values are unsigned, so the smaller one must be subtracted from the larger: 3 - 5 would wrap
// to 4294967294 and make a near size look far away.
uint32_t Distance(uint32_t a, uint32_t b)
{
    return a > b ? a - b : b - a;
}

// Rounds down to the grid that starts at low, not at 0. With low 160, high 1920 and step 16, a
// value of 650 gives 160 + 490 / 16 * 16 = 640. low must not exceed high, as std::clamp requires.
uint32_t ClampStep(uint32_t value, uint32_t low, uint32_t high, uint32_t step)
{
    value = std::clamp(value, low, high);
    // A step of 0 or 1 leaves the clamped value alone, which also keeps 0 out of the division.
    if (step > 1)
        value = low + (value - low) / step * step;
    return value;
}

} // namespace

// The state of one plugged-in device, shared by all descriptors opened on it. It outlives its
// unplugging in m_gone, because m_descriptors holds plain pointers to it and the client may still
// have its buffers mapped.
struct CFakeV4l2System::Device
{
    // A buffer is queued from QBUF until DQBUF fills it, then delivered until it is queued again;
    // STREAMOFF clears both marks. mapped is independent of the two and follows Mmap and Munmap.
    struct Buffer
    {
        // Mmap hands out this address, so the array must stay in place while mapped is set. Moving
        // the Buffer within the vector does not move it.
        std::unique_ptr<uint8_t[]> memory;
        size_t length = 0;
        bool mapped = false;
        bool queued = false;
        bool delivered = false;
    };

    FakeV4l2DeviceDescription description;
    bool unplugged = false;
    v4l2_pix_format format{};
    // While set, G_FMT reports this instead of format, and S_FMT stores it whatever the client
    // asked for. That lets a test play a driver that picks a format of its own.
    std::optional<v4l2_pix_format> formatOverride;
    // Sizes as the client asked for them, before any adjustment. Entry i belongs with entry i of
    // setFormatPixelFormats.
    std::vector<std::pair<uint32_t, uint32_t>> setFormatRequests;
    std::vector<uint32_t> setFormatPixelFormats;
    std::vector<Buffer> buffers;
    // Indices into buffers in the order they were queued; DQBUF fills the front one first.
    std::deque<uint32_t> queue;
    // The descriptor whose closing ends the stream and releases the buffers, -1 for none. Closing
    // another descriptor of the device leaves the stream running.
    int bufferOwner = -1;
    bool streaming = false;
    // No frame can be dequeued before this time; STREAMON and each successful DQBUF move it one
    // frame period ahead.
    std::chrono::steady_clock::time_point nextFrame;
    // Tells "never set" from "set to no frame": the first gives default pictures for uncompressed
    // formats, the second a device that streams but stays silent.
    bool standingSet = false;
    std::optional<FakeV4l2Frame> standing;
    std::deque<FakeV4l2Frame> pending;
    // For each call the errno to report and how many more times; a negative count never runs out.
    std::map<FakeV4l2Call, std::pair<int, int>> failures;
    std::map<uint32_t, int32_t> controls;
    uint32_t input = 0;
    uint32_t frequency = 0;
    int openDescriptors = 0;
    int delivered = 0;
    // Counts just the buffers that came back after a delivery while streaming, so the first
    // queueing before STREAMON does not show up here.
    int requeued = 0;
    uint32_t sequence = 0;

    size_t MappedCount() const
    {
        return static_cast<size_t>(std::count_if(buffers.begin(), buffers.end(), [](auto& b) { return b.mapped; }));
    }
    const FakeV4l2ControlDescription* Control(uint32_t id) const
    {
        for (const auto& control : description.controls) {
            if (control.id == id)
                return &control;
        }
        return nullptr;
    }
    bool HasTuner() const
    {
        return std::any_of(description.inputs.begin(), description.inputs.end(),
                           [](auto& input) { return input.type == V4L2_INPUT_TYPE_TUNER; });
    }
};

CFakeV4l2System::CFakeV4l2System() = default;

// Defined here, where Device is a complete type, since destroying the devices needs its full
// definition.
CFakeV4l2System::~CFakeV4l2System() = default;

// Starts the device in its first format at the first size, or at the smallest size of a stepwise
// range. A format without a range must therefore list at least one size.
void CFakeV4l2System::AddDevice(const FakeV4l2DeviceDescription& description)
{
    if (description.formats.empty())
        throw std::invalid_argument("a fake device offers at least one format");
    std::lock_guard lock(m_mutex);
    auto device = std::make_unique<Device>();
    device->description = description;
    v4l2_pix_format format{};
    format.pixelformat = description.formats.front().pixelFormat;
    if (const auto& stepwise = description.formats.front().stepwise) {
        format.width = stepwise->min_width;
        format.height = stepwise->min_height;
    } else {
        format.width = description.formats.front().sizes.front().first;
        format.height = description.formats.front().sizes.front().second;
    }
    // Fills in what the description does not give, the line length, image size and field, by the
    // same rules S_FMT follows.
    Adjust(*device, format);
    device->format = format;
    for (const auto& control : description.controls)
        device->controls[control.id] = control.defaultValue;
    device->frequency = description.frequency;
    // A device plugged in again under a node gets a fresh object: descriptors
    // of the vanished one keep answering ENODEV.
    if (auto old = m_devices.find(description.node); old != m_devices.end()) {
        // The flag must be set before the object moves to m_gone: old descriptors still point at
        // it, and Ioctl, Mmap and Poll check this flag to refuse them.
        old->second->unplugged = true;
        m_gone.push_back(std::move(old->second));
    }
    m_devices[description.node] = std::move(device);
    m_changed.notify_all();
}

// An unknown node is ignored. Buffers are kept, because the client may still read its mappings and
// has to unmap them; the wake-up lets a waiting Poll report the loss at once.
void CFakeV4l2System::Unplug(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    auto found = m_devices.find(node);
    if (found == m_devices.end())
        return;
    found->second->unplugged = true;
    found->second->streaming = false;
    m_gone.push_back(std::move(found->second));
    m_devices.erase(found);
    m_changed.notify_all();
}

void CFakeV4l2System::SetDevUnreadable(bool unreadable)
{
    std::lock_guard lock(m_mutex);
    m_devUnreadable = unreadable;
}

// The frame is repeated until it is replaced, but only when no queued frames are left. An empty
// optional stops delivery, including the default picture.
void CFakeV4l2System::SetFrame(const std::string& node, std::optional<FakeV4l2Frame> frame)
{
    std::lock_guard lock(m_mutex);
    Device& device = Get(node);
    device.standingSet = true;
    device.standing = std::move(frame);
    m_changed.notify_all();
}

// Each of these is delivered once, before the standing frame. They are not tied to a stream, so
// frames left over at STREAMOFF come after the next STREAMON.
void CFakeV4l2System::QueueFrames(const std::string& node, std::vector<FakeV4l2Frame> frames)
{
    std::lock_guard lock(m_mutex);
    Device& device = Get(node);
    for (auto& frame : frames)
        device.pending.push_back(std::move(frame));
    m_changed.notify_all();
}

// Takes effect in G_FMT at once, but CurrentFormat and the buffer size follow only after the next
// S_FMT. An empty optional ends the override.
void CFakeV4l2System::OverrideFormat(const std::string& node, std::optional<v4l2_pix_format> format)
{
    std::lock_guard lock(m_mutex);
    Get(node).formatOverride = format;
}

// Replaces an earlier failure of the same call, including what was left of its count. With times 2
// the next two calls fail and the third goes through; 0 switches the failure off. A Poll that is
// already waiting is not woken by this.
void CFakeV4l2System::FailCall(const std::string& node, FakeV4l2Call call, int error, int times)
{
    std::lock_guard lock(m_mutex);
    Get(node).failures[call] = {error, times};
}

v4l2_pix_format CFakeV4l2System::CurrentFormat(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).format;
}

std::vector<std::pair<uint32_t, uint32_t>> CFakeV4l2System::SetFormatRequests(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).setFormatRequests;
}

std::vector<uint32_t> CFakeV4l2System::SetFormatPixelFormats(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).setFormatPixelFormats;
}

bool CFakeV4l2System::IsStreaming(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).streaming;
}

int CFakeV4l2System::OpenDescriptors(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).openDescriptors;
}

// Can stay above 0 after the owner has closed its descriptor, until the last mapping is gone.
size_t CFakeV4l2System::AllocatedBuffers(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).buffers.size();
}

size_t CFakeV4l2System::MappedBuffers(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).MappedCount();
}

int CFakeV4l2System::FramesDelivered(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).delivered;
}

int CFakeV4l2System::BuffersRequeued(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).requeued;
}

// Unlike the G_CTRL request, which answers EINVAL, an id the device lacks throws std::out_of_range
// here.
int32_t CFakeV4l2System::ControlValue(const std::string& node, uint32_t id)
{
    std::lock_guard lock(m_mutex);
    return Get(node).controls.at(id);
}

uint32_t CFakeV4l2System::CurrentInput(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).input;
}

uint32_t CFakeV4l2System::Frequency(const std::string& node)
{
    std::lock_guard lock(m_mutex);
    return Get(node).frequency;
}

// A live device wins over vanished ones of the same node, and among those the latest unplugged is
// found first. So tests can still check counters and leaks after Unplug. The caller holds m_mutex.
CFakeV4l2System::Device* CFakeV4l2System::Find(const std::string& node)
{
    auto found = m_devices.find(node);
    if (found != m_devices.end())
        return found->second.get();
    for (auto gone = m_gone.rbegin(); gone != m_gone.rend(); ++gone) {
        if ((*gone)->description.node == node)
            return gone->get();
    }
    return nullptr;
}

CFakeV4l2System::Device& CFakeV4l2System::Get(const std::string& node)
{
    Device* device = Find(node);
    if (!device)
        throw std::invalid_argument("no fake device " + node);
    return *device;
}

CFakeV4l2System::Device* CFakeV4l2System::DeviceOf(int fd)
{
    auto found = m_descriptors.find(fd);
    return found == m_descriptors.end() ? nullptr : found->second;
}

// Uses up one failure and sets errno when it returns true, so a call must ask just once and return
// straight away. Where it stands among the other checks decides which error wins: S_FMT tests the
// buffer type before it and busy buffers after it.
bool CFakeV4l2System::Fails(Device& device, FakeV4l2Call call)
{
    auto found = device.failures.find(call);
    if (found == device.failures.end() || found->second.second == 0)
        return false;
    errno = found->second.first;
    // A negative count is left as it is and so fails forever.
    if (found->second.second > 0)
        --found->second.second;
    return true;
}

// Turns any request into a format the device offers and never refuses one, as V4L2 drivers do for
// S_FMT. The client has to read back what it got.
void CFakeV4l2System::Adjust(Device& device, v4l2_pix_format& format)
{
    const auto& offers = device.description.formats;
    auto offer = std::find_if(offers.begin(), offers.end(),
                              [&](const FakeV4l2FormatOffer& o) { return o.pixelFormat == format.pixelformat; });
    // An unknown pixel format falls back to the first offer instead of failing.
    if (offer == offers.end())
        offer = offers.begin();
    format.pixelformat = offer->pixelFormat;
    if (offer->stepwise) {
        const v4l2_frmsize_stepwise& range = *offer->stepwise;
        format.width = ClampStep(format.width, range.min_width, range.max_width, range.step_width);
        format.height = ClampStep(format.height, range.min_height, range.max_height, range.step_height);
    } else {
        auto nearest = offer->sizes.front();
        for (const auto& size : offer->sizes) {
            // Nearest means the smallest sum of width and height differences. For 700x500, 640x480
            // scores 60 + 20 = 80 and 800x600 scores 100 + 100 = 200, so the first is taken. On a
            // tie the earlier size in the list stays.
            if (Distance(size.first, format.width) + Distance(size.second, format.height) <
                Distance(nearest.first, format.width) + Distance(nearest.second, format.height))
                nearest = size;
        }
        format.width = nearest.first;
        format.height = nearest.second;
    }
    format.field = V4L2_FIELD_NONE;
    if (IsCompressedFormat(format.pixelformat)) {
        // Compressed pictures have no fixed line length. The image size is just an upper bound for
        // the buffers: 640x480 gives 614400 bytes.
        format.bytesperline = 0;
        format.sizeimage = format.width * format.height * 2;
    } else {
        // The padding makes lines longer than the pixels need, so a client that ignores
        // bytesperline reads a skewed picture. The image size below is worked out from the padded
        // line.
        format.bytesperline =
            static_cast<uint32_t>(MinimumBytesPerLine(format.pixelformat, format.width)) + device.description.rowPadding;
        format.sizeimage = static_cast<uint32_t>(
            FrameBytes({format.pixelformat, format.width, format.height, format.bytesperline, 0}));
    }
}

// Looks at the sources in the same order as DQBUF takes from them; the two must stay in step, or
// DQBUF would read an empty standing frame. Time is left to the callers, which also compare with
// nextFrame.
bool CFakeV4l2System::FrameReady(Device& device) const
{
    if (!device.streaming || device.queue.empty())
        return false;
    if (!device.pending.empty())
        return true;
    if (device.standingSet)
        return device.standing.has_value();
    // The default picture is a run of equal bytes, which is no valid compressed image, so
    // compressed formats deliver nothing until a test supplies a frame.
    return !IsCompressedFormat(device.format.pixelformat);
}

bool CFakeV4l2System::ListNodes(std::vector<std::string>& nodes)
{
    std::lock_guard lock(m_mutex);
    if (m_devUnreadable) {
        errno = EACCES;
        return false;
    }
    std::vector<std::pair<long, std::string>> found;
    // Sorts by the number in the name and not by its text, so video2 comes before video10. A name
    // without digits counts as 0, and equal numbers are ordered by name.
    for (const auto& [node, device] : m_devices)
        found.emplace_back(std::strtol(node.c_str() + std::strcspn(node.c_str(), "0123456789"), nullptr, 10), node);
    std::sort(found.begin(), found.end());
    nodes.clear();
    for (auto& entry : found)
        nodes.push_back(entry.second);
    return true;
}

std::vector<V4l2Link> CFakeV4l2System::ListLinks(const std::string& folder)
{
    std::lock_guard lock(m_mutex);
    std::vector<V4l2Link> links;
    for (const auto& [node, device] : m_devices) {
        // Any other folder gives an empty name and so no links. The conditional yields a temporary
        // string, which the reference keeps alive to the end of the loop body.
        const std::string& name = folder == kByIdFolder     ? device->description.byId
                                  : folder == kByPathFolder ? device->description.byPath
                                                            : std::string();
        if (!name.empty())
            links.push_back({folder + "/" + name, node});
    }
    std::sort(links.begin(), links.end(), [](auto& a, auto& b) { return a.link < b.link; });
    return links;
}

int CFakeV4l2System::Open(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Searches only the plugged-in devices and not m_gone, so a node that was unplugged answers
    // ENOENT while its old descriptors answer ENODEV.
    auto found = m_devices.find(path);
    if (found == m_devices.end()) {
        errno = ENOENT;
        return -1;
    }
    Device& device = *found->second;
    if (Fails(device, FakeV4l2Call::Open))
        return -1;
    // Numbers only count up and are not reused after Close, so a stale descriptor cannot reach a
    // device opened later.
    const int fd = m_nextDescriptor++;
    m_descriptors[fd] = &device;
    ++device.openDescriptors;
    return fd;
}

// Works on an unplugged device too, so the client can clean up. A Poll waiting on this descriptor
// wakes, finds it gone and answers POLLNVAL.
int CFakeV4l2System::Close(int fd)
{
    std::lock_guard lock(m_mutex);
    Device* device = DeviceOf(fd);
    if (!device) {
        errno = EBADF;
        return -1;
    }
    m_descriptors.erase(fd);
    --device->openDescriptors;
    if (device->bufferOwner == fd) {
        // Closing the owner stops streaming and frees the buffers once no
        // mapping holds them.
        device->streaming = false;
        device->queue.clear();
        device->bufferOwner = -1;
        // With mappings left, the memory must stay for the client to read; Munmap then frees it
        // with the last one.
        if (device->MappedCount() == 0)
            device->buffers.clear();
    }
    m_changed.notify_all();
    return 0;
}

int CFakeV4l2System::Ioctl(int fd, unsigned long request, void* argument)
{
    std::lock_guard lock(m_mutex);
    Device* device = DeviceOf(fd);
    if (!device) {
        errno = EBADF;
        return -1;
    }
    if (device->unplugged) {
        errno = ENODEV;
        return -1;
    }
    const int result = DoIoctl(*device, request, argument);
    // These requests change what Poll waits for: queued buffers, the stream state or the time of
    // the next frame.
    if (result == 0 && (request == VIDIOC_QBUF || request == VIDIOC_STREAMON || request == VIDIOC_STREAMOFF ||
                        request == VIDIOC_DQBUF))
        m_changed.notify_all();
    // Done after the request, when the new buffer count is known: REQBUFS with count 0 leaves no
    // buffers and so no owner. STREAMON hands ownership to the descriptor that starts the stream,
    // even if another one requested the buffers.
    if (result == 0 && (request == VIDIOC_REQBUFS || request == VIDIOC_STREAMON))
        device->bufferOwner = device->buffers.empty() ? -1 : fd;
    return result;
}

// Runs with m_mutex held by Ioctl and returns 0, or -1 with errno set. The argument must point to
// the structure that belongs to the request, since it is cast unchecked.
int CFakeV4l2System::DoIoctl(Device& device, unsigned long request, void* argument)
{
    auto fail = [](int error) {
        errno = error;
        return -1;
    };
    const auto& description = device.description;
    switch (request) {
    case VIDIOC_QUERYCAP: {
        if (Fails(device, FakeV4l2Call::QueryCap))
            return -1;
        auto* cap = static_cast<v4l2_capability*>(argument);
        *cap = {};
        CopyText(cap->driver, "fake");
        CopyText(cap->card, description.card);
        CopyText(cap->bus_info, "fake:" + description.node);
        cap->device_caps = description.deviceCaps;
        // V4L2_CAP_DEVICE_CAPS tells the client that device_caps is filled in.
        cap->capabilities = description.deviceCaps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        if (Fails(device, FakeV4l2Call::EnumFormat))
            return -1;
        auto* desc = static_cast<v4l2_fmtdesc*>(argument);
        if (desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc->index >= description.formats.size())
            return fail(EINVAL);
        // Saved because the structure is cleared next, and the client expects its index back.
        const uint32_t index = desc->index;
        *desc = {};
        desc->index = index;
        desc->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        desc->pixelformat = description.formats[index].pixelFormat;
        if (IsCompressedFormat(desc->pixelformat))
            desc->flags = V4L2_FMT_FLAG_COMPRESSED;
        const uint32_t code = desc->pixelformat;
        // The code holds its letters with the lowest byte first: 0x56595559 becomes "YUYV".
        CopyText(desc->description, std::string{char(code), char(code >> 8), char(code >> 16), char(code >> 24)});
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* size = static_cast<v4l2_frmsizeenum*>(argument);
        auto offer = std::find_if(description.formats.begin(), description.formats.end(),
                                  [&](auto& o) { return o.pixelFormat == size->pixel_format; });
        if (offer == description.formats.end())
            return fail(EINVAL);
        if (offer->stepwise) {
            // A range is one single entry, so index 1 already ends the enumeration.
            if (size->index != 0)
                return fail(EINVAL);
            size->type = V4L2_FRMSIZE_TYPE_STEPWISE;
            size->stepwise = *offer->stepwise;
            return 0;
        }
        if (size->index >= offer->sizes.size())
            return fail(EINVAL);
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete = {offer->sizes[size->index].first, offer->sizes[size->index].second};
        return 0;
    }
    case VIDIOC_G_FMT: {
        if (Fails(device, FakeV4l2Call::GetFormat))
            return -1;
        auto* fmt = static_cast<v4l2_format*>(argument);
        if (fmt->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return fail(EINVAL);
        fmt->fmt.pix = device.formatOverride ? *device.formatOverride : device.format;
        return 0;
    }
    case VIDIOC_S_FMT: {
        auto* fmt = static_cast<v4l2_format*>(argument);
        if (fmt->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return fail(EINVAL);
        if (Fails(device, FakeV4l2Call::SetFormat))
            return -1;
        // The buffers were sized for the current format, so it cannot change until they are
        // released with REQBUFS and count 0, which in turn needs them unmapped.
        if (!device.buffers.empty() || device.streaming)
            return fail(EBUSY);
        device.setFormatRequests.emplace_back(fmt->fmt.pix.width, fmt->fmt.pix.height);
        device.setFormatPixelFormats.push_back(fmt->fmt.pix.pixelformat);
        if (device.formatOverride) {
            device.format = *device.formatOverride;
        } else {
            v4l2_pix_format adjusted = fmt->fmt.pix;
            Adjust(device, adjusted);
            device.format = adjusted;
        }
        fmt->fmt.pix = device.format;
        return 0;
    }
    case VIDIOC_REQBUFS: {
        if (Fails(device, FakeV4l2Call::RequestBuffers))
            return -1;
        auto* request = static_cast<v4l2_requestbuffers*>(argument);
        if (request->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request->memory != V4L2_MEMORY_MMAP)
            return fail(EINVAL);
        // Replacing the buffers would free memory the client still has mapped.
        if (device.streaming || device.MappedCount() > 0)
            return fail(EBUSY);
        device.buffers.clear();
        device.queue.clear();
        // The client may get fewer than it asked for and must read count back: 8 asked with a
        // limit of 4 gives 4. A count of 0 just frees the buffers.
        const uint32_t granted = std::min(request->count, description.maxBuffers);
        const size_t length = size_t{device.format.sizeimage} + description.bufferSlack;
        for (uint32_t i = 0; i < granted; ++i) {
            Device::Buffer buffer;
            buffer.memory = std::make_unique<uint8_t[]>(length);
            buffer.length = length;
            device.buffers.push_back(std::move(buffer));
        }
        request->count = granted;
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        if (Fails(device, FakeV4l2Call::QueryBuffer))
            return -1;
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (buffer->index >= device.buffers.size())
            return fail(EINVAL);
        buffer->length = static_cast<uint32_t>(device.buffers[buffer->index].length);
        // A cookie and no real offset: buffer 2 gets 0x200000, which Mmap divides back to 2.
        // Buffers longer than the step do not overlap, as each has its own memory.
        buffer->m.offset = buffer->index * kOffsetStep;
        buffer->flags = V4L2_BUF_FLAG_MAPPED;
        return 0;
    }
    case VIDIOC_QBUF: {
        if (Fails(device, FakeV4l2Call::QueueBuffer))
            return -1;
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        // A buffer queued twice would stand in the queue twice and be filled again while the
        // client reads it.
        if (buffer->index >= device.buffers.size() || device.buffers[buffer->index].queued)
            return fail(EINVAL);
        Device::Buffer& queued = device.buffers[buffer->index];
        queued.queued = true;
        if (queued.delivered && device.streaming)
            ++device.requeued;
        queued.delivered = false;
        device.queue.push_back(buffer->index);
        return 0;
    }
    case VIDIOC_DQBUF: {
        if (Fails(device, FakeV4l2Call::DequeueBuffer))
            return -1;
        if (!device.streaming)
            return fail(EINVAL);
        // Does not block: with no frame due the client gets EAGAIN and is expected to wait in
        // Poll.
        if (!FrameReady(device) || std::chrono::steady_clock::now() < device.nextFrame)
            return fail(EAGAIN);
        FakeV4l2Frame frame;
        if (!device.pending.empty()) {
            frame = std::move(device.pending.front());
            device.pending.pop_front();
        } else if (device.standingSet) {
            // Copied and not moved, so that the standing frame is there for the next DQBUF.
            frame = *device.standing;
        } else {
            frame.bytes.assign(device.format.sizeimage, 0x80);
        }
        const uint32_t index = device.queue.front();
        device.queue.pop_front();
        Device::Buffer& filled = device.buffers[index];
        filled.queued = false;
        filled.delivered = true;
        // A frame longer than the buffer is cut off. A shorter one leaves older bytes behind it,
        // so the client must go by bytesused.
        const size_t used = std::min(frame.bytes.size(), filled.length);
        if (used > 0)
            std::memcpy(filled.memory.get(), frame.bytes.data(), used);
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        buffer->index = index;
        buffer->bytesused = static_cast<uint32_t>(used);
        buffer->length = static_cast<uint32_t>(filled.length);
        buffer->flags = frame.flags | V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE;
        buffer->sequence = device.sequence++;
        buffer->m.offset = index * kOffsetStep;
        ++device.delivered;
        // Counted from this dequeue and not from the last due time, so a slow client gets no burst
        // of frames to catch up.
        device.nextFrame = std::chrono::steady_clock::now() + description.framePeriod;
        return 0;
    }
    case VIDIOC_STREAMON: {
        if (Fails(device, FakeV4l2Call::StreamOn))
            return -1;
        if (device.buffers.empty())
            return fail(EINVAL);
        device.streaming = true;
        device.nextFrame = std::chrono::steady_clock::now() + description.framePeriod;
        return 0;
    }
    case VIDIOC_STREAMOFF: {
        if (Fails(device, FakeV4l2Call::StreamOff))
            return -1;
        device.streaming = false;
        // The client owns all buffers again and must queue them before the next start. Clearing
        // delivered keeps that queueing out of the requeued count.
        for (auto& buffer : device.buffers)
            buffer.queued = buffer.delivered = false;
        device.queue.clear();
        return 0;
    }
    case VIDIOC_QUERYCTRL: {
        auto* query = static_cast<v4l2_queryctrl*>(argument);
        const FakeV4l2ControlDescription* control = nullptr;
        if (query->id & V4L2_CTRL_FLAG_NEXT_CTRL) {
            const uint32_t after = query->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
            for (const auto& candidate : description.controls) {
                // Finds the smallest id above the given one, so the controls may be described in
                // any order. With ids 5, 9 and 7, asking after 5 gives 7; asking after 9 finds
                // none and ends the enumeration with EINVAL.
                if (candidate.id > after && (!control || candidate.id < control->id))
                    control = &candidate;
            }
        } else {
            control = device.Control(query->id);
        }
        if (!control)
            return fail(EINVAL);
        *query = {};
        query->id = control->id;
        query->type = control->type;
        CopyText(query->name, control->name);
        query->minimum = control->minimum;
        query->maximum = control->maximum;
        query->step = control->step;
        query->default_value = control->defaultValue;
        query->flags = control->flags;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto* item = static_cast<v4l2_querymenu*>(argument);
        const FakeV4l2ControlDescription* control = device.Control(item->id);
        // An empty menu text marks a gap: that index answers EINVAL though later ones may exist,
        // so a client must go on up to the control's maximum.
        if (!control || control->type != V4L2_CTRL_TYPE_MENU || item->index >= control->menu.size() ||
            control->menu[item->index].empty())
            return fail(EINVAL);
        // The structure is packed: the name is filled through a copy.
        uint8_t name[sizeof(item->name)];
        CopyText(name, control->menu[item->index]);
        std::memcpy(item->name, name, sizeof(name));
        return 0;
    }
    case VIDIOC_G_CTRL: {
        auto* value = static_cast<v4l2_control*>(argument);
        auto found = device.controls.find(value->id);
        if (found == device.controls.end())
            return fail(EINVAL);
        value->value = found->second;
        return 0;
    }
    case VIDIOC_S_CTRL: {
        if (Fails(device, FakeV4l2Call::SetControl))
            return -1;
        auto* value = static_cast<v4l2_control*>(argument);
        const FakeV4l2ControlDescription* control = device.Control(value->id);
        if (!control)
            return fail(EINVAL);
        // Out-of-range values are refused and the old value stays, unlike sizes and frequencies,
        // which are moved into range.
        if (value->value < control->minimum || value->value > control->maximum)
            return fail(ERANGE);
        device.controls[value->id] = value->value;
        return 0;
    }
    case VIDIOC_ENUMINPUT: {
        auto* input = static_cast<v4l2_input*>(argument);
        if (input->index >= description.inputs.size())
            return fail(EINVAL);
        const uint32_t index = input->index;
        *input = {};
        input->index = index;
        CopyText(input->name, description.inputs[index].name);
        input->type = description.inputs[index].type;
        input->tuner = 0;
        return 0;
    }
    case VIDIOC_G_INPUT:
        *static_cast<int*>(argument) = static_cast<int>(device.input);
        return 0;
    case VIDIOC_S_INPUT: {
        if (Fails(device, FakeV4l2Call::SetInput))
            return -1;
        const int index = *static_cast<int*>(argument);
        // A device described without inputs refuses every index, 0 included.
        if (index < 0 || static_cast<size_t>(index) >= description.inputs.size())
            return fail(EINVAL);
        device.input = static_cast<uint32_t>(index);
        return 0;
    }
    case VIDIOC_G_TUNER: {
        auto* tuner = static_cast<v4l2_tuner*>(argument);
        // There is one tuner at most, number 0, and it exists only if some input is of the tuner
        // type, whichever input is selected.
        if (tuner->index != 0 || !device.HasTuner())
            return fail(EINVAL);
        *tuner = {};
        CopyText(tuner->name, "Tuner");
        tuner->type = V4L2_TUNER_ANALOG_TV;
        tuner->rangelow = description.tunerLow;
        tuner->rangehigh = description.tunerHigh;
        return 0;
    }
    case VIDIOC_G_FREQUENCY: {
        auto* frequency = static_cast<v4l2_frequency*>(argument);
        if (frequency->tuner != 0 || !device.HasTuner())
            return fail(EINVAL);
        frequency->type = V4L2_TUNER_ANALOG_TV;
        frequency->frequency = device.frequency;
        return 0;
    }
    case VIDIOC_S_FREQUENCY: {
        if (Fails(device, FakeV4l2Call::SetFrequency))
            return -1;
        auto* frequency = static_cast<v4l2_frequency*>(argument);
        if (frequency->tuner != 0 || !device.HasTuner())
            return fail(EINVAL);
        // Not written back to the client, which has to ask with G_FREQUENCY to learn the value in
        // use.
        device.frequency = std::clamp(frequency->frequency, description.tunerLow, description.tunerHigh);
        return 0;
    }
    default:
        // ENOTTY is the usual answer of a driver to a request it does not know.
        return fail(ENOTTY);
    }
}

// Failure is MAP_FAILED and not null, as with the system call. The address is the buffer's own
// memory, so what DQBUF copies in is visible to the client at once.
void* CFakeV4l2System::Mmap(size_t length, int fd, off_t offset)
{
    std::lock_guard lock(m_mutex);
    Device* device = DeviceOf(fd);
    if (!device) {
        errno = EBADF;
        return MAP_FAILED;
    }
    if (device->unplugged) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    if (Fails(*device, FakeV4l2Call::Mmap))
        return MAP_FAILED;
    const size_t index = static_cast<size_t>(offset) / kOffsetStep;
    // The length must be exactly the one QUERYBUF reported, and a buffer can be mapped once at a
    // time.
    if (offset < 0 || static_cast<size_t>(offset) % kOffsetStep != 0 || index >= device->buffers.size() ||
        device->buffers[index].length != length || device->buffers[index].mapped) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    device->buffers[index].mapped = true;
    return device->buffers[index].memory.get();
}

// There is no descriptor to go by, so the address is looked for in all devices, vanished ones
// included, since mappings outlive both Close and Unplug.
int CFakeV4l2System::Munmap(void* address, size_t length)
{
    std::lock_guard lock(m_mutex);
    auto unmap = [&](Device& device) {
        for (auto& buffer : device.buffers) {
            if (buffer.mapped && buffer.memory.get() == address && buffer.length == length) {
                buffer.mapped = false;
                // Without an owner nobody can use the buffers any more, so the last unmapping
                // frees them. The return must follow directly: clearing the vector ends the life
                // of the element this loop stands on.
                if (device.bufferOwner < 0 && device.MappedCount() == 0)
                    device.buffers.clear();
                return true;
            }
        }
        return false;
    };
    for (auto& [node, device] : m_devices) {
        if (unmap(*device))
            return 0;
    }
    for (auto& device : m_gone) {
        if (unmap(*device))
            return 0;
    }
    errno = EINVAL;
    return -1;
}

int CFakeV4l2System::Poll(pollfd* fds, nfds_t count, int timeoutMs)
{
    if (count != 1) {
        errno = EINVAL;
        return -1;
    }
    // Fixed once before the loop, so that wake-ups do not prolong the wait. A negative timeout
    // counts as 0 here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Looked up anew in each round, because the wait releases the mutex and the descriptor may
        // have been closed meanwhile.
        Device* device = DeviceOf(fds->fd);
        fds->revents = 0;
        if (!device) {
            fds->revents = POLLNVAL;
            return 1;
        }
        if (Fails(*device, FakeV4l2Call::Poll))
            return -1;
        // A vanished device, and one that does not stream, answer POLLERR as
        // videobuf2 does.
        if (device->unplugged || !device->streaming) {
            fds->revents = POLLERR | (device->unplugged ? POLLHUP : 0);
            return 1;
        }
        const auto now = std::chrono::steady_clock::now();
        const bool ready = FrameReady(*device);
        if (ready && now >= device->nextFrame) {
            fds->revents = POLLIN | POLLRDNORM;
            return 1;
        }
        // Tested after the frame check, so a timeout of 0 still reports a frame that is already
        // due.
        if (now >= deadline)
            return 0;
        // With a frame at hand nobody signals when its time comes, so the wait must end by itself
        // at nextFrame: with 10 ms to go and a timeout of 100 ms it wakes after 10. Otherwise a
        // notification or the deadline ends it.
        const auto until = ready ? std::min(deadline, device->nextFrame) : deadline;
        m_changed.wait_until(lock, until);
    }
}

// The reference is taken before the pointer is moved away, and it does not keep the object alive:
// it must not be used once the fake has been replaced and released.
CFakeV4l2System& UseFakeV4l2System()
{
    auto fake = std::make_shared<CFakeV4l2System>();
    CFakeV4l2System& reference = *fake;
    SetV4l2System(std::move(fake));
    return reference;
}

void UseRealV4l2System()
{
    SetV4l2System(MakeRealV4l2System());
}

} // namespace WdmSdk
