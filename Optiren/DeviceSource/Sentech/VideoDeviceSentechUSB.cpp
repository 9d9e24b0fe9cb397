/*
 * Drives one Sentech USB camera through the library's handle, from finding it to turning its raw
 * frames into finished pictures. Open picks a camera by name or position, reads its fixed facts,
 * registers the callbacks and starts the transfer; Close undoes this and stores the settings.
 * While the transfer runs, the library calls OnTransferEnd, which converts the frame under m_mutex
 * in ProcessFrame and then, with the lock released, reports a new geometry and sets the frame
 * event. RefreshState fills m_state for the setup pages and MaxShutter, apart from the frame path.
 * The values kept outside the camera go to the property archive and to extra sections of the
 * library's settings file.
 */
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSB.h"

#include "Optiren/CameraFileNames.h"
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertySheet.h"
#include "Optiren/OptirenManagerDummy.h"
#include "Optiren/OptirenResource.h"
#include "Optiren/SourceErrorBox.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"

#include <QDialog>

#include <algorithm>
#include <cwchar>
#include <exception>
#include <new>

namespace {

using namespace SentechSdk;

constexpr int kBitsPerPixel = 24;
constexpr uint8_t kColourInterpolation = 3;
// Opening camera after camera ends here even if the library never says none.
constexpr int kMostCameras = 256;
// The value the file holds for these keys, whatever was read.
constexpr wchar_t kAutoTriggerDelay[] = L"1000";
constexpr wchar_t kAutoTriggerResolution[] = L"0";
// Scan modes whose longest shutter has a call of its own.
constexpr uint16_t kPartialScanModes[] = {1, 2, 4, 32, 64, 128, 32768};

// Functions the camera may have.
constexpr uint32_t kFunctionKept75 = 5;
constexpr uint32_t kFunctionKept100 = 21;
constexpr uint32_t kFunctionHorizontalMirror = 22;
constexpr uint32_t kFunctionVerticalMirror = 23;
constexpr uint32_t kFunctionExposureControlA = 25;
constexpr uint32_t kFunctionExposureControlB = 26;
constexpr uint32_t kFunctionKept139 = 55;
constexpr uint32_t kFunctionKept135 = 57;
constexpr uint32_t kFunctionKept133A = 61;
constexpr uint32_t kFunctionKept133B = 131;
constexpr uint32_t kFunctionCorrections = 256;
constexpr uint32_t kFunctionKept42 = 257;
// What ordinal 42's value is for a camera without its function.
constexpr uint32_t kKept42Default = 64;

// Bits of the correction flags.
constexpr uint32_t kCorrectionExposureBits = 0x0003;
constexpr uint32_t kCorrectionDefectBits = 0x3000;

// Such frames hold two bytes for one raw pixel and must pass through ReduceBitDepth before the
// 8-bit steps of ProcessFrame can work on them.
bool IsWideTransfer(uint32_t bits)
{
    return RawBytesPerPixel(bits) == 2;
}

// Whether a frame of that geometry, turned either way, fits a frame buffer.
bool CanHold(uint32_t width, uint32_t height)
{
    // Three bytes a pixel, with the row rounded up to a multiple of four: 5 x 2 gives 16 * 2 = 32
    // bytes, but turned to 2 x 5 it gives 8 * 5 = 40. The padding makes the two sizes differ, so
    // both are tested.
    const auto size = [](uint64_t w, uint64_t h) { return ((3 * w + 3) & ~uint64_t{3}) * h; };
    return width > 0 && height > 0 && size(width, height) <= CVideoDeviceBase::kLargestFrame &&
           size(height, width) <= CVideoDeviceBase::kLargestFrame;
}

} // namespace

// The settings folder is created here, ahead of the first Open or Close that uses it. An empty
// folder name turns the settings file off everywhere it is tested.
CVideoDeviceSentechUSB::CVideoDeviceSentechUSB()
{
    m_strModuleName = kModuleName;
    m_nDeviceType = kDeviceType;
    m_nBPP = kBitsPerPixel;
    m_setupProps.push_back({L"", 0});
    m_strSettingsFolder = CameraFileNames::SettingsFolder(kPropsFolder);
    if (!m_strSettingsFolder.empty())
        KyFolders::CreateFolders(m_strSettingsFolder);
}

