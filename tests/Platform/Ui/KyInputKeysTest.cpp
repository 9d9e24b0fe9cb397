// The Windows words of mouse and key input made from Qt events: the MK_ flags,
// the virtual-key codes, the key message values and the live key state.

#include "Platform/Ui/KyInputKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace KyUi;

// The numbers are fixed by the Windows headers, so the constants may not be renumbered. The mouse
// flags are single bits and can be combined; the VK_ codes are plain numbers and cannot.
TEST(KyInputKeysTest, TheCodesAreWindowsOwn)
{
    EXPECT_EQ(MK_LBUTTON, 0x1u);
    EXPECT_EQ(MK_RBUTTON, 0x2u);
    EXPECT_EQ(MK_SHIFT, 0x4u);
    EXPECT_EQ(MK_CONTROL, 0x8u);
    EXPECT_EQ(MK_MBUTTON, 0x10u);
    EXPECT_EQ(VK_LEFT, 0x25u);
    EXPECT_EQ(VK_UP, 0x26u);
    EXPECT_EQ(VK_RIGHT, 0x27u);
    EXPECT_EQ(VK_DOWN, 0x28u);
    EXPECT_EQ(VK_RETURN, 0x0Du);
    EXPECT_EQ(VK_ESCAPE, 0x1Bu);
    EXPECT_EQ(VK_DELETE, 0x2Eu);
    EXPECT_EQ(VK_SHIFT, 0x10u);
    EXPECT_EQ(VK_CONTROL, 0x11u);
    EXPECT_EQ(VK_NUMPAD0, 0x60u);
}

TEST(KyInputKeysTest, MouseFlagsHoldTheButtonsAfterTheEventAndShiftAndCtrl)
{
    struct Case
    {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        uint32_t flags;
    };
    // The button field is what changed and buttons is what is still held, so the release row names
    // the left button yet expects only MK_SHIFT. Alt has no flag here: it is held in the fourth
    // row and adds nothing.
    const Case cases[] = {
        {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {}, 0},
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {}, MK_LBUTTON},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, MK_SHIFT},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton | Qt::MiddleButton,
         Qt::ControlModifier | Qt::AltModifier, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_CONTROL},
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier,
         MK_RBUTTON | MK_SHIFT | MK_CONTROL},
    };
    for (const Case& c : cases) {
        // The position must be rounded down: (3.9, -0.1) gives (3, -1). Rounding to nearest would
        // give (4, 0), and cutting off the fraction (3, 0).
        QMouseEvent event(c.type, QPointF(3.9, -0.1), QPointF(3.9, -0.1), c.button, c.buttons, c.modifiers);
        EXPECT_EQ(MouseKeyFlags(event), c.flags);
        EXPECT_EQ(MousePoint(event), QPoint(3, -1));
    }
}

TEST(KyInputKeysTest, KeysMapToTheirVirtualKeyCodes)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<uint32_t> code;
    };
    // The keypad modifier decides between two codes for a digit: Key_0 alone gives '0', with the
    // modifier VK_NUMPAD0. A plus has a code only on the keypad. Left and Delete give the same
    // code either way, and letters give their capital with or without Shift.
    const Case cases[] = {
        {Qt::Key_Left, {}, VK_LEFT},
        {Qt::Key_Up, {}, VK_UP},
        {Qt::Key_Right, {}, VK_RIGHT},
        {Qt::Key_Down, {}, VK_DOWN},
        {Qt::Key_Left, Qt::KeypadModifier, VK_LEFT},
        {Qt::Key_Return, {}, VK_RETURN},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
        {Qt::Key_Escape, {}, VK_ESCAPE},
        {Qt::Key_Delete, {}, VK_DELETE},
        {Qt::Key_Delete, Qt::KeypadModifier, VK_DELETE},
        {Qt::Key_Home, {}, VK_HOME},
        {Qt::Key_PageDown, {}, VK_NEXT},
        {Qt::Key_Shift, Qt::ShiftModifier, VK_SHIFT},
        {Qt::Key_Control, Qt::ControlModifier, VK_CONTROL},
        {Qt::Key_A, {}, 'A'},
        {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {Qt::Key_0, {}, '0'},
        {Qt::Key_9, {}, '9'},
        {Qt::Key_0, Qt::KeypadModifier, VK_NUMPAD0},
        {Qt::Key_9, Qt::KeypadModifier, VK_NUMPAD9},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
        {Qt::Key_Asterisk, Qt::KeypadModifier, VK_MULTIPLY},
        {Qt::Key_Slash, Qt::KeypadModifier, VK_DIVIDE},
        {Qt::Key_Period, Qt::KeypadModifier, VK_DECIMAL},
        {Qt::Key_Plus, {}, std::nullopt},
        {Qt::Key_F1, {}, std::nullopt},
        {Qt::Key_Space, {}, std::nullopt},
        {Qt::Key_unknown, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(VirtualKey(event), c.code) << std::hex << c.key;
    }
}

TEST(KyInputKeysTest, KeyMessagesCarryTheRepeatCountAndTheRepeatAndReleaseFlags)
{
    // The last two arguments are the auto-repeat mark and the repeat count. The four events with
    // them are a first press, a repeat, a release within the repeats and the final release.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Right, {}, QString(), false, 1);
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Right, {}, QString(), true, 4);
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Right, {}, QString(), true, 1);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, {}, QString(), false, 1);
    QKeyEvent unknown(QEvent::KeyPress, Qt::Key_F5, {});

    const std::optional<KeyMessage> down = KeyMessageOf(first);
    // Stops the test when there is no message, since the lines below dereference it.
    ASSERT_TRUE(down);
    EXPECT_EQ(down->character, VK_RIGHT);
    EXPECT_EQ(down->repeatCount, 1u);
    EXPECT_EQ(down->flags, 0u);
    const std::optional<KeyMessage> again = KeyMessageOf(repeated);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->repeatCount, 4u);
    EXPECT_EQ(again->flags, KF_REPEAT);
    // Qt can report a release before each repeated press of a held key. Passing it on would look
    // like the key going up, so it gives no message; the release without auto-repeat carries
    // KF_UP.
    EXPECT_FALSE(KeyMessageOf(repeatRelease)) << "Windows repeats only key-downs";
    const std::optional<KeyMessage> up = KeyMessageOf(release);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->flags, KF_UP);
    EXPECT_FALSE(KeyMessageOf(unknown));
}

TEST(KyInputKeysTest, TheKeyStateIsQtsLiveStateUnlessAHookAnswers)
{
    // The offscreen platform reports no key held.
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
    EXPECT_EQ(GetAsyncKeyState('A'), 0);
    // The hook reports Shift as held and other keys as up, so the next two checks show that the
    // key asked for reaches it.
    SetKeyStateHook([](int key) -> int16_t { return key == static_cast<int>(VK_SHIFT) ? kKeyDown : 0; });
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & kKeyDown, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
    // The hook would outlive the test if it were not taken away, and later tests would see Shift
    // held. The check after it shows that the live state answers again.
    SetKeyStateHook({});
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
}

} // namespace
