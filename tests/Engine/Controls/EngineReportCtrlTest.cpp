/*
 * Exercises the report list, the grid it is compared with, and the group box, through real Qt
 * widgets. The list tests fill a control with typed cells, then compare two views of it: the row
 * list handed to callers and the order the tree displays. In the sorted report control tested here
 * those views differ, while in the grid they must agree. Text sorting rests on a text-to-number
 * conversion, which is checked against the C library on fixed and random input. The group box
 * tests grab the painted widget and read single pixels, so they depend on exact geometry.
 */
#include "Engine/Controls/EngineGridCtrl.h"
#include "Engine/Controls/EngineRectGroupBox.h"
#include "Engine/Controls/EngineReportCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Rows of text cells, one column per entry of a row.
template <class Control>
void Fill(Control& control, const std::vector<std::wstring>& titles, const std::vector<std::vector<GridValue>>& rows)
{
    // Columns go in before the first row is created, because a row answers null for a column the
    // control does not have.
    for (size_t i = 0; i < titles.size(); ++i)
        control.InsertColumn(int(i), titles[i], 80);
    // Row n gets 100 + n, which never equals its row id, so a test can tell the two apart.
    uintptr_t data = 100;
    for (const auto& cells : rows) {
        auto row = control.CreateRow();
        for (size_t i = 0; i < cells.size(); ++i)
            row->GetItem(int(i))->SetValue(cells[i]);
        row->SetData(data++);
        control.AddRow(std::move(row));
    }
}

std::vector<std::wstring> Column(const std::list<GridRow*>& rows, int column)
{
    std::vector<std::wstring> texts;
    for (const GridRow* row : rows)
        texts.push_back(row->GetItem(column)->FormatItem());
    return texts;
}

// The rows in the order the tree shows them, group rows left out.
std::vector<std::wstring> Shown(const GridControl& control, int column)
{
    std::vector<std::wstring> texts;
    // The iterator walks each parent before its children and takes only a non-const tree, hence
    // the cast. Group headers are tree items but not GridRow, so the dynamic_cast drops them.
    for (QTreeWidgetItemIterator it(const_cast<GridControl*>(&control)); *it; ++it)
        if (const auto* row = dynamic_cast<const GridRow*>(*it))
            texts.push_back(row->GetItem(column)->FormatItem());
    return texts;
}

GridItem Text(const std::wstring& text)
{
    return GridItem(GridValue(text));
}

// What the C library reads from the kept characters, in the C locale.
double CLibraryNumber(const std::wstring& text)
{
    // Everything except ASCII digits, signs and the point is dropped before parsing, so "1,234"
    // becomes "1234" and "1e5" becomes "15", not 100000.
    std::string kept;
    for (const wchar_t c : text)
        if ((c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || c == L'.')
            kept.push_back(char(c));
    // A locale object of its own keeps the decimal point a point without touching the process-wide
    // locale. It must be freed once the parse is done. strtod_l reads the longest valid prefix and
    // gives 0 when there is none.
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const double value = strtod_l(kept.c_str(), nullptr, c);
    freelocale(c);
    return value;
}

} // namespace

