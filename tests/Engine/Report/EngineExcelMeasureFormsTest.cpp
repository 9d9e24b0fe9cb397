// The measurement report forms (Basic, TypeB, the TypeA certificate) from
// report controls of real measurement objects, read back with openpyxl and
// LibreOffice.

// Before GoogleTest, whose TEST macro the manager has a member of that name.
#include "Engine/Report/EngineExcelManager.h"

#include "Engine/Construct/EngineMeasureAlignManager.h"
#include "Engine/Construct/EngineMeasureAlignObject.h"
#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Construct/EngineMeasureCombineObjectDistance.h"
#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Platform/Excel/KyExcelExistingWorkbook.h"
#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Engine/Report/ReportFormTestSupport.h"

#include <ctime>

namespace {

using namespace ReportFormTest;
namespace R = EngineMeasureResult;

std::wstring TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    wchar_t text[16];
    std::swprintf(text, 16, L"%4d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

void AddResult(CEngineDrawObjectBase& owner, CEngineMeasureObjectBase& measure, int type, double value)
{
    CEngineMeasureValueSet result;
    result.SetResultType(type);
    result.SetDoubleValue(value);
    result.SetOwnerObject(&owner);
    measure.AddResult(result);
}

// A circle, a point with three results, a drawn point that measures nothing,
// a constructed distance and an alignment, in a results control; and a
// statistics control sorted against its row order.
class MeasureFormsTest : public ::testing::Test
{
protected:
    MeasureFormsTest()
    {
        circle->SetName(L"Circle1");
        point->SetName(L"Point1");
        point->RemoveTypeResult(R::kPosition);
        drawn.SetName(L"Drawn");
        distance.SetName(L"Dist1");
        AddResult(distance, *CEngineMeasureCombineManager::GetMeasureObjectBase(&distance), R::kDistance, 0.123);
        AddResult(distance, *CEngineMeasureCombineManager::GetMeasureObjectBase(&distance), R::kAngle, 30);
        align.SetName(L"Align1");
        AddResult(align, *CEngineMeasureAlignManager::GetMeasureObjectBase(&align), R::kX, 7.25);
        FillStatistics(statistics, {L"Mean", L"Max", L"Min"});
        statistics.SetSortColumn(2, false);
    }

    void AddAll()
    {
        rows.push_back(results.Add(*circle, circle.get()));
        rows.push_back(results.Add(*point, point.get()));
        rows.push_back(results.Add(drawn, nullptr));
        rows.push_back(results.Add(distance, CEngineMeasureCombineManager::GetMeasureObjectBase(&distance)));
        // The constructed angle's cell shows a text.
        rows.back()->GetItem(R::kAngle + 1)->SetValue(std::wstring(L"OK"));
        rows.push_back(results.Add(align, CEngineMeasureAlignManager::GetMeasureObjectBase(&align)));
    }

    std::vector<CEngineDrawObjectBase*> Objects() { return {circle.get(), point.get(), &drawn, &distance, &align}; }

    std::unique_ptr<CEngineMeasureObjectCircle> circle = CombineTest::Circle(CombineTest::P(40, 40), 5);
    std::unique_ptr<CEngineMeasureObjectPoint> point = CombineTest::Point(1, 2);
    CEngineDrawObjectPoint drawn;
    CEngineMeasureCombineObjectDistance distance;
    CEngineMeasureAlignObjectXY align;
    MeasurementControl results;
    CEngineReportCtrl statistics;
    std::vector<GridRow*> rows;
    CEngineExcelManager manager;
};

TEST_F(MeasureFormsTest, BasicWritesTheShownColumnsThePicturesStackedAndTheStatistics)
{
    Workbooks books("basic");
    AddAll();
    // Shown: Name, Show/Hide, Diameter, X, Y, Angle; all others hidden.
    const int order[] = {1, 0, R::kDiameter + 1, R::kX + 1, R::kY + 1, R::kAngle + 1};
    ASSERT_TRUE(results.control.SetColumnOrderArray(6, order));
    KyTest::WritePng(books.Path("image.png"), 100, 45);
    KyTest::WritePng(books.Path("diagram.png"), 64, 20);
    KyTest::WritePng(books.Path("both.png"), 30, 30);
    const std::filesystem::path file = books.Path("basic.xlsx");
    ASSERT_EQ(manager.CreateXlsReportForm_Basic(&results.control, &statistics, Wide(file).c_str(),
                                                Wide(books.Path("image.png")), Wide(books.Path("both.png")),
                                                Wide(books.Path("diagram.png"))),
              1);
    for (CEngineDrawObjectBase* object : Objects())
        EXPECT_EQ(object->IsReportSended(), 1) << "marked once saved, also without a measurement";

    const QJsonObject description = books.Describe(file);
    ASSERT_EQ(description["sheets"].toArray().size(), 2);
    const QJsonObject sheet = KyTest::SheetOf(description, 0);
    EXPECT_EQ(sheet["name"].toString(), "측정 결과");
    const std::vector<std::wstring> titles{L"Name", ResultTitle(R::kDiameter), ResultTitle(R::kX),
                                           ResultTitle(R::kY), ResultTitle(R::kAngle)};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(TextAt(sheet, 0, column), Q(titles[column])) << column;
        EXPECT_EQ(CellAt(sheet, 0, column)["type"].toString(), "s");
    }
    EXPECT_TRUE(CellAt(sheet, 0, 5).isEmpty()) << "Show/Hide is left out";
    EXPECT_EQ(TextAt(sheet, 1, 0), "Circle1");
    EXPECT_EQ(CellAt(sheet, 1, 1)["value"].toDouble(), 10.0);
    EXPECT_EQ(CellAt(sheet, 1, 1)["type"].toString(), "n");
    EXPECT_EQ(CellAt(sheet, 1, 2)["value"].toDouble(), 40.0);
    EXPECT_EQ(CellAt(sheet, 2, 2)["value"].toDouble(), 1.0);
    EXPECT_EQ(CellAt(sheet, 2, 3)["value"].toDouble(), 2.0);
    EXPECT_EQ(TextAt(sheet, 3, 0), "Drawn");
    EXPECT_EQ(TextAt(sheet, 4, 4), "OK");
    EXPECT_EQ(CellAt(sheet, 4, 4)["type"].toString(), "s");
    EXPECT_EQ(CellAt(sheet, 5, 2)["value"].toDouble(), 7.25);
    // Data on rows 1 to 5: the image from row 7 (three rows), the diagram at
    // row 10 (one row and the edge of the next), the image with diagram at 12.
    EXPECT_EQ(PictureCells(sheet), (std::vector<std::pair<int, int>>{{7, 0}, {10, 0}, {12, 0}}));

    const QJsonObject statisticsSheet = KyTest::SheetOf(description, 1);
    EXPECT_EQ(statisticsSheet["name"].toString(), "통계 결과");
    EXPECT_EQ(TextAt(statisticsSheet, 0, 0), "Show/Hide") << "the statistics keep every column";
    EXPECT_EQ(TextAt(statisticsSheet, 0, 1), "Statistic");
    // Sorted the other way round in the control, placed by their row index.
    EXPECT_EQ(TextAt(statisticsSheet, 1, 1), "Mean");
    EXPECT_EQ(CellAt(statisticsSheet, 1, 2)["value"].toDouble(), 1.5);
    EXPECT_EQ(TextAt(statisticsSheet, 3, 1), "Min");
    EXPECT_EQ(CellAt(statisticsSheet, 3, 2)["value"].toDouble(), 6.0);
    EXPECT_EQ(TextAt(statisticsSheet, 3, 3), "n/a");
}

TEST_F(MeasureFormsTest, NewDataOnlyAndSelectedOnlyChooseTheRowsAndDropTheStatistics)
{
    Workbooks books("selection");
    rows.push_back(results.Add(*circle, circle.get()));
    rows.push_back(results.Add(*point, point.get()));
    manager.GetProperties()->SetNewDataOnly(1);
    const std::filesystem::path first = books.Path("first.xlsx");
    ASSERT_EQ(manager.CreateXlsReportForm_Basic(&results.control, &statistics, Wide(first).c_str(), L"", L"", L""),
              1);
    results.Add(distance, CEngineMeasureCombineManager::GetMeasureObjectBase(&distance));
    const std::filesystem::path second = books.Path("second.xlsx");
    ASSERT_EQ(manager.CreateXlsReportForm_Basic(&results.control, &statistics, Wide(second).c_str(), L"", L"", L""),
              1);
    const QJsonObject firstBook = books.Describe(first);
    const QJsonObject secondBook = books.Describe(second);
    EXPECT_EQ(firstBook["sheets"].toArray().size(), 1) << "no statistics with NewDataOnly";
    EXPECT_EQ(TextAt(KyTest::SheetOf(firstBook, 0), 2, 0), "Point1");
    EXPECT_EQ(secondBook["sheets"].toArray().size(), 1);
    EXPECT_EQ(TextAt(KyTest::SheetOf(secondBook, 0), 1, 0), "Dist1") << "only the row added since";
    EXPECT_TRUE(CellAt(KyTest::SheetOf(secondBook, 0), 2, 0).isEmpty());

    manager.GetProperties()->SetNewDataOnly(0);
    manager.GetProperties()->SetSelectedOnly(1);
    rows[1]->Select();
    const std::filesystem::path selected = books.Path("selected.xlsx");
    ASSERT_EQ(manager.CreateXlsReportForm_TypeB(&results.control, &statistics, Wide(selected).c_str(), L"", L"",
                                                L"", {}, {}),
              1);
    const QJsonObject selectedBook = books.Describe(selected);
    EXPECT_EQ(selectedBook["sheets"].toArray().size(), 1) << "no statistics with SelectedOnly";
    EXPECT_EQ(TextAt(KyTest::SheetOf(selectedBook, 0), 1, 0), "Name") << "no titles: the header on row 1";
    EXPECT_EQ(TextAt(KyTest::SheetOf(selectedBook, 0), 2, 0), "Point1");
    EXPECT_TRUE(CellAt(KyTest::SheetOf(selectedBook, 0), 3, 0).isEmpty());
}

TEST_F(MeasureFormsTest, TypeBPutsABorderedTitleBlockAboveTheResults)
{
    Workbooks books("typeb");
    rows.push_back(results.Add(*circle, circle.get()));
    KyTest::WritePng(books.Path("image.png"), 100, 45);
    const struct
    {
        const char* file;
        std::vector<std::wstring> titles;
        std::vector<std::wstring> values;
        int headerRow;
    } cases[] = {
        {"three-titles.xlsx", {L"Part", L"Date", L"Inspector"}, {L"=toDay()"}, 4},
        {"more-values.xlsx", {L"Date"}, {L"=TODAY()", L"=today() ", L"12.5"}, 4},
    };
    QJsonObject moreValues;
    for (const auto& c : cases) {
        const std::filesystem::path file = books.Path(c.file);
        ASSERT_EQ(manager.CreateXlsReportForm_TypeB(&results.control, &statistics, Wide(file).c_str(),
                                                    Wide(books.Path("image.png")), L"", L"", c.titles, c.values),
                  1);
        const QJsonObject description = books.Describe(file);
        const QJsonObject sheet = KyTest::SheetOf(description, 0);
        for (std::size_t row = 0; row < c.titles.size(); ++row)
            EXPECT_EQ(TextAt(sheet, int(row), 0), Q(c.titles[row])) << c.file;
        for (const char* side : {"left", "right", "top", "bottom"}) {
            const QJsonObject border = CellAt(sheet, 0, 0)["border"].toObject()[side].toObject();
            EXPECT_EQ(border["style"].toString(), "thin") << side;
            EXPECT_EQ(border["color"].toString(), "FF000000") << side;
            EXPECT_EQ(CellAt(sheet, 0, 1)["border"].toObject()[side].toObject()["style"].toString(), "thin");
        }
        EXPECT_TRUE(CellAt(sheet, 0, 1)["fill"].toObject()["pattern"].isNull());
        EXPECT_EQ(TextAt(sheet, 0, 1), Q(TodayText())) << "=TODAY() in any case is today's date";
        EXPECT_EQ(CellAt(sheet, 0, 1)["type"].toString(), "s");
        EXPECT_EQ(TextAt(sheet, c.headerRow, 0), "Name") << c.file;
        EXPECT_EQ(TextAt(sheet, c.headerRow + 1, 0), "Circle1") << c.file;
        EXPECT_EQ(PictureCells(sheet), (std::vector<std::pair<int, int>>{{c.headerRow + 3, 0}}));
        EXPECT_EQ(description["sheets"].toArray().size(), 2) << "with the statistics";
        moreValues = description;
    }
    const QJsonObject second = KyTest::SheetOf(moreValues, 0);
    EXPECT_EQ(TextAt(second, 1, 1), "=today() ") << "only the exact formula text is today";
    EXPECT_EQ(TextAt(second, 2, 1), "12.5") << "title values are texts";
    EXPECT_TRUE(CellAt(second, 2, 0).isEmpty());
}

// The cell's fill colour, or an empty text for none.
QString FillOf(const QJsonObject& cell)
{
    const QJsonObject fill = cell["fill"].toObject();
    return fill["pattern"].toString() == "solid" ? fill["fg"].toString() : QString();
}

bool Thin(const QJsonObject& cell, const char* side)
{
    const QJsonObject border = cell["border"].toObject()[side].toObject();
    return border["style"].toString() == "thin" && border["color"].toString() == "FF000000";
}

bool Centred(const QJsonObject& cell)
{
    return cell["align"].toObject()["h"].toString() == "center" &&
           cell["align"].toObject()["v"].toString() == "center";
}

// The range (rows and columns from 0) as openpyxl shows a merged range: its
// top-left cell centred, with this fill, and, when bordered, a thin black line
// all round its outline (openpyxl keeps only the top-left cell's style and
// draws its border along the outline).
void ExpectRange(const QJsonObject& sheet, int firstRow, int lastRow, int firstColumn, int lastColumn,
                 const QString& fill, bool bordered, const std::string& what)
{
    const QJsonObject anchor = CellAt(sheet, firstRow, firstColumn);
    const std::string where = what + " " + Reference(firstRow, firstColumn);
    EXPECT_EQ(FillOf(anchor).toStdString(), fill.toStdString()) << where;
    EXPECT_TRUE(Centred(anchor)) << where;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QJsonObject cell = CellAt(sheet, row, column);
            const std::string at = what + " " + Reference(row, column);
            if (row == firstRow)
                EXPECT_EQ(Thin(cell, "top"), bordered) << at;
            if (row == lastRow)
                EXPECT_EQ(Thin(cell, "bottom"), bordered) << at;
            if (column == firstColumn)
                EXPECT_EQ(Thin(cell, "left"), bordered) << at;
            if (column == lastColumn)
                EXPECT_EQ(Thin(cell, "right"), bordered) << at;
        }
    }
}

