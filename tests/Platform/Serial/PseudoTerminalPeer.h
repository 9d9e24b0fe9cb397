#pragma once
// The base of the device simulators of the serial tests: a peer of our own on
// a pseudo-terminal pair, served on a thread of its own. The library under
// test opens the slave through its port number (the environment variable
// COM<N> names it); the peer reads the master and hands what came to the
// derived simulator, and writes the replies it schedules when they are due.
//
// A derived simulator calls Start at the end of its constructor and Stop
// first in its destructor, so that its input handler never runs on a part
// that is not built yet or gone already.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>

class PseudoTerminalPeer
{
public:
    // Opens the pair (raw) and sets COM<portNumber> to the slave's path.
    explicit PseudoTerminalPeer(int portNumber);
    virtual ~PseudoTerminalPeer();
    PseudoTerminalPeer(const PseudoTerminalPeer&) = delete;
    PseudoTerminalPeer& operator=(const PseudoTerminalPeer&) = delete;

    int PortNumber() const { return m_portNumber; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Writes bytes to the line from the peer's thread, delayMs from now; bytes
    // due at the same time go out in the order they were scheduled.
    void Send(const std::string& bytes, int delayMs = 0);
    // The same, due at that time.
    void SendAt(const std::string& bytes, std::chrono::steady_clock::time_point due);
    // Waits until every scheduled byte has been written; false on time-out.
    bool WaitUntilSent(std::chrono::milliseconds timeout) const;
    // Closes the master: the library's side of the line hangs up.
    void HangUp();
    // While not reading, the library's writes back up in the line.
    void SetReading(bool reading);

    // The line settings of the pair, as the library left them.
    termios LineSettings() const;
    uint32_t BaudRate() const;

protected:
    void Start();
    void Stop();
    // Bytes read from the line, on the peer's thread.
    virtual void TakeInput(const char* bytes, size_t count) = 0;
    // On the peer's thread: hangs up at once, and whether it has.
    void HangUpNow();
    bool HungUp() const { return m_master < 0; }

private:
    struct Outgoing
    {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };

    void Serve();
    void WriteDue();
    bool WriteAll(const std::string& bytes);

    const int m_portNumber;
    std::string m_slavePath;
    int m_master = -1;     // the peer's thread only, once started
    int m_spareSlave = -1; // keeps the line up between the library's openings

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Outgoing> m_outgoing;
    bool m_writing = false;
    bool m_reading = true;
    bool m_hangUp = false;
    bool m_stop = false;
    std::thread m_thread;
};
