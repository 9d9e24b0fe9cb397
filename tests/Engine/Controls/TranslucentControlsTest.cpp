/*
 * Tests a picture button and a progress bar that a dialog draws into one composed image. Helpers
 * write plain pictures to temporary folders, send mouse events and count dark pixels, so results
 * are read as pixels, state indexes or event counts. A control tested alone can be given a
 * CountingListener, which counts its requests for a new composition. Where pixels matter, the
 * control goes into the dialog's children list first, then the dialog is shown and GetViewImage()
 * holds the result.
 */
#include "Engine/Controls/TranslucentButton.h"
#include "Engine/Controls/TranslucentProgressBar.h"
#include "Engine/Foundation/IRenderListener.h"
#include "tests/Engine/Controls/TranslucentTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

using TranslucentTest::Dialog;
using TranslucentTest::Filled;
using TranslucentTest::SavePicture;

namespace {

struct CountingListener : IRenderListener
{
    void OnRenderEvent(CTranslucentWnd*) override { ++events; }
    int events = 0;
};

// Five state pictures of 20 x 10 in their own colours, as files 1.png to 5.png.
const QColor kStateColours[] = {Qt::red, Qt::gray, Qt::green, Qt::blue, Qt::yellow};

// Writes the pictures on construction. The index into files is the button state and the file name
// is that index plus one, so state 2 is green and lies in 3.png. Resource ids use the same names:
// id 3 with Root() as the folder finds 3.png.
struct StatePictures
{
    std::filesystem::path folder = KyTest::MakeTemporaryFolder("translucent-states");
    std::wstring files[CTranslucentButton::TWS_BUTTON_NUM];
    StatePictures()
    {
        for (int i = 0; i < CTranslucentButton::TWS_BUTTON_NUM; ++i)
            files[i] = SavePicture(Filled(20, 10, kStateColours[i]), folder / (std::to_string(i + 1) + ".png"));
    }
    QString Root() const { return QString::fromStdString(folder.string()); }
};

// Sends the move straight to the widget with no button held. The point (3, 3) lies inside a 20 x
// 10 button, and sendEvent returns after the widget has handled the event.
void Hover(QWidget* widget)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(widget->mapToGlobal(QPoint(3, 3))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void Leave(QWidget* widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// A button of the dialog with all state pictures, or only the normal one.
CTranslucentButton* AddButton(Dialog& dialog, const StatePictures& pictures, bool allPictures, QPoint at)
{
    auto* button = new CTranslucentButton(&dialog);
    // Entries not listed here are null, so without allPictures the button gets a path for the
    // normal state alone.
    const wchar_t* paths[CTranslucentButton::TWS_BUTTON_NUM] = {pictures.files[0].c_str()};
    if (allPictures)
        for (int i = 1; i < CTranslucentButton::TWS_BUTTON_NUM; ++i)
            paths[i] = pictures.files[i].c_str();
    EXPECT_TRUE(button->LoadImageList(paths));
    button->move(at);
    // The dialog takes its controls from this list when it is first shown, so a control has to be
    // added before show().
    dialog.children.push_back(button);
    return button;
}

std::unique_ptr<Dialog> MakeDialog(int width = 60, int height = 30)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("translucent-controls");
    const std::wstring file = SavePicture(Filled(width, height, Qt::white), folder / "white.png");
    auto dialog = std::make_unique<Dialog>(8007u, file.c_str());
    dialog->SetCenterAligned(false);
    return dialog;
}

// Counts pixels with a qGray below 64. qGray weighs red, green and blue by 11, 16 and 5 over 32,
// so pure red gives 87 and pure green 127 and neither counts, while black does. Pure blue gives 39
// and would count, so a dark caption over a blue picture can't be measured this way.
int CountDark(const QImage& view, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(view.pixel(x, y)) < 64 ? 1 : 0;
    return count;
}

} // namespace

TEST(TranslucentButtonTest, LoadImageListNeedsTheNormalPictureAndTakesItsSize)
{
    StatePictures pictures;
    CTranslucentButton button;
    CountingListener listener;
    button.SetRenderListener(&listener);
    const wchar_t* all[5] = {pictures.files[0].c_str(), pictures.files[1].c_str(), pictures.files[2].c_str(),
                             pictures.files[3].c_str(), pictures.files[4].c_str()};
    ASSERT_TRUE(button.LoadImageList(all));
    EXPECT_EQ(button.size(), QSize(20, 10));
    EXPECT_EQ(button.GetCurrentImageIndex(), CTranslucentButton::TWS_NORMAL);
    EXPECT_EQ(listener.events, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(button.GetImageList()[size_t(i)].pixelColor(0, 0), kStateColours[i]);

    const std::wstring broken = (pictures.folder / "broken.png").wstring();
    KyTest::WriteFile(pictures.folder / "broken.png", "not a picture");
    const std::wstring missing = (pictures.folder / "missing.png").wstring();
    // The normal picture is null, unreadable or absent in turn. The second path is valid, so the
    // failure comes from the normal picture, and the valid one must not be kept either.
    for (const wchar_t* normal : {static_cast<const wchar_t*>(nullptr), broken.c_str(), missing.c_str()}) {
        const wchar_t* paths[5] = {normal, pictures.files[1].c_str()};
        EXPECT_FALSE(button.LoadImageList(paths));
        // The pictures were freed first.
        for (const QImage& picture : button.GetImageList())
            EXPECT_TRUE(picture.isNull());
    }

    // From resources: an id of 0 is no picture, and the normal one is required.
    const uint32_t ids[5] = {1, 0, 3, 0, 99};
    // There is no 99.png, yet the load succeeds and leaves that entry empty.
    ASSERT_TRUE(button.LoadImageList(ids, L"PNG", pictures.Root()));
    EXPECT_EQ(button.GetImageList()[2].pixelColor(0, 0), kStateColours[2]);
    EXPECT_TRUE(button.GetImageList()[1].isNull());
    EXPECT_TRUE(button.GetImageList()[4].isNull());
    const uint32_t noNormal[5] = {0, 2, 3, 4, 5};
    EXPECT_FALSE(button.LoadImageList(noNormal, L"PNG", pictures.Root()));

    button.DestroyImage(7);
    EXPECT_EQ(button.GetImageList().size(), 5u);
}

// The cases fix a precedence: hover wins over disabled, disabled over checked, and checked over
// normal. "HD" still shows the hover picture, while "CD" shows the disabled one. Pressed needs the
// hover as well, so "P" alone stays normal.
TEST(TranslucentButtonTest, ThePictureFollowsHoverPressDisabledAndCheckedInThatOrder)
{
    struct Case
    {
        const char* steps; // H hover, L leave, P press, C check, D disable
        int picture;
    };
    const Case cases[] = {
        {"", CTranslucentButton::TWS_NORMAL},       {"C", CTranslucentButton::TWS_SELECTED},
        {"D", CTranslucentButton::TWS_DISABLED},    {"CD", CTranslucentButton::TWS_DISABLED},
        {"H", CTranslucentButton::TWS_MOUSEOVER},   {"CH", CTranslucentButton::TWS_MOUSEOVER},
        {"HP", CTranslucentButton::TWS_PRESSED},    {"CHP", CTranslucentButton::TWS_PRESSED},
        {"HD", CTranslucentButton::TWS_MOUSEOVER},  {"HL", CTranslucentButton::TWS_NORMAL},
        {"CHL", CTranslucentButton::TWS_SELECTED},  {"P", CTranslucentButton::TWS_NORMAL},
    };
    StatePictures pictures;
    for (const bool allPictures : {true, false}) {
        for (const Case& c : cases) {
            // A fresh dialog and button per case, so no state carries over.
            Dialog dialog(8007u);
            CTranslucentButton* button = AddButton(dialog, pictures, allPictures, QPoint(0, 0));
            for (const char* step = c.steps; *step; ++step) {
                switch (*step) {
                case 'H': Hover(button); break;
                case 'L': Leave(button); break;
                case 'P': QTest::mousePress(button, Qt::LeftButton, {}, QPoint(3, 3)); break;
                case 'C': button->SetChecked(true); break;
                case 'D': button->setEnabled(false); break;
                }
            }
            // A missing picture falls back to the normal one.
            const int expected = allPictures ? c.picture : int(CTranslucentButton::TWS_NORMAL);
            EXPECT_EQ(button->GetCurrentImageIndex(), expected) << c.steps << " all pictures " << allPictures;
        }
    }
}

TEST(TranslucentButtonTest, ADialogComposesAgainOnlyWhenTheShownPictureChanges)
{
    StatePictures pictures;
    for (const bool allPictures : {true, false}) {
        CTranslucentButton button;
        const wchar_t* paths[5] = {pictures.files[0].c_str(), nullptr, nullptr, nullptr, nullptr};
        if (allPictures)
            for (int i = 1; i < 5; ++i)
                paths[i] = pictures.files[i].c_str();
        ASSERT_TRUE(button.LoadImageList(paths));
        CountingListener listener;
        button.SetRenderListener(&listener);
        Hover(&button);
        Hover(&button);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
        // This point is inside the button. A release outside would end the hover at once and leave
        // nothing for Leave to change.
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(3, 3));
        Leave(&button);
        // Hover, pressed, hover again, normal: four changes with every picture, none with one.
        EXPECT_EQ(listener.events, allPictures ? 4 : 0);
    }
}

TEST(TranslucentButtonTest, AReleaseInsideClicksAndTogglesCheckBoxesAReleaseOutsideEndsTheHover)
{
    struct Case
    {
        uint32_t style;
        // Whether the second click checks the button again. Radio styles are expected to toggle
        // like check boxes, so a click on a checked one clears it.
        bool toggles;
    };
    // The last case sets a bit above the button type, which must not stop the button from
    // toggling.
    const Case cases[] = {
        {CTranslucentButton::BS_PUSHBUTTON, false},   {CTranslucentButton::BS_DEFPUSHBUTTON, false},
        {CTranslucentButton::BS_CHECKBOX, true},      {CTranslucentButton::BS_AUTOCHECKBOX, true},
        {CTranslucentButton::BS_RADIOBUTTON, true},   {CTranslucentButton::BS_AUTORADIOBUTTON, true},
        {0x100 | CTranslucentButton::BS_AUTOCHECKBOX, true},
    };
    StatePictures pictures;
    for (const Case& c : cases) {
        Dialog dialog(8007u);
        CTranslucentButton* button = AddButton(dialog, pictures, true, QPoint(0, 0));
        button->SetButtonStyle(c.style);
        QSignalSpy clicked(button, &CTranslucentButton::clicked);
        button->SetChecked(true);
        Hover(button);
        // Checked before: a toggle clears it, and so does a push button's release.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_FALSE(button->IsChecked()) << c.style;
        EXPECT_EQ(clicked.count(), 1);
        // From the unchecked state the two kinds differ: a check box becomes checked, while a push
        // button stays clear.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_EQ(button->IsChecked(), c.toggles) << c.style;
        EXPECT_EQ(clicked.count(), 2);
        EXPECT_TRUE(button->IsHovered());

        const bool before = button->IsChecked();
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(3, 3));
        // x = 40 is beyond the width of 20. Such a release cancels: no clicked signal, no change
        // of the mark, and both hover and press end.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 3));
        EXPECT_EQ(button->IsChecked(), before) << c.style;
        EXPECT_FALSE(button->IsHovered());
        EXPECT_FALSE(button->IsPressed());
        EXPECT_EQ(clicked.count(), 2);
    }
}

