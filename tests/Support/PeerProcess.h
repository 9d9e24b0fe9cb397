#pragma once
// A peer of a test in a child process of its own (an FTP server, a session bus
// with a Secret Service): started with a pipe on its standard input, it
// announces itself with one line "<WORD> <value>" on its standard output and
// runs until that pipe closes. Every wait is bounded; a peer that does not end
// in time is killed, by its own pid.

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace KyTest {

class PeerProcess
{
public:
    // Starts the program and waits up to startMs for the line beginning with
    // word; Value() is the rest of that line, empty (with a test failure)
    // when the peer did not start.
    PeerProcess(const QString& program, const QStringList& arguments, const std::string& word,
                int startMs = 30000, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(environment);
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->start(program, arguments);
        if (!m_process->waitForStarted(startMs)) {
            ADD_FAILURE() << program.toStdString() << " did not start";
            return;
        }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < startMs) {
            while (m_process->canReadLine()) {
                const std::string line = m_process->readLine().trimmed().toStdString();
                if (line.rfind(word + " ", 0) == 0) {
                    m_value = line.substr(word.size() + 1);
                    return;
                }
            }
            if (m_process->state() == QProcess::NotRunning)
                break;
            m_process->waitForReadyRead(100);
        }
        ADD_FAILURE() << program.toStdString() << " did not announce " << word << ": "
                      << m_process->readAllStandardError().toStdString();
    }

    ~PeerProcess() { Stop(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    const std::string& Value() const { return m_value; }
    bool Started() const { return !m_value.empty(); }

    // Closes the peer's input and waits up to 30 s for it to end; then asks it
    // to end (SIGTERM), and at last kills it.
    void Stop()
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        m_process->closeWriteChannel();
        if (m_process->waitForFinished(30000))
            return;
        m_process->terminate();
        if (m_process->waitForFinished(5000))
            return;
        m_process->kill();
        m_process->waitForFinished(5000);
    }

private:
    std::unique_ptr<QProcess> m_process;
    std::string m_value;
};

} // namespace KyTest
