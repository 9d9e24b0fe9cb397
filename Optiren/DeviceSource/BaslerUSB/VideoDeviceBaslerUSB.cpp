/*
 * Runs one Basler USB camera that all device objects of the process share. Open attaches the
 * camera, makes this object the current device, registers the image handler, restores the saved
 * settings and starts grabbing; Close goes the other way and saves the settings before the camera
 * is released. The grab thread finds its device through the current-device pointer and shares the
 * frame buffer and image size with it under m_mutex. The camera id and serial folder name the
 * saved files, so they must stay set until Close has saved.
 */
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSB.h"

#include "Optiren/CameraFileNames.h"
#include "Optiren/DeviceSource/BaslerUSB/SampleImageEventHandler.h"
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertySheet.h"
#include "Optiren/OptirenManagerDummy.h"
#include "Optiren/OptirenResource.h"
#include "Optiren/SourceErrorBox.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerFeaturePersistence.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"

#include <QApplication>

#include <atomic>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

namespace {

constexpr int kBitsPerPixel = 24;

// The device whose Open attached the process-wide camera.
std::atomic<CVideoDeviceBaslerUSB*> g_currentDevice = nullptr;

struct DisplayName
{
    const wchar_t* model; // upper case
    const wchar_t* name;
};

constexpr DisplayName kDisplayNames[] = {
    {L"PUA1600-60UC", L"Narvo-2"},
    {L"PUA2500-14UC", L"Narvo-5"},
};

BaslerSdk::CBaslerUsbInstantCamera& Camera()
{
    return BaslerSdk::BaslerUsbCamera();
}

// The SDK's 8-bit texts: UTF-8, or byte by byte when they are not.
std::wstring Widen(const std::string& text)
{
    try {
        return KyText::FromUtf8(text);
    } catch (const KyText::ConversionError&) {
        std::wstring wide;
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9
        // becomes U+00E9.
        for (const char c : text)
            wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
        return wide;
    }
}

std::filesystem::path PathOf(const std::wstring& file)
{
    return KyFolders::ToPath(file);
}

} // namespace

CVideoDeviceBaslerUSB::CVideoDeviceBaslerUSB()
{
    m_strModuleName = kModuleName;
    m_nDeviceType = kDeviceType;
    m_nBPP = kBitsPerPixel;
    m_setupProps.push_back({L"", 0});
    m_strCameraFolder = CameraFileNames::SettingsFolder(kPropsFolder);
    if (!m_strCameraFolder.empty())
        KyFolders::CreateFolders(m_strCameraFolder);
    BaslerSdk::PylonInitialize();
}

CVideoDeviceBaslerUSB::~CVideoDeviceBaslerUSB()
{
    // Close comes first because it still uses the SDK, which is terminated last.
    Close(0);
    // The exchange clears the pointer only while it still names this device. It needs a variable
    // because a failed exchange writes the value it found into it.
    CVideoDeviceBaslerUSB* self = this;
    g_currentDevice.compare_exchange_strong(self, nullptr);
    BaslerSdk::PylonTerminate();
}

CVideoDeviceBaslerUSB* CVideoDeviceBaslerUSB::GetCurrentDevice()
{
    return g_currentDevice;
}

bool CVideoDeviceBaslerUSB::IsCurrent() const
{
    return g_currentDevice == this;
}

// Letter case does not matter: "puA1600-60uc" is upper-cased and then matches its table entry. A
// model that is not in the table gets the module name.
std::wstring CVideoDeviceBaslerUSB::DisplayNameOf(const std::wstring& modelName)
{
    std::wstring upper = modelName;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    for (const DisplayName& entry : kDisplayNames) {
        if (upper == entry.model)
            return entry.name;
    }
    return kModuleName;
}

// Appends to the list without clearing it. The last field of an entry is the device's index in
// this enumeration, and the result is the number found, 0 when the SDK fails.
int CVideoDeviceBaslerUSB::EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list)
{
    BaslerSdk::DeviceInfoList devices;
    try {
        BaslerSdk::CTlFactory::GetInstance().EnumerateDevices(devices);
    } catch (const BaslerSdk::SdkError&) {
        return 0;
    }
    for (size_t i = 0; i < devices.size(); ++i) {
        list.push_back({kModuleName, kDeviceType, DisplayNameOf(Widen(devices[i].ModelName)),
                        Widen(devices[i].SerialNumber), static_cast<int>(i)});
    }
    return static_cast<int>(devices.size());
}

// The id is escaped because it comes from outside and may hold characters that a file name
// forbids. The order is part of the name, so the same camera opened under another order has its
// own archive.
std::wstring CVideoDeviceBaslerUSB::GetArchiveName() const
{
    return KyText::FormatW(L"%ls_%ls_%d", m_strModuleName.c_str(), CameraFileNames::Escape(m_strCameraId).c_str(),
                           m_nOrder);
}