// The transfer-end callback holds a plain pointer to this object, so the transfer has to be
// stopped before the members go.
CVideoDeviceSentechUSB::~CVideoDeviceSentechUSB()
{
    Close(0);
}

// Names the property archive from the module, the escaped camera id and the position. Open sets
// the id and the order before loading by this name, and Close saves before it clears the id.
std::wstring CVideoDeviceSentechUSB::GetArchiveName() const
{
    return KyText::FormatW(L"%ls_%ls_%d", m_strModuleName.c_str(), CameraFileNames::Escape(m_strCameraId).c_str(),
                           m_nOrder);
}

// The second identification word is written as at least four hex digits, so 0x12A gives
// "Other-012A". ReadIdentification must have filled m_identification first.
std::wstring CVideoDeviceSentechUSB::OtherSection() const
{
    return KyText::FormatW(L"Other-%04X", static_cast<unsigned>(m_identification[1]));
}

// Uses the same identification word as OtherSection, so one file can hold separate values for
// different words.
std::wstring CVideoDeviceSentechUSB::TriggerSection() const
{
    return KyText::FormatW(L"Trigger-%04X", static_cast<unsigned>(m_identification[1]));
}

// On a failed read the caller's name is left as it was. The capacity counts wide characters, not
// bytes.
bool CVideoDeviceSentechUSB::ReadName(Handle camera, uint32_t capacity, uint32_t* number, std::wstring& name)
{
    std::vector<wchar_t> text(capacity, L'\0');
    if (!ReadUserId(camera, number, text.data(), capacity))
        return false;
    // The library leaves out the terminator when the name fills the buffer.
    name.assign(text.data(), wcsnlen(text.data(), capacity));
    return true;
}

// Appends to the list without clearing it and returns how many cameras were added. The order
// stored with each entry counts readable cameras from 0, which is how Open counts when it is given
// no id.
int CVideoDeviceSentechUSB::EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list)
{
    // Every camera opened stays open until the end, so that the library moves
    // on to the next one (an unreadable camera closed at once would be opened
    // again and again).
    std::vector<Handle> opened;
    int listed = 0;
    for (int i = 0; i < kMostCameras; ++i) {
        const Handle camera = OpenNextCamera();
        if (camera == kNoMoreCameras || camera == 0)
            break;
        opened.push_back(camera);
        uint32_t number = 0;
        std::wstring name;
        // An unreadable camera takes no order number but is still closed below. With three cameras
        // and the second unreadable, the entries get orders 0 and 1.
        if (!ReadName(camera, kListedNameCapacity, &number, name))
            continue;
        list.push_back({kModuleName, kDeviceType, kModuleName, name, listed++});
    }
    for (const Handle camera : opened)
        CloseCamera(camera);
    return listed;
}

