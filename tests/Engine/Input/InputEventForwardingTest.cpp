// A host view fed real Qt events: which handler of the selected tool each
// event reaches, with which flags, image point and zoom, and the cursor the
// host shows afterwards.

#include "Engine/Input/EngineInputObjectMouse.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using InputTest::HostView;
using InputTest::SpyTool;
using KyUi::MK_CONTROL;
using KyUi::MK_LBUTTON;
using KyUi::MK_MBUTTON;
using KyUi::MK_RBUTTON;
using KyUi::MK_SHIFT;

// A mouse event at a client position that need not be whole.
void SendMouse(QWidget& view, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = {})
{
    // QTest takes whole client points, so a fractional one needs an event built by hand. The
    // global position is derived from the same point, which keeps the two consistent whichever a
    // handler reads.
    QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, modifiers);
    // sendEvent delivers synchronously: the event may live on the stack, and the tool's record is
    // complete when this returns.
    QApplication::sendEvent(&view, &event);
}

// A key event with the repeat state and count under the test's control. The text stays empty, so a
// handler has the key and its modifiers to go by.
void SendKey(QWidget& view, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat,
             int count = 1)
{
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat, static_cast<ushort>(count));
    QApplication::sendEvent(&view, &event);
}

TEST(InputEventForwardingTest, AHostIsPreparedForMovesWithoutButtonsAndForKeys)
{
    // A bare QWidget starts without mouse tracking and with Qt::NoFocus, so both expectations
    // below depend on PrepareHost.
    QWidget host;
    InputEventForwarding::PrepareHost(host);
    EXPECT_TRUE(host.hasMouseTracking());
    EXPECT_EQ(host.focusPolicy(), Qt::StrongFocus);
}

// As Qt reports them, button is the one that changed and buttons is what is held after the change.
// A left release therefore has LeftButton with nothing held, and its expected flags, which follow
// buttons, are 0.
struct MouseCase
{
    const char* name;
    QEvent::Type type;
    QPointF at;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    const char* handler;
    uint32_t flags;
    CKyPoint3D image;
};

// The image point is the client point less (100, 75), rounded toward negative infinity. Client
// (99.5, 74.5) gives (-0.5, -0.5) and so (-1, -1); truncation would give (0, 0) and put a point
// outside the image on its first pixel.
TEST(InputEventForwardingTest, EachMouseEventReachesItsHandlerWithFlagsAndTheFlooredImagePoint)
{
    // Client (100, 75) is image (0, 0) at zoom 1.
    const MouseCase cases[] = {
        {"move", QEvent::MouseMove, {150, 100}, Qt::NoButton, Qt::NoButton, {}, "OnMouseMove", 0, {50, 25, 0}},
        {"fractions floor", QEvent::MouseMove, {150.7, 100.2}, Qt::NoButton, Qt::NoButton, {}, "OnMouseMove", 0,
         {50, 25, 0}},
        {"negative fractions floor down", QEvent::MouseMove, {99.5, 74.5}, Qt::NoButton, Qt::NoButton, {},
         "OnMouseMove", 0, {-1, -1, 0}},
        {"left press", QEvent::MouseButtonPress, {110, 80}, Qt::LeftButton, Qt::LeftButton, {}, "OnLButtonDown",
         MK_LBUTTON, {10, 5, 0}},
        {"left press with Shift and Ctrl", QEvent::MouseButtonPress, {110, 80}, Qt::LeftButton, Qt::LeftButton,
         Qt::ShiftModifier | Qt::ControlModifier, "OnLButtonDown", MK_LBUTTON | MK_SHIFT | MK_CONTROL, {10, 5, 0}},
        {"left release no longer holds the button", QEvent::MouseButtonRelease, {110, 80}, Qt::LeftButton,
         Qt::NoButton, {}, "OnLButtonUp", 0, {10, 5, 0}},
        {"left double click", QEvent::MouseButtonDblClick, {110, 80}, Qt::LeftButton, Qt::LeftButton, {},
         "OnLButtonDblClk", MK_LBUTTON, {10, 5, 0}},
        {"right press", QEvent::MouseButtonPress, {120, 90}, Qt::RightButton, Qt::RightButton, {}, "OnRButtonDown",
         MK_RBUTTON, {20, 15, 0}},
        {"right press while left is down", QEvent::MouseButtonPress, {120, 90}, Qt::RightButton,
         Qt::LeftButton | Qt::RightButton, {}, "OnRButtonDown", MK_LBUTTON | MK_RBUTTON, {20, 15, 0}},
        {"right release", QEvent::MouseButtonRelease, {120, 90}, Qt::RightButton, Qt::NoButton, {}, "OnRButtonUp", 0,
         {20, 15, 0}},
        {"right double click", QEvent::MouseButtonDblClick, {120, 90}, Qt::RightButton, Qt::RightButton, {},
         "OnRButtonDblClk", MK_RBUTTON, {20, 15, 0}},
        {"move with the middle button", QEvent::MouseMove, {100, 75}, Qt::NoButton, Qt::MiddleButton,
         Qt::ControlModifier, "OnMouseMove", MK_MBUTTON | MK_CONTROL, {0, 0, 0}},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostView view;
        SpyTool tool;
        view.input.SelectInputObject(&tool);
        SendMouse(view, c.type, c.at, c.button, c.buttons, c.modifiers);
        // Exactly one call must exist before calls[0] is read. As an ASSERT, a failure here ends
        // the whole test and skips the remaining cases.
        ASSERT_EQ(tool.calls.size(), 1u);
        const InputTest::ToolCall& call = tool.calls[0];
        EXPECT_EQ(call.handler, c.handler);
        EXPECT_EQ(call.flags, c.flags);
        EXPECT_EQ(call.point, c.image);
        EXPECT_DOUBLE_EQ(call.zoom, 1.0);
    }
}