// The fixed part of the certificate, as the measurement and hardness forms
// write it.
void ExpectCertificateLayout(const QJsonObject& sheet)
{
    const QJsonObject columns = sheet["columns"].toObject();
    ASSERT_EQ(columns.size(), 1);
    EXPECT_EQ(columns["A"].toObject()["min"].toInt(), 1);
    EXPECT_EQ(columns["A"].toObject()["max"].toInt(), 16);
    EXPECT_EQ(std::lround(columns["A"].toObject()["width"].toDouble() * 7), 40) << "width 5 is 40 pixels";
    const QJsonObject heights = sheet["rows"].toObject();
    for (const char* row : {"1", "2", "4", "6", "8", "9"})
        EXPECT_EQ(heights[row].toDouble(), 16.5) << row;
    EXPECT_EQ(heights["3"].toDouble(), 37.5);
    EXPECT_EQ(heights["5"].toDouble(), 4.5);
    EXPECT_EQ(heights["7"].toDouble(), 4.5);

    const QJsonObject title = Cell(sheet, "A2");
    EXPECT_EQ(title["value"].toString(), "검사성적서");
    EXPECT_EQ(title["font"].toObject()["size"].toDouble(), 28);
    ExpectRange(sheet, 1, 2, 0, 7, "", false, "title");
    EXPECT_EQ(Cell(sheet, "J2")["value"].toString(), "결재");
    EXPECT_EQ(Cell(sheet, "K2")["value"].toString(), "작 성");
    EXPECT_EQ(Cell(sheet, "M2")["value"].toString(), "검 토");
    EXPECT_EQ(Cell(sheet, "O2")["value"].toString(), "승 인");
    EXPECT_EQ(Cell(sheet, "K2")["font"].toObject()["size"].toDouble(), 11);
    ExpectRange(sheet, 1, 2, 9, 9, "FFF2F2F2", true, "approval");
    ExpectRange(sheet, 1, 1, 10, 15, "FFF2F2F2", true, "roles");
    ExpectRange(sheet, 2, 2, 10, 15, "", true, "signatures");

    EXPECT_EQ(Cell(sheet, "A6")["value"].toString(), "품 명");
    EXPECT_EQ(Cell(sheet, "E6")["value"].toString(), "Lot No.");
    EXPECT_EQ(Cell(sheet, "I6")["value"].toString(), "작성자");
    EXPECT_EQ(Cell(sheet, "M6")["value"].toString(), "작성일자");
    for (int label : {0, 4, 8, 12})
        ExpectRange(sheet, 5, 5, label, label + 1, "FFDDEBF7", true, "label");
    for (int box : {2, 6, 10})
        ExpectRange(sheet, 5, 5, box, box + 1, "", true, "box");
    const QJsonObject date = Cell(sheet, "O6");
    EXPECT_EQ(date["number_format"].toString(), "mm-dd-yy") << "the built-in date format 14";
    EXPECT_EQ(date["value"].toString().left(10), Q(TodayText()));
    ExpectRange(sheet, 5, 5, 14, 15, "", true, "date");

    EXPECT_EQ(Cell(sheet, "A8")["value"].toString(), "측  정");
    EXPECT_EQ(Cell(sheet, "E8")["value"].toString(), "측 정 치");
    EXPECT_EQ(Cell(sheet, "L8")["value"].toString(), "비 고");
    EXPECT_EQ(Cell(sheet, "A9")["value"].toString(), "원 형");
    EXPECT_EQ(Cell(sheet, "C9")["value"].toString(), "항 목");
    ExpectRange(sheet, 7, 7, 0, 3, "FFC6E0B4", true, "header");
    ExpectRange(sheet, 7, 8, 4, 10, "FFC6E0B4", true, "header");
    ExpectRange(sheet, 7, 8, 11, 15, "FFC6E0B4", true, "header");
    ExpectRange(sheet, 8, 8, 0, 1, "FFE2EFDA", true, "header items");
    ExpectRange(sheet, 8, 8, 2, 3, "FFE2EFDA", true, "header items");
}

