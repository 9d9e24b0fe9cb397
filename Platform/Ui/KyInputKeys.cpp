/*
 * Translates Qt mouse and key events into Windows-style flag words, virtual-key codes and key
 * messages. A key event runs through KeyMessageOf to VirtualKey, which tries the keypad table
 * first and the main table second; a key in neither produces no message. GetAsyncKeyState takes no
 * event: it asks the installed hook or, without one, Qt. The hook is the only state shared between
 * calls, and a mutex guards it.
 */
#include "Platform/Ui/KyInputKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <mutex>

namespace KyUi {

namespace {

std::mutex g_hookMutex;
KeyStateHook g_hook;

uint32_t ModifierFlags(Qt::KeyboardModifiers modifiers)
{
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

uint32_t ButtonFlags(Qt::MouseButtons buttons)
{
    uint32_t flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    return flags;
}

// Keys of the numeric keypad with Num Lock on; with it off Qt reports the
// navigation keys, which map as the main keys do.
std::optional<uint32_t> KeypadKey(int key)
{
    // Relies on both ranges being contiguous: keypad 5 gives 0x60 + 5 = 0x65.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return VK_NUMPAD0 + static_cast<uint32_t>(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    // Some keyboard layouts put a comma on the keypad's decimal key, so both characters give the
    // one code.
    case Qt::Key_Period:
    case Qt::Key_Comma: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    default: return std::nullopt;
    }
}

std::optional<uint32_t> MainKey(int key)
{
    // Qt reports the same key value with or without Shift, so the code is the upper-case letter in
    // both cases.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<uint32_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<uint32_t>('0' + (key - Qt::Key_0));
    switch (key) {
    // Qt tells the main Enter from the keypad's; both share one virtual-key code.
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    default: return std::nullopt;
    }
}

} // namespace

uint32_t MouseKeyFlags(const QMouseEvent& event)
{
    return ButtonFlags(event.buttons()) | ModifierFlags(event.modifiers());
}

QPoint MousePoint(const QMouseEvent& event)
{
    const QPointF at = event.position();
    // Floor and not a plain cast, which rounds towards zero: x = -0.5 must become -1, outside the
    // client area, and not 0, inside it.
    return QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

std::optional<uint32_t> VirtualKey(const QKeyEvent& event)
{
    const int key = event.key();
    // A keypad key that KeypadKey doesn't know, such as its Enter, falls through to the main
    // table.
    if (event.modifiers() & Qt::KeypadModifier)
        if (std::optional<uint32_t> code = KeypadKey(key))
            return code;
    return MainKey(key);
}

bool IsDialogCloseKey(const QKeyEvent& event)
{
    const int key = event.key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
           (key == Qt::Key_F4 && (event.modifiers() & Qt::AltModifier));
}

std::optional<KeyMessage> KeyMessageOf(const QKeyEvent& event)
{
    const bool release = event.type() == QEvent::KeyRelease;
    if (release && event.isAutoRepeat())
        return std::nullopt;
    const std::optional<uint32_t> code = VirtualKey(event);
    if (!code)
        return std::nullopt;
    KeyMessage message;
    message.character = *code;
    // A count below 1 is raised to 1, so a message stands for at least one keystroke.
    message.repeatCount = static_cast<uint32_t>(event.count() > 0 ? event.count() : 1);
    if (release)
        message.flags = KF_UP;
    else if (event.isAutoRepeat())
        message.flags = KF_REPEAT;
    return message;
}

int16_t GetAsyncKeyState(int virtualKey)
{
    // The hook is copied under the lock and called outside it, so a hook may itself call
    // SetKeyStateHook without a deadlock.
    KeyStateHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        return hook(virtualKey);
    if (QGuiApplication::instance() == nullptr)
        return 0;
    bool down = false;
    switch (static_cast<uint32_t>(virtualKey)) {
    case VK_SHIFT: down = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; break;
    case VK_CONTROL: down = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; break;
    case VK_LBUTTON: down = QGuiApplication::mouseButtons() & Qt::LeftButton; break;
    case VK_RBUTTON: down = QGuiApplication::mouseButtons() & Qt::RightButton; break;
    case VK_MBUTTON: down = QGuiApplication::mouseButtons() & Qt::MiddleButton; break;
    default: break;
    }
    // As a signed 16-bit value kKeyDown is -32768, so callers can test either for a negative
    // result or for the high bit.
    return down ? kKeyDown : 0;
}

void SetKeyStateHook(KeyStateHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

} // namespace KyUi
