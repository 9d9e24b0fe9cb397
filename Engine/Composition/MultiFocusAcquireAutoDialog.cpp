/*
 * Base of a modal dialog whose derived class registers its controls by id through AddControl and
 * fills them in OnInitDialog. DoModal runs the event loop, the first show event triggers
 * OnInitDialog before QDialog handles it, and the closing keys are stopped before QDialog sees
 * them.
 */
#include "Engine/Composition/MultiFocusAcquireAutoDialog.h"

#include "Engine/Composition/EngineProgramMultiFocusDlg.h"
#include "Engine/Construct/CombineOptionDialog.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QKeyEvent>

MultiFocusAcquireAutoDialog::MultiFocusAcquireAutoDialog(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId)
{
    setObjectName(QString::number(templateId));
    setWindowTitle(Text());
    setModal(true);
}

MultiFocusAcquireAutoDialog::~MultiFocusAcquireAutoDialog() = default;

int MultiFocusAcquireAutoDialog::DoModal()
{
    return exec() == QDialog::Accepted ? KyUi::IDOK : KyUi::IDCANCEL;
}

void MultiFocusAcquireAutoDialog::AddControl(int id, QWidget* control)
{
    // The map keeps a plain pointer and deletes nothing; registering an id again replaces the
    // earlier entry.
    control->setObjectName(QString::number(id));
    m_controls[id] = control;
}

QWidget* MultiFocusAcquireAutoDialog::GetDlgItem(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

QString MultiFocusAcquireAutoDialog::Text(const std::wstring& part) const
{
    std::wstring key = L"dlg" + std::to_wstring(m_templateId);
    if (!part.empty())
        key += L"." + part;
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

std::unique_ptr<CKyRegistryKey> MultiFocusAcquireAutoDialog::OpenKey(bool create)
{
    return CombineOptionDialog::OpenKey(L"MultiFocusAcquireAuto", create);
}

void MultiFocusAcquireAutoDialog::AcquireIntoParent()
{
    if (auto* multiFocus = qobject_cast<CEngineProgramMultiFocusDlg*>(parentWidget()))
        multiFocus->OnBnClickedButtonAcquire();
}

void MultiFocusAcquireAutoDialog::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        // Set before the call, so that a show event raised inside OnInitDialog does not start it
        // again, and a later hide and show keeps what the controls hold.
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void MultiFocusAcquireAutoDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
        (key == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier))) {
        // QDialog would press the default button on Enter and reject on Escape. An accepted event
        // does not travel on to the parent widget either.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