// The merged ranges of the layout, which every certificate holds.
const std::vector<QString>& LayoutMerges()
{
    static const std::vector<QString> merges{"A2:H3", "J2:J3", "K2:L2", "M2:N2", "O2:P2", "K3:L3", "M3:N3",
                                             "O3:P3", "A6:B6", "C6:D6", "E6:F6", "G6:H6", "I6:J6", "K6:L6",
                                             "M6:N6", "O6:P6", "A8:D8", "E8:K9", "L8:P9", "A9:B9", "C9:D9"};
    return merges;
}

// The footer whose spacer is on row r (from 0).
void ExpectFooter(const QJsonObject& sheet, int r)
{
    const QJsonObject heights = sheet["rows"].toObject();
    EXPECT_EQ(heights[QString::number(r + 1)].toDouble(), 4.5);
    EXPECT_EQ(heights[QString::number(r + 2)].toDouble(), 43.5);
    EXPECT_EQ(heights[QString::number(r + 3)].toDouble(), 24.5);
    EXPECT_EQ(TextAt(sheet, r + 1, 0), "비 고");
    EXPECT_EQ(TextAt(sheet, r + 2, 0), "판 정");
    ExpectRange(sheet, r + 1, r + 2, 0, 1, "FFFCE4D6", true, "footer labels");
    ExpectRange(sheet, r + 1, r + 2, 2, 15, "", true, "footer boxes");
    for (int row : {r + 1, r + 2}) {
        const QString merged = QString("A%1:B%1").arg(row + 1);
        EXPECT_TRUE(sheet["merged"].toArray().contains(merged)) << merged.toStdString();
    }
    EXPECT_TRUE(CellAt(sheet, r + 3, 0).isEmpty());
}

