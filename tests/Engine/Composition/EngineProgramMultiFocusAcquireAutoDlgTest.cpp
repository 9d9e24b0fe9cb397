// The automatic acquisitions of the multi-focus dialog on the offscreen
// platform: the menu that opens them, the timer dialog's count-down and its
// fields, the Z-position dialog's list, its readings and its stored
// positions, the registry values both keep, the keys neither takes, and the
// combiner's thread count under a given processor affinity.

#include "Engine/Composition/CustomZEditListBox.h"
#include "Engine/Composition/EngineProgramMultiFocusAcquireAutoTimerDlg.h"
#include "Engine/Composition/EngineProgramMultiFocusAcquireAutoZPositionDlg.h"
#include "Engine/Composition/EngineProgramMultiFocusDlg.h"
#include "Engine/Draw/RegistryDouble.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Engine/Composition/CompositionTestSupport.h"

#include <QCheckBox>
#include <QLCDNumber>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace CompositionTest;

namespace {

using Dialog = CEngineProgramMultiFocusDlg;
using TimerDialog = CEngineProgramMultiFocusAcquireAutoTimerDlg;
using ZDialog = CEngineProgramMultiFocusAcquireAutoZPositionDlg;

// The path repeats the two names the fixture gives to the application manager. If they differed,
// the tests would look in a key that the dialogs do not use.
const wchar_t* const kKey = L"SOFTWARE\\Corvane\\Tolm\\MultiFocusAcquireAuto";

// The multi-focus dialog, its camera handing out small frames, and the engine's names.
struct Fixture
{
    Camera camera;
    std::unique_ptr<Dialog> dialog;

    Fixture()
    {
        EngineApplicationManager()->SetSolutionName(L"Tolm", L"Corvane");
        // Values from an earlier test are removed before the dialog is made, otherwise stored
        // positions or periods would change how the next test starts. If the key does not exist
        // yet there is nothing to clear.
        if (const auto key = CKyRegistryKey::Open(kKey, false))
            for (const std::wstring& name : key->ValueNames())
                key->DeleteValue(name);
        dialog = std::make_unique<Dialog>(1, Wide(KyTest::MakeTemporaryFolder("multifocus-auto")));
        for (int i = 0; i < 8; ++i)
            camera.frames.push_back(SolidPicture(16, 12, uint8_t(i), 0, 0));
        // Eight frames are ready, so a test can take that many before the camera runs out.
        dialog->SetCaptureCallBack(camera.CallBack());
        dialog->show();
        QApplication::processEvents();
    }
};

std::unique_ptr<CKyRegistryKey> Key()
{
    return CKyRegistryKey::Open(kKey, true);
}

// The result is null if the control is not a line edit, and the callers use it without a test.
QLineEdit* Edit(TimerDialog& timer, int id)
{
    return qobject_cast<QLineEdit*>(timer.GetDlgItem(id));
}

// Runs one of the dialogs modally through the multi-focus dialog's menu
// command, with an action on it that must end it; IDOK or IDCANCEL.
template <class D>
int RunDialog(Fixture& f, const std::function<void(D&)>& action)
{
    bool seen = false;
    int result = 0;
    // The action is registered before the command runs, because the command opens the dialog
    // modally and returns only when it has closed.
    auto run = DialogTest::WhenDialogOpens([&](QDialog& opened) {
        // A dialog of another type is ignored, which leaves the flag false and fails the check at
        // the end.
        if (auto* dialog = qobject_cast<D*>(&opened)) {
            seen = true;
            // The command gives back no result, so it is taken from the dialog's finished signal.
            // It stays 0 if the dialog never finishes.
            QObject::connect(dialog, &QDialog::finished, [&result](int code) {
                result = code == QDialog::Accepted ? KyUi::IDOK : KyUi::IDCANCEL;
            });
            action(*dialog);
        }
    });
    // The choice is made at compile time, so a type other than the timer dialog gets the
    // Z-position command.
    if constexpr (std::is_same_v<D, TimerDialog>)
        f.dialog->OnCommandAcquireAutoTimer();
    else
        f.dialog->OnCommandAcquireAutoZPosition();
    EXPECT_TRUE(seen);
    return result;
}

// The editor open on the list (closed ones wait hidden for their deletion).
QLineEdit* OpenEditor(CCustomZEditListBox& list)
{
    for (QLineEdit* editor : list.GetList()->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    // Null tells the caller that no editor is open, as after a commit or an Escape.
    return nullptr;
}

// A new item typed into the Z list and committed with Enter (or Escape).
void TypeNewItem(ZDialog& positions, const QString& text, Qt::Key end = Qt::Key_Return)
{
    CCustomZEditListBox& list = *positions.GetZList();
    QTest::mouseClick(list.GetNewButton(), Qt::LeftButton);
    QLineEdit* editor = OpenEditor(list);
    // This is an expectation with an explicit return, so a failure is reported and the calling
    // test can still close its modal dialog.
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr)
        return;
    editor->setText(text);
    QTest::keyClick(editor, end);
    // The list is sorted and the closed editor disposed of through events, so they are processed
    // before the caller reads the texts.
    QApplication::processEvents();
}

std::vector<std::wstring> Texts(const CCustomZEditListBox& list)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < list.GetCount(); ++i)
        texts.push_back(list.GetItemText(i));
    return texts;
}

