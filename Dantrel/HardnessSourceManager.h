#pragma once
// CHardnessSourceManager: the library's front for micro-hardness testers. A
// host builds one with its solution and maker names, lists the supported
// testers, activates one by its display name, opens its setup sheet, sends it
// numbered requests (SendSignal) and receives its answers through a callback.
// Every request goes through a queue: a sender thread writes it and, when the
// tester answers it, waits for the answer up to the request's time-out; a
// tester that missed more than five answers in a row is reported with the
// code 0xFFFFFFFF on every further miss. A polling thread queues the tester's
// poll codes every delay. The record of the last activated tester is
// "Hardness/Activated.ini".
//
// Threads and locks:
// - Exported operations belong to the host's thread; SetupDevice runs its
//   sheet on the GUI thread only (elsewhere it returns 0).
// - The manager lock serialises activation, deactivation and the setup's
//   write-back; the queue lock guards the queue, a polling pass and every use
//   of the tester by SendSignal, and the tester is deleted under both, so no
//   pass or request ever uses a tester being deleted. Both re-enter (an
//   activation deactivates, a polling pass sends signals); the manager lock is
//   taken before the queue lock. No thread waits while it holds the queue lock.
// - Answers are parsed on the port's I/O thread, where the hardness and
//   position callbacks run; the no-answer report comes from the sender thread.
//   Calls of a callback never overlap with setting or clearing it. From inside
//   a callback ActivateDevice and UnactivateDevice return 0 and do nothing
//   (they would join the thread they run on); the destructor must not be
//   called there.
// - All sleeps and waits of the two threads are bounded and end at once when
//   the manager goes.

#include "Dantrel/BufferedAsyncSerial.h"
#include "Dantrel/DantrelExport.h"
#include "Dantrel/DantrelLanguageLibrary.h"
#include "Dantrel/DantrelManagerDummy.h"
#include "Dantrel/HardnessDeviceBase.h"
#include "Platform/Sync/KyEvent.h"

