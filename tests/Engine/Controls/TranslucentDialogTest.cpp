/*
 * Tests a dialog that draws its picture and its child controls into one image and cuts the window
 * to the pixels that aren't transparent. The shared picture is red on the left and transparent on
 * the right, so the colour or alpha at a chosen point tells which layer is there. Tests set the
 * children list or the makeCompanion factory before showing the dialog, because the first show
 * builds and composes it. Later compositions come, for example, from UpdateView(), a child's
 * request or the end of buffering, and SolidChild's render count tells how often the child was
 * drawn.
 */
#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Controls/TranslucentTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using TranslucentTest::Dialog;
using TranslucentTest::Filled;
using TranslucentTest::SavePicture;
using TranslucentTest::SolidChild;

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// Left half opaque red, right half fully transparent.
QImage HalfPicture()
{
    QImage picture = Filled(kWidth, kHeight, Qt::transparent);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth / 2; ++x)
            picture.setPixelColor(x, y, Qt::red);
    return picture;
}

std::wstring HalfPictureFile()
{
    return SavePicture(HalfPicture(), KyTest::MakeTemporaryFolder("translucent") / "half.png");
}

// A dialog with the half picture at (10, 20), not centred.
std::unique_ptr<Dialog> MakeDialog()
{
    auto dialog = std::make_unique<Dialog>(8007u, HalfPictureFile().c_str());
    dialog->SetCenterAligned(false);
    dialog->move(10, 20);
    return dialog;
}

QColor ViewPixel(const Dialog& dialog, int x, int y)
{
    return dialog.GetViewImage().pixelColor(x, y);
}

// Shows the dialog with a companion that holds no controls.
CStandardDialog* ShownWithEmptyCompanion(Dialog& dialog)
{
    CStandardDialog* companion = nullptr;
    // show() calls this factory, which is how the pointer gets its value before the return.
    dialog.makeCompanion = [&companion](CTranslucentDialog* parent) {
        companion = new CStandardDialog(8008u, 0, parent);
        return companion;
    };
    dialog.show();
    return companion;
}

// The caller states which buttons are held, independent of any earlier press or release. The
// global point is worked out from the widget's position at the time of the call, so the same local
// point means another global one after the window has moved.
void SendMove(QWidget* widget, const QPoint& local, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

// The picture is opaque for x 0 to 19 and transparent from 20 on. One child lies on each half,
// which shows that a child adds its own pixels to the window's shape: (25, 5) is inside the mask
// because of the yellow child, while (20, 1) and (30, 20) are outside.
TEST(TranslucentDialogTest, ComposesThePictureAndTheVisibleChildrenAndShapesTheWindowByAlpha)
{
    auto dialog = MakeDialog();
    auto* onPicture = new SolidChild(dialog.get(), QRect(2, 2, 6, 6), Qt::blue);
    auto* onTransparent = new SolidChild(dialog.get(), QRect(24, 4, 8, 8), Qt::yellow);
    dialog->children = {onPicture, onTransparent};
    dialog->show();

    const QImage& view = dialog->GetViewImage();
    ASSERT_EQ(view.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(view.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(ViewPixel(*dialog, 1, 1), QColor(Qt::red));
    EXPECT_EQ(ViewPixel(*dialog, 3, 3), QColor(Qt::blue));
    EXPECT_EQ(ViewPixel(*dialog, 25, 5), QColor(Qt::yellow));
    EXPECT_EQ(ViewPixel(*dialog, 30, 20).alpha(), 0);
    EXPECT_EQ(dialog->size(), QSize(kWidth, kHeight));
    EXPECT_EQ(dialog->pos(), QPoint(10, 20));
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));

    // Transparent pixels are outside the window's shape, so clicks there pass through.
    const QRegion mask = dialog->mask();
    EXPECT_TRUE(mask.contains(QPoint(1, 1)));
    EXPECT_TRUE(mask.contains(QPoint(19, 29)));
    EXPECT_TRUE(mask.contains(QPoint(25, 5)));
    EXPECT_FALSE(mask.contains(QPoint(20, 1)));
    EXPECT_FALSE(mask.contains(QPoint(30, 20)));
    EXPECT_EQ(onPicture->renders, 1);
    EXPECT_EQ(dialog->initialisations, 1);

    // Made once: a second show neither registers nor composes again.
    dialog->hide();
    dialog->show();
    EXPECT_EQ(dialog->initialisations, 1);
    EXPECT_EQ(onPicture->renders, 1);
}

// Between StartBuffered and EndBuffered a child's request is held back. A second start composes at
// once and keeps buffering, so "SSE" gives 2. An end composes even when no child has asked, but an
// end without a start does nothing, so "SEE" gives 1. In "SNENE" the first end composes, the
// second change is no longer buffered and composes on its own, and the last end adds nothing.
TEST(TranslucentDialogTest, BufferingCollectsChangesIntoOneComposition)
{
    struct Case
    {
        const char* steps; // S start, E end, N a child's change
        int compositions;
    };
    const Case cases[] = {
        {"N", 1}, {"SNNNE", 1}, {"SNNN", 0}, {"E", 0}, {"SS", 1}, {"SSE", 2}, {"SNENE", 2}, {"SEE", 1},
    };
    for (const Case& c : cases) {
        auto dialog = MakeDialog();
        auto* child = new SolidChild(dialog.get(), QRect(2, 2, 4, 4), Qt::blue);
        dialog->children = {child};
        dialog->show();
        // show() has already composed once, so the cases count from here.
        const int before = child->renders;
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 'S')
                dialog->StartBuffered();
            else if (*step == 'E')
                dialog->EndBuffered();
            else
                child->NotifyRender();
        }
        EXPECT_EQ(child->renders - before, c.compositions) << c.steps;
    }
}