// The texts are added to whatever the list already holds, and the click on the grab button then
// turns the whole list into armed positions. With an empty list the dialog shows its message
// instead.
void Arm(ZDialog& positions, const std::vector<std::wstring>& texts, bool automaticSend = false)
{
    for (const std::wstring& text : texts)
        positions.GetZList()->AddItem(text);
    qobject_cast<QCheckBox*>(positions.GetDlgItem(ZDialog::IDC_CHECK_AUTO_SEND))->setChecked(automaticSend);
    QTest::mouseClick(qobject_cast<QPushButton*>(positions.GetDlgItem(ZDialog::IDC_BUTTON_GRAB)), Qt::LeftButton);
}

} // namespace

TEST(MultiFocusAcquireAuto, TheMenuAtTheCursorOpensEitherDialog)
{
    Fixture f;
    QCursor::setPos(f.dialog->mapToGlobal(QPoint(60, 40)));
    for (const int entry : {0, 1}) {
        SCOPED_TRACE(entry);
        QStringList texts;
        bool opened = false;
        // The click below blocks while the menu is open, so a timer looks for the popup every 5 ms
        // and drives it from inside the menu's own event loop.
        QTimer choose;
        choose.setInterval(5);
        QObject::connect(&choose, &QTimer::timeout, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr)
                return;
            for (const QAction* action : popup->actions())
                texts << action->text();
            // No entry is highlighted at first, so one Down reaches entry 0 and two reach entry 1.
            for (int i = 0; i <= entry; ++i)
                QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        });
        choose.start();
        auto close = DialogTest::WhenDialogOpens([&](QDialog& dialog) {
            // While the Z-position dialog is open the multi-focus dialog must also point to it,
            // since that is how stage readings find their way there.
            opened = entry == 0 ? qobject_cast<TimerDialog*>(&dialog) != nullptr
                                : qobject_cast<ZDialog*>(&dialog) != nullptr && f.dialog->GetZPositionDialog() != nullptr;
            dialog.close();
        });
        // The click returns after both the menu and the dialog it opened are gone, so the captured
        // results are complete.
        Click(*f.dialog, CompositionDialog::IDC_BUTTON_ACQUIRE_AUTO);
        EXPECT_TRUE(opened);
        EXPECT_EQ(texts, (QStringList{QString::fromStdWString(EngineResourceManager()->GetResourceString(8252)),
                                      QString::fromStdWString(EngineResourceManager()->GetResourceString(8253))}));
        EXPECT_FALSE(texts.front().isEmpty());
        // The pointer is cleared when the dialog ends; otherwise a later reading would go to a
        // dialog that no longer exists.
        EXPECT_EQ(f.dialog->GetZPositionDialog(), nullptr);
        EXPECT_EQ(f.dialog->IsCombining(), 0) << "a cancelled acquisition combines nothing";
    }
}

