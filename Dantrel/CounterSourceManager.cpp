/*
 * Runs one counter device at a time over one or two serial ports. Activation closes the old ports,
 * builds the model by name, loads its settings, makes it the active device, opens its ports and
 * only then lets them be polled. From then on a thread per port writes the device's position
 * request each period, while replies arrive on the ports' I/O threads, where the device parses
 * them and readings leave through UpdatePos to the host's callback. The device pointer is shared
 * by all these threads, so a port must be closed before its device is replaced, and the
 * replacement itself takes both poll locks.
 */
#include "Dantrel/CounterSourceManager.h"

#include "Dantrel/Counter/CounterDeviceEmulator.h"
#include "Dantrel/Counter/CounterDeviceModels.h"
#include "Dantrel/Counter/CounterDeviceNikonSC113.h"
#include "Dantrel/Counter/CounterDevicePropPage.h"
#include "Dantrel/DantrelErrorBox.h"
#include "Dantrel/DantrelResource.h"
#include "Dantrel/ManagerFolders.h"
#include "Dantrel/SerialDevicePropPage.h"
#include "Dantrel/SerialPropertySheet.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"
#include "Platform/Ui/ModuleResources.h"

#include <QApplication>
#include <QThread>
#include <boost/system/system_error.hpp>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Serves both as the folder of the activation record and as the first part of the key under which
// device settings are saved. A changed text would no longer find settings stored earlier.
constexpr wchar_t kCounterFolderName[] = L"Counter";
constexpr wchar_t kActivatedSection[] = L"Activated";
constexpr wchar_t kActivatedKey[] = L"Counter";
// Characters kept of the recorded name.
constexpr size_t kActivatedNameLimit = 1023;
// The pause after closing a port at activation and deactivation.
constexpr auto kClosePause = 500ms;
// A polling pass without a request to send waits this long.
constexpr auto kIdleWait = 1000ms;
// And every pass this much more.
constexpr auto kPassGap = 1ms;
// Page icons of the setup sheet, in pixels.
constexpr int kSheetIconSize = 48;

// The receive notification running on this thread, if any.
thread_local const CCounterSourceManager* t_notifying = nullptr;

// Marks the current thread for the length of a scope. The former mark is kept and put back, so a
// nested notification does not erase the outer one, and an exception cannot leave the mark behind.
class NotificationMark
{
public:
    explicit NotificationMark(const CCounterSourceManager* manager) : m_previous(t_notifying)
    {
        t_notifying = manager;
    }
    ~NotificationMark() { t_notifying = m_previous; }
    NotificationMark(const NotificationMark&) = delete;
    NotificationMark& operator=(const NotificationMark&) = delete;

private:
    const CCounterSourceManager* m_previous;
};

// Loading at activation and saving after setup must both use this key, or edited settings would
// not come back. A model named "ABC" gives "Counter\ABC".
std::wstring ArchiveKey(const std::wstring& name)
{
    return std::wstring(kCounterFolderName) + L"\\" + name;
}

// The request as written: each "%d" holds the value.
std::wstring WithValue(std::wstring text, int value)
{
    const std::wstring number = std::to_wstring(value);
    // The search resumes behind the inserted digits. With the value 255, "P%dQ%d" becomes
    // "P255Q%d" and the next search starts at 1 + 3 = 4, finding the second mark at 5. A text
    // without the mark comes back unchanged.
    for (size_t at = text.find(L"%d"); at != std::wstring::npos; at = text.find(L"%d", at + number.size()))
        text.replace(at, 2, number);
    return text;
}

// Port errors on a write are ignored.
void WriteRequest(BufferedAsyncSerial& port, const std::wstring& text)
{
    if (text.empty())
        return;
    // The polling threads write through here with no handler of their own, and an exception
    // leaving a thread's function would end the whole process. A request that fails is simply
    // lost; the next pass sends a new one.
    try {
        port.WriteString(KyText::ToUtf8(text));
    } catch (const boost::system::system_error&) {
    } catch (const KyText::ConversionError&) {
    }
}

void Pause(std::chrono::milliseconds time)
{
    if (time > 0ms)
        std::this_thread::sleep_for(time);
}

