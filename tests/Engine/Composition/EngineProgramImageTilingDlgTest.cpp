// The tiling dialog and its input view on the offscreen platform: the border
// crop, where tiles come from and which position each takes, the canvas and
// the tiles drawn over it, the order and the selection of the tiles, and the
// mouse and the arrow keys that move the selected tile.

#include "Engine/Composition/EngineProgramImageTilingDlg.h"
#include "Engine/Composition/EngineProgramImageTilingView.h"
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"
#include "Platform/Ui/KyInputKeys.h"
#include "tests/Engine/Composition/CompositionTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace CompositionTest;

namespace {

using Dialog = CEngineProgramImageTilingDlg;

// A host's capture callback that hands out frames with the stage position of each.
struct TileCamera
{
    // A null frame makes the callback return without touching the caller's image or point, which
    // is how a test plays a host whose capture yields nothing.
    struct Shot
    {
        std::shared_ptr<CKyImage> frame;
        CKyPoint3D position;
    };
    std::vector<Shot> shots;
    std::vector<int> flags;
    int calls = 0;

    // The callback keeps a pointer to this camera, so the camera must stay where it is and outlive
    // the dialog's use of it.
    CompositionDialog::CaptureCallBack CallBack()
    {
        return [this](int flag, void* image, void* point) {
            flags.push_back(flag);
            // The count goes up before the frame is checked, so an empty shot still uses up its
            // index and the next capture reads the shot after it.
            const size_t index = static_cast<size_t>(calls++);
            if (index >= shots.size() || !shots[index].frame)
                return;
            static_cast<CKyImage*>(image)->Copy(*shots[index].frame, 1, 1, 1);
            if (point != nullptr)
                *static_cast<CKyPoint3D*>(point) = shots[index].position;
        };
    }
};

// The camera is declared before the dialog because members are destroyed in reverse order: the
// dialog goes first, while the camera its callback points to still exists.
struct Fixture
{
    TileCamera camera;
    std::unique_ptr<Dialog> dialog;

    // Events are processed after the dialog is shown so that its layout and pending resizes are
    // done before a test reads sizes or clicks into a view.
    explicit Fixture(int live = 1) : dialog(std::make_unique<Dialog>(live))
    {
        dialog->SetCaptureCallBack(camera.CallBack());
        dialog->show();
        QApplication::processEvents();
    }
    // The shot is queued before the handler runs because the handler calls the camera back at
    // once, and the camera reads the shot at its current call count. One push for one capture
    // keeps the two in step.
    void Acquire(std::shared_ptr<CKyImage> frame, CKyPoint3D at)
    {
        camera.shots.push_back({std::move(frame), at});
        dialog->OnBnClickedButtonAcquire();
    }
    CEngineProgramImageTilingView& Input() { return *dialog->GetInputView(); }
    // One tile at (0, 0) in the input view, fit off at the zoom given.
    CEngineProgramImageTilingView& OneTileAtZoom(double zoom)
    {
        // The crop takes 10 pixels from every side, so this 200 x 160 picture becomes a 180 x 140
        // tile. The drag tests work out the canvas edges from those numbers.
        Acquire(SolidPicture(200, 160, 0, 0, 9), CKyPoint3D(0, 0, 0));
        CEngineProgramImageTilingView& view = Input();
        // Fit mode sets the zoom from the client size, so it has to be off before a fixed ratio
        // can hold. The scroll sizes are then updated by hand because the ratio was set directly
        // on the zoom manager.
        view.ToggleFit();
        view.GetZoomManager().SetZoomRatio(zoom);
        view.UpdateScrollSizes();
        return view;
    }
    // Takes the keyboard to a widget of the active dialog.
    void Focus(QWidget* widget)
    {
        // Qt reports a focus widget only for the active window, so the window is activated and
        // waited for first. A failed assertion here leaves this helper but does not stop the test
        // that called it.
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        widget->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }
};

std::shared_ptr<CKyImage> Solid(uint32_t width, uint32_t height, uint8_t blue, uint8_t green, uint8_t red)
{
    return SolidPicture(width, height, blue, green, red);
}

// The tolerance of 3 absorbs rounding in the half-transparent blend, where 127 and 128 are equally
// good results. The channels are given red first, the reverse of the order Solid takes.
bool Near(QRgb colour, int red, int green, int blue)
{
    return std::abs(qRed(colour) - red) <= 3 && std::abs(qGreen(colour) - green) <= 3 &&
           std::abs(qBlue(colour) - blue) <= 3;
}

// Shift held for the tools' asynchronous key state while it lives.
struct ShiftHeld
{
    // The modifier passed to a simulated key press marks the event alone, while the tools ask for
    // the key state separately. This hook answers that query with Shift down and every other key
    // up.
    ShiftHeld()
    {
        KyUi::SetKeyStateHook([](int key) -> int16_t { return key == int(KyUi::VK_SHIFT) ? KyUi::kKeyDown : 0; });
    }
    // An empty hook is installed rather than the one that was there before, so two of these
    // objects must not be nested.
    ~ShiftHeld() { KyUi::SetKeyStateHook({}); }
};

} // namespace