TEST(MultiFocusAcquireAuto, PeriodTwoAndCountThreeTakeFramesAtTwoFourAndSixSeconds)
{
    Fixture f;
    std::vector<QString> shown;
    std::vector<int> frames;
    int result = RunDialog<TimerDialog>(f, [&](TimerDialog& timer) {
        Edit(timer, TimerDialog::IDC_EDIT_SECOND)->setText(QStringLiteral("2"));
        Edit(timer, TimerDialog::IDC_EDIT_COUNT)->setText(QStringLiteral("3"));
        qobject_cast<QCheckBox*>(timer.GetDlgItem(TimerDialog::IDC_CHECK_AUTO_SEND))->setChecked(false);
        auto* grab = qobject_cast<QPushButton*>(timer.GetDlgItem(TimerDialog::IDC_BUTTON_GRAB));
        QTest::mouseClick(grab, Qt::LeftButton);
        EXPECT_TRUE(timer.IsTimerActive());
        for (const int id : {TimerDialog::IDC_EDIT_SECOND, TimerDialog::IDC_SPIN_SECOND, TimerDialog::IDC_EDIT_COUNT,
                             TimerDialog::IDC_SPIN_COUNT, TimerDialog::IDC_CHECK_AUTO_SEND, TimerDialog::IDC_BUTTON_GRAB})
            EXPECT_FALSE(timer.GetDlgItem(id)->isEnabled()) << id;
        shown.push_back(grab->text());
        for (int second = 1; second <= 6; ++second) {
            // The ticks are sent by hand, so six seconds of counting take no real time. The loop
            // relies on the dialog staying alive after the last frame has ended it.
            timer.OnTimer(TimerDialog::kTimerId);
            timer.OnTimer(TimerDialog::kTimerId + 1);   // another timer counts nothing
            shown.push_back(grab->text());
            frames.push_back(f.camera.calls);
        }
        EXPECT_FALSE(timer.IsTimerActive());
    });
    EXPECT_EQ(result, KyUi::IDOK);
    // The button shows the seconds left. It starts at 2, falls to 1, and returns to 2 on the tick
    // that takes a frame.
    EXPECT_EQ(shown, (std::vector<QString>{"2", "1", "2", "1", "2", "1", "2"}));
    // The entries are the frame counts after seconds 1 to 6, so the count goes up at 2, 4 and 6.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    EXPECT_EQ(f.dialog->GetPictureCount(), 3);
    EXPECT_EQ(f.dialog->IsCombining(), 0) << "without automatic send";
    // The key holds the values used.
    const auto key = Key();
    // The values are stored when the count-down starts, so the next dialog opens with them.
    EXPECT_EQ(key->ReadInt(L"Second"), 2u);
    EXPECT_EQ(key->ReadInt(L"Count"), 3u);
    EXPECT_EQ(key->ReadInt(L"AutoSend"), 0u);
}