// Read afresh for each wait, so a newly stored period already counts at the next polling pass.
std::chrono::milliseconds UpdatePeriod(const CCounterDevicePropertiesBase& properties)
{
    // A negative period waits not at all.
    return std::chrono::milliseconds(std::max(0, properties.GetUpdatePeriod()));
}

bool OnGuiThread()
{
    // The cast yields null for no application as well as for one without widgets, and the test
    // then stops before application->thread() is reached.
    QCoreApplication* application = QCoreApplication::instance();
    return qobject_cast<QApplication*>(application) && QThread::currentThread() == application->thread();
}

// The settings a port is opened with; the option getters throw
// std::out_of_range for a stored value the option does not have.
struct PortSettings
{
    std::string name;
    unsigned int baudRate;
    boost::asio::serial_port_base::parity parity;
    boost::asio::serial_port_base::character_size characterSize;
    boost::asio::serial_port_base::flow_control flowControl;
    boost::asio::serial_port_base::stop_bits stopBits;
};

PortSettings FirstPortSettings(const CCounterDevicePropertiesBase& p)
{
    // The values are matched to the fields by position, so this order must follow PortSettings.
    // Any throw from an option getter happens here, before a port is touched.
    return {p.GetCOMPort(), p.GetBaudRate(), p.GetParity(), p.GetDataBits(), p.GetFlowControl(), p.GetStopBits()};
}

PortSettings SecondPortSettings(const CCounterDevicePropertiesBase& p)
{
    return {p.GetSecondCOMPort(), p.GetSecondBaudRate(), p.GetSecondParity(), p.GetSecondDataBits(),
            p.GetSecondFlowControl(), p.GetSecondStopBits()};
}

// Takes the plain stored integers instead of the port options, whose getters throw on a bad value.
// The setup sheet can thus still open on such settings and let the user correct them.
void FillSerialPage(CSerialDevicePropPage& page, const std::string& port, unsigned int baudRate,
                    unsigned int dataBits, int parity, int stopBits, int flowControl)
{
    page.m_strCOMPort = port;
    page.m_nBaudRate = static_cast<int>(baudRate);
    page.m_nDataBits = static_cast<int>(dataBits);
    page.m_nParity = parity;
    page.m_nStopBits = stopBits;
    page.m_nFlowControl = flowControl;
}

} // namespace

CCounterSourceManager::CCounterSourceManager(const wchar_t* solutionName, const wchar_t* makerName)
{
    // Language and paths are ready before any thread starts. Each running flag is set before its
    // thread, since PollLoop tests it first and would otherwise return at once. With no port open
    // yet, both threads only idle.
    m_language.LoadKorean();
    SetSolutionName(solutionName, makerName);
    m_nPollRunning[kPort1] = 1;
    m_pollThreads[kPort1] = std::thread([this] { CheckPosThread(); });
    m_nPollRunning[kPort2] = 1;
    m_pollThreads[kPort2] = std::thread([this] { CheckPosThreadSub(); });
}

CCounterSourceManager::~CCounterSourceManager()
{
    // A derived manager has already done this in its own destructor. The second run is then
    // harmless to threads and device: no thread is joinable and the device pointer is null.
    ShutDown();
}

void CCounterSourceManager::ShutDown()
{
    // The order matters: joined polling threads can no longer write to a port, closed ports no
    // longer notify, and only then is the device deleted. The host's callback goes last, when no
    // port can bring a reading.
    StopPolling();
    {
        std::lock_guard activation(m_activationMutex);
        ClosePort(kPort1, false);
        ClosePort(kPort2, false);
        ReplaceDevice(nullptr);
    }
    clearOwnerUpdatePosCallBack();
}

void CCounterSourceManager::SetSolutionName(const wchar_t* solutionName, const wchar_t* makerName)
{
    // A null name counts as empty. The names are stored even when an early return below keeps the
    // former paths. If there were none, the file path stays empty and the activation record is
    // neither written nor read.
    m_strSolutionName = solutionName ? solutionName : L"";
    m_strMakerName = makerName ? makerName : L"";
    if (m_strSolutionName.empty())
        return;
    // Without a home for the settings nothing is written anywhere.
    ManagerFolders::Paths paths = ManagerFolders::Make(m_strMakerName, m_strSolutionName, kCounterFolderName);
    if (paths.appData.empty())
        return;
    m_strAppDataPath = std::move(paths.appData);
    m_strActivatedFile = std::move(paths.activatedFile);
}

