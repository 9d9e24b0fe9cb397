/*
 * Builds a property page on first use and routes the refresh message to it. The first showEvent,
 * or a direct Create, runs BuildControls and then OnInitDialog; controls registered on the way go
 * into m_controls, where Control finds them by id. Texts are looked up at each call, so they
 * follow the module current at that moment.
 */
#include "Optiren/VideoDevicePropertyPage.h"

#include "Optiren/OptirenResource.h"

#include <QApplication>
#include <QShowEvent>

CVideoDevicePropertyPage::CVideoDevicePropertyPage(int dialogId, QWidget* parent) : QWidget(parent), m_dialogId(dialogId)
{
    setObjectName(QStringLiteral("Page%1").arg(dialogId));
}

QString CVideoDevicePropertyPage::Caption() const
{
    return OptirenResource::Text(QStringLiteral("dlg%1").arg(m_dialogId).toStdWString());
}

QString CVideoDevicePropertyPage::Text(const QString& key) const
{
    return OptirenResource::Text(QStringLiteral("dlg%1.%2").arg(m_dialogId).arg(key).toStdWString());
}

void CVideoDevicePropertyPage::Create()
{
    if (m_created)
        return;
    // Set before the two virtual calls, so a nested Create from inside them returns at once
    // instead of building twice.
    m_created = true;
    BuildControls();
    OnInitDialog();
}

QWidget* CVideoDevicePropertyPage::Control(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void CVideoDevicePropertyPage::RegisterControl(int id, QWidget* widget)
{
    widget->setObjectName(QString::number(id));
    m_controls[id] = widget;
}

bool CVideoDevicePropertyPage::event(QEvent* event)
{
    if (event->type() == KyUi::KyMessageEvent::EventType()) {
        auto* message = static_cast<KyUi::KyMessageEvent*>(event);
        if (message->Message() == kRefreshMessage) {
            if (m_created)
                OnRefresh();
            // Consumed even when the page has no controls yet, since OnInitDialog reads the camera
            // later anyway.
            return true;
        }
    }
    return QWidget::event(event);
}

void CVideoDevicePropertyPage::showEvent(QShowEvent* event)
{
    Create();
    QWidget::showEvent(event);
}

ScopedWaitCursor::ScopedWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

ScopedWaitCursor::~ScopedWaitCursor()
{
    QApplication::restoreOverrideCursor();
}
