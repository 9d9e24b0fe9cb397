/*
 * Reads and writes report options directly in the registry and lets the user pick the auto-save
 * folder. The accessors keep no state: each call opens the key again, so they need no order among
 * themselves. The plain flags go through ReadFlag and WriteFlag, while SetReportAutoSave and
 * GetReportAutoSavePath open the key themselves to reach the folder text. Switching auto-save on
 * also runs the chooser, which is handed to the GUI thread when called from another one and blocks
 * the caller until the user answers.
 */
#include "Engine/Report/EngineProgramReportOptions.h"

#include "Platform/Folders/KyFolders.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyFileChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <QThread>

#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

namespace EngineProgramReportValue {
namespace {

bool IsExistingFolder(const std::wstring& path)
{
    if (path.empty())
        return false;
    // The error_code overload turns a failed query into false instead of an exception; a path text
    // that cannot be converted throws in ToPath and is caught below.
    try {
        std::error_code error;
        return std::filesystem::is_directory(KyFolders::ToPath(path), error);
    } catch (const KyText::ConversionError&) {
        return false;
    }
}

std::optional<std::wstring> ChooseFolderOnGuiThread(const std::wstring& start)
{
    // The dialog is a widget, so this function must run on the GUI thread; ChooseFolder sees to
    // that.
    QFileDialog dialog(nullptr, QString(), QString::fromStdWString(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // Qt puts a caption of its own on a dialog made without one.
    dialog.setWindowTitle(QString());
    return KyUi::RunFileChooser(dialog);
}

} // namespace

int ReadFlag(const std::wstring& key, const wchar_t* valueName)
{
    const std::unique_ptr<CKyRegistryKey> registry = CKyRegistryKey::Open(key, false);
    if (!registry)
        return 1;
    // The stored integer is passed on as it is, not reduced to 0 or 1.
    return static_cast<int>(registry->ReadInt(valueName).value_or(1));
}

void WriteFlag(const std::wstring& key, const wchar_t* valueName, int value)
{
    // When the key cannot be opened or created the value is dropped, and the caller is not told.
    if (const std::unique_ptr<CKyRegistryKey> registry = CKyRegistryKey::Open(key, true))
        registry->WriteInt(valueName, static_cast<uint32_t>(value));
}

std::optional<std::wstring> ChooseFolder(const std::wstring& start)
{
    QCoreApplication* app = QCoreApplication::instance();
    // The cast gives null both without an application object and for one that is no QApplication,
    // which could not show a widget.
    if (!qobject_cast<QApplication*>(app))
        return std::nullopt;
    // The direct call is needed here: a blocking queued call to the current thread would deadlock.
    if (QThread::currentThread() == app->thread())
        return ChooseFolderOnGuiThread(start);
    // The chooser lives on the GUI thread; this thread waits for the answer.
    // The answer also passes a lock of ours: Qt's own hand-off is invisible to
    // the thread sanitizer, as Debian's Qt is not built with it.
    std::mutex answerMutex;
    std::optional<std::wstring> chosen;
    // The lambda may refer to this function's locals because the call returns only after it has
    // run. The GUI thread must be processing events; if it were itself waiting for this thread,
    // neither would go on.
    QMetaObject::invokeMethod(
        app,
        [start, &answerMutex, &chosen] {
            // The dialog runs before the lock is taken, so the lock covers only the hand-over of
            // the answer.
            std::optional<std::wstring> answer = ChooseFolderOnGuiThread(start);
            const std::lock_guard lock(answerMutex);
            chosen = std::move(answer);
        },
        Qt::BlockingQueuedConnection);
    const std::lock_guard lock(answerMutex);
    return chosen;
}

} // namespace EngineProgramReportValue

using namespace EngineProgramReportValue;

int CEngineProgramReportOptions::IsReportIncludeImage(const std::wstring& key) const
{
    return ReadFlag(key, kIncludeImage);
}

int CEngineProgramReportOptions::IsReportIncludeGraph(const std::wstring& key) const
{
    return ReadFlag(key, kIncludeGraph);
}

int CEngineProgramReportOptions::IsReportIncludeData(const std::wstring& key) const
{
    return ReadFlag(key, kIncludeData);
}

int CEngineProgramReportOptions::IsReportIncludeStatistic(const std::wstring& key) const
{
    return ReadFlag(key, kIncludeStatistic);
}

int CEngineProgramReportOptions::IsReportAutoSave(const std::wstring& key) const
{
    return ReadFlag(key, kAutoSave);
}

void CEngineProgramReportOptions::SetReportIncludeImage(const std::wstring& key, int value)
{
    WriteFlag(key, kIncludeImage, value);
}

void CEngineProgramReportOptions::SetReportIncludeGraph(const std::wstring& key, int value)
{
    WriteFlag(key, kIncludeGraph, value);
}

void CEngineProgramReportOptions::SetReportIncludeData(const std::wstring& key, int value)
{
    WriteFlag(key, kIncludeData, value);
}

void CEngineProgramReportOptions::SetReportIncludeStatistic(const std::wstring& key, int value)
{
    WriteFlag(key, kIncludeStatistic, value);
}

void CEngineProgramReportOptions::SetReportAutoSave(const std::wstring& key, int on)
{
    const std::unique_ptr<CKyRegistryKey> registry = CKyRegistryKey::Open(key, true);
    if (!registry)
        return;
    // The flag is written before the chooser opens, so cancelling the chooser leaves auto-save on.
    // Switching it off returns early and keeps the stored folder.
    registry->WriteInt(kAutoSave, static_cast<uint32_t>(on));
    if (!on)
        return;
    const std::wstring stored = registry->ReadString(kAutoSavePath).value_or(std::wstring());
    registry->WriteString(kAutoSavePath, ChooseFolder(stored).value_or(stored));
}

std::wstring CEngineProgramReportOptions::GetReportAutoSavePath(const std::wstring& key) const
{
    const std::unique_ptr<CKyRegistryKey> registry = CKyRegistryKey::Open(key, false);
    if (!registry)
        return {};
    std::wstring folder = registry->ReadString(kAutoSavePath).value_or(std::wstring());
    // The folder is checked at each call, so one that has disappeared gives an empty result until
    // it exists again.
    return IsExistingFolder(folder) ? folder : std::wstring();
}