std::wstring CCounterSourceManager::GetSolutionName()
{
    return m_strSolutionName;
}

std::wstring CCounterSourceManager::GetAppDataPath()
{
    return m_strAppDataPath;
}

const ScopedResourceModule* CCounterSourceManager::GetResourceInstance()
{
    return m_language.GetResourceInstance();
}

void CCounterSourceManager::SetLanguage(int languageCode)
{
    m_language.SetLanguage(languageCode);
}

int CCounterSourceManager::GetLanguage()
{
    return m_language.GetLanguage();
}

void CCounterSourceManager::AllocateDeviceModuleSet(DeviceModuleSet& devices)
{
    // The order here is the order the host sees. A longer list than kModelCount does not compile,
    // while a shorter one leaves null entries at the end, which is why the callers test each
    // pointer.
    devices = {
        std::make_unique<CCounterDeviceMitutoyoMF>(),       std::make_unique<CCounterDeviceMitutoyoKA>(),
        std::make_unique<CCounterDeviceMitutoyoMUX>(),      std::make_unique<CCounterDeviceMitutoyoPJA3000>(),
        std::make_unique<CCounterDeviceAnilamWizard>(),     std::make_unique<CCounterDeviceDevaWB30S>(),
        std::make_unique<CCounterDeviceHeidenhainND>(),     std::make_unique<CCounterDeviceFutureScience>(),
        std::make_unique<CCounterDeviceUnionDH>(),          std::make_unique<CCounterDeviceUnionDM>(),
        std::make_unique<CCounterDeviceTopCon>(),           std::make_unique<CCounterDeviceOlympusSTM6>(),
        std::make_unique<CCounterDeviceOlympusSTM7>(),      std::make_unique<CCounterDeviceOlympusSTM7Auto>(),
        std::make_unique<CCounterDeviceRSFZ735>(),          std::make_unique<CCounterDeviceQuadraCheckQC200>(),
        std::make_unique<CCounterDeviceNikonMM>(),          std::make_unique<CCounterDeviceNikonMM_XY>(),
        std::make_unique<CCounterDeviceNikonProjector>(),   std::make_unique<CCounterDeviceNikonSC112>(),
        std::make_unique<CCounterDeviceNikonSC113>(),       std::make_unique<CCounterDeviceNikonSC212>(),
        std::make_unique<CCounterDeviceNikonSC213>(),       std::make_unique<CCounterDeviceEmulator>(),
    };
}

void CCounterSourceManager::GetEnumDeviceList(std::vector<std::wstring>& list)
{
    // Every model is built just to ask its name and deleted on return; none gets an owner or loads
    // settings here.
    DeviceModuleSet devices;
    AllocateDeviceModuleSet(devices);
    for (const auto& device : devices) {
        if (device)
            list.push_back(device->GetName());
    }
}

std::unique_ptr<CCounterDeviceBase> CCounterSourceManager::CreateModel(const std::wstring& name)
{
    DeviceModuleSet devices;
    AllocateDeviceModuleSet(devices);
    for (auto& device : devices) {
        // The match is moved out of the array, so it survives when the other models are deleted on
        // return. If two models shared a name, the first in the list would win.
        if (device && device->GetName() == name)
            return std::move(device);
    }
    return nullptr;
}

