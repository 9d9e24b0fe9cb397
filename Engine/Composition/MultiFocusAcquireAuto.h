#pragma once
// What the two automatic-acquisition dialogs of the multi-focus dialog share:
// their registry key, their texts, the keys they swallow and the frame they
// take through their parent.

#include <QString>

#include <memory>
#include <string>

class CKyRegistryKey;
class QKeyEvent;
class QWidget;

namespace MultiFocusAcquireAuto {

// "SOFTWARE\<company>\<solution>\MultiFocusAcquireAuto" of the application
// manager; null when it cannot be opened (or, with create, be made).
std::unique_ptr<CKyRegistryKey> OpenKey(bool create);
// The text of "dlg<id>" or "dlg<id>.<part>".
QString Text(int dialogId, const std::wstring& part = {});
// Escape and Alt+F4 always; Enter too when asked.
bool IsSwallowed(const QKeyEvent& event, bool enter);
// One frame taken by the parent multi-focus dialog's live acquisition;
// nothing for another parent.
void AcquireIntoParent(QWidget& dialog);

} // namespace MultiFocusAcquireAuto