TEST(MultiFocusAcquireAuto, AFieldOutOfRangeShowsItsMessageAndNothingStarts)
{
    struct Case
    {
        const char* second;
        const char* count;
        int field;
    };
    // The cases lie just outside the lower and upper limit of the seconds, leave a field empty,
    // and pass the limits of the count. The other field is valid in each, so the message must name
    // the right one.
    const Case cases[] = {{"0", "3", TimerDialog::IDC_EDIT_SECOND}, {"101", "3", TimerDialog::IDC_EDIT_SECOND},
                          {"", "3", TimerDialog::IDC_EDIT_SECOND},  {"5", "0", TimerDialog::IDC_EDIT_COUNT},
                          {"5", "100000", TimerDialog::IDC_EDIT_COUNT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.second << " / " << c.count);
        // A new fixture clears the key, which makes the check for an unsaved value below
        // meaningful in every round.
        Fixture f;
        KyTest::ClearMessageBoxes();
        RunDialog<TimerDialog>(f, [&](TimerDialog& timer) {
            Edit(timer, TimerDialog::IDC_EDIT_SECOND)->setText(QString::fromLatin1(c.second));
            Edit(timer, TimerDialog::IDC_EDIT_COUNT)->setText(QString::fromLatin1(c.count));
            timer.OnBnClickedButtonGrab();
            EXPECT_FALSE(timer.IsTimerActive());
            EXPECT_TRUE(timer.GetDlgItem(TimerDialog::IDC_BUTTON_GRAB)->isEnabled());
            // The field at fault must stay usable so that the user can correct it and start again.
            EXPECT_TRUE(timer.GetDlgItem(c.field)->isEnabled());
            timer.close();
        });
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // The text is looked up by the id of the field, so a message for the other field would not
        // match.
        EXPECT_EQ(boxes[0].text, EngineResourceManager()->GetResourceText(L"dlg8157." + std::to_wstring(c.field) + L".range"));
        EXPECT_FALSE(boxes[0].text.empty());
        EXPECT_FALSE(Key()->HasValue(L"Second")) << "nothing is saved";
    }
    // The fields take digits only; their up-downs stay within 1 to 100.
    Fixture f;
    RunDialog<TimerDialog>(f, [](TimerDialog& timer) {
        QLineEdit* second = Edit(timer, TimerDialog::IDC_EDIT_SECOND);
        second->clear();
        // The letter, the minus and the point are dropped one by one as they are typed, which
        // leaves 15.
        QTest::keyClicks(second, "1x-5.");
        EXPECT_EQ(second->text(), QStringLiteral("15"));
        second->setText(QStringLiteral("100"));
        auto* upDown = timer.GetDlgItem(TimerDialog::IDC_SPIN_SECOND);
        // The first button counts up and the second down. At 100 the first changes nothing, and
        // the second gives 99.
        QTest::mouseClick(upDown->findChildren<QToolButton*>().at(0), Qt::LeftButton);
        EXPECT_EQ(second->text(), QStringLiteral("100"));
        QTest::mouseClick(upDown->findChildren<QToolButton*>().at(1), Qt::LeftButton);
        EXPECT_EQ(second->text(), QStringLiteral("99"));
        timer.close();
    });
}

TEST(MultiFocusAcquireAuto, TheTimerDialogOpensOnTheStoredValuesWithinTheirRange)
{
    struct Case
    {
        // An empty optional means that the value is deleted from the key rather than written.
        std::optional<uint32_t> second, count, autoSend;
        int expectedSecond, expectedCount;
        bool expectedAutoSend;
    };
    // A stored number outside 1 to 100 falls back to 1 and is not moved to the nearest limit: 101
    // opens as 1, not 100. For the automatic send anything but 0 counts as on, so 5 reads as 1,
    // and it is on when nothing is stored.
    const Case cases[] = {
        {{}, {}, {}, 1, 1, true},
        {7u, 12u, 0u, 7, 12, false},
        {0u, 101u, 1u, 1, 1, true},
        {0xFFFFFFFFu, 100u, 5u, 1, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expectedSecond << " " << c.expectedCount);
        // The fixture must be made before the values are written, because its constructor empties
        // the key. The dialog reads them when it opens.
        Fixture f;
        {
            const auto key = Key();
            for (const auto& [name, value] : {std::pair{L"Second", c.second}, std::pair{L"Count", c.count},
                                              std::pair{L"AutoSend", c.autoSend}}) {
                if (value)
                    key->WriteInt(name, *value);
                else
                    key->DeleteValue(name);
            }
        }
        RunDialog<TimerDialog>(f, [&](TimerDialog& timer) {
            EXPECT_EQ(timer.m_nSecond, c.expectedSecond);
            EXPECT_EQ(timer.m_nCount, c.expectedCount);
            EXPECT_EQ(timer.m_bAutoSend, c.expectedAutoSend ? 1 : 0);
            EXPECT_EQ(Edit(timer, TimerDialog::IDC_EDIT_SECOND)->text(), QString::number(c.expectedSecond));
            EXPECT_EQ(Edit(timer, TimerDialog::IDC_EDIT_COUNT)->text(), QString::number(c.expectedCount));
            timer.close();
        });
    }
}

