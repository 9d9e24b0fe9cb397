#include "Optiren/SourceErrorBox.h"

#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>

void ShowSourceErrorBox(QWidget* owner, std::wstring_view text, std::wstring_view caption)
{
    using namespace KyUi;
    ShowMessageBox(owner, text, caption, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND);
}

QWidget* ActiveSourceWindow()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
}