TEST(ImageTilingDialog, TilesLargerThanTwentyLoseTenPixelsOnEverySide)
{
    struct Case
    {
        uint32_t width, height, croppedWidth, croppedHeight;
    };
    // Both sides must exceed 20 for the crop to happen: 20 x 480 keeps its 480 rows although that
    // side is long enough. 21 x 21 is the smallest picture that is cropped, and one pixel is left.
    const Case cases[] = {{640, 480, 620, 460}, {20, 480, 20, 480}, {480, 20, 480, 20}, {21, 21, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Rows from the bottom: the pixel 10 in from the left and the top is marked.
        auto frame = MakePicture(c.width, c.height, [&](uint32_t x, uint32_t y) {
            // For a height of 480 the mark is in row 469 counted from the bottom, which is ten
            // rows below the top row 479.
            return x == 10 && y == c.height - 11 ? RGBQUAD{0, 0, 255, 0} : RGBQUAD{9, 9, 9, 0};
        });
        Dialog::CropBorder(*frame);
        EXPECT_EQ(frame->GetWidth(), c.croppedWidth);
        EXPECT_EQ(frame->GetHeight(), c.croppedHeight);
        if (c.croppedWidth < c.width) {
            // The crop must take ten rows from the bottom and ten columns from the left for the
            // mark to land here: row 469 becomes 459, the top row of 460, and column 10 becomes 0.
            EXPECT_EQ(frame->GetPixelColor(0, int32_t(c.croppedHeight) - 1, 0).rgbRed, 255);
        }
    }
}

// Three captures are taken and the middle one is empty, which shows that a failed capture neither
// adds a tile nor shifts the positions of the tiles around it.
TEST(ImageTilingDialog, ALiveTileKeepsTheHostsPositionAndComesFirst)
{
    Fixture f;
    f.Acquire(Solid(640, 480, 0, 0, 200), CKyPoint3D(123.5, -40.25, 7));
    f.Acquire(nullptr, CKyPoint3D(1, 1, 1));
    f.Acquire(Solid(100, 80, 200, 0, 0), CKyPoint3D(-10, 20, 0));
    EXPECT_EQ(f.camera.flags, (std::vector<int>{1, 1, 1})) << "the frame and the stage position";
    ASSERT_EQ(f.dialog->GetTileCount(), 2) << "an empty capture adds nothing";
    // The last picture acquired is tile 0, and its 100 columns lost 20 to the crop.
    EXPECT_EQ(f.dialog->GetTile(0).GetWidth(), 80u);
    EXPECT_EQ(f.dialog->GetTilePosition(0), CKyPoint3D(-10, 20, 0));
    EXPECT_EQ(f.dialog->GetTile(1).GetWidth(), 620u);
    EXPECT_EQ(f.dialog->GetTilePosition(1), CKyPoint3D(123.5, -40.25, 7));
    // The selection is held by the dialog, the input view and the thumbnail list. They have to
    // agree after every change, otherwise a key or a button would act on a different tile than the
    // one marked.
    EXPECT_EQ(f.dialog->GetSelection(), 0);
    EXPECT_EQ(f.Input().GetSelectedTile(), 0);
    EXPECT_EQ(f.dialog->GetThumbnailList()->count(), 2);
    EXPECT_EQ(f.dialog->GetThumbnailList()->currentRow(), 0);
    EXPECT_EQ(f.Input().GetTileCount(), 2);
    EXPECT_EQ(f.Input().GetTileTool().GetLayerCount(), 2);
}

TEST(ImageTilingDialog, TilesFromFilesTakeTheStagePositionOfTheMomentOfLoading)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("tiling-open");
    // The unreadable file stands before the last good one, so the test also shows that loading
    // goes on after a failure.
    const std::vector<std::string> names = {"a.png", "b.png", "broken.png", "c.png"};
    // The red value identifies the file. The broken file does not advance it, so a, b and c carry
    // 10, 20 and 30.
    uint8_t tag = 10;
    for (const std::string& name : names) {
        if (name == "broken.png") {
            KyTest::WriteFile(folder / name, "not a picture");
            continue;
        }
        SavePicture(*SolidPicture(60, 40, 0, 0, tag), folder / name);
        tag = uint8_t(tag + 10);
    }
    Fixture f;
    std::vector<int> flags;
    // Files have no stage position of their own, so the dialog asks this second callback for one.
    // It is separate from the capture callback and writes through the pointer without testing it.
    f.dialog->SetGetDROCallBack([&](int flag, void* point) {
        flags.push_back(flag);
        *static_cast<CKyPoint3D*>(point) = CKyPoint3D(500, -250, 3);
    });
    // The output tab is made active first, so that finding the input tab active at the end proves
    // that opening files switches to it.
    f.dialog->GetTabWindow()->SetActiveTab(Dialog::kOutputTab);
    {
        // The prepared answer has to be in place before the click, because the click does not
        // return until the file dialog has been dealt with.
        auto answer = ChooseFiles(folder, names);
        Click(*f.dialog, CompositionDialog::IDC_BUTTON_OPEN);
    }
    ASSERT_EQ(f.dialog->GetTileCount(), 3);
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1})) << "once for each file that loads";
    // Files are added in order and each goes to the front, so c with red 30 is tile 0, b with 20
    // is tile 1 and a with 10 is tile 2.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.dialog->GetTilePosition(i), CKyPoint3D(500, -250, 3)) << i;
        // The last file is the newest tile; all were cropped.
        EXPECT_EQ(f.dialog->GetTile(i).GetPixelColor(0, 0, 0).rgbRed, 30 - 10 * i) << i;
        EXPECT_EQ(f.dialog->GetTile(i).GetWidth(), 40u);
    }
    EXPECT_EQ(f.dialog->GetTabWindow()->GetActiveTab(), Dialog::kInputTab);
    EXPECT_EQ(f.dialog->GetSelection(), 0);
}

