/*
 * Drives a camera through the Toupcam SDK in pull mode. Open loads the camera's saved settings,
 * completes and pushes them, then starts grabbing; from then on the SDK's thread calls OnSdkEvent,
 * which pulls live frames and stills into two buffers and signals an event for each. m_mutex
 * guards the live buffer and m_snapMutex the still buffer. Work that touches windows is queued to
 * Qt threads instead of being done in the callback. A still takes two calls, Snap to ask for it
 * and GetSnapFrame to wait and copy it. The handle is exchanged for null before it is closed by
 * Close or OnDisconnected, so only one of them closes it.
 */
#include "Optiren/DeviceSource/Quilla/VideoDeviceQuilla.h"

#include "Optiren/CameraFileNames.h"
#include "Optiren/DeviceSource/Quilla/VideoDeviceQuillaSetup.h"
#include "Optiren/OptirenManager.h"
#include "Optiren/OptirenResource.h"
#include "Optiren/SourceErrorBox.h"
#include "Platform/Text/KyText.h"

#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <new>

namespace {

constexpr int kBitsPerPixel = 24;

struct DisplayName
{
    // Compared with the upper-cased model name as a whole.
    const wchar_t* model; // upper case
    const wchar_t* name;
};

constexpr DisplayName kExactDisplayNames[] = {
    {L"UCMOS03100KPA", L"Quilla 3.0"},
    {L"ICMOS03100KPA", L"Quilla 3.1"},
};
// Looked for anywhere in the model name, unlike the exact names above, so that names with
// additions match too.
constexpr wchar_t kLargeModel[] = L"U3CMOS18000KPA";
constexpr wchar_t kUsb2Mark[] = L"2.0";
constexpr wchar_t kLargeName[] = L"Quilla 18.0";
constexpr wchar_t kLargeUsb2Name[] = L"Quilla 18.0 (USB 2.0)";

// How a stored value becomes the SDK call's argument.
enum class Argument
{
    Unsigned,      // truncated to unsigned
    UnsignedShort, // truncated to unsigned short
    Int,           // truncated to int
    Flag,          // compared with 0 or 1
};

struct StoredKey
{
    const wchar_t* key;
    Argument argument;
};

// The property map's keys, in the order they are pushed.
constexpr StoredKey kStoredKeys[] = {
    {CVideoDeviceQuilla::kResolutionLive, Argument::Unsigned},
    {CVideoDeviceQuilla::kResolutionSnap, Argument::Unsigned},
    {CVideoDeviceQuilla::kChrome, Argument::Flag},
    {CVideoDeviceQuilla::kHFlip, Argument::Flag},
    {CVideoDeviceQuilla::kVFlip, Argument::Flag},
    {CVideoDeviceQuilla::kFrameSpeed, Argument::UnsignedShort},
    {CVideoDeviceQuilla::kHue, Argument::Int},
    {CVideoDeviceQuilla::kSaturation, Argument::Int},
    {CVideoDeviceQuilla::kBrightness, Argument::Int},
    {CVideoDeviceQuilla::kContrast, Argument::Int},
    {CVideoDeviceQuilla::kGamma, Argument::Int},
    {CVideoDeviceQuilla::kWbTemp, Argument::Int},
    {CVideoDeviceQuilla::kWbTint, Argument::Int},
    {CVideoDeviceQuilla::kAutoExposure, Argument::Flag},
    {CVideoDeviceQuilla::kExposureTime, Argument::Unsigned},
    {CVideoDeviceQuilla::kExposureGain, Argument::UnsignedShort},
};

// Whether a stored value converts to the argument without undefined
// behaviour: finite, and after truncation within the argument's type.
bool IsUsable(double value, Argument argument)
{
    if (!std::isfinite(value))
        return false;
    // The range is tested on the truncated value because that is what the cast yields: 65535.9
    // becomes 65535 and fits an unsigned short, 65536 does not, and -0.5 becomes zero and passes
    // as unsigned.
    const double whole = std::trunc(value);
    switch (argument) {
    case Argument::Unsigned:
        return whole >= 0 && whole <= std::numeric_limits<unsigned>::max();
    case Argument::UnsignedShort:
        return whole >= 0 && whole <= std::numeric_limits<unsigned short>::max();
    case Argument::Int:
        return whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max();
    case Argument::Flag:
        // A flag is only compared and never cast, so every finite value will do.
        return true;
    }
    return false;
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

} // namespace

// m_pContext is the receiver for calls queued from the SDK's thread. Moving it to the
// application's thread makes them run there, even if the device is created on another thread.
CVideoDeviceQuilla::CVideoDeviceQuilla() : m_pContext(std::make_unique<QObject>())
{
    m_strModuleName = kModuleName;
    m_nDeviceType = kDeviceType;
    m_nBPP = kBitsPerPixel;
    m_setupProps.push_back({L"", 0});
    m_bSnapAvailable = 1;
    // Disconnects are handled where windows live.
    if (QCoreApplication* application = QCoreApplication::instance())
        m_pContext->moveToThread(application->thread());
}

CVideoDeviceQuilla::~CVideoDeviceQuilla()
{
    Close(0);
    // The SDK's thread has ended; a disconnect still queued is dropped here.
    m_pContext.reset();
}

// The exact names are tried first, then the large model. A name containing both "U3CMOS18000KPA"
// and "2.0" gives "Quilla 18.0 (USB 2.0)", without the mark it gives "Quilla 18.0", and an unknown
// model falls back to the module name.
std::wstring CVideoDeviceQuilla::DisplayNameOf(const std::wstring& modelName)
{
    const std::wstring upper = Upper(modelName);
    for (const DisplayName& entry : kExactDisplayNames) {
        if (upper == entry.model)
            return entry.name;
    }
    if (upper.find(kLargeModel) != std::wstring::npos)
        return upper.find(kUsb2Mark, 1) != std::wstring::npos ? kLargeUsb2Name : kLargeName;
    return kModuleName;
}

// The last field of each entry is the camera's position in this enumeration. The return value is
// the number found, so no camera gives 0.
int CVideoDeviceQuilla::EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list)
{
    ToupcamInst cameras[TOUPCAM_MAX];
    const unsigned count = Toupcam_Enum(cameras);
    for (unsigned i = 0; i < count; ++i) {
        list.push_back({kModuleName, kDeviceType, DisplayNameOf(cameras[i].model.name), cameras[i].id,
                        static_cast<int>(i)});
    }
    return static_cast<int>(count);
}

