// The tiling dialog's combination on its worker thread: tiles cut from a
// known picture joined again with their positions refined and handed back to
// the GUI thread, the message without tiles, the controls and the tile moves
// while it runs, and every way of closing the dialog while it runs.

#include "Engine/Composition/EngineProgramImageTilingDlg.h"
#include "Engine/Composition/EngineProgramImageTilingView.h"
#include "Engine/Composition/TileCombination.h"
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "tests/Engine/Composition/CompositionTestSupport.h"
#include "tests/Engine/Composition/TilingTestSupport.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace CompositionTest;

namespace {

using Dialog = CEngineProgramImageTilingDlg;

// This dialog can hold its combination at a gate on the worker thread, so a test decides how long
// the work lasts and can look at the dialog meanwhile.
class GatedDialog : public Dialog
{
public:
    using Dialog::Dialog;
    // The thread is stopped here rather than left to the base destructor, because by then the gate
    // and the counters, which the worker still uses, would already be destroyed.
    ~GatedDialog() override { StopCombineThread(); }

    Gate gate;
    // This is a plain bool read on the worker, so it must be set before the combination starts.
    // The results written by the worker are atomic because the GUI thread reads them.
    bool gated = true;
    std::atomic<bool> gateTimedOut{false};
    std::atomic<bool> offTheGuiThread{false};
    std::atomic<int> combinations{0};

protected:
    int CombineTiles(const std::vector<CKyImage*>& tiles, std::vector<CKyPoint3D>& positions) override
    {
        // A wait that fails is recorded and the work goes on, so a test that forgets to open the
        // gate ends with a failed check instead of hanging.
        if (gated && !gate.Wait())
            gateTimedOut = true;
        offTheGuiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        ++combinations;
        return Dialog::CombineTiles(tiles, positions);
    }
};

// The tiles of a source, acquired with the positions given.
struct TileCamera
{
    std::vector<std::shared_ptr<CKyImage>> frames;
    std::vector<CKyPoint3D> positions;
    int calls = 0;

    CompositionDialog::CaptureCallBack CallBack()
    {
        // Past the last frame the image stays as it was, which the dialog takes as an empty
        // capture. Frames and positions are read by the same index and must be equally long.
        return [this](int, void* image, void* point) {
            const size_t index = static_cast<size_t>(calls++);
            if (index >= frames.size())
                return;
            static_cast<CKyImage*>(image)->Copy(*frames[index], 1, 1, 1);
            *static_cast<CKyPoint3D*>(point) = positions[index];
        };
    }
};

template <class D = GatedDialog>
struct Fixture
{
    TileCamera camera;
    std::unique_ptr<D> dialog;

    explicit Fixture(int live = 1) : dialog(std::make_unique<D>(live))
    {
        dialog->SetCaptureCallBack(camera.CallBack());
        dialog->show();
        QApplication::processEvents();
    }
    // A frame whose tile (after the border crop) is the source's from (left, top).
    void Add(CKyImage& source, int left, int top, int width, int height, CKyPoint3D at)
    {
        // The frame is cut ten pixels wider on every side, which the dialog's crop takes off
        // again. The rectangle must therefore lie at least ten pixels inside the source: 60 x 40
        // at (10, 10) needs 80 x 60 from (0, 0).
        camera.frames.push_back(TilingTest::Cut(source, left - 10, top - 10, width + 20, height + 20));
        camera.positions.push_back(at);
        dialog->OnBnClickedButtonAcquire();
    }
};

// Acquire is not in this list because it comes back on only in a live dialog, so the tests check
// it separately.
const int kWorkControls[] = {CompositionDialog::IDC_BUTTON_OPEN,       CompositionDialog::IDC_BUTTON_REMOVE,
                             CompositionDialog::IDC_BUTTON_LAYER_UP,   CompositionDialog::IDC_BUTTON_LAYER_DOWN,
                             CompositionDialog::IDC_BUTTON_ZOOM_IN,    CompositionDialog::IDC_BUTTON_ZOOM_OUT,
                             CompositionDialog::IDC_BUTTON_ZOOM_FIT,   CompositionDialog::IDC_BUTTON_COMBINE,
                             CompositionDialog::IDC_BUTTON_TRANSFER,   Dialog::IDC_THUMBNAIL,
                             Dialog::IDC_VIEW_FRAME};

} // namespace