TEST(EngineReportCtrlTest, TextCellsSortByTheirNumbersNotAlphabetically)
{
    CEngineReportCtrl report;
    Fill(report, {L"Length"}, {{L"10 mm"}, {L"9 mm"}, {L"-1 mm"}, {L"1,234 um"}, {L"abc"}});
    report.SetSortColumn(0, true);
    // "abc" holds no digits and counts as 0, so it lands between -1 and 9. Units are ignored:
    // 1,234 um sorts as 1234, after 10 mm, although it is the shorter length.
    EXPECT_EQ(Shown(report, 0), (std::vector<std::wstring>{L"-1 mm", L"abc", L"9 mm", L"10 mm", L"1,234 um"}));
    report.SetSortColumn(0, false);
    EXPECT_EQ(Shown(report, 0), (std::vector<std::wstring>{L"1,234 um", L"10 mm", L"9 mm", L"abc", L"-1 mm"}));
    // The writers' list stays in the order the rows were added.
    EXPECT_EQ(Column(*report.GetRowListPointer(), 0),
              (std::vector<std::wstring>{L"10 mm", L"9 mm", L"-1 mm", L"1,234 um", L"abc"}));

    const GridItem abc = Text(L"abc"), xyz = Text(L"xyz"), twelve = Text(L"12.5 um"), other = Text(L"12.5");
    // Both texts count as 0, so they tie although their letters differ. Below, "12.5 um" and
    // "12.5" tie for the same reason.
    EXPECT_EQ(report.CompareItems(&abc, &xyz), 0);
    EXPECT_EQ(report.CompareItems(&twelve, &other), 0);
    const GridItem nine = Text(L"9 mm"), ten = Text(L"10 mm");
    EXPECT_EQ(report.CompareItems(&nine, &ten), -1);
    EXPECT_EQ(report.CompareItems(&ten, &nine), 1);
    // Cells that are not both text compare as the grid does.
    const GridItem number(GridValue(100.0)), integer(GridValue(7LL));
    // An integer and a floating-point cell compare by value: 7 comes before 100, whereas as texts
    // "7" would come after "100".
    EXPECT_EQ(report.CompareItems(&integer, &number), -1);
    EXPECT_EQ(report.CompareItems(&number, &nine), -1) << "numbers come before text";
}

