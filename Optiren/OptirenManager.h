#pragma once
// COptirenManager: the one entry point of the camera-source library. It lists
// the connected cameras of every family, keeps one of them as the active device,
// remembers the last activated camera in "Activated.ini", opens the active
// camera's setup and hands frames to the host by copying them into a buffer
// the host owns.
//
// Locks: the manager's lock guards the active device and the format-changed
// flag; it is always taken before a device's lock, never while one is held,
// and only for a few steps at a time. GrabSource waits for a frame without it,
// holding on to the device by a shared reference, so activation, deactivation,
// format changes and geometry queries never wait for a frame. A deactivation
// wakes such a wait and destroys the device only once GrabSource has let go.

#include "Optiren/OptirenExport.h"
#include "Optiren/OptirenManagerDummy.h"
#include "Optiren/OptirenModuleInfo.h"
#include "Optiren/VideoDeviceBase.h"
#include "Platform/Sync/KyFairMutex.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

class ScopedResourceModule;

class OPTIREN_API COptirenManager : public COptirenManagerDummy
{
public:
    // Loads the Korean language library (an error box when it cannot), then
    // builds the library's folders for the two names.
    COptirenManager(const std::wstring& solutionName, const std::wstring& makerName);
    COptirenManager(const COptirenManager&) = delete;
    COptirenManager& operator=(const COptirenManager&) = delete;
    // Destroys the active device, which stops its producer. A class derived from
    // the manager deactivates the device in its own destructor, since the
    // producer may call back into the manager until it has stopped.
    ~COptirenManager() override;

    // Stores both names; with a solution name, creates "<local app data>/<maker>/
    // <solution>/Optiren" and points "Activated.ini" into it.
    void SetSolutionName(const std::wstring& solutionName, const std::wstring& makerName);
    std::wstring GetSolutionName();
    std::wstring GetAppDataPath() override;
    const ScopedResourceModule* GetResourceInnstance() override;
    void NotifyFormatChange() override;
    std::shared_mutex* GetMutex();
    // A plain read without the lock, for the thread that activates devices.
    CVideoDeviceBase* GetActiveDevice() { return m_pActiveDevice.get(); }

    // Appends the connected cameras of all families; the list is not emptied.
    void GetEnumConnectedDeviceList(std::vector<__OptirenModuleInfo>& list);
    // Makes the camera of that family (module name compared exactly) the active
    // device and opens it; nonzero when it opened. An unopened device stays
    // active; an unknown module name leaves none.
    int ActivateDevice(__OptirenModuleInfo& info);
    int UnactivateDevice();

    int GetWidth();
    int GetHeight();
    int GetBPP();
    // Bytes of one frame; -1 without an active device.
    int GetBufferSize();
    int GetActiveDeviceType();
    int GetActiveDevicePropAvailable(std::vector<__OptirenSetupProp>& entries);
    // Runs the active device's setup modally on the calling thread.
    int SetupDevice(uint32_t setupId);

    // Copies one new frame into the buffer: 1 copied; 0 no device, no frame
    // within 1000 ms, the device went meanwhile or nothing copied; -1 the format
    // changed (also while this call waited), the size differs from
    // GetBufferSize or the frame is 0 wide or high (re-read the geometry).
    // The out-values are written only when all three are given.
    int GrabSource(uint8_t* buffer, int bufferSize, int* width, int* height, int* bitsPerPixel);

    // The record last written to "Activated.ini" (display name empty).
    __OptirenModuleInfo GetLastActivatedDevice();

    // Loads the language library of that code (0 English, 1 Korean, other: the
    // one directly in "Resource"); nothing changes when it cannot be loaded.
    void SetLanguage(int languageCode);
    int GetLanguage();

protected:
    static constexpr size_t kFamilyCount = 5;
    using DeviceModuleSet = std::array<std::unique_ptr<CVideoDeviceBase>, kFamilyCount>;

    // One device of each family in the fixed family order; a family that this
    // build does not carry leaves its slot empty.
    virtual void AllocateDeviceModuleSet(DeviceModuleSet& devices);

private:
    // The manager's lock, taken in turn: a grab loop that takes it again at
    // once queues behind a change that already waits for it.
    std::unique_lock<std::shared_mutex> LockExclusive();
    std::shared_lock<std::shared_mutex> LockShared();
    // Takes the active device out under the lock, wakes a GrabSource that waits
    // for its frame, waits (bounded) until no GrabSource holds it and destroys
    // it outside every lock, so that a producer waiting for the lock can finish.
    void DestroyActiveDevice();
    // GrabSource's part after the size check: the wait, the checks after it and
    // the copy, all without the manager's lock while waiting and copying.
    int WaitAndCopyFrame(CVideoDeviceBase& device, uint8_t* buffer, int bufferSize, int* width, int* height,
                         int* bitsPerPixel);
    // GrabSource lets go of the device it held across its wait.
    void ReleaseGrabbedDevice(std::shared_ptr<CVideoDeviceBase> device);
    void WriteActivatedFile(const __OptirenModuleInfo& info);

    std::unique_ptr<ScopedResourceModule> m_pResource;
    int m_nLanguage = 0;
    std::wstring m_strMakerName;
    std::wstring m_strSolutionName;
    std::wstring m_strActivatedFile;
    std::wstring m_strAppDataPath;
    // Shared only with the GrabSource calls that wait for its frames.
    std::shared_ptr<CVideoDeviceBase> m_pActiveDevice;
    std::shared_mutex m_mutex;
    // Every taker of m_mutex passes here first (glibc's lock promises no order).
    CKyFairMutex m_turnstile;
    int m_bFormatChanged = 0;
    // GrabSource lets go of its device reference under this lock and signals;
    // a deactivation waits for that before it destroys the device.
    std::mutex m_grabUseMutex;
    std::condition_variable m_grabReleased;
};