// The middle button counts as a held-button flag during moves, as the table above shows, but its
// own press, release and double click have no handler.
TEST(InputEventForwardingTest, TheMiddleButtonAloneReachesNoHandler)
{
    HostView view;
    SpyTool tool;
    view.input.SelectInputObject(&tool);
    SendMouse(view, QEvent::MouseButtonPress, {110, 80}, Qt::MiddleButton, Qt::MiddleButton);
    SendMouse(view, QEvent::MouseButtonRelease, {110, 80}, Qt::MiddleButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonDblClick, {110, 80}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_TRUE(tool.calls.empty());
}

TEST(InputEventForwardingTest, QtDeliversADoubleClickInWindowsOrder)
{
    HostView view;
    SpyTool tool;
    // A zoom other than 1 shows that the conversion takes it into account. With no scroll offset
    // the origin is 200 - 2 * 100 = 0 and 150 - 2 * 75 = 0, so image (30, 40) lies at client (60,
    // 80) and must come back as (30, 40).
    view.zoom.SetZoomRatio(2.0);
    view.input.SelectInputObject(&tool);
    // Through the window, as the platform delivers it: the second press becomes the double click.
    ASSERT_NE(view.windowHandle(), nullptr);
    QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, view.ClientPoint(30, 40));
    std::vector<std::string> buttons = tool.Handlers();
    // Moves that come along with the clicks are dropped, since the order of the button handlers is
    // what counts. They stay in tool.calls, so the loop below checks their point and zoom too.
    std::erase(buttons, "OnMouseMove");
    EXPECT_EQ(buttons,
              (std::vector<std::string>{"OnLButtonDown", "OnLButtonUp", "OnLButtonDblClk", "OnLButtonUp"}));
    for (const InputTest::ToolCall& call : tool.calls) {
        EXPECT_EQ(call.point, CKyPoint3D(30, 40, 0));
        EXPECT_DOUBLE_EQ(call.zoom, 2.0);
    }
}

