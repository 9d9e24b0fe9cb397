#include "Optiren/OptirenManager.h"

#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSB.h"
#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulator.h"
#include "Optiren/DeviceSource/Quilla/VideoDeviceQuilla.h"
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSB.h"
#include "Optiren/DeviceSource/WDM/VideoDeviceWDM.h"
#include "Optiren/OptirenResource.h"
#include "Platform/Ui/ScopedResourceModule.h"
#include "Optiren/SourceErrorBox.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Registry/KyRegistry.h"

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>

namespace {

constexpr wchar_t kResourceBrokenText[] = L"Err : Optiren Resource is broken.";
constexpr wchar_t kActivatedSection[] = L"Activated";
constexpr wchar_t kActivatedFileName[] = L"Activated.ini";
constexpr wchar_t kLibraryFolderName[] = L"Optiren";
// A frame that does not come within this time is reported as none.
constexpr std::chrono::milliseconds kFrameWait{1000};
// How long a deactivation waits for a woken GrabSource to let go of the
// device. Past it (a grab thread stalled in the scheduler) the device is left
// to that call, whose release then destroys it.
constexpr std::chrono::milliseconds kGrabReleaseWait{3 * kFrameWait};
// Characters read per value of "Activated.ini", the terminator included.
constexpr size_t kProfileValueBuffer = 3024;

using DeviceFactory = std::unique_ptr<CVideoDeviceBase> (*)();

template <class Device>
std::unique_ptr<CVideoDeviceBase> MakeDevice()
{
    return std::make_unique<Device>();
}

// The families in their fixed order (enumeration and matching): Quilla,
// Sentech ("Marbeck Camera"), Basler USB, WDM, Emulator. A family joins here
// once it is built.
constexpr DeviceFactory kFamilies[] = {
    &MakeDevice<CVideoDeviceQuilla>,
    &MakeDevice<CVideoDeviceSentechUSB>,
    &MakeDevice<CVideoDeviceBaslerUSB>,
    &MakeDevice<CVideoDeviceWDM>,
    &MakeDevice<CVideoDeviceEmulator>,
};

// The leading decimal number of a text, 0 when there is none (as the C
// library's conversion does), kept within int.
int LeadingInteger(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::wstring ReadProfileValue(const std::wstring& file, const wchar_t* key, const wchar_t* fallback)
{
    std::wstring value = file.empty() ? std::wstring(fallback)
                                      : KyProfile::ReadString(file, kActivatedSection, key, fallback);
    if (value.size() >= kProfileValueBuffer)
        value.resize(kProfileValueBuffer - 1);
    return value;
}

} // namespace

COptirenManager::COptirenManager(const std::wstring& solutionName, const std::wstring& makerName)
{
    if (auto module = ScopedResourceModule::Load(OptirenResource::LanguageLibraryPath(OptirenResource::kKorean),
                                                 OptirenResource::MapRoot(OptirenResource::kKorean))) {
        m_pResource = std::move(module);
        m_nLanguage = OptirenResource::kKorean;
    }
    if (!m_pResource)
        ShowSourceErrorBox(ActiveSourceWindow(), kResourceBrokenText, QCoreApplication::applicationName().toStdWString());
    SetSolutionName(solutionName, makerName);
}

COptirenManager::~COptirenManager()
{
    DestroyActiveDevice();
    m_pResource.reset();
}

void COptirenManager::SetSolutionName(const std::wstring& solutionName, const std::wstring& makerName)
{
    m_strSolutionName = solutionName;
    m_strMakerName = makerName;
    if (m_strSolutionName.empty())
        return;
    // Without a home for the settings nothing is written anywhere.
    const std::wstring folder = KyFolders::LibraryDataFolder(m_strMakerName, m_strSolutionName, kLibraryFolderName);
    if (folder.empty())
        return;
    m_strAppDataPath = folder;
    m_strActivatedFile = folder + L"/" + kActivatedFileName;
}

std::wstring COptirenManager::GetSolutionName()
{
    return m_strSolutionName;
}

std::wstring COptirenManager::GetAppDataPath()
{
    return m_strAppDataPath;
}

const ScopedResourceModule* COptirenManager::GetResourceInnstance()
{
    return m_pResource.get();
}

void COptirenManager::NotifyFormatChange()
{
    auto lock = LockExclusive();
    if (m_pActiveDevice)
        m_bFormatChanged = 1;
}

std::shared_mutex* COptirenManager::GetMutex()
{
    return &m_mutex;
}

void COptirenManager::AllocateDeviceModuleSet(DeviceModuleSet& devices)
{
    static_assert(std::size(kFamilies) == kFamilyCount);
    for (size_t i = 0; i < kFamilyCount; ++i)
        devices[i] = kFamilies[i] ? kFamilies[i]() : nullptr;
}

void COptirenManager::GetEnumConnectedDeviceList(std::vector<__OptirenModuleInfo>& list)
{
    DeviceModuleSet devices;
    AllocateDeviceModuleSet(devices);
    for (auto& device : devices) {
        if (!device)
            continue;
        device->EnumConnectedDevice(list);
        device.reset();
    }
}

std::unique_lock<std::shared_mutex> COptirenManager::LockExclusive()
{
    std::lock_guard turn(m_turnstile);
    return std::unique_lock(m_mutex);
}

std::shared_lock<std::shared_mutex> COptirenManager::LockShared()
{
    std::lock_guard turn(m_turnstile);
    return std::shared_lock(m_mutex);
}

void COptirenManager::DestroyActiveDevice()
{
    std::shared_ptr<CVideoDeviceBase> device;
    {
        auto lock = LockExclusive();
        device = std::move(m_pActiveDevice);
    }
    if (!device)
        return;
    // A GrabSource waiting for this device's frame wakes, finds it gone and
    // lets go of it.
    device->GetFrameEvent()->Set();
    std::unique_lock lock(m_grabUseMutex);
    if (!m_grabReleased.wait_for(lock, kGrabReleaseWait, [&] { return device.use_count() == 1; })) {
        // Dropped under the lock, so that the GrabSource's release sees it.
        device.reset();
        return;
    }
    lock.unlock();
    // Closes the camera and stops its producer, which may still call
    // NotifyFormatChange: no lock is held here.
    device.reset();
}

int COptirenManager::ActivateDevice(__OptirenModuleInfo& info)
{
    DestroyActiveDevice();

    DeviceModuleSet devices;
    AllocateDeviceModuleSet(devices);
    std::unique_ptr<CVideoDeviceBase> chosen;
    for (auto& device : devices) {
        if (device && !chosen && device->GetModuleName() == info.ModuleName)
            chosen = std::move(device);
        device.reset();
    }
    if (!chosen)
        return 0;

    CVideoDeviceBase* device = chosen.get();
    {
        auto lock = LockExclusive();
        m_pActiveDevice = std::move(chosen);
        device->SetManager(this);
    }
    // Without the lock: the producer that Open starts may report a format change.
    const int opened = info.GUID.empty() ? device->Open(0, nullptr, info.Order) : device->Open(0, info.GUID.c_str(), 0);
    {
        auto lock = LockExclusive();
        m_bFormatChanged = 0;
    }
    if (opened)
        WriteActivatedFile(info);
    return opened;
}

void COptirenManager::WriteActivatedFile(const __OptirenModuleInfo& info)
{
    if (m_strActivatedFile.empty())
        return;
    // Write failures are not reported.
    KyProfile::WriteString(m_strActivatedFile, kActivatedSection, L"Type", std::to_wstring(info.Type));
    KyProfile::WriteString(m_strActivatedFile, kActivatedSection, L"ModuleName", info.ModuleName);
    KyProfile::WriteString(m_strActivatedFile, kActivatedSection, L"GUID", info.GUID);
    KyProfile::WriteString(m_strActivatedFile, kActivatedSection, L"Order", std::to_wstring(info.Order));
}

int COptirenManager::UnactivateDevice()
{
    DestroyActiveDevice();
    return 1;
}

int COptirenManager::GetWidth()
{
    auto lock = LockShared();
    return m_pActiveDevice ? m_pActiveDevice->GetWidth() : 0;
}

int COptirenManager::GetHeight()
{
    auto lock = LockShared();
    return m_pActiveDevice ? m_pActiveDevice->GetHeight() : 0;
}

int COptirenManager::GetBPP()
{
    auto lock = LockShared();
    return m_pActiveDevice ? m_pActiveDevice->GetBPP() : 0;
}

int COptirenManager::GetBufferSize()
{
    auto lock = LockShared();
    if (!m_pActiveDevice)
        return -1;
    const long long size = static_cast<long long>(m_pActiveDevice->GetHeight()) * m_pActiveDevice->GetEffWidth();
    return static_cast<int>(std::clamp<long long>(size, INT_MIN, INT_MAX));
}

int COptirenManager::GetActiveDeviceType()
{
    auto lock = LockShared();
    return m_pActiveDevice ? m_pActiveDevice->GetDeviceType() : -1;
}

int COptirenManager::GetActiveDevicePropAvailable(std::vector<__OptirenSetupProp>& entries)
{
    auto lock = LockShared();
    return m_pActiveDevice ? m_pActiveDevice->GetPropAvailable(entries) : 0;
}

int COptirenManager::SetupDevice(uint32_t setupId)
{
    CVideoDeviceBase* device = m_pActiveDevice.get();
    return device ? device->SetupDevice(setupId) : 0;
}

int COptirenManager::GrabSource(uint8_t* buffer, int bufferSize, int* width, int* height, int* bitsPerPixel)
{
    std::shared_ptr<CVideoDeviceBase> device;
    {
        auto lock = LockExclusive();
        if (!m_pActiveDevice)
            return 0;
        if (m_bFormatChanged) {
            m_bFormatChanged = 0;
            return -1;
        }
        const long long frameSize =
            static_cast<long long>(m_pActiveDevice->GetHeight()) * m_pActiveDevice->GetEffWidth();
        if (bufferSize != frameSize) {
            m_bFormatChanged = 0;
            return -1;
        }
        device = m_pActiveDevice;
    }
    const int result = WaitAndCopyFrame(*device, buffer, bufferSize, width, height, bitsPerPixel);
    ReleaseGrabbedDevice(std::move(device));
    return result;
}

int COptirenManager::WaitAndCopyFrame(CVideoDeviceBase& device, uint8_t* buffer, int bufferSize, int* width,
                                      int* height, int* bitsPerPixel)
{
    const bool signalled = device.GetFrameEvent()->Wait(kFrameWait);
    {
        auto lock = LockExclusive();
        // Deactivated or replaced while this call waited.
        if (m_pActiveDevice.get() != &device)
            return 0;
        // A change reported during the wait is reported now, before any frame
        // of the new geometry.
        if (m_bFormatChanged) {
            m_bFormatChanged = 0;
            return -1;
        }
    }
    if (!signalled)
        return 0;
    // The copy checks the size again under the device lock: the producer may
    // have changed the geometry since.
    CVideoDeviceBase::FrameGeometry geometry;
    const int copied = device.CopyFrame(buffer, static_cast<size_t>(bufferSize), &geometry);
    if (copied <= 0)
        return copied;
    if (width && height && bitsPerPixel) {
        *width = geometry.width;
        *height = geometry.height;
        *bitsPerPixel = geometry.bitsPerPixel;
        if (geometry.width == 0 || geometry.height == 0)
            return -1;
    }
    return 1;
}

void COptirenManager::ReleaseGrabbedDevice(std::shared_ptr<CVideoDeviceBase> device)
{
    std::shared_ptr<CVideoDeviceBase> last;
    {
        std::lock_guard lock(m_grabUseMutex);
        // Only a deactivation that gave up waiting leaves this call the last
        // owner; the device is then destroyed here, outside every lock.
        if (device.use_count() == 1)
            last = std::move(device);
        else
            device.reset();
        // Under the lock: the deactivation (maybe the manager's destructor)
        // cannot go on before the signal is given.
        m_grabReleased.notify_all();
    }
}

__OptirenModuleInfo COptirenManager::GetLastActivatedDevice()
{
    __OptirenModuleInfo info;
    info.Type = LeadingInteger(ReadProfileValue(m_strActivatedFile, L"Type", L"0"));
    info.ModuleName = ReadProfileValue(m_strActivatedFile, L"ModuleName", L"");
    info.GUID = ReadProfileValue(m_strActivatedFile, L"GUID", L"");
    info.Order = LeadingInteger(ReadProfileValue(m_strActivatedFile, L"Order", L"0"));
    return info;
}

void COptirenManager::SetLanguage(int languageCode)
{
    auto module = ScopedResourceModule::Load(OptirenResource::LanguageLibraryPath(languageCode),
                                             OptirenResource::MapRoot(languageCode));
    if (!module)
        return;
    m_pResource = std::move(module);
    m_nLanguage = languageCode;
}

int COptirenManager::GetLanguage()
{
    return m_nLanguage;
}
