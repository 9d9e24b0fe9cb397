/*
 * Drives a V4L2 capture node through the IV4l2System seam: lists nodes, negotiates formats, maps
 * driver buffers and streams frames from a background thread. The usual order is Open, SetFormat,
 * AllocateBuffers, StartCapture, StopCapture, Close. Most driver requests go through
 * CV4l2Device::Ioctl, which turns errno into a return value (0 means success) and remembers ENODEV
 * as a vanished device. The capture thread shares the descriptor, the buffer list and the state
 * flags with the calling thread, so StopCapture joins it before buffers or descriptor go away.
 */
#include "Platform/CameraSdk/WDM/V4l2Device.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace WdmSdk {

namespace {

constexpr char kByIdFolder[] = "/dev/v4l/by-id";
constexpr char kByPathFolder[] = "/dev/v4l/by-path";

// V4L2 text fields are fixed arrays; the length is bounded by N so that a text filling the whole
// array without a terminator is not read past its end.
template <size_t N>
std::string FixedText(const uint8_t (&text)[N])
{
    return std::string(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), N));
}

V4l2Format FromPixFormat(const v4l2_pix_format& pix)
{
    return {pix.pixelformat, pix.width, pix.height, pix.bytesperline, pix.sizeimage};
}

} // namespace