std::wstring CVideoDeviceBaslerUSB::GetCameraPropsFolder() const
{
    if (m_strCameraFolder.empty() || m_strSerialFolder.empty())
        return {};
    return KyFolders::Join(m_strCameraFolder, m_strSerialFolder);
}

bool CVideoDeviceBaslerUSB::CreateCameraPropsFolder()
{
    const std::wstring folder = GetCameraPropsFolder();
    return !folder.empty() && KyFolders::CreateFolders(folder);
}

// Empty while the serial folder is not known, which callers take as nothing to load or save.
std::wstring CVideoDeviceBaslerUSB::LastPropFile() const
{
    const std::wstring folder = GetCameraPropsFolder();
    return folder.empty() ? std::wstring() : KyFolders::Join(folder, kLastPropFile);
}

int CVideoDeviceBaslerUSB::Open(int, const wchar_t* cameraId, int order)
{
    m_nOrder = order;
    BaslerSdk::CBaslerUsbInstantCamera& camera = Camera();
    // Another device holds the camera: it stays with that device.
    if (!cameraId || camera.IsDeviceAttached())
        return 0;

    // An SDK error is not handled here; the attachment check after the loop treats it like a
    // camera that was not found.
    try {
        BaslerSdk::DeviceInfoList devices;
        BaslerSdk::CTlFactory::GetInstance().EnumerateDevices(devices);
        for (const BaslerSdk::DeviceInfo& info : devices) {
            // Compared in widened form, the same form in which EnumConnectedDevice lists the
            // serial numbers.
            if (Widen(info.SerialNumber) == cameraId) {
                camera.Attach(BaslerSdk::CTlFactory::GetInstance().CreateDevice(info));
                break;
            }
        }
    } catch (const BaslerSdk::SdkError&) {
    }
    if (!camera.IsDeviceAttached())
        return 0;
    // Set before the handler is registered and grabbing starts: the handler drops images while
    // there is no current device, and StartGrab refuses a device that is not current.
    g_currentDevice = this;

    try {
        // The unique_ptr keeps the handler until registration has succeeded, so it is deleted here
        // if registering throws.
        auto handler = std::make_unique<CSampleImageEventHandler>();
        camera.RegisterImageEventHandler(handler.get(), BaslerSdk::RegistrationMode::Append,
                                         BaslerSdk::Cleanup::Delete);
        // The camera owns it now.
        m_pHandler = handler.release();
        camera.Open();
        // The archive name is built from the id and the order, so both must be set before the
        // properties are loaded.
        m_strCameraId = cameraId;
        m_nOrder = order;
        m_properties.RemoveAll();
        LoadProperties(GetArchiveName().c_str());
        // The folder is named as the camera itself reports its serial number.
        const std::wstring serial =
            camera.DeviceSerialNumber.IsReadable() ? Widen(camera.DeviceSerialNumber.GetValue()) : m_strCameraId;
        m_strSerialFolder = CameraFileNames::Escape(serial);
        CreateCameraPropsFolder();
    } catch (const BaslerSdk::SdkError&) {
        ReleaseCamera();
        // Close saves properties only under a non-empty id, so clearing it keeps a failed Open
        // from writing an archive later.
        m_strCameraId.clear();
        m_strSerialFolder.clear();
        return 0;
    }

    const std::wstring lastProp = LastPropFile();
    std::error_code error;
    try {
        // The error-code form of exists does not throw; a file that cannot be examined counts as
        // absent.
        if (!lastProp.empty() && std::filesystem::exists(PathOf(lastProp), error))
            BaslerSdk::CFeaturePersistence::Load(PathOf(lastProp), camera.GetNodeMap(), true);
    } catch (const std::exception&) {
        // An unreadable or mismatching file leaves the camera as it is.
    }
    try {
        // Read after the saved features are loaded, since these may change the size. If reading
        // fails the old values stay, and the handler takes the size from the first image that
        // differs.
        std::unique_lock lock(m_mutex);
        m_nWidth = static_cast<int>(camera.Width.GetValue());
        m_nHeight = static_cast<int>(camera.Height.GetValue());
    } catch (const BaslerSdk::SdkError&) {
    }

    // Grabbing starts last, when the handler and settings are in place.
    if (!StartGrab()) {
        ReleaseCamera();
        m_strCameraId.clear();
        m_strSerialFolder.clear();
        return 0;
    }
    m_bOpened = 1;
    return 1;
}

