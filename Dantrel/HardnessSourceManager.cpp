#include "Dantrel/HardnessSourceManager.h"

#include "Dantrel/DantrelErrorBox.h"
#include "Dantrel/DantrelResource.h"
#include "Dantrel/Hardness/HardnessDeviceModels.h"
#include "Dantrel/Hardness/HardnessDevicePropPage.h"
#include "Dantrel/Hardness/HardnessRequestText.h"
#include "Dantrel/ManagerFolders.h"
#include "Dantrel/SerialDevicePropPage.h"
#include "Dantrel/SerialPropertySheet.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/ModuleResources.h"

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <boost/system/system_error.hpp>
#include <optional>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using D = CHardnessDeviceBase;

constexpr wchar_t kHardnessFolderName[] = L"Hardness";
constexpr wchar_t kActivatedSection[] = L"Activated";
constexpr wchar_t kActivatedKey[] = L"Hardness";
// Characters kept of the recorded name.
constexpr size_t kActivatedNameLimit = 1023;
// The pause of an activation after deactivating the tester before it.
constexpr auto kReactivationPause = 1000ms;
// The pause at the end of a deactivation.
constexpr auto kDeactivationPause = 500ms;
// A polling pass without a tester to poll waits this long, and so does the
// sender while the port is closed (then 1 ms more).
constexpr auto kIdleWait = 1000ms;
// The sender's look at an empty queue, and its pause after each request.
constexpr auto kSenderGap = 100ms;
// Every pass of either thread this much more.
constexpr auto kPassGap = 1ms;
// How much longer than the answer's time-out a deactivation waits for the
// sender to be done with its request: the sender's pause before it takes the
// request, and room for a loaded machine.
constexpr auto kSentSlack = 500ms;
// Misses in a row before each further one is reported.
constexpr int kMissesBeforeReport = 5;
// Page icons of the setup sheet, in pixels.
constexpr int kSheetIconSize = 48;

// The manager whose notification or sender runs on this thread, if any.
thread_local const CHardnessSourceManager* t_callbackThreadOf = nullptr;

class CallbackThreadMark
{
public:
    explicit CallbackThreadMark(const CHardnessSourceManager* manager) : m_previous(t_callbackThreadOf)
    {
        t_callbackThreadOf = manager;
    }
    ~CallbackThreadMark() { t_callbackThreadOf = m_previous; }
    CallbackThreadMark(const CallbackThreadMark&) = delete;
    CallbackThreadMark& operator=(const CallbackThreadMark&) = delete;

private:
    const CHardnessSourceManager* m_previous;
};

std::wstring ArchiveKey(const std::wstring& name)
{
    return std::wstring(kHardnessFolderName) + L"\\" + name;
}

void Pause(std::chrono::milliseconds time)
{
    if (time > 0ms)
        std::this_thread::sleep_for(time);
}

// Port errors on a write are ignored: a request that waits then times out.
void WriteRequest(BufferedAsyncSerial& port, const std::wstring& text)
{
    try {
        port.WriteString(KyText::ToUtf8(text));
    } catch (const boost::system::system_error&) {
    } catch (const KyText::ConversionError&) {
    }
}

bool OnGuiThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return qobject_cast<QApplication*>(application) && QThread::currentThread() == application->thread();
}

bool Holds(const std::deque<CHardnessSourceManager::HardnessCommandItem>& queue, uint32_t code)
{
    return std::any_of(queue.begin(), queue.end(), [code](const auto& item) { return item.code == code; });
}

} // namespace

CHardnessSourceManager::CHardnessSourceManager(const wchar_t* solutionName, const wchar_t* makerName)
{
    m_language.LoadKorean();
    SetSolutionName(solutionName, makerName);
    m_nPollRunning = 1;
    m_pollThread = std::thread([this] { CheckPosThread(); });
    m_nSenderRunning = 1;
    m_senderThread = std::thread([this] { SenderThread(); });
}

CHardnessSourceManager::~CHardnessSourceManager()
{
    ShutDown();
}