TEST(InputEventForwardingTest, RealMovesReachTheToolWithoutAButton)
{
    HostView view;
    SpyTool tool;
    view.input.SelectInputObject(&tool);
    view.MoveTo(12, 34);
    view.Press(12, 34);
    view.MoveTo(20, 34);
    view.Release(20, 34);
    EXPECT_EQ(tool.Handlers(),
              (std::vector<std::string>{"OnMouseMove", "OnLButtonDown", "OnMouseMove", "OnLButtonUp"}));
    EXPECT_EQ(tool.calls[0].point, CKyPoint3D(12, 34, 0));
    EXPECT_EQ(tool.calls[2].flags, MK_LBUTTON) << "a drag holds the button";
    EXPECT_EQ(tool.calls[3].point, CKyPoint3D(20, 34, 0));
}

struct KeyCase
{
    const char* name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    int count;
    const char* handler; // null: not forwarded
    uint32_t character;
    uint32_t repeatCount;
    uint32_t flags;
};

TEST(InputEventForwardingTest, KeysReachTheToolAsTheViewWouldReceiveThem)
{
    // While a key is held, Qt can report release and press pairs marked as auto-repeat, whereas
    // Windows sends one key up at the end, so the release of a repeat is not forwarded. The keypad
    // modifier tells keypad 7 from the digit and gives VK_NUMPAD0 + 7. Shift leaves the letter's
    // code at 'Q' and adds no flag.
    const KeyCase cases[] = {
        {"Delete down", QEvent::KeyPress, Qt::Key_Delete, {}, false, 1, "OnKeyDown", KyUi::VK_DELETE, 1, 0},
        {"Delete up", QEvent::KeyRelease, Qt::Key_Delete, {}, false, 1, "OnKeyUp", KyUi::VK_DELETE, 1, KyUi::KF_UP},
        {"repeated arrow", QEvent::KeyPress, Qt::Key_Left, {}, true, 3, "OnKeyDown", KyUi::VK_LEFT, 3,
         KyUi::KF_REPEAT},
        {"release of a repeat", QEvent::KeyRelease, Qt::Key_Left, {}, true, 1, nullptr, 0, 0, 0},
        {"keypad 7", QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier, false, 1, "OnKeyDown", KyUi::VK_NUMPAD0 + 7, 1,
         0},
        {"letter", QEvent::KeyPress, Qt::Key_Q, Qt::ShiftModifier, false, 1, "OnKeyDown", 'Q', 1, 0},
        {"a key without a code", QEvent::KeyPress, Qt::Key_F13, {}, false, 1, nullptr, 0, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys need no image size.
        HostView view(0, 0);
        SpyTool tool;
        view.input.SelectInputObject(&tool);
        SendKey(view, c.type, c.key, c.modifiers, c.autoRepeat, c.count);
        if (c.handler == nullptr) {
            EXPECT_TRUE(tool.calls.empty());
            continue;
        }
        ASSERT_EQ(tool.calls.size(), 1u);
        EXPECT_EQ(tool.calls[0].handler, c.handler);
        EXPECT_EQ(tool.calls[0].character, c.character);
        EXPECT_EQ(tool.calls[0].repeatCount, c.repeatCount);
        EXPECT_EQ(tool.calls[0].flags, c.flags);
    }
}

TEST(InputEventForwardingTest, TheHostShowsTheCursorKindTheToolChose)
{
    HostView view;
    // The I-beam differs from both cursors expected later, so finding it again after the first
    // move shows that the host's own cursor was left alone.
    view.setCursor(Qt::IBeamCursor);
    // Without a tool the event reaches nothing and the kind stays the host's.
    EngineApplicationManager()->SetCursor(0);
    view.MoveTo(10, 10);
    EXPECT_EQ(view.cursor().shape(), Qt::IBeamCursor);
    CEngineInputObjectMouse mouse;
    view.input.SelectInputObject(&mouse);
    // Qt drops a move to where the cursor already is.
    view.MoveTo(11, 12);
    EXPECT_EQ(view.cursor().shape(), Qt::BlankCursor);
    // Unselecting does not bring the I-beam back: the next move shows the arrow. That move goes to
    // a new point so that Qt delivers it.
    view.input.UnSelectInputObject();
    view.MoveTo(13, 10);
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
