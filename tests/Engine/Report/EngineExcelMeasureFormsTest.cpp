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
#include "tests/Engine/Report/CertificateExpectations.h"
#include "tests/Engine/Report/ReportFormTestSupport.h"

namespace {

using namespace ReportFormTest;
namespace R = EngineMeasureResult;

// The result type also decides the grid column, which is the type plus one because column 0 is
// Show/Hide. The owner ties the value to the object whose name stands in the row.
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
    // The constructor prepares the objects but adds no result rows, so a test can choose them
    // itself or call AddAll. The statistics are filled here for all tests.
    MeasureFormsTest()
    {
        circle->SetName(L"Circle1");
        point->SetName(L"Point1");
        // Taking the position away leaves the point with three results, the number of lines its
        // certificate block is expected to have.
        point->RemoveTypeResult(R::kPosition);
        drawn.SetName(L"Drawn");
        distance.SetName(L"Dist1");
        // The measurement belongs to the constructed distance and is looked up through the
        // manager, not created here. Both results go into the same one, distance first, and the
        // certificate lists them in that order.
        AddResult(distance, *CEngineMeasureCombineManager::GetMeasureObjectBase(&distance), R::kDistance, 0.123);
        AddResult(distance, *CEngineMeasureCombineManager::GetMeasureObjectBase(&distance), R::kAngle, 30);
        align.SetName(L"Align1");
        AddResult(align, *CEngineMeasureAlignManager::GetMeasureObjectBase(&align), R::kX, 7.25);
        FillStatistics(statistics, {L"Mean", L"Max", L"Min"});
        // Sorting by the value column in descending order makes the shown order differ from the
        // row indices. A form that wrote the shown order would put Min, with 6.0, above Mean, with
        // 1.5.
        statistics.SetSortColumn(2, false);
    }

    // The rows are added in the order of Objects(), and the certificate test walks that list to
    // predict the blocks. A new object has to go into both at the same place.
    void AddAll()
    {
        rows.push_back(results.Add(*circle, circle.get()));
        rows.push_back(results.Add(*point, point.get()));
        // A row without a measurement still has a name and a report mark, so the table forms write
        // it and the certificate passes over it.
        rows.push_back(results.Add(drawn, nullptr));
        rows.push_back(results.Add(distance, CEngineMeasureCombineManager::GetMeasureObjectBase(&distance)));
        // The constructed angle's cell shows a text.
        rows.back()->GetItem(R::kAngle + 1)->SetValue(std::wstring(L"OK"));
        rows.push_back(results.Add(align, CEngineMeasureAlignManager::GetMeasureObjectBase(&align)));
    }

    // The pointers own nothing; the circle and the point stay with their unique_ptr members.
    std::vector<CEngineDrawObjectBase*> Objects() { return {circle.get(), point.get(), &drawn, &distance, &align}; }

