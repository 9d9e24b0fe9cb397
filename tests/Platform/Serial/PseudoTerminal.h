#pragma once
// A pseudo-terminal pair for serial tests: the port under test opens the
// slave by its path, the test talks through the master.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        char name[256] = {};
        int slave = -1;
        if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        termios raw{};
        tcgetattr(m_master, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_master, TCSANOW, &raw);
        m_slavePath = name;
        // The slave stays open until the port under test has it, so that the
        // master does not see a hang-up in between.
        m_slave = slave;
    }
    ~PseudoTerminal()
    {
        CloseMaster();
        if (m_slave >= 0)
            close(m_slave);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int Master() const { return m_master; }

    void CloseMaster()
    {
        if (m_master >= 0)
            close(m_master);
        m_master = -1;
    }
    void CloseSpareSlave()
    {
        if (m_slave >= 0)
            close(m_slave);
        m_slave = -1;
    }

    void Send(const std::string& bytes) const
    {
        if (write(m_master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("write to the master failed");
    }

    // What has come out of the port so far (non-blocking).
    std::string Received() const
    {
        std::string bytes;
        const int flags = fcntl(m_master, F_GETFL);
        fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
        char chunk[4096];
        for (;;) {
            const ssize_t n = read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            bytes.append(chunk, static_cast<size_t>(n));
        }
        fcntl(m_master, F_SETFL, flags);
        return bytes;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};