int CCounterSourceManager::ActivateDevice(const std::wstring& name)
{
    // Tested before the lock is taken. Another thread may hold the activation lock while it closes
    // this very port, and waiting for it here would leave each thread waiting for the other.
    if (OnPortThread())
        return 0;
    std::lock_guard activation(m_activationMutex);

    // Notifications read the device pointer without a lock, so both ports are closed before the
    // old device is deleted. Only a port that was open costs a pause: two open ones add 1000 ms in
    // all.
    if (m_pActiveDevice) {
        if (m_port1.IsOpen()) {
            ClosePort(kPort1, true);
            Pause(kClosePause);
        }
        if (m_port2.IsOpen()) {
            ClosePort(kPort2, true);
            Pause(kClosePause);
        }
        ReplaceDevice(nullptr);
    }
    // Writing the empty name makes GetLastActivatedDevice return nothing afterwards. An unknown
    // name, handled below, leaves the record as it was although the old device is already gone.
    if (name.empty()) {
        WriteActivated(L"");
        return 1;
    }
    std::unique_ptr<CCounterDeviceBase> created = CreateModel(name);
    if (!created)
        return 1;

    // Recorded before the ports are tried, so a model whose port fails to open is still the last
    // activated one.
    WriteActivated(name);
    created->SetOwner(this);
    created->LoadProperties(ArchiveKey(name).c_str());
    created->OnActivate();
    // Taken before ownership moves into the manager. The reference stays valid to the end of this
    // method, because each caller of ReplaceDevice holds the activation lock that is held here.
    CCounterDeviceBase& device = *created;
    ReplaceDevice(std::move(created));

    const CCounterDevicePropertiesBase& properties = *device.GetCounterProperties();
    if (properties.IsUseSerial()) {
        if (!OpenPort(kPort1, properties))
            return 0;
        // ReplaceDevice left polling off for both ports, so no position request can fall between
        // the initialisation pieces. Polling starts once the last piece and its pause are done.
        SendInitialisation(device);
        EnablePolling(kPort1);
    }
    // A failure here returns 0 while port 1, if used, stays open and polled. A failure of port 1
    // above returns before this port is tried at all.
    if (properties.IsUseSecondPort()) {
        if (!OpenPort(kPort2, properties))
            return 0;
        EnablePolling(kPort2);
    }
    return 1;
}

void CCounterSourceManager::SendInitialisation(CCounterDeviceBase& device)
{
    const CCounterDevicePropertiesBase& properties = *device.GetCounterProperties();
    const auto mask = static_cast<uint32_t>(device.GetSignalMask());
    if (mask & CCounterDeviceBase::kSignalInitialise) {
        // Each piece ends at a '|'; a text without one is the last piece.
        std::wstring text = device.GetCommand(CCounterDeviceBase::kSignalInitialise);
        // "A\r\n|B\r\n" is sent as "A\r\n" and then "B\r\n". Without a bar the whole text is
        // erased, since npos + 1 wraps to 0 and would erase nothing, so the loop would never end.
        // A rest without a line end is not sent.
        while (text.find(L"\r\n") != std::wstring::npos) {
            const size_t bar = text.find(L'|');
            WriteRequest(m_port1, text.substr(0, bar));
            text.erase(0, bar == std::wstring::npos ? text.size() : bar + 1);
            Pause(UpdatePeriod(properties));
        }
    }
    if (mask & CCounterDeviceBase::kSignalParameterA) {
        // Goes past SendSignal and its manager lock. The activation lock already keeps the device
        // in place, and the pauses between these requests hold up no polling pass.
        SendSignalTo(device, CCounterDeviceBase::kSignalParameterA, properties.GetParameterA());
        Pause(UpdatePeriod(properties));
    }
    if (mask & CCounterDeviceBase::kSignalParameterB) {
        SendSignalTo(device, CCounterDeviceBase::kSignalParameterB, properties.GetParameterB());
        Pause(UpdatePeriod(properties));
    }
}

bool CCounterSourceManager::OpenPort(Port port, const CCounterDevicePropertiesBase& properties)
{
    BufferedAsyncSerial& serial = PortOf(port);
    try {
        // Inside the try block because reading the settings can throw as well as opening the port.
        const PortSettings s = port == kPort1 ? FirstPortSettings(properties) : SecondPortSettings(properties);
        serial.Open(s.name, s.baudRate, s.parity, s.characterSize, s.flowControl, s.stopBits);
    } catch (const boost::system::system_error& error) {
        DantrelErrorBox::ShowSerialError(error);
        ClosePort(port, false);
        return false;
    } catch (const std::out_of_range& error) {
        // A stored setting the port has not: the port was never opened.
        DantrelErrorBox::ShowSerialError(error);
        return false;
    }
    // Bound only after a successful open. The handlers capture this manager, so the port must be
    // closed through ClosePort before the manager goes.
    if (port == kPort1)
        serial.SetReceiveNotify([this] { OnSerialReadCallBack(); });
    else
        serial.SetReceiveNotify([this] { OnSerialReadCallBackSub(); });
    return true;
}