// Built from the current camera id, so settings must be saved before m_strCameraId is cleared.
std::wstring CVideoDeviceQuilla::GetArchiveName() const
{
    return KyText::FormatW(L"%ls_%ls", m_strModuleName.c_str(), CameraFileNames::Escape(m_strCameraId).c_str());
}

int CVideoDeviceQuilla::Open(int, const wchar_t* cameraId, int order)
{
    m_nOrder = order;
    if (m_hCamera)
        return 0;
    HToupcam camera = Toupcam_Open(cameraId);
    if (!camera)
        return 0;
    // Counted before grabbing starts, because a disconnect event carries this number and
    // OnDisconnected uses it to ignore one left over from an earlier opening.
    ++m_nOpenCount;
    m_hCamera = camera;
    m_strCameraId = cameraId ? cameraId : L"";
    // Values of the previously opened camera must not carry over; PushSettings fills whatever the
    // load leaves missing.
    m_properties.RemoveAll();
    // Without an id nothing would ever be saved under the name.
    if (!m_strCameraId.empty())
        LoadProperties(GetArchiveName().c_str());
    // Has to come before StartGrab, which asks the camera for the frame size that the live
    // resolution sets.
    PushSettings();
    // These four are the same for every opening and are not kept in the property map.
    Toupcam_put_AutoExpoTarget(camera, kAutoExposureTarget);
    Toupcam_put_HZ(camera, kLightSourceDirectCurrent);
    Toupcam_put_Negative(camera, 0);
    Toupcam_put_VignetEnable(camera, 0);

    if (!StartGrab()) {
        // A camera that does not grab is not reported as opened.
        m_hCamera = nullptr;
        Toupcam_Close(camera);
        {
            std::unique_lock lock(m_mutex);
            FreeFrameBuffer();
        }
        m_frameEvent.Reset();
        // With the id cleared, a later Close does not save settings for a camera that never
        // started.
        m_strCameraId.clear();
        return 0;
    }
    m_bOpened = 1;
    return 1;
}