// With V4L2_CAP_DEVICE_CAPS set, capabilities covers the whole physical device and deviceCaps only
// this node. A webcam's metadata node can thus show VIDEO_CAPTURE in the first and lack it in the
// second, and is turned down here. Without that flag deviceCaps is not filled in, so capabilities
// decides.
bool IsCaptureNode(uint32_t capabilities, uint32_t deviceCaps)
{
    const uint32_t caps = (capabilities & V4L2_CAP_DEVICE_CAPS) ? deviceCaps : capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// Appends to devices without clearing it. Nodes that cannot be opened or are no streaming capture
// nodes are skipped silently; only an unreadable listing is an error. Each probe's descriptor is
// closed by the destructor at the end of its turn.
int EnumerateCaptureDevices(std::vector<V4l2DeviceInfo>& devices)
{
    const std::shared_ptr<IV4l2System> system = GetV4l2System();
    std::vector<std::string> nodes;
    if (!system->ListNodes(nodes))
        return errno ? errno : EACCES;
    const std::vector<V4l2Link> byId = system->ListLinks(kByIdFolder);
    const std::vector<V4l2Link> byPath = system->ListLinks(kByPathFolder);
    for (const std::string& node : nodes) {
        CV4l2Device device;
        if (device.Open(node) != 0)
            continue;
        std::string card;
        uint32_t capabilities = 0, deviceCaps = 0;
        if (device.QueryCapabilities(card, capabilities, deviceCaps) != 0 || !IsCaptureNode(capabilities, deviceCaps))
            continue;
        // The id is meant to outlive renumbering of /dev/videoN: a by-id link comes first, then a
        // by-path link, which names the port, and the node itself only when neither points to it.
        std::string id = node;
        auto resolving = [&](const V4l2Link& link) { return link.target == node; };
        if (auto link = std::find_if(byId.begin(), byId.end(), resolving); link != byId.end())
            id = link->link;
        else if (auto path = std::find_if(byPath.begin(), byPath.end(), resolving); path != byPath.end())
            id = path->link;
        devices.push_back({card, id, node});
    }
    return 0;
}

// Turns an id from EnumerateCaptureDevices back into the node it stands for now. A plain node name
// is accepted too; an empty result means unknown, not present or an unreadable listing.
std::string ResolveDeviceId(const std::string& id)
{
    if (id.empty())
        return {};
    const std::shared_ptr<IV4l2System> system = GetV4l2System();
    std::vector<std::string> nodes;
    if (!system->ListNodes(nodes))
        return {};
    if (std::find(nodes.begin(), nodes.end(), id) != nodes.end())
        return id;
    for (const char* folder : {kByIdFolder, kByPathFolder}) {
        for (const V4l2Link& link : system->ListLinks(folder)) {
            // The target must also be in the listing, so a link left pointing to a node that is
            // gone does not resolve.
            if (link.link == id && std::find(nodes.begin(), nodes.end(), link.target) != nodes.end())
                return link.target;
        }
    }
    return {};
}

bool V4l2FrameSizes::Offers(uint32_t width, uint32_t height) const
{
    if (!stepwise)
        return std::find(discrete.begin(), discrete.end(), V4l2FrameSize{width, height}) != discrete.end();
    // The lower bound is tested first because value - low is unsigned and would wrap. With low 32
    // and step 16, 48 fits (16 % 16 is 0) and 50 does not (18 % 16 is 2). A step of 0 or 1 admits
    // the whole range and avoids dividing by zero.
    auto fits = [](uint32_t value, uint32_t low, uint32_t high, uint32_t stepBy) {
        return value >= low && value <= high && (stepBy <= 1 || (value - low) % stepBy == 0);
    };
    return fits(width, minimum.width, maximum.width, step.width) &&
           fits(height, minimum.height, maximum.height, step.height);
}

CV4l2Device::~CV4l2Device()
{
    Close();
}

// Closes whatever was open first, even if the new node then fails to open. The system fetched here
// is kept until Close, so a descriptor goes back to the same seam that issued it even if another
// is installed meanwhile.
int CV4l2Device::Open(const std::string& node)
{
    Close();
    m_system = GetV4l2System();
    m_vanished = false;
    const int fd = m_system->Open(node);
    if (fd < 0) {
        const int error = errno ? errno : ENODEV;
        m_system.reset();
        return error;
    }
    m_fd = fd;
    m_node = node;
    return 0;
}

// The order matters: the thread must end before its buffers are unmapped, and STREAMOFF and
// REQBUFS still need the descriptor and m_system. Does nothing when already closed.
void CV4l2Device::Close()
{
    if (m_fd < 0)
        return;
    StopCapture();
    ReleaseBuffers();
    m_system->Close(m_fd);
    m_fd = -1;
    m_node.clear();
    m_system.reset();
}

int CV4l2Device::Ioctl(unsigned long request, void* argument)
{
    if (m_fd < 0)
        return EBADF;
    if (m_system->Ioctl(m_fd, request, argument) == 0)
        return 0;
    // A failure that left errno at 0 must not be returned as success, hence the EIO fallback.
    const int error = errno ? errno : EIO;
    NoteError(error);
    return error;
}

// The flag is sticky: later errors of another kind leave it set, and Open clears it.
void CV4l2Device::NoteError(int error)
{
    if (error == ENODEV)
        m_vanished = true;
}

int CV4l2Device::QueryCapabilities(std::string& card, uint32_t& capabilities, uint32_t& deviceCaps)
{
    v4l2_capability cap{};
    if (const int error = Ioctl(VIDIOC_QUERYCAP, &cap))
        return error;
    card = FixedText(cap.card);
    capabilities = cap.capabilities;
    deviceCaps = cap.device_caps;
    return 0;
}

int CV4l2Device::GetFormat(V4l2Format& format)
{
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (const int error = Ioctl(VIDIOC_G_FMT, &fmt))
        return error;
    format = FromPixFormat(fmt.fmt.pix);
    return 0;
}

// format is both request and answer: the driver may succeed with a different size, pixel format or
// stride, so the caller must read it back. Asked for 640x480, a device offering only 64x48 can
// answer 64x48 and return 0. Drivers commonly refuse with EBUSY while buffers are allocated, so
// this belongs before AllocateBuffers.
int CV4l2Device::SetFormat(V4l2Format& format)
{
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.pixelformat = format.pixelFormat;
    fmt.fmt.pix.width = format.width;
    fmt.fmt.pix.height = format.height;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    if (const int error = Ioctl(VIDIOC_S_FMT, &fmt))
        return error;
    format = FromPixFormat(fmt.fmt.pix);
    return 0;
}

int CV4l2Device::EnumFormats(std::vector<V4l2FormatDescription>& formats)
{
    formats.clear();
    for (uint32_t index = 0;; ++index) {
        v4l2_fmtdesc desc{};
        desc.index = index;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        const int error = Ioctl(VIDIOC_ENUM_FMT, &desc);
        // EINVAL is how V4L2 marks the index past the last entry, so it ends the list normally.
        // Any other error is returned, with the entries read so far left in formats.
        if (error == EINVAL)
            return 0;
        if (error)
            return error;
        formats.push_back({desc.pixelformat, FixedText(desc.description)});
    }
}

int CV4l2Device::EnumFrameSizes(uint32_t pixelFormat, V4l2FrameSizes& sizes)
{
    sizes = {};
    for (uint32_t index = 0;; ++index) {
        v4l2_frmsizeenum size{};
        size.index = index;
        size.pixel_format = pixelFormat;
        const int error = Ioctl(VIDIOC_ENUM_FRAMESIZES, &size);
        if (error == EINVAL)
            return 0;
        if (error)
            return error;
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.discrete.push_back({size.discrete.width, size.discrete.height});
            continue;
        }
        // A stepwise or continuous range is described by a single entry, so the enumeration ends
        // here. Continuous means any size in the range, expressed as step 1 for Offers.
        const v4l2_frmsize_stepwise& range = size.stepwise;
        sizes.stepwise = true;
        sizes.minimum = {range.min_width, range.min_height};
        sizes.maximum = {range.max_width, range.max_height};
        sizes.step = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS ? V4l2FrameSize{1, 1}
                                                                 : V4l2FrameSize{range.step_width, range.step_height};
        return 0;
    }
}

