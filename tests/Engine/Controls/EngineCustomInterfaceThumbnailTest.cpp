/*
 * Tests a list of framed thumbnails and a tab window that holds dialogs. DrawThumbnail turns a
 * picture into a 90 x 80 cell; the list stores such cells beside its items, and item i must show
 * cell i after rebuilding, adding and removing. The helpers build pictures of one colour and look
 * for that colour in the cells, which shows where the picture was placed. The tab tests check how
 * indexes outside the range are answered and that a dialog closes before its tab is removed.
 */
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"
#include "Engine/Foundation/KyImage.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Thumbnail = CEngineCustomInterfaceThumbnail;

namespace {

const QColor kFrame(0xC0, 0xC0, 0xC0);

// A 24-bit picture of one colour.
std::unique_ptr<CKyImage> Solid(uint32_t width, uint32_t height, QColor colour)
{
    // The size comes first, then 24 bits a pixel.
    auto image = std::make_unique<CKyImage>(width, height, 24u, 0u);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image->SetPixelColor(int32_t(x), int32_t(y), RGBQUAD{uint8_t(colour.blue()), uint8_t(colour.green()),
                                                               uint8_t(colour.red()), 0});
    return image;
}

// The bounding box of the pixels of that colour.
QRect BoundsOf(const QImage& cell, QColor colour)
{
    // Starts as a null rectangle, which uniting with a pixel replaces by that pixel. If the colour
    // is not found, the result stays empty.
    QRect bounds;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if (cell.pixelColor(x, y) == colour)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

void ExpectFramedWhiteCellAround(const QImage& cell, const QRect& picture, QColor colour)
{
    // Stops only this helper on a wrong size, so no pixel outside the cell is read; the calling
    // test goes on.
    ASSERT_EQ(cell.size(), QSize(90, 80));
    EXPECT_EQ(cell.format(), QImage::Format_RGB888);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 90; ++x) {
            const bool frame = x == 0 || y == 0 || x == 89 || y == 79;
            // The frame wins over the picture and the picture over white. A null rectangle
            // contains no point, so passing QRect() expects an empty cell.
            const QColor expected = frame ? kFrame : picture.contains(x, y) ? colour : QColor(Qt::white);
            ASSERT_EQ(cell.pixelColor(x, y), expected) << x << "," << y;
        }
}

// The returned pointers do not own the pictures; the vector passed in must outlive their use.
std::vector<CKyImage*> Pointers(const std::vector<std::unique_ptr<CKyImage>>& images)
{
    std::vector<CKyImage*> pointers;
    for (const auto& image : images)
        pointers.push_back(image.get());
    return pointers;
}

QImage IconOf(const Thumbnail& list, int item)
{
    // Converted to the format of the stored cells, so that the two images can be compared
    // directly.
    return list.item(item)->icon().pixmap(QSize(90, 80)).toImage().convertToFormat(QImage::Format_RGB888);
}

} // namespace

TEST(EngineCustomInterfaceThumbnailTest, AThumbnailKeepsTheAspectRatioCentredOnWhiteInAGreyFrame)
{
    struct Case
    {
        uint32_t width, height;
        QRect picture;
    };
    // The picture grows or shrinks until it fills one direction; the other size and the offset are
    // cut to whole pixels. For 640 x 480 the height is 90 * 480 / 640 = 67.5, so 67, and the top
    // is (80 - 67) / 2 = 6. For 3 x 1000 the width is 0.24, so 0, and only the white cell and its
    // frame remain.
    const Case cases[] = {
        {100, 400, QRect(35, 0, 20, 80)}, {400, 100, QRect(0, 29, 90, 22)},   {90, 80, QRect(0, 0, 90, 80)},
        {640, 480, QRect(0, 6, 90, 67)},  {33, 17, QRect(0, 17, 90, 46)},     {1, 1, QRect(5, 0, 80, 80)},
        {2448, 2048, QRect(0, 2, 90, 75)}, {3, 1000, QRect(45, 0, 0, 80)},
    };
    for (const Case& c : cases) {
        const auto image = Solid(c.width, c.height, Qt::red);
        const QImage cell = Thumbnail::DrawThumbnail(image.get());
        // The frame is drawn over the picture's outermost pixels.
        ExpectFramedWhiteCellAround(cell, c.picture, Qt::red);
        // Left out for a picture without width, since no pixel of its colour can be found then.
        if (c.picture.width() > 2 && c.picture.height() > 2) {
            EXPECT_EQ(BoundsOf(cell, Qt::red), c.picture.intersected(QRect(1, 1, 88, 78)))
                << c.width << " x " << c.height;
        }
    }
}

