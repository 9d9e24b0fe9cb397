/*
 * Takes one capture device through the states closed, open, built and running. Open resolves the
 * id, loads the stored size and, for another id or a closed device, goes through
 * SetupCaptureFilters, BuildRender and RunGraph; the way back is StopGraph, TearDownRender,
 * ReleaseAll. m_bBuilt and m_bRunning guard these steps, so building, running or stopping twice
 * has no further effect. While running, the capture thread passes its buffers to m_pGrabber, which
 * shares the format and both frame buffers with this class. The setup pages work on the same
 * m_capture, and a format change takes the chain down and builds it again.
 */
#include "Optiren/DeviceSource/WDM/VideoDeviceWDM.h"

#include "Optiren/CameraFileNames.h"
#include "Optiren/DeviceSource/WDM/FgSampleGrabber.h"
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMCrossbarPage.h"
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMFilterPage.h"
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMPinPage.h"
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMTunerPage.h"
#include "Optiren/OptirenManagerDummy.h"
#include "Optiren/OptirenResource.h"
#include "Optiren/SourceErrorBox.h"
#include "Optiren/VideoDevicePropertySheet.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/ScopedResourceModule.h"

#include <linux/videodev2.h>

#include <QApplication>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Messages of the family (string ids of the manager's language library).
constexpr int kCannotCreateCaptureFilter = 3002;
constexpr int kCannotFindStreamConfig = 3006;
constexpr int kCannotRenderStream = 3014;
constexpr int kCannotRunGraph = 3018;
constexpr int kCannotStopGraph = 3019;
constexpr int kCannotCreateEnumerator = 3020;
// Names of the setup entries.
constexpr int kCaptureFilterName = 3021;
constexpr int kCapturePinName = 3022;
constexpr int kCrossBarName = 3024;
constexpr int kTvTunerName = 3026;
// A message is at most this many characters.
constexpr size_t kLongestMessage = 2046;
// Where the setup pages appear.
constexpr int kPageLeft = 30;
constexpr int kPageTop = 30;

// Device texts are UTF-8, or byte by byte when they are not.
std::wstring Widen(const std::string& text)
{
    try {
        return KyText::FromUtf8(text);
    } catch (const KyText::ConversionError&) {
        return KyText::Widen(text);
    }
}

// The way back from Widen for a device id, but without its byte-by-byte fallback: text that has no
// UTF-8 form becomes empty.
std::string Narrow(const std::wstring& text)
{
    try {
        return KyText::ToUtf8(text);
    } catch (const KyText::ConversionError&) {
        return {};
    }
}

// Whether the driver's format can fill the frame buffer form: a size, within
// the device base's frame limit, rows long enough for their pixels.
bool IsUsableGeometry(const WdmSdk::V4l2Format& format)
{
    // The width limit keeps three bytes per pixel within an int: 715827882 * 3 is 2147483646, one
    // below INT_MAX.
    if (format.width == 0 || format.height == 0 || format.width > INT_MAX / 3 || format.height > INT_MAX)
        return false;
    if (!WdmSdk::IsConvertibleSize(format.pixelFormat, format.width, format.height))
        return false;
    // The limit is checked on the padded row, in 64 bits so that the product cannot wrap. A width
    // of 638 takes 1914 bytes, padded to 1916.
    const uint64_t stride = static_cast<uint64_t>(OptirenRowStride(static_cast<int>(format.width), 24));
    if (stride * format.height > CVideoDeviceBase::kLargestFrame)
        return false;
    // Compressed frames have no fixed row length, so only uncompressed formats must prove that a
    // row holds its pixels.
    return WdmSdk::IsCompressedFormat(format.pixelFormat) ||
           format.bytesPerLine >= WdmSdk::MinimumBytesPerLine(format.pixelFormat, format.width);
}

} // namespace

CVideoDeviceWDM::CVideoDeviceWDM() : m_pGrabber(std::make_unique<CFgSampleGrabber>(*this))
{
    m_strModuleName = kModuleName;
    m_nDeviceType = kDeviceType;
}