// The button covers x 30 to 49 and y 10 to 19, so (49, 19) is its last pixel and (50, 20) shows
// the dialog's white picture again.
TEST(TranslucentButtonTest, RendersTheCurrentPictureAndTheCaptionIntoTheDialog)
{
    StatePictures pictures;
    auto dialog = MakeDialog();
    CTranslucentButton* button = AddButton(*dialog, pictures, true, QPoint(30, 10));
    button->SetWindowText(L"OK");
    // Small enough for the 20 x 10 button.
    button->SetFont(L"DejaVu Sans", 7, TranslucentCaption::FontStyleRegular, TranslucentCaption::UnitPixel);
    auto* bare = new CTranslucentButton(dialog.get());
    bare->setGeometry(2, 2, 20, 20);
    bare->SetWindowText(L"OK");
    dialog->children.push_back(bare);
    dialog->show();

    const QRect area(30, 10, 20, 10);
    EXPECT_EQ(dialog->GetViewImage().pixelColor(30, 10), kStateColours[0]);
    EXPECT_EQ(dialog->GetViewImage().pixelColor(49, 19), kStateColours[0]);
    EXPECT_EQ(dialog->GetViewImage().pixelColor(50, 20), QColor(Qt::white));
    EXPECT_GT(CountDark(dialog->GetViewImage(), area), 5) << "the caption in black";
    // Without a picture neither the picture nor the caption is drawn.
    EXPECT_EQ(CountDark(dialog->GetViewImage(), QRect(2, 2, 20, 20)), 0);

    // No UpdateView() follows: the hover changes the picture, the button asks its listener, and
    // the dialog has composed again before the next line.
    Hover(button);
    EXPECT_EQ(dialog->GetViewImage().pixelColor(30, 10), kStateColours[2]);

    // The caption's colour and layout.
    button->SetColor(Qt::white);
    button->SetFormat(TranslucentCaption::StringAlignmentNear, TranslucentCaption::StringAlignmentNear);
    button->SetFont(L"DejaVu Sans", 7, TranslucentCaption::FontStyleBold, TranslucentCaption::UnitPixel);
    EXPECT_EQ(button->GetBrush().color(), QColor(Qt::white));
    EXPECT_EQ(button->GetFormat().alignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(button->GetFont()->pixelSize(), 7);
    EXPECT_TRUE(button->GetFont()->bold());
    dialog->UpdateView();
    EXPECT_EQ(CountDark(dialog->GetViewImage(), area), 0);
    int white = 0, whiteRight = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // Light pixels: the text over the green hover picture.
            const bool isWhite = qGray(dialog->GetViewImage().pixel(x, y)) > 190;
            white += isWhite;
            whiteRight += isWhite && x >= area.left() + 15;
        }
    EXPECT_GT(white, 3);
    EXPECT_EQ(whiteRight, 0) << "left-aligned text stays at the left";
}

