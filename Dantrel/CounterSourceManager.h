#pragma once
// CCounterSourceManager: the library's front for digital readouts and stage
// counters. A host builds one with its solution and maker names, lists the
// supported models, activates one by its display name, opens its setup sheet,
// sends it commands and receives its position readings through a callback.
// The manager owns the active device, two serial ports (the second for models
// with a second unit only), a polling thread per port for its whole life and
// the record of the last activated model ("Counter/Activated.ini").
//
// Threads and locks:
// - Exported operations belong to the host's thread; SetupDevice runs its
//   sheet on the GUI thread only (elsewhere it returns 0).
// - The polling threads request the position every update period; a pass
//   uses the device under the manager lock (port 1) or the port-2 lock
//   (port 2), and a device is replaced only under both, so no pass ever uses a
//   device being deleted. Their sleeps end at once when the manager goes.
// - Readings are parsed on the I/O thread of the port that received them, and
//   the host's callback runs there (the emulator's on the GUI thread). Calls of
//   the callback never overlap with setting or clearing it: those wait for a
//   call in progress, so the callback must not wait for the thread that sets
//   it. From inside the callback, ActivateDevice and UnactivateDevice return
//   0 and do nothing (they would join the thread they run on); the destructor
//   must not be called there.
// - An activation holds no lock that a polling pass needs while it waits: its
//   pauses and its initialisation happen before the ports are polled.

#include "Dantrel/CounterDeviceBase.h"
#include "Dantrel/BufferedAsyncSerial.h"
#include "Dantrel/DantrelExport.h"
#include "Dantrel/DantrelLanguageLibrary.h"
#include "Dantrel/DantrelManagerDummy.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CCounterDevicePropertiesBase;

class DANTREL_API CCounterSourceManager : public CDantrelManagerDummy
{
public:
    // The models of the list, the emulator last.
    static constexpr size_t kModelCount = 24;
    using PositionCallback = std::function<void(double x, double y, double z, double w, uint32_t axisMask)>;

    // Loads the Korean language library (an error box when it cannot), builds
    // the folders of the two names and starts the polling threads.
    CCounterSourceManager(const wchar_t* solutionName, const wchar_t* makerName);
    CCounterSourceManager(const CCounterSourceManager&) = delete;
    CCounterSourceManager& operator=(const CCounterSourceManager&) = delete;
    // ShutDown.
    ~CCounterSourceManager() override;

    // Stores both names; with a solution name, creates "<local app data>/<maker>/
    // <solution>/Dantrel" and its folder "Counter" and points "Activated.ini" there.
    void SetSolutionName(const wchar_t* solutionName, const wchar_t* makerName);
    std::wstring GetSolutionName();
    std::wstring GetAppDataPath() override;
    const ScopedResourceModule* GetResourceInstance() override;
    // 0 English, 1 Korean, another code: the library directly in "Resource";
    // nothing changes when it cannot be loaded.
    void SetLanguage(int languageCode);
    int GetLanguage();

    // Appends the 24 display names in list order; the list is not emptied.
    void GetEnumDeviceList(std::vector<std::wstring>& list);
    // Makes the model of that display name (exact) the active device and
    // opens its ports: 1 done, also for a name of no model (then no device is
    // active) or an empty one (which deactivates); 0 when a port could not be
    // opened (the device stays active) or when called from the callback.
    int ActivateDevice(const std::wstring& name);
    // 1 when port 1 is closed afterwards; 0 from the callback.
    int UnactivateDevice();
    // Runs the setup sheet of the active device modally: 1 after OK (the
    // settings are stored and take effect at the next activation), 0 without a
    // device, for a device without serial link, after Cancel or off the GUI thread.
    int SetupDevice();
    // The display name last written to "Activated.ini"; empty when none.
    std::wstring GetLastActivatedDevice();
    // The manager keeps ownership.
    CCounterDeviceBase* GetActiveDevice();

    // Writes the request of the signal bits (each "%d" replaced by the value)
    // to the ports whose model answers them: 1 when a request was handed to a
    // port, also an empty one.
    int SendSignal(uint32_t signal, int value);