void CHardnessSourceManager::ShutDown()
{
    if (m_bShutDown)
        return;
    m_bShutDown = true;
    // A manager that has nothing active has nothing to deactivate or wait for.
    if (m_pActiveDevice || m_port.IsOpen())
        UnactivateDevice();
    StopThreads();
    clearOwnerUpdatePosCallBack();
    clearOwnerUpdateHardnessDataCallBack();
    std::lock_guard queue(m_queueMutex);
    m_commandQueue.clear();
}

void CHardnessSourceManager::StopThreads()
{
    {
        std::lock_guard lock(m_sleepMutex);
        m_nPollRunning = 0;
        m_nSenderRunning = 0;
        m_sleepWake.notify_all();
    }
    // Ends a wait for an answer; the sender looks at its flag before each wait.
    m_replyEvent.Set();
    if (m_pollThread.joinable())
        m_pollThread.join();
    if (m_senderThread.joinable())
        m_senderThread.join();
}

void CHardnessSourceManager::SetSolutionName(const wchar_t* solutionName, const wchar_t* makerName)
{
    m_strSolutionName = solutionName ? solutionName : L"";
    m_strMakerName = makerName ? makerName : L"";
    if (m_strSolutionName.empty())
        return;
    // Without a home for the settings nothing is written anywhere.
    ManagerFolders::Paths paths =
        ManagerFolders::Make(m_strMakerName, m_strSolutionName, kHardnessFolderName);
    if (paths.appData.empty())
        return;
    m_strAppDataPath = std::move(paths.appData);
    m_strActivatedFile = std::move(paths.activatedFile);
}

std::wstring CHardnessSourceManager::GetSolutionName()
{
    return m_strSolutionName;
}

std::wstring CHardnessSourceManager::GetAppDataPath()
{
    return m_strAppDataPath;
}

const ScopedResourceModule* CHardnessSourceManager::GetResourceInstance()
{
    return m_language.GetResourceInstance();
}

void CHardnessSourceManager::SetLanguage(int languageCode)
{
    m_language.SetLanguage(languageCode);
}

int CHardnessSourceManager::GetLanguage()
{
    return m_language.GetLanguage();
}

void CHardnessSourceManager::AllocateDeviceModuleSet(DeviceModuleSet& devices)
{
    devices = {
        std::make_unique<CHardnessDeviceNotUseSerial>(),    std::make_unique<CHardnessDeviceMitutoyoHM101>(),
        std::make_unique<CHardnessDeviceMitutoyoHM112>(),   std::make_unique<CHardnessDeviceMitutoyoHM114>(),
        std::make_unique<CHardnessDeviceMitutoyoHM122>(),   std::make_unique<CHardnessDeviceMitutoyoHM124>(),
        std::make_unique<CHardnessDeviceMitutoyoHM221>(),   std::make_unique<CHardnessDeviceMitutoyoHV112>(),
        std::make_unique<CHardnessDeviceMitutoyoHV114>(),   std::make_unique<CHardnessDeviceMitutoyoMVKH1>(),
        std::make_unique<CHardnessDeviceMitutoyoMVKH2>(),   std::make_unique<CHardnessDeviceMitutoyoMVKH3>(),
        std::make_unique<CHardnessDeviceFutureTechFM700>(), std::make_unique<CHardnessDeviceMatsuzawaMMTX3>(),
        std::make_unique<CHardnessDeviceMatsuzawaMMTX7>(),  std::make_unique<CHardnessDeviceMatsuzawaVMTX7>(),
    };
}

void CHardnessSourceManager::GetEnumDeviceList(std::vector<std::wstring>& list)
{
    DeviceModuleSet devices;
    AllocateDeviceModuleSet(devices);
    for (const auto& device : devices) {
        if (device)
            list.push_back(device->GetName());
    }
}

std::unique_ptr<CHardnessDeviceBase> CHardnessSourceManager::CreateModel(const std::wstring& name)
{
    DeviceModuleSet devices;
    AllocateDeviceModuleSet(devices);
    for (auto& device : devices) {
        if (device && device->GetName() == name)
            return std::move(device);
    }
    return nullptr;
}

