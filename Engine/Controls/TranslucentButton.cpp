/*
 * Turns mouse events into hover, pressed and checked flags, and the flags into one of the state
 * pictures. Each handler changes its flags and then calls UpdateState, which picks the picture and
 * asks for a composition through NotifyRender; the drawing itself happens in Render, when the
 * listener composes. Pictures come from LoadImageList, whose two forms share FinishLoading.
 */
#include "Engine/Controls/TranslucentButton.h"

#include <QMouseEvent>
#include <QPainter>

CTranslucentButton::CTranslucentButton(QWidget* parent) : CTranslucentWnd(parent)
{
    m_imageList.resize(TWS_BUTTON_NUM);
    // Without tracking, Qt sends moves only while a button is held, and hover would not begin.
    setMouseTracking(true);
}

CTranslucentButton::~CTranslucentButton() = default;

bool CTranslucentButton::LoadImageList(const wchar_t* const imageList[TWS_BUTTON_NUM])
{
    DestroyImageList();
    if (!imageList || !imageList[TWS_NORMAL] || !LoadStateImage(TWS_NORMAL, imageList[TWS_NORMAL]))
        return false;
    // The results for these pictures are ignored, because UpdateState falls back to the normal one
    // for any that is missing.
    for (int i = TWS_NORMAL + 1; i < TWS_BUTTON_NUM; ++i) {
        if (imageList[i])
            LoadStateImage(i, imageList[i]);
    }
    return FinishLoading();
}

bool CTranslucentButton::LoadImageList(const uint32_t imageIDList[TWS_BUTTON_NUM], const wchar_t* lpszType,
                                       const QString& hModule)
{
    DestroyImageList();
    if (!imageIDList || imageIDList[TWS_NORMAL] == 0 ||
        !LoadStateImage(TWS_NORMAL, imageIDList[TWS_NORMAL], lpszType, hModule))
        return false;
    for (int i = TWS_NORMAL + 1; i < TWS_BUTTON_NUM; ++i) {
        if (imageIDList[i] != 0)
            LoadStateImage(i, imageIDList[i], lpszType, hModule);
    }
    return FinishLoading();
}

bool CTranslucentButton::FinishLoading()
{
    m_current = TWS_NORMAL;
    resize(m_imageList[TWS_NORMAL].size());
    return true;
}

// Hover outranks disabled, and disabled outranks checked, so a checked button under the mouse
// shows its hover picture. A press counts only during hover. With hover and press but no pressed
// picture, the choice goes from 3 back to 0.
void CTranslucentButton::UpdateState()
{
    int chosen = TWS_NORMAL;
    if (m_bHover)
        chosen = m_bPressed ? TWS_PRESSED : TWS_MOUSEOVER;
    else if (IsDisabled())
        chosen = TWS_DISABLED;
    else if (m_bChecked)
        chosen = TWS_SELECTED;
    if (m_imageList[chosen].isNull())
        chosen = TWS_NORMAL;
    if (chosen != m_current) {
        m_current = chosen;
        NotifyRender();
    }
}

void CTranslucentButton::SetChecked(bool bChecked)
{
    m_bChecked = bChecked;
    UpdateState();
}

void CTranslucentButton::Render(QPainter& graphics)
{
    // Both tests are needed: UpdateState can set the index to 0 before a picture is loaded, and a
    // failed load leaves an earlier index standing.
    if (m_current < 0 || m_imageList[m_current].isNull())
        return;
    const QRectF rect = RectInDialog();
    graphics.drawImage(rect, m_imageList[m_current]);
    DrawCaption(graphics, rect, GetWindowText());
}

void CTranslucentButton::OnMouseMove()
{
    if (!m_bTracking) {
        // Hover begins at once with the first move, where Windows waits 1 ms.
        m_bTracking = true;
        OnMouseHover();
    }
}

void CTranslucentButton::OnMouseHover()
{
    m_bHover = true;
    UpdateState();
}

void CTranslucentButton::OnMouseLeave()
{
    m_bHover = false;
    m_bTracking = false;
    UpdateState();
}

void CTranslucentButton::OnLButtonDown()
{
    m_bPressed = true;
    UpdateState();
}

void CTranslucentButton::OnLButtonUp(const QPoint& point)
{
    m_bPressed = false;
    const bool inside = rect().contains(point);
    if (inside) {
        // Radio buttons toggle just as check boxes do, so a second click clears one; any other
        // style drops a state set by SetChecked.
        switch (m_nStyle & 0xFF) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            m_bChecked = !m_bChecked;
            break;
        default:
            m_bChecked = false;
            break;
        }
    } else {
        m_bHover = false;
    }
    UpdateState();
    // Emitted last, so a handler already sees the new checked state and picture index.
    if (inside)
        emit clicked();
}

void CTranslucentButton::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove();
    event->accept();
}

void CTranslucentButton::leaveEvent(QEvent* event)
{
    OnMouseLeave();
    CTranslucentWnd::leaveEvent(event);
}

void CTranslucentButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown();
    // An ignored press would go on to the parent, and CTranslucentDialog starts a drag on a left
    // press.
    event->accept();
}

void CTranslucentButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
    event->accept();
}