    // Radius 5 around (40, 40) gives the diameter 10 and the X of 40 that the tests look for.
    std::unique_ptr<CEngineMeasureObjectCircle> circle = CombineTest::Circle(CombineTest::P(40, 40), 5);
    std::unique_ptr<CEngineMeasureObjectPoint> point = CombineTest::Point(1, 2);
    CEngineDrawObjectPoint drawn;
    CEngineMeasureCombineObjectDistance distance;
    CEngineMeasureAlignObjectXY align;
    // The control is declared after the objects in its rows and so is destroyed before them.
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
    // Six columns are shown, Name first and Show/Hide second. The form drops Show/Hide, so
    // Diameter moves from shown position 2 to sheet column 1 and five columns remain.
    ASSERT_TRUE(results.control.SetColumnOrderArray(6, order));
    KyTest::WritePng(books.Path("image.png"), 100, 45);
    KyTest::WritePng(books.Path("diagram.png"), 64, 20);
    KyTest::WritePng(books.Path("both.png"), 30, 30);
    const std::filesystem::path file = books.Path("basic.xlsx");
    // The pictures are not passed in the order in which they are stacked: the arguments are image,
    // image with diagram, diagram, while the sheet has the diagram in the middle. The three differ
    // in height, so a swap would change the start rows.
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
    // Titles follow the order set in the control and not the column numbers, and they are strings.
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(TextAt(sheet, 0, column), Q(titles[column])) << column;
        EXPECT_EQ(CellAt(sheet, 0, column)["type"].toString(), "s");
    }
    // Column 5 would be filled if Show/Hide had been written as well.
    EXPECT_TRUE(CellAt(sheet, 0, 5).isEmpty()) << "Show/Hide is left out";
    EXPECT_EQ(TextAt(sheet, 1, 0), "Circle1");
    EXPECT_EQ(CellAt(sheet, 1, 1)["value"].toDouble(), 10.0);
    EXPECT_EQ(CellAt(sheet, 1, 1)["type"].toString(), "n");
    EXPECT_EQ(CellAt(sheet, 1, 2)["value"].toDouble(), 40.0);
    EXPECT_EQ(CellAt(sheet, 2, 2)["value"].toDouble(), 1.0);
    EXPECT_EQ(CellAt(sheet, 2, 3)["value"].toDouble(), 2.0);
    EXPECT_EQ(TextAt(sheet, 3, 0), "Drawn");
    // The distance has an angle of 30, but its cell was overwritten with OK. The form writes what
    // the cell shows.
    EXPECT_EQ(TextAt(sheet, 4, 4), "OK");
    EXPECT_EQ(CellAt(sheet, 4, 4)["type"].toString(), "s");
    // The alignment is the fifth row added, so it is on sheet row 5, and X is the third title.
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
    // The value belongs to the statistic of the same row, so name and number move together when
    // the rows are placed by index.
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
    // This first export writes both rows, as neither is marked yet, and marks them. The second
    // export depends on those marks.
    ASSERT_EQ(manager.CreateXlsReportForm_Basic(&results.control, &statistics, Wide(first).c_str(), L"", L"", L""),
              1);
    // The distance is added after the first export and is still unmarked, so the second workbook
    // has it alone, on row 1.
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

    // NewDataOnly has to go off first: the point was marked by the first export and would be left
    // out although it is selected.
    manager.GetProperties()->SetNewDataOnly(0);
    manager.GetProperties()->SetSelectedOnly(1);
    rows[1]->Select();
    const std::filesystem::path selected = books.Path("selected.xlsx");
    // The header row is the larger count of titles and values plus one blank row. With both lists
    // empty that is 0 + 1 = 1, and the selected point follows on row 2.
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
    // The lists differ in length in both directions. Three titles with one value and one title
    // with three values both need three rows, so the header is on row 3 + 1 = 4 in either case.
    const struct
    {
        const char* file;
        std::vector<std::wstring> titles;
        std::vector<std::wstring> values;
        int headerRow;
    } cases[] = {
        {"three-titles.xlsx", {L"Product", L"Date", L"Inspector"}, {L"=toDay()"}, 4},
        {"more-values.xlsx", {L"Date"}, {L"=TODAY()", L"=today() ", L"12.5"}, 4},
    };
    // It keeps the workbook of the last case, which is the one with more values than titles, for
    // the checks after the loop.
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
        // Title cell and value cell both have a thin line on all four sides; the colour is checked
        // on the title cell.
        for (const char* side : {"left", "right", "top", "bottom"}) {
            const QJsonObject border = CellAt(sheet, 0, 0)["border"].toObject()[side].toObject();
            EXPECT_EQ(border["style"].toString(), "thin") << side;
            EXPECT_EQ(border["color"].toString(), "FF000000") << side;
            EXPECT_EQ(CellAt(sheet, 0, 1)["border"].toObject()[side].toObject()["style"].toString(), "thin");
        }
        EXPECT_TRUE(CellAt(sheet, 0, 1)["fill"].toObject()["pattern"].isNull());
        // The two cases spell the formula differently, =toDay() and =TODAY(), and both must give
        // the same text. It is written as a string, so the date does not change when the workbook
        // is opened later.
        EXPECT_EQ(TextAt(sheet, 0, 1), Q(TodayText())) << "=TODAY() in any case is today's date";
        EXPECT_EQ(CellAt(sheet, 0, 1)["type"].toString(), "s");
        EXPECT_EQ(TextAt(sheet, c.headerRow, 0), "Name") << c.file;
        EXPECT_EQ(TextAt(sheet, c.headerRow + 1, 0), "Circle1") << c.file;
        // With the header on row 4 the circle is on row 5 and row 6 stays blank, so the picture
        // starts at 4 + 3 = 7.
        EXPECT_EQ(PictureCells(sheet), (std::vector<std::pair<int, int>>{{c.headerRow + 3, 0}}));
        EXPECT_EQ(description["sheets"].toArray().size(), 2) << "with the statistics";
        moreValues = description;
    }
    const QJsonObject second = KyTest::SheetOf(moreValues, 0);
    // The trailing blank is enough to keep the text as it was given.
    EXPECT_EQ(TextAt(second, 1, 1), "=today() ") << "only the exact formula text is today";
    EXPECT_EQ(TextAt(second, 2, 1), "12.5") << "title values are texts";
    // Row 2 has a value but no title, and its title cell stays empty instead of repeating an
    // earlier one.
    EXPECT_TRUE(CellAt(second, 2, 0).isEmpty());
}