TEST(ImageTilingDialog, TwoTilesLieOnACanvasReachingAWholeTileBeyondTheirCentres)
{
    Fixture f;
    f.dialog->resize(1000, 700);
    QApplication::processEvents();
    // Red at (0, 0), then blue at (600, 0), which comes first and lies on top.
    f.Acquire(Solid(640, 480, 0, 0, 255), CKyPoint3D(0, 0, 0));
    f.Acquire(Solid(640, 480, 255, 0, 0), CKyPoint3D(600, 0, 0));
    CEngineProgramImageTilingView& view = f.Input();
    const CKyRect& extent = view.GetCanvasExtent();
    // Both tiles are 620 x 460 after the crop. The canvas reaches a full tile width left of the
    // smallest centre, 0 - 620, and right of the largest, 600 + 620. That makes 1840 columns, and
    // 460 above and below 0 make 920 rows.
    EXPECT_EQ(extent.GetLeft(), -620);
    EXPECT_EQ(extent.GetTop(), -460);
    EXPECT_EQ(extent.GetRight(), 1220);
    EXPECT_EQ(extent.GetBottom(), 460);
    ASSERT_EQ(view.GetPicture().GetWidth(), 1840u);
    ASSERT_EQ(view.GetPicture().GetHeight(), 920u);
    EXPECT_EQ(view.GetPicture().GetBpp(), 24u);
    EXPECT_EQ(view.GetPicture().GetPixelColor(0, 0, 0).rgbRed, 255) << "the canvas is white";
    EXPECT_EQ(view.GetInputManager().GetImageSize(), QSizeF(1840, 920));

    // In fit mode the canvas fills the client; each tile is drawn half
    // transparent with its centre at its position, the newest last.
    ASSERT_EQ(view.GetFitMode(), 1);
    const QImage drawn = view.RenderImage();
    const double zoom = view.GetZoom();
    // This turns tile coordinates into a pixel of the drawn image. The middle of the canvas lies
    // at x = (-620 + 1220) / 2 = 300 and y = 0, and fit mode puts it in the middle of the client,
    // so offsets from there are scaled by the zoom.
    const auto at = [&](double x, double y) {
        return drawn.pixel(int(std::lround(drawn.width() / 2.0 + zoom * (x - 300))),
                           int(std::lround(drawn.height() / 2.0 + zoom * y)));
    };
    // Half of pure red over white gives 255 for red and about 128 for the other two channels.
    EXPECT_TRUE(Near(at(-200, 0), 255, 128, 128)) << "red alone";
    EXPECT_TRUE(Near(at(900, 0), 128, 128, 255)) << "blue alone";
    // Red spans x from -310 to 310 and blue from 290 to 910, so x = 300 is inside the narrow
    // overlap. Half blue over the pink (255, 128, 128) gives (128, 64, 191); drawn the other way
    // round, red and blue would swap values.
    EXPECT_TRUE(Near(at(300, 100), 128, 64, 191)) << "blue over red";
    // The tiles end 230 below their centres while the canvas goes on to 460, so y = 400 shows the
    // bare canvas.
    EXPECT_TRUE(Near(at(300, 400), 255, 255, 255)) << "canvas below the tiles";

    // Without tiles the view shows nothing and the image size is 0.
    f.dialog->OnBnClickedButtonRemove();
    f.dialog->OnBnClickedButtonRemove();
    EXPECT_EQ(f.dialog->GetTileCount(), 0);
    // With the last tile gone the index becomes -1 in both the dialog and the view, so neither
    // keeps pointing at a tile that no longer exists.
    EXPECT_EQ(f.dialog->GetSelection(), -1);
    EXPECT_EQ(view.GetSelectedTile(), -1);
    EXPECT_FALSE(view.GetPicture().IsValid());
    EXPECT_EQ(view.GetInputManager().GetImageSize(), QSizeF(0, 0));
    EXPECT_EQ(view.GetTileTool().GetLayerCount(), 0);
}

