/*
 * Checks message boxes in two ways: through a test hook that records each request and answers
 * without a window, and as real Qt boxes once RealBoxes has taken the hook away. A real box blocks
 * its caller in ShowMessageBox, so WhenShown must be called first; its timer fires while the box
 * is open, finds it and runs the action that clicks or closes it. The recorded boxes, the chosen
 * answer and the hook are shared by the tests, so those that use them clear or restore them.
 */
#include "Platform/Ui/KyMessageBox.h"
#include "tests/Support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

TEST(KyMessageBoxTest, HookRecordsTheBoxAndAnswersWithTheFirstButton)
{
    KyTest::ClearMessageBoxes();
    EXPECT_EQ(KyUi::ShowMessageBox(nullptr, L"텍스트", L"Caption", KyUi::MB_YESNO | KyUi::MB_ICONQUESTION),
              KyUi::IDYES);
    const auto boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"텍스트");
    EXPECT_EQ(boxes[0].caption, L"Caption");
    EXPECT_EQ(boxes[0].type, KyUi::MB_YESNO | KyUi::MB_ICONQUESTION);
}

TEST(KyMessageBoxTest, TestCanChooseTheAnswerAlsoFromAWorker)
{
    KyTest::ClearMessageBoxes();
    KyTest::SetMessageBoxAnswer([](const KyUi::MessageBoxRequest&) { return KyUi::IDCANCEL; });
    int answer = 0;
    // The worker writes answer by reference, so it is read only after the join.
    std::thread worker([&answer] { answer = KyUi::ShowMessageBox(nullptr, L"x", L"y", KyUi::MB_OKCANCEL); });
    worker.join();
    EXPECT_EQ(answer, KyUi::IDCANCEL);
    EXPECT_EQ(KyTest::MessageBoxes().size(), 1u);
    // Left in place, the chosen answer would reply Cancel to boxes in later tests.
    KyTest::SetMessageBoxAnswer({});
}

TEST(KyMessageBoxTest, FirstButtonOfEachButtonSet)
{
    const std::pair<uint32_t, int> cases[] = {
        {KyUi::MB_OK, KyUi::IDOK},         {KyUi::MB_OKCANCEL, KyUi::IDOK},
        {KyUi::MB_ABORTRETRYIGNORE, KyUi::IDABORT}, {KyUi::MB_YESNOCANCEL, KyUi::IDYES},
        {KyUi::MB_YESNO, KyUi::IDYES},     {KyUi::MB_RETRYCANCEL, KyUi::IDRETRY},
        {KyUi::MB_CANCELTRYCONTINUE, KyUi::IDCANCEL},
    };
    // The icon bits are added to show that they do not disturb the lookup of the button set.
    for (const auto& [type, id] : cases)
        EXPECT_EQ(KyUi::FirstButton(type | KyUi::MB_ICONEXCLAMATION), id) << type;
}

namespace KyTest {
int AnswerMessageBox(KyUi::MessageBoxRequest& request);
}

namespace {

// Shows real boxes while it lives: the test hook is taken away and put back.
struct RealBoxes
{
    RealBoxes() { KyUi::SetMessageBoxHook({}); }
    // Runs also when an ASSERT leaves the test early, so later tests get the recording hook back.
    ~RealBoxes() { KyUi::SetMessageBoxHook(&KyTest::AnswerMessageBox); }
};

// Runs `act` on the box once it is shown; a box that never appears, or that
// `act` leaves open, is closed after 5 seconds so that no test hangs.
void WhenShown(std::function<void(QMessageBox*)> act)
{
    auto* timer = new QTimer;
    // The counter is shared because the lambda is copied into the connection and its own captures
    // are const.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            // Stopped before act runs: act may spin the event loop, as the foreground test does,
            // and another tick would then run act on the same box again.
            timer->stop();
            timer->deleteLater();
            act(box);
            return;
        }
        // At 10 ms a tick, 500 misses make the 5 seconds. A modal widget that is not a visible
        // message box counts as a miss and is closed here so that its caller can return.
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no box was shown";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start(10);
}

