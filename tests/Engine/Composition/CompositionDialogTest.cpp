// The frame of the composition dialogs, driven with QTest on the offscreen
// platform through the two dialogs built on it: the keys, the live
// acquisition flag, the host's capture, the open dialog with its filter, the
// command buttons' looks and the places of the controls on resizing.

#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Composition/CompositionButton.h"
#include "Engine/Composition/CompositionStackDialog.h"
#include "Engine/Composition/CompositionView.h"
#include "Engine/Composition/EngineProgramMultiFocusView.h"
#include "Engine/Composition/EngineProgramFluorescenceDlg.h"
#include "Engine/Composition/EngineProgramImageTilingDlg.h"
#include "Engine/Composition/EngineProgramMultiFocusDlg.h"
#include "Engine/Composition/EngineProgramReflectedLightDlg.h"
#include "tests/Engine/Composition/CompositionTestSupport.h"

#include <QDir>
#include <QEnterEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace CompositionTest;

namespace {

// One row for each dialog, so that the same test body can run over all of them. The count function
// casts the base class down without a check, so it must only be given a dialog made by its own
// row.
struct Kind
{
    const char* name;
    std::function<std::unique_ptr<CompositionDialog>(int)> make;
    // The count of pictures or layers.
    std::function<int(CompositionDialog&)> count;
};

// The order matters: the test of the button looks picks these rows by index. Reflected light and
// multi-focus share a stack base class and so count in the same way, while fluorescence counts
// layers.
const Kind kKinds[] = {
    {"fluorescence", [](int live) { return std::make_unique<CEngineProgramFluorescenceDlg>(live); },
     [](CompositionDialog& d) { return static_cast<CEngineProgramFluorescenceDlg&>(d).GetLayerCount(); }},
    {"reflected light", [](int live) { return std::make_unique<CEngineProgramReflectedLightDlg>(live); },
     [](CompositionDialog& d) { return static_cast<CompositionStackDialog&>(d).GetPictureCount(); }},
    {"multi-focus", [](int live) { return std::make_unique<CEngineProgramMultiFocusDlg>(live, std::wstring()); },
     [](CompositionDialog& d) { return static_cast<CompositionStackDialog&>(d).GetPictureCount(); }},
};

// The tiling dialog asks its camera for positions too: only its looks are tested here.
const Kind kTiling = {"tiling", [](int live) { return std::make_unique<CEngineProgramImageTilingDlg>(live); },
                      [](CompositionDialog& d) { return static_cast<CEngineProgramImageTilingDlg&>(d).GetTileCount(); }};

std::unique_ptr<CompositionDialog> Shown(const Kind& kind, int live = 1)
{
    std::unique_ptr<CompositionDialog> dialog = kind.make(live);
    dialog->show();
    // Lets the events caused by showing the dialog run, so that tests start from a settled layout.
    QApplication::processEvents();
    return dialog;
}

// The picture's first pixel's red, which tells the test's pictures apart.
uint8_t Tag(const CKyImage& picture)
{
    // The last colour given to SolidPicture is the red one, so a picture made with (0, 0, tag)
    // returns its tag here.
    return picture.GetPixelColor(0, 0, 0).rgbRed;
}

} // namespace

TEST(CompositionDialog, EnterDoesNotCloseButEscapeCancels)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // The dialog is not shown beforehand, because exec shows it and runs its own event loop.
        std::unique_ptr<CompositionDialog> dialog = kind.make(1);
        // Run modally, as hosts run it.
        bool openAfterEnter = false;
        // exec blocks, so the keys have to come from inside its loop. A timer of zero fires as
        // soon as that loop runs, and the final Escape is what lets exec return.
        QTimer::singleShot(0, dialog.get(), [&] {
            QTest::keyClick(dialog.get(), Qt::Key_Return);
            QTest::keyClick(dialog.get(), Qt::Key_Enter);
            // Return is also tried with the thumbnail list as target, since a child that does not
            // use the key passes it up to the dialog.
            QTest::keyClick(dialog->GetThumbnailList(), Qt::Key_Return);
            // Noted before Escape is sent; after exec has returned the dialog is hidden in any
            // case.
            openAfterEnter = dialog->isVisible();
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        });
        EXPECT_EQ(dialog->exec(), QDialog::Rejected);
        EXPECT_TRUE(openAfterEnter);
        EXPECT_FALSE(dialog->GetOutputImage()->IsValid()) << "Cancel leaves the output";
    }
}

