/*
 * Tests Windows-style messages carried to a widget as Qt events. PostMessage queues a message for
 * the event loop and may be called from another thread, while SendMessage returns the result that
 * the widget's event handler set. MessageWidget stands at the receiving end and keeps the last
 * message and a count.
 */
#include "Platform/Ui/KyWindowMessage.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>

namespace {

// A widget that records the messages it is given, as a view would.
class MessageWidget : public QWidget
{
public:
    uint32_t lastMessage = 0;
    uintptr_t lastWParam = 0;
    intptr_t lastLParam = 0;
    int received = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == KyUi::KyMessageEvent::EventType()) {
            auto* message = static_cast<KyUi::KyMessageEvent*>(e);
            lastMessage = message->Message();
            lastWParam = message->WParam();
            lastLParam = message->LParam();
            ++received;
            // Doubling wParam gives a result that cannot be mistaken for a default: SendMessage
            // with 21 returns 42.
            message->SetResult(static_cast<intptr_t>(message->WParam() * 2));
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

TEST(KyWindowMessageTest, SameNameGivesSameIdAndOthersDiffer)
{
    const uint32_t moving = KyUi::RegisterWindowMessage(L"ENGINE_CUSTOMINTERFACE_HISTOGRAMSLIDER_MOVING");
    const uint32_t moved = KyUi::RegisterWindowMessage(L"ENGINE_CUSTOMINTERFACE_HISTOGRAMSLIDER_MOVED");
    // Windows keeps the ids from 0xC000 up for registered names; the empty name gets 0 instead.
    EXPECT_GE(moving, 0xC000u);
    EXPECT_NE(moving, moved);
    EXPECT_EQ(moving, KyUi::RegisterWindowMessage(L"ENGINE_CUSTOMINTERFACE_HISTOGRAMSLIDER_MOVING"));
    EXPECT_EQ(KyUi::RegisterWindowMessage(L""), 0u);
}

TEST(KyWindowMessageTest, PostedMessageArrivesThroughTheEventLoop)
{
    MessageWidget widget;
    ASSERT_TRUE(KyUi::PostMessage(&widget, KyUi::kUserMessage + 1, 7, -3));
    // Posting only queues the message, so nothing has arrived until the next line runs the event
    // loop.
    EXPECT_EQ(widget.received, 0);
    QTRY_COMPARE_WITH_TIMEOUT(widget.received, 1, 2000);
    EXPECT_EQ(widget.lastMessage, KyUi::kUserMessage + 1);
    EXPECT_EQ(widget.lastWParam, 7u);
    EXPECT_EQ(widget.lastLParam, -3);
}

TEST(KyWindowMessageTest, MessagePostedFromAWorkerThreadArrives)
{
    MessageWidget widget;
    std::thread worker([&widget] { KyUi::PostMessage(&widget, KyUi::kUserMessage + 1, 1, 2); });
    // Once joined, the worker has finished posting and no longer uses the widget.
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(widget.received, 1, 2000);
}

TEST(KyWindowMessageTest, SentMessageReturnsTheHandlersResult)
{
    MessageWidget widget;
    EXPECT_EQ(KyUi::SendMessage(&widget, 0xC123, 21, 0), 42);
    EXPECT_EQ(widget.received, 1);
    EXPECT_FALSE(KyUi::PostMessage(nullptr, 1, 0, 0));
}
