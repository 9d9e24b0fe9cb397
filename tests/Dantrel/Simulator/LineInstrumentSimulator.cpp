#include "tests/Dantrel/Simulator/LineInstrumentSimulator.h"

#include "Platform/Serial/KySerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int kPollMs = 5;

// Sets the high bit of every other byte, from the first: no such line is UTF-8.
std::string Garble(std::string line)
{
    for (size_t i = 0; i < line.size(); i += 2)
        line[i] = static_cast<char>(static_cast<unsigned char>(line[i]) | 0x80);
    return line;
}

} // namespace

LineInstrumentSimulator::LineInstrumentSimulator(int portNumber, std::string requestDelimiter,
                                                 std::string replyDelimiter)
    : m_portNumber(portNumber)
    , m_requestDelimiter(std::move(requestDelimiter))
    , m_replyDelimiter(std::move(replyDelimiter))
{
    char name[256] = {};
    if (openpty(&m_master, &m_spareSlave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    termios raw{};
    tcgetattr(m_spareSlave, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_spareSlave, TCSANOW, &raw);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = name;
    setenv(("COM" + std::to_string(portNumber)).c_str(), m_slavePath.c_str(), 1);
    m_thread = std::thread(&LineInstrumentSimulator::Serve, this);
}

LineInstrumentSimulator::~LineInstrumentSimulator()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_thread.join();
    if (m_master >= 0)
        close(m_master);
    close(m_spareSlave);
}

void LineInstrumentSimulator::SetReply(const std::string& request, std::vector<std::string> lines)
{
    std::lock_guard lock(m_mutex);
    m_replies[request] = std::move(lines);
}

void LineInstrumentSimulator::Queue(Script script)
{
    std::lock_guard lock(m_mutex);
    m_scripts.push_back(script);
}

void LineInstrumentSimulator::Queue(Fault fault, int count)
{
    for (int i = 0; i < count; ++i)
        Queue(Script::Of(fault));
}

void LineInstrumentSimulator::SetSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void LineInstrumentSimulator::SetReading(bool reading)
{
    std::lock_guard lock(m_mutex);
    m_reading = reading;
}

void LineInstrumentSimulator::Send(const std::string& bytes, int delayMs)
{
    Schedule(bytes, delayMs);
}

void LineInstrumentSimulator::SendLine(const std::string& line, int delayMs)
{
    Schedule(line + m_replyDelimiter, delayMs);
}

void LineInstrumentSimulator::HangUp()
{
    std::unique_lock lock(m_mutex);
    m_hangUp = true;
    m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return !m_hangUp; });
}

std::vector<LineInstrumentSimulator::Request> LineInstrumentSimulator::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool LineInstrumentSimulator::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

std::string LineInstrumentSimulator::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool LineInstrumentSimulator::WaitForReceived(size_t bytes, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_received.size() >= bytes; });
}

bool LineInstrumentSimulator::WaitUntilSent(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_outgoing.empty() && !m_writing; });
}

termios LineInstrumentSimulator::LineSettings() const
{
    termios settings{};
    tcgetattr(m_spareSlave, &settings);
    return settings;
}

uint32_t LineInstrumentSimulator::BaudRate() const
{
    KySerial::LineSettings line;
    return KySerial::GetLine(m_spareSlave, line) ? line.baudRate : 0;
}

void LineInstrumentSimulator::Schedule(std::string bytes, int delayMs)
{
    std::lock_guard lock(m_mutex);
    Outgoing outgoing{std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(bytes)};
    const auto place = std::upper_bound(m_outgoing.begin(), m_outgoing.end(), outgoing.due,
                                        [](auto due, const Outgoing& item) { return due < item.due; });
    m_outgoing.insert(place, std::move(outgoing));
}

void LineInstrumentSimulator::Serve()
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
                if (m_master >= 0)
                    close(m_master);
                m_master = -1;
                m_hangUp = false;
                m_changed.notify_all();
            }
            reading = m_reading;
            if (!m_outgoing.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    m_outgoing.front().due - std::chrono::steady_clock::now());
                waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, waitMs));
            }
        }
        if (m_master < 0 || !reading) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        } else {
            pollfd entry{m_master, POLLIN, 0};
            if (poll(&entry, 1, waitMs) > 0 && (entry.revents & POLLIN)) {
                const ssize_t count = read(m_master, chunk, sizeof chunk);
                if (count > 0)
                    TakeInput(chunk, static_cast<size_t>(count));
            }
        }
        if (m_master >= 0)
            WriteDue();
    }
}

void LineInstrumentSimulator::TakeInput(const char* bytes, size_t count)
{
    {
        std::lock_guard lock(m_mutex);
        m_received.append(bytes, count);
        m_changed.notify_all();
    }
    m_input.append(bytes, count);
    for (;;) {
        const size_t end = m_input.find(m_requestDelimiter);
        if (end == std::string::npos)
            return;
        const std::string request = m_input.substr(0, end);
        m_input.erase(0, end + m_requestDelimiter.size());
        Answer(request);
        if (m_master < 0)
            return;
    }
}

std::string LineInstrumentSimulator::ReplyOf(const std::vector<std::string>& lines) const
{
    std::string reply;
    for (const std::string& line : lines)
        reply += line + m_replyDelimiter;
    return reply;
}

void LineInstrumentSimulator::Answer(const std::string& request)
{
    Script script;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back({request, std::chrono::steady_clock::now()});
        m_changed.notify_all();
        if (m_silent)
            return;
        if (!m_scripts.empty()) {
            script = m_scripts.front();
            m_scripts.pop_front();
        }
        const auto found = m_replies.find(request);
        if (found == m_replies.end())
            return;
        lines = found->second;
    }
    const std::string reply = ReplyOf(lines);
    switch (script.fault) {
    case Fault::None:
        Schedule(reply, 0);
        break;
    case Fault::Silence:
        break;
    case Fault::Late:
        Schedule(reply, script.delayMs);
        break;
    case Fault::Garbled: {
        std::string garbled;
        for (const std::string& line : lines)
            garbled += Garble(line) + m_replyDelimiter;
        Schedule(garbled, 0);
        break;
    }
    case Fault::Split:
        Schedule(reply.substr(0, reply.size() / 2), 0);
        Schedule(reply.substr(reply.size() / 2), script.delayMs);
        break;
    case Fault::NoDelimiter:
        Schedule(reply.substr(0, reply.size() - std::min(reply.size(), m_replyDelimiter.size())), 0);
        break;
    case Fault::Flood:
        Schedule(std::string(script.floodBytes, '#') + m_replyDelimiter + reply, 0);
        break;
    case Fault::HangUp:
        close(m_master);
        m_master = -1;
        break;
    }
}

void LineInstrumentSimulator::WriteDue()
{
    for (;;) {
        std::string bytes;
        {
            std::lock_guard lock(m_mutex);
            if (m_outgoing.empty() || m_outgoing.front().due > std::chrono::steady_clock::now())
                return;
            bytes = std::move(m_outgoing.front().bytes);
            m_outgoing.pop_front();
            m_writing = true;
        }
        const bool written = WriteAll(bytes);
        {
            std::lock_guard lock(m_mutex);
            m_writing = false;
            m_changed.notify_all();
        }
        if (!written)
            return;
    }
}

bool LineInstrumentSimulator::WriteAll(const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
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
        // The library is not reading fast enough: wait a little.
        pollfd entry{m_master, POLLOUT, 0};
        poll(&entry, 1, kPollMs);
    }
    return true;
}