// Works in two passes: first every key in the map gets a usable value, then the whole map is sent
// to the camera. The repaired values stay in the map and are therefore what Close saves.
void CVideoDeviceQuilla::PushSettings()
{
    HToupcam camera = m_hCamera;
    const int resolutions = Toupcam_get_ResolutionNumber(camera);
    const int maxSpeed = Toupcam_get_MaxSpeed(camera);
    const auto defaultOf = [&](const std::wstring& key) -> double {
        // Index 1 is the default only if the camera has more than one resolution.
        if (key == kResolutionLive)
            return resolutions > 1 ? 1 : 0;
        if (key == kResolutionSnap) {
            // Follows the live resolution, which is already repaired because its key comes before
            // this one in kStoredKeys. Changing that order would read an unchecked or missing
            // value.
            double live = 0;
            m_properties.Lookup(kResolutionLive, live);
            return live;
        }
        // A negative result is an error code of the SDK and counts as speed 0.
        if (key == kFrameSpeed)
            return maxSpeed > 0 ? maxSpeed : 0;
        static const std::pair<const wchar_t*, double> kFixed[] = {
            {kChrome, 0},       {kHFlip, 1},       {kVFlip, 0},     {kHue, 0},           {kSaturation, 128},
            {kBrightness, 0},   {kContrast, 0},    {kGamma, 100},   {kWbTemp, 6503},     {kWbTint, 1000},
            {kAutoExposure, 0}, {kExposureTime, 45000},             {kExposureGain, 100},
        };
        for (const auto& [name, value] : kFixed) {
            if (key == name)
                return value;
        }
        return 0;
    };
    // A missing, non-finite or out-of-range value is replaced by its default. A stored gain of
    // 70000, for example, exceeds the 65535 of an unsigned short and becomes 100.
    for (const StoredKey& stored : kStoredKeys) {
        double value = 0;
        if (!m_properties.Lookup(stored.key, value) || !IsUsable(value, stored.argument))
            m_properties.SetAt(stored.key, defaultOf(stored.key));
    }

    // After the loop above each lookup succeeds and each value fits its type, so the casts below
    // are well defined.
    const auto value = [&](const wchar_t* key) {
        double stored = 0;
        m_properties.Lookup(key, stored);
        return stored;
    };
    Toupcam_put_eSize(camera, static_cast<unsigned>(value(kResolutionLive)));
    // For this flag any value other than 0 means on, while the two flips need exactly 1: a stored
    // 2 turns monochrome on but leaves the flips off.
    Toupcam_put_Chrome(camera, value(kChrome) != 0 ? 1 : 0);
    Toupcam_put_HFlip(camera, value(kHFlip) == 1 ? 1 : 0);
    Toupcam_put_VFlip(camera, value(kVFlip) == 1 ? 1 : 0);
    Toupcam_put_Speed(camera, static_cast<unsigned short>(value(kFrameSpeed)));
    Toupcam_put_Hue(camera, static_cast<int>(value(kHue)));
    Toupcam_put_Saturation(camera, static_cast<int>(value(kSaturation)));
    Toupcam_put_Brightness(camera, static_cast<int>(value(kBrightness)));
    Toupcam_put_Contrast(camera, static_cast<int>(value(kContrast)));
    Toupcam_put_Gamma(camera, static_cast<int>(value(kGamma)));
    // Temperature and tint go to the camera together.
    Toupcam_put_TempTint(camera, static_cast<int>(value(kWbTemp)), static_cast<int>(value(kWbTint)));
    Toupcam_put_AutoExpoEnable(camera, value(kAutoExposure) != 0 ? 1 : 0);
    Toupcam_put_ExpoTime(camera, static_cast<unsigned>(value(kExposureTime)));
    Toupcam_put_ExpoAGain(camera, static_cast<unsigned short>(value(kExposureGain)));
}