TEST(MultiFocusAcquireAuto, EnterEscapeAndAltF4EndNeitherDialogAndTheCloseBoxCancels)
{
    Fixture f;
    // The keys go to the dialog and also to the focused control, since a control can handle Enter
    // or Escape before the dialog sees it.
    const auto keys = [](QDialog& dialog) {
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Enter, Qt::NoModifier},
                                             std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_F4, Qt::AltModifier}}) {
            QTest::keyClick(&dialog, key, modifiers);
            if (QWidget* focus = QApplication::focusWidget())
                QTest::keyClick(focus, key, modifiers);
        }
        EXPECT_TRUE(dialog.isVisible());
        // None of the keys may end the dialog, so the test closes it itself; otherwise the modal
        // command would not return.
        dialog.close();
    };
    EXPECT_EQ(RunDialog<TimerDialog>(f, [&](TimerDialog& d) { keys(d); }), KyUi::IDCANCEL);
    EXPECT_EQ(RunDialog<ZDialog>(f, [&](ZDialog& d) { keys(d); }), KyUi::IDCANCEL);
    EXPECT_EQ(f.camera.calls, 0);
}

TEST(MultiFocusAcquireAuto, ZTextsDropTrailingZerosAndReadLikeTheCLibrary)
{
    struct Text
    {
        double z;
        const wchar_t* text;
    };
    // The last number differs from 1 in the seventh decimal, which the text does not keep. After
    // that the zeros and the point are dropped as well.
    for (const Text& t : {Text{12.5, L"12.5"}, Text{100, L"100"}, Text{-0.25, L"-0.25"}, Text{0, L"0"},
                          Text{1.0000001, L"1"}})
        EXPECT_EQ(ZDialog::ZText(t.z), t.text) << t.z;
    struct Reading
    {
        const wchar_t* text;
        double z;
    };
    // Leading blanks are skipped and reading stops at the first character that does not fit, so
    // 7.25um gives 7.25. Text without a number gives 0, and so do an overflow and nan, which keeps
    // infinities and nan out of the sorted list.
    for (const Reading& r : {Reading{L"12.5000", 12.5}, Reading{L"  7.25um", 7.25}, Reading{L"+3", 3},
                             Reading{L"-2.5e1", -25}, Reading{L"abc", 0}, Reading{L"", 0}, Reading{L"1e999", 0},
                             Reading{L"nan", 0}, Reading{L"+-1", 0}, Reading{L".5", 0.5}})
        EXPECT_EQ(ZDialog::ReadZ(r.text), r.z) << QString::fromWCharArray(r.text).toStdString();
}