// Asks for count buffers, maps what the driver grants, which may be fewer or more, and queues them
// all. Capture must be stopped, since the old buffers are released first. On failure everything is
// undone: if 3 are granted and the second mapping fails, ReleaseBuffers unmaps the first, passes
// over the two without an address and frees all 3 in the driver.
int CV4l2Device::AllocateBuffers(uint32_t count)
{
    ReleaseBuffers();
    v4l2_requestbuffers request{};
    request.count = count;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (const int error = Ioctl(VIDIOC_REQBUFS, &request))
        return error;
    // The driver's count stands even when mapping fails, so that the buffers
    // are freed again.
    m_buffers.resize(request.count);
    if (request.count == 0)
        return ENOMEM;
    for (uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.index = index;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        int error = Ioctl(VIDIOC_QUERYBUF, &buffer);
        if (!error) {
            void* address = m_system->Mmap(buffer.length, m_fd, static_cast<off_t>(buffer.m.offset));
            if (address == MAP_FAILED) {
                error = errno ? errno : ENOMEM;
                // Mmap bypasses Ioctl, so a vanished device has to be noted here separately.
                NoteError(error);
            } else {
                m_buffers[index] = {address, buffer.length};
            }
        }
        if (error) {
            ReleaseBuffers();
            return error;
        }
    }
    // The driver fills only queued buffers, so all of them are handed over before STREAMON.
    for (uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.index = index;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (const int error = Ioctl(VIDIOC_QBUF, &buffer)) {
            ReleaseBuffers();
            return error;
        }
    }
    return 0;
}

void CV4l2Device::ReleaseBuffers()
{
    if (m_buffers.empty())
        return;
    // Unmapping comes before REQBUFS with count 0, because a driver may refuse to free buffers
    // that are still mapped.
    for (Buffer& buffer : m_buffers) {
        if (buffer.address)
            m_system->Munmap(buffer.address, buffer.length);
        buffer = {};
    }
    m_buffers.clear();
    v4l2_requestbuffers request{};
    request.count = 0;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    Ioctl(VIDIOC_REQBUFS, &request);
}

// Needs buffers from AllocateBuffers, else EINVAL. While capture runs, a second call returns 0 and
// its callback is not used. The callback runs on the capture thread.
int CV4l2Device::StartCapture(FrameCallback callback)
{
    if (m_capturing)
        return 0;
    if (m_buffers.empty())
        return EINVAL;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (const int error = Ioctl(VIDIOC_STREAMON, &type))
        return error;
    // Both flags are set before the thread starts: CaptureLoop clears m_capturing when it ends,
    // and setting it afterwards could overwrite that.
    m_streaming = true;
    m_capturing = true;
    m_thread = std::jthread(
        [this, callback = std::move(callback)](std::stop_token stop) { CaptureLoop(std::move(stop), callback); });
    return 0;
}