int CHardnessSourceManager::ActivateDevice(const std::wstring& name)
{
    if (OnCallbackThread())
        return 0;
    std::lock_guard manager(m_managerMutex);
    if (m_pActiveDevice) {
        UnactivateDevice();
        Pause(kReactivationPause);
    }
    if (name.empty()) {
        WriteActivated(L"");
        return 1;
    }
    std::unique_ptr<CHardnessDeviceBase> created = CreateModel(name);
    if (!created)
        return 1;

    WriteActivated(name);
    created->SetOwner(this);
    created->LoadProperties(ArchiveKey(name).c_str());
    CHardnessDeviceBase& device = *created;
    ReplaceDevice(std::move(created));

    const CHardnessDevicePropertiesBase& properties = *device.GetHardnessProperties();
    if (properties.IsUseSerial()) {
        if (!OpenPort(properties))
            return 0;
        SendSignal(D::kSignalRemote, 0, 0.0);
        SendSignal(D::kSignalTurretQuery, 0, 0.0);
        EnablePolling();
    }
    return 1;
}

bool CHardnessSourceManager::OpenPort(const CHardnessDevicePropertiesBase& p)
{
    try {
        m_port.Open(p.GetCOMPort(), p.GetBaudRate(), p.GetParity(), p.GetDataBits(), p.GetFlowControl(),
                    p.GetStopBits());
    } catch (const boost::system::system_error& error) {
        DantrelErrorBox::ShowSerialError(error);
        ClosePort(false);
        return false;
    } catch (const std::out_of_range& error) {
        // A stored setting the port has not: the port was never opened.
        DantrelErrorBox::ShowSerialError(error);
        return false;
    }
    m_port.SetReceiveNotify([this] { OnSerialReadCallBack(); });
    return true;
}

void CHardnessSourceManager::ClosePort(bool showErrors)
{
    m_port.ClearReceiveNotify();
    try {
        m_port.Close();
    } catch (const boost::system::system_error& error) {
        if (showErrors)
            DantrelErrorBox::ShowSerialError(error);
    }
}

void CHardnessSourceManager::ReplaceDevice(std::unique_ptr<CHardnessDeviceBase> device)
{
    std::unique_ptr<CHardnessDeviceBase> previous;
    {
        std::lock_guard queue(m_queueMutex);
        previous.reset(m_pActiveDevice.exchange(device.release()));
        m_bPolling = false;
        // No pass or request can hold it any more.
        previous.reset();
    }
}

void CHardnessSourceManager::EnablePolling()
{
    {
        std::lock_guard queue(m_queueMutex);
        m_bPolling = true;
    }
    std::lock_guard sleep(m_sleepMutex);
    ++m_nPollWakes;
    m_sleepWake.notify_all();
}

void CHardnessSourceManager::WriteActivated(const std::wstring& name)
{
    if (!m_strActivatedFile.empty())
        KyProfile::WriteString(m_strActivatedFile, kActivatedSection, kActivatedKey, name);
}

int CHardnessSourceManager::UnactivateDevice()
{
    if (OnCallbackThread())
        return 0;
    {
        std::lock_guard manager(m_managerMutex);
        if (m_port.IsOpen()) {
            {
                std::lock_guard queue(m_queueMutex);
                m_commandQueue.clear();
                // No poll may go before the local request and hold it up.
                m_bPolling = false;
                // Releases a sender waiting for an answer, or about to wait for
                // one to a request it took: the release counts as answered.
                m_replyEvent.Pulse();
            }
            // The tester cannot go meanwhile: that needs the manager lock.
            CHardnessDeviceBase* device = m_pActiveDevice;
            if (const uint64_t local = QueueSignal(D::kSignalLocal, 0, 0.0); local && device) {
                // The sender writes it and waits for its answer; any other
                // answer arriving meanwhile must not let the port close first.
                const int wait =
                    device->IsWaitReply(D::kSignalLocal) == 1 ? device->GetReplyTimeout(D::kSignalLocal) : 0;
                WaitUntilSent(local, std::chrono::milliseconds(std::max(0, wait)) + kSentSlack);
            }
            ClosePort(true);
        }
        ReplaceDevice(nullptr);
    }
    {
        std::lock_guard queue(m_queueMutex);
        m_commandQueue.clear();
        m_nBusy = 0;
    }
    Pause(kDeactivationPause);
    return m_port.IsOpen() ? 0 : 1;
}