TEST(MultiFocusAcquireAuto, TheZListStaysSortedWithoutRepeatsAsTheUserEditsIt)
{
    Fixture f;
    RunDialog<ZDialog>(f, [](ZDialog& positions) {
        CCustomZEditListBox& list = *positions.GetZList();
        EXPECT_TRUE(list.GetNewButton()->isVisibleTo(&positions));
        EXPECT_TRUE(list.GetDeleteButton()->isVisibleTo(&positions));
        TypeNewItem(positions, QStringLiteral("12.5000"));
        // The text is rewritten from the number read, so 12.5000 becomes 12.5.
        EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"12.5"}));
        TypeNewItem(positions, QStringLiteral("20"));
        TypeNewItem(positions, QStringLiteral("10"));
        // The order is by number and not by the time of typing: 20 and then 10 were added after
        // 12.5.
        EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"10", L"12.5", L"20"}));
        TypeNewItem(positions, QStringLiteral("10"));
        // This value is one billionth above 10 and counts as a repeat, just like 10 itself.
        TypeNewItem(positions, QStringLiteral("10.000000001"));
        EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"10", L"12.5", L"20"}));
        EXPECT_EQ(list.GetSelItem(), -1) << "the selection is cleared";
        // A new item left empty or cancelled goes again.
        TypeNewItem(positions, QString());
        TypeNewItem(positions, QStringLiteral("5"), Qt::Key_Escape);
        EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"10", L"12.5", L"20"}));
        // An edited item that is no number becomes 0.
        list.EditItem(2);
        // Row 2 holds 20. The word reads as 0, and the new value sorts to the front, so the
        // remaining items move down.
        if (QLineEdit* editor = OpenEditor(list)) {
            editor->setText(QStringLiteral("depth"));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        QApplication::processEvents();
        EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"0", L"10", L"12.5"}));
        // Delete takes the selected item; nothing is armed by the edits.
        list.GetList()->setCurrentRow(0);
        QTest::mouseClick(list.GetDeleteButton(), Qt::LeftButton);
        EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"10", L"12.5"}));
        // The armed positions are filled when the grab button is pressed or from the registry when
        // the dialog opens, not by edits to the list.
        EXPECT_TRUE(positions.m_arrZPos.empty());
        positions.close();
    });
}

TEST(MultiFocusAcquireAuto, ReadingsTakeAFrameAtEachArmedPositionAndTheLastEndsWithOK)
{
    Fixture f;
    Dialog* multiFocus = f.dialog.get();
    std::vector<int> frames;
    const int result = RunDialog<ZDialog>(f, [&](ZDialog& positions) {
        Arm(positions, {L"12.5", L"10"});
        // The texts were added as 12.5 and 10, and arming sorts them.
        EXPECT_EQ(positions.m_arrZPos, (std::vector<double>{10, 12.5}));
        // 9.999 is not close enough to 10 and takes nothing. The first 10.0 takes a frame and uses
        // the position up, so the second takes none, and 12.5 takes the last.
        for (const double z : {9.999, 10.0, 10.0, 12.5}) {
            // The reading goes in through the multi-focus dialog, as it would from a host, and is
            // passed on to the open Z-position dialog.
            multiFocus->UpdateZ(z);
            frames.push_back(f.camera.calls);
        }
        EXPECT_EQ(positions.GetIndicator()->digitCount(), EngineApplicationManager()->GetDecimalPoint() + 7);
        EXPECT_DOUBLE_EQ(positions.GetIndicator()->value(), 12.5);
        // A position leaves the list when its frame is taken, so the list is empty once both are
        // done.
        EXPECT_EQ(positions.GetZList()->GetCount(), 0);
    });
    EXPECT_EQ(result, KyUi::IDOK);
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(f.dialog->GetPictureCount(), 2);
    EXPECT_EQ(f.dialog->GetZPositionDialog(), nullptr);
    EXPECT_EQ(f.dialog->IsCombining(), 0) << "without automatic send";

    // Within 1e-8 a reading reaches a position; 1e-4 away it does not.
    struct Case
    {
        double reading;
        bool reaches;
    };
    for (const Case& c : {Case{10.000000001, true}, Case{9.999999999, true}, Case{10.0001, false}}) {
        SCOPED_TRACE(c.reading);
        // The camera counts across all dialogs of this test, so only the difference belongs to
        // this round.
        const int before = f.camera.calls;
        bool open = true;
        RunDialog<ZDialog>(f, [&](ZDialog& positions) {
            // The second position keeps the dialog open after the first is reached, which lets the
            // test tell a taken frame from a finished run.
            Arm(positions, {L"10", L"20"});
            positions.UpdateZ(c.reading);
            open = positions.isVisible();
            positions.close();
        });
        EXPECT_EQ(f.camera.calls - before, c.reaches ? 1 : 0);
        EXPECT_TRUE(open);
    }
}