std::vector<QString> Merges(const QJsonObject& sheet)
{
    std::vector<QString> merges;
    for (const QJsonValue& merge : sheet["merged"].toArray())
        merges.push_back(merge.toString());
    return merges;
}

TEST_F(MeasureFormsTest, TypeAWritesTheCertificateWithOneBlockPerMeasuredObject)
{
    Workbooks books("typea");
    AddAll();
    const std::filesystem::path file = books.Path("certificate.xlsx");
    ASSERT_EQ(manager.CreateXlsReportForm_TypeA(&results.control, Wide(file).c_str()), 1);
    for (CEngineDrawObjectBase* object : Objects())
        EXPECT_EQ(object->IsReportSended(), 1);

    const QJsonObject description = books.Describe(file);
    ASSERT_EQ(description["sheets"].toArray().size(), 1);
    const QJsonObject sheet = KyTest::SheetOf(description, 0);
    EXPECT_EQ(sheet["name"].toString(), "측정 결과");
    ExpectCertificateLayout(sheet);

    // Blocks from row 9, each object's results in its own order; none for the
    // drawn point.
    auto range = [](int firstRow, int firstColumn, int lastRow, int lastColumn) {
        return QString::fromStdString(Reference(firstRow, firstColumn) + ":" + Reference(lastRow, lastColumn));
    };
    std::vector<QString> merges = LayoutMerges();
    int row = 9;
    for (CEngineDrawObjectBase* object : Objects()) {
        CEngineMeasureObjectBase* measure = CEngineMeasureCombineManager::GetMeasureObjectBase(object);
        if (!measure)
            measure = CEngineMeasureManager::GetMeasureObjectBase(object);
        if (!measure)
            continue;
        const std::string name = Q(object->GetName()).toStdString();
        const int first = row;
        EXPECT_EQ(TextAt(sheet, first, 0).toStdString(), name);
        for (int index = 0; index < measure->GetResultsCounts(); ++index, ++row) {
            CEngineMeasureValueSet result;
            ASSERT_TRUE(measure->GetResultValueIndex(index, result));
            EXPECT_EQ(TextAt(sheet, row, 2), Q(ResultTitle(result.GetResultType()))) << name << " " << index;
            merges.insert(merges.end(), {range(row, 2, row, 3), range(row, 4, row, 10), range(row, 11, row, 15)});
            ExpectRange(sheet, row, row, 2, 3, "FFE2EFDA", true, "item title");
            ExpectRange(sheet, row, row, 4, 15, "", true, "value and remarks");
        }
        merges.push_back(range(first, 0, row - 1, 1));
        ExpectRange(sheet, first, row - 1, 0, 1, "FFE2EFDA", true, "name");
    }
    EXPECT_EQ(row, 9 + 6 + 3 + 2 + 1) << "the circle's six results, the point's three, the distance's two, one";
    EXPECT_EQ(CellAt(sheet, 9, 4)["value"].toDouble(), 40.0);
    EXPECT_EQ(CellAt(sheet, 12, 4)["value"].toDouble(), 10.0) << "the circle's diameter";
    EXPECT_EQ(CellAt(sheet, 15, 4)["value"].toDouble(), 1.0) << "the point's X";
    EXPECT_EQ(CellAt(sheet, 18, 4)["value"].toDouble(), 0.123) << "a number text becomes a number";
    EXPECT_EQ(CellAt(sheet, 18, 4)["type"].toString(), "n");
    EXPECT_EQ(TextAt(sheet, 19, 4), "OK") << "other text stays text";
    EXPECT_EQ(CellAt(sheet, 20, 4)["value"].toDouble(), 7.25);
    ExpectFooter(sheet, row);
    for (int r : {row + 1, row + 2})
        merges.insert(merges.end(), {range(r, 0, r, 1), range(r, 2, r, 15)});
    std::vector<QString> written = Merges(sheet);
    std::sort(written.begin(), written.end());
    std::sort(merges.begin(), merges.end());
    EXPECT_EQ(written, merges);
}

