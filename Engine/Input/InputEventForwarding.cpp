/*
 * Turns a host widget's Qt events into calls on an input manager's handlers. Forward sorts an
 * event by type, then a mouse or key helper unpacks it and reports whether a handler was called.
 * The cursor is set only after such a report, once the handler has returned, so a kind chosen
 * during that call already counts. PrepareHost sets up the widget, which by default gets no moves
 * while all buttons are up.
 */
#include "Engine/Input/InputEventForwarding.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Input/EngineInputManager.h"
#include "Platform/Ui/KyInputKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

bool ForwardMouse(CEngineInputManager& manager, QMouseEvent& event)
{
    const uint32_t flags = KyUi::MouseKeyFlags(event);
    const QPoint point = KyUi::MousePoint(event);
    // button() names the button that caused the event, so for a move both are false; buttons held
    // during a drag can show only in flags.
    const bool left = event.button() == Qt::LeftButton;
    const bool right = event.button() == Qt::RightButton;
    switch (event.type()) {
    case QEvent::MouseMove:
        manager.OnMouseMove(flags, point);
        return true;
    case QEvent::MouseButtonPress:
        if (left)
            manager.OnLButtonDown(flags, point);
        else if (right)
            manager.OnRButtonDown(flags, point);
        // Another button, such as the middle one, reaches no handler and gives false, so Forward
        // leaves the cursor alone.
        return left || right;
    case QEvent::MouseButtonRelease:
        if (left)
            manager.OnLButtonUp(flags, point);
        else if (right)
            manager.OnRButtonUp(flags, point);
        return left || right;
    case QEvent::MouseButtonDblClick:
        if (left)
            manager.OnLButtonDblClk(flags, point);
        else if (right)
            manager.OnRButtonDblClk(flags, point);
        return left || right;
    default:
        return false;
    }
}

bool ForwardKey(CEngineInputManager& manager, QKeyEvent& event)
{
    const std::optional<KyUi::KeyMessage> message = KyUi::KeyMessageOf(event);
    if (!message)
        return false;
    // Forward passes only presses and releases, so the else branch is a release.
    if (event.type() == QEvent::KeyPress)
        manager.OnKeyDown(message->character, message->repeatCount, message->flags);
    else
        manager.OnKeyUp(message->character, message->repeatCount, message->flags);
    return true;
}

} // namespace

void InputEventForwarding::PrepareHost(QWidget& host)
{
    host.setMouseTracking(true);
    host.setFocusPolicy(Qt::StrongFocus);
}

bool InputEventForwarding::Forward(CEngineInputManager& manager, QWidget& host, QEvent& event)
{
    bool forwarded = false;
    switch (event.type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The cast relies on the case labels: Qt delivers these four types as QMouseEvent.
        forwarded = ForwardMouse(manager, static_cast<QMouseEvent&>(event));
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        forwarded = ForwardKey(manager, static_cast<QKeyEvent&>(event));
        break;
    default:
        break;
    }
    // Qt has no set-cursor message: the kind the tool chose is applied here.
    if (forwarded)
        if (CEngineApplicationManager* application = EngineApplicationManager())
            application->OnSetCursor(&host);
    return forwarded;
}
