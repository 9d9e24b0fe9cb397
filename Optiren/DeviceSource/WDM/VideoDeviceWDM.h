#pragma once
// CVideoDeviceWDM: the camera family of every video capture device of the
// system, through Video4Linux2 (Platform/CameraSdk/WDM). It lists the capture
// nodes, opens one by its device id (its /dev/v4l/by-id link, else its by-path
// link, else the node) and builds a capture chain for it: a format the frames
// can be converted from, memory-mapped buffers, and, while it runs, a capture
// thread whose CFgSampleGrabber converts every frame into the frame buffer.
// The frame size is asked for at Open from the property archive ("Width",
// "Height") and stored at Close; the archive is named after the device id
// with the characters file names forbid replaced by character references.
//
// Frames are 24-bit BGR rows padded to 4 bytes, bottom row first.
//
// Open, Close, setup and starting and stopping run on the GUI thread; the
// geometry changes only while the capture thread is stopped and the buffers
// are released, and is reported to the manager after the device lock is let
// go. Messages 3001-3020 and the setup entries' names come from the manager's
// language library only: without one nothing is shown and entries have
// empty names.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDeviceBase.h"
#include "Platform/CameraSdk/WDM/V4l2Device.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CFgSampleGrabber;

class OPTIREN_API CVideoDeviceWDM : public CVideoDeviceBase
{
public:
    static constexpr wchar_t kModuleName[] = L"WDM";
    static constexpr int kDeviceType = 1;
    static constexpr int kBitsPerPixel = 24;
    // Setup entries: the id handed to SetupDevice is also its bit in the
    // available pages. The preview pin and the second crossbar are never
    // offered: a capture node has no preview pin and one input selector.
    static constexpr uint32_t kCaptureFilter = 0x1;
    static constexpr uint32_t kCapturePin = 0x10;
    static constexpr uint32_t kPreviewPin = 0x100;
    static constexpr uint32_t kCrossBar = 0x1000;
    static constexpr uint32_t kCrossBar2 = 0x10000;
    static constexpr uint32_t kTvTuner = 0x100000;
    // Buffers asked of the driver; it may grant fewer.
    static constexpr uint32_t kRequestedBuffers = 4;
    // The longest device id kept, in characters.
    static constexpr size_t kLongestDeviceId = 1023;

    CVideoDeviceWDM();
    ~CVideoDeviceWDM() override;

    // Opens the device of that id and runs it; 1 when the capture chain was
    // built. An id naming no device: 0, silently.
    int Open(int reserved, const wchar_t* deviceId, int order) override;
    // Stops, releases everything, frees the frame buffer and stores the
    // property archive (the connected "Width" and "Height"). Returns 1.
    int Close(int reserved) override;
    // Appends one record per capture device; returns their number.
    int EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list) override;
    // Shows the setup of one entry (ids above); returns 1.
    int SetupDevice(uint32_t setupId) override;
    // Run and stop the capture chain.
    int StartGrab() override;
    int StopGrab() override;

    const std::vector<std::wstring>& GetDeviceNames() const { return m_deviceNames; }
    const std::vector<std::wstring>& GetDeviceIds() const { return m_deviceIds; }
    int GetDeviceCount() const { return m_nDeviceCount; }
    // The property archive's name; empty while closed.
    const std::wstring& GetArchiveName() const { return m_strArchiveName; }
    uint32_t GetAvailablePages() const { return m_nAvailablePages; }
    int IsBuilt() const { return m_bBuilt; }
    int IsRunning() const { return m_bRunning; }
    // The pixel format (fourcc) the frames arrive in.
    uint32_t GetConnectedSubtype() const { return m_nConnectedSubtype; }
    // The format the chain was built with.
    const WdmSdk::V4l2Format& GetConnectedFormat() const { return m_format; }
    WdmSdk::CV4l2Device& GetCaptureDevice() { return m_capture; }

    // The archive name of a device id.
    static std::wstring ArchiveNameOf(const std::wstring& deviceId);

private:
    friend class CFgSampleGrabber;

    bool SetupCaptureFilters(const std::string& node);
    bool BuildRender();
    void TearDownRender();
    int RunGraph();
    int StopGraph();
    void ReleaseAll();
    // The format to build with: the stored size in a convertible format
    // offered at that size, else the current format (or, when it cannot be
    // converted, the first convertible format at the current size).
    std::optional<WdmSdk::V4l2Format> ChooseFormat();
    void BuildSetupEntries();
    // The capture pin's setup: stop, tear down, the format page, rebuild, run.
    void SetupCapturePin();
    // Message id with "%x" filled with the error code, in the library's box;
    // nothing without a manager or a language library.
    void ShowMessage(int id, int error = 0);
    // The text of a string id from the manager's language library; empty
    // without one.
    std::wstring LanguageString(int id);

    std::vector<std::wstring> m_deviceNames;
    std::vector<std::wstring> m_deviceIds;
    int m_nDeviceCount = 0;
    // The device id of the open device (the current moniker); empty when none.
    std::wstring m_strCurrentId;
    WdmSdk::CV4l2Device m_capture;
    uint32_t m_nInputCount = 0;
    WdmSdk::V4l2Format m_format;
    uint32_t m_nConnectedSubtype = 0;
    int m_bBuilt = 0;
    int m_bRunning = 0;
    uint32_t m_nAvailablePages = 0;
    std::wstring m_strArchiveName;
    std::unique_ptr<CFgSampleGrabber> m_pGrabber;
    // The producer converts into this buffer, which no reader sees, and swaps
    // it with the frame buffer under the device lock: a frame refused half way
    // never shows, and the lock is held only for the swap.
    std::unique_ptr<uint8_t[]> m_pBackBuffer;
};
