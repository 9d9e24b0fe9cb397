/*
 * Gives a setup page its default behaviour: building once, tracking changes and receiving
 * messages. A sent message enters through event, is passed to OnMessage, and its result travels
 * back inside the same event object.
 */
#include "Dantrel/DantrelPropertyPage.h"


DantrelPropertyPage::DantrelPropertyPage(QString title) : m_title(std::move(title)) {}

void DantrelPropertyPage::Create()
{
    if (m_created)
        return;
    // Set before OnInitDialog, because a page may fill its controls there through code that first
    // asks HasWindow.
    m_created = true;
    OnInitDialog();
}

bool DantrelPropertyPage::OnSetActive()
{
    return true;
}

bool DantrelPropertyPage::OnKillActive()
{
    return true;
}

void DantrelPropertyPage::OnOK() {}

bool DantrelPropertyPage::OnApply()
{
    OnOK();
    // Comes after OnOK, so a change mark set while storing is cleared too.
    SetModified(false);
    return true;
}

void DantrelPropertyPage::OnCancel() {}

void DantrelPropertyPage::SetModified(bool modified)
{
    m_modified = modified;
    if (m_onModified)
        m_onModified();
}

intptr_t DantrelPropertyPage::OnMessage(uint32_t message, uintptr_t /*wParam*/, intptr_t /*lParam*/)
{
    if (message != kRestoreDefaultsMessage)
        return 0;
    OnRestoreDefaults();
    return 1;
}

void DantrelPropertyPage::OnRestoreDefaults() {}

bool DantrelPropertyPage::event(QEvent* event)
{
    if (event->type() == KyUi::KyMessageEvent::EventType()) {
        auto* message = static_cast<KyUi::KyMessageEvent*>(event);
        message->SetResult(OnMessage(message->Message(), message->WParam(), message->LParam()));
        return true;
    }
    return QWidget::event(event);
}