TEST(EngineReportCtrlTest, TheNumberOfATextIsTheCLibrarysLongestPrefixWhateverTheLocale)
{
    struct Case
    {
        const wchar_t* text;
        double number;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // A second sign or point ends the number: "1-2" gives 1, "1.2.3" gives 1.2, and "+-1" has no
    // valid prefix and gives 0. Digits outside ASCII are dropped, not converted. "-0" may yield
    // negative zero, which compares equal to 0.
    const Case cases[] = {
        {L"12.5 um", 12.5},  {L"1,234", 1234},    {L"abc", 0},     {L"", 0},        {L"-.5", -0.5},
        {L"+7 kgf", 7},      {L"+-1", 0},         {L"--1", 0},     {L"1.2.3", 1.2}, {L"1-2", 1},
        {L".", 0},           {L"-", 0},           {L"5.", 5},      {L"1e5", 15},    {L"HV 0.1", 0.1},
        {L"007", 7},         {L"-0", 0},          {L"٣٤ ½", 0},    {L"３４", 0},    {L"-12.50%", -12.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CEngineReportCtrl::TextToNumber(c.text), c.number) << QString::fromWCharArray(c.text).toStdString();
    // 1 followed by 400 zeros is beyond the range of a double, which ends near 1.8e308, so the
    // result is infinity with the sign kept. The tiny fraction two lines down underflows to 0
    // instead.
    EXPECT_EQ(CEngineReportCtrl::TextToNumber(L"1" + std::wstring(400, L'0')), infinity);
    EXPECT_EQ(CEngineReportCtrl::TextToNumber(L"-1" + std::wstring(400, L'0')), -infinity);
    EXPECT_EQ(CEngineReportCtrl::TextToNumber(L"0." + std::wstring(400, L'0') + L"1"), 0);

    // Against the C library itself, on random texts.
    std::mt19937 random(1144);
    // Half the point of these characters is to be dropped: comma, space, letters, a Korean
    // syllable and the percent sign must vanish without splitting the digits around them.
    const std::wstring alphabet = L"0123456789-+.,e xmu가%";
    // Both bounds are inclusive, hence the size minus one. A length of 0 also puts empty texts
    // into the run.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 14);
    for (int i = 0; i < 2000; ++i) {
        std::wstring text;
        for (size_t n = length(random); n > 0; --n)
            text.push_back(alphabet[pick(random)]);
        // The comparison is exact, so the conversion must round to the same double as the C
        // library. NaN cannot upset it, since the letters needed to spell it are never kept.
        ASSERT_EQ(CEngineReportCtrl::TextToNumber(text), CLibraryNumber(text)) << QString::fromStdWString(text).toStdString();
    }

    // A decimal-comma locale changes nothing.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The German locale has to be installed on the machine. If it is not, setlocale returns null,
    // changes nothing, and the test ends here with the old locale still active.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    const double inGerman = CEngineReportCtrl::TextToNumber(L"12.5 um");
    // The locale is put back before the result is checked, so later tests run in the old one
    // whatever the outcome.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(inGerman, 12.5);
}

TEST(EngineReportCtrlTest, CellsOfAnyTextSortWithoutError)
{
    CEngineReportCtrl report;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> character(1, 0x2FFF), length(0, 20);
    std::vector<std::vector<GridValue>> rows;
    for (int i = 0; i < 300; ++i) {
        std::wstring text;
        // About a third of the characters are drawn from the 13 number characters, so that many
        // texts contain something to parse. The index modulo 13 stays within 0 to 12 and never
        // reaches the terminating null.
        for (int n = length(random); n > 0; --n)
            text.push_back(wchar_t(character(random) % 3 == 0 ? L"0123456789.-+"[character(random) % 13]
                                                               : character(random)));
        rows.push_back({text});
    }
    Fill(report, {L"Any"}, rows);
    report.SetSortColumn(0, true);
    const std::vector<std::wstring> shown = Shown(report, 0);
    ASSERT_EQ(shown.size(), 300u);
    // Only the numbers of neighbours are compared, because texts with equal numbers may differ.
    // The size check above makes sure no row was lost in sorting.
    for (size_t i = 1; i < shown.size(); ++i)
        ASSERT_LE(CEngineReportCtrl::TextToNumber(shown[i - 1]), CEngineReportCtrl::TextToNumber(shown[i])) << i;
}

TEST(EngineReportCtrlTest, RowsGiveWhatTheReportWritersRead)
{
    CEngineReportCtrl report;
    Fill(report, {L"No", L"Name", L"Show/Hide", L"Value"},
         {{L"1", L"Line", L"O", 12.5}, {L"2", L"Circle", L"X", 3LL}, {L"3", L"Arc", L"O", GridValue()}});
    EXPECT_EQ(report.GetColumnCount(), 4);
    EXPECT_EQ(report.GetRowCount(), 3);
    EXPECT_EQ(report.GetColumnName(2), L"Show/Hide");
    // Asking for the name of a column that does not exist gives an empty text, not an error.
    EXPECT_EQ(report.GetColumnName(9), L"");

    const std::list<GridRow*>& rows = *report.GetRowListPointer();
    ASSERT_EQ(rows.size(), 3u);
    int index = 0;
    for (const GridRow* row : rows) {
        EXPECT_EQ(row->GetRowId(), index);
        EXPECT_EQ(row->GetData(), uintptr_t(100 + index));
        EXPECT_FALSE(row->IsSelected());
        ++index;
    }
    GridRow* circle = report.GetRow(1);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetItem(1)->FormatItem(), L"Circle");
    EXPECT_EQ(circle->GetItem(3)->FormatItem(), L"3");
    EXPECT_EQ(report.GetRow(0)->GetItem(3)->FormatItem(), L"12.5");
    EXPECT_EQ(report.GetRow(2)->GetItem(3)->FormatItem(), L"");
    // Index 4 is one past the last of four columns and row 3 is one past the last of three rows.
    // Both lookups must answer null.
    EXPECT_EQ(circle->GetItem(4), nullptr);
    EXPECT_EQ(report.GetRow(3), nullptr);

    // Colours, as Windows colour values; the control shows them.
    EXPECT_EQ(circle->GetItem(1)->GetBackgroundColor(), GridItem::kDefaultColor);
    // Red sits in the lowest byte and blue in the highest, so 0x0000FF must reach Qt as
    // QColor(255, 0, 0).
    circle->GetItem(1)->SetBackgroundColor(0x0000FF);
    circle->GetItem(1)->SetTextColor(0x00FF00);
    EXPECT_EQ(circle->GetItem(1)->GetBackgroundColor(), 0x0000FFu);
    EXPECT_EQ(circle->GetItem(1)->GetTextColor(), 0x00FF00u);
    EXPECT_EQ(circle->background(1).color(), QColor(255, 0, 0));
    EXPECT_EQ(circle->foreground(1).color(), QColor(0, 255, 0));
    EXPECT_EQ(circle->text(1), QStringLiteral("Circle"));

    // Selection.
    circle->Select();
    EXPECT_TRUE(report.GetRow(1)->IsSelected());
    EXPECT_FALSE(report.GetRow(0)->IsSelected());

    // The display order: moved and hidden columns.
    int order[8] = {};
    EXPECT_EQ(report.GetColumnOrderArray(order, 8), 4);
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{0, 1, 2, 3}));
    // Moving the last column to the front gives 3, 0, 1, 2. Hiding column 2 then leaves 3, 0, 1,
    // since hidden columns are left out of both the count and the array.
    report.header()->moveSection(3, 0);
    report.SetColumnVisible(2, false);
    // A null array with size 0 only asks for the count. With a real array the result is the number
    // of entries written, so a limit of 2 gives 2.
    EXPECT_EQ(report.GetColumnOrderArray(nullptr, 0), 3);
    EXPECT_EQ(report.GetColumnOrderArray(order, 8), 3);
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{3, 0, 1}));
    EXPECT_EQ(report.GetColumnOrderArray(order, 2), 2);
    const int wanted[] = {2, 1};
    // The list decides visibility as well as order: column 2 is shown again, and columns 0 and 3,
    // which are not named, are hidden.
    ASSERT_TRUE(report.SetColumnOrderArray(2, wanted));
    EXPECT_EQ(report.GetColumnOrderArray(order, 8), 2);
    EXPECT_EQ(std::vector<int>(order, order + 2), (std::vector<int>{2, 1}));
    const int repeated[] = {1, 1};
    const int unknown[] = {7};
    // An order that names a column twice, or one outside the four that exist, is refused with
    // false.
    EXPECT_FALSE(report.SetColumnOrderArray(2, repeated));
    EXPECT_FALSE(report.SetColumnOrderArray(1, unknown));
}