// With a cameraId the first readable camera of that name is taken and the order plays no part in
// the choice; without one, the order picks among the readable cameras. Returns 1 once the transfer
// has started, and 0 when no camera matches or a step fails.
int CVideoDeviceSentechUSB::Open(int, const wchar_t* cameraId, int order)
{
    m_nOrder = order;
    if (m_hCamera)
        return 0;

    std::vector<Handle> others;
    Handle chosen = 0;
    std::wstring chosenName;
    int readable = 0;
    for (int i = 0; i < kMostCameras; ++i) {
        const Handle camera = OpenNextCamera();
        if (camera == kNoMoreCameras || camera == 0)
            break;
        uint32_t number = 0;
        std::wstring name;
        if (!ReadName(camera, kListedNameCapacity, &number, name)) {
            others.push_back(camera);
            continue;
        }
        // Unreadable cameras were skipped above without counting. For order 1 and the cameras
        // unreadable, A, B, readable is 0 at A and 1 at B, so B is chosen.
        const bool wanted = cameraId ? name == cameraId : readable == order;
        ++readable;
        if (wanted) {
            chosen = camera;
            chosenName = name;
            break;
        }
        others.push_back(camera);
    }
    // The chosen camera was not put in this list, so it stays open while the rest are released.
    for (const Handle camera : others)
        CloseCamera(camera);
    if (!chosen)
        return 0;

    m_hCamera = chosen;
    m_strCameraId = cameraId ? std::wstring(cameraId) : chosenName;
    m_nOrder = order;
    // Values left from an earlier camera are dropped before this one's archive is read, so a key
    // missing there cannot keep the old camera's value.
    m_properties.RemoveAll();
    LoadProperties(GetArchiveName().c_str());

    // A camera that cannot be read in full is given up. ForgetCamera also clears the id, so a
    // later Close saves no properties for it.
    if (!ReadOpenedCamera()) {
        CloseCamera(m_hCamera);
        ForgetCamera();
        return 0;
    }
    // The default settings file is applied at the first opening this object gets this far with;
    // later openings skip it. It follows ReadOpenedCamera because its section names need the
    // identification and its values replace the ones set there.
    if (!m_bEverOpened && !m_strSettingsFolder.empty())
        LoadSettingsFile(KyFolders::Join(m_strSettingsFolder, kDefaultSettingsFile));
    // Set before the transfer is started, so an opening that fails in StartGrab counts too.
    m_bEverOpened = true;
    // A camera whose frames do not come is not open.
    if (!StartGrab()) {
        CloseCamera(m_hCamera);
        ForgetCamera();
        return 0;
    }
    m_bOpened = 1;
    return 1;
}

// Reads what is needed once per opening and stops at the first failure, after which Open closes
// the camera. It has to finish before StartGrab, since the frame path uses the formats, flags and
// callback set here.
bool CVideoDeviceSentechUSB::ReadOpenedCamera()
{
    const Handle camera = m_hCamera;
    // Stores the numbers under the value's own number and index 0. The map is touched after a
    // successful read, so a failure leaves no half-filled entry.
    auto keep = [&](KeptValue value, uint32_t count) {
        std::vector<uint32_t> values(count);
        if (!ReadKeptValue(camera, value, 0, values.data(), count))
            return false;
        m_openValues[{static_cast<int>(value), 0}] = std::move(values);
        return true;
    };
    if (!ReadIdentification(camera, m_identification.data()))
        return false;
    if (!keep(KeptValue::Open84, 1) || !keep(KeptValue::Open95, 1) || !keep(KeptValue::Open101, 1))
        return false;
    uint16_t colourArray = 0;
    if (!ReadColourArray(camera, &colourArray))
        return false;
    m_nColourArray = colourArray;
    // A monochrome camera leaves both fields as they were. For a colour one the method is a
    // starting value that LoadSettingsFile may replace.
    if (colourArray != kMonochrome) {
        m_nOutputFormat = kOutputBgr24;
        m_nInterpolationMethod = kColourInterpolation;
    }
    if (!keep(KeptValue::Open145, 2))
        return false;
    if (!ReadName(camera, kNameCapacity, &m_nUserNumber, m_strUserName))
        return false;
    // Without the function the flags must be 0, or those of the camera opened before would still
    // steer the defect correction in ProcessFrame.
    if (HasFunction(kFunctionCorrections)) {
        uint32_t flags = 0;
        if (!ReadCorrectionFlags(camera, &flags))
            return false;
        m_nCorrectionFlags = flags;
    } else {
        m_nCorrectionFlags = 0;
    }
    if (!keep(KeptValue::Open164, 1))
        return false;
    // The exposure-end and removal callbacks do nothing. The transfer-end one gets this object as
    // its context, which OnTransferEnd casts back.
    if (!RegisterExposureEndCallback(camera, [](Handle, uint32_t, void*) {}, this) ||
        !RegisterTransferEndCallback(camera, &CVideoDeviceSentechUSB::OnTransferEnd, this) ||
        !RegisterRemovalCallback(camera, [](Handle, uint32_t, void*) {}, this))
        return false;
    // With neither control function in the camera, ProcessFrame steps the exposure itself from the
    // brightness of the frames.
    m_bSoftwareExposure = !HasFunction(kFunctionExposureControlB) && !HasFunction(kFunctionExposureControlA);
    return true;
}