TEST(CompositionDialog, WithoutLiveAcquisitionTheAcquireButtonStaysOff)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Camera camera;
        // The camera has a good frame ready, so a call count of 0 below can only come from the
        // button being off.
        camera.frames = {std::shared_ptr<CKyImage>(SolidPicture(8, 8, 1, 2, 3))};
        std::unique_ptr<CompositionDialog> off = Shown(kind, 0);
        off->SetCaptureCallBack(camera.CallBack());
        EXPECT_FALSE(IsEnabled(*off, CompositionDialog::IDC_BUTTON_ACQUIRE));
        // Not every dialog has the automatic acquire button, so it is checked only where it
        // exists.
        if (off->GetDlgItem(CompositionDialog::IDC_BUTTON_ACQUIRE_AUTO) != nullptr) {
            EXPECT_FALSE(IsEnabled(*off, CompositionDialog::IDC_BUTTON_ACQUIRE_AUTO));
        }
        Click(*off, CompositionDialog::IDC_BUTTON_ACQUIRE);
        EXPECT_EQ(camera.calls, 0) << "a disabled button calls nothing";
        std::unique_ptr<CompositionDialog> on = Shown(kind, 1);
        // No callback has been set on this dialog, so the live flag alone decides whether the
        // button is on.
        EXPECT_TRUE(IsEnabled(*on, CompositionDialog::IDC_BUTTON_ACQUIRE));
        EXPECT_FALSE(IsEnabled(*on, CompositionDialog::IDC_BUTTON_TRANSFER)) << "Send waits for a result";
    }
    // Adding a layer turns the layer controls on, not live acquisition.
    CEngineProgramFluorescenceDlg fluorescence(0);
    fluorescence.show();
    Camera camera;
    camera.frames = {std::shared_ptr<CKyImage>(SolidPicture(8, 8, 1, 2, 3))};
    fluorescence.SetCaptureCallBack(camera.CallBack());
    // The handler is called directly because the button is off. The flag governs the button and
    // not the handler, so a layer is still added.
    fluorescence.OnBnClickedButtonAcquire();
    EXPECT_EQ(fluorescence.GetLayerCount(), 1);
    EXPECT_TRUE(IsEnabled(fluorescence, CompositionDialog::IDC_BUTTON_TRANSFER));
    // The new layer has just switched on Send; acquiring has to stay off, because its state
    // depends on the live flag and not on the number of layers.
    EXPECT_FALSE(IsEnabled(fluorescence, CompositionDialog::IDC_BUTTON_ACQUIRE));
}

TEST(CompositionDialog, ACaptureThatLeavesTheImageEmptyAddsNothing)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<CompositionDialog> dialog = Shown(kind);
        // No callback: nothing is called and nothing added.
        Click(*dialog, CompositionDialog::IDC_BUTTON_ACQUIRE);
        EXPECT_EQ(kind.count(*dialog), 0);

        Camera camera;
        // Frames are handed out in turn. The null entry stands for a capture that was called but
        // left the image empty, and the second entry is a normal picture.
        camera.frames = {nullptr, std::shared_ptr<CKyImage>(SolidPicture(8, 6, 1, 2, 3))};
        dialog->SetCaptureCallBack(camera.CallBack());
        Click(*dialog, CompositionDialog::IDC_BUTTON_ACQUIRE);
        EXPECT_EQ(camera.calls, 1);
        EXPECT_EQ(kind.count(*dialog), 0);
        // The thumbnail list must agree with the dialog's own count, so an empty entry must not
        // appear there either.
        EXPECT_EQ(dialog->GetThumbnailList()->count(), 0);
        Click(*dialog, CompositionDialog::IDC_BUTTON_ACQUIRE);
        EXPECT_EQ(kind.count(*dialog), 1);
        EXPECT_EQ(dialog->GetThumbnailList()->count(), 1);
        // Both calls ask for a plain frame. The click made before the callback was set leaves no
        // trace here.
        EXPECT_EQ(camera.flags, (std::vector<int>{CompositionDialog::kCaptureFrame, CompositionDialog::kCaptureFrame}));
    }
}