void CCounterSourceManager::ClosePort(Port port, bool showErrors)
{
    BufferedAsyncSerial& serial = PortOf(port);
    // The handler is removed first, so the port is closed with none bound. A closing error never
    // reaches the caller, so a teardown always goes on to its next step.
    serial.ClearReceiveNotify();
    try {
        serial.Close();
    } catch (const boost::system::system_error& error) {
        if (showErrors)
            DantrelErrorBox::ShowSerialError(error);
    }
}

void CCounterSourceManager::ReplaceDevice(std::unique_ptr<CCounterDeviceBase> device)
{
    std::unique_ptr<CCounterDeviceBase> previous;
    {
        // The manager lock comes before the port-2 lock; taking them the other way round elsewhere
        // could deadlock. Holding both means neither polling thread is inside a pass while the
        // pointer changes.
        std::lock_guard manager(m_managerMutex);
        std::lock_guard port2(m_port2Mutex);
        // Ownership passes through the raw atomic pointer: release gives up the new device and
        // previous takes over the old one, whose destructor then runs after both locks are free. A
        // null device just empties the place.
        previous.reset(m_pActiveDevice.exchange(device.release()));
        m_bPolling[kPort1] = m_bPolling[kPort2] = false;
    }
    // No pass can hold it any more.
    previous.reset();
}

void CCounterSourceManager::EnablePolling(Port port)
{
    {
        // PollPass reads the flag under this same lock. The lock is dropped before the sleep lock
        // is taken, so the two are never held together here.
        std::lock_guard lock(PollLockOf(port));
        m_bPolling[port] = true;
    }
    std::lock_guard sleep(m_sleepMutex);
    // Both polling threads wait on one condition variable. The count tells a sleeper that the wake
    // is for its own port, not for the other one and not spurious.
    ++m_nPollWakes[port];
    m_sleepWake.notify_all();
}

void CCounterSourceManager::WriteActivated(const std::wstring& name)
{
    if (!m_strActivatedFile.empty())
        KyProfile::WriteString(m_strActivatedFile, kActivatedSection, kActivatedKey, name);
}

int CCounterSourceManager::UnactivateDevice()
{
    if (OnPortThread())
        return 0;
    {
        std::lock_guard activation(m_activationMutex);
        // Closing errors are not shown here, unlike when ActivateDevice replaces a device. The
        // recorded name is left alone, so the host can still ask for the last model and activate
        // it again.
        ClosePort(kPort1, false);
        ClosePort(kPort2, false);
        ReplaceDevice(nullptr);
    }
    // Waits after the activation lock is free, and also when no port was open.
    Pause(kClosePause);
    return m_port1.IsOpen() ? 0 : 1;
}