// Two notions of visibility are kept apart: Qt's own, changed by hide() and show(), and the kit's
// flag, read by IsVisible() and changed by ShowWindow. The composition follows the flag.
// ShowWindow returns the previous flag, hence 1, 0 and 1 below.
TEST(TranslucentDialogTest, OnlyTheKitsShowWindowTakesAChildOutOfTheComposition)
{
    auto dialog = MakeDialog();
    auto* child = new SolidChild(dialog.get(), QRect(2, 2, 6, 6), Qt::blue);
    dialog->children = {child};
    dialog->show();

    // Hidden as a widget only: still drawn.
    child->hide();
    dialog->UpdateView();
    EXPECT_TRUE(child->IsVisible());
    EXPECT_EQ(ViewPixel(*dialog, 3, 3), QColor(Qt::blue));

    child->show();
    const int before = child->renders;
    EXPECT_EQ(child->ShowWindow(CTranslucentWnd::SW_HIDE), 1);
    EXPECT_FALSE(child->IsVisible());
    EXPECT_TRUE(child->isHidden());
    // Composed at once, without the child.
    EXPECT_EQ(ViewPixel(*dialog, 3, 3), QColor(Qt::red));
    // The child was left out of that composition, so its count stands still although the dialog
    // drew again.
    EXPECT_EQ(child->renders, before);

    EXPECT_EQ(child->ShowWindow(CTranslucentWnd::SW_SHOW), 0);
    EXPECT_TRUE(child->IsVisible());
    EXPECT_EQ(ViewPixel(*dialog, 3, 3), QColor(Qt::blue));

    // No change of the flag, no composition.
    const int shown = child->renders;
    EXPECT_EQ(child->ShowWindow(CTranslucentWnd::SW_SHOW), 1);
    EXPECT_EQ(child->renders, shown);
}

// The list may hold a child more than once and draws it per entry. The counts go 2 on show, 4
// after an update with both entries, 5 after an update with one, and stay at 5 when none is left.
TEST(TranslucentDialogTest, AChildRegisteredTwiceIsDrawnTwiceAndUnregisteringRemovesOneEntry)
{
    auto dialog = MakeDialog();
    auto* child = new SolidChild(dialog.get(), QRect(2, 2, 4, 4), Qt::blue);
    auto* other = new SolidChild(dialog.get(), QRect(8, 8, 4, 4), Qt::green);
    dialog->children = {child, child};
    dialog->show();
    EXPECT_EQ(child->renders, 2);

    // This child was never registered: its listener ends up null and the list is left alone.
    dialog->UnregisterTranslucentWnd(other);
    EXPECT_EQ(other->GetRenderListener(), nullptr);
    dialog->UpdateView();
    EXPECT_EQ(child->renders, 4);

    dialog->UnregisterTranslucentWnd(child);
    // The listener is cleared with the first removal although one entry remains, so the child is
    // still drawn but has no listener to ask for a composition.
    EXPECT_EQ(child->GetRenderListener(), nullptr);
    dialog->UpdateView();
    EXPECT_EQ(child->renders, 5);

    dialog->UnregisterTranslucentWnd(child);
    dialog->UpdateView();
    EXPECT_EQ(child->renders, 5);
    EXPECT_EQ(ViewPixel(*dialog, 3, 3), QColor(Qt::red));
}