// The function answers belong to one camera, so they go with its handle; kept, they would be given
// for the next camera opened.
void CVideoDeviceSentechUSB::ForgetCamera()
{
    m_hCamera = 0;
    m_strCameraId.clear();
    std::lock_guard lock(m_functionMutex);
    m_functions.clear();
}

// The order matters: the transfer stops first, the settings are saved while the handle is still
// valid, and the buffers are freed after the camera is closed. Without an open camera the handle
// steps are skipped, and the result is 1 either way.
int CVideoDeviceSentechUSB::Close(int)
{
    StopGrab();
    if (m_hCamera) {
        try {
            if (!m_strSettingsFolder.empty())
                SaveSettingsFile(KyFolders::Join(m_strSettingsFolder, kDefaultSettingsFile));
        } catch (const std::exception&) {
            // The camera is closed all the same.
        }
        CloseCamera(m_hCamera);
        m_hCamera = 0;
        std::lock_guard lock(m_functionMutex);
        m_functions.clear();
    }
    {
        std::unique_lock lock(m_mutex);
        FreeFrameBuffer();
        m_pConversionBuffer.reset();
        m_nConversionBufferSize = 0;
        // Zero matches no frame, because CanHold refuses a zero width or height, so the first
        // frame after a new Open sets up its buffer afresh.
        m_nConvertedWidth = m_nConvertedHeight = m_nConvertedFormat = 0;
    }
    // The archive name contains the camera id, so the save comes before the id is cleared. An
    // empty id means there is no camera to save for.
    if (!m_strCameraId.empty())
        SaveProperties(GetArchiveName().c_str());
    m_strCameraId.clear();
    m_bOpened = 0;
    return 1;
}

int CVideoDeviceSentechUSB::StartGrab()
{
    return StartTransfer(m_hCamera);
}

// Returns 0 and leaves the frame buffer alone when the library cannot stop the transfer. With no
// camera it still clears the event and the buffer and returns 1.
int CVideoDeviceSentechUSB::StopGrab()
{
    // Returns once the transfer-end callback has returned.
    if (m_hCamera && !StopTransfer(m_hCamera))
        return 0;
    m_frameEvent.Reset();
    {
        std::unique_lock lock(m_mutex);
        FreeFrameBuffer();
        m_frameEvent.Reset();
    }
    return 1;
}

// Asks the library once per function and camera and answers from the map afterwards. The lock
// covers the query too, so two callers cannot both ask for the same function.
bool CVideoDeviceSentechUSB::HasFunction(uint32_t function)
{
    if (!m_hCamera)
        return false;
    std::lock_guard lock(m_functionMutex);
    const auto found = m_functions.find(function);
    if (found != m_functions.end())
        return found->second;
    int present = 0;
    // A failed query counts as an absent function, and that answer is kept until the map is
    // cleared.
    const bool has = SentechSdk::HasFunction(m_hCamera, function, &present) && present;
    m_functions[function] = has;
    return has;
}

// Goes by the scan mode last read into m_state, so RefreshState has to run first. Mode 4 is in the
// partial list and uses the partial-scan call, mode 8 is not and uses the plain one; a failed read
// gives 0.
uint32_t CVideoDeviceSentechUSB::MaxShutter()
{
    uint32_t shutter = 0;
    const bool partial = std::find(std::begin(kPartialScanModes), std::end(kPartialScanModes), m_state.scanMode) !=
                         std::end(kPartialScanModes);
    const int read = partial ? ReadMaxShutterPartialScan(m_hCamera, &shutter) : ReadMaxShutter(m_hCamera, &shutter);
    return read ? shutter : 0;
}

