/*
 * Connects a widget's state to a dialog that does the drawing. Changes of the enabled state arrive
 * through changeEvent and OnEnable, changes of visibility through ShowWindow; both compare with a
 * stored flag and notify the listener only on a real change. Derived controls size the picture
 * list, load into it by index and use RectInDialog to find where to draw.
 */
#include "Engine/Controls/TranslucentWnd.h"

#include "Engine/Foundation/IRenderListener.h"
#include "Engine/Foundation/Utility.h"

#include <QEvent>
#include <QMouseEvent>

CTranslucentWnd::CTranslucentWnd(QWidget* parent) : QWidget(parent)
{
    // The dialog's composition shows through: the control draws nothing of its own.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

CTranslucentWnd::~CTranslucentWnd()
{
    DestroyImageList();
}

void CTranslucentWnd::SetRenderListener(IRenderListener* pRenderListener)
{
    m_pRenderListener = pRenderListener;
}

void CTranslucentWnd::NotifyRender()
{
    if (m_pRenderListener)
        m_pRenderListener->OnRenderEvent(this);
}

void CTranslucentWnd::UpdateState()
{
    NotifyRender();
}

int CTranslucentWnd::ShowWindow(int nCmdShow)
{
    // isHidden reports the widget's own hidden state, whereas isVisible would also be false while
    // a parent is not shown.
    const bool wasVisible = !isHidden();
    setVisible(nCmdShow != SW_HIDE);
    const bool visible = !isHidden();
    if (visible != m_bVisible) {
        m_bVisible = visible;
        NotifyRender();
    }
    return wasVisible ? 1 : 0;
}

void CTranslucentWnd::DestroyImageList()
{
    for (QImage& picture : m_imageList)
        picture = QImage();
}

void CTranslucentWnd::DestroyImage(uint32_t index)
{
    if (index < m_imageList.size())
        m_imageList[index] = QImage();
}

void CTranslucentWnd::PreSubclassWindow()
{
    // Copies the current state into the flags without notifying, so later changes are compared
    // with the widget's real state.
    m_bVisible = !isHidden();
    m_bDisabled = !isEnabled();
}

QRectF CTranslucentWnd::RectInDialog() const
{
    const QWidget* dialog = window();
    // For a control that is itself the window there is no parent to map to, and its origin is (0,
    // 0).
    const QPoint origin = dialog == this ? QPoint() : mapTo(dialog, QPoint());
    return QRectF(origin, QSizeF(size()));
}

bool CTranslucentWnd::LoadStateImage(uint32_t index, const wchar_t* lpszFilename)
{
    if (index >= m_imageList.size())
        return false;
    // The old picture is replaced even when loading fails, so a failure leaves the slot empty.
    m_imageList[index] = CUtility::LoadImageFile(lpszFilename);
    return !m_imageList[index].isNull();
}

bool CTranslucentWnd::LoadStateImage(uint32_t index, uint32_t nID, const wchar_t* lpszType, const QString& hModule)
{
    if (index >= m_imageList.size())
        return false;
    m_imageList[index] = CUtility::LoadImageW(nID, lpszType, hModule);
    return !m_imageList[index].isNull();
}

void CTranslucentWnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        OnEnable(isEnabled() ? 1 : 0);
}

void CTranslucentWnd::OnEnable(int bEnable)
{
    // Only exactly 1 counts as enabled, which is why changeEvent passes 1 or 0.
    const bool disabled = bEnable != 1;
    if (disabled != m_bDisabled) {
        m_bDisabled = disabled;
        UpdateState();
    }
}

void CTranslucentWnd::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CTranslucentWnd::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CTranslucentWnd::paintEvent(QPaintEvent*)
{
}