TEST(EngineCustomInterfaceThumbnailTest, RebuildShowsImageIOnItemIAndPicturesWithoutPixelsAsEmptyCells)
{
    std::vector<std::unique_ptr<CKyImage>> images;
    images.push_back(Solid(40, 40, Qt::red));
    images.push_back(std::make_unique<CKyImage>());
    images.push_back(Solid(40, 20, Qt::blue));
    std::vector<CKyImage*> pointers = Pointers(images);
    // The null pointer and the picture without pixels both keep their place as an empty cell, so
    // later captions still match their pictures.
    pointers.push_back(nullptr);

    Thumbnail list;
    list.Initialize();
    EXPECT_EQ(list.viewMode(), QListView::IconMode);
    EXPECT_EQ(list.iconSize(), QSize(90, 80));
    list.RebuildImage(pointers, {L"first", L"second", L"third", L"fourth"});
    ASSERT_EQ(list.count(), 4);
    ASSERT_EQ(list.GetImageList().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.GetItemImage(i), i);
        EXPECT_EQ(IconOf(list, i), list.GetImageList()[size_t(i)]) << i;
    }
    EXPECT_EQ(list.item(2)->text(), QStringLiteral("third"));
    // The square picture fills 80 x 80 from (5, 0), and the frame covers its first and last row,
    // which leaves 78 rows from y 1.
    EXPECT_EQ(BoundsOf(list.GetImageList()[0], Qt::red), QRect(5, 1, 80, 78));
    ExpectFramedWhiteCellAround(list.GetImageList()[1], QRect(), Qt::red);
    ExpectFramedWhiteCellAround(list.GetImageList()[3], QRect(), Qt::red);

    // Rebuilding replaces everything.
    list.RebuildImage({images[2].get()}, {L"only"});
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.GetImageList().size(), 1u);
    EXPECT_FALSE(BoundsOf(list.GetImageList()[0], Qt::blue).isEmpty());
}

TEST(EngineCustomInterfaceThumbnailTest, CaptionsAndImagesOfDifferentNumbers)
{
    const auto red = Solid(10, 10, Qt::red);
    const auto blue = Solid(10, 10, Qt::blue);
    Thumbnail list;
    list.Initialize();
    // More captions: the extra item shows no picture.
    list.RebuildImage({red.get()}, {L"a", L"b"});
    ASSERT_EQ(list.count(), 2);
    EXPECT_FALSE(list.item(0)->icon().isNull());
    EXPECT_TRUE(list.item(1)->icon().isNull());
    // More images: the list keeps them, no item shows the extra one.
    list.RebuildImage({red.get(), blue.get()}, {L"a"});
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.GetImageList().size(), 2u);
}

TEST(EngineCustomInterfaceThumbnailTest, AddImageAppendsAValidImageOnly)
{
    const auto red = Solid(30, 10, Qt::red);
    CKyImage empty;
    Thumbnail list;
    list.Initialize();
    // Differs from RebuildImage: a picture without pixels or a null pointer adds neither an item
    // nor an empty cell.
    list.AddImage(&empty, L"nothing");
    list.AddImage(nullptr, L"nothing");
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.GetImageList().empty());

    list.AddImage(red.get(), L"red");
    // The same picture may be added twice and gets a second cell of its own.
    list.AddImage(red.get(), L"red again");
    ASSERT_EQ(list.count(), 2);
    ASSERT_EQ(list.GetImageList().size(), 2u);
    EXPECT_EQ(list.GetItemImage(1), 1);
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("red again"));
    EXPECT_EQ(IconOf(list, 1), Thumbnail::DrawThumbnail(red.get()));
}

TEST(EngineCustomInterfaceThumbnailTest, RemovingAnItemLetsTheFollowingItemsShowTheirOwnPositionsImages)
{
    std::vector<std::unique_ptr<CKyImage>> images;
    images.push_back(Solid(10, 10, Qt::red));
    images.push_back(Solid(10, 10, Qt::green));
    images.push_back(Solid(10, 10, Qt::blue));
    Thumbnail list;
    list.Initialize();
    list.RebuildImage(Pointers(images), {L"r", L"g", L"b"});
    // A copy, because RemoveImage changes the list's own vector.
    const std::vector<QImage> before = list.GetImageList();

    list.RemoveImage(-1);
    // 3 is one past the last index, the nearest wrong value at that end.
    list.RemoveImage(3);
    EXPECT_EQ(list.count(), 3) << "an index outside the list changes nothing";
    EXPECT_EQ(list.GetImageList(), before);

    list.RemoveImage(0);
    ASSERT_EQ(list.count(), 2);
    ASSERT_EQ(list.GetImageList().size(), 2u);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("g"));
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("b"));
    for (int i = 0; i < 2; ++i) {
        // The items behind the removed one must count down their image index with the list.
        // Otherwise the item "g", now first, would still point to index 1 and show blue.
        EXPECT_EQ(list.GetItemImage(i), i);
        EXPECT_EQ(list.GetImageList()[size_t(i)], before[size_t(i) + 1]);
        EXPECT_EQ(IconOf(list, i), before[size_t(i) + 1]);
    }
}

