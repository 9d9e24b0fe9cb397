// The emulator and its window on the offscreen platform, activated through the
// manager: the stage size from the registry, dragging, typing, spin clicks,
// the one report 100 ms after the last change, and the window's life.

#include "Dantrel/Counter/CounterDeviceEmulator.h"
#include "Dantrel/Counter/CounterDeviceEmulatorDlg.h"
#include "Dantrel/SpinButton.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Dantrel/CounterTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using CounterTest::Position;

namespace {

using Dlg = CCounterDeviceEmulatorDlg;

// Activates the emulator device through the manager and checks what its window shows and what
// reaches the host's callback. The fixture records the reports, activation yields the window, and
// the tests act on it with synthetic mouse and key events. A change in the window starts a timer
// and the report follows when it runs out, so a test must run the event loop before it reads the
// recorder. Stage sizes are stored before activation, because a new window takes them at its
// start. A reference to a window holds only until the next activation or deactivation.
std::vector<uint8_t> Bytes(double value, size_t size = 8)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    std::vector<uint8_t> bytes;
    // The lowest byte goes first, so 200.0 (0x4069000000000000) gives six zero bytes, then 0x69
    // and 0x40. A size of 4 keeps the low half alone, and a size of 9 wraps round and repeats byte
    // 0, which makes values of the wrong length for the registry.
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * (i % 8))));
    return bytes;
}

// Puts the registry into a known state for the next activation. An empty optional means that the
// value is absent, not that it is zero.
void StoreStage(const std::optional<std::vector<uint8_t>>& width, const std::optional<std::vector<uint8_t>>& height)
{
    auto key = CKyRegistryKey::Open(Dlg::kSettingsKey, true);
    ASSERT_TRUE(key);
    // Both values go first, so that a case that leaves one out does not inherit it from the case
    // before.
    key->DeleteValue(L"Width");
    key->DeleteValue(L"Height");
    if (width) {
        ASSERT_TRUE(key->WriteBinary(L"Width", *width));
    }
    if (height) {
        ASSERT_TRUE(key->WriteBinary(L"Height", *height));
    }
}

// Sends a mouse move straight to the widget, which has handled it when this returns. The changed
// button is NoButton, as a move changes none, while the buttons held down are passed separately
// and tell a drag from a hover.
void Move(QWidget& widget, QPoint to, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget.mapToGlobal(QPointF(to)), Qt::NoButton, buttons, {});
    QApplication::sendEvent(&widget, &move);
}

class CounterDeviceEmulatorThreadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The callback is set before any activation, so that no report of a new device is missed.
        // The message boxes are kept outside the fixture and would otherwise carry over from an
        // earlier test.
        manager.setOwnerUpdatePosCallBack(recorder.Callback());
        KyTest::ClearMessageBoxes();
    }

    // Activates the emulator and returns its window. The checks are EXPECT and not ASSERT, because
    // an ASSERT returns without a value and cannot stand in a function that returns a reference.
    // Called on the GUI thread, activation has made the window by the time it returns.
    Dlg& Activate()
    {
        EXPECT_EQ(manager.ActivateDevice(L"Emulator"), 1);
        auto* emulator = dynamic_cast<CCounterDeviceEmulator*>(manager.GetActiveDevice());
        EXPECT_NE(emulator, nullptr);
        Dlg* window = emulator ? emulator->GetWindow() : nullptr;
        EXPECT_NE(window, nullptr);
        return *window;
    }

    // Waits for the report timer and the report.
    bool WaitForReports(size_t count)
    {
        // qWaitFor runs the event loop while it waits, which the window's timer needs in order to
        // fire. The count is the total since the test began, so a second report is awaited with 2.
        return QTest::qWaitFor([&] { return recorder.Count() >= count; }, 5000);
    }

    // Declared before the manager, whose threads report to it until it goes.
    CounterTest::PositionRecorder recorder;
    CounterTest::Manager manager;
};

} // namespace