TEST(TranslucentDialogTest, AChildDestroyedWhileRegisteredIsSkipped)
{
    auto dialog = MakeDialog();
    auto* child = new SolidChild(dialog.get(), QRect(2, 2, 4, 4), Qt::blue);
    dialog->children = {child};
    dialog->show();
    // Deleted without being unregistered, so the dialog itself has to find out that this entry is
    // gone before it draws.
    delete child;
    dialog->UpdateView();
    EXPECT_EQ(ViewPixel(*dialog, 3, 3), QColor(Qt::red));
}

TEST(TranslucentDialogTest, APressOutsideTheChildrenDragsTheWindowWhenDragIsOn)
{
    struct Case
    {
        bool dragEnabled;
        bool onChild;
        bool moves;
    };
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        auto dialog = MakeDialog();
        auto* child = new SolidChild(dialog.get(), QRect(2, 2, 6, 6), Qt::blue);
        dialog->children = {child};
        dialog->SetEnableDrag(c.dragEnabled);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

        if (c.onChild)
            QTest::mousePress(child, Qt::LeftButton, {}, QPoint(2, 2));
        else
            QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(12, 12));
        // The offscreen platform has no system move, so the window follows the mouse.
        SendMove(dialog.get(), QPoint(27, 19), Qt::LeftButton);
        // With the window at (10, 20), the press at (12, 12) is global (22, 32) and the move to
        // (27, 19) is global (37, 39). The difference of (15, 7) takes the window to (25, 27).
        const QPoint expected = c.moves ? QPoint(25, 27) : QPoint(10, 20);
        EXPECT_EQ(dialog->pos(), expected) << c.dragEnabled << c.onChild;

        QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(27, 19));
        // This move still reports the left button as held, so the drag has to be ended by the
        // release and not by the button state of a move.
        SendMove(dialog.get(), QPoint(5, 5), Qt::LeftButton);
        EXPECT_EQ(dialog->pos(), expected) << "no drag after the release";
    }
}

// The cursor has precedence over centring, and both override the earlier move(). With the cursor
// at (300, 200) a 40 x 30 window goes to (280, 185), which puts its middle under the cursor. The
// position (10, 20) survives only when neither is asked for.
TEST(TranslucentDialogTest, PlacementKeepsTheTemplatePositionOrCentresOnTheWorkAreaOrTheCursor)
{
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(300, 200);
    ASSERT_EQ(QCursor::pos(), QPoint(300, 200));
    struct Case
    {
        bool centred;
        int onCursor;
        QPoint expected;
    };
    const Case cases[] = {
        {false, 0, QPoint(10, 20)},
        {true, 0, QPoint(workArea.left() + (workArea.width() - kWidth) / 2,
                         workArea.top() + (workArea.height() - kHeight) / 2)},
        {false, 1, QPoint(300 - kWidth / 2, 200 - kHeight / 2)},
        {true, 1, QPoint(300 - kWidth / 2, 200 - kHeight / 2)},
    };
    CKyImage picture;
    picture.CreateFromHBITMAP(HalfPicture(), 1);
    for (const Case& c : cases) {
        Dialog dialog(8007u);
        dialog.SetImage(&picture, c.onCursor);
        dialog.SetCenterAligned(c.centred);
        dialog.move(10, 20);
        dialog.show();
        EXPECT_EQ(dialog.pos(), c.expected) << c.centred << c.onCursor;
        EXPECT_EQ(dialog.size(), QSize(kWidth, kHeight));
    }
}

