/*
 * Assembles a dialog from a tab widget above a row with OK and Cancel, and passes page access
 * through to the tabs. The tab widget is the only store of pages: AddPage inserts into it, and
 * GetPage and GetActivePage cast its widgets back to the page type.
 */
#include "Optiren/VideoDevicePropertySheet.h"

#include "Optiren/VideoDevicePropertyPage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CVideoDevicePropertySheet::CVideoDevicePropertySheet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PropertySheet"));
    setWindowTitle(QStringLiteral("Properties"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CVideoDevicePropertySheet::AddPage(CVideoDevicePropertyPage* page)
{
    // The caption is read once, here, so the language module meant for it must already be current.
    // It needs no controls, so the page can still be unbuilt.
    m_tabs->addTab(page, page->Caption());
}

int CVideoDevicePropertySheet::GetPageCount() const
{
    return m_tabs->count();
}

CVideoDevicePropertyPage* CVideoDevicePropertySheet::GetPage(int index) const
{
    // QTabWidget gives null for an index out of range, and the cast passes that null on.
    return qobject_cast<CVideoDevicePropertyPage*>(m_tabs->widget(index));
}

CVideoDevicePropertyPage* CVideoDevicePropertySheet::GetActivePage() const
{
    return qobject_cast<CVideoDevicePropertyPage*>(m_tabs->currentWidget());
}

void CVideoDevicePropertySheet::SetActivePage(int index)
{
    m_tabs->setCurrentIndex(index);
}

QPushButton* CVideoDevicePropertySheet::OkButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

QPushButton* CVideoDevicePropertySheet::CancelButton() const
{
    return m_buttons->button(QDialogButtonBox::Cancel);
}
