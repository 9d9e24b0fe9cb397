/*
 * Stateless helpers that hand their work on: the registry key comes from CombineOptionDialog, the
 * texts from the engine's resource manager, and a frame from the multi-focus dialog found by
 * casting the parent widget.
 */
#include "Engine/Composition/MultiFocusAcquireAuto.h"

#include "Engine/Composition/EngineProgramMultiFocusDlg.h"
#include "Engine/Construct/CombineOptionDialog.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"

#include <QKeyEvent>

namespace MultiFocusAcquireAuto {

std::unique_ptr<CKyRegistryKey> OpenKey(bool create)
{
    return CombineOptionDialog::OpenKey(L"MultiFocusAcquireAuto", create);
}

QString Text(int dialogId, const std::wstring& part)
{
    // Id 12 with the part "ok" asks for "dlg12.ok"; an empty part leaves the dot out too.
    std::wstring key = L"dlg" + std::to_wstring(dialogId);
    if (!part.empty())
        key += L"." + part;
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

bool IsSwallowed(const QKeyEvent& event, bool enter)
{
    const int key = event.key();
    // F4 counts only while Alt is held; F4 alone is let through.
    if (key == Qt::Key_Escape || (key == Qt::Key_F4 && (event.modifiers() & Qt::AltModifier)))
        return true;
    return enter && (key == Qt::Key_Return || key == Qt::Key_Enter);
}

void AcquireIntoParent(QWidget& dialog)
{
    if (auto* multiFocus = qobject_cast<CEngineProgramMultiFocusDlg*>(dialog.parentWidget()))
        multiFocus->OnBnClickedButtonAcquire();
}

} // namespace MultiFocusAcquireAuto