// One bar goes through the whole sequence, so a block starts from the range, position and step
// that the previous one left. Two policies differ: SetPos refuses a value above the range, while
// OffsetPos, StepIt and SetRange pull the position to the nearest end.
TEST(TranslucentProgressBarTest, RangePositionAndStepKeepThePositionInsideTheRange)
{
    CTranslucentProgressBar bar;
    CountingListener listener;
    bar.SetRenderListener(&listener);
    int lower = -1, upper = -1;
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
    EXPECT_EQ(bar.GetStep(), 1);

    EXPECT_EQ(bar.SetPos(101), 0);
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_EQ(listener.events, 0);
    EXPECT_EQ(bar.SetPos(50), 1);
    EXPECT_EQ(listener.events, 1);

    // Reversed ends are swapped to 0 and 10. The position 50 is then above the range and becomes
    // 10, which is the second event.
    bar.SetRange(10, 0);
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 10);
    EXPECT_EQ(bar.GetPos(), 10);
    EXPECT_EQ(listener.events, 2);
    bar.SetRange(-5, 20);
    EXPECT_EQ(listener.events, 2) << "a position inside the new range asks for nothing";

    bar.SetRange(0, 100);
    bar.SetPos(2);
    bar.OffsetPos(-5);
    EXPECT_EQ(bar.GetPos(), 0);
    const int events = listener.events;
    bar.OffsetPos(0);
    EXPECT_EQ(listener.events, events);

    // A step of 0 is refused and the step stays 1. A negative step is accepted and makes StepIt
    // count down.
    EXPECT_EQ(bar.SetStep(0), 0);
    EXPECT_EQ(bar.GetStep(), 1);
    EXPECT_EQ(bar.SetStep(-3), 1);
    bar.SetPos(7);
    // From 7 in steps of -3: 4, 1, then -2 held at 0, then 0 again. The last step moves nothing
    // and still raises an event, unlike OffsetPos(0).
    const int positions[] = {4, 1, 0, 0};
    for (const int expected : positions) {
        const int before = listener.events;
        bar.StepIt();
        EXPECT_EQ(bar.GetPos(), expected);
        EXPECT_EQ(listener.events, before + 1) << "StepIt always asks for a composition";
    }

    // Deltas at the ends of int stay in range without wrapping.
    bar.SetRange(INT_MIN, INT_MAX);
    // In 32-bit arithmetic INT_MAX - 1 + INT_MAX would wrap to -3, and INT_MIN + 1 + INT_MIN to 1.
    // The expected positions are the ends of the range instead.
    bar.SetPos(INT_MAX - 1);
    bar.OffsetPos(INT_MAX);
    EXPECT_EQ(bar.GetPos(), INT_MAX);
    bar.SetStep(INT_MIN);
    bar.SetPos(INT_MIN + 1);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), INT_MIN);
}