// A missing or unusable value, such as -1, gives index 0. The index is not compared with the
// camera's number of still resolutions here; StartGrab does that itself.
unsigned CVideoDeviceQuilla::SnapIndex() const
{
    double stored = 0;
    if (!m_properties.Lookup(kResolutionSnap, stored) || !IsUsable(stored, Argument::Unsigned))
        return 0;
    return static_cast<unsigned>(stored);
}

// The SDK must be stopped and the handle closed before the buffers go, since its callback writes
// into them. The two mutexes are taken one after the other and never nested.
int CVideoDeviceQuilla::Close(int)
{
    StopGrab();
    if (HToupcam camera = m_hCamera.exchange(nullptr))
        Toupcam_Close(camera);
    {
        // Not redundant: StopGrab returns without freeing the buffer when the SDK refuses to stop.
        std::unique_lock lock(m_mutex);
        FreeFrameBuffer();
    }
    {
        std::lock_guard lock(m_snapMutex);
        FreeStillBuffer();
    }
    // Also reached after a disconnect, because OnDisconnected leaves the id in place.
    if (!m_strCameraId.empty())
        SaveProperties(GetArchiveName().c_str());
    m_strCameraId.clear();
    m_bOpened = 0;
    return 1;
}

// Sizes the buffer from the camera's current resolution, so any change of resolution has to be
// made before this call. The callback is started last, when the buffer it writes into exists.
int CVideoDeviceQuilla::StartGrab()
{
    HToupcam camera = m_hCamera;
    int width = 0;
    int height = 0;
    if (!camera || !ToupcamSucceeded(Toupcam_get_Size(camera, &width, &height)))
        return 0;
    bool allocated = false;
    {
        std::unique_lock lock(m_mutex);
        m_nWidth = width;
        m_nHeight = height;
        const unsigned snap = SnapIndex();
        const int stills = Toupcam_get_StillResolutionNumber(camera);
        int stillWidth = 0;
        int stillHeight = 0;
        // The still size is made known before the first snap so that a caller can size its own
        // buffer. If the index is out of range or the query fails, the previous size stays.
        if (stills > 0 && snap < static_cast<unsigned>(stills) &&
            ToupcamSucceeded(Toupcam_get_StillResolution(camera, snap, &stillWidth, &stillHeight))) {
            m_nSnapWidth = stillWidth;
            m_nSnapHeight = stillHeight;
        }
        allocated = AllocateZeroedFrameBuffer();
    }
    // The buffer was replaced in any case; the manager's lock comes after ours.
    if (COptirenManagerDummy* manager = GetManager())
        manager->NotifyFormatChange();
    if (!allocated)
        return 0;
    // The SDK takes a plain function, so the object travels as the context pointer and OnSdkEvent
    // casts it back.
    return ToupcamSucceeded(Toupcam_StartPullModeWithCallback(camera, &CVideoDeviceQuilla::OnSdkEvent, this)) ? 1 : 0;
}

// Must not be called with m_mutex held or from the SDK's callback: Toupcam_Stop waits for the
// callback, and ProduceLiveFrame may itself be waiting for m_mutex. If the stop fails, the buffer
// is kept, because frames may still be written to it. Without a camera only the buffer and the
// event are cleared.
int CVideoDeviceQuilla::StopGrab()
{
    if (HToupcam camera = m_hCamera) {
        // Returns once the SDK's thread has left the callback.
        if (!ToupcamSucceeded(Toupcam_Stop(camera)))
            return 0;
    }
    m_frameEvent.Reset();
    {
        std::unique_lock lock(m_mutex);
        FreeFrameBuffer();
    }
    m_frameEvent.Reset();
    return 1;
}