// Must not be called from the frame callback, as the thread would then join itself. The wait lasts
// at most about one poll timeout plus a callback in progress. If the loop ended by itself,
// m_streaming is still set and STREAMOFF is still sent.
int CV4l2Device::StopCapture()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
        m_thread = std::jthread();
    }
    m_capturing = false;
    if (!m_streaming)
        return 0;
    m_streaming = false;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const int error = Ioctl(VIDIOC_STREAMOFF, &type);
    if (error)
        return error;
    // STREAMOFF takes every buffer back; they go to the driver again for the
    // next start.
    for (uint32_t index = 0; index < m_buffers.size(); ++index) {
        v4l2_buffer buffer{};
        buffer.index = index;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (const int queueError = Ioctl(VIDIOC_QBUF, &buffer))
            return queueError;
    }
    return 0;
}

// Each turn waits for a filled buffer, dequeues it, hands it to the callback and queues it again.
// The poll timeout bounds how long a stop request goes unnoticed. Leaving the loop early clears
// m_capturing but does not stop streaming; that is left to StopCapture.
void CV4l2Device::CaptureLoop(std::stop_token stop, FrameCallback callback)
{
    // A driver that keeps failing to hand out filled buffers ends the loop
    // rather than keep it spinning.
    constexpr int kLargestFailureRun = 50;
    int failures = 0;
    while (!stop.stop_requested()) {
        pollfd descriptor{m_fd, POLLIN, 0};
        const int ready = m_system->Poll(&descriptor, 1, kPollTimeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            m_vanished = errno == ENODEV || m_vanished;
            break;
        }
        if (ready == 0)
            continue;
        // These events end the loop even if POLLIN is set as well, and count as the device having
        // vanished.
        if (descriptor.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            m_vanished = true;
            break;
        }
        if (!(descriptor.revents & POLLIN))
            continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (const int error = Ioctl(VIDIOC_DQBUF, &buffer)) {
            // EAGAIN: the frame was taken meanwhile; EIO: a driver's hiccup
            // that leaves streaming on.
            if ((error == EAGAIN || error == EIO) && ++failures < kLargestFailureRun)
                continue;
            break;
        }
        failures = 0;
        if (buffer.index >= m_buffers.size())
            break;
        const Buffer& mapped = m_buffers[buffer.index];
        // bytesused comes from the driver and is capped at the mapped length. The pointer is valid
        // only during the callback, because the buffer is queued for refilling right after it.
        if (mapped.address)
            callback(static_cast<const uint8_t*>(mapped.address), std::min<size_t>(buffer.bytesused, mapped.length),
                     buffer.flags);
        if (Ioctl(VIDIOC_QBUF, &buffer))
            break;
    }
    m_capturing = false;
}

// Walks the controls with V4L2_CTRL_FLAG_NEXT_CTRL, which asks for the next control above the
// given id. After V4L2_CID_BRIGHTNESS (0x00980900) the next query carries 0x80980900. Disabled
// controls and types other than integer, boolean and menus are left out. The guard ends the walk
// with a driver that never reports EINVAL.
int CV4l2Device::QueryControls(std::vector<V4l2Control>& controls)
{
    controls.clear();
    uint32_t id = V4L2_CTRL_FLAG_NEXT_CTRL;
    for (int guard = 0; guard < 4096; ++guard) {
        v4l2_queryctrl query{};
        query.id = id;
        const int error = Ioctl(VIDIOC_QUERYCTRL, &query);
        if (error == EINVAL)
            return 0;
        if (error)
            return error;
        // Advanced before the filter below, so that a skipped control is not asked for again.
        id = query.id | V4L2_CTRL_FLAG_NEXT_CTRL;
        if ((query.flags & V4L2_CTRL_FLAG_DISABLED) ||
            (query.type != V4L2_CTRL_TYPE_INTEGER && query.type != V4L2_CTRL_TYPE_BOOLEAN &&
             query.type != V4L2_CTRL_TYPE_MENU && query.type != V4L2_CTRL_TYPE_INTEGER_MENU))
            continue;
        V4l2Control control;
        control.id = query.id;
        control.type = query.type;
        control.name = FixedText(query.name);
        control.minimum = query.minimum;
        control.maximum = query.maximum;
        control.step = query.step;
        control.defaultValue = query.default_value;
        control.flags = query.flags;
        if (query.type == V4L2_CTRL_TYPE_MENU || query.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
            for (int32_t index = std::max(query.minimum, 0); index <= query.maximum && index < 256; ++index) {
                v4l2_querymenu item{};
                item.id = query.id;
                item.index = static_cast<uint32_t>(index);
                // Menus may have gaps: a refused index is skipped, and each entry keeps its own
                // index. With a range of 0 to 3 and index 1 refused, the menu holds 0, 2 and 3, so
                // position in the list is not the control's value.
                if (Ioctl(VIDIOC_QUERYMENU, &item) != 0)
                    continue;
                // The structure is packed: its fields are copied out first.
                uint8_t name[sizeof(item.name)];
                std::memcpy(name, item.name, sizeof(name));
                const long long value = item.value;
                control.menu.emplace_back(static_cast<uint32_t>(index), query.type == V4L2_CTRL_TYPE_MENU
                                                                            ? FixedText(name)
                                                                            : std::to_string(value));
            }
        }
        controls.push_back(std::move(control));
    }
    return 0;
}

