/*
 * Turns the bytes read from the line into request lines and answers each from the table, after the
 * next queued script has had its say on the reply. TakeInput buffers and cuts the input, Answer
 * records the request and picks reply and script, and SendInTurn schedules the bytes. The test's
 * thread and the simulator's thread share the table, the scripts and the records under m_mutex,
 * and m_changed wakes the waiting test.
 */
#include "tests/Dantrel/Simulator/LineInstrumentSimulator.h"

#include <algorithm>

namespace {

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
    : PseudoTerminalPeer(portNumber), m_requestDelimiter(std::move(requestDelimiter)),
      m_replyDelimiter(std::move(replyDelimiter))
{
    // Started here and not in the base constructor, since the thread calls the TakeInput of this
    // class and needs both delimiters set.
    Start();
}

LineInstrumentSimulator::~LineInstrumentSimulator()
{
    // The thread uses the members below through TakeInput, so it is stopped before they are
    // destroyed.
    Stop();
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
    // Takes no lock itself: the other overload locks m_mutex, which must not be locked twice by
    // one thread.
    for (int i = 0; i < count; ++i)
        Queue(Script::Of(fault));
}

void LineInstrumentSimulator::SetSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void LineInstrumentSimulator::SendLine(const std::string& line, int delayMs)
{
    Send(line + m_replyDelimiter, delayMs);
}

std::vector<LineInstrumentSimulator::Request> LineInstrumentSimulator::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool LineInstrumentSimulator::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // count is the total since the start, not since this call, so requests that came in earlier
    // satisfy the wait at once.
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

void LineInstrumentSimulator::TakeInput(const char* bytes, size_t count)
{
    {
        std::lock_guard lock(m_mutex);
        m_received.append(bytes, count);
        m_changed.notify_all();
    }
    m_input.append(bytes, count);
    for (;;) {
        // One read may hold several requests or part of one: with "\r\n", the input "A\r\nB"
        // answers A and keeps B for the next read.
        const size_t end = m_input.find(m_requestDelimiter);
        if (end == std::string::npos)
            return;
        const std::string request = m_input.substr(0, end);
        m_input.erase(0, end + m_requestDelimiter.size());
        Answer(request);
        if (HungUp())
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

void LineInstrumentSimulator::SendInTurn(const std::string& bytes, int delayMs)
{
    // After a reply set 100 ms ahead, a prompt one asked for 10 ms later gets the same 100 ms mark
    // instead of overtaking it.
    m_lineFreeAt = std::max(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), m_lineFreeAt);
    SendAt(bytes, m_lineFreeAt);
}

void LineInstrumentSimulator::Answer(const std::string& request)
{
    Script script;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back({request, std::chrono::steady_clock::now()});
        m_changed.notify_all();
        // A silent instrument still records the request, but uses up no script.
        if (m_silent)
            return;
        if (!m_scripts.empty()) {
            // Taken before the table is searched, so a request without an entry uses up a script
            // too.
            script = m_scripts.front();
            m_scripts.pop_front();
        }
        const auto found = m_replies.find(request);
        if (found == m_replies.end())
            return;
        // Copied, so that the sending below runs without the lock.
        lines = found->second;
    }
    const std::string reply = ReplyOf(lines);
    switch (script.fault) {
    case Fault::None:
        SendInTurn(reply);
        break;
    case Fault::Silence:
        break;
    case Fault::Late:
        SendInTurn(reply, script.delayMs);
        break;
    case Fault::Garbled: {
        std::string garbled;
        for (const std::string& line : lines)
            garbled += Garble(line) + m_replyDelimiter;
        SendInTurn(garbled);
        break;
    }
    case Fault::Split:
        // The half is rounded down: a reply of 5 bytes goes out as 2 and then 3.
        SendInTurn(reply.substr(0, reply.size() / 2));
        SendInTurn(reply.substr(reply.size() / 2), script.delayMs);
        break;
    case Fault::NoDelimiter:
        // An entry without lines gives an empty reply; the minimum keeps the unsigned length from
        // wrapping below zero.
        SendInTurn(reply.substr(0, reply.size() - std::min(reply.size(), m_replyDelimiter.size())));
        break;
    case Fault::Flood:
        SendInTurn(std::string(script.floodBytes, '#') + m_replyDelimiter + reply);
        break;
    case Fault::HangUp:
        HangUpNow();
        break;
    }
}
