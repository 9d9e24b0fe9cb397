#pragma once
// FTP peers of the tests, each a child process on 127.0.0.1 on a free port:
// a pyftpdlib server (tests/data/Platform/Ftp/ftp_server.py) writing into a
// folder of the test, with a log of the commands it received, and a scripted
// peer that stalls at one step (ftp_stall_peer.py).

#include "tests/Support/PeerProcess.h"
#include "tests/Support/TestSupport.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace KyTest {

class FtpTestServer
{
public:
    struct User
    {
        std::string name;
        std::string password;
    };

    FtpTestServer(const std::filesystem::path& root, const std::vector<User>& users, bool anonymous)
        : m_root(root), m_log(root.parent_path() / (root.filename().string() + ".log")),
          m_peer("/usr/bin/python3", Arguments(root, m_log, users, anonymous), "PORT")
    {
    }

    bool Started() const { return m_peer.Started(); }
    int Port() const { return Started() ? std::stoi(m_peer.Value()) : 0; }
    const std::filesystem::path& Root() const { return m_root; }

    // The commands received so far, one per line ("<session> <command>"),
    // with "<session> CONNECT" for each control connection.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> lines;
        std::istringstream text(std::filesystem::exists(m_log) ? ReadFile(m_log) : std::string());
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    void Stop() { m_peer.Stop(); }

private:
    static QStringList Arguments(const std::filesystem::path& root, const std::filesystem::path& log,
                                 const std::vector<User>& users, bool anonymous)
    {
        std::filesystem::create_directories(root);
        QStringList arguments{QString::fromStdString((TestDataDir() / "Platform/Ftp/ftp_server.py").string()),
                              "--root", QString::fromStdString(root.string()), "--log",
                              QString::fromStdString(log.string())};
        for (const User& user : users)
            arguments << "--user" << QString::fromStdString(user.name + ":" + user.password);
        if (anonymous)
            arguments << "--anonymous";
        return arguments;
    }

    std::filesystem::path m_root;
    std::filesystem::path m_log;
    PeerProcess m_peer;
};

// greet: never greets; reply: greets and never answers; data: logs on and
// offers a data port that is never read.
class FtpStallPeer
{
public:
    explicit FtpStallPeer(const std::string& mode)
        : m_peer("/usr/bin/python3",
                 {QString::fromStdString((TestDataDir() / "Platform/Ftp/ftp_stall_peer.py").string()),
                  QString::fromStdString(mode)},
                 "PORT")
    {
    }
    bool Started() const { return m_peer.Started(); }
    int Port() const { return Started() ? std::stoi(m_peer.Value()) : 0; }

private:
    PeerProcess m_peer;
};

} // namespace KyTest
