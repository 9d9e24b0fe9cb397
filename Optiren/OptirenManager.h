#pragma once
// COptirenManager: the one entry point of the camera-source library. It lists
// the connected cameras of every family, keeps one of them as the active device,
// remembers the last activated camera in "Activated.ini", opens the active
// camera's setup and hands frames to the host by copying them into a buffer
// the host owns.
//
// Locks: the manager's lock guards the active device and the format-changed
// flag; it is always taken before a device's lock, never while one is held.
// GrabSource holds it exclusively for the whole call, including its wait of up
// to 1000 ms for a frame, so every geometry query waits meanwhile.

#include "Optiren/OptirenExport.h"
#include "Optiren/OptirenManagerDummy.h"
#include "Optiren/OptirenModuleInfo.h"
#include "Optiren/VideoDeviceBase.h"

#include <array>
#include <cstdint>
#include <memory>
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
    // within 1000 ms or nothing copied; -1 the format changed, the size differs
    // from GetBufferSize or the frame is 0 wide or high (re-read the geometry).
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
    // Takes the active device out under the lock; the caller destroys it after
    // the lock is released, so a producer that waits for the lock can finish.
    std::unique_ptr<CVideoDeviceBase> TakeActiveDevice();
    void WriteActivatedFile(const __OptirenModuleInfo& info);

    std::unique_ptr<ScopedResourceModule> m_pResource;
    int m_nLanguage = 0;
    std::wstring m_strMakerName;
    std::wstring m_strSolutionName;
    std::wstring m_strActivatedFile;
    std::wstring m_strAppDataPath;
    std::unique_ptr<CVideoDeviceBase> m_pActiveDevice;
    std::shared_mutex m_mutex;
    int m_bFormatChanged = 0;
};