int CV4l2Device::GetControl(uint32_t id, int32_t& value)
{
    v4l2_control control{id, 0};
    if (const int error = Ioctl(VIDIOC_G_CTRL, &control))
        return error;
    value = control.value;
    return 0;
}

// A driver may adjust the value to its range or step; the result is not passed back, so GetControl
// is needed to learn it.
int CV4l2Device::SetControl(uint32_t id, int32_t value)
{
    v4l2_control control{id, value};
    return Ioctl(VIDIOC_S_CTRL, &control);
}

// Each entry carries the tuner index that GetTuner and the frequency calls take; it means
// something only for inputs of tuner type. The bound of 256 ends the loop if EINVAL never comes.
int CV4l2Device::EnumInputs(std::vector<V4l2Input>& inputs)
{
    inputs.clear();
    for (uint32_t index = 0; index < 256; ++index) {
        v4l2_input input{};
        input.index = index;
        const int error = Ioctl(VIDIOC_ENUMINPUT, &input);
        if (error == EINVAL)
            return 0;
        if (error)
            return error;
        inputs.push_back({input.index, FixedText(input.name), input.type, input.tuner});
    }
    return 0;
}

int CV4l2Device::GetInput(uint32_t& index)
{
    int value = 0;
    if (const int error = Ioctl(VIDIOC_G_INPUT, &value))
        return error;
    index = static_cast<uint32_t>(value);
    return 0;
}

int CV4l2Device::SetInput(uint32_t index)
{
    int value = static_cast<int>(index);
    return Ioctl(VIDIOC_S_INPUT, &value);
}

// The range is in the same units as the frequency calls: 62.5 kHz unless the capability flags name
// a finer one. A rangelow of 800 is then 50 MHz.
int CV4l2Device::GetTuner(uint32_t index, V4l2Tuner& tuner)
{
    v4l2_tuner query{};
    query.index = index;
    if (const int error = Ioctl(VIDIOC_G_TUNER, &query))
        return error;
    tuner = {query.index, query.type, query.capability, query.rangelow, query.rangehigh};
    return 0;
}

int CV4l2Device::GetFrequency(uint32_t tuner, uint32_t& frequency)
{
    v4l2_frequency query{};
    query.tuner = tuner;
    if (const int error = Ioctl(VIDIOC_G_FREQUENCY, &query))
        return error;
    frequency = query.frequency;
    return 0;
}

// type has to match the tuner's own type as GetTuner reports it. The driver may settle on a nearby
// frequency, which GetFrequency reads back.
int CV4l2Device::SetFrequency(uint32_t tuner, uint32_t type, uint32_t frequency)
{
    v4l2_frequency query{};
    query.tuner = tuner;
    query.type = type;
    query.frequency = frequency;
    return Ioctl(VIDIOC_S_FREQUENCY, &query);
}

} // namespace WdmSdk