// Also cleans up after an Open that failed halfway, so each step goes on when the one before it
// threw. The handler belongs to the camera, which is why its pointer is only cleared here and not
// deleted.
void CVideoDeviceBaslerUSB::ReleaseCamera()
{
    BaslerSdk::CBaslerUsbInstantCamera& camera = Camera();
    try {
        camera.Close();
    } catch (const BaslerSdk::SdkError&) {
    }
    if (m_pHandler) {
        try {
            camera.DeregisterImageEventHandler(m_pHandler);
        } catch (const BaslerSdk::SdkError&) {
        }
        m_pHandler = nullptr;
    }
    camera.DestroyDevice();
    CVideoDeviceBaslerUSB* self = this;
    g_currentDevice.compare_exchange_strong(self, nullptr);
}

int CVideoDeviceBaslerUSB::Close(int)
{
    // Grabbing ends before the features are saved, and saving must precede ReleaseCamera, which
    // closes the camera whose node map is read.
    StopGrab();
    if (IsCurrent() && Camera().IsDeviceAttached()) {
        CreateCameraPropsFolder();
        const std::wstring lastProp = LastPropFile();
        try {
            if (!lastProp.empty())
                BaslerSdk::CFeaturePersistence::Save(PathOf(lastProp), Camera().GetNodeMap());
        } catch (const std::exception&) {
            // The camera is still closed and detached.
        }
        ReleaseCamera();
    }
    {
        std::unique_lock lock(m_mutex);
        FreeFrameBuffer();
    }
    // This needs the id that is cleared just below. A second Close finds it empty and saves
    // nothing.
    if (!m_strCameraId.empty())
        SaveProperties(GetArchiveName().c_str());
    m_strCameraId.clear();
    m_strSerialFolder.clear();
    m_bOpened = 0;
    return 1;
}

int CVideoDeviceBaslerUSB::StartGrab()
{
    // The camera is shared, so a device that does not hold it must not start it. The SDK's own
    // grab loop then calls the handler.
    if (!IsCurrent())
        return 0;
    try {
        Camera().StartGrabbing(BaslerSdk::GrabStrategy::OneByOne, BaslerSdk::GrabLoop::ProvidedByInstantCamera);
        return 1;
    } catch (const BaslerSdk::SdkError&) {
        return 0;
    }
}

// StopGrabbing is called without m_mutex: it waits for the handler, which may itself be waiting
// for that lock. As the buffer is freed, the first image after a restart allocates a new one and
// reports a format change even if the size is the same.
int CVideoDeviceBaslerUSB::StopGrab()
{
    if (IsCurrent()) {
        try {
            // Returns once the grab thread has left the handler.
            if (Camera().IsGrabbing())
                Camera().StopGrabbing();
        } catch (const BaslerSdk::SdkError&) {
        }
    }
    m_frameEvent.Reset();
    {
        std::unique_lock lock(m_mutex);
        FreeFrameBuffer();
        m_frameEvent.Reset();
    }
    return 1;
}

// Returns 0 only when the device is not open or not current; cancelling the dialog still gives 1.
int CVideoDeviceBaslerUSB::SetupDevice(uint32_t)
{
    if (!m_bOpened || !IsCurrent())
        return 0;
    COptirenManagerDummy* manager = GetManager();
    ScopedResourceHandle resource(manager ? manager->GetResourceInnstance() : nullptr);
    BaslerSdk::CBaslerUsbInstantCamera& camera = Camera();
    CVideoDeviceBaslerUSBPropertySheet sheet(this, &camera, ActiveSourceWindow());

    // What cancelling goes back to.
    CreateCameraPropsFolder();
    const std::wstring lastProp = LastPropFile();
    bool saved = false;
    // Grabbing pauses only while the features are saved, and is started again before the dialog
    // opens.
    StopGrab();
    try {
        if (!lastProp.empty()) {
            BaslerSdk::CFeaturePersistence::Save(PathOf(lastProp), camera.GetNodeMap());
            saved = true;
        }
    } catch (const std::exception&) {
    }
    StartGrab();
    // Without a saved state cancelling would have nothing to go back to, so the dialog is not
    // shown.
    if (!saved)
        return 1;

    if (sheet.exec() != QDialog::Accepted) {
        // Features such as the image size are locked while grabbing, so it stops before the old
        // state is loaded back.
        StopGrab();
        try {
            BaslerSdk::CFeaturePersistence::Load(PathOf(lastProp), camera.GetNodeMap(), true);
        } catch (const std::exception&) {
        }
        StartGrab();
    } else if (!m_strCameraId.empty()) {
        // Accepting saves only the properties archive; the camera's features are written to their
        // file by Close.
        SaveProperties(GetArchiveName().c_str());
    }
    return 1;
}