TEST(CompositionDialog, OpeningFiveFilesWithOneBrokenAddsTheOtherFour)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("composition-open");
    const std::vector<std::string> names = {"one.png", "two.PNG", "broken.png", "three.png", "four.png"};
    // The good files get the red values 10, 20, 30 and 40 in the order of the list. The broken one
    // is skipped without using up a value, so the expected values below stay evenly spaced.
    uint8_t tag = 10;
    for (const std::string& name : names) {
        if (name == "broken.png") {
            // The file begins with the PNG signature, so both its name and its first bytes look
            // right, and the failure comes only when the contents are decoded.
            KyTest::WriteFile(folder / name, std::string("\x89PNG\r\n\x1a\nnot a picture at all", 29));
            continue;
        }
        SavePicture(*SolidPicture(12, 9, 0, 0, tag), folder / name);
        tag = uint8_t(tag + 10);
    }
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<CompositionDialog> dialog = Shown(kind);
        KyTest::ClearMessageBoxes();
        QStringList filters;
        bool caseSensitive = true;
        bool multiple = false;
        {
            // The file dialog's settings are copied into locals while it is open and are checked
            // once the click has returned.
            auto inspect = DialogTest::WhenDialogOpens([&](QDialog& chooser) {
                if (auto* files = qobject_cast<QFileDialog*>(&chooser)) {
                    filters = files->nameFilters();
                    // The patterns are written in capitals, so without this flag being off the
                    // lower case names in the folder would not be listed.
                    caseSensitive = (files->filter() & QDir::CaseSensitive) != 0;
                    multiple = files->fileMode() == QFileDialog::ExistingFiles;
                }
            });
            auto answer = ChooseFiles(folder, names);
            Click(*dialog, CompositionDialog::IDC_BUTTON_OPEN);
        }
        EXPECT_EQ(filters, CompositionDialog::PictureFileFilters());
        EXPECT_FALSE(caseSensitive);
        EXPECT_TRUE(multiple);
        EXPECT_TRUE(KyTest::MessageBoxes().empty()) << "a file that does not load is skipped quietly";
        ASSERT_EQ(kind.count(*dialog), 4);
        EXPECT_EQ(dialog->GetThumbnailList()->count(), 4);
        if (auto* fluorescence = dynamic_cast<CEngineProgramFluorescenceDlg*>(dialog.get())) {
            // Each file in turn went in at the top.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Tag(fluorescence->GetSourceImage(i)), 40 - 10 * i) << i;
            EXPECT_EQ(fluorescence->GetSelection(), 0);
        } else {
            // Reached for reflected light and multi-focus alike; both append, so the pictures keep
            // the order of the files.
            auto* reflected = static_cast<CompositionStackDialog*>(dialog.get());
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Tag(*reflected->GetPicture(i)), 10 + 10 * i) << i;
            // The picture added last is selected, which is index 3 of four.
            EXPECT_EQ(reflected->GetSelection(), 3);
            EXPECT_EQ(dialog->GetTabWindow()->GetActiveTab(), CEngineProgramReflectedLightDlg::kInputTab);
        }
        // Cancelling the open dialog adds nothing.
        {
            auto cancel = DialogTest::WhenDialogOpens([](QDialog& chooser) { chooser.reject(); });
            Click(*dialog, CompositionDialog::IDC_BUTTON_OPEN);
        }
        // The four pictures added before must still be there after the cancelled choice.
        EXPECT_EQ(kind.count(*dialog), 4);
    }
}