TEST(MultiFocusAcquireAuto, WithoutPositionsNoReadingEndsTheDialog)
{
    Fixture f;
    Dialog* multiFocus = f.dialog.get();
    bool open = false;
    const int result = RunDialog<ZDialog>(f, [&](ZDialog& positions) {
        EXPECT_EQ(positions.m_bAutoSend, 1) << "on by default";
        // With no position armed a reading must not count as the last one done, although nothing
        // is left to reach. Otherwise the dialog would end with OK at once and, with automatic
        // send on, start a combination without frames.
        for (const double z : {1.0, 2.0, 3.0})
            multiFocus->UpdateZ(z);
        // The state is noted before the close, because afterwards the dialog is hidden in any
        // case.
        open = positions.isVisible();
        positions.close();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(result, KyUi::IDCANCEL);
    EXPECT_EQ(f.camera.calls, 0);
    EXPECT_EQ(f.dialog->IsCombining(), 0);
    EXPECT_TRUE(f.dialog->isVisible());
    // Cancelled, the dialog receives no reading.
    f.dialog->UpdateZ(4.0);
    EXPECT_EQ(f.camera.calls, 0);
}

TEST(MultiFocusAcquireAuto, AutoAcquireNeedsAPositionAndSavesTheSortedList)
{
    Fixture f;
    RunDialog<ZDialog>(f, [](ZDialog& positions) {
        KyTest::ClearMessageBoxes();
        // Arming an empty list must show one message and start nothing. The text is compared with
        // the resource and also checked not to be empty, since two empty strings would match too.
        Arm(positions, {}, true);
        const auto boxes = KyTest::MessageBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text, EngineResourceManager()->GetResourceString(ZDialog::kNoPositionString));
            EXPECT_FALSE(boxes[0].text.empty());
        }
        // The button stays on after the message so that the user can add a position and try again.
        EXPECT_TRUE(positions.GetDlgItem(ZDialog::IDC_BUTTON_GRAB)->isEnabled());
        Arm(positions, {L"20", L"-1.5"}, true);
        for (const int id : {ZDialog::IDC_Z_LIST, ZDialog::IDC_CHECK_AUTO_SEND, ZDialog::IDC_BUTTON_GRAB})
            EXPECT_FALSE(positions.GetDlgItem(id)->isEnabled()) << id;
        // The dialog is cancelled, yet the values below are in the key: they are saved when the
        // positions are armed and a cancel does not undo that.
        positions.close();
    });
    const auto key = Key();
    EXPECT_EQ(key->ReadInt(L"ZPosAutoSend"), 1u);
    EXPECT_EQ(key->ReadInt(L"ZPosCnt"), 2u);
    // The positions are stored in ascending order, so -1.5 is number 0 although it was entered
    // second.
    EXPECT_EQ(key->ReadBinary(L"ZPos0"), RegistryDouble::ToBytes(-1.5));
    // These are the bytes of the double 20 with the lowest first. 20 is 1.25 times 2 to the 4th,
    // which is 0x4034 followed by zeros.
    EXPECT_EQ(key->ReadBinary(L"ZPos1"), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x34, 0x40}));
}

