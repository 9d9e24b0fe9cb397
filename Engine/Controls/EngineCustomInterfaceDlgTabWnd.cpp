#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"

#include <QCoreApplication>
#include <QEvent>

CEngineCustomInterfaceDlgTabWnd::CEngineCustomInterfaceDlgTabWnd(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) { OnClickCloseButton(widget(index)); });
}

CEngineCustomInterfaceDlgTabWnd::~CEngineCustomInterfaceDlgTabWnd() = default;

bool CEngineCustomInterfaceDlgTabWnd::Create(const QRect& rect, QWidget* pParentWnd, uint32_t nID,
                                             Location location, int bCloseButton)
{
    if (pParentWnd && pParentWnd != parentWidget())
        setParent(pParentWnd);
    setGeometry(rect);
    m_nID = nID;
    setTabPosition(location == LOCATION_BOTTOM ? QTabWidget::South : QTabWidget::North);
    setTabsClosable(bCloseButton != 0);
    show();
    return true;
}

void CEngineCustomInterfaceDlgTabWnd::AddTab(QWidget* pTabWnd, const std::wstring& label)
{
    if (pTabWnd)
        addTab(pTabWnd, QString::fromStdWString(label));
}

int CEngineCustomInterfaceDlgTabWnd::RemoveTab(int iTab, int bRecalcLayout)
{
    if (iTab < 0 || iTab >= count())
        return 0;
    removeTab(iTab);
    if (bRecalcLayout)
        RecalcLayout();
    return 1;
}

void CEngineCustomInterfaceDlgTabWnd::RecalcLayout()
{
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
}

int CEngineCustomInterfaceDlgTabWnd::SetActiveTab(int iTab)
{
    if (iTab < 0 || iTab >= count())
        return 0;
    setCurrentIndex(iTab);
    return 1;
}

int CEngineCustomInterfaceDlgTabWnd::GetTabFromHwnd(QWidget* pWnd) const
{
    return pWnd ? indexOf(pWnd) : -1;
}

void CEngineCustomInterfaceDlgTabWnd::OnClickCloseButton(QWidget* pWndTab)
{
    const int index = GetTabFromHwnd(pWndTab);
    if (pWndTab)
        pWndTab->close();
    RemoveTab(index, 1);
}