CVideoDeviceWDM::~CVideoDeviceWDM()
{
    // The capture thread calls into m_pGrabber and the buffers, so it has to be stopped before the
    // members are destroyed.
    Close(0);
}

std::wstring CVideoDeviceWDM::ArchiveNameOf(const std::wstring& deviceId)
{
    return CameraFileNames::Escape(deviceId);
}

std::wstring CVideoDeviceWDM::LanguageString(int id)
{
    COptirenManagerDummy* manager = GetManager();
    const ScopedResourceModule* language = manager ? manager->GetResourceInnstance() : nullptr;
    return language ? language->String(std::to_wstring(id)) : std::wstring();
}

void CVideoDeviceWDM::ShowMessage(int id, int error)
{
    COptirenManagerDummy* manager = GetManager();
    const ScopedResourceModule* language = manager ? manager->GetResourceInnstance() : nullptr;
    if (!language)
        return;
    std::wstring text = language->String(std::to_wstring(id));
    // Only "%x" is filled in: the text is data, never a format of its own.
    const std::wstring code = KyText::FormatW(L"%x", static_cast<unsigned>(error));
    // The search resumes behind the inserted digits, so each "%x" is replaced once. Error 22
    // appears as 16, being hexadecimal.
    for (size_t at = text.find(L"%x"); at != std::wstring::npos; at = text.find(L"%x", at + code.size()))
        text.replace(at, 2, code);
    if (text.size() > kLongestMessage)
        text.resize(kLongestMessage);
    ShowSourceErrorBox(ActiveSourceWindow(), text, QApplication::applicationName().toStdWString());
}

int CVideoDeviceWDM::EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list)
{
    // The cached lists are emptied before the enumeration, so after a failure they are empty and
    // the count is 0. The caller's list is only appended to, and a failure leaves it as it was.
    m_deviceNames.clear();
    m_deviceIds.clear();
    m_nDeviceCount = 0;
    std::vector<WdmSdk::V4l2DeviceInfo> devices;
    if (const int error = WdmSdk::EnumerateCaptureDevices(devices)) {
        ShowMessage(kCannotCreateEnumerator, error);
        return 0;
    }
    for (const WdmSdk::V4l2DeviceInfo& device : devices) {
        std::wstring id = Widen(device.id);
        if (id.size() > kLongestDeviceId)
            id.resize(kLongestDeviceId);
        m_deviceNames.push_back(Widen(device.name));
        m_deviceIds.push_back(id);
        list.push_back({kModuleName, kDeviceType, m_deviceNames.back(), id, 0});
    }
    m_nDeviceCount = static_cast<int>(m_deviceNames.size());
    return m_nDeviceCount;
}

int CVideoDeviceWDM::Open(int, const wchar_t* deviceId, int)
{
    if (!deviceId)
        return 0;
    const std::wstring id = deviceId;
    // Resolved before any member changes, so an unknown id leaves a device that is already open
    // running as it was.
    const std::string node = WdmSdk::ResolveDeviceId(Narrow(id));
    // An id that names no device: nothing is opened, read or written.
    if (node.empty())
        return 0;
    m_strArchiveName = ArchiveNameOf(id);
    // Only this device's stored size counts, not one an earlier id left.
    m_properties.RemoveAll();
    LoadProperties(m_strArchiveName.c_str());

    // The same id on an open device keeps its chain and only makes sure that it runs. Anything
    // else is taken down first, in the order thread, buffers, device.
    if (id != m_strCurrentId || !m_capture.IsOpen()) {
        StopGraph();
        TearDownRender();
        ReleaseAll();
        m_strCurrentId = id;
        if (SetupCaptureFilters(node))
            BuildRender();
    }
    if (m_bBuilt)
        RunGraph();
    // The result tells whether the chain was built, not whether it runs: when RunGraph fails on a
    // built chain, its message is shown and Open still returns 1.
    m_bOpened = m_bBuilt;
    return m_bBuilt;
}