// Fills m_state in a fixed order and returns 0 at the first failed read. The values before that
// point are then new and those after it are still the old ones.
int CVideoDeviceSentechUSB::RefreshState()
{
    const Handle camera = m_hCamera;
    CameraState& s = m_state;
    // The index is part of the key, so the four State50 and six State37 values lie side by side
    // instead of replacing one another.
    auto keep = [&](KeptValue value, uint32_t index, uint32_t count) {
        std::vector<uint32_t> values(count);
        if (!ReadKeptValue(camera, value, index, values.data(), count))
            return false;
        s.kept[{static_cast<int>(value), index}] = std::move(values);
        return true;
    };
    // An absent function counts as success, so it does not end the refresh; any entry already
    // stored for it stays untouched.
    auto keepIf = [&](bool present, KeptValue value) { return !present || keep(value, 0, 1); };

    if (!ReadScanMode(camera, &s.scanMode, s.scanValues.data()) || !keep(KeptValue::State93, 0, 4) ||
        !keepIf(HasFunction(kFunctionKept133A) || HasFunction(kFunctionKept133B), KeptValue::State133) ||
        !keep(KeptValue::State12, 0, 2) || !ReadTransferBits(camera, &s.transferBits) ||
        !keep(KeptValue::State14, 0, 2) || !keepIf(HasFunction(kFunctionKept100), KeptValue::State100) ||
        !ReadShutter(camera, &s.shutter) || !ReadMaxGain(camera, &s.maxGain) || !ReadGain(camera, &s.gain))
        return 0;
    if (HasFunction(kFunctionKept42)) {
        if (!keep(KeptValue::State42, 0, 1))
            return 0;
    } else {
        s.kept[{static_cast<int>(KeptValue::State42), 0}] = {kKept42Default};
    }
    if (!ReadExposureControlMode(camera, &s.alcMode) || !ReadExposureControlTarget(camera, &s.alcTarget))
        return 0;
    const bool controlB = HasFunction(kFunctionExposureControlB);
    const bool controlA = HasFunction(kFunctionExposureControlA);
    if (!keepIf(controlB, KeptValue::State113) || !keepIf(controlB, KeptValue::State115) ||
        !keepIf(controlA, KeptValue::State111) || !keepIf(controlA, KeptValue::State121))
        return 0;
    if (!ReadWhiteBalanceMode(camera, &s.whiteBalanceMode))
        return 0;
    // A mode other than 1 and 2 is taken as 1, so 3 becomes 1. The result is written back below so
    // that the camera and m_state agree, which means that a refresh can change the camera.
    if (s.whiteBalanceMode != 1 && s.whiteBalanceMode != 2)
        s.whiteBalanceMode = 1;
    WriteWhiteBalanceMode(camera, s.whiteBalanceMode);
    if (!ReadWhiteBalanceGains(camera, &s.whiteBalanceR, &s.whiteBalanceGr, &s.whiteBalanceGb, &s.whiteBalanceB) ||
        !ReadHueSaturation(camera, &s.hueSaturationMode, &s.hue, &s.saturation) ||
        !ReadSharpness(camera, &s.sharpnessMode, &s.sharpness, &s.coring))
        return 0;
    for (uint32_t channel = 0; channel < kGammaChannels; ++channel) {
        GammaChannel& gamma = s.gamma[channel];
        if (!ReadGamma(camera, channel, &gamma.mode, &gamma.value, &gamma.first, &gamma.second, gamma.table.data()))
            return 0;
    }
    if (!keepIf(HasFunction(kFunctionKept135), KeptValue::State135) ||
        !keepIf(HasFunction(kFunctionKept139), KeptValue::State139))
        return 0;
    if (HasFunction(kFunctionCorrections)) {
        if (!keep(KeptValue::State44, 0, 1))
            return 0;
        for (uint32_t index = 0; index < 4; ++index) {
            if (!keep(KeptValue::State50, index, 1))
                return 0;
        }
        if (!keep(KeptValue::State46, 0, 1) || !keep(KeptValue::State48, 0, 1) || !keep(KeptValue::State51, 0, 1))
            return 0;
        uint32_t flags = 0;
        if (!ReadCorrectionFlags(camera, &flags))
            return 0;
        // Stored under the bare number 32 in the same map that is keyed by KeptValue numbers. This
        // is the copy in m_state; m_nCorrectionFlags, which the frame path uses, is not changed
        // here.
        s.kept[{32, 0}] = {flags};
        for (uint32_t index = 0; index < 6; ++index) {
            if (!keep(KeptValue::State37, index, 1))
                return 0;
        }
    }
    if (!keepIf(HasFunction(kFunctionKept75), KeptValue::State75))
        return 0;
    return 1;
}