QAbstractButton* ButtonOf(QMessageBox* box, int id)
{
    const std::pair<int, QMessageBox::StandardButton> standard[] = {
        {KyUi::IDOK, QMessageBox::Ok},       {KyUi::IDCANCEL, QMessageBox::Cancel}, {KyUi::IDABORT, QMessageBox::Abort},
        {KyUi::IDRETRY, QMessageBox::Retry}, {KyUi::IDIGNORE, QMessageBox::Ignore}, {KyUi::IDYES, QMessageBox::Yes},
        {KyUi::IDNO, QMessageBox::No},
    };
    for (const auto& [known, button] : standard)
        if (known == id)
            return box->button(button);
    // Qt has no standard button for Try Again or Continue, so these are found by their text,
    // including the & that marks the mnemonic. An id outside the table other than IDTRYAGAIN is
    // looked up as Continue.
    const QString text = id == KyUi::IDTRYAGAIN ? QStringLiteral("&Try Again") : QStringLiteral("&Continue");
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

TEST(KyMessageBoxTest, ARealBoxHasTheButtonsOfItsSetAndReturnsTheIdOfTheOneClicked)
{
    RealBoxes real;
    struct Case
    {
        uint32_t type;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {KyUi::MB_OK, {KyUi::IDOK}},
        {KyUi::MB_OKCANCEL, {KyUi::IDOK, KyUi::IDCANCEL}},
        {KyUi::MB_ABORTRETRYIGNORE, {KyUi::IDABORT, KyUi::IDRETRY, KyUi::IDIGNORE}},
        {KyUi::MB_YESNOCANCEL, {KyUi::IDYES, KyUi::IDNO, KyUi::IDCANCEL}},
        {KyUi::MB_YESNO, {KyUi::IDYES, KyUi::IDNO}},
        {KyUi::MB_RETRYCANCEL, {KyUi::IDRETRY, KyUi::IDCANCEL}},
        {KyUi::MB_CANCELTRYCONTINUE, {KyUi::IDCANCEL, KyUi::IDTRYAGAIN, KyUi::IDCONTINUE}},
    };
    for (const Case& c : cases) {
        // A box gives one answer, so each button of the set needs a box of its own.
        for (const int id : c.ids) {
            // Filled in while the box is open and checked once it is gone; the start values fail
            // the checks if the action never ran.
            size_t buttons = 0;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            WhenShown([&](QMessageBox* box) {
                buttons = size_t(box->buttons().size());
                icon = box->icon();
                QAbstractButton* target = ButtonOf(box, id);
                if (target)
                    target->click();
                else
                    box->close();
            });
            EXPECT_EQ(KyUi::ShowMessageBox(nullptr, L"text", L"caption", c.type | KyUi::MB_ICONQUESTION), id)
                << c.type;
            EXPECT_EQ(buttons, c.ids.size()) << c.type;
            EXPECT_EQ(icon, QMessageBox::Question);
        }
    }
}

TEST(KyMessageBoxTest, ARealBoxClosedWithoutAButtonReportsCancelWhenItHasOne)
{
    RealBoxes real;
    for (const auto& [type, expected] : {std::pair{KyUi::MB_YESNOCANCEL, KyUi::IDCANCEL},
                                         std::pair{KyUi::MB_YESNO, KyUi::IDYES}}) {
        // done(-1) ends the box with no button clicked. Yes/No/Cancel then reports Cancel, while
        // Yes/No has no Cancel and falls back to Yes, its first button.
        WhenShown([](QMessageBox* box) { box->done(-1); });
        EXPECT_EQ(KyUi::ShowMessageBox(nullptr, L"text", L"caption", type), expected);
    }
}

TEST(KyMessageBoxTest, ARealBoxWritesItsCheckBoxsFinalStateBack)
{
    RealBoxes real;
    for (const int start : {0, 1}) {
        KyUi::MessageBoxRequest request;
        request.text = L"text";
        request.type = KyUi::MB_OKCANCEL;
        request.showCheckBox = true;
        request.checkBoxText = L"Do not show again";
        request.checkBoxState = start;
        QString shownText;
        // Starts as the opposite of what is expected, so a box that is never inspected fails. From
        // start 0 the box shows no tick, the click sets it and checkBoxState becomes 1; from start
        // 1 it becomes 0.
        bool shownChecked = !start;
        WhenShown([&](QMessageBox* box) {
            ASSERT_NE(box->checkBox(), nullptr);
            shownText = box->checkBox()->text();
            shownChecked = box->checkBox()->isChecked();
            box->checkBox()->click();
            box->button(QMessageBox::Ok)->click();
        });
        // Takes the request itself, not loose arguments, because the final state is written back
        // into it.
        EXPECT_EQ(KyUi::ShowMessageBox(request), KyUi::IDOK);
        EXPECT_EQ(shownText, QStringLiteral("Do not show again"));
        EXPECT_EQ(shownChecked, start == 1);
        EXPECT_EQ(request.checkBoxState, start == 1 ? 0 : 1);
    }
    // Without the flag there is no check box.
    bool hadCheckBox = true;
    WhenShown([&](QMessageBox* box) {
        hadCheckBox = box->checkBox() != nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    KyUi::ShowMessageBox(nullptr, L"text", L"caption", KyUi::MB_OK);
    EXPECT_FALSE(hadCheckBox);
}

TEST(KyMessageBoxTest, ARealBoxWithSetForegroundIsActiveAndOneWithTopmostStaysOnTop)
{
    RealBoxes real;
    QWidget other;
    other.show();
    other.activateWindow();
    // Another window must be active first, or the box would not have to take the activation from
    // anyone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    bool active = false, onTop = false;
    WhenShown([&](QMessageBox* box) {
        // The raise and activation are queued to the box's first turn of its loop.
        active = QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 2000);
        onTop = box->windowFlags() & Qt::WindowStaysOnTopHint;
        box->button(QMessageBox::Ok)->click();
    });
    KyUi::ShowMessageBox(&other, L"text", L"caption", KyUi::MB_OK | KyUi::MB_SETFOREGROUND | KyUi::MB_TOPMOST);
    EXPECT_TRUE(active);
    EXPECT_TRUE(onTop);
}