TEST_F(CounterDeviceEmulatorThreadTest, WithoutStoredSizesTheStageIs100By80)
{
    Dlg& window = Activate();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.parentWidget(), nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Emulator"));
    EXPECT_EQ(window.m_dStageWidth, 100);
    EXPECT_EQ(window.m_dStageHeight, 80);
    // X and Y run half the stage to each side of the centre: 100 gives -50 to 50, and 80 gives -40
    // to 40.
    EXPECT_EQ(window.Spin(Dlg::kXSpinId)->GetRange(), std::make_pair(-50, 50));
    EXPECT_EQ(window.Spin(Dlg::kYSpinId)->GetRange(), std::make_pair(-40, 40));
    EXPECT_EQ(window.Spin(Dlg::kZSpinId)->GetRange(), std::make_pair(-150, 150));
    EXPECT_EQ(window.Spin(Dlg::kWidthSpinId)->GetRange(), std::make_pair(1, 300));
    EXPECT_EQ(window.Edit(Dlg::kXEditId)->text(), QStringLiteral("0"));
    EXPECT_EQ(window.Edit(Dlg::kWidthEditId)->text(), QStringLiteral("100"));
    EXPECT_EQ(window.Edit(Dlg::kHeightEditId)->text(), QStringLiteral("80"));
    EXPECT_EQ(window.ViewHeight(), window.height() - Dlg::kBandHeight);
    // The emulator has no link, so no port is opened and there is no setup.
    EXPECT_FALSE(manager.GetSerialPort(0).IsOpen());
    EXPECT_EQ(manager.SetupDevice(), 0);
    EXPECT_EQ(manager.SendSignal(1, 0), 0);

    // The view: the stage colour, and the crosshair through the centre.
    const QImage view = window.grab().toImage();
    EXPECT_EQ(view.pixelColor(10, 10), QColor(238, 246, 255));
    const QPointF centre = window.CrosshairCentre();
    // The pixel is near the top edge and not at the centre, so it proves that the line runs up the
    // view. The row near the left edge does the same for the other line.
    EXPECT_EQ(view.pixelColor(qRound(centre.x()), 5), QColor(218, 65, 65));
    EXPECT_EQ(view.pixelColor(5, qRound(centre.y())), QColor(218, 65, 65));
}

TEST_F(CounterDeviceEmulatorThreadTest, StoredSizesOfEightBytesSetTheStage)
{
    struct Case
    {
        std::optional<std::vector<uint8_t>> width, height;
        double stageWidth, stageHeight;
    };
    // In order: two good sizes; values of 4 and 9 bytes, which leave the defaults of 100 and 80;
    // NaN and infinity, which become 0; finite numbers far out of range, which also become 0; and
    // a negative width, which is kept, beside a missing height, which falls back to 80 by itself.
    const Case cases[] = {
        {Bytes(200), Bytes(60), 200, 60},
        {Bytes(200, 4), Bytes(60, 9), 100, 80},
        {Bytes(std::nan("")), Bytes(std::numeric_limits<double>::infinity()), 0, 0},
        {Bytes(1e300), Bytes(-1e12), 0, 0},
        {Bytes(-60), std::nullopt, -60, 80},
    };
    for (const Case& c : cases) {
        StoreStage(c.width, c.height);
        Dlg& window = Activate();
        EXPECT_EQ(window.m_dStageWidth, c.stageWidth);
        EXPECT_EQ(window.m_dStageHeight, c.stageHeight);
        // The cast cuts toward zero. A width of 200 gives -100 to 100, and the width of -60 gives
        // the reversed pair 30 to -30.
        EXPECT_EQ(window.Spin(Dlg::kXSpinId)->GetRange(),
                  std::make_pair(static_cast<int>(-c.stageWidth / 2), static_cast<int>(c.stageWidth / 2)));
    }
}

TEST_F(CounterDeviceEmulatorThreadTest, DraggingTheCrosshairToTheTopLeftCornerReportsTheStagesCorner)
{
    Dlg& window = Activate();
    const QPoint centre = window.CrosshairCentre().toPoint();
    // Ten pixels to the right is still on the horizontal line, yet it is too far from the centre
    // to take hold of the crosshair. Three pixels off in both directions is near enough.
    Move(window, centre + QPoint(10, 0), Qt::NoButton);
    EXPECT_NE(window.cursor().shape(), Qt::SizeAllCursor);
    Move(window, centre + QPoint(3, -3), Qt::NoButton);
    EXPECT_EQ(window.cursor().shape(), Qt::SizeAllCursor);
    QTest::mousePress(&window, Qt::LeftButton, {}, centre);
    EXPECT_EQ(window.m_bDragging, 1);
    // The pointer leaves the window during the drag, and the position stops at the edge of the
    // stage. Pixels count downwards and the stage counts upwards, so the top left corner is X -50
    // and Y +40.
    Move(window, QPoint(-30, -30), Qt::LeftButton);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(window.m_bDragging, 0);
    EXPECT_EQ(window.m_dX, -50);
    EXPECT_EQ(window.m_dY, 40);
    // A drag writes three decimals into the edits, unlike the plain "0" of a new window.
    EXPECT_EQ(window.Edit(Dlg::kXEditId)->text(), QStringLiteral("-50.000"));
    EXPECT_EQ(window.Edit(Dlg::kYEditId)->text(), QStringLiteral("40.000"));
    EXPECT_EQ(window.Spin(Dlg::kXSpinId)->GetPos(), -50);
    EXPECT_TRUE(window.ReportTimer()->isActive());
    ASSERT_TRUE(WaitForReports(1));
    // The whole list is compared, so the press, the move and the release together must have given
    // a single report.
    EXPECT_EQ(recorder.Positions(), (std::vector<Position>{Position{-50, 40, 0, 0, 7}}));
}