// The library takes its own part of the file first; if it refuses, the members here keep their
// values. A key missing from the file also keeps the current value, which is passed as the
// default.
int CVideoDeviceSentechUSB::LoadSettingsFile(const std::wstring& file)
{
    if (!LoadSettings(m_hCamera, file.c_str()))
        return 0;
    // Loading may have changed the camera's correction flags, so the copy used for each frame is
    // read again.
    if (HasFunction(kFunctionCorrections)) {
        uint32_t flags = 0;
        if (!ReadCorrectionFlags(m_hCamera, &flags))
            return 0;
        m_nCorrectionFlags = flags;
    }
    const std::wstring other = OtherSection();
    // Bytes, as the file's numbers are kept.
    m_nInterpolationMethod =
        static_cast<uint8_t>(KyProfile::ReadInt(file, other, L"ColorInterpolationMethod", m_nInterpolationMethod));
    // The cast keeps the low byte, so 257 in the file is taken as 1. AutoTriggerMode below is kept
    // as a full int.
    m_nMirrorMode = static_cast<uint8_t>(KyProfile::ReadInt(file, other, L"MirrorMode", m_nMirrorMode));
    m_nRotationMode = static_cast<uint8_t>(KyProfile::ReadInt(file, other, L"RotationMode", m_nRotationMode));
    m_nAutoTriggerMode = KyProfile::ReadInt(file, TriggerSection(), L"AutoTriggerMode", m_nAutoTriggerMode);
    return 1;
}

// Adds the values the library does not handle to the file it has just written, using the sections
// and keys LoadSettingsFile reads. Nothing is added when the library's save fails.
int CVideoDeviceSentechUSB::SaveSettingsFile(const std::wstring& file)
{
    if (!SaveSettings(m_hCamera, file.c_str()))
        return 0;
    const std::wstring other = OtherSection();
    const std::wstring trigger = TriggerSection();
    // The load() hands over a plain number, since an atomic object cannot be passed through
    // variable arguments.
    KyProfile::WriteString(file, other, L"ColorInterpolationMethod", KyText::FormatW(L"%u", m_nInterpolationMethod.load()));
    KyProfile::WriteString(file, other, L"MirrorMode", KyText::FormatW(L"%u", m_nMirrorMode.load()));
    KyProfile::WriteString(file, other, L"RotationMode", KyText::FormatW(L"%u", m_nRotationMode.load()));
    KyProfile::WriteString(file, trigger, L"AutoTriggerMode", KyText::FormatW(L"%d", m_nAutoTriggerMode));
    KyProfile::WriteString(file, trigger, L"AutoTriggerDelay", kAutoTriggerDelay);
    KyProfile::WriteString(file, trigger, L"AutoTriggerResolution", kAutoTriggerResolution);
    return 1;
}

int CVideoDeviceSentechUSB::SetupDevice(uint32_t)
{
    if (!m_hCamera)
        return 0;
    COptirenManagerDummy* manager = GetManager();
    ScopedResourceHandle resource(manager ? manager->GetResourceInnstance() : nullptr);
    CVideoDeviceSentechUSBPropertySheet sheet(this, ActiveSourceWindow());
    // The pages start from the camera's values.
    RefreshState();
    // The id is tested after the dialog closes, because without it GetArchiveName would name no
    // camera. A cancelled dialog saves no properties, yet the method still returns 1.
    if (sheet.exec() == QDialog::Accepted && !m_strCameraId.empty())
        SaveProperties(GetArchiveName().c_str());
    return 1;
}

// ---- The producer -----------------------------------------------------------