// The filled width is the bar's width times (position - lower) / (upper - lower): for 0 to 4 at
// position 1 that is 40 / 4 = 10 columns. The range 5 to 5 has no extent to divide by, and no
// foreground is expected.
TEST(TranslucentProgressBarTest, TheForegroundCoversThePositionsShareOfTheBarCutNotScaled)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("translucent-bar");
    // Column x gets the red value 4 * x, at most 236, so a colour identifies its column. The
    // picture is 60 wide and the bar 40: column 20 must show red 80, where a scaled picture would
    // show about 120.
    QImage background(60, 10, QImage::Format_ARGB32);
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 10; ++y)
            background.setPixelColor(x, y, QColor(4 * x, 100, 100));
    const std::wstring backgroundFile = SavePicture(background, folder / "bg.png");
    const std::wstring foregroundFile = SavePicture(Filled(60, 10, Qt::blue), folder / "fg.png");

    struct Case
    {
        int lower, upper, position;
        int filled; // columns of the 40 that show the foreground
    };
    const Case cases[] = {{0, 100, 50, 20}, {0, 100, 0, 0}, {0, 100, 100, 40}, {0, 4, 1, 10}, {5, 5, 5, 0}};
    for (const Case& c : cases) {
        auto dialog = MakeDialog();
        auto* bar = new CTranslucentProgressBar(dialog.get());
        bar->setGeometry(10, 12, 40, 6);
        ASSERT_TRUE(bar->SetBgImage(backgroundFile.c_str()));
        ASSERT_TRUE(bar->SetFgImage(foregroundFile.c_str()));
        // The range goes first because SetPos checks the position against it.
        bar->SetRange(c.lower, c.upper);
        bar->SetPos(c.position);
        dialog->children = {bar};
        dialog->show();
        const QImage& view = dialog->GetViewImage();
        for (int x = 0; x < 40; ++x) {
            const QColor expected = x < c.filled ? QColor(Qt::blue) : background.pixelColor(x, 0);
            ASSERT_EQ(view.pixelColor(10 + x, 14), expected) << x << " position " << c.position;
        }
        EXPECT_EQ(view.pixelColor(10, 11), QColor(Qt::white)) << "nothing above the bar";
        // The pictures are 10 rows high and the bar 6, so an uncut picture would reach this row.
        EXPECT_EQ(view.pixelColor(10, 18), QColor(Qt::white)) << "nothing below the bar";
    }
}

// An unreadable file, an absent file and a resource id without a picture are refused in turn.
// Unlike the button, a bar without pictures still draws its caption.
TEST(TranslucentProgressBarTest, PicturesThatCannotBeReadAreRefusedAndTheCaptionIsDrawnWithoutThem)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("translucent-bar-bad");
    KyTest::WriteFile(folder / "bad.png", "nothing");
    CTranslucentProgressBar bar;
    EXPECT_FALSE(bar.SetBgImage((folder / "bad.png").wstring().c_str()));
    EXPECT_FALSE(bar.SetFgImage((folder / "none.png").wstring().c_str()));
    EXPECT_FALSE(bar.SetBgImage(5u, L"PNG", QString::fromStdString(folder.string())));

    auto dialog = MakeDialog();
    auto* captioned = new CTranslucentProgressBar(dialog.get());
    captioned->setGeometry(5, 5, 50, 20);
    captioned->SetWindowText(L"50 %");
    dialog->children = {captioned};
    dialog->show();
    EXPECT_GT(CountDark(dialog->GetViewImage(), QRect(5, 5, 50, 20)), 5);
}