#include <QSize>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DANTREL_API CHardnessSourceManager : public CDantrelManagerDummy
{
public:
    static constexpr size_t kModelCount = 16;
    using PositionCallback = std::function<void(double x, double y, double z, double w, uint32_t axisMask)>;
    using HardnessCallback = std::function<void(double value, int kind, uint32_t code)>;

    // One queued request.
    struct HardnessCommandItem
    {
        // The request text, its placeholder filled.
        std::wstring command;
        // 1 when the tester answers it.
        int waitReply = 0;
        // Milliseconds.
        uint32_t replyTimeout = 0;
        // The signal code it was made for, so that a poll is not queued twice.
        uint32_t code = 0;
        // Its place in the order of all queued requests, from 1.
        uint64_t sequence = 0;
    };

    // Loads the Korean language library (an error box when it cannot), builds
    // the folders of the two names and starts the polling and sender threads.
    CHardnessSourceManager(const wchar_t* solutionName, const wchar_t* makerName);
    CHardnessSourceManager(const CHardnessSourceManager&) = delete;
    CHardnessSourceManager& operator=(const CHardnessSourceManager&) = delete;
    // ShutDown.
    ~CHardnessSourceManager() override;

    // Stores both names; with a solution name, creates "<local app data>/<maker>/
    // <solution>/Dantrel" and its folder "Hardness" and points "Activated.ini" there.
    void SetSolutionName(const wchar_t* solutionName, const wchar_t* makerName);
    std::wstring GetSolutionName();
    std::wstring GetAppDataPath() override;
    const ScopedResourceModule* GetResourceInstance() override;
    // 0 English, 1 Korean, another code: the library directly in "Resource";
    // nothing changes when it cannot be loaded.
    void SetLanguage(int languageCode);
    int GetLanguage();

    // Appends the 16 display names in list order; the list is not emptied.
    void GetEnumDeviceList(std::vector<std::wstring>& list);
    // Makes the tester of that display name (exact) the active one, opens its
    // port when it uses one and queues codes 1 and 16: 1 done, also for a name
    // of no tester (then none is active) or an empty one (which deactivates);
    // 0 when the port could not be opened (the tester stays active) or when
    // called from a callback.
    int ActivateDevice(const std::wstring& name);
    // Sends code 2 and waits until the sender has written it and had its
    // answer (or its time-out), closes the port and deletes the tester: 1 when
    // the port is closed afterwards; 0 from a callback.
    int UnactivateDevice();
    // Runs the setup sheet of the active tester modally; whichever button
    // closes it, the pages' values are stored into the tester and its archive
    // (they take effect at the next activation): 1, or 0 without a tester, off
    // the GUI thread, or when the tester was deactivated meanwhile.
    int SetupDevice();
    // The display name last written to "Activated.ini"; empty when none.
    std::wstring GetLastActivatedDevice();
    // The manager keeps ownership.
    CHardnessDeviceBase* GetActiveDevice();

    // Queues the tester's request for the code, its placeholder holding the
    // int or the double value: 1 when queued; 0 without a tester, for a code
    // without a request or while the port is closed.
    int SendSignal(uint32_t code, int value, double doubleValue);
    // 1 while a written request waits for its answer (a time-out leaves it).
    int IsBusy();
    void CancelWaitSignal();
    int IsUseIlluminationActiveDevice();
    // (0, 0) without a tester.
    QSize GetIlluminationRangeActiveDevice();

    void setOwnerUpdatePosCallBack(const PositionCallback& callback);
    void clearOwnerUpdatePosCallBack();
    void setOwnerUpdateHardnessDataCallBack(const HardnessCallback& callback);
    void clearOwnerUpdateHardnessDataCallBack();
    // Call the host's callbacks when set.
    void UpdatePos(double x, double y, double z, double w, uint32_t axisMask) override;
    void UpdateHardnessData(double value, int kind, uint32_t code) override;

    // The bodies of the two threads and the port's receive notification;
    // hosts do not call them.
    void CheckPosThread();
    void SenderThread();
    void OnSerialReadCallBack();

protected:
    using DeviceModuleSet = std::array<std::unique_ptr<CHardnessDeviceBase>, kModelCount>;

    // One new object of every tester in list order.
    virtual void AllocateDeviceModuleSet(DeviceModuleSet& devices);
    // A new object of the tester of that exact display name; null for none.
    std::unique_ptr<CHardnessDeviceBase> CreateModel(const std::wstring& name);
    // Deactivates, then stops both threads; once it returns no thread calls
    // into the manager. The destructor does it; a manager derived from this
    // one does it first in its own destructor, since the threads call the
    // virtual UpdateHardnessData until they end.
    void ShutDown();
    const BufferedAsyncSerial& GetSerialPort() const { return m_port; }
    // The requests waiting in the queue.
    std::vector<HardnessCommandItem> QueuedCommands();

private:
    // Puts the tester in place of the active one under both locks and deletes
    // the old one; polling stops until EnablePolling.
    void ReplaceDevice(std::unique_ptr<CHardnessDeviceBase> device);
    // Opens the port with the tester's settings and binds its notification; an
    // error is shown and gives false with the port closed.
    bool OpenPort(const CHardnessDevicePropertiesBase& properties);
    // Clears the notification and closes; an error is shown when asked.
    void ClosePort(bool showErrors);
    void EnablePolling();
    void WriteActivated(const std::wstring& name);
    // Whether this thread runs a receive notification or the sender of this manager.
    bool OnCallbackThread() const;

    // Queues the request of the code; its sequence, or 0 when none was queued.
    uint64_t QueueSignal(uint32_t code, int value, double doubleValue);
    // Waits until the sender is done with the request of that sequence, at
    // most the time given; false when it was not.
    bool WaitUntilSent(uint64_t sequence, std::chrono::milliseconds timeout);
    void PollPass(std::chrono::milliseconds& wait);
    // Sleeps until the time passes or the manager stops (the polling thread
    // also wakes when polling is enabled); false once it stops.
    bool Sleep(const std::atomic<int>& running, std::chrono::milliseconds time, bool wakeOnPolling = false);
    void SendOne(const HardnessCommandItem& item, uint64_t ticket, int& misses);
    void StopThreads();

    DantrelLanguageLibrary m_language;
    BufferedAsyncSerial m_port;

    std::recursive_mutex m_managerMutex;
    // The queue, a polling pass and the tester's use by SendSignal.
    std::recursive_mutex m_queueMutex;
    // Set by every arrival of bytes; pulsed at deactivation to release the sender.
    CKyEvent m_replyEvent{false, false};
    std::deque<HardnessCommandItem> m_commandQueue;
    // The last sequence queued; under the queue lock.
    uint64_t m_nQueuedSequence = 0;
    std::atomic<int> m_nBusy = 0;
    // Whether the activation is done with the port, so that it is polled; under the queue lock.
    bool m_bPolling = false;

    std::wstring m_strMakerName;
    std::wstring m_strSolutionName;
    std::wstring m_strActivatedFile;
    std::wstring m_strAppDataPath;

    // Owned; replaced under both locks, read by the notification without one
    // (the port is closed before the tester goes).
    std::atomic<CHardnessDeviceBase*> m_pActiveDevice = nullptr;

    // Recursive: a callback may set or clear itself.
    std::recursive_mutex m_callbackMutex;
    PositionCallback m_positionCallback;
    HardnessCallback m_hardnessCallback;

    // The threads' sleeps, cut short by stopping (and, for polling, by enabling it).
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepWake;
    unsigned m_nPollWakes = 0;
    // The last request the sender is done with; under the sleep lock.
    uint64_t m_nSentSequence = 0;
    std::atomic<int> m_nPollRunning = 0;
    std::atomic<int> m_nSenderRunning = 0;
    std::thread m_pollThread;
    std::thread m_senderThread;
    bool m_bShutDown = false;
};