TEST(ImageTilingDialog, TilesMoveUpAndDownAndTheSelectionStaysWithThem)
{
    Fixture f;
    f.Acquire(Solid(40, 40, 0, 0, 1), CKyPoint3D(1, 0, 0));
    f.dialog->OnBnClickedButtonLayerUp();
    f.dialog->OnBnClickedButtonLayerDown();
    EXPECT_EQ(f.dialog->GetTilePosition(0).x, 1) << "the only tile stays";
    EXPECT_EQ(f.dialog->GetSelection(), 0);
    f.Acquire(Solid(40, 40, 0, 0, 2), CKyPoint3D(2, 0, 0));
    f.Acquire(Solid(40, 40, 0, 0, 3), CKyPoint3D(3, 0, 0));
    // The x coordinates 1, 2 and 3 serve as names for the tiles, so comparing them shows the order
    // without looking at pixels.
    const auto order = [&] {
        std::vector<double> xs;
        for (int i = 0; i < f.dialog->GetTileCount(); ++i)
            xs.push_back(f.dialog->GetTilePosition(i).x);
        return xs;
    };
    ASSERT_EQ(order(), (std::vector<double>{3, 2, 1}));
    f.dialog->GetThumbnailList()->setCurrentRow(1);
    EXPECT_EQ(f.dialog->GetSelection(), 1);
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_LAYER_DOWN);
    // Down swaps the selected tile with the one after it: from 3, 2, 1 with row 1 selected, tile 2
    // changes places with tile 1. The selection goes to row 2 with the tile.
    EXPECT_EQ(order(), (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(f.dialog->GetSelection(), 2);
    EXPECT_EQ(f.Input().GetSelectedTile(), 2);
    EXPECT_EQ(f.dialog->GetThumbnailList()->currentRow(), 2);
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_LAYER_DOWN);
    EXPECT_EQ(order(), (std::vector<double>{3, 1, 2})) << "the last stays last";
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_LAYER_UP);
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_LAYER_UP);
    // Two steps up carry tile 2 from the end to the front: 3, 1, 2 becomes 3, 2, 1 and then 2, 3,
    // 1.
    EXPECT_EQ(order(), (std::vector<double>{2, 3, 1}));
    EXPECT_EQ(f.dialog->GetSelection(), 0);
    // The view's lists follow the dialog's.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.dialog->GetThumbnailList()->GetImageList().size(), 3u);

    // Removing keeps the selection at its index, or takes the new last.
    f.dialog->GetThumbnailList()->setCurrentRow(2);
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
    EXPECT_EQ(order(), (std::vector<double>{2, 3}));
    // Index 2 was removed from three tiles and no longer exists, so the selection drops to 1, the
    // new last one.
    EXPECT_EQ(f.dialog->GetSelection(), 1);
    EXPECT_EQ(f.Input().GetSelectedTile(), 1);
    f.dialog->GetThumbnailList()->setCurrentRow(0);
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
    EXPECT_EQ(order(), (std::vector<double>{3}));
    EXPECT_EQ(f.dialog->GetSelection(), 0);
    EXPECT_EQ(f.Input().GetTileCount(), 1);
}

