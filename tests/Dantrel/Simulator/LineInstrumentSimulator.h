#pragma once
// A line instrument of our own on a pseudo-terminal pair, for the tests of the
// serial-instrument library: a readout or tester that reads request lines and
// answers each from a table the test gives. It is a PseudoTerminalPeer: the
// library opens the slave through its port name "COM<N>", the simulator serves
// the master on a thread of its own. It records every byte and every request
// line it read, sends unsolicited lines, and answers the next requests with
// scripted faults.

#include "tests/Platform/Serial/PseudoTerminalPeer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class LineInstrumentSimulator : public PseudoTerminalPeer
{
public:
    enum class Fault
    {
        None,
        Silence,     // the request is not answered
        Late,        // the reply, delayMs late
        Garbled,     // the reply with the high bit set on every other byte (no UTF-8), delimiters kept
        Split,       // the reply in two pieces, delayMs apart
        NoDelimiter, // the reply without its last delimiter
        Flood,       // floodBytes of '#' and a delimiter, then the reply
        HangUp,      // the line is hung up instead
    };

    struct Script
    {
        Fault fault = Fault::None;
        int delayMs = 0;
        size_t floodBytes = 0;

        static Script Of(Fault fault, int delayMs = 0)
        {
            Script script;
            script.fault = fault;
            script.delayMs = delayMs;
            return script;
        }
        static Script FloodOf(size_t bytes)
        {
            Script script = Of(Fault::Flood);
            script.floodBytes = bytes;
            return script;
        }
    };

    // One request line as the instrument read it, without its delimiter.
    struct Request
    {
        std::string text;
        std::chrono::steady_clock::time_point received;
    };

    // Opens the pair and sets COM<portNumber> to the slave's path. Requests end
    // with requestDelimiter; every reply line is sent with replyDelimiter.
    explicit LineInstrumentSimulator(int portNumber, std::string requestDelimiter = "\r\n",
                                     std::string replyDelimiter = "\r\n");
    ~LineInstrumentSimulator() override;

    // "COM<N>", the name the library opens.
    std::string PortName() const { return "COM" + std::to_string(PortNumber()); }

    // The reply lines to a request (without delimiters); no entry, no reply.
    void SetReply(const std::string& request, std::vector<std::string> lines);

    // Each queued script answers one request, in order; then requests are
    // answered normally again.
    void Queue(Script script);
    void Queue(Fault fault, int count = 1);
    // A silent instrument answers nothing until it is switched back.
    void SetSilent(bool silent);

    // Sends a line and the reply delimiter from the simulator's thread.
    void SendLine(const std::string& line, int delayMs = 0);

    std::vector<Request> Requests() const;
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    // Every byte read from the line.
    std::string Received() const;
    bool WaitForReceived(size_t bytes, std::chrono::milliseconds timeout) const;

private:
    void TakeInput(const char* bytes, size_t count) override;
    void Answer(const std::string& request);
    // Schedules a piece of a reply: never before the pieces scheduled so far,
    // as one instrument on one line answers one request after the other.
    void SendInTurn(const std::string& bytes, int delayMs = 0);
    std::string ReplyOf(const std::vector<std::string>& lines) const;

    const std::string m_requestDelimiter;
    const std::string m_replyDelimiter;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<std::string, std::vector<std::string>> m_replies;
    std::deque<Script> m_scripts;
    bool m_silent = false;
    std::vector<Request> m_requests;
    std::string m_received;

    std::string m_input; // simulator thread only
    std::chrono::steady_clock::time_point m_lineFreeAt; // simulator thread only
};
