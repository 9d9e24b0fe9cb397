/*
 * Turns left-button drags into layer offsets for m_drag. The press stores its position and the
 * layer's offset, and DragTo works from these two until the release.
 */
#include "Engine/Composition/EngineProgramFluorescenceView.h"

#include <QMouseEvent>

CEngineProgramFluorescenceView::CEngineProgramFluorescenceView(QWidget* parent) : CompositionView(parent)
{
}

CEngineProgramFluorescenceView::~CEngineProgramFluorescenceView() = default;

void CEngineProgramFluorescenceView::AfterShowPicture()
{
    if (m_fitMode)
        ComputeFit();
    Repaint();
}

void CEngineProgramFluorescenceView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    viewport()->setCursor(Qt::PointingHandCursor);
    m_dragging = true;
    m_pressPosition = event->position().toPoint();
    if (m_drag)
        m_drag(0, &m_layerOffset);
}

void CEngineProgramFluorescenceView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    DragTo(event->position().toPoint());
}

void CEngineProgramFluorescenceView::DragTo(const QPoint& position)
{
    if (!m_dragging)
        return;
    // Counted from the press, not from the last move, so nothing adds up over many events: offset
    // (10, 5), press at (100, 100) and mouse at (103, 98) give (13, 3).
    QPoint offset = m_layerOffset + (position - m_pressPosition);
    if (m_drag)
        m_drag(1, &offset);
}

void CEngineProgramFluorescenceView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    viewport()->unsetCursor();
}