TEST(CompositionDialog, TheFilterMatchesEveryFormatInAnyCase)
{
    const QStringList filters = CompositionDialog::PictureFileFilters();
    // One entry for all formats together and 17 for single ones.
    ASSERT_EQ(filters.size(), 18);
    ASSERT_TRUE(filters.front().startsWith(QStringLiteral("All support format (")));
    const auto patterns = [](const QString& filter) {
        // The last bracket is used, so a bracket inside a format's name does no harm. For "Targa
        // (*.TGA)" the bracket is at 6 and the length is 13, so five characters from position 7
        // are taken: "*.TGA".
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        return filter.mid(open + 1, filter.size() - open - 2).split(QLatin1Char(' '));
    };
    const QStringList all = patterns(filters.front());
    // The expression is anchored at both ends and allows a single star and dot, so two patterns
    // run together or split by another separator would fail.
    for (const QString& pattern : all)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\*\\.[A-Z0-9]+$")).match(pattern).hasMatch())
            << pattern.toStdString();
    // Every other entry's patterns are among the first's.
    for (qsizetype i = 1; i < filters.size(); ++i)
        for (const QString& pattern : patterns(filters[i]))
            EXPECT_TRUE(all.contains(pattern)) << pattern.toStdString();
    EXPECT_TRUE(filters.contains(QStringLiteral("Targa (*.TGA)")));

    struct Case
    {
        const char* file;
        bool matches;
    };
    // The names cover upper, lower and mixed case. The last two have no dot, so they show that an
    // extension alone, or two extensions joined together, does not count as a match.
    const Case cases[] = {{"a.bmp", true},   {"B.Jpeg", true},  {"c.jfi", true},   {"scan.tga", true},
                          {"raw.CRW", true}, {"raw.dng", true}, {"Photo.Dng", true}, {"x.orf", true},
                          {"y.j2c", true},   {"z.txt", false},  {"crwdng", false},  {"tga", false}};
    for (const Case& c : cases)
        EXPECT_EQ(QDir::match(all, QString::fromLatin1(c.file)), c.matches) << c.file;
}

