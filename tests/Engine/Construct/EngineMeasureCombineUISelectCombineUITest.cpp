// The construction selection pop-up on the offscreen platform: its picture,
// where clicks land, Enter and Escape, the tooltip and the cursor, and the
// manager's SelectCombineUI around it.

#include "Engine/Construct/EngineMeasureCombineUISelectCombineUI.h"

#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "tests/Engine/Construct/CombineManagerTestSupport.h"
#include "tests/Engine/Construct/CombineTestSupport.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using CombineManagerTest::WithModal;
using Popup = CEngineMeasureCombineUISelectCombineUI;

namespace {

// Order matters here, because the pop-up numbers its cells by position. Cell 0 is the bin, so the
// option at index i of this list is shown in cell i + 1.
std::vector<CEngineMeasureCombineOption> OptionsOf(std::initializer_list<std::pair<int, uint32_t>> codes)
{
    std::vector<CEngineMeasureCombineOption> options;
    for (const auto& [code, bits] : codes)
        options.push_back(CombineTest::Option(code, bits));
    return options;
}

// Five options plus the bin make six cells, one more than a row holds, so the last option wraps to
// row 1. Code 10007 sits in cell 2 and code 10015 in cell 5; the tests below rely on these
// positions.
const auto kFive = OptionsOf({{10006, 0}, {10007, 0}, {10008, 0}, {10001, 1}, {10015, 0}});

// Icons are 71 pixels square and start every 91 pixels, five to a row, so 35 is the middle pixel.
// Cell 7 gives (2 * 91 + 35, 1 * 91 + 35), which is (217, 126). The function does not check that
// the cell exists, which lets tests aim at empty places.
QPoint CentreOf(int cell)
{
    return QPoint(cell % 5 * 91 + 35, cell / 5 * 91 + 35);
}

TEST(SelectCombineUITest, PictureSizeFollowsTheNumberOfOptions)
{
    struct Case
    {
        int options;
        QSize size;
    };
    // The bin adds one cell, and the last 20-pixel gap is left off. Four options fill one row of
    // five cells, 5 * 91 - 20 = 435 wide; the fifth starts a second row, 2 * 91 - 20 = 162 high.
    // Ten options make eleven cells and a third row, 253 high.
    for (const Case& c : {Case{0, {71, 71}}, Case{1, {162, 71}}, Case{4, {435, 71}}, Case{5, {435, 162}},
                          Case{9, {435, 162}}, Case{10, {435, 253}}}) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(Popup::PictureSize(c.options), c.size);
        Popup popup;
        popup.SetCombineOptions(std::vector<CEngineMeasureCombineOption>(static_cast<std::size_t>(c.options),
                                                                         CombineTest::Option(10007, 0)));
        EXPECT_EQ(popup.GetImage().size(), c.size);
    }
}

TEST(SelectCombineUITest, IconsSitInTheirCellsAndEverythingElseIsClear)
{
    Popup popup;
    // The fifth option goes to row 1, column 0; an unknown code has no icon.
    auto options = kFive;
    // This option takes cell 6, so the picture has a cell without an icon as well as places, from
    // cell 7 on, that belong to no option.
    options.push_back(CombineTest::Option(99999, 0));
    popup.SetCombineOptions(options);
    const QImage& picture = popup.GetImage();
    ASSERT_EQ(picture.size(), QSize(435, 162));
    const QImage bin = EngineResourceManager()->GetResourcePicture(8013).convertToFormat(QImage::Format_ARGB32);
    const QImage circle = EngineResourceManager()->GetResourcePicture(8010).convertToFormat(QImage::Format_ARGB32);
    const QImage flatness = EngineResourceManager()->GetResourcePicture(8014).convertToFormat(QImage::Format_ARGB32);
    auto alphaAt = [&](QPoint p) { return qAlpha(picture.pixel(p)); };
    EXPECT_EQ(alphaAt(QPoint(35, 35)), qAlpha(bin.pixel(35, 35)));
    EXPECT_GT(alphaAt(CentreOf(2)), 200);                         // the circle, cell 2
    // Reading a pixel from a premultiplied image divides the alpha out again, which can round the
    // colour. The expected icon goes through that format too, so both colours are compared on the
    // same terms.
    EXPECT_EQ(picture.pixel(CentreOf(2)), QImage(circle).convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(35, 35));
    EXPECT_GT(alphaAt(CentreOf(5)), 200);                         // flatness, row 1 column 0
    EXPECT_EQ(qAlpha(flatness.pixel(35, 35)), alphaAt(CentreOf(5)));
    EXPECT_EQ(alphaAt(CentreOf(6)), 0);                           // no icon
    EXPECT_EQ(alphaAt(CentreOf(7)), 0);                           // no cell
    EXPECT_EQ(alphaAt(QPoint(80, 35)), 0);                        // the gap
    EXPECT_EQ(alphaAt(QPoint(0, 0)), 0);                          // a round icon's corner
    // The option without an icon stays in the list; dropping it would shift the numbers of the
    // cells after it.
    EXPECT_EQ(popup.GetCombineOptions().size(), 6u);
}