TEST_F(CounterDeviceEmulatorThreadTest, ARefusedValueIsShownAndTheReportKeepsTheLastValidOne)
{
    Dlg& window = Activate();
    // Setting the text alone takes nothing over. Enter reads the edits in order and stops at the
    // first one refused: X is 5 and is taken, Z is 20 and outside -10 to 10, and the width of 60
    // is not reached.
    window.Edit(Dlg::kXEditId)->setText(QStringLiteral("5"));
    window.Edit(Dlg::kZEditId)->setText(QStringLiteral("20"));
    window.Edit(Dlg::kWidthEditId)->setText(QStringLiteral("60"));
    QTest::keyClick(window.Edit(Dlg::kZEditId), Qt::Key_Return);
    ASSERT_EQ(KyTest::MessageBoxes().size(), 1u);
    EXPECT_EQ(KyTest::MessageBoxes()[0].text, L"-10에서 10 사이의 숫자를 입력하십시오.");
    EXPECT_EQ(KyTest::MessageBoxes()[0].type, KyUi::MB_OK | KyUi::MB_ICONEXCLAMATION);
    // What came before the refused value is taken; it and the rest are not.
    EXPECT_EQ(window.m_dX, 5);
    EXPECT_EQ(window.m_dZ, 0);
    EXPECT_EQ(window.m_dStageWidth, 100);
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_EQ(recorder.Positions(), (std::vector<Position>{Position{5, 0, 0, 0, 7}}));

    // Not a number, then good values and Enter: the stage narrows the X spin.
    KyTest::ClearMessageBoxes();
    window.Edit(Dlg::kZEditId)->setText(QStringLiteral("abc"));
    EXPECT_FALSE(window.UpdateData(true));
    ASSERT_EQ(KyTest::MessageBoxes().size(), 1u);
    EXPECT_EQ(KyTest::MessageBoxes()[0].text, L"숫자를 입력하십시오.");
    // Blanks around a number are accepted. The width edit still holds the 60 from before, since a
    // refusal leaves the texts alone, so this Enter takes it and the X range becomes -30 to 30.
    window.Edit(Dlg::kZEditId)->setText(QStringLiteral(" -2.5 "));
    QTest::keyClick(&window, Qt::Key_Enter);
    EXPECT_EQ(window.m_dStageWidth, 60);
    EXPECT_EQ(window.Spin(Dlg::kXSpinId)->GetRange(), std::make_pair(-30, 30));
    ASSERT_TRUE(WaitForReports(2));
    EXPECT_EQ(recorder.Positions().back(), (Position{5, 0, -2.5, 0, 7}));
}

TEST_F(CounterDeviceEmulatorThreadTest, RapidSpinClicksGiveOneReportAfterTheLast)
{
    Dlg& window = Activate();
    QTimer* timer = window.ReportTimer();
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 100);
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(window.Spin(Dlg::kXSpinId)->UpButton(), Qt::LeftButton);
        EXPECT_TRUE(timer->isActive());
        // Each click starts the 100 ms afresh. A timer left running from the first click would
        // have less and less time remaining.
        EXPECT_GT(timer->remainingTime(), 50);
    }
    EXPECT_EQ(window.Edit(Dlg::kXEditId)->text(), QStringLiteral("5"));
    EXPECT_EQ(recorder.Count(), 0u);
    ASSERT_TRUE(WaitForReports(1));
    // More than two timer intervals, so that a surplus second report would have arrived before the
    // list is compared.
    QTest::qWait(250);
    EXPECT_EQ(recorder.Positions(), (std::vector<Position>{Position{5, 0, 0, 0, 7}}));

    // A stage spin narrows the X spin at once; the spin stops at its end.
    QTest::mouseClick(window.Spin(Dlg::kWidthSpinId)->DownButton(), Qt::LeftButton);
    EXPECT_EQ(window.Edit(Dlg::kWidthEditId)->text(), QStringLiteral("99"));
    // Half of 99 is 49.5, which is cut to 49 on both sides.
    EXPECT_EQ(window.Spin(Dlg::kXSpinId)->GetRange(), std::make_pair(-49, 49));
    window.Edit(Dlg::kYEditId)->setText(QStringLiteral("40"));
    // The click counts from the text in the edit. Had it counted from the spin's former position
    // of 0, the edit would now show 1; from 40 it is already at the end of its range.
    QTest::mouseClick(window.Spin(Dlg::kYSpinId)->UpButton(), Qt::LeftButton);
    EXPECT_EQ(window.Edit(Dlg::kYEditId)->text(), QStringLiteral("40"));
}