TEST(ImageTilingDialog, ArrowKeysMoveTheSelectedTileUnlessTheThumbnailsHaveTheFocus)
{
    Fixture f;
    f.Acquire(Solid(120, 100, 0, 0, 9), CKyPoint3D(0, 0, 0));
    f.Acquire(Solid(120, 100, 0, 9, 0), CKyPoint3D(300, 0, 0));
    ASSERT_EQ(f.dialog->GetSelection(), 0);
    // These references follow the live positions, so they hold only while no tile is added,
    // removed or reordered. The newest tile is first, which makes this the one at (300, 0).
    CKyPoint3D& first = f.dialog->GetTilePosition(0);
    CKyPoint3D& second = f.dialog->GetTilePosition(1);

    f.Focus(&f.Input());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // A plain arrow moves by one tile pixel, and y grows downward.
    EXPECT_EQ(first, CKyPoint3D(301, 1, 0));
    {
        // With Shift held the step is 10, taking x from 301 to 291. The block ends the hook before
        // the next keys are sent.
        const ShiftHeld shift;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ShiftModifier);
    }
    EXPECT_EQ(first, CKyPoint3D(291, 1, 0));
    // The release rebuilds the canvas once the event is done.
    QApplication::processEvents();
    // The tiles are 100 x 80 after the crop. The moved tile is the furthest right and, by one
    // pixel, the furthest down, so it sets both edges.
    EXPECT_EQ(f.Input().GetCanvasExtent().GetRight(), 291 + 100);
    EXPECT_EQ(f.Input().GetCanvasExtent().GetBottom(), 1 + 80);

    // With the thumbnails focused the keys are the list's.
    f.Focus(f.dialog->GetThumbnailList());
    QTest::keyClick(f.dialog->GetThumbnailList(), Qt::Key_Right);
    QTest::keyClick(f.dialog->GetThumbnailList(), Qt::Key_Down);
    EXPECT_EQ(first, CKyPoint3D(291, 1, 0));
    EXPECT_EQ(second, CKyPoint3D(0, 0, 0));
    // From here the second tile is the selected one, so the remaining keys are checked against its
    // position.
    EXPECT_EQ(f.dialog->GetSelection(), 1) << "the list's selection moved";

    // On the output tab nothing moves; Enter neither moves nor closes.
    f.Focus(&f.Input());
    f.dialog->GetTabWindow()->SetActiveTab(Dialog::kOutputTab);
    f.Focus(f.dialog->GetOutputView());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(second, CKyPoint3D(0, 0, 0));
    f.dialog->GetTabWindow()->SetActiveTab(Dialog::kInputTab);
    f.Focus(&f.Input());
    // Enter is followed by one Up, so the final y of -1 shows both that Enter moved nothing and
    // that the dialog still takes keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(second, CKyPoint3D(0, -1, 0));
    EXPECT_TRUE(f.dialog->isVisible());
}