int CCounterSourceManager::SetupDevice()
{
    if (!OnGuiThread())
        return 0;
    CCounterDeviceBase* device = m_pActiveDevice;
    if (!device || !device->GetProperties()->IsUseSerial())
        return 0;
    CCounterDevicePropertiesBase* p = device->GetCounterProperties();
    // Read once, so that the page shown and the values stored after OK agree even if the setting
    // changes while the sheet is open.
    const bool secondPort = p->IsUseSecondPort() != 0;

    const ModuleResources::ScopedCurrent current(DantrelResource::Resources(), m_language.GetResourceInstance());
    CSerialPropertySheet sheet(DantrelResource::Text(L"1001"), kSheetIconSize, kSheetIconSize);
    CCounterDevicePropPage counterPage(QString::fromStdWString(device->GetName()), device);
    CSerialDevicePropPage serialPage(device);
    CSerialDevicePropPage secondPage(device);
    secondPage.SetSecondPort(true);

    counterPage.m_nUnit = p->GetUnit();
    counterPage.m_nPeriod = p->GetUpdatePeriod();
    FillSerialPage(serialPage, p->GetCOMPort(), p->GetBaudRate(), p->GetDataBitsValue(), p->GetParityValue(),
                   p->GetStopBitsValue(), p->GetFlowControlValue());
    if (secondPort)
        FillSerialPage(secondPage, p->GetSecondCOMPort(), p->GetSecondBaudRate(), p->GetSecondDataBitsValue(),
                       p->GetSecondParityValue(), p->GetSecondStopBitsValue(), p->GetSecondFlowControlValue());

    sheet.AddPage(&counterPage);
    sheet.AddPageDescription(DantrelResource::Text(L"1027"));
    sheet.AddPage(&serialPage);
    sheet.AddPageDescription(DantrelResource::Text(L"1025"));
    if (secondPort) {
        sheet.AddPage(&secondPage);
        sheet.AddPageDescription(DantrelResource::Text(L"1025"));
    }
    sheet.ApplySheetLook();
    sheet.SetActivePage(0);
    if (sheet.DoModal() != KyUi::IDOK)
        return 0;

    // Held while storing, so the device cannot be replaced between the test and the save. If
    // another device became active while the sheet was open, the entries are dropped and the
    // result is 0.
    std::lock_guard manager(m_managerMutex);
    if (m_pActiveDevice != device)
        return 0;
    p->SetUnit(counterPage.m_nUnit);
    p->SetUpdatePeriod(counterPage.m_nPeriod);
    p->SetCOMPort(serialPage.m_strCOMPort);
    p->SetBaudRate(static_cast<unsigned int>(serialPage.m_nBaudRate));
    p->SetDataBits(static_cast<unsigned int>(serialPage.m_nDataBits));
    p->SetParity(serialPage.m_nParity);
    p->SetStopBits(serialPage.m_nStopBits);
    p->SetFlowControl(serialPage.m_nFlowControl);
    if (secondPort) {
        p->SetSecondCOMPort(secondPage.m_strCOMPort);
        p->SetSecondBaudRate(static_cast<unsigned int>(secondPage.m_nBaudRate));
        p->SetSecondDataBits(static_cast<unsigned int>(secondPage.m_nDataBits));
        p->SetSecondParity(secondPage.m_nParity);
        p->SetSecondStopBits(secondPage.m_nStopBits);
        p->SetSecondFlowControl(secondPage.m_nFlowControl);
    }
    // Saved under the key that ActivateDevice loads from. The open ports keep their old settings,
    // since only OpenPort reads them.
    device->SaveProperties(ArchiveKey(device->GetName()).c_str());
    return 1;
}

std::wstring CCounterSourceManager::GetLastActivatedDevice()
{
    if (m_strActivatedFile.empty())
        return {};
    std::wstring name = KyProfile::ReadString(m_strActivatedFile, kActivatedSection, kActivatedKey, L"");
    if (name.size() > kActivatedNameLimit)
        name.resize(kActivatedNameLimit);
    return name;
}

CCounterDeviceBase* CCounterSourceManager::GetActiveDevice()
{
    return m_pActiveDevice;
}

int CCounterSourceManager::SendSignal(uint32_t signal, int value)
{
    // On a port's I/O thread the device cannot go: that needs the port closed.
    std::unique_lock<std::mutex> manager;
    if (!OnPortThread())
        manager = std::unique_lock(m_managerMutex);
    CCounterDeviceBase* device = m_pActiveDevice;
    return device ? SendSignalTo(*device, signal, value) : 0;
}

int CCounterSourceManager::SendSignalTo(CCounterDeviceBase& device, uint32_t signal, int value)
{
    // One common bit is enough: with a mask of 5, signal 6 passes (6 & 5 = 4) and signal 2 does
    // not. The device is then asked for the text of the whole signal, not just of the common bits.
    if ((signal & static_cast<uint32_t>(device.GetSignalMask())) == 0)
        return 0;
    int result = 0;
    if (m_port1.IsOpen()) {
        WriteRequest(m_port1, WithValue(device.GetCommand(signal), value));
        result = 1;
    }
    // The second port gets a text of its own for the same signal. Either port is enough for a
    // result of 1, which does not prove delivery, as WriteRequest drops port errors.
    if (device.GetCounterProperties()->IsUseSecondPort() && m_port2.IsOpen()) {
        WriteRequest(m_port2, WithValue(device.GetCommandSub(signal), value));
        result = 1;
    }
    return result;
}

void CCounterSourceManager::setOwnerUpdatePosCallBack(const PositionCallback& callback)
{
    // An empty function works like clearing, because UpdatePos tests it before the call.
    std::lock_guard lock(m_callbackMutex);
    m_positionCallback = callback;
}

void CCounterSourceManager::clearOwnerUpdatePosCallBack()
{
    // When this returns, no other thread is inside the callback and none will enter it, so the
    // host may then delete what the callback uses.
    std::lock_guard lock(m_callbackMutex);
    m_positionCallback = nullptr;
}