// The caller holds m_snapMutex. The sizes go to zero along with the buffer so that they never
// describe memory that is gone.
void CVideoDeviceQuilla::FreeStillBuffer()
{
    m_pSnapBuffer.reset();
    m_snapBufferSize = 0;
    m_nStillBufferWidth = 0;
    m_nStillBufferHeight = 0;
}

// Only asks for the still; the picture arrives later through ProduceStillImage. Returns 0 when no
// camera is open or the SDK refuses.
int CVideoDeviceQuilla::Snap()
{
    {
        std::lock_guard lock(m_snapMutex);
        FreeStillBuffer();
        // The caller sized its buffer from these.
        m_nSnapAskedWidth = m_nSnapWidth;
        m_nSnapAskedHeight = m_nSnapHeight;
    }
    // The old still and its signal are both cleared before the request, otherwise GetSnapFrame
    // could return the previous picture.
    m_snapEvent.Reset();
    HToupcam camera = m_hCamera;
    const bool asked = camera && ToupcamSucceeded(Toupcam_Snap(camera, SnapIndex()));
    // Lets GetSnapFrame fail at once instead of waiting out its full time for a still that will
    // not come.
    m_bSnapRefused = !asked;
    return asked ? 1 : 0;
}

// The destination must hold a picture of the size that was current when Snap was called. Returns 0
// on a null destination, a refused snap, a timeout or a still of another size, and then leaves the
// destination untouched.
int CVideoDeviceQuilla::GetSnapFrame(uint8_t* destination)
{
    if (!destination || m_bSnapRefused)
        return 0;
    // Waits without m_snapMutex, which ProduceStillImage needs in order to deliver the picture.
    if (!m_snapEvent.Wait(std::chrono::milliseconds(kSnapWaitMilliseconds)))
        return 0;
    std::lock_guard lock(m_snapMutex);
    // The camera may deliver another size than announced, and copying that could run past the end
    // of the caller's buffer.
    if (!m_pSnapBuffer || m_nStillBufferWidth != m_nSnapAskedWidth || m_nStillBufferHeight != m_nSnapAskedHeight)
        return 0;
    const size_t size = static_cast<size_t>(m_nStillBufferHeight) * OptirenRowStride(m_nStillBufferWidth, kBitsPerPixel);
    std::memcpy(destination, m_pSnapBuffer.get(), std::min(size, m_snapBufferSize));
    return 1;
}

// Passed to the setup dialog as its callback. The restart makes StartGrab read the new size and
// replace the buffer. The choice is not stored here; StoreSetupValues does so once the dialog is
// accepted.
void CVideoDeviceQuilla::SetLiveResolution(int resolutionIndex)
{
    StopGrab();
    Toupcam_put_eSize(m_hCamera, static_cast<unsigned>(resolutionIndex));
    StartGrab();
}