    void setOwnerUpdatePosCallBack(const PositionCallback& callback);
    void clearOwnerUpdatePosCallBack();
    // Calls the host's callback when one is set.
    void UpdatePos(double x, double y, double z, double w, uint32_t axisMask) override;
    // Counters make no hardness readings.
    void UpdateHardnessData(double value, int kind, uint32_t code) override;

    // The bodies of the polling threads and the ports' receive notifications;
    // hosts do not call them.
    void CheckPosThread();
    void CheckPosThreadSub();
    void OnSerialReadCallBack();
    void OnSerialReadCallBackSub();

protected:
    using DeviceModuleSet = std::array<std::unique_ptr<CCounterDeviceBase>, kModelCount>;

    // One new object of every model in list order.
    virtual void AllocateDeviceModuleSet(DeviceModuleSet& devices);
    // A new object of the model of that exact display name; null for none.
    std::unique_ptr<CCounterDeviceBase> CreateModel(const std::wstring& name);
    // Stops the polling threads, closes the ports and deletes the device; once
    // it returns no thread calls into the manager. The destructor does it; a
    // manager derived from this one does it first in its own destructor, since
    // the I/O threads call the virtual UpdatePos until the ports are closed.
    void ShutDown();
    // Port 1 (index 0) or port 2, for a look at its state.
    const BufferedAsyncSerial& GetSerialPort(int index) const { return index == 0 ? m_port1 : m_port2; }

private:
    enum Port
    {
        kPort1,
        kPort2,
        kPortCount
    };

    // Puts the device in place of the active one under both locks (no poll
    // runs meanwhile, none starts on the new one) and deletes the old one.
    void ReplaceDevice(std::unique_ptr<CCounterDeviceBase> device);
    // Opens the port with the settings of port 1 or 2 and binds its
    // notification; an error is shown and gives false with the port closed.
    bool OpenPort(Port port, const CCounterDevicePropertiesBase& properties);
    // Clears the notification and closes; an error is shown when asked.
    void ClosePort(Port port, bool showErrors);
    // The initialisation pieces and parameters at activation, then polling.
    void SendInitialisation(CCounterDeviceBase& device);
    int SendSignalTo(CCounterDeviceBase& device, uint32_t signal, int value);
    void EnablePolling(Port port);
    void WriteActivated(const std::wstring& name);

    void PollLoop(Port port);
    void PollPass(Port port, std::chrono::milliseconds& wait);
    // Sleeps until the time passes, the port's polling is enabled or the
    // manager stops; false once it stops.
    bool PollSleep(Port port, std::chrono::milliseconds time);
    bool Running(Port port) const;
    void StopPolling();
    // Whether this thread runs one of this manager's receive notifications.
    bool OnPortThread() const;

    BufferedAsyncSerial& PortOf(Port port) { return port == kPort1 ? m_port1 : m_port2; }
    std::mutex& PollLockOf(Port port) { return port == kPort1 ? m_managerMutex : m_port2Mutex; }

    DantrelLanguageLibrary m_language;
    BufferedAsyncSerial m_port1;
    BufferedAsyncSerial m_port2;

    // Serialises activation, deactivation and destruction, with their pauses.
    std::mutex m_activationMutex;
    // The device and the port-1 poll pass; taken before the port-2 lock.
    std::mutex m_managerMutex;
    // The port-2 poll pass.
    std::mutex m_port2Mutex;
    // Owned; replaced under both locks, read by the notifications without one
    // (their port is closed before the device goes).
    std::atomic<CCounterDeviceBase*> m_pActiveDevice = nullptr;
    // Whether the activation has finished with a port, so that it is polled;
    // under that port's poll lock.
    bool m_bPolling[kPortCount] = {false, false};

    std::wstring m_strMakerName;
    std::wstring m_strSolutionName;
    std::wstring m_strActivatedFile;
    std::wstring m_strAppDataPath;

    // Recursive: the callback may set or clear itself.
    std::recursive_mutex m_callbackMutex;
    PositionCallback m_positionCallback;

    // The polling threads' sleeps, cut short by stopping or by new polling.
    mutable std::mutex m_sleepMutex;
    std::condition_variable m_sleepWake;
    std::atomic<int> m_nPollRunning[kPortCount] = {0, 0};
    unsigned m_nPollWakes[kPortCount] = {0, 0};
    std::thread m_pollThreads[kPortCount];
};