TEST_F(MeasureFormsTest, TypeAWritesTheCertificateWithOneBlockPerMeasuredObject)
{
    Workbooks books("typea");
    AddAll();
    const std::filesystem::path file = books.Path("certificate.xlsx");
    // The certificate takes neither statistics nor pictures, so its workbook has one sheet.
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
    std::vector<QString> merges;
    int row = 9;
    for (CEngineDrawObjectBase* object : Objects()) {
        // A constructed object's measurement comes from the combine manager, so that one is asked
        // first and the general manager second. Null from both means a drawing without a
        // measurement, which has no block and uses no row.
        CEngineMeasureObjectBase* measure = CEngineMeasureCombineManager::GetMeasureObjectBase(object);
        if (!measure)
            measure = CEngineMeasureManager::GetMeasureObjectBase(object);
        if (!measure)
            continue;
        std::vector<QString> titles;
        // The expected titles are read from the measurement itself, so the test follows the order
        // of the results without a fixed list. The assertion stops it before a result that was not
        // filled is used.
        for (int index = 0; index < measure->GetResultsCounts(); ++index) {
            CEngineMeasureValueSet result;
            ASSERT_TRUE(measure->GetResultValueIndex(index, result));
            titles.push_back(Q(ResultTitle(result.GetResultType())));
        }
        // The returned row is the start of the next block. The circle fills rows 9 to 14, the
        // point 15 to 17, the distance 18 and 19, and the alignment row 20.
        row = ExpectBlock(sheet, row, Q(object->GetName()), titles, merges);
    }
    // The sum is 21, the row where the footer is expected. A result added to or missing from any
    // of these objects shows up here first.
    EXPECT_EQ(row, 9 + 6 + 3 + 2 + 1) << "the circle's six results, the point's three, the distance's two, one";
    EXPECT_EQ(CellAt(sheet, 9, 4)["value"].toDouble(), 40.0);
    EXPECT_EQ(CellAt(sheet, 12, 4)["value"].toDouble(), 10.0) << "the circle's diameter";
    EXPECT_EQ(CellAt(sheet, 15, 4)["value"].toDouble(), 1.0) << "the point's X";
    EXPECT_EQ(CellAt(sheet, 18, 4)["value"].toDouble(), 0.123) << "a number text becomes a number";
    EXPECT_EQ(CellAt(sheet, 18, 4)["type"].toString(), "n");
    // As in the Basic form, the text of the cell wins over the recorded angle of 30.
    EXPECT_EQ(TextAt(sheet, 19, 4), "OK") << "other text stays text";
    EXPECT_EQ(CellAt(sheet, 20, 4)["value"].toDouble(), 7.25);
    ExpectFooter(sheet, row);
    // The merged ranges gathered from the blocks are compared together with those of a layout
    // whose footer starts at this row.
    ExpectMerges(sheet, merges, row);
}