bool CVideoDeviceWDM::SetupCaptureFilters(const std::string& node)
{
    if (const int error = m_capture.Open(node)) {
        ShowMessage(kCannotCreateCaptureFilter, error);
        return false;
    }
    std::string card;
    uint32_t capabilities = 0, deviceCaps = 0;
    int error = m_capture.QueryCapabilities(card, capabilities, deviceCaps);
    // A node that answers but cannot capture is given an error code here, so it shares the message
    // and the closing below with a failed query.
    if (!error && !WdmSdk::IsCaptureNode(capabilities, deviceCaps))
        error = ENOTTY;
    if (error) {
        ShowMessage(kCannotCreateCaptureFilter, error);
        m_capture.Close();
        return false;
    }
    // Only a probe that the node has a video format at all; the value is dropped and ChooseFormat
    // reads it again.
    WdmSdk::V4l2Format current;
    if (const int formatError = m_capture.GetFormat(current)) {
        ShowMessage(kCannotFindStreamConfig, formatError);
        m_capture.Close();
        return false;
    }
    std::vector<WdmSdk::V4l2Input> inputs;
    m_capture.EnumInputs(inputs);
    m_nInputCount = static_cast<uint32_t>(inputs.size());
    return true;
}

std::optional<WdmSdk::V4l2Format> CVideoDeviceWDM::ChooseFormat()
{
    WdmSdk::V4l2Format current;
    m_capture.GetFormat(current);
    std::vector<WdmSdk::V4l2FormatDescription> offered;
    m_capture.EnumFormats(offered);
    std::vector<uint32_t> convertible;
    // The current format goes first and is left out of the loop below, so it is preferred and
    // appears once. The others keep the driver's order.
    if (WdmSdk::IsConvertibleFormat(current.pixelFormat))
        convertible.push_back(current.pixelFormat);
    for (const auto& format : offered) {
        if (WdmSdk::IsConvertibleFormat(format.pixelFormat) && format.pixelFormat != current.pixelFormat)
            convertible.push_back(format.pixelFormat);
    }
    if (convertible.empty())
        return std::nullopt;

    double width = 0, height = 0;
    // The archive holds doubles, and converting one outside the range of uint32_t is undefined, so
    // the range is checked before the casts. A NaN fails the comparisons too and leads to the
    // fallback.
    if (m_properties.Lookup(L"Width", width) && m_properties.Lookup(L"Height", height) && width >= 1 &&
        height >= 1 && width <= UINT32_MAX && height <= UINT32_MAX) {
        const auto w = static_cast<uint32_t>(width);
        const auto h = static_cast<uint32_t>(height);
        // The stored size outranks the pixel format: with 1280 x 720 stored, a current format that
        // lacks this size is passed over for the next convertible one that offers it.
        for (const uint32_t pixelFormat : convertible) {
            WdmSdk::V4l2FrameSizes sizes;
            if (m_capture.EnumFrameSizes(pixelFormat, sizes) == 0 && sizes.Offers(w, h))
                return WdmSdk::V4l2Format{pixelFormat, w, h, 0, 0};
        }
    }
    return WdmSdk::V4l2Format{convertible.front(), current.width, current.height, 0, 0};
}