TEST(MultiFocusAcquireAuto, StoredPositionsAreWatchedFromTheStartWithinTheirLimits)
{
    struct Case
    {
        const char* name;
        uint32_t count;
        // An empty optional is a position whose value is absent from the key, while the count
        // still includes it.
        std::vector<std::optional<std::vector<uint8_t>>> values;
        // This may be shorter than the number loaded, and its last entry is also used as the
        // reading further down, so it must not be empty.
        std::vector<double> expected;   // the first ones
        size_t loaded;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A position that cannot be read repeats the one before it, and the first falls back to 0.
    // Four bytes are too few for a double and nan is refused, so both become 3.5 after 3.5. A
    // count of 5000 is cut to 1000, and the positions past the first repeat its 2.
    const Case cases[] = {
        {"a missing first", 3, {std::nullopt, RegistryDouble::ToBytes(7), std::nullopt}, {0, 7, 7}, 3},
        {"bad values", 4,
         {RegistryDouble::ToBytes(3.5), std::vector<uint8_t>{1, 2, 3, 4}, RegistryDouble::ToBytes(nan),
          RegistryDouble::ToBytes(1.25)},
         {3.5, 3.5, 3.5, 1.25},
         4},
        {"a count above 1000", 5000, {RegistryDouble::ToBytes(2)}, {2, 2, 2}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        {
            const auto key = Key();
            key->WriteInt(L"ZPosAutoSend", 0);
            key->WriteInt(L"ZPosCnt", c.count);
            // Eight names are written or deleted in each round, which covers the longest list of
            // values here and leaves nothing behind from another case.
            for (size_t i = 0; i < 8; ++i) {
                const std::wstring name = L"ZPos" + std::to_wstring(i);
                if (i < c.values.size() && c.values[i])
                    key->WriteBinary(name, *c.values[i]);
                else
                    key->DeleteValue(name);
            }
        }
        RunDialog<ZDialog>(f, [&](ZDialog& positions) {
            EXPECT_EQ(positions.m_arrZPos.size(), c.loaded);
            // Stored repeats stay in the list, unlike repeats the user types in, so the number of
            // items equals the number loaded.
            EXPECT_EQ(positions.GetZList()->GetCount(), int(c.loaded));
            for (size_t i = 0; i < c.expected.size() && i < positions.m_arrZPos.size(); ++i)
                EXPECT_EQ(positions.m_arrZPos[i], c.expected[i]) << i;
            EXPECT_EQ(positions.m_bAutoSend, 0);
            // Watching starts at once with the stored positions.
            positions.UpdateZ(c.expected.back());
            // One reading uses up one position even when several are equal: in the first case 7 is
            // there twice, and one of them is left for the next reading.
            EXPECT_EQ(positions.m_arrZPos.size(), c.loaded - 1);
            positions.close();
        });
        EXPECT_EQ(f.camera.calls, 1);
    }
}

TEST(MultiFocusAcquireAuto, TheCombinerRunsOnTheProcessorsAmongTheFirst32ThatTheProcessHas)
{
    cpu_set_t own;
    CPU_ZERO(&own);
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    int expected = 0;
    // Processors from 32 upward are not counted, so the expected number is at most 32 even on a
    // larger machine.
    for (int i = 0; i < 32; ++i)
        expected += CPU_ISSET(i, &own) ? 1 : 0;
    // The count is at least 1, which keeps a process bound entirely to higher processors from
    // getting no thread at all.
    EXPECT_EQ(Dialog::GetCombineThreadCount(), std::max(expected, 1));
    // The child below asks for these four. If the process lacks one of them the count could not be
    // 4, so the rest is skipped rather than failed.
    for (int i = 0; i < 4; ++i)
        if (!CPU_ISSET(i, &own))
            GTEST_SKIP() << "processors 0 to 3 are not this process's";

    // A child bound to the mask 0x0F counts 4.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The affinity is changed in the child so that the test process keeps its own. The child
    // leaves with _exit, which runs neither exit handlers nor the rest of the tests.
    if (child == 0) {
        cpu_set_t four;
        CPU_ZERO(&four);
        for (int i = 0; i < 4; ++i)
            CPU_SET(i, &four);
        // 100 lies above the largest possible count of 32, so a failure to set the affinity cannot
        // be taken for a thread count.
        if (sched_setaffinity(0, sizeof four, &four) != 0)
            _exit(100);
        // The count travels back as the exit status, which holds 8 bits and therefore has room for
        // it.
        _exit(Dialog::GetCombineThreadCount());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status, so this is checked before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
}