void CVideoDeviceSentechUSB::OnTransferEnd(Handle camera, uint32_t, uint32_t width, uint32_t height,
                                           uint16_t colourArray, uint8_t* raw, void* context)
{
    // The context is the object pointer given to RegisterTransferEndCallback.
    auto* device = static_cast<CVideoDeviceSentechUSB*>(context);
    if (!device || !raw)
        return;
    // Both results are carried out of the locked block, so that the manager and the event are
    // dealt with after the lock is released.
    bool geometryChanged = false;
    bool converted = false;
    {
        std::unique_lock lock(device->m_mutex);
        device->ProcessFrame(camera, width, height, colourArray, raw, geometryChanged, converted);
    }
    // The manager's lock is never taken under the device lock.
    COptirenManagerDummy* manager = device->GetManager();
    // The manager hears of a new geometry before the event wakes anyone waiting for the frame. It
    // is also told when the new buffer could not be allocated.
    if (geometryChanged && manager)
        manager->NotifyFormatChange();
    if (converted)
        device->m_frameEvent.Set();
}

// Expects the caller to hold m_mutex. The buffer is kept while width, height and format all match;
// a change from 640 x 480 to 480 x 640 therefore replaces it and reports a new geometry.
bool CVideoDeviceSentechUSB::EnsureFrameBuffer(uint32_t width, uint32_t height, uint32_t outputFormat,
                                               bool& geometryChanged)
{
    if (m_pFrameBuffer && width == m_nConvertedWidth && height == m_nConvertedHeight &&
        outputFormat == m_nConvertedFormat)
        return true;
    // Set before the allocation, which is given no size of its own.
    m_nWidth = static_cast<int>(width);
    m_nHeight = static_cast<int>(height);
    geometryChanged = true;
    if (!AllocateZeroedFrameBuffer()) {
        // With the remembered geometry cleared, the next frame fails the match above and tries the
        // allocation again.
        m_nConvertedWidth = m_nConvertedHeight = m_nConvertedFormat = 0;
        return false;
    }
    m_nConvertedWidth = width;
    m_nConvertedHeight = height;
    m_nConvertedFormat = outputFormat;
    return true;
}