TEST(TranslucentDialogTest, SetImageTakesTheAlphaOfAValidImageAndKeepsThePictureOtherwise)
{
    Dialog dialog(8007u);
    // Without a picture the dialog shows and composes nothing.
    dialog.UpdateView();
    dialog.show();
    EXPECT_TRUE(dialog.GetViewImage().isNull());
    dialog.hide();

    CKyImage picture;
    ASSERT_TRUE(picture.CreateFromHBITMAP(HalfPicture(), 1));
    ASSERT_TRUE(picture.AlphaIsValid());
    dialog.SetImage(&picture, 0);
    ASSERT_EQ(dialog.GetImage().size(), QSize(kWidth, kHeight));
    EXPECT_EQ(dialog.GetImage().pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(dialog.GetImage().pixelColor(30, 1).alpha(), 0);

    CKyImage empty;
    // Neither an image without pixels nor a null pointer may replace the picture set before.
    dialog.SetImage(&empty, 0);
    dialog.SetImage(nullptr, 0);
    EXPECT_EQ(dialog.GetImage().size(), QSize(kWidth, kHeight));
    EXPECT_EQ(dialog.GetImage().pixelColor(1, 1), QColor(Qt::red));

    dialog.UpdateView();
    EXPECT_EQ(dialog.GetViewImage().size(), QSize(kWidth, kHeight));
    // The window takes the size of what it shows.
    EXPECT_EQ(dialog.size(), QSize(kWidth, kHeight));
}

TEST(TranslucentDialogTest, PicturesComeFromFilesAndLanguageLibraries)
{
    auto fromFile = MakeDialog();
    EXPECT_EQ(fromFile->GetImage().size(), QSize(kWidth, kHeight));

    const std::wstring missing = (KyTest::MakeTemporaryFolder("translucent-missing") / "none.png").wstring();
    Dialog fromMissing(8007u, missing.c_str());
    EXPECT_TRUE(fromMissing.GetImage().isNull());
    fromMissing.UpdateView();
    EXPECT_TRUE(fromMissing.GetViewImage().isNull());

    // The picture that id 8143 selects in that folder. The dialog holds its picture as
    // premultiplied ARGB, and QImage's comparison takes the format into account, so the expected
    // one is converted first.
    const QImage expected(":/Engine/Builtin/8143.png");
    ASSERT_FALSE(expected.isNull());
    Dialog fromResource(8007u, 8143u, L"PNG", QStringLiteral(":/Engine/Builtin"));
    EXPECT_EQ(fromResource.GetImage(), expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    Dialog fromNoResource(8007u, 1u, L"PNG", QStringLiteral(":/Engine/Builtin"));
    EXPECT_TRUE(fromNoResource.GetImage().isNull());
}

// The companion is a child widget laid over the whole dialog, with its mask reduced to its button.
// That button covers x 22 to 36 and y 5 to 14, on the transparent half, so its area must also be
// in the dialog's own mask or a press there would go through the window. At (5, 25) the companion
// is cut away and childAt() finds nothing.
TEST(TranslucentDialogTest, TheCompanionCoversTheDialogAndTakesTheMouseOnlyOnItsControls)
{
    auto dialog = MakeDialog();
    // QPointer turns null when its object is deleted, which lets the last check see that the
    // companion has gone.
    QPointer<QPushButton> button;
    QPointer<CStandardDialog> companion;
    dialog->makeCompanion = [&](CTranslucentDialog* parent) {
        auto* made = new CStandardDialog(8008u, 0xFF00FF, parent);
        button = new QPushButton(QStringLiteral("OK"), made);
        button->setGeometry(22, 5, 15, 10);
        companion = made;
        return made;
    };
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(companion);
    EXPECT_EQ(dialog->GetStandardDialog(), companion.data());
    EXPECT_FALSE(companion->isWindow());
    EXPECT_TRUE(companion->isVisible());
    EXPECT_EQ(companion->geometry(), QRect(0, 0, kWidth, kHeight));
    EXPECT_EQ(companion->mask(), QRegion(22, 5, 15, 10));

    // The control stays reachable over transparent pixels; elsewhere the
    // press reaches the dialog.
    EXPECT_TRUE(dialog->mask().contains(QPoint(30, 8)));
    EXPECT_FALSE(dialog->mask().contains(QPoint(30, 25)));
    EXPECT_EQ(dialog->childAt(QPoint(30, 8)), button.data());
    EXPECT_EQ(dialog->childAt(QPoint(5, 25)), nullptr);

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    dialog.reset();
    EXPECT_FALSE(companion) << "the companion goes with its dialog";
}

// Four ways of ending must hide the dialog before the companion emits finished. The companion's
// result is Accepted for OnOK, the given 5 for EndDialog, and Rejected for OnCancel and Escape.
TEST(TranslucentDialogTest, EndingTheCompanionClosesTheDialogFirst)
{
    enum class End { ok, cancel, endDialog, escape };
    for (const End end : {End::ok, End::cancel, End::endDialog, End::escape}) {
        auto dialog = MakeDialog();
        CStandardDialog* companion = ShownWithEmptyCompanion(*dialog);
        ASSERT_NE(companion, nullptr);
        // Starts as true, so the check also fails if finished is never emitted.
        bool dialogVisibleWhenCompanionFinished = true;
        QObject::connect(companion, &QDialog::finished,
                         [&] { dialogVisibleWhenCompanionFinished = dialog->isVisible(); });
        switch (end) {
        case End::ok: companion->OnOK(); break;
        case End::cancel: companion->OnCancel(); break;
        case End::endDialog: companion->EndDialog(5); break;
        case End::escape: QTest::keyClick(companion, Qt::Key_Escape); break;
        }
        EXPECT_FALSE(dialog->isVisible()) << int(end);
        EXPECT_FALSE(dialogVisibleWhenCompanionFinished) << int(end);
        const int expected = end == End::ok ? QDialog::Accepted : end == End::endDialog ? 5 : QDialog::Rejected;
        EXPECT_EQ(companion->result(), expected) << int(end);
    }
}

// For setMask an empty region means no mask, so a companion without controls can't be cut away
// like one with a button. It is transparent for mouse events instead, which childAt() also
// respects. The point (30, 8) now lies outside the dialog's mask, as no control covers it.
TEST(TranslucentDialogTest, ACompanionWithoutControlsLetsEveryPressThrough)
{
    auto dialog = MakeDialog();
    CStandardDialog* companion = ShownWithEmptyCompanion(*dialog);
    ASSERT_NE(companion, nullptr);
    EXPECT_TRUE(companion->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(dialog->childAt(QPoint(5, 5)), nullptr);
    EXPECT_FALSE(dialog->mask().contains(QPoint(30, 8)));
}

TEST(TranslucentDialogTest, TheDisabledFlagFollowsTheWidgetAndPreSubclassTakesBothFlags)
{
    auto dialog = MakeDialog();
    auto* child = new SolidChild(dialog.get(), QRect(2, 2, 4, 4), Qt::blue);
    dialog->children = {child};
    dialog->show();
    EXPECT_FALSE(child->IsDisabled());
    child->setEnabled(false);
    EXPECT_TRUE(child->IsDisabled());
    EXPECT_EQ(child->updates, 1);
    // Qt reports no enabled change when the state stays the same, so the child isn't updated
    // again.
    child->setEnabled(false);
    EXPECT_EQ(child->updates, 1);
    child->setEnabled(true);
    EXPECT_FALSE(child->IsDisabled());
    EXPECT_EQ(child->updates, 2);

    // Created without a dialog. It is disabled and hidden as a widget first, to show that
    // PreSubclassWindow takes both states over into the kit's flags; hide() on its own leaves the
    // flag alone.
    SolidChild loose(nullptr, QRect(0, 0, 4, 4), Qt::blue);
    loose.setEnabled(false);
    loose.hide();
    loose.PreSubclassWindow();
    EXPECT_TRUE(loose.IsDisabled());
    EXPECT_FALSE(loose.IsVisible());
}

TEST(TranslucentDialogTest, AModalRunMakesTheWindowOnceAndEndsWithTheDialogsResult)
{
    auto dialog = MakeDialog();
    auto* child = new SolidChild(dialog.get(), QRect(2, 2, 4, 4), Qt::blue);
    dialog->children = {child};
    bool shapedWhileRunning = false;
    // A zero timer fires once exec() runs its event loop, when the dialog is already shown and
    // shaped. With the dialog as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog.get(), [&] {
        shapedWhileRunning = dialog->isVisible() && dialog->mask().contains(QPoint(1, 1)) &&
                             !dialog->mask().contains(QPoint(30, 20));
        dialog->accept();
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_TRUE(shapedWhileRunning);
    EXPECT_EQ(dialog->initialisations, 1);
    EXPECT_EQ(child->renders, 1);

    // The second run must reuse the window made by the first, so the initialisation count stays at
    // 1.
    QTimer::singleShot(0, dialog.get(), [&] { dialog->reject(); });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(dialog->initialisations, 1);
}