TEST_F(CounterDeviceEmulatorThreadTest, AStageOfNoWidthDrawsNoCrosshairAndCannotBeDragged)
{
    StoreStage(Bytes(0), std::nullopt);
    Dlg& window = Activate();
    const QImage view = window.grab().toImage();
    for (int y = 1; y < window.ViewHeight() - 1; y += 3) {
        // An ASSERT ends the test at the first crosshair pixel found, with its coordinates,
        // instead of failing once for each sample. The outermost pixels of the view are left out.
        for (int x = 1; x < window.width() - 1; x += 3)
            ASSERT_NE(view.pixelColor(x, y), QColor(218, 65, 65)) << x << "," << y;
    }
    // The middle of the view is where the crosshair of a stage with a width would be, so the press
    // would start a drag there.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(window.width() / 2, window.ViewHeight() / 2));
    EXPECT_EQ(window.m_bDragging, 0);
}

TEST_F(CounterDeviceEmulatorThreadTest, OnlyItsDeviceClosesTheWindow)
{
    Dlg& window = Activate();
    // A QPointer turns null when its object is destroyed, which lets the test ask about the window
    // without touching it.
    QPointer<Dlg> alive(&window);
    QTest::keyClick(&window, Qt::Key_Escape);
    window.close();
    QApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window.isVisible());
    // A new activation makes a new window, at the start position.
    window.Edit(Dlg::kXEditId)->setText(QStringLiteral("7"));
    Dlg& next = Activate();
    // The old window is gone as soon as the activation returns, with no event loop in between, so
    // the first reference must not be used from here on.
    EXPECT_FALSE(alive);
    EXPECT_EQ(next.Edit(Dlg::kXEditId)->text(), QStringLiteral("0"));
    QPointer<Dlg> nextAlive(&next);
    EXPECT_EQ(manager.UnactivateDevice(), 1);
    EXPECT_FALSE(nextAlive);
}

TEST_F(CounterDeviceEmulatorThreadTest, AHostThatDeactivatesFromTheReportEndsTheWindowAfterIt)
{
    Dlg& window = Activate();
    QPointer<Dlg> alive(&window);
    int calls = 0;
    // This replaces the recorder. The report comes from the window itself, so deactivating inside
    // it must not destroy the window until the callback has returned.
    manager.setOwnerUpdatePosCallBack([&](double, double, double, double, uint32_t) {
        ++calls;
        EXPECT_EQ(manager.UnactivateDevice(), 1);
    });
    QTest::mouseClick(window.Spin(Dlg::kZSpinId)->UpButton(), Qt::LeftButton);
    // The window goes later, from the event loop, so the test has to run it. The single call shows
    // that no further report came before the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 5000));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager.GetActiveDevice(), nullptr);
}

TEST_F(CounterDeviceEmulatorThreadTest, AnActivationOffTheGuiThreadMakesTheWindowOnIt)
{
    // The join blocks the GUI thread during the activation. ActivateDevice therefore must not wait
    // for that thread, or both would hang; the window appears once the event loop runs again.
    std::thread([&] { EXPECT_EQ(manager.ActivateDevice(L"Emulator"), 1); }).join();
    auto* emulator = dynamic_cast<CCounterDeviceEmulator*>(manager.GetActiveDevice());
    ASSERT_NE(emulator, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return emulator->GetWindow() != nullptr; }, 5000));
    QPointer<Dlg> window(emulator->GetWindow());
    EXPECT_EQ(window->thread(), QApplication::instance()->thread());
    QTest::mouseClick(window->Spin(Dlg::kYSpinId)->DownButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_EQ(recorder.Positions(), (std::vector<Position>{Position{0, -1, 0, 0, 7}}));

    // Destroyed off the GUI thread: the window goes on it, and reports no more.
    QTest::mouseClick(window->Spin(Dlg::kYSpinId)->DownButton(), Qt::LeftButton);
    std::thread([&] { EXPECT_EQ(manager.UnactivateDevice(), 1); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window; }, 5000));
    QTest::qWait(150);
    EXPECT_EQ(recorder.Count(), 1u);
}