TEST(SelectCombineUITest, CellsCountOnlyInsideTheirIconSquares)
{
    Popup popup;
    popup.SetCombineOptions(kFive);
    struct Case
    {
        QPoint point;
        int cell;
    };
    // Pixel 70 is the last of an icon and 71 to 90 are the gap. The point (126, 126) falls in cell
    // 6, past the five options. A point right of column 4 must not count as the first cell of the
    // next row, and -1 needs care because -1 / 91 is 0 in C++.
    for (const Case& c : {Case{{0, 0}, 0}, Case{{70, 70}, 0}, Case{{71, 35}, -1}, Case{{90, 35}, -1},
                          Case{{91, 0}, 1}, Case{{3 * 91 + 5, 40}, 3}, Case{{35, 91 + 70}, 5},
                          Case{{91 + 35, 91 + 35}, -1}, Case{{35, 75}, -1}, Case{{-1, 5}, -1},
                          Case{{4 * 91 + 70, 10}, 4}, Case{{5 * 91 + 1, 10}, -1}}) {
        EXPECT_EQ(popup.CellAt(c.point), c.cell) << c.point.x() << "," << c.point.y();
    }
}

// The manager's pop-up with the user's act; its answer.
int Pick(const std::vector<CEngineMeasureCombineOption>& options, const std::function<void(Popup&)>& act)
{
    CEngineMeasureCombineManager manager;
    std::vector<CEngineMeasureCombineOption> shown = options;
    // No expected answer is -2, so a call that never delivered its result can't pass for a cancel,
    // which is -1.
    int answer = -2;
    const int seen = WithModal(
        [&](QWidget* modal) {
            auto* popup = qobject_cast<Popup*>(modal);
            // A failed ASSERT returns from this lambda only, so Pick still goes on to its own
            // check and returns the answer.
            ASSERT_NE(popup, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
            QTest::qWait(10);
            act(*popup);
            // A pop-up the act left open is closed, as a click elsewhere does.
            if (popup->isVisible())
                QTest::keyClick(popup, Qt::Key_Escape);
        },
        [&] { answer = manager.SelectCombineUI(shown); });
    EXPECT_EQ(seen, 1);
    return answer;
}

void ClickAt(Popup& popup, QPoint point)
{
    // The pointer arrives before the button goes down, as with a real mouse. A move alone already
    // changes the selected cell, as the tooltip test shows.
    QTest::mouseMove(&popup, point);
    QTest::mouseClick(&popup, Qt::LeftButton, {}, point);
}

TEST(SelectCombineUITest, ClicksGiveTheCellOrMinusOne)
{
    struct Case
    {
        const char* name;
        QPoint point;
        int answer;
    };
    // The answer is a cell number, not an index into the options: 0 is the bin and 3 the third
    // option. For the two -1 cases the Escape that Pick sends to a pop-up still open would give
    // the same answer.
    for (const Case& c : {Case{"the bin", CentreOf(0), 0}, Case{"the third option", CentreOf(3), 3},
                          Case{"the fifth option", CentreOf(5), 5}, Case{"a gap", QPoint(80, 35), -1},
                          Case{"an empty cell", CentreOf(6), -1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pick(kFive, [&](Popup& popup) { ClickAt(popup, c.point); }), c.answer);
    }
}

TEST(SelectCombineUITest, EnterDoesNothingAndEscapeCancels)
{
    bool stillOpen = false;
    const int answer = Pick(kFive, [&](Popup& popup) {
        // With the pointer on cell 2, an Enter that accepted the selection would answer 2 instead
        // of -1.
        QTest::mouseMove(&popup, CentreOf(2));
        QTest::keyClick(&popup, Qt::Key_Return);
        QTest::keyClick(&popup, Qt::Key_Enter);
        // Visibility is read before Escape is sent, since afterwards it could no longer show that
        // both Enter keys left the pop-up open.
        stillOpen = popup.isVisible();
        QTest::keyClick(&popup, Qt::Key_Escape);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(answer, -1);
}

TEST(SelectCombineUITest, ClosingOrLosingTheActivationCancels)
{
    EXPECT_EQ(Pick(kFive, [](Popup& popup) { popup.close(); }), -1);
    // Another window takes the activation.
    bool closedItself = false;
    EXPECT_EQ(Pick(kFive, [&](Popup& popup) {
                  QWidget other;
                  other.show();
                  other.activateWindow();
                  QApplication::setActiveWindow(&other);
                  QTest::qWait(50);
                  // This must be noted inside the act. Pick closes a pop-up that is still open
                  // with Escape, which also answers -1, so the answer alone would not show that
                  // losing the activation closed it.
                  closedItself = !popup.isVisible();
              }),
              -1);
    EXPECT_TRUE(closedItself);
}

TEST(SelectCombineUITest, TooltipIsReplacedOnlyOnANewIcon)
{
    Pick(kFive, [](Popup& popup) {
        ASSERT_NE(popup.GetToolTip(), nullptr);
        EXPECT_EQ(popup.GetToolTip()->maximumWidth(), 250);
        EXPECT_FALSE(popup.GetToolTip()->isVisible());
        EXPECT_NE(popup.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(&popup, CentreOf(0));
        EXPECT_EQ(popup.cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(popup.GetToolTipTitle(), QString::fromUtf8("삭제"));
        EXPECT_EQ(popup.GetToolTipText(), QString::fromUtf8("선택된 개체들을 삭제합니다."));
        EXPECT_TRUE(popup.GetToolTip()->isVisible());
        EXPECT_EQ(popup.GetToolTipChanges(), 1);
        // Ten pixels right and five down is still inside cell 0, so the count of changes has to
        // stay at 1. Only the move to cell 2 raises it.
        QTest::mouseMove(&popup, CentreOf(0) + QPoint(10, 5));
        EXPECT_EQ(popup.GetToolTipChanges(), 1);
        QTest::mouseMove(&popup, CentreOf(2));
        EXPECT_EQ(popup.GetToolTipChanges(), 2);
        EXPECT_EQ(popup.GetToolTipCell(), 2);
        EXPECT_EQ(popup.GetSelected(), 2);
        EXPECT_EQ(popup.GetToolTipTitle(), QString::fromUtf8("원"));
        EXPECT_EQ(popup.GetToolTipText(),
                  QString::fromStdWString(CEngineMeasureCombineManager::GetCombineObjectDescription(
                      CombineTest::Option(10007, 0))));
        EXPECT_LE(popup.GetToolTip()->width(), 250);
    });
}

TEST(SelectCombineUITest, PopupIsFramelessCentredOnThePointerAndShapedByTheIcons)
{
    // The pointer is placed before the pop-up opens, because the position of the window is taken
    // from it.
    QCursor::setPos(400, 300);
    Pick(OptionsOf({{10007, 0}}), [](Popup& popup) {
        EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(popup.size(), QSize(162, 71));
        // A width of 162 has no middle pixel, so the centre may be one off.
        EXPECT_NEAR(popup.geometry().center().x(), 400, 1);
        EXPECT_NEAR(popup.geometry().center().y(), 300, 1);
        // The window takes clicks only where an icon is.
        EXPECT_TRUE(popup.mask().contains(CentreOf(1)));
        // The mask is tighter than the cell squares: CellAt counts (0, 0) as cell 0, yet the
        // corner of the round icon lies outside the window's shape.
        EXPECT_FALSE(popup.mask().contains(QPoint(80, 35)));
        EXPECT_FALSE(popup.mask().contains(QPoint(0, 0)));
        // It cannot be dragged.
        const QPoint at = popup.pos();
        QTest::mousePress(&popup, Qt::LeftButton, {}, QPoint(80, 35));
        // NoButton as the button that changed and LeftButton as the one held is how Qt describes a
        // drag. The move from (80, 35) to (120, 60) would shift a draggable window by 40 and 25
        // pixels.
        QMouseEvent drag(QEvent::MouseMove, QPointF(120, 60), popup.mapToGlobal(QPointF(120, 60)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&popup, &drag);
        EXPECT_EQ(popup.pos(), at);
    });
}

} // namespace
