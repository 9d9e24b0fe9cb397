#pragma once
// The Windows words of mouse and key input: the key-state flags of a mouse
// message (MK_), the virtual-key codes (VK_) and GetAsyncKeyState, made from a
// Qt event's buttons, modifiers and key. Tools read the live key state, so
// GetAsyncKeyState answers from Qt's query of the keyboard modifiers; tests
// install a hook that answers instead, as they do for message boxes.

#include "Platform/KyPlatformExport.h"

#include <QPoint>

#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;

namespace KyUi {

// Key-state flags of a mouse message.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

// Virtual-key codes. Letters and digits are their upper-case character codes
// ('A' 0x41 .. 'Z' 0x5A, '0' 0x30 .. '9' 0x39).
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_NUMPAD9 = 0x69;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;

// Flag bits of a key message: the key was already down (auto-repeat), and the
// key is being released.
constexpr uint32_t KF_REPEAT = 0x4000;
constexpr uint32_t KF_UP = 0x8000;

// The high bit of GetAsyncKeyState: the key is down.
constexpr int16_t kKeyDown = static_cast<int16_t>(0x8000);

// The MK_ flags of a mouse event: the buttons held after it (so a press holds
// its button and a release no longer does, as on Windows) and Shift and Ctrl.
KYPLATFORM_API uint32_t MouseKeyFlags(const QMouseEvent& event);
// The event's position floored to whole client pixels.
KYPLATFORM_API QPoint MousePoint(const QMouseEvent& event);

// The virtual-key code of a key event; none for keys without one.
KYPLATFORM_API std::optional<uint32_t> VirtualKey(const QKeyEvent& event);

// The three values a view's key handler receives.
struct KeyMessage
{
    uint32_t character = 0;
    uint32_t repeatCount = 0;
    uint32_t flags = 0;
};

// The key message of a press or release; none for a key without a code and for
// the releases of auto-repeat (Windows repeats only key-downs).
KYPLATFORM_API std::optional<KeyMessage> KeyMessageOf(const QKeyEvent& event);

// Enter, Escape or Alt+F4: the keys with which a dialog would close itself,
// which dialogs that close only by their own buttons swallow.
KYPLATFORM_API bool IsDialogCloseKey(const QKeyEvent& event);

// kKeyDown when the key is down now, else 0. Shift, Ctrl and the mouse buttons
// are answered from Qt's live state; other keys read as up.
KYPLATFORM_API int16_t GetAsyncKeyState(int virtualKey);

// Answers GetAsyncKeyState instead of Qt (an empty hook removes it).
using KeyStateHook = std::function<int16_t(int virtualKey)>;
KYPLATFORM_API void SetKeyStateHook(KeyStateHook hook);

} // namespace KyUi