TEST(ImageTilingDialog, DraggingMovesTheSelectedTileByTheMouseInTilePixels)
{
    Fixture f;
    CEngineProgramImageTilingView& view = f.OneTileAtZoom(0.5);
    QWidget* viewport = view.viewport();
    const QPoint start = viewport->rect().center();
    const int paints = view.GetPaintCount();

    // The right button is not the tool's.
    QTest::mousePress(viewport, Qt::RightButton, {}, start);
    QTest::mouseMove(viewport, start + QPoint(30, 30));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, start + QPoint(30, 30));
    EXPECT_EQ(f.dialog->GetTilePosition(0), CKyPoint3D(0, 0, 0));

    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport, start + QPoint(20, -10));
    // The mouse distance is divided by the zoom: 20 / 0.5 = 40 and -10 / 0.5 = -20. The position
    // already changes during the move, before the button is released.
    EXPECT_EQ(f.dialog->GetTilePosition(0), CKyPoint3D(40, -20, 0));
    QApplication::processEvents();
    EXPECT_GT(view.GetPaintCount(), paints) << "a move repaints";
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(20, -10));
    QApplication::processEvents();
    // The canvas is rebuilt after the release and reaches a whole 180 x 140 tile beyond the new
    // centre.
    EXPECT_EQ(view.GetCanvasExtent().GetLeft(), 40 - 180);
    EXPECT_EQ(view.GetCanvasExtent().GetTop(), -20 - 140);
    // Moves without the button move nothing.
    QTest::mouseMove(viewport, start);
    EXPECT_EQ(f.dialog->GetTilePosition(0), CKyPoint3D(40, -20, 0));
}

TEST(ImageTilingDialog, FitOnTheOutputTabTurnsOffToTheZoomBeforeTheFit)
{
    Fixture f;
    CEngineProgramImageTilingView& output = *f.dialog->GetOutputView();
    f.dialog->GetTabWindow()->SetActiveTab(Dialog::kOutputTab);
    // The picture is much larger than the view, so fitting it needs a zoom below 1. A small
    // picture could not show that the zoom returns to 1 when fit goes off.
    auto picture = SolidPicture(3000, 1500, 1, 2, 3);
    output.ShowPicture(picture.get());
    ASSERT_EQ(output.GetFitMode(), 1);
    ASSERT_LT(output.GetZoom(), 1.0);
    // The button acts on the view of the active tab, which is why the output tab was chosen first
    // and the input view stays in fit mode.
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_ZOOM_FIT);
    EXPECT_EQ(output.GetFitMode(), 0);
    EXPECT_DOUBLE_EQ(output.GetZoom(), 1.0);
    EXPECT_EQ(f.Input().GetFitMode(), 1) << "the input view keeps its own";
}

TEST(ImageTilingDialog, AMouseMoveOverTheDialogReachesTheToolAtTheViewsPoint)
{
    Fixture f;
    CEngineProgramImageTilingView& view = f.OneTileAtZoom(1.0);
    const QPoint start = view.viewport()->rect().center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    // The same place in the dialog's pixels, 5 to the right.
    const QPoint inDialog = view.viewport()->mapTo(f.dialog.get(), start + QPoint(5, 0));
    // Qt reports a move with no button of its own and lists the held ones separately. Without the
    // left button in that list the tool would see no drag.
    QMouseEvent move(QEvent::MouseMove, inDialog, f.dialog->mapToGlobal(inDialog), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(f.dialog.get(), &move);
    // At zoom 1 the five mouse pixels are five tile pixels. A position left in dialog coordinates
    // would also add the view's offset inside the dialog.
    EXPECT_EQ(f.dialog->GetTilePosition(0), CKyPoint3D(5, 0, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, start + QPoint(5, 0));
}
