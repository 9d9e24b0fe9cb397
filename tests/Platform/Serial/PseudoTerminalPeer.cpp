/*
 * Plays a serial device on the master side of a pseudo-terminal from its own thread, so that it
 * can answer while the library blocks on the slave. Serve repeats one round: obey a stop or
 * hang-up request, wait briefly for input and pass it to TakeInput, then write what is due. Other
 * threads leave their requests in state guarded by m_mutex, and m_changed tells them when bytes
 * are written or the line is hung up. Input handling and writing run without the mutex, so
 * TakeInput may itself call Send.
 */
#include "tests/Platform/Serial/PseudoTerminalPeer.h"

#include "Platform/Serial/KySerialPort.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// The longest single wait of the peer's thread. Nothing interrupts that wait, so a new request may
// be noticed this much later.
constexpr int kPollMs = 5;

} // namespace

PseudoTerminalPeer::PseudoTerminalPeer(int portNumber) : m_portNumber(portNumber)
{
    char name[256] = {};
    if (openpty(&m_master, &m_spareSlave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    termios raw{};
    tcgetattr(m_spareSlave, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_spareSlave, TCSANOW, &raw);
    // Without O_NONBLOCK a full line would block the thread inside write, where it could not see
    // m_stop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = name;
    setenv(("COM" + std::to_string(portNumber)).c_str(), m_slavePath.c_str(), 1);
}

PseudoTerminalPeer::~PseudoTerminalPeer()
{
    // The thread uses m_master, so it must have ended before the descriptor is closed. A second
    // Stop finds nothing to join.
    Stop();
    if (m_master >= 0)
        close(m_master);
    close(m_spareSlave);
}

void PseudoTerminalPeer::Start()
{
    m_thread = std::thread(&PseudoTerminalPeer::Serve, this);
}

void PseudoTerminalPeer::Stop()
{
    {
        // The lock ends before the join: the thread needs the mutex to see m_stop, and joining
        // with it held would deadlock.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    if (m_thread.joinable())
        m_thread.join();
}

void PseudoTerminalPeer::Send(const std::string& bytes, int delayMs)
{
    SendAt(bytes, std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs));
}

void PseudoTerminalPeer::SendAt(const std::string& bytes, std::chrono::steady_clock::time_point due)
{
    std::lock_guard lock(m_mutex);
    Outgoing outgoing{due, bytes};
    // Keeps the queue sorted by due time, which lets Serve and WriteDue look at the front alone.
    // upper_bound goes past equal times: with 10, 20, 20 queued, a new 20 goes last.
    const auto place = std::upper_bound(m_outgoing.begin(), m_outgoing.end(), outgoing.due,
                                        [](auto due, const Outgoing& item) { return due < item.due; });
    m_outgoing.insert(place, std::move(outgoing));
}

bool PseudoTerminalPeer::WaitUntilSent(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough, because WriteDue removes an entry before writing it; m_writing
    // covers that time.
    return m_changed.wait_for(lock, timeout, [this] { return m_outgoing.empty() && !m_writing; });
}

void PseudoTerminalPeer::HangUp()
{
    std::unique_lock lock(m_mutex);
    // The peer's thread closes the master, as it may be using it. Calling this on that thread
    // would wait in vain for the whole 5 seconds; HangUpNow is for that case.
    m_hangUp = true;
    m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return !m_hangUp; });
}

void PseudoTerminalPeer::SetReading(bool reading)
{
    std::lock_guard lock(m_mutex);
    m_reading = reading;
}

termios PseudoTerminalPeer::LineSettings() const
{
    // The spare slave is the same terminal as the library's descriptor, so it shows the settings
    // made there, even after the library has closed its own.
    termios settings{};
    tcgetattr(m_spareSlave, &settings);
    return settings;
}

uint32_t PseudoTerminalPeer::BaudRate() const
{
    KySerial::LineSettings line;
    return KySerial::GetLine(m_spareSlave, line) ? line.baudRate : 0;
}

void PseudoTerminalPeer::HangUpNow()
{
    if (m_master >= 0)
        close(m_master);
    m_master = -1;
}

void PseudoTerminalPeer::Serve()
{
    char chunk[4096];
    for (;;) {
        int waitMs = kPollMs;
        bool reading = true;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            if (m_hangUp) {
                HangUpNow();
                m_hangUp = false;
                m_changed.notify_all();
            }
            reading = m_reading;
            if (!m_outgoing.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    m_outgoing.front().due - std::chrono::steady_clock::now());
                // Wakes in time for the next entry: one due in 3 ms gives a wait of 3, one due in
                // 40 ms gives 5, and an overdue one gives 0.
                waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, waitMs));
            }
        }
        // While not reading, input is left in the line so that it fills up, but WriteDue below
        // still sends scheduled bytes.
        if (m_master < 0 || !reading) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        } else {
            pollfd entry{m_master, POLLIN, 0};
            // poll also returns for errors and hang-ups, so POLLIN is tested before reading.
            if (poll(&entry, 1, waitMs) > 0 && (entry.revents & POLLIN)) {
                const ssize_t count = read(m_master, chunk, sizeof chunk);
                if (count > 0)
                    TakeInput(chunk, static_cast<size_t>(count));
            }
        }
        WriteDue();
    }
}

void PseudoTerminalPeer::WriteDue()
{
    for (;;) {
        std::string bytes;
        {
            std::lock_guard lock(m_mutex);
            if (m_master < 0 || m_outgoing.empty() ||
                m_outgoing.front().due > std::chrono::steady_clock::now())
                return;
            bytes = std::move(m_outgoing.front().bytes);
            m_outgoing.pop_front();
            // Set under the same lock that removes the entry, so that WaitUntilSent cannot see an
            // empty queue with the bytes still unwritten.
            m_writing = true;
        }
        const bool written = WriteAll(bytes);
        {
            std::lock_guard lock(m_mutex);
            m_writing = false;
            m_changed.notify_all();
        }
        // The write was cut short by a stop or a hang-up; the rest of these bytes is dropped.
        if (!written)
            return;
    }
}

bool PseudoTerminalPeer::WriteAll(const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        if (m_master < 0)
            return false;
        // A write may take only part of the bytes; the next one goes on from there.
        const ssize_t count = write(m_master, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<size_t>(count);
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return false;
        }
        // The other side is not reading fast enough: wait a little, reading
        // what comes meanwhile is left for later.
        pollfd entry{m_master, POLLOUT, 0};
        poll(&entry, 1, kPollMs);
    }
    return true;
}