int CHardnessSourceManager::SetupDevice()
{
    if (!OnGuiThread())
        return 0;
    CHardnessDeviceBase* device = m_pActiveDevice;
    if (!device)
        return 0;
    CHardnessDevicePropertiesBase* p = device->GetHardnessProperties();
    const bool serial = p->IsUseSerial() != 0;

    const ModuleResources::ScopedCurrent current(DantrelResource::Resources(),
                                                 m_language.GetResourceInstance());
    CSerialPropertySheet sheet(DantrelResource::Text(L"1002"), kSheetIconSize, kSheetIconSize);
    CHardnessDevicePropPage hardnessPage(device, QString::fromStdWString(device->GetName()));
    CSerialDevicePropPage serialPage(device);

    {
        std::lock_guard lock(device->DeviceMutex());
        hardnessPage.m_nTestForceUnit = p->GetTestForceUnit();
        hardnessPage.m_dCurrentTestForce = p->GetCurrentTestForce();
        hardnessPage.m_arrTestForce = *p->GetTestForceArrayPtr();
        for (int i = 0; i < CHardnessDevicePropertiesBase::kLensCount; ++i)
            hardnessPage.m_dLensMagnification[i] = p->GetLensMagnification(i);
        for (int i = 0; i < CHardnessDevicePropertiesBase::kIndenterCount; ++i)
            hardnessPage.m_nIndenterType[i] = p->GetIndenterType(i);
    }
    serialPage.m_strCOMPort = p->GetCOMPort();
    serialPage.m_nBaudRate = static_cast<int>(p->GetBaudRate());
    serialPage.m_nDataBits = static_cast<int>(p->GetDataBitsValue());
    serialPage.m_nParity = p->GetParityValue();
    serialPage.m_nStopBits = p->GetStopBitsValue();
    serialPage.m_nFlowControl = p->GetFlowControlValue();

    sheet.AddPage(&hardnessPage);
    sheet.AddPageDescription(DantrelResource::Text(L"1026"));
    if (serial) {
        sheet.AddPage(&serialPage);
        sheet.AddPageDescription(DantrelResource::Text(L"1025"));
    }
    sheet.ApplySheetLook();
    sheet.SetActivePage(0);
    sheet.DoModal();

    // Whichever button closed the sheet, its values are kept.
    std::lock_guard manager(m_managerMutex);
    if (m_pActiveDevice != device)
        return 0;
    {
        std::lock_guard lock(device->DeviceMutex());
        p->SetTestForceUnit(hardnessPage.m_nTestForceUnit);
        p->SetCurrentTestForce(hardnessPage.m_dCurrentTestForce);
        *p->GetTestForceArrayPtr() = hardnessPage.m_arrTestForce;
        for (int i = 0; i < CHardnessDevicePropertiesBase::kLensCount; ++i)
            p->SetLensMagnification(i, hardnessPage.m_dLensMagnification[i]);
        for (int i = 0; i < CHardnessDevicePropertiesBase::kIndenterCount; ++i)
            p->SetIndenterType(i, hardnessPage.m_nIndenterType[i]);
        if (serial) {
            p->SetCOMPort(serialPage.m_strCOMPort);
            p->SetBaudRate(static_cast<unsigned int>(serialPage.m_nBaudRate));
            p->SetDataBits(static_cast<unsigned int>(serialPage.m_nDataBits));
            p->SetParity(serialPage.m_nParity);
            p->SetStopBits(serialPage.m_nStopBits);
            p->SetFlowControl(serialPage.m_nFlowControl);
        }
    }
    device->SaveProperties(ArchiveKey(device->GetName()).c_str());
    return 1;
}