TEST(EngineReportCtrlTest, RemovingRowsAndColumnsKeepsIdsInOrder)
{
    CEngineReportCtrl report;
    Fill(report, {L"A", L"B"}, {{L"a0", L"b0"}, {L"a1", L"b1"}, {L"a2", L"b2"}});
    EXPECT_EQ(report.RemoveRow(7), 0);
    EXPECT_EQ(report.RemoveRow(1), 1);
    ASSERT_EQ(report.GetRowCount(), 2);
    // Row ids follow position. "a2" had id 2 and moves up to 1 once "a1" is gone, so an id must
    // not be kept across a removal.
    EXPECT_EQ(report.GetRow(1)->GetRowId(), 1);
    EXPECT_EQ(report.GetRow(1)->GetItem(0)->FormatItem(), L"a2");

    // Inserting at the front shifts the existing cells one column to the right and gives each row
    // an empty cell at 0. Both the cell and the text Qt displays are checked, because they have to
    // move together.
    EXPECT_EQ(report.InsertColumn(0, L"New", 50), 0);
    EXPECT_EQ(report.GetColumnName(1), L"A");
    EXPECT_EQ(report.GetRow(0)->GetItem(1)->FormatItem(), L"a0");
    EXPECT_TRUE(report.GetRow(0)->GetItem(0)->IsEmpty());
    EXPECT_EQ(report.GetRow(0)->text(1), QStringLiteral("a0"));
    EXPECT_EQ(report.GetColumnWidth(0), 50);
    // Column 1 is "A" by now, so deleting it leaves "New" and "B" and brings b0 to index 1.
    EXPECT_EQ(report.DeleteColumn(1), 1);
    EXPECT_EQ(report.GetColumnCount(), 2);
    EXPECT_EQ(report.GetRow(0)->GetItem(1)->FormatItem(), L"b0");
    EXPECT_EQ(report.GetRow(0)->text(1), QStringLiteral("b0"));
    EXPECT_EQ(report.DeleteColumn(5), 0);

    report.RemoveAll();
    EXPECT_EQ(report.GetRowCount(), 0);
    EXPECT_TRUE(report.GetRowListPointer()->empty());
    EXPECT_EQ(report.topLevelItemCount(), 0);
}