TEST_F(MeasureFormsTest, TypeAWithoutRowsHasTheFooterRightBelowTheHeader)
{
    Workbooks books("typea-empty");
    results.Add(*circle, circle.get());
    // SelectedOnly is on and nothing is selected, so the one row present is left out.
    manager.GetProperties()->SetSelectedOnly(1);
    const std::filesystem::path file = books.Path("empty.xlsx");
    // A certificate without a block still counts as written and returns 1.
    ASSERT_EQ(manager.CreateXlsReportForm_TypeA(&results.control, Wide(file).c_str()), 1);
    EXPECT_EQ(circle->IsReportSended(), 0) << "a row left out is not marked";
    const QJsonObject sheet = KyTest::SheetOf(books.Describe(file), 0);
    ExpectCertificateLayout(sheet);
    // Row 9 is where the first block would start; with no blocks the footer takes its place.
    ExpectFooter(sheet, 9);
    ExpectMerges(sheet, {}, 9);
    EXPECT_TRUE(CellAt(sheet, 9, 0).isEmpty());
}

TEST_F(MeasureFormsTest, AnOlderFormatNameGetsAnOpenXmlWorkbookAndNullArgumentsWriteNothing)
{
    Workbooks books("names");
    results.Add(*circle, circle.get());
    // The upper-case ending shows that the name is used as given, while the content is Open XML
    // whatever the name says.
    const std::filesystem::path older = books.Path("older.XLS");
    ASSERT_EQ(manager.CreateXlsReportForm_Basic(&results.control, &statistics, Wide(older).c_str(), L"", L"", L""),
              1);
    EXPECT_EQ(KyExcel::DetectFileKind(older), KyExcel::FileKind::Ooxml);
    EXPECT_EQ(TextAt(KyTest::SheetOf(books.Describe(older), 0), 1, 0), "Circle1");

    // The export above marked the circle. Clearing the mark lets the last check of this test show
    // that the refused calls set none.
    circle->SetReportSended(0);
    const std::wstring file = Wide(books.Path("null.xlsx"));
    // A null is tried at each pointer argument of the three forms in turn, with the others valid,
    // so that one argument alone causes the 0.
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
    // Each entry wraps one form behind the same signature, so the loop runs identical checks on
    // all three. The lambdas capture by reference and use the fixture's control and statistics.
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
        // Each form has a file of its own, so the result of one cannot pass for that of another.
        const std::filesystem::path file = folder / (std::string(form.form) + ".xlsx");
        // The older content is written before the limit starts and is compared afterwards. A save
        // that opened the target for writing at once would already have emptied it.
        KyTest::WriteFile(file, "the older report");
        KyTest::ClearMessageBoxes();
        {
            // The limit covers the call alone and is lifted before the file is read back.
            const KyTest::ScopedFileSizeLimit limit(1024);
            EXPECT_EQ(form.create(Wide(file).c_str()), 0) << form.form;
        }
        EXPECT_EQ(KyTest::ReadFile(file), "the older report") << form.form;
        // The objects are shared by the three rounds, so a mark set by an earlier form would fail
        // the later ones too; the form's name in the output tells where it began.
        for (CEngineDrawObjectBase* object : Objects())
            EXPECT_EQ(object->IsReportSended(), 0) << form.form << " " << Q(object->GetName()).toStdString();
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << form.form;
        // The certificate adds a line break and a line of blanks as long as the message, while
        // Basic and TypeB show the message alone.
        EXPECT_EQ(boxes[0].text, form.spaced ? message + L"\r\n" + std::wstring(message.size(), L' ') : message)
            << form.form;
    }
}

} // namespace