// Runs on the SDK's thread. It must neither stop nor close the camera, because both wait for this
// very callback to return.
void CVideoDeviceQuilla::OnSdkEvent(unsigned event, void* context)
{
    auto* device = static_cast<CVideoDeviceQuilla*>(context);
    switch (event) {
    case TOUPCAM_EVENT_EXPOSURE:
        device->PostDialogRefresh(&CVideoDeviceQuillaSetup::OnExposureRefresh);
        break;
    case TOUPCAM_EVENT_TEMPTINT:
        device->PostDialogRefresh(&CVideoDeviceQuillaSetup::OnWhiteBalanceRefresh);
        break;
    case TOUPCAM_EVENT_IMAGE:
        device->ProduceLiveFrame();
        break;
    case TOUPCAM_EVENT_STILLIMAGE:
        device->ProduceStillImage();
        break;
    case TOUPCAM_EVENT_DISCONNECTED: {
        // Read now and not in the queued call, so the number belongs to the camera that was lost
        // even if another is opened before the call runs.
        const uint64_t openCount = device->m_nOpenCount;
        QMetaObject::invokeMethod(
            device->m_pContext.get(), [device, openCount] { device->OnDisconnected(openCount); },
            Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
}

// Pulls straight into the shared buffer under the lock, so a reader that takes the lock never sees
// half a frame. With no buffer or a failed pull, no frame is signalled.
void CVideoDeviceQuilla::ProduceLiveFrame()
{
    bool pulled = false;
    {
        std::unique_lock lock(m_mutex);
        // The buffer has the live size: every resolution change stops and starts.
        if (m_pFrameBuffer)
            pulled = ToupcamSucceeded(Toupcam_PullImage(m_hCamera, m_pFrameBuffer.get(), kBitsPerPixel, nullptr, nullptr));
    }
    // Signalled after the lock is released, so a woken reader does not run straight into it.
    if (pulled)
        m_frameEvent.Set();
}

void CVideoDeviceQuilla::ProduceStillImage()
{
    HToupcam camera = m_hCamera;
    unsigned width = 0;
    unsigned height = 0;
    // Called with a null buffer, this only reports the size; the picture stays with the SDK until
    // the second pull below.
    if (!ToupcamSucceeded(Toupcam_PullStillImage(camera, nullptr, kBitsPerPixel, &width, &height)))
        return;
    // Rows are padded to a multiple of 4 bytes. A width of 1366 needs 1366 * 3 = 4098 bytes, and
    // (4098 + 3) & ~3 gives 4100 per row.
    const size_t size = static_cast<size_t>(height) *
                        ((static_cast<size_t>(width) * (kBitsPerPixel / 8) + 3) & ~size_t{3});
    if (width == 0 || height == 0 || width > static_cast<unsigned>(std::numeric_limits<int>::max()) ||
        size > kLargestFrame)
        return;
    // The true size is published for the next snap, even if this one is then refused by
    // GetSnapFrame because the caller had asked with another size.
    m_nSnapWidth = static_cast<int>(width);
    m_nSnapHeight = static_cast<int>(height);
    bool pulled = false;
    {
        std::lock_guard lock(m_snapMutex);
        try {
            m_pSnapBuffer = std::make_unique_for_overwrite<uint8_t[]>(size);
            m_snapBufferSize = size;
        } catch (const std::bad_alloc&) {
            // The exception is caught here because it must not pass through the SDK's code that
            // called us. No event is set, so GetSnapFrame runs into its timeout.
            FreeStillBuffer();
            return;
        }
        pulled = ToupcamSucceeded(Toupcam_PullStillImage(camera, m_pSnapBuffer.get(), kBitsPerPixel, nullptr, nullptr));
        // After a failed pull the buffer holds no picture, and the zero sizes keep it from
        // matching a size that was asked for.
        m_nStillBufferWidth = pulled ? static_cast<int>(width) : 0;
        m_nStillBufferHeight = pulled ? static_cast<int>(height) : 0;
    }
    if (pulled)
        m_snapEvent.Set();
}

// Called on the SDK's thread while the dialog lives on another, so the refresh is queued. The
// mutex keeps the dialog from being destroyed between the test and the call, as SetupDevice must
// take it to clear the pointer first.
void CVideoDeviceQuilla::PostDialogRefresh(void (CVideoDeviceQuillaSetup::*refresh)())
{
    std::lock_guard lock(m_setupDlgMutex);
    if (CVideoDeviceQuillaSetup* dialog = m_pSetupDlg)
        QMetaObject::invokeMethod(dialog, refresh, Qt::QueuedConnection);
}

void CVideoDeviceQuilla::OnDisconnected(uint64_t openCount)
{
    // Once per disconnect, and only for the camera that is still open.
    if (openCount != m_nOpenCount)
        return;
    // If Close has already taken the handle, null comes back and there is nothing left to do or
    // report.
    HToupcam camera = m_hCamera.exchange(nullptr);
    if (!camera)
        return;
    // With the handle gone and closed, StopGrab skips the SDK and just frees the frame buffer and
    // resets the event.
    Toupcam_Close(camera);
    StopGrab();
    ShowSourceMessage(GetManager(), kDisconnectedMessage);
}

// Needs an open camera and otherwise returns 0. Returns 1 whether the dialog is accepted or
// cancelled; only acceptance changes the property map.
int CVideoDeviceQuilla::SetupDevice(uint32_t)
{
    if (!m_hCamera)
        return 0;
    COptirenManagerDummy* manager = GetManager();
    ScopedResourceHandle resource(manager ? manager->GetResourceInnstance() : nullptr);
    const int stillIndex = static_cast<int>(SnapIndex());
    // With no manager, or one that is not a full COptirenManager, the cast gives null and the
    // edition flag stays false.
    auto* fullManager = dynamic_cast<COptirenManager*>(manager);
    const bool edition = fullManager && fullManager->GetSolutionName() == kEditionSolutionName;

    // The dialog gets the address of the handle and not its value, so it can see the handle become
    // null if the camera is disconnected while the dialog is open.
    CVideoDeviceQuillaSetup dialog(&m_hCamera, stillIndex, edition, ActiveSourceWindow());
    dialog.SetLiveResolutionCallback([this](int index) { SetLiveResolution(index); });
    {
        std::lock_guard lock(m_setupDlgMutex);
        m_pSetupDlg = &dialog;
    }
    const int result = dialog.exec();
    {
        std::lock_guard lock(m_setupDlgMutex);
        // Cleared under the mutex before the dialog goes out of scope, so the SDK's thread cannot
        // post to a destroyed window.
        m_pSetupDlg = nullptr;
    }
    if (result == QDialog::Accepted)
        StoreSetupValues(dialog.GetValues());
    return 1;
}

// Takes the accepted values into the property map and saves them at once, without waiting for
// Close. Nothing is sent to the camera here.
void CVideoDeviceQuilla::StoreSetupValues(const CVideoDeviceQuillaSetup::Values& values)
{
    m_properties.SetAt(kResolutionLive, values.liveIndex);
    m_properties.SetAt(kResolutionSnap, values.stillIndex);
    HToupcam camera = m_hCamera;
    const int stills = Toupcam_get_StillResolutionNumber(camera);
    int width = 0;
    int height = 0;
    // Updates the announced still size for the new index, so that the next caller of Snap sizes
    // its buffer correctly. An index out of range keeps the old size.
    if (values.stillIndex >= 0 && values.stillIndex < stills &&
        ToupcamSucceeded(Toupcam_get_StillResolution(camera, values.stillIndex, &width, &height))) {
        m_nSnapWidth = width;
        m_nSnapHeight = height;
    }
    // Flags are stored as exactly 1 or 0, which suits both ways in which PushSettings compares
    // them.
    m_properties.SetAt(kChrome, values.monochrome ? 1 : 0);
    m_properties.SetAt(kHFlip, values.hFlip ? 1 : 0);
    m_properties.SetAt(kVFlip, values.vFlip ? 1 : 0);
    m_properties.SetAt(kFrameSpeed, values.speed);
    m_properties.SetAt(kAutoExposure, values.autoExposure ? 1 : 0);
    m_properties.SetAt(kExposureTime, values.exposureTime);
    m_properties.SetAt(kExposureGain, values.gain);
    m_properties.SetAt(kWbTemp, values.temperature);
    m_properties.SetAt(kWbTint, values.tint);
    m_properties.SetAt(kHue, values.hue);
    m_properties.SetAt(kSaturation, values.saturation);
    m_properties.SetAt(kBrightness, values.brightness);
    m_properties.SetAt(kContrast, values.contrast);
    m_properties.SetAt(kGamma, values.gamma);
    if (!m_strCameraId.empty())
        SaveProperties(GetArchiveName().c_str());
}
