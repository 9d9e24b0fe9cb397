/*
 * Shows Windows-style message boxes with Qt and turns the clicked button back into a Windows id.
 * Both ShowMessageBox overloads end in the one that takes a request, which tries the hook, then
 * the standard-error fallback, then the GUI thread, directly or through a blocking call. ButtonsOf
 * is the one source of button order: it decides the layout, the default button and the id that
 * FirstButton reports. The hook is shared by the process and guarded by a mutex.
 */
#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QString>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <mutex>
#include <vector>

namespace KyUi {

namespace {

std::mutex g_hookMutex;
MessageBoxHook g_hook;

// A button of a set: a standard button of Qt, or (where Qt has none) a text
// of our own with its role.
struct ButtonMap
{
    QMessageBox::StandardButton button;
    int id;
    const char* text = nullptr;
    QMessageBox::ButtonRole role = QMessageBox::InvalidRole;
};

// The order of the entries matters: callers use the first as the fallback answer, and the
// default-button flags count along the list. MB_OK and unknown sets both end in the single OK
// button.
std::vector<ButtonMap> ButtonsOf(uint32_t type)
{
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_CANCELTRYCONTINUE:
        // Entries with a text take the custom-button path in ShowOnGuiThread. QT_TRANSLATE_NOOP
        // only marks the text for translators; the lookup happens when the button is added.
        return {{QMessageBox::Cancel, IDCANCEL},
                {QMessageBox::NoButton, IDTRYAGAIN, QT_TRANSLATE_NOOP("KyMessageBox", "&Try Again"),
                 QMessageBox::AcceptRole},
                {QMessageBox::NoButton, IDCONTINUE, QT_TRANSLATE_NOOP("KyMessageBox", "&Continue"),
                 QMessageBox::AcceptRole}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(uint32_t type)
{
    switch (type & 0xF0) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int ShowOnGuiThread(MessageBoxRequest& request)
{
    const std::vector<ButtonMap> buttons = ButtonsOf(request.type);
    QMessageBox box(IconOf(request.type), QString::fromStdWString(request.caption),
                    QString::fromStdWString(request.text), QMessageBox::NoButton, request.owner);
    // Kept parallel to buttons: the same index links a Qt button to its Windows id after the box
    // closes.
    std::vector<QAbstractButton*> added;
    for (const ButtonMap& b : buttons) {
        if (b.text)
            added.push_back(box.addButton(QCoreApplication::translate("KyMessageBox", b.text), b.role));
        else
            added.push_back(box.addButton(b.button));
    }
    // An index past the end sets no default here: MB_YESNO with MB_DEFBUTTON3 gives index 2, but
    // the set has two buttons.
    size_t defaultIndex = (request.type & MB_DEFBUTTON3) ? 2 : (request.type & MB_DEFBUTTON2) ? 1 : 0;
    if (defaultIndex < added.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(added[defaultIndex]));
    if (request.type & (MB_TOPMOST | MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (request.type & MB_SYSTEMMODAL)
        box.setWindowModality(Qt::ApplicationModal);
    if (request.showCheckBox) {
        auto* check = new QCheckBox(QString::fromStdWString(request.checkBoxText));
        check->setChecked(request.checkBoxState != 0);
        // The box takes ownership of the check box, so its state must be read below while the box
        // still exists.
        box.setCheckBox(check);
    }
    if (request.type & MB_SETFOREGROUND) {
        // Runs inside exec, once the box is on the screen.
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    }
    box.exec();
    if (QCheckBox* check = box.checkBox())
        request.checkBoxState = check->isChecked() ? 1 : 0;
    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < added.size(); ++i) {
        if (added[i] == clicked)
            return buttons[i].id;
    }
    // Closed without a button: Windows reports Cancel when the box has one.
    for (const ButtonMap& b : buttons) {
        if (b.id == IDCANCEL)
            return IDCANCEL;
    }
    return buttons.front().id;
}

} // namespace

int FirstButton(uint32_t type)
{
    return ButtonsOf(type).front().id;
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

int ShowMessageBox(QWidget* owner, std::wstring_view text, std::wstring_view caption, uint32_t type)
{
    MessageBoxRequest request;
    // The views are copied into the request's own strings. This request is local, so nothing
    // written back into it reaches the caller.
    request.owner = owner;
    request.text = text;
    request.caption = caption;
    request.type = type;
    return ShowMessageBox(request);
}

int ShowMessageBox(MessageBoxRequest& request)
{
    // Copying the hook lets it run without the lock, so it may show another box or replace the
    // hook.
    MessageBoxHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    // The hook comes before the application check, so it can answer in a process that has no
    // QApplication.
    if (hook)
        return hook(request);

    QCoreApplication* app = QCoreApplication::instance();
    // The cast fails both without an application object and with one that isn't a QApplication;
    // widgets need a QApplication.
    if (!qobject_cast<QApplication*>(app)) {
        std::fprintf(stderr, "%s: %s\n", QString::fromStdWString(request.caption).toUtf8().constData(),
                     QString::fromStdWString(request.text).toUtf8().constData());
        return FirstButton(request.type);
    }
    // The GUI thread must call directly: a blocking queued call to its own thread would deadlock.
    if (QThread::currentThread() == app->thread())
        return ShowOnGuiThread(request);

    // The box lives on the GUI thread; this worker waits for the answer.
    request.owner = nullptr;
    // This value stands if the call below can't be delivered.
    int result = FirstButton(request.type);
    // Capturing locals by reference works because this thread stays blocked, with its stack frame
    // alive, until the lambda has run.
    QMetaObject::invokeMethod(
        app, [&request, &result] { result = ShowOnGuiThread(request); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace KyUi