TEST(ImageTilingCombination, TheTilesComeBackTogetherAndTheRefinedPositionsReachTheTiles)
{
    Fixture<> f;
    // Nothing opens the gate in this test, so it is turned off before the first click.
    f.dialog->gated = false;
    const auto source = TilingTest::TexturedPicture(560, 440, 41);
    // The older tile reported 10 too far right and 7 too far down.
    f.Add(*source, 240, 180, 300, 240, CKyPoint3D(240 + 150 + 10, 180 + 120 + 7, 0));
    // A position is the centre of a tile, so this one at (20, 20) with 300 x 240 pixels is correct
    // at (170, 140).
    f.Add(*source, 20, 20, 300, 240, CKyPoint3D(170, 140, 0));
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
    // The dialog counts as combining as soon as the click returns, before the worker has finished
    // anything, so the wait below cannot end too early.
    EXPECT_EQ(f.dialog->IsCombining(), 1);
    EXPECT_EQ(f.dialog->GetTabWindow()->GetActiveTab(), Dialog::kOutputTab);
    EXPECT_TRUE(f.dialog->GetInputView()->AreTileMovesLocked());
    // The result is handed back through the GUI thread's event loop, so the wait has to keep
    // processing events.
    ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsCombining(); }));
    EXPECT_TRUE(f.dialog->offTheGuiThread);

    // The true centre is (240 + 150, 180 + 120). The reported (400, 307) was corrected and the
    // newer tile stayed where it was.
    EXPECT_EQ(f.dialog->GetTilePosition(1), CKyPoint3D(390, 300, 0));
    EXPECT_EQ(f.dialog->GetTilePosition(0), CKyPoint3D(170, 140, 0));
    EXPECT_EQ(f.dialog->GetInputView()->GetCanvasExtent().GetRight(), 390 + 300) << "the canvas follows";
    EXPECT_FALSE(f.dialog->GetInputView()->AreTileMovesLocked());
    CKyImage& output = *f.dialog->GetOutputImage();
    // The size still comes from the reported positions: the right edge 400 + 150 = 550 less the
    // left edge 20 gives 530, although the older tile was joined ten pixels further left.
    ASSERT_EQ(output.GetWidth(), 530u) << "from the reported corner";
    EXPECT_TRUE(TilingTest::SameRegion(output, 0, 0, *source, 20, 20, 300, 240));
    // Relative to the output's corner at (20, 20) of the source, the older tile begins at (220,
    // 160).
    EXPECT_TRUE(TilingTest::SameRegion(output, 220, 160, *source, 240, 180, 300, 240));
    EXPECT_TRUE(SamePixels(f.dialog->GetOutputView()->GetPicture(), output));
    EXPECT_FALSE(f.dialog->GetOutputView()->GetBusyAnimation().GetOrb().IsRunning());
    EXPECT_TRUE(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER));

    // Combining again starts from there and gives the source exactly.
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
    ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsCombining(); }));
    // The second run starts from the refined centre 390, so the right edge is 540 and the width
    // 520.
    EXPECT_EQ(f.dialog->GetOutputImage()->GetWidth(), 520u);
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER);
    EXPECT_EQ(f.dialog->result(), QDialog::Accepted);
}

TEST(ImageTilingCombination, WithoutTilesTheMessageComesAndTheOutputStays)
{
    // The second round makes an output first and then removes the tile, so the same message can be
    // checked with a result that must survive it.
    for (const bool earlierOutput : {false, true}) {
        SCOPED_TRACE(earlierOutput);
        Fixture<> f;
        f.dialog->gated = false;
        if (earlierOutput) {
            const auto source = TilingTest::TexturedPicture(100, 80, 3);
            f.Add(*source, 10, 10, 60, 40, CKyPoint3D(0, 0, 0));
            Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
            ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsCombining(); }));
            Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
            ASSERT_EQ(f.dialog->GetTileCount(), 0);
        }
        // Earlier messages are cleared so that the count of one belongs to this click.
        KyTest::ClearMessageBoxes();
        Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
        ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsCombining(); }));
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, EngineResourceManager()->GetResourceString(Dialog::kNoTilesString));
        EXPECT_FALSE(boxes[0].text.empty());
        EXPECT_EQ(f.dialog->GetOutputImage()->IsValid(), earlierOutput);
        EXPECT_EQ(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER), earlierOutput);
        for (const int id : kWorkControls)
            if (id != CompositionDialog::IDC_BUTTON_TRANSFER) {
                EXPECT_TRUE(IsEnabled(*f.dialog, id)) << id;
            }
        // The output view keeps what it showed: the placeholder, or the last result.
        const CKyImage& shown = f.dialog->GetOutputView()->GetPicture();
        // The last result is 60 columns wide, the tile's size after the crop, and the placeholder
        // is 320.
        EXPECT_EQ(shown.GetWidth(), earlierOutput ? 60u : 320u);
    }
}