// Negotiates a format, gets the driver's buffers, then allocates the two frame buffers. m_bBuilt
// is set only at the end, so a failure at any step leaves the chain unbuilt while the device stays
// open.
bool CVideoDeviceWDM::BuildRender()
{
    if (m_bBuilt)
        return true;
    if (m_bRunning || !m_capture.IsOpen())
        return false;
    std::optional<WdmSdk::V4l2Format> chosen = ChooseFormat();
    if (!chosen) {
        ShowMessage(kCannotRenderStream);
        return false;
    }
    WdmSdk::V4l2Format format = *chosen;
    // SetFormat may change its argument to what the driver accepts, so the pixel format and the
    // geometry are checked after it, not on the request.
    if (const int error = m_capture.SetFormat(format)) {
        ShowMessage(kCannotFindStreamConfig, error);
        return false;
    }
    if (!WdmSdk::IsConvertibleFormat(format.pixelFormat)) {
        ShowMessage(kCannotRenderStream);
        return false;
    }
    if (!IsUsableGeometry(format)) {
        ShowMessage(kCannotFindStreamConfig, EINVAL);
        return false;
    }
    if (m_capture.AllocateBuffers(kRequestedBuffers) != 0) {
        ShowMessage(kCannotRenderStream);
        return false;
    }

    m_format = format;
    m_nConnectedSubtype = format.pixelFormat;
    m_properties.SetAt(L"Width", format.width);
    m_properties.SetAt(L"Height", format.height);
    bool allocated = false;
    {
        // Readers share the frame buffer and its geometry, so both change under one lock and no
        // reader sees a new size with an old buffer.
        std::unique_lock lock(m_mutex);
        m_nBPP = kBitsPerPixel;
        m_nWidth = static_cast<int>(format.width);
        m_nHeight = static_cast<int>(format.height);
        m_pBackBuffer.reset();
        // The order matters: the back buffer takes its size from m_frameBufferSize, which belongs
        // to the frame buffer just allocated. BufferCB swaps the two, so they must be equally
        // large.
        if (AllocateZeroedFrameBuffer()) {
            m_pBackBuffer.reset(new (std::nothrow) uint8_t[m_frameBufferSize]());
            allocated = m_pBackBuffer != nullptr;
        }
        // One buffer without the other is of no use: the frame buffer is freed again and the size
        // goes back to 0 x 0.
        if (!allocated) {
            FreeFrameBuffer();
            m_nWidth = 0;
            m_nHeight = 0;
        }
    }
    // Handled outside the block so that the message box does not hold up readers waiting for the
    // device lock.
    if (!allocated) {
        m_capture.ReleaseBuffers();
        ShowMessage(kCannotRenderStream);
        return false;
    }
    // The manager's lock comes before the device lock, never after it.
    if (COptirenManagerDummy* manager = GetManager())
        manager->NotifyFormatChange();
    m_bBuilt = 1;
    BuildSetupEntries();
    return true;
}

// Starts from nothing on each call, so it can run again after an input change. A device with
// controls, two inputs and a tuner on the current one gives 0x1 + 0x10 + 0x1000 + 0x100000 =
// 0x101011.
void CVideoDeviceWDM::BuildSetupEntries()
{
    m_setupProps.clear();
    m_nAvailablePages = 0;
    auto offer = [this](uint32_t id, int nameId) {
        m_setupProps.push_back({LanguageString(nameId), id});
        m_nAvailablePages |= id;
    };
    std::vector<WdmSdk::V4l2Control> controls;
    if (m_capture.QueryControls(controls) == 0 && !controls.empty())
        offer(kCaptureFilter, kCaptureFilterName);
    offer(kCapturePin, kCapturePinName);
    std::vector<WdmSdk::V4l2Input> inputs;
    m_capture.EnumInputs(inputs);
    m_nInputCount = static_cast<uint32_t>(inputs.size());
    // A single input leaves nothing to choose.
    if (inputs.size() > 1)
        offer(kCrossBar, kCrossBarName);
    uint32_t current = 0;
    if (m_capture.GetInput(current) == 0 && current < inputs.size() && inputs[current].type == V4L2_INPUT_TYPE_TUNER)
        offer(kTvTuner, kTvTunerName);
}

// The graph must be stopped before this, because the capture thread reads the buffers released
// here. The frame buffer is kept, so the last picture stays readable until a rebuild or Close.
void CVideoDeviceWDM::TearDownRender()
{
    m_capture.ReleaseBuffers();
    m_bBuilt = 0;
}

int CVideoDeviceWDM::RunGraph()
{
    if (m_bRunning)
        return 1;
    if (!m_bBuilt)
        return 0;
    // The callback runs on the capture thread. The result of BufferCB is ignored, so a dropped
    // frame does not end the capture.
    const int error =
        m_capture.StartCapture([this](const uint8_t* data, size_t size, uint32_t flags) {
            m_pGrabber->BufferCB(data, size, flags);
        });
    if (error) {
        // Undoes whatever part of the start had succeeded; m_bRunning is still 0, so StopGraph
        // would return without doing this.
        m_capture.StopCapture();
        ShowMessage(kCannotRunGraph, error);
        return 0;
    }
    m_bRunning = 1;
    return 1;
}

