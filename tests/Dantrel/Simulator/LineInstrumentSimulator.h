#pragma once
// A line instrument of our own on a pseudo-terminal pair, for the tests of the
// serial-instrument library: a readout or tester that reads request lines and
// answers each from a table the test gives. The library opens the slave
// through its port name (the environment variable COM<N> names it); the
// simulator serves the master on a thread of its own. It records every byte
// and every request line it read, sends unsolicited lines, and answers the
// next requests with scripted faults.

#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LineInstrumentSimulator
{
public:
    enum class Fault {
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
    ~LineInstrumentSimulator();
    LineInstrumentSimulator(const LineInstrumentSimulator&) = delete;
    LineInstrumentSimulator& operator=(const LineInstrumentSimulator&) = delete;

    int PortNumber() const { return m_portNumber; }
    // "COM<N>", the name the library opens.
    std::string PortName() const { return "COM" + std::to_string(m_portNumber); }
    const std::string& SlavePath() const { return m_slavePath; }

    // The reply lines to a request (without delimiters); no entry, no reply.
    void SetReply(const std::string& request, std::vector<std::string> lines);

    // Each queued script answers one request, in order; then requests are
    // answered normally again.
    void Queue(Script script);
    void Queue(Fault fault, int count = 1);
    // A silent instrument answers nothing until it is switched back.
    void SetSilent(bool silent);
    // While not reading, the library's writes back up in the line.
    void SetReading(bool reading);

    // Sends bytes, or a line and the reply delimiter, from the simulator's thread.
    void Send(const std::string& bytes, int delayMs = 0);
    void SendLine(const std::string& line, int delayMs = 0);
    // Closes the master: the library's side of the line hangs up.
    void HangUp();

    std::vector<Request> Requests() const;
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    // Every byte read from the line.
    std::string Received() const;
    bool WaitForReceived(size_t bytes, std::chrono::milliseconds timeout) const;
    // Waits until every scheduled byte has been written; false on time-out.
    bool WaitUntilSent(std::chrono::milliseconds timeout) const;

    // The line settings of the pair as the library left them.
    termios LineSettings() const;
    uint32_t BaudRate() const;

private:
    struct Outgoing
    {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };

    void Serve();
    void TakeInput(const char* bytes, size_t count);
    void Answer(const std::string& request);
    std::string ReplyOf(const std::vector<std::string>& lines) const;
    void Schedule(std::string bytes, int delayMs);
    void WriteDue();
    bool WriteAll(const std::string& bytes);

    const int m_portNumber;
    const std::string m_requestDelimiter;
    const std::string m_replyDelimiter;
    std::string m_slavePath;
    int m_master = -1;     // simulator thread only, once started
    int m_spareSlave = -1; // keeps the line up between the library's openings

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<std::string, std::vector<std::string>> m_replies;
    std::deque<Script> m_scripts;
    bool m_silent = false;
    bool m_reading = true;
    std::vector<Request> m_requests;
    std::string m_received;
    std::deque<Outgoing> m_outgoing;
    bool m_writing = false;
    bool m_hangUp = false;
    bool m_stop = false;

    std::string m_input; // simulator thread only
    std::thread m_thread;
};