TEST(ImageTilingCombination, WhileItRunsTheControlsAreOffAndNoTileMoves)
{
    // A dialog that is not live keeps Acquire off after the work too, while the other controls
    // must return in both kinds.
    for (const int live : {1, 0}) {
        SCOPED_TRACE(live);
        Fixture<> f(live);
        const auto source = TilingTest::TexturedPicture(300, 200, 9);
        // The host's code adds the tiles when the button is off.
        f.Add(*source, 20, 20, 120, 100, CKyPoint3D(0, 0, 0));
        f.Add(*source, 120, 60, 120, 100, CKyPoint3D(100, 40, 0));
        Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
        // The gate is still shut here, so the worker cannot finish while the test looks at the
        // controls.
        ASSERT_TRUE(RunUntil([&] { return !IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_OPEN); }));
        for (const int id : kWorkControls)
            EXPECT_FALSE(IsEnabled(*f.dialog, id)) << id;
        EXPECT_FALSE(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_ACQUIRE));

        // Keys, the mouse and the handlers change nothing.
        f.dialog->GetTabWindow()->SetActiveTab(Dialog::kInputTab);
        f.dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.dialog.get()));
        f.dialog->GetInputView()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QWidget* viewport = f.dialog->GetInputView()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, viewport->rect().center());
        QTest::mouseMove(viewport, viewport->rect().center() + QPoint(15, 15));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, viewport->rect().center() + QPoint(15, 15));
        // A disabled button ignores clicks, so the handlers are called directly to show that they
        // refuse the work themselves.
        f.dialog->OnBnClickedButtonRemove();
        f.dialog->OnBnClickedButtonLayerDown();
        f.dialog->OnBnClickedButtonAcquire();
        EXPECT_EQ(f.dialog->GetTileCount(), 2);
        EXPECT_EQ(f.dialog->GetTilePosition(0), CKyPoint3D(100, 40, 0));
        // The two calls are those that added the tiles; the refused Acquire did not reach the
        // camera.
        EXPECT_EQ(f.camera.calls, 2);

        f.dialog->gate.Open();
        ASSERT_TRUE(RunUntil([&] { return !f.dialog->IsCombining(); }));
        // Had the gate given up waiting, the combination might have ended before the checks above,
        // and they would prove nothing.
        EXPECT_FALSE(f.dialog->gateTimedOut);
        EXPECT_EQ(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_ACQUIRE), live != 0);
        for (const int id : kWorkControls)
            EXPECT_TRUE(IsEnabled(*f.dialog, id)) << id;
        // Afterwards the keys move the tile again.
        f.dialog->GetTabWindow()->SetActiveTab(Dialog::kInputTab);
        f.dialog->GetInputView()->setFocus();
        // The position is read again because the combination may have refined it.
        const double x = f.dialog->GetTilePosition(0).x;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_EQ(f.dialog->GetTilePosition(0).x, x + 1);
    }
}

TEST(ImageTilingCombination, ClosingWhileItRunsReturnsAfterIt)
{
    struct Case
    {
        const char* name;
        std::function<void(GatedDialog&)> close;
        // A result of -1 marks the case that stops the thread but leaves the dialog open.
        int result;
    };
    const Case cases[] = {
        {"Cancel", [](GatedDialog& d) { d.reject(); }, QDialog::Rejected},
        {"Send", [](GatedDialog& d) { d.OnBnClickedButtonTransfer(); }, QDialog::Accepted},
        {"close", [](GatedDialog& d) { d.close(); }, QDialog::Rejected},
        {"Stop", [](GatedDialog& d) { d.StopCombineThread(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture<> f;
        const auto source = TilingTest::TexturedPicture(200, 150, 13);
        f.Add(*source, 10, 10, 100, 80, CKyPoint3D(0, 0, 0));
        Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
        GatedDialog* dialog = f.dialog.get();
        // The timer fires from the GUI thread's event loop, so the gate is opened during the close
        // only if the dialog goes on handling events while it waits.
        QTimer::singleShot(30, dialog, [dialog] { dialog->gate.Open(); });
        c.close(*dialog);
        EXPECT_EQ(dialog->IsCombining(), 0);
        // Closing waits for the running combination instead of dropping it, so it ran exactly once
        // and its output is there.
        EXPECT_EQ(dialog->combinations, 1);
        EXPECT_TRUE(dialog->GetOutputImage()->IsValid());
        if (c.result >= 0) {
            EXPECT_EQ(dialog->result(), c.result);
        } else {
            EXPECT_TRUE(dialog->isVisible());
        }
    }
    // Destroying the dialog waits too, and nothing posted runs on it afterwards.
    Fixture<> f;
    const auto source = TilingTest::TexturedPicture(200, 150, 13);
    f.Add(*source, 10, 10, 100, 80, CKyPoint3D(0, 0, 0));
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_COMBINE);
    GatedDialog* dialog = f.dialog.get();
    // The timer belongs to an object outside the dialog, so it does not depend on the dialog that
    // is being destroyed.
    QObject context;
    QTimer::singleShot(30, &context, [dialog] { dialog->gate.Open(); });
    f.dialog.reset();
    // Events still queued for the destroyed dialog would be delivered here and show up as a crash.
    QApplication::processEvents();
}