std::wstring CHardnessSourceManager::GetLastActivatedDevice()
{
    if (m_strActivatedFile.empty())
        return {};
    std::wstring name = KyProfile::ReadString(m_strActivatedFile, kActivatedSection, kActivatedKey, L"");
    if (name.size() > kActivatedNameLimit)
        name.resize(kActivatedNameLimit);
    return name;
}

CHardnessDeviceBase* CHardnessSourceManager::GetActiveDevice()
{
    return m_pActiveDevice;
}

int CHardnessSourceManager::SendSignal(uint32_t code, int value, double doubleValue)
{
    return QueueSignal(code, value, doubleValue) != 0 ? 1 : 0;
}

uint64_t CHardnessSourceManager::QueueSignal(uint32_t code, int value, double doubleValue)
{
    std::lock_guard queue(m_queueMutex);
    CHardnessDeviceBase* device = m_pActiveDevice;
    if (!device)
        return 0;
    const std::wstring text = device->GetCommand(code);
    if (text.empty() || !m_port.IsOpen())
        return 0;
    HardnessCommandItem item;
    item.command = HardnessRequestText::Fill(text, value, doubleValue);
    item.waitReply = device->IsWaitReply(code) == 1 ? 1 : 0;
    item.replyTimeout = static_cast<uint32_t>(std::max(0, device->GetReplyTimeout(code)));
    item.code = code;
    item.sequence = ++m_nQueuedSequence;
    m_commandQueue.push_back(std::move(item));
    return m_nQueuedSequence;
}

bool CHardnessSourceManager::WaitUntilSent(uint64_t sequence, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_sleepMutex);
    return m_sleepWake.wait_for(lock, timeout, [&] {
        return m_nSentSequence >= sequence || !m_nSenderRunning;
    }) && m_nSentSequence >= sequence;
}

int CHardnessSourceManager::IsBusy()
{
    return m_nBusy;
}

void CHardnessSourceManager::CancelWaitSignal()
{
    m_nBusy = 0;
}

int CHardnessSourceManager::IsUseIlluminationActiveDevice()
{
    std::lock_guard queue(m_queueMutex);
    CHardnessDeviceBase* device = m_pActiveDevice;
    return device ? device->IsUseIllumination() : 0;
}

QSize CHardnessSourceManager::GetIlluminationRangeActiveDevice()
{
    std::lock_guard queue(m_queueMutex);
    CHardnessDeviceBase* device = m_pActiveDevice;
    return device ? device->GetIlluminationRange() : QSize(0, 0);
}

std::vector<CHardnessSourceManager::HardnessCommandItem> CHardnessSourceManager::QueuedCommands()
{
    std::lock_guard queue(m_queueMutex);
    return {m_commandQueue.begin(), m_commandQueue.end()};
}

void CHardnessSourceManager::setOwnerUpdatePosCallBack(const PositionCallback& callback)
{
    std::lock_guard lock(m_callbackMutex);
    m_positionCallback = callback;
}

void CHardnessSourceManager::clearOwnerUpdatePosCallBack()
{
    std::lock_guard lock(m_callbackMutex);
    m_positionCallback = nullptr;
}

void CHardnessSourceManager::setOwnerUpdateHardnessDataCallBack(const HardnessCallback& callback)
{
    std::lock_guard lock(m_callbackMutex);
    m_hardnessCallback = callback;
}

void CHardnessSourceManager::clearOwnerUpdateHardnessDataCallBack()
{
    std::lock_guard lock(m_callbackMutex);
    m_hardnessCallback = nullptr;
}

void CHardnessSourceManager::UpdatePos(double x, double y, double z, double w, uint32_t axisMask)
{
    std::lock_guard lock(m_callbackMutex);
    if (!m_positionCallback)
        return;
    // A copy, so that the callback may set or clear itself while it runs.
    const PositionCallback callback = m_positionCallback;
    callback(x, y, z, w, axisMask);
}

void CHardnessSourceManager::UpdateHardnessData(double value, int kind, uint32_t code)
{
    std::lock_guard lock(m_callbackMutex);
    if (!m_hardnessCallback)
        return;
    const HardnessCallback callback = m_hardnessCallback;
    callback(value, kind, code);
}