TEST(CompositionDialog, CommandButtonsHaveTheirLooksTooltipsAndPictures)
{
    // Ties a control id to the text colour expected under the pointer and to the resource number
    // of its tooltip.
    struct Look
    {
        int id;
        QColor hover;
        int tooltip;
    };
    // Each table has to be complete, because its length is compared with the dialog's template
    // below. One id may carry a different tooltip in another dialog: 8050 has 8125 here, 8126 for
    // reflected light and 8114 for multi-focus.
    const Look fluorescence[] = {{8039, QColor(37, 135, 190), 8107}, {8040, QColor(37, 135, 190), 8108},
                                 {8041, QColor(203, 30, 30), 8109},  {8045, QColor(35, 134, 79), 8121},
                                 {8046, QColor(35, 134, 79), 8122},  {8043, QColor(35, 134, 79), 8110},
                                 {8044, QColor(35, 134, 79), 8111},  {8048, QColor(35, 134, 79), 8112},
                                 {8050, QColor(23, 136, 121), 8125}};
    const Look reflected[] = {{8039, QColor(37, 135, 190), 8107}, {8040, QColor(37, 135, 190), 8108},
                              {8041, QColor(203, 30, 30), 8109},  {8043, QColor(35, 134, 79), 8110},
                              {8044, QColor(35, 134, 79), 8111},  {8048, QColor(35, 134, 79), 8112},
                              {8055, QColor(185, 30, 203), 8124}, {8050, QColor(23, 136, 121), 8126}};
    const Look multiFocus[] = {{8039, QColor(37, 135, 190), 8107}, {8051, QColor(37, 135, 190), 8251},
                               {8040, QColor(37, 135, 190), 8108}, {8041, QColor(203, 30, 30), 8109},
                               {8043, QColor(35, 134, 79), 8110},  {8044, QColor(35, 134, 79), 8111},
                               {8048, QColor(35, 134, 79), 8112},  {8049, QColor(185, 30, 203), 8113},
                               {8050, QColor(23, 136, 121), 8114}};
    const Look tiling[] = {{8039, QColor(37, 135, 190), 8107}, {8040, QColor(37, 135, 190), 8108},
                           {8041, QColor(203, 30, 30), 8109},  {8045, QColor(35, 134, 79), 8121},
                           {8046, QColor(35, 134, 79), 8122},  {8043, QColor(35, 134, 79), 8110},
                           {8044, QColor(35, 134, 79), 8111},  {8048, QColor(35, 134, 79), 8112},
                           {8049, QColor(185, 30, 203), 8123}, {8050, QColor(23, 136, 121), 8125}};
    // The tables differ in length, so they are copied into vectors to let one loop handle all four
    // dialogs.
    const std::pair<const Kind*, std::vector<Look>> dialogs[] = {
        {&kKinds[0], std::vector<Look>(std::begin(fluorescence), std::end(fluorescence))},
        {&kKinds[1], std::vector<Look>(std::begin(reflected), std::end(reflected))},
        {&kKinds[2], std::vector<Look>(std::begin(multiFocus), std::end(multiFocus))},
        {&kTiling, std::vector<Look>(std::begin(tiling), std::end(tiling))}};
    for (const auto& [kind, looks] : dialogs) {
        SCOPED_TRACE(kind->name);
        std::unique_ptr<CompositionDialog> dialog = Shown(*kind);
        // Catches a button that was added to a template but not to its table, which the loop over
        // the table would never visit.
        EXPECT_EQ(dialog->GetTemplate().buttons.size(), looks.size());
        for (const Look& look : looks) {
            SCOPED_TRACE(look.id);
            auto* button = qobject_cast<CompositionButton*>(dialog->GetDlgItem(look.id));
            ASSERT_NE(button, nullptr);
            // A unit is 1.5 pixels wide and 1.625 high here: 54 * 1.5 = 81 and 56 * 1.625 = 91.
            EXPECT_EQ(button->size(), QSize(81, 91)) << "54 x 56 dialog units";
            EXPECT_TRUE(button->autoRaise());
            EXPECT_FALSE(button->text().isEmpty());
            const std::wstring tip = EngineResourceManager()->GetResourceString(look.tooltip);
            // Checked separately, because a missing resource and a missing tooltip would both be
            // empty and would compare as equal.
            EXPECT_FALSE(tip.empty());
            EXPECT_EQ(button->toolTip(), QString::fromStdWString(tip));
            EXPECT_EQ(button->GetHoverColour(), look.hover);
            EXPECT_EQ(button->GetTextColour(), QColor(0, 0, 0));
            ASSERT_FALSE(button->icon().isNull());
            // QIcon falls back to the normal picture when it has no active one. The two images
            // would then be equal, and the comparison below would fail.
            const QImage normal = button->icon().pixmap(button->iconSize(), QIcon::Normal).toImage();
            const QImage hot = button->icon().pixmap(button->iconSize(), QIcon::Active).toImage();
            EXPECT_NE(normal, hot) << "the hot picture is its own";
            // Hovering is tried only on buttons that are on; some, such as Send without a result,
            // start switched off.
            if (button->isEnabled()) {
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
                // The event is sent straight to the button, so the test does not depend on where
                // the real pointer is.
                QApplication::sendEvent(button, &enter);
                EXPECT_EQ(button->GetTextColour(), look.hover);
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(button, &leave);
                // Leaving must bring back black, or a button would keep its hover colour after the
                // pointer has gone.
                EXPECT_EQ(button->GetTextColour(), QColor(0, 0, 0));
            }
        }
    }
    // Every picture of the buttons is the engine's own.
    for (const int picture : {8028, 8029, 8030, 8031, 8032, 8033, 8034, 8035, 8036, 8037, 8038,
                              8039, 8040, 8041, 8042, 8043, 8044, 8045, 8046, 8047, 8155, 8156})
        EXPECT_FALSE(EngineResourceManager()->GetResourcePicture(picture).isNull()) << picture;
}

