#pragma once
// Driving the engine's modal dialogs in tests: an action that runs on every
// dialog that becomes the active modal window while the returned timer lives,
// once per dialog, so that no test waits on a dialog.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace DialogTest {

[[nodiscard]] inline std::unique_ptr<QTimer> WhenDialogOpens(std::function<void(QDialog&)> action)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer* raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, raw, [action, handled = QPointer<QDialog>()]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog != handled) {
            handled = dialog;
            action(*dialog);
        }
    });
    timer->start();
    return timer;
}

} // namespace DialogTest
