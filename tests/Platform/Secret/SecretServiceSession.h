#pragma once
// A Secret Service of the test's own: a private session bus from
// dbus-run-session with gnome-keyring-daemon on it (tests/data/Platform/Secret/
// secret_session.sh), its keyring in the test's temporary home. The session's
// bus becomes DBUS_SESSION_BUS_ADDRESS of the test process, which must not
// have reached a session bus before. UseMissingSessionBus points a test at no
// bus at all, so that no test ever touches the user's own keyring.

#include "tests/Support/PeerProcess.h"
#include "tests/Support/TestSupport.h"

#include <QProcess>

#include <cstdlib>
#include <string>

namespace KyTest {

inline void UseMissingSessionBus()
{
    const std::string address = "unix:path=" + (TemporaryHome() / "no-such-bus").string();
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    unsetenv("DISPLAY");
}

class SecretServiceSession
{
public:
    enum class Mode
    {
        Unlocked, // the login keyring, unlocked
        Locked,   // the login keyring, locked
        Silent,   // a service that never answers
    };

    explicit SecretServiceSession(Mode mode = Mode::Unlocked)
        : m_peer("/usr/bin/dbus-run-session",
                 {"--", "/bin/sh", QString::fromStdString((TestDataDir() / "Platform/Secret/secret_session.sh").string()),
                  ModeName(mode)},
                 "BUS", 30000, Environment())
    {
        if (m_peer.Started())
            setenv("DBUS_SESSION_BUS_ADDRESS", m_peer.Value().c_str(), 1);
        unsetenv("DISPLAY");
    }

    bool Started() const { return m_peer.Started(); }

    // Ends the bus and the service; the test's address then leads nowhere.
    void Stop() { m_peer.Stop(); }

    struct ToolResult
    {
        int exitCode = -1;
        std::string output;
    };

    // secret-tool (libsecret-tools) on the test's bus: an independent client.
    static ToolResult SecretTool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start("/usr/bin/secret-tool", arguments);
        ToolResult result;
        if (!tool.waitForFinished(30000)) {
            tool.kill();
            tool.waitForFinished(5000);
            ADD_FAILURE() << "secret-tool did not end";
            return result;
        }
        result.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        result.output = tool.readAllStandardOutput().toStdString();
        return result;
    }

private:
    static QString ModeName(Mode mode)
    {
        switch (mode) {
        case Mode::Locked:
            return "locked";
        case Mode::Silent:
            return "silent";
        case Mode::Unlocked:
            break;
        }
        return "unlocked";
    }

    static QProcessEnvironment Environment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        // A throw-away keyring in the test's home; its password guards nothing.
        environment.insert("KY_KEYRING_PASSWORD", "test keyring");
        return environment;
    }

    PeerProcess m_peer;
};

} // namespace KyTest