void CCounterSourceManager::UpdatePos(double x, double y, double z, double w, uint32_t axisMask)
{
    std::lock_guard lock(m_callbackMutex);
    if (!m_positionCallback)
        return;
    // A copy, so that the callback may set or clear itself while it runs.
    const PositionCallback callback = m_positionCallback;
    callback(x, y, z, w, axisMask);
}

void CCounterSourceManager::UpdateHardnessData(double, int, uint32_t) {}

void CCounterSourceManager::OnSerialReadCallBack()
{
    // Set for the whole parse, including a host callback reached through UpdatePos. That is how
    // ActivateDevice, UnactivateDevice and SendSignal know they were called from there.
    const NotificationMark mark(this);
    if (CCounterDeviceBase* device = m_pActiveDevice)
        device->OnReceive(&m_port1);
}

void CCounterSourceManager::OnSerialReadCallBackSub()
{
    const NotificationMark mark(this);
    if (CCounterDeviceBase* device = m_pActiveDevice)
        device->OnReceive(&m_port2);
}

bool CCounterSourceManager::OnPortThread() const
{
    // Compares with this manager only: inside another manager's notification the result is false,
    // and that thread may activate a device here.
    return t_notifying == this;
}

void CCounterSourceManager::CheckPosThread()
{
    PollLoop(kPort1);
}

void CCounterSourceManager::CheckPosThreadSub()
{
    PollLoop(kPort2);
}

void CCounterSourceManager::PollLoop(Port port)
{
    while (Running(port)) {
        // Reset on each pass, and shortened or lengthened only by a pass that has a request to
        // send. A period of 100 ms gives roughly 101 ms between passes with the gap below; a
        // period of 0 leaves just that gap, which keeps the loop from spinning.
        std::chrono::milliseconds wait = kIdleWait;
        PollPass(port, wait);
        if (!PollSleep(port, wait))
            break;
        std::unique_lock lock(m_sleepMutex);
        m_sleepWake.wait_for(lock, kPassGap, [&] { return !Running(port); });
    }
}

void CCounterSourceManager::PollPass(Port port, std::chrono::milliseconds& wait)
{
    BufferedAsyncSerial& serial = PortOf(port);
    // A closed port is turned away before the lock, so an idle thread does not compete for it.
    if (!serial.IsOpen())
        return;
    std::lock_guard lock(PollLockOf(port));
    CCounterDeviceBase* device = m_pActiveDevice;
    if (!device || !m_bPolling[port] ||
        (static_cast<uint32_t>(device->GetSignalMask()) & CCounterDeviceBase::kSignalPoll) == 0)
        return;
    // Set before the write, so a failed request keeps the same rhythm. The device is used only
    // while the poll lock is held, which ReplaceDevice needs to remove it.
    wait = UpdatePeriod(*device->GetCounterProperties());
    WriteRequest(serial, port == kPort1 ? device->GetCommand(CCounterDeviceBase::kSignalPoll)
                                        : device->GetCommandSub(CCounterDeviceBase::kSignalPoll));
}

bool CCounterSourceManager::PollSleep(Port port, std::chrono::milliseconds time)
{
    std::unique_lock lock(m_sleepMutex);
    // The count is read under the lock that EnablePolling holds to raise it, so a change during
    // the wait ends the sleep early. Comparing for inequality also holds when the count wraps to
    // 0.
    const unsigned wakes = m_nPollWakes[port];
    m_sleepWake.wait_for(lock, time, [&] { return !Running(port) || m_nPollWakes[port] != wakes; });
    return Running(port);
}

bool CCounterSourceManager::Running(Port port) const
{
    return m_nPollRunning[port] != 0;
}

void CCounterSourceManager::StopPolling()
{
    {
        // Changed under the sleep lock: otherwise a thread that had just tested its flag but not
        // yet begun to wait would miss the wake and sleep out its full time.
        std::lock_guard lock(m_sleepMutex);
        m_nPollRunning[kPort1] = 0;
        m_nPollRunning[kPort2] = 0;
        m_sleepWake.notify_all();
    }
    // Joined after the lock is released, since a woken thread must take it again to leave its
    // wait. A thread joined earlier is skipped, so stopping twice is allowed.
    for (std::thread& thread : m_pollThreads) {
        if (thread.joinable())
            thread.join();
    }
}