TEST(EngineGridCtrlTest, ASortedOrGroupedGridHandsOutItsRowsInTheShownOrder)
{
    CEngineGridCtrl grid;
    Fill(grid, {L"Name", L"Group", L"Size"},
         {{L"b", L"x", 3LL}, {L"a", L"y", 1LL}, {L"c", L"x", 2LL}, {L"d", L"y", 5LL}});
    EXPECT_EQ(Column(*grid.GetRowListPointer(), 0), (std::vector<std::wstring>{L"b", L"a", L"c", L"d"}));

    grid.SetSortColumn(2, true);
    // The sizes 1, 2, 3, 5 belong to a, c, b, d. Here the handed-out list follows the sort, unlike
    // in the report control, where it keeps the order of adding.
    EXPECT_EQ(Column(*grid.GetRowListPointer(), 0), (std::vector<std::wstring>{L"a", L"c", L"b", L"d"}));
    EXPECT_EQ(Shown(grid, 0), Column(*grid.GetRowListPointer(), 0));
    EXPECT_TRUE(grid.header()->isSortIndicatorShown());

    // Grouped by the group column, sorted by size within each group.
    grid.InsertGroupColumn(0, 1);
    EXPECT_EQ(grid.GetGroupColumnCount(), 1);
    EXPECT_EQ(Column(*grid.GetRowListPointer(), 0), (std::vector<std::wstring>{L"c", L"b", L"a", L"d"}));
    EXPECT_EQ(Shown(grid, 0), Column(*grid.GetRowListPointer(), 0));
    ASSERT_EQ(grid.topLevelItemCount(), 2);
    EXPECT_EQ(grid.topLevelItem(0)->text(0), QStringLiteral("Group: x"));
    EXPECT_EQ(grid.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(grid.topLevelItem(1)->text(0), QStringLiteral("Group: y"));

    // Ungrouped and unsorted: the order the rows were added.
    grid.RemoveGroupColumn(0);
    grid.RemoveSortColumn(2);
    EXPECT_EQ(Column(*grid.GetRowListPointer(), 0), (std::vector<std::wstring>{L"b", L"a", L"c", L"d"}));
    EXPECT_EQ(Shown(grid, 0), Column(*grid.GetRowListPointer(), 0));
    EXPECT_EQ(grid.topLevelItemCount(), 4);
    EXPECT_FALSE(grid.header()->isSortIndicatorShown());
}

TEST(EngineGridCtrlTest, SortingKeepsSelectionAndEqualRowsInTheirOrderAndHeaderClicksToggle)
{
    CEngineGridCtrl grid;
    Fill(grid, {L"Key", L"Name"}, {{2LL, L"first two"}, {1LL, L"one"}, {2LL, L"second two"}, {GridValue(), L"none"}});
    grid.GetRow(2)->Select();
    grid.SetCurSel(grid.GetRow(2));
    // The click goes to the header's viewport, which is the widget that receives the mouse events
    // in a Qt scroll area.
    QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.header()->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(grid.GetSortColumns(), std::vector<int>{0});
    EXPECT_TRUE(grid.IsSortAscending(0));
    EXPECT_EQ(Shown(grid, 1), (std::vector<std::wstring>{L"none", L"one", L"first two", L"second two"}));
    // GetRow still counts in the order of adding: row 2 is "second two", although it is now
    // displayed last.
    EXPECT_TRUE(grid.GetRow(2)->IsSelected());
    EXPECT_EQ(grid.GetCurSel(), grid.GetRow(2));

    QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.header()->sectionViewportPosition(0) + 5, 5));
    EXPECT_FALSE(grid.IsSortAscending(0));
    // Descending is not the ascending order reversed. The two rows with key 2 stay in the order
    // they were added, and the empty key moves to the end.
    EXPECT_EQ(Shown(grid, 1), (std::vector<std::wstring>{L"first two", L"second two", L"one", L"none"}));

    // A row added to a sorted grid takes its place.
    auto row = grid.CreateRow();
    row->GetItem(0)->SetValue(GridValue(9LL));
    row->GetItem(1)->SetValue(GridValue(std::wstring(L"nine")));
    grid.AddRow(std::move(row));
    EXPECT_EQ(Shown(grid, 1).front(), L"nine");
    // The new row is displayed first because 9 is the largest key, yet its id is 4, as the fifth
    // row added.
    EXPECT_EQ(grid.GetRow(4)->GetRowId(), 4);
}

