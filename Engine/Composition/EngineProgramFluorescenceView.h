#pragma once
// CEngineProgramFluorescenceView: the output view of the fluorescence dialog.
// A picture is uploaded once; after it the view refits in fit mode and
// repaints (its scroll sizes change only through the fit). A press of the left
// button starts dragging the selected layer: the drag function is asked for
// the layer's offset (0, offset), and every move while the button is held
// hands it the offset plus the mouse's movement in window pixels (1, offset),
// one picture pixel per window pixel whatever the zoom. The cursor is the hand
// while dragging.

#include "Engine/Composition/CompositionView.h"

#include <QPoint>

#include <functional>

class ENGINE_API CEngineProgramFluorescenceView : public CompositionView
{
    Q_OBJECT

public:
    // (0, offset to fill) at the press, (1, new offset) on each move.
    using DragFunction = std::function<void(int, QPoint*)>;

    explicit CEngineProgramFluorescenceView(QWidget* parent = nullptr);
    ~CEngineProgramFluorescenceView() override;

    void SetDragFunction(DragFunction drag) { m_drag = std::move(drag); }
    bool IsDragging() const { return m_dragging; }
    // A mouse position in viewport pixels while the button is held; nothing
    // when no drag runs. The view's own moves come here, and the dialog's.
    void DragTo(const QPoint& position);

protected:
    int UploadAttempts() const override { return 1; }
    void AfterShowPicture() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DragFunction m_drag;
    bool m_dragging = false;
    QPoint m_layerOffset;
    QPoint m_pressPosition;
};
