// The viewer's entry point: the Qt application first, then the viewer's
// application object, which runs the main dialog. SIGTERM and SIGINT close the
// dialog, so the viewer always shuts down in its own order.

#include "Velkaro/VelkaroApp.h"
#include "Velkaro/VelkaroDlg.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

// Turns the signals into a notification on the window thread.
void InstallTerminationSignals()
{
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // First, so that a signal during the start-up waits in the pipe.
    InstallTerminationSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkaro"));

    CVelkaroApp app;
    app.Initialize();
    CVelkaroDlg* dialog = app.CreateMainDialog();
    if (g_signalPipe[0] >= 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, dialog);
        QObject::connect(notifier, &QSocketNotifier::activated, dialog, [dialog] {
            char bytes[16];
            while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            dialog->reject();
        });
    }
    const int result = app.RunMainDialog();
    app.ExitInstance();
    return result;
}