// Returns 1 only when a running capture stopped without an error; 0 also means that nothing was
// running.
int CVideoDeviceWDM::StopGraph()
{
    if (!m_bRunning)
        return 0;
    const int error = m_capture.StopCapture();
    // Cleared even when the stop reports an error, so that closing or rebuilding can go on. The
    // event is reset after the stop, since a frame arriving before it would set the event again.
    m_bRunning = 0;
    m_frameEvent.Reset();
    if (error) {
        // A device that went away is stopped by its going.
        if (error != ENODEV && !m_capture.HasVanished())
            ShowMessage(kCannotStopGraph, error);
        return 0;
    }
    return 1;
}

void CVideoDeviceWDM::ReleaseAll()
{
    m_capture.Close();
    m_nInputCount = 0;
}

int CVideoDeviceWDM::Close(int)
{
    StopGraph();
    TearDownRender();
    ReleaseAll();
    m_strCurrentId.clear();
    {
        std::unique_lock lock(m_mutex);
        FreeFrameBuffer();
        m_pBackBuffer.reset();
    }
    // The name is empty after the first Close, so a second one, such as the destructor's, stores
    // nothing.
    if (!m_strArchiveName.empty())
        SaveProperties(m_strArchiveName.c_str());
    m_strArchiveName.clear();
    m_bOpened = 0;
    return 1;
}

int CVideoDeviceWDM::StartGrab()
{
    return RunGraph();
}

int CVideoDeviceWDM::StopGrab()
{
    return StopGraph();
}

void CVideoDeviceWDM::SetupCapturePin()
{
    // V4L2 drivers refuse a new format while buffers are allocated, so stopping alone is not
    // enough.
    StopGraph();
    TearDownRender();
    CVideoDevicePropertySheet sheet(ActiveSourceWindow());
    sheet.move(kPageLeft, kPageTop);
    auto* page = new CVideoDeviceWDMPinPage(m_capture, m_format);
    sheet.AddPage(page);
    if (sheet.exec() == QDialog::Accepted) {
        WdmSdk::V4l2Format chosen = page->SelectedFormat();
        if (const int error = m_capture.SetFormat(chosen)) {
            ShowMessage(kCannotFindStreamConfig, error);
        } else {
            // The rebuild asks for the size the driver took, in its format.
            m_properties.SetAt(L"Width", chosen.width);
            m_properties.SetAt(L"Height", chosen.height);
        }
    }
    // Needed after a cancel as well, since the chain is already down; the stored size then brings
    // the former one back. After an accepted choice its pixel format is the current one, which
    // ChooseFormat tries first. If the rebuild fails, RunGraph does nothing.
    BuildRender();
    RunGraph();
}

int CVideoDeviceWDM::SetupDevice(uint32_t setupId)
{
    if (!m_capture.IsOpen())
        return 1;
    COptirenManagerDummy* manager = GetManager();
    ScopedResourceHandle resource(manager ? manager->GetResourceInnstance() : nullptr);
    // Comes before the test of the available pages, so the format page can be reached even when no
    // chain could be built and no entries were listed.
    if (setupId == kCapturePin) {
        SetupCapturePin();
        return 1;
    }
    if (!(m_nAvailablePages & setupId))
        return 1;
    CVideoDevicePropertySheet sheet(ActiveSourceWindow());
    sheet.move(kPageLeft, kPageTop);
    switch (setupId) {
    case kCaptureFilter:
        sheet.AddPage(new CVideoDeviceWDMFilterPage(m_capture));
        break;
    case kCrossBar:
        sheet.AddPage(new CVideoDeviceWDMCrossbarPage(m_capture));
        break;
    case kTvTuner: {
        uint32_t current = 0;
        std::vector<WdmSdk::V4l2Input> inputs;
        m_capture.GetInput(current);
        m_capture.EnumInputs(inputs);
        // An input index outside the list falls back to tuner 0.
        sheet.AddPage(new CVideoDeviceWDMTunerPage(m_capture, current < inputs.size() ? inputs[current].tuner : 0));
        break;
    }
    default:
        return 1;
    }
    sheet.exec();
    // A new input may bring a tuner, or take it away.
    if (setupId == kCrossBar)
        BuildSetupEntries();
    return 1;
}
