/*
 * Shows the library's errors in one box style: a serial error is first turned into prefixed text
 * and then takes the same path through Show.
 */
#include "Dantrel/DantrelErrorBox.h"

#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>
#include <QString>
#include <QThread>
#include <string>

namespace DantrelErrorBox {

namespace {

static_assert(kType == (KyUi::MB_OK | KyUi::MB_ICONEXCLAMATION | KyUi::MB_SYSTEMMODAL |
                        KyUi::MB_SETFOREGROUND | KyUi::MB_TOPMOST));

// The active window is known on the GUI thread only.
QWidget* ActiveWindow()
{
    QCoreApplication* application = QCoreApplication::instance();
    // qobject_cast gives null for a missing application as well as for one without widgets, so
    // both cases, like a call from another thread, leave the box without an owner.
    if (!qobject_cast<QApplication*>(application) || QThread::currentThread() != application->thread())
        return nullptr;
    return QApplication::activeWindow();
}

} // namespace

void Show(std::wstring_view text)
{
    KyUi::ShowMessageBox(ActiveWindow(), text, QCoreApplication::applicationName().toStdWString(), kType);
}

void ShowSerialError(const std::exception& error)
{
    Show(L"RS-232C Error : " + QString::fromUtf8(error.what()).toStdWString());
}

} // namespace DantrelErrorBox
