#pragma once
// CFakeV4l2System: capture devices without hardware, beneath the system-call
// seam. Each fake device answers like a V4L2 driver: capabilities, formats and
// their sizes (a request is adjusted to the nearest size offered), the format
// with bytesperline and sizeimage, fewer buffers than asked for, mmap of its
// own memory, streaming with frames ready one period apart, bytesused and
// buffer flags, inputs, a tuner and controls. Tests give the frames' bytes,
// make any call fail with an errno, and unplug a device, which then answers
// ENODEV and POLLERR as a vanished one does.

#include "Platform/CameraSdk/WDM/V4l2System.h"
#include "Platform/CameraSdk/WDM/WdmSdkTypes.h"

#include <linux/videodev2.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace WdmSdk {

struct FakeV4l2FormatOffer
{
    FakeV4l2FormatOffer() = default;
    FakeV4l2FormatOffer(uint32_t format, std::vector<std::pair<uint32_t, uint32_t>> offered)
        : pixelFormat(format), sizes(std::move(offered))
    {
    }

    uint32_t pixelFormat = V4L2_PIX_FMT_YUYV;
    std::vector<std::pair<uint32_t, uint32_t>> sizes = {{64, 48}};
    // Offered as a stepwise range instead (minimum, maximum, step).
    std::optional<v4l2_frmsize_stepwise> stepwise;
};

struct FakeV4l2ControlDescription
{
    FakeV4l2ControlDescription() = default;
    FakeV4l2ControlDescription(uint32_t control, uint32_t kind, std::string label, int32_t low, int32_t high,
                               int32_t stepBy, int32_t initial, std::vector<std::string> entries = {})
        : id(control), type(kind), name(std::move(label)), minimum(low), maximum(high), step(stepBy),
          defaultValue(initial), menu(std::move(entries))
    {
    }

    uint32_t id = V4L2_CID_BRIGHTNESS;
    uint32_t type = V4L2_CTRL_TYPE_INTEGER;
    std::string name = "Brightness";
    int32_t minimum = 0;
    int32_t maximum = 255;
    int32_t step = 1;
    int32_t defaultValue = 128;
    std::vector<std::string> menu;
    uint32_t flags = 0;
};

struct FakeV4l2InputDescription
{
    FakeV4l2InputDescription() = default;
    FakeV4l2InputDescription(std::string label, uint32_t kind = V4L2_INPUT_TYPE_CAMERA)
        : name(std::move(label)), type(kind)
    {
    }

    std::string name = "Camera 1";
    uint32_t type = V4L2_INPUT_TYPE_CAMERA;
};

struct FakeV4l2DeviceDescription
{
    std::string node = "/dev/video0";
    std::string card = "Fake Camera";
    // Link names in /dev/v4l/by-id and /dev/v4l/by-path; empty: none.
    std::string byId;
    std::string byPath;
    uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::vector<FakeV4l2FormatOffer> formats = {FakeV4l2FormatOffer{}};
    // The format current when the device appears: the first offer's first size.
    // Bytes added to each row beyond its pixels.
    uint32_t rowPadding = 0;
    // Bytes added to each buffer beyond sizeimage.
    uint32_t bufferSlack = 0;
    // The most buffers REQBUFS grants.
    uint32_t maxBuffers = 3;
    std::vector<FakeV4l2ControlDescription> controls;
    std::vector<FakeV4l2InputDescription> inputs = {FakeV4l2InputDescription{}};
    // The tuner of the tuner inputs: its range and start frequency.
    uint32_t tunerLow = 800;
    uint32_t tunerHigh = 14000;
    uint32_t frequency = 1000;
    std::chrono::milliseconds framePeriod{2};
};

// One frame's content and the flags of the buffer that carries it.
struct FakeV4l2Frame
{
    std::vector<uint8_t> bytes;
    uint32_t flags = 0;
};

// The calls a test can make fail.
enum class FakeV4l2Call
{
    Open,
    QueryCap,
    EnumFormat,
    GetFormat,
    SetFormat,
    RequestBuffers,
    QueryBuffer,
    Mmap,
    QueueBuffer,
    DequeueBuffer,
    StreamOn,
    StreamOff,
    Poll,
    SetControl,
    SetInput,
    SetFrequency,
};

class WDM_SDK_API CFakeV4l2System : public IV4l2System
{
public:
    CFakeV4l2System();
    ~CFakeV4l2System() override;

    void AddDevice(const FakeV4l2DeviceDescription& description);
    // The device vanishes: it leaves the listing and every open descriptor
    // answers ENODEV (poll: POLLERR | POLLHUP); close and munmap still work.
    void Unplug(const std::string& node);
    // /dev cannot be read (errno EACCES).
    void SetDevUnreadable(bool unreadable);

    // The frame every buffer carries from now on; none: no frame comes.
    // Without one, frames of uncompressed formats are filled with 0x80.
    void SetFrame(const std::string& node, std::optional<FakeV4l2Frame> frame);
    // Frames that come first, in order, before the standing frame.
    void QueueFrames(const std::string& node, std::vector<FakeV4l2Frame> frames);
    // The format answers of G_FMT and S_FMT, taken as they stand (a driver
    // that reports nonsense); none: back to the driver's own answers.
    void OverrideFormat(const std::string& node, std::optional<v4l2_pix_format> format);
    // The call fails with that errno, times times (-1: always).
    void FailCall(const std::string& node, FakeV4l2Call call, int error, int times = -1);

    // What the driver holds now.
    v4l2_pix_format CurrentFormat(const std::string& node);
    // The sizes S_FMT was asked for, in order.
    std::vector<std::pair<uint32_t, uint32_t>> SetFormatRequests(const std::string& node);
    std::vector<uint32_t> SetFormatPixelFormats(const std::string& node);
    bool IsStreaming(const std::string& node);
    int OpenDescriptors(const std::string& node);
    // Buffers the driver holds (REQBUFS) and how many of them are mapped.
    size_t AllocatedBuffers(const std::string& node);
    size_t MappedBuffers(const std::string& node);
    // Frames handed out by DQBUF, and buffers queued again after one was.
    int FramesDelivered(const std::string& node);
    int BuffersRequeued(const std::string& node);
    int32_t ControlValue(const std::string& node, uint32_t id);
    uint32_t CurrentInput(const std::string& node);
    uint32_t Frequency(const std::string& node);

    bool ListNodes(std::vector<std::string>& nodes) override;
    std::vector<V4l2Link> ListLinks(const std::string& folder) override;
    int Open(const std::string& path) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    void* Mmap(size_t length, int fd, off_t offset) override;
    int Munmap(void* address, size_t length) override;
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;

private:
    struct Device;
    Device* Find(const std::string& node);
    Device& Get(const std::string& node);
    Device* DeviceOf(int fd);
    // True (errno set) when a scripted failure of that call is due.
    bool Fails(Device& device, FakeV4l2Call call);
    void Adjust(Device& device, v4l2_pix_format& format);
    bool FrameReady(Device& device) const;
    int DoIoctl(Device& device, unsigned long request, void* argument);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, std::unique_ptr<Device>> m_devices;
    // Vanished devices, kept for the descriptors and mappings still on them.
    std::vector<std::unique_ptr<Device>> m_gone;
    std::map<int, Device*> m_descriptors;
    int m_nextDescriptor = 1000;
    bool m_devUnreadable = false;
};

// Installs a fresh fake as the process's seam and returns it.
WDM_SDK_API CFakeV4l2System& UseFakeV4l2System();
// Puts the system's own seam back.
WDM_SDK_API void UseRealV4l2System();

} // namespace WdmSdk