// Runs with m_mutex held. A colour transfer is converted directly; a raw one is reduced to 8 bits,
// corrected, turned and then interpolated. An early return leaves converted false, so the frame
// event is not set.
void CVideoDeviceSentechUSB::ProcessFrame(Handle camera, uint32_t width, uint32_t height, uint16_t colourArray,
                                          uint8_t* raw, bool& geometryChanged, bool& converted)
{
    // The result of the read is not tested; the preset kRaw8 stands if the library writes nothing.
    uint32_t bits = kRaw8;
    ReadTransferBits(camera, &bits);
    // A frame no buffer can hold, or of a kind the library does not name, is
    // left as it came.
    if (!CanHold(width, height) || RawBytesPerPixel(bits) == 0)
        return;
    // Taken once, so that the buffer and every conversion step of this frame use the same format.
    const uint32_t outputFormat = m_nOutputFormat;

    // These frames already have colour in each pixel, so the raw corrections, the software
    // exposure and the mirror and rotation modes do not apply to them.
    if (bits == kRgb24 || bits == kRgb48) {
        if (!EnsureFrameBuffer(width, height, outputFormat, geometryChanged))
            return;
        ConvertColourFrame(width, height, bits, raw, outputFormat, m_pFrameBuffer.get());
        converted = true;
        return;
    }

    // For an 8-bit transfer this stays the library's own buffer, and the steps below work on it in
    // place. A wide one is moved to m_pConversionBuffer.
    uint8_t* data = raw;
    uint16_t colours = colourArray;
    if (IsWideTransfer(bits)) {
        // Two bytes a pixel, so 640 x 480 needs 614400. The cast makes the product a size_t
        // instead of a 32-bit number.
        const size_t needed = 2 * static_cast<size_t>(width) * height;
        if (m_nConversionBufferSize != needed) {
            // The old buffer goes first, so the two are not held at once. The size is zeroed with
            // it, so after a failed allocation the next frame tries again.
            m_pConversionBuffer.reset();
            m_nConversionBufferSize = 0;
            try {
                m_pConversionBuffer = std::make_unique_for_overwrite<uint8_t[]>(needed);
                m_nConversionBufferSize = needed;
            } catch (const std::bad_alloc&) {
                // The frame is dropped here; the exception must not travel up into the library
                // that made the callback.
                return;
            }
        }
        ReduceBitDepth(width, height, bits, raw, m_pConversionBuffer.get());
        data = m_pConversionBuffer.get();
        // The data is 8-bit from here on, and the tests below compare with kMono8, so the kind has
        // to be restated to match.
        if (IsMonochromeTransfer(bits)) {
            bits = kMono8;
            colours = kMonochrome;
        } else {
            bits = kRaw8;
        }
    } else if (bits == kMono8) {
        colours = kMonochrome;
    }

    const uint32_t flags = m_nCorrectionFlags;
    // Brightness is measured before the corrections below change the pixels.
    if (m_bSoftwareExposure)
        ControlExposure(camera, width, height, colours, data);
    // Needs a bit from both groups: flags 0x1001 pass, while 0x3000 alone does not because its two
    // lowest bits are clear.
    if (bits != kMono8 && (flags & kCorrectionExposureBits) && (flags & kCorrectionDefectBits))
        CorrectDefectPixels(camera, m_nDefectCorrectionValue, width, height, colours, data);
    if (bits != kMono8 && colours != kMonochrome) {
        CorrectRawOffset(camera, data);
        CorrectRawShading(camera, width, height, colours, data);
    }

    // Passed by pointer because a quarter turn swaps the sides, 640 x 480 becoming 480 x 640, and
    // turning or mirroring also moves the colour pattern. The steps after it must use the turned
    // values.
    uint32_t turnedWidth = width;
    uint32_t turnedHeight = height;
    MirrorRotate(m_nMirrorMode, m_nRotationMode, &turnedWidth, &turnedHeight, &colours, data);
    // Sized for the frame as turned, which is what the conversion writes.
    if (!EnsureFrameBuffer(turnedWidth, turnedHeight, outputFormat, geometryChanged))
        return;
    uint8_t* frame = m_pFrameBuffer.get();
    // Monochrome frames take this step too, as it is what fills the frame buffer in the output
    // format.
    InterpolateColour(turnedWidth, turnedHeight, colours, data, frame, m_nInterpolationMethod, outputFormat);
    PostProcessFrame(camera, turnedWidth, turnedHeight, outputFormat, frame);
    if (colours != kMonochrome)
        ApplyHueSaturation(camera, turnedWidth, turnedHeight, outputFormat, frame);
    ApplySharpness(camera, turnedWidth, turnedHeight, outputFormat, frame);
    converted = true;
}

// Makes at most one exposure step per frame, from the average brightness of the whole picture. A
// failed read or measurement leaves the exposure alone until the next frame.
void CVideoDeviceSentechUSB::ControlExposure(Handle camera, uint32_t width, uint32_t height, uint16_t colourArray,
                                             const uint8_t* raw)
{
    // Counts frames, not time: a pause of 3 lets three frames pass unmeasured, and the fourth is
    // used again.
    if (m_nExposurePause > 0) {
        --m_nExposurePause;
        return;
    }
    uint8_t mode = 0;
    if (!ReadExposureControlMode(camera, &mode) || mode == 0)
        return;
    double averages[4] = {};
    if (!MeasureBrightness(width, height, colourArray, 1, raw, 0, 0, width, height, averages))
        return;
    // Monochrome uses the first average, other arrays the mean of the second and third. The
    // fraction is cut off, so 100 and 105 give 102.
    const uint32_t brightness = colourArray == kMonochrome ? static_cast<uint32_t>(averages[0])
                                                           : static_cast<uint32_t>((averages[1] + averages[2]) / 2);
    uint32_t status = 0;
    if (!StepExposure(camera, brightness, &status))
        return;
    // The pause starts when the step reports one of the two lowest bits and the camera's flags
    // have neither: status 1 with flags 0 pauses, status 1 with flags 1 does not.
    if ((status & kCorrectionExposureBits) && !(m_nCorrectionFlags & kCorrectionExposureBits))
        m_nExposurePause = kExposurePause;
}
