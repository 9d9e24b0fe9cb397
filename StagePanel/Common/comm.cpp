#include "StagePanel/Common/comm.h"

#include "Platform/Serial/KySerialPort.h"
#include "StagePanel/Common/Commessage.h"
#include "StagePanel/Common/DiagnosticLine.h"
#include "StagePanel/Common/McuResult.h"

#include <chrono>
#include <system_error>

namespace {

// The thread looks at the running flag at least this often (milliseconds).
constexpr int kPollSliceMs = 20;
// Pause after the line hung up or failed before the thread looks again.
constexpr auto kBackOff = std::chrono::milliseconds(100);
// How long Open waits for the receive thread to report that it runs.
constexpr auto kThreadStartLimit = std::chrono::seconds(5);
// A request frame is a few dozen bytes; this bounds a stalled line.
constexpr int kWriteLimitMs = 1000;

} // namespace

comm::~comm()
{
    Close();
}

int comm::Open(const std::string& path)
{
    if (m_fd.load() >= 0)
        return MCU_ERR_PORT_OPEN;
    m_running.store(false);
    const int fd = KySerial::OpenDevice(path);
    if (fd < 0)
        return MCU_ERR_PORT_OPEN;
    KySerial::Purge(fd, true, true);
    KySerial::LineSettings line;
    line.baudRate = m_baudRate;
    line.dataBits = 8;
    line.parity = KySerial::Parity::None;
    line.stopBits = KySerial::StopBits::One;
    line.hardwareFlowControl = false;
    line.softwareFlowControl = false;
    if (!KySerial::SetLine(fd, line)) {
        // Release the port at once so that the host can try again.
        KySerial::CloseDevice(fd);
        return MCU_ERR_PORT_SETUP;
    }
    m_fd.store(fd);
    m_running.store(true);
    if (m_thread.joinable())
        return MCU_OK;

    m_started.store(false);
    try {
        m_thread = std::thread(&comm::ReceiveThread, this);
    } catch (const std::system_error&) {
        WriteDiagnosticLine("Brastow : Create Thread Failure!!!");
        return MCU_ERR_THREAD;
    }
    std::unique_lock lock(m_signalMutex);
    if (!m_signal.wait_for(lock, kThreadStartLimit, [this] { return m_started.load(); })) {
        WriteDiagnosticLine("Brastow : Create Thread Failure!!!");
        return MCU_ERR_THREAD;
    }
    return MCU_OK;
}

size_t comm::Write(const uint8_t* bytes, size_t length)
{
    const int fd = m_fd.load();
    if (fd < 0)
        return 0;
    return KySerial::Write(fd, bytes, length, kWriteLimitMs);
}

size_t comm::Read(uint8_t* buffer)
{
    const int fd = m_fd.load();
    if (fd < 0 || KySerial::BytesWaiting(fd) == 0)
        return 0;
    const long count = KySerial::ReadSome(fd, buffer, kReadChunk, 0);
    return count > 0 ? static_cast<size_t>(count) : 0;
}

void comm::Close()
{
    {
        std::lock_guard lock(m_signalMutex);
        m_running.store(false);
    }
    m_signal.notify_all();
    // Every wait of the thread is bounded, so it ends within one poll slice
    // (or one back-off) of the flag; the port is closed only after it has.
    if (m_thread.joinable())
        m_thread.join();
    const int fd = m_fd.exchange(-1);
    if (fd >= 0) {
        KySerial::Purge(fd, true, true);
        KySerial::CloseDevice(fd);
    }
}

void comm::ReceiveThread()
{
    {
        std::lock_guard lock(m_signalMutex);
        m_started.store(true);
    }
    m_signal.notify_all();
    uint8_t buffer[kReadChunk] = {};
    while (m_running.load()) {
        const int ready = KySerial::WaitReadable(m_fd.load(), kPollSliceMs);
        if (!m_running.load())
            break;
        if (ready == 0)
            continue;
        if (ready < 0) {
            BackOff();
            continue;
        }
        ReceiveBurst(buffer);
    }
}

void comm::ReceiveBurst(uint8_t* buffer)
{
    const auto burstStart = std::chrono::steady_clock::now();
    size_t received = 0;
    bool overflowed = false;
    while (m_running.load()) {
        const size_t count = Read(buffer);
        if (count == 0)
            break;
        received += count;
        if (!m_ring.Append(buffer, count) && !overflowed) {
            // One line per burst: a flood must not flood standard error too.
            WriteDiagnosticLine("m_QueueRead FULL!");
            overflowed = true;
        }
    }
    if (CCommessage* transaction = m_transaction.load())
        transaction->OnReceive(m_ring, burstStart);
    m_ring.Clear();
    // Readable but nothing to read: the line has hung up.
    if (received == 0)
        BackOff();
}

void comm::BackOff()
{
    std::unique_lock lock(m_signalMutex);
    m_signal.wait_for(lock, kBackOff, [this] { return !m_running.load(); });
}
