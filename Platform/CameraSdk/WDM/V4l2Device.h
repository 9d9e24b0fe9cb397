#pragma once
// CV4l2Device: one Video4Linux2 capture node, opened through the process's
// seam (V4l2System.h): capabilities, formats and frame sizes, the format,
// memory-mapped buffers, streaming with a capture thread of its own, and the
// controls, inputs and tuner of the node. Operations return 0 or the errno of
// the call that failed.
//
// The capture thread waits for frames in poll with a bounded time-out, so that
// StopCapture always joins within one time-out and one frame callback. It
// ends by itself when the device vanishes (ENODEV, POLLERR).

#include "Platform/CameraSdk/WDM/V4l2FrameConverter.h"
#include "Platform/CameraSdk/WDM/V4l2System.h"
#include "Platform/CameraSdk/WDM/WdmSdkTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace WdmSdk {

// A capture device found by EnumerateCaptureDevices: its card name, its id
// (the /dev/v4l/by-id link that resolves to the node, else the by-path link,
// else the node itself) and its node.
struct V4l2DeviceInfo
{
    std::string name;
    std::string id;
    std::string node;
    bool operator==(const V4l2DeviceInfo&) const = default;
};

// Lists the nodes whose device capabilities hold single-planar capture and
// streaming (metadata and multi-planar-only nodes are left out). 0, or the
// errno when /dev cannot be read.
WDM_SDK_API int EnumerateCaptureDevices(std::vector<V4l2DeviceInfo>& devices);
// The node an id names (a link or a node path that exists now); empty when
// it names none.
WDM_SDK_API std::string ResolveDeviceId(const std::string& id);
// Whether capabilities allow capture: single-planar capture and streaming.
WDM_SDK_API bool IsCaptureNode(uint32_t capabilities, uint32_t deviceCaps);

struct V4l2FormatDescription
{
    uint32_t pixelFormat = 0;
    std::string description;
};

struct V4l2FrameSize
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const V4l2FrameSize&) const = default;
};

// The sizes a format is offered at: discrete sizes, or a stepwise range.
struct V4l2FrameSizes
{
    std::vector<V4l2FrameSize> discrete;
    bool stepwise = false;
    V4l2FrameSize minimum, maximum, step;
    bool Offers(uint32_t width, uint32_t height) const;
};

struct V4l2Control
{
    uint32_t id = 0;
    uint32_t type = 0;
    std::string name;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 1;
    int32_t defaultValue = 0;
    uint32_t flags = 0;
    // Menu entries: index and name (only those the driver names).
    std::vector<std::pair<uint32_t, std::string>> menu;
};

struct V4l2Input
{
    uint32_t index = 0;
    std::string name;
    uint32_t type = 0;
    uint32_t tuner = 0;
};

struct V4l2Tuner
{
    uint32_t index = 0;
    uint32_t type = 0;
    uint32_t capability = 0;
    uint32_t rangeLow = 0;
    uint32_t rangeHigh = 0;
};

class WDM_SDK_API CV4l2Device
{
public:
    // The frame callback: the mapped bytes of one filled buffer, valid during
    // the call, and the buffer's flags.
    using FrameCallback = std::function<void(const uint8_t* data, size_t bytesUsed, uint32_t flags)>;
    // How long one wait of the capture thread lasts at most.
    static constexpr int kPollTimeoutMs = 100;

    CV4l2Device() = default;
    ~CV4l2Device();
    CV4l2Device(const CV4l2Device&) = delete;
    CV4l2Device& operator=(const CV4l2Device&) = delete;

    // Opens the node (non-blocking); 0 or errno.
    int Open(const std::string& node);
    // Stops capture, releases the buffers and closes the node.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Node() const { return m_node; }

    // QUERYCAP; 0 or errno. The device capabilities are those of the node.
    int QueryCapabilities(std::string& card, uint32_t& capabilities, uint32_t& deviceCaps);
    int GetFormat(V4l2Format& format);
    // S_FMT; the format is replaced by what the driver chose.
    int SetFormat(V4l2Format& format);
    int EnumFormats(std::vector<V4l2FormatDescription>& formats);
    int EnumFrameSizes(uint32_t pixelFormat, V4l2FrameSizes& sizes);

    // REQBUFS for count buffers (the driver may grant fewer), QUERYBUF, mmap
    // and QBUF of each; 0 or errno, with nothing left allocated on failure.
    int AllocateBuffers(uint32_t count);
    // Unmaps the buffers and frees them in the driver.
    void ReleaseBuffers();
    size_t BufferCount() const { return m_buffers.size(); }

    // STREAMON, then the capture thread calls back for every filled buffer.
    int StartCapture(FrameCallback callback);
    // Joins the capture thread, then STREAMOFF; 0 or errno.
    int StopCapture();
    bool IsCapturing() const { return m_capturing; }
    // The device went away (ENODEV or POLLERR) since it was opened.
    bool HasVanished() const { return m_vanished; }

    int QueryControls(std::vector<V4l2Control>& controls);
    int GetControl(uint32_t id, int32_t& value);
    int SetControl(uint32_t id, int32_t value);

    int EnumInputs(std::vector<V4l2Input>& inputs);
    int GetInput(uint32_t& index);
    int SetInput(uint32_t index);

    int GetTuner(uint32_t index, V4l2Tuner& tuner);
    int GetFrequency(uint32_t tuner, uint32_t& frequency);
    int SetFrequency(uint32_t tuner, uint32_t type, uint32_t frequency);

private:
    struct Buffer
    {
        void* address = nullptr;
        size_t length = 0;
    };

    int Ioctl(unsigned long request, void* argument);
    void CaptureLoop(std::stop_token stop, FrameCallback callback);
    // Marks the device gone when the error says so.
    void NoteError(int error);

    std::shared_ptr<IV4l2System> m_system;
    int m_fd = -1;
    std::string m_node;
    std::vector<Buffer> m_buffers;
    bool m_streaming = false;
    std::atomic<bool> m_capturing = false;
    std::atomic<bool> m_vanished = false;
    std::jthread m_thread;
};

} // namespace WdmSdk