TEST(CompositionDialog, OnResizingOnlySendMovesAndTheViewsGrow)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<CompositionDialog> dialog = Shown(kind);
        const QSize start = dialog->size();
        std::map<int, QRect> before;
        // The ids come from the dialog's own template, so a button added later is covered without
        // changing this test.
        for (const CompositionButtonUse& use : dialog->GetTemplate().buttons)
            before[use.id] = dialog->GetDlgItem(use.id)->geometry();
        const QRect tabs = dialog->GetTabWindow()->geometry();
        const QRect thumbnails = dialog->GetThumbnailList()->geometry();
        CompositionView* view = dialog->GetActiveView();
        ASSERT_NE(view, nullptr);
        const QSize viewSize = view->size();

        // Width and height grow by different amounts, so a control that follows the wrong side is
        // noticed.
        dialog->resize(start + QSize(200, 100));
        QApplication::processEvents();
        for (const auto& [id, place] : before) {
            SCOPED_TRACE(id);
            const QRect now = dialog->GetDlgItem(id)->geometry();
            if (id == CompositionDialog::IDC_BUTTON_TRANSFER) {
                EXPECT_EQ(now, place.translated(200, 0)) << "Send follows the right edge";
                // The same rule seen from the other side: the gap between Send and the right edge
                // must not change.
                EXPECT_EQ(dialog->width() - now.right(), start.width() - place.right());
            } else {
                EXPECT_EQ(now, place);
            }
        }
        // The tab window takes up the whole growth, while the thumbnail list beside it gets only
        // the extra height and keeps its width.
        EXPECT_EQ(dialog->GetTabWindow()->geometry(), tabs.adjusted(0, 0, 200, 100));
        EXPECT_EQ(dialog->GetThumbnailList()->geometry(), thumbnails.adjusted(0, 0, 0, 100));
        // The view is laid out inside the tab window, so it must gain exactly what the tab window
        // gained.
        EXPECT_EQ(view->size(), viewSize + QSize(200, 100));
        // Back to the template's size, everything is where it began.
        dialog->resize(start);
        QApplication::processEvents();
        for (const auto& [id, place] : before)
            EXPECT_EQ(dialog->GetDlgItem(id)->geometry(), place) << id;
    }

    // The fluorescence dialog's dye tree grows and its colour picker moves down.
    CEngineProgramFluorescenceDlg dialog(1);
    dialog.show();
    QApplication::processEvents();
    // Both places are noted before resizing. The tree then gains the 80 pixels in height, and the
    // picker below it moves down by the same 80; neither reacts to the extra width.
    const QRect tree = dialog.GetDyeTree()->geometry();
    const QRect picker = dialog.GetDlgItem(CEngineProgramFluorescenceDlg::IDC_DYE_COLOR_PICKER)->geometry();
    dialog.resize(dialog.size() + QSize(150, 80));
    QApplication::processEvents();
    EXPECT_EQ(dialog.GetDyeTree()->geometry(), tree.adjusted(0, 0, 0, 80));
    EXPECT_EQ(dialog.GetDlgItem(CEngineProgramFluorescenceDlg::IDC_DYE_COLOR_PICKER)->geometry(),
              picker.translated(0, 80));
}

TEST(CompositionDialog, TheZoomButtonsActOnTheViewOfTheActiveTab)
{
    CEngineProgramReflectedLightDlg dialog(1);
    dialog.show();
    QApplication::processEvents();
    Camera camera;
    camera.frames = {std::shared_ptr<CKyImage>(SolidPicture(400, 300, 1, 2, 3))};
    dialog.SetCaptureCallBack(camera.CallBack());
    Click(dialog, CompositionDialog::IDC_BUTTON_ACQUIRE);
    CompositionView* input = dialog.GetInputView();
    CompositionView* output = dialog.GetOutputView();
    // Acquiring leaves the input tab active, so the first group of clicks must act on the input
    // view.
    ASSERT_EQ(dialog.GetActiveView(), input);
    Click(dialog, CompositionDialog::IDC_BUTTON_ZOOM_FIT);   // fit off: the zoom before the fit
    EXPECT_EQ(input->GetFitMode(), 0);
    // The zoom without the fit is the base for the steps that follow and for the final check that
    // this view was left alone.
    const double zoom = input->GetZoom();
    Click(dialog, CompositionDialog::IDC_BUTTON_ZOOM_IN);
    EXPECT_GT(input->GetZoom(), zoom);
    Click(dialog, CompositionDialog::IDC_BUTTON_ZOOM_OUT);
    // One step in followed by one step out must return to the starting zoom, so the two steps undo
    // each other.
    EXPECT_DOUBLE_EQ(input->GetZoom(), zoom);
    // The output view is still fitted, although the fit has been switched off in the input view:
    // each view keeps its own mode.
    EXPECT_EQ(output->GetFitMode(), 1);

    dialog.GetTabWindow()->SetActiveTab(CEngineProgramReflectedLightDlg::kOutputTab);
    ASSERT_EQ(dialog.GetActiveView(), output);
    Click(dialog, CompositionDialog::IDC_BUTTON_ZOOM_OUT);
    // No click on the fit button was needed here: zooming out by itself ends the fit in the output
    // view.
    EXPECT_EQ(output->GetFitMode(), 0);
    EXPECT_DOUBLE_EQ(output->GetZoom(), 0.9);
    // The input view must keep its zoom while the buttons act on the other tab.
    EXPECT_DOUBLE_EQ(input->GetZoom(), zoom);
}
