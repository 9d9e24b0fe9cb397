/*
 * Turns a message id into text from the manager's language library and shows it in an error box.
 * ShowSourceMessage does the lookup and hands the text to ShowSourceErrorBox, with the result of
 * ActiveSourceWindow as owner.
 */
#include "Optiren/SourceErrorBox.h"

#include "Optiren/OptirenManagerDummy.h"
#include "Platform/Ui/KyMessageBox.h"
#include "Platform/Ui/ScopedResourceModule.h"

#include <QApplication>

#include <string>

namespace {

constexpr size_t kLongestMessage = 2046;

} // namespace

void ShowSourceErrorBox(QWidget* owner, std::wstring_view text, std::wstring_view caption)
{
    using namespace KyUi;
    ShowMessageBox(owner, text, caption, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND);
}

QWidget* ActiveSourceWindow()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
}

void ShowSourceMessage(COptirenManagerDummy* manager, int id)
{
    const ScopedResourceModule* language = manager ? manager->GetResourceInnstance() : nullptr;
    if (!language)
        return;
    // The library is asked by decimal string, so id 3030 is looked up as "3030".
    std::wstring text = language->String(std::to_wstring(id));
    if (text.size() > kLongestMessage)
        text.resize(kLongestMessage);
    ShowSourceErrorBox(ActiveSourceWindow(), text, QApplication::applicationName().toStdWString());
}