void CHardnessSourceManager::OnSerialReadCallBack()
{
    const CallbackThreadMark mark(this);
    if (CHardnessDeviceBase* device = m_pActiveDevice)
        device->OnReceive(&m_port);
    // Any bytes are the answer, also a part of a line.
    m_nBusy = 0;
    m_replyEvent.Set();
}

bool CHardnessSourceManager::OnCallbackThread() const
{
    return t_callbackThreadOf == this;
}

bool CHardnessSourceManager::Sleep(const std::atomic<int>& running, std::chrono::milliseconds time,
                                   bool wakeOnPolling)
{
    std::unique_lock lock(m_sleepMutex);
    const unsigned wakes = m_nPollWakes;
    m_sleepWake.wait_for(lock, std::max(time, 0ms),
                         [&] { return running == 0 || (wakeOnPolling && m_nPollWakes != wakes); });
    return running != 0;
}

void CHardnessSourceManager::CheckPosThread()
{
    while (m_nPollRunning) {
        std::chrono::milliseconds wait = kIdleWait;
        PollPass(wait);
        if (!Sleep(m_nPollRunning, wait, true) || !Sleep(m_nPollRunning, kPassGap))
            break;
    }
}

void CHardnessSourceManager::PollPass(std::chrono::milliseconds& wait)
{
    if (!m_port.IsOpen())
        return;
    // The whole pass under the queue lock, so that its codes are queued as one block.
    std::lock_guard queue(m_queueMutex);
    CHardnessDeviceBase* device = m_pActiveDevice;
    if (!device || !m_bPolling)
        return;
    wait = std::chrono::milliseconds(device->GetHardnessProperties()->GetDelay());
    std::vector<int> codes;
    device->GetPollSignals(codes);
    for (const int code : codes) {
        // A code still waiting is not queued again: a silent tester would
        // pile up a poll per delay while the sender clears one per time-out.
        if (!Holds(m_commandQueue, static_cast<uint32_t>(code)))
            SendSignal(static_cast<uint32_t>(code), 0, 0.0);
    }
}

void CHardnessSourceManager::SenderThread()
{
    // The no-answer report comes from here: a host's callback must not
    // activate or deactivate on this thread either.
    const CallbackThreadMark mark(this);
    int misses = 0;
    while (m_nSenderRunning) {
        if (!m_port.IsOpen()) {
            if (!Sleep(m_nSenderRunning, kIdleWait) || !Sleep(m_nSenderRunning, kPassGap))
                break;
            continue;
        }
        std::optional<HardnessCommandItem> item;
        uint64_t ticket = 0;
        {
            std::lock_guard queue(m_queueMutex);
            if (!m_commandQueue.empty()) {
                item = std::move(m_commandQueue.front());
                m_commandQueue.pop_front();
                // Taken with the item, so that a deactivation's release after
                // this reaches the wait for its answer.
                ticket = m_replyEvent.Ticket();
            }
        }
        if (!item) {
            if (!Sleep(m_nSenderRunning, kSenderGap))
                break;
            continue;
        }
        SendOne(*item, ticket, misses);
        {
            std::lock_guard lock(m_sleepMutex);
            m_nSentSequence = item->sequence;
            m_sleepWake.notify_all();
        }
        if (!Sleep(m_nSenderRunning, kSenderGap) || !Sleep(m_nSenderRunning, kPassGap))
            break;
    }
}

void CHardnessSourceManager::SendOne(const HardnessCommandItem& item, uint64_t ticket, int& misses)
{
    if (item.waitReply)
        m_nBusy = 1;
    m_replyEvent.Reset();
    // Stopping sets the event after clearing the flag: a wait that begins
    // after this look ends at once.
    if (!m_nSenderRunning)
        return;
    WriteRequest(m_port, item.command);
    if (!item.waitReply)
        return;
    if (m_replyEvent.Wait(std::chrono::milliseconds(item.replyTimeout), ticket)) {
        misses = 0;
        return;
    }
    // The count is not reset by the report: every further miss reports again.
    if (++misses > kMissesBeforeReport)
        UpdateHardnessData(0.0, 0, kNoAnswer);
}