TEST_F(MeasureFormsTest, TypeAWithoutRowsHasTheFooterRightBelowTheHeader)
{
    Workbooks books("typea-empty");
    results.Add(*circle, circle.get());
    manager.GetProperties()->SetSelectedOnly(1);
    const std::filesystem::path file = books.Path("empty.xlsx");
    ASSERT_EQ(manager.CreateXlsReportForm_TypeA(&results.control, Wide(file).c_str()), 1);
    EXPECT_EQ(circle->IsReportSended(), 0) << "a row left out is not marked";
    const QJsonObject sheet = KyTest::SheetOf(books.Describe(file), 0);
    ExpectCertificateLayout(sheet);
    ExpectFooter(sheet, 9);
    EXPECT_TRUE(CellAt(sheet, 9, 0).isEmpty());
}

TEST_F(MeasureFormsTest, AnOlderFormatNameGetsAnOpenXmlWorkbookAndNullArgumentsWriteNothing)
{
    Workbooks books("names");
    results.Add(*circle, circle.get());
    const std::filesystem::path older = books.Path("older.XLS");
    ASSERT_EQ(manager.CreateXlsReportForm_Basic(&results.control, &statistics, Wide(older).c_str(), L"", L"", L""),
              1);
    EXPECT_EQ(KyExcel::DetectFileKind(older), KyExcel::FileKind::Ooxml);
    EXPECT_EQ(TextAt(KyTest::SheetOf(books.Describe(older), 0), 1, 0), "Circle1");

    circle->SetReportSended(0);
    const std::wstring file = Wide(books.Path("null.xlsx"));
    CEngineReportCtrl* control = &results.control;
    EXPECT_EQ(manager.CreateXlsReportForm_Basic(nullptr, &statistics, file.c_str(), L"", L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsReportForm_Basic(control, nullptr, file.c_str(), L"", L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsReportForm_Basic(control, &statistics, nullptr, L"", L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsReportForm_TypeB(nullptr, &statistics, file.c_str(), L"", L"", L"", {}, {}), 0);
    EXPECT_EQ(manager.CreateXlsReportForm_TypeB(control, nullptr, file.c_str(), L"", L"", L"", {}, {}), 0);
    EXPECT_EQ(manager.CreateXlsReportForm_TypeB(control, &statistics, nullptr, L"", L"", L"", {}, {}), 0);
    EXPECT_EQ(manager.CreateXlsReportForm_TypeA(nullptr, file.c_str()), 0);
    EXPECT_EQ(manager.CreateXlsReportForm_TypeA(control, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(books.Path("null.xlsx")));
    EXPECT_EQ(circle->IsReportSended(), 0);
}

TEST_F(MeasureFormsTest, AFailedSaveKeepsTheOlderFileMarksNothingAndShowsTheMessage)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("failed");
    AddAll();
    const struct
    {
        const char* form;
        bool spaced;
        std::function<int(const wchar_t*)> create;
    } forms[] = {
        {"Basic", false,
         [&](const wchar_t* file) {
             return manager.CreateXlsReportForm_Basic(&results.control, &statistics, file, L"", L"", L"");
         }},
        {"TypeB", false,
         [&](const wchar_t* file) {
             return manager.CreateXlsReportForm_TypeB(&results.control, &statistics, file, L"", L"", L"", {L"A"},
                                                      {L"B"});
         }},
        {"TypeA", true, [&](const wchar_t* file) { return manager.CreateXlsReportForm_TypeA(&results.control, file); }},
    };
    const std::wstring message = kSaveFailed;
    for (const auto& form : forms) {
        const std::filesystem::path file = folder / (std::string(form.form) + ".xlsx");
        KyTest::WriteFile(file, "the older report");
        KyTest::ClearMessageBoxes();
        {
            const KyTest::ScopedFileSizeLimit limit(1024);
            EXPECT_EQ(form.create(Wide(file).c_str()), 0) << form.form;
        }
        EXPECT_EQ(KyTest::ReadFile(file), "the older report") << form.form;
        for (CEngineDrawObjectBase* object : Objects())
            EXPECT_EQ(object->IsReportSended(), 0) << form.form << " " << Q(object->GetName()).toStdString();
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << form.form;
        EXPECT_EQ(boxes[0].text, form.spaced ? message + L"\r\n" + std::wstring(message.size(), L' ') : message)
            << form.form;
    }
}

} // namespace
