#pragma once
// A modal dialog of the camera library driven from a timer: the call that
// shows it runs on the test thread (the GUI thread), and the body runs on
// the dialog once it is up, then the dialog ends with OK or Cancel. The
// dialog is ended even when an assertion in the body fails.

#include <QApplication>
#include <QTimer>

#include <functional>

namespace OptirenTest {

// Returns what show returns; shown tells whether a dialog of that type came up.
template <class Dialog, class Show>
auto RunModal(Show show, const std::function<void(Dialog&)>& body, bool accept, bool& shown)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    shown = false;
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || shown)
            return;
        shown = true;
        timer->stop();
        body(*dialog);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    timer->start();
    const auto result = show();
    delete timer;
    return result;
}

} // namespace OptirenTest
