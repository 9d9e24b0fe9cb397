/*
 * Checks the message box functions without opening a window, by installing an answer function that
 * stands in for the user and reading back the recorded requests. Each ScopedAnswer clears the
 * record and sets the reply, so it must be created before the box is shown, and the replies go
 * back to the default when it ends. The tests follow the text, style and check box state into the
 * request, and the button and final check box state back out to the caller.
 */
#include "Engine/Controls/KyMessageBox.h"
#include "tests/Support/TestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace KyUi;

namespace {

// Answers every box with the button asked for and leaves the check box as the
// test says; restores the default answer afterwards.
struct ScopedAnswer
{
    ScopedAnswer(int button, int checkBox = -1)
    {
        // Clearing here lets a test expect exactly one record per loop pass, even though earlier
        // passes showed boxes too.
        KyTest::ClearMessageBoxes();
        // The request comes by reference, so a state written here is what the box reports as left
        // by the user. With -1 it is not touched.
        KyTest::SetMessageBoxAnswer([button, checkBox](MessageBoxRequest& request) {
            if (checkBox >= 0)
                request.checkBoxState = checkBox;
            return button;
        });
    }
    ~ScopedAnswer() { KyTest::SetMessageBoxAnswer({}); }
};

} // namespace

TEST(KyMessageBoxTest, TheBoxShowsTextCaptionAndStyleAndReturnsTheButtonPressed)
{
    struct Case
    {
        uint32_t style;
        int answer;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNO | MB_ICONWARNING, IDYES},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST, IDOK},
    };
    QWidget owner;
    for (const Case& c : cases) {
        ScopedAnswer answer(c.answer);
        EXPECT_EQ(KyMessageBoxEx(&owner, L"본문", L"제목", c.style, 0x412), c.answer);
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner, &owner);
        EXPECT_EQ(boxes[0].text, L"본문");
        EXPECT_EQ(boxes[0].caption, L"제목");
        // The style must arrive unchanged, including flags such as MB_TOPMOST that choose neither
        // buttons nor icon.
        EXPECT_EQ(boxes[0].type, c.style);
        EXPECT_FALSE(boxes[0].showCheckBox);
    }
}

TEST(KyMessageBoxTest, TheCheckBoxIsShownOnlyWithTextAndValueAndItsFinalStateComesBack)
{
    struct Case
    {
        bool text;
        bool value;
        int start;
        int userLeaves; // -1: the user does not touch it
        bool shown;
        int after;
    };
    // A start value of 7 counts as checked and comes back as 1. In the last three cases the text
    // or the pointer is missing, so no check box appears and the answer's state must not reach the
    // value.
    const Case cases[] = {
        {true, true, 0, 1, true, 1},    {true, true, 1, 0, true, 0},   {true, true, 1, -1, true, 1},
        {true, true, 7, -1, true, 1},   {true, false, 0, 1, false, 0}, {false, true, 0, 1, false, 0},
        {false, true, 1, 0, false, 1},
    };
    for (const Case& c : cases) {
        ScopedAnswer answer(IDYES, c.userLeaves);
        int value = c.start;
        const int result = KyMessageBoxEx(nullptr, L"text", L"caption", MB_YESNO, 0,
                                          c.text ? L"Do not ask again" : nullptr, c.value ? &value : nullptr);
        EXPECT_EQ(result, IDYES);
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].showCheckBox, c.shown) << c.text << c.value;
        if (c.shown) {
            EXPECT_EQ(boxes[0].checkBoxText, L"Do not ask again");
            // The record holds the state the box opened with, not the one the user left: the first
            // case records 0 while the value ends as 1.
            EXPECT_EQ(boxes[0].checkBoxState, c.start ? 1 : 0);
        }
        if (c.value) {
            EXPECT_EQ(value, c.shown ? c.after : c.start) << c.text << c.value << c.start;
        }
    }
}

TEST(KyMessageBoxTest, IndirectAndBothBlocksShowWhatTheBlockSays)
{
    ScopedAnswer answer(IDNO, 1);
    BCGP_MSGBOXPARAMS params;
    params.lpszText = L"extended";
    params.lpszCaption = L"caption";
    params.dwStyle = MB_YESNO | MB_ICONQUESTION;
    int checked = 0;
    params.bShowCheckBox = 1;
    params.lpszCheckBoxText = L"remember";
    params.pCheckBoxValue = &checked;
    EXPECT_EQ(KyMessageBoxIndirect(&params), IDNO);
    EXPECT_EQ(checked, 1);
    // Records pile up within this test, as only one ScopedAnswer is made, so the newest is read
    // from the back.
    EXPECT_EQ(KyTest::MessageBoxes().back().type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(KyTest::MessageBoxes().back().showCheckBox);

    // Shown without a value pointer: nothing to write back.
    params.pCheckBoxValue = nullptr;
    EXPECT_EQ(KyMessageBoxIndirect(&params), IDNO);
    // Without a text there is no check box.
    params.lpszCheckBoxText = nullptr;
    KyMessageBoxIndirect(&params);
    EXPECT_FALSE(KyTest::MessageBoxes().back().showCheckBox);

    MSGBOXPARAMSW plain;
    plain.cbSize = sizeof(plain);
    plain.lpszText = L"plain";
    plain.dwStyle = MB_OKCANCEL;
    CKyMessageBox box(&plain);
    // The plain block is taken over into the extended one, so the size must be that of the larger
    // structure and the check box must be off.
    EXPECT_EQ(box.GetParams().cbSize, sizeof(BCGP_MSGBOXPARAMS));
    EXPECT_EQ(box.GetParams().bShowCheckBox, 0);
    EXPECT_EQ(box.DoModal(), IDNO);
    EXPECT_EQ(KyTest::MessageBoxes().back().text, L"plain");
    EXPECT_EQ(KyTest::MessageBoxes().back().caption, L"");

    // The cast picks one constructor, since a bare nullptr would fit both pointer types. A null
    // block still shows a box and returns its answer.
    CKyMessageBox nothing(static_cast<const BCGP_MSGBOXPARAMS*>(nullptr));
    EXPECT_EQ(nothing.DoModal(), IDNO);
}