TEST(EngineCustomInterfaceThumbnailTest, SelectingAnItemSignalsTheChange)
{
    const auto red = Solid(10, 10, Qt::red);
    Thumbnail list;
    list.Initialize();
    list.RebuildImage({red.get(), red.get()}, {L"a", L"b"});
    // Set up after the rebuild, so that row changes made while filling the list are not counted.
    QSignalSpy changed(&list, &QListWidget::currentRowChanged);
    list.setCurrentRow(1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().front().toInt(), 1);
    EXPECT_EQ(list.selectedItems().size(), 1);
}

TEST(EngineCustomInterfaceDlgTabWndTest, TabsHoldDialogsAndTheActiveTabCanBeSetAndRead)
{
    QWidget parent;
    parent.resize(400, 300);
    CEngineCustomInterfaceDlgTabWnd tabs;
    ASSERT_TRUE(tabs.Create(QRect(10, 20, 300, 200), &parent, 8100u));
    EXPECT_EQ(tabs.parentWidget(), &parent);
    EXPECT_EQ(tabs.geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(tabs.GetDlgCtrlID(), 8100u);
    EXPECT_EQ(tabs.tabPosition(), QTabWidget::North);
    EXPECT_FALSE(tabs.tabsClosable());
    // -1 means that no tab is active, as there is none yet.
    EXPECT_EQ(tabs.GetActiveTab(), -1);

    // Created without a parent: AddTab makes the dialogs children of the tab window, which then
    // deletes them.
    auto* input = new QDialog;
    auto* output = new QDialog;
    tabs.AddTab(input, L"입력");
    tabs.AddTab(output, L"출력");
    tabs.RecalcLayout();
    EXPECT_EQ(tabs.GetTabsNum(), 2);
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("출력"));
    EXPECT_EQ(tabs.GetActiveTab(), 0);
    EXPECT_FALSE(input->isWindow()) << "a dialog in a tab is a child";
    EXPECT_EQ(tabs.SetActiveTab(1), 1);
    EXPECT_EQ(tabs.GetActiveTab(), 1);
    // An index outside the range returns 0 and leaves the active tab as it was; success returns 1.
    EXPECT_EQ(tabs.SetActiveTab(2), 0);
    EXPECT_EQ(tabs.GetActiveTab(), 1);
    EXPECT_EQ(tabs.GetTabFromHwnd(output), 1);
    EXPECT_EQ(tabs.GetTabFromHwnd(nullptr), -1);
    EXPECT_EQ(tabs.RemoveTab(5), 0);
}

TEST(EngineCustomInterfaceDlgTabWndTest, TheCloseButtonClosesTheTabsDialogBeforeTheTabGoes)
{
    QWidget parent;
    parent.resize(400, 300);
    CEngineCustomInterfaceDlgTabWnd tabs;
    // The last argument turns on the close buttons, which the other test shows to be off by
    // default.
    tabs.Create(QRect(0, 0, 300, 200), &parent, 1u, CEngineCustomInterfaceDlgTabWnd::LOCATION_TOP, 1);
    // QPointer becomes null when its dialog is deleted, so the test can tell a closed dialog from
    // a deleted one.
    QPointer<QDialog> first = new QDialog;
    QPointer<QDialog> second = new QDialog;
    tabs.AddTab(first, L"one");
    tabs.AddTab(second, L"two");
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    ASSERT_TRUE(first->isVisible());

    // Stays -1 if the dialog is never rejected. The handler notes the number of tabs at that
    // moment: 2 means that the dialog closed first, 1 would mean that its tab had already gone.
    int tabsWhenClosed = -1;
    QObject::connect(first, &QDialog::rejected, [&] { tabsWhenClosed = tabs.GetTabsNum(); });
    auto* close = tabs.tabBar()->tabButton(0, QTabBar::RightSide);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(tabsWhenClosed, 2) << "the dialog closed while its tab was still there";
    EXPECT_EQ(tabs.GetTabsNum(), 1);
    EXPECT_EQ(tabs.widget(0), second.data());
    // Closing hides the dialog and removes its tab but does not delete the object, so the test
    // deletes it itself.
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
    delete first;

    // A null window closes nothing and removes no tab.
    tabs.OnClickCloseButton(nullptr);
    EXPECT_EQ(tabs.GetTabsNum(), 1);
}