TEST(EngineGridCtrlTest, FormattedNumbersAndTheDefaultComparison)
{
    struct Case
    {
        GridValue value;
        const wchar_t* text;
    };
    // Floating-point values are written with at most 15 significant digits, so 0.1 stays short and
    // one third stops after fifteen threes. Large values switch to an exponent.
    const Case cases[] = {{12.5, L"12.5"},    {3LL, L"3"},     {-3LL, L"-3"},   {0.1, L"0.1"},
                          {1e20, L"1e+20"},   {1.0 / 3, L"0.333333333333333"}, {GridValue(), L""},
                          {std::wstring(L"x y"), L"x y"}};
    for (const Case& c : cases)
        EXPECT_EQ(GridItem(c.value).FormatItem(), c.text);

    GridControl grid;
    const GridItem empty, one(GridValue(1LL)), half(GridValue(0.5)), nan(GridValue(std::nan(""))),
        a(GridValue(std::wstring(L"a"))), b(GridValue(std::wstring(L"b")));
    // The order across kinds is empty, numbers, NaN, text, with a null item counting as empty. NaN
    // has to equal itself and have a fixed place, or sorting would have no consistent order to
    // work with.
    EXPECT_EQ(grid.CompareItems(nullptr, &empty), 0);
    EXPECT_EQ(grid.CompareItems(&empty, &one), -1);
    EXPECT_EQ(grid.CompareItems(&half, &one), -1);
    EXPECT_EQ(grid.CompareItems(&one, &nan), -1);
    EXPECT_EQ(grid.CompareItems(&nan, &nan), 0);
    EXPECT_EQ(grid.CompareItems(&nan, &a), -1);
    EXPECT_EQ(grid.CompareItems(&b, &a), 1);
}

TEST(EngineRectGroupBoxTest, DrawsTheFrameTheCaptionBandAndTheCaption)
{
    QWidget parent;
    // The parent owns the box and deletes it when it goes out of scope.
    auto* box = new CEngineRectGroupBox(&parent);
    box->setGeometry(0, 0, 120, 60);
    box->SetWindowText(L"Group");
    parent.resize(200, 100);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    const QImage drawn = box->grab().toImage();
    const int band = int(box->CaptionBandHeight());
    EXPECT_NEAR(box->CaptionBandHeight(), 1.5 * std::max(QFontMetricsF(box->font()).height(), 1.0), 1.0);
    const QColor border(0xD5, 0xD5, 0xD5), captionBackground(0x4C, 0x82, 0xB8);
    // In a box 120 by 60 the last pixels are 119 and 59. The border is read at the bottom and
    // left, because the caption band covers it at the top.
    EXPECT_EQ(drawn.pixelColor(0, 59), border);
    EXPECT_EQ(drawn.pixelColor(119, 59), border);
    EXPECT_EQ(drawn.pixelColor(60, 59), border);
    EXPECT_EQ(drawn.pixelColor(0, band + 5), border);
    EXPECT_EQ(drawn.pixelColor(119, 1), captionBackground);
    EXPECT_EQ(drawn.pixelColor(0, 0), captionBackground);
    EXPECT_EQ(drawn.pixelColor(60, band + 5), QApplication::palette().color(QPalette::Window));
    // The band's own colour has a grey value of about 119, so pixels above 200 can only come from
    // something lighter drawn over it.
    int light = 0;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < 60; ++x)
            light += qGray(drawn.pixel(x, y)) > 200;
    EXPECT_GT(light, 5) << "the caption in its light colour";

    // An empty caption keeps its band.
    box->SetWindowText(L"");
    const QImage empty = box->grab().toImage();
    // The band height can be fractional and was cut to an integer, so the row at the edge itself
    // is skipped and one pixel on either side is read.
    EXPECT_EQ(empty.pixelColor(60, band - 1), captionBackground);
    EXPECT_NE(empty.pixelColor(60, band + 1), captionBackground);
}

TEST(EngineRectGroupBoxTest, ColoursAreStoredAndOnlyTheme25RestoresThem)
{
    CEngineRectGroupBox box;
    box.resize(100, 50);
    box.SetBorderColor(0x0000FF);
    box.SetCaptionBackgroundColor(0x00FF00);
    box.SetCaptionColor(0xFF0000);
    box.SetFrameBackgroundColor(0x123456);
    const QImage custom = box.grab().toImage();
    EXPECT_EQ(custom.pixelColor(0, 49), QColor(255, 0, 0));
    EXPECT_EQ(custom.pixelColor(99, 0), QColor(0, 255, 0));
    // 0x123456 has red in its low byte, which gives red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(custom.pixelColor(50, 45), QColor(0x56, 0x34, 0x12));

    // The direct neighbours 24 and 26 are included to show that the match is exact and not a
    // range.
    for (const int theme : {0, 24, 26, -1}) {
        box.SetTheme(theme);
        EXPECT_EQ(box.GetBorderColor(), 0x0000FFu) << theme;
    }
    box.SetTheme(25);
    EXPECT_EQ(box.GetBorderColor(), CEngineRectGroupBox::kDefaultBorder);
    EXPECT_EQ(box.GetCaptionBackgroundColor(), CEngineRectGroupBox::kDefaultCaptionBackground);
    EXPECT_EQ(box.GetCaptionColor(), CEngineRectGroupBox::kDefaultCaption);
    EXPECT_EQ(box.GetFrameBackgroundColor(), 0x123456u) << "the frame background stays";
}

TEST(EngineRectGroupBoxTest, EnablingRedrawsTheAreaUnderTheBoxAtOnce)
{
    class CountingBox : public CEngineRectGroupBox
    {
    public:
        using CEngineRectGroupBox::CEngineRectGroupBox;
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent* event) override
        {
            ++paints;
            CEngineRectGroupBox::paintEvent(event);
        }
    };
    QWidget parent;
    parent.resize(200, 100);
    auto* box = new CountingBox(&parent);
    box->setGeometry(10, 10, 100, 50);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Paints still waiting from showing the window are handled first, so they cannot be counted as
    // caused by the change below.
    QApplication::processEvents();
    const int before = box->paints;
    // No events are processed between this call and the check. A repaint that was merely queued
    // would leave the count unchanged.
    box->setEnabled(false);
    EXPECT_GT(box->paints, before) << "drawn at once, not at the next event loop";
}

TEST(EngineGridCtrlTest, RowsAddedToASortedGridTakeThePlaceAFullSortGives)
{
    std::mt19937 random(3);
    // Ten possible keys for sixty rows guarantee ties, which is what tests the order of equal
    // keys.
    std::uniform_int_distribution<int> key(0, 9);
    CEngineGridCtrl grid;
    grid.InsertColumn(0, L"Key", 40);
    grid.InsertColumn(1, L"Order", 40);
    grid.SetSortColumn(0, false);
    // The second column records the order of adding, so it identifies each row when keys are
    // equal.
    const auto add = [&](int recalc, int order) {
        auto row = grid.CreateRow();
        row->GetItem(0)->SetValue(GridValue(static_cast<long long>(key(random))));
        row->GetItem(1)->SetValue(GridValue(static_cast<long long>(order)));
        grid.AddRow(std::move(row), recalc);
    };
    for (int i = 0; i < 60; ++i)
        add(1, i);
    const std::vector<std::wstring> added = Shown(grid, 1);
    EXPECT_EQ(Column(*grid.GetRowListPointer(), 1), added);
    // A full layout must change nothing, which shows that placing rows one by one gave the same
    // result as sorting them all.
    grid.AdjustLayout();
    EXPECT_EQ(Shown(grid, 1), added) << "equal keys keep the order they were added in";

    // Rows added without a layout wait for the next one.
    for (int i = 60; i < 70; ++i)
        add(0, i);
    // This single add with a layout has to place the ten waiting rows as well as its own.
    add(1, 70);
    const std::vector<std::wstring> afterLate = Shown(grid, 1);
    grid.AdjustLayout();
    EXPECT_EQ(Shown(grid, 1), afterLate);
    EXPECT_EQ(Column(*grid.GetRowListPointer(), 1), afterLate);
}
