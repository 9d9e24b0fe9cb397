// The hardness report forms (Basic and the TypeA certificate) from a hardness
// report control of hardness records, read back with openpyxl and LibreOffice.

// Before GoogleTest, whose TEST macro the manager has a member of that name.
#include "Engine/Report/EngineExcelManager.h"

#include "tests/Engine/Report/CertificateExpectations.h"
#include "tests/Engine/Report/ReportFormTestSupport.h"

namespace {

using namespace ReportFormTest;

// Column 0 of the grid holds the name and column 8 the judgement, so the hardness scales start at
// 9. The column of a scale is this base plus its HARDNESS_ type, in the grid and in the Basic
// sheet alike.
constexpr int kScaleColumn = 9;

// Scales missing from the list are not set here; the tests expect such a cell to show -1, the mark
// for no value. Y is twice X, so a mix-up of the two columns would change the number found: HV1
// has X 1.5 and Y 3.0.
CEngineHardnessResultData Reading(const std::wstring& name, double x, std::initializer_list<std::pair<int, double>> values)
{
    CEngineHardnessResultData reading;
    reading.SetName(name);
    reading.SetX(x);
    reading.SetY(2 * x);
    reading.SetMMD1(0.05);
    reading.SetMMD2(0.051);
    reading.SetTestForce(1000);
    reading.SetJudge(1);
    for (const auto& [type, value] : values)
        reading.SetHardness(type, value);
    return reading;
}

// HV1 converted to HV and HRC only (its HK cell shows -0.99, its HRA cell -1
// and its HRB cell " -1e0"), a reading without a single value, HV3 with HV.
class HardnessFormsTest : public ::testing::Test
{
protected:
    // The body can use every member because they are all constructed before it runs. Cells are
    // changed after Add, which leaves the records as they were, so a test can tell whether a form
    // takes the shown text or the record's value.
    HardnessFormsTest()
    {
        rows.push_back(results.Add(hv1, 1));
        rows[0]->GetItem(kScaleColumn + HARDNESS_HK)->SetValue(std::wstring(L"-0.99"));
        rows[0]->GetItem(kScaleColumn + HARDNESS_HRA)->SetValue(std::wstring(L"-1"));
        rows[0]->GetItem(kScaleColumn + HARDNESS_HRB)->SetValue(std::wstring(L" -1e0 HRB"));
        rows.push_back(results.Add(none, 2, L"-1"));
        // Columns 1 to 8 are overwritten and column 0 keeps the name. The reading still has a row
        // in the Basic sheet, but nothing that the certificate could list.
        for (int column = 1; column < kScaleColumn; ++column)
            rows[1]->GetItem(column)->SetValue(std::wstring(L"-1"));
        // The record itself was given judgement 1, as for the other readings. The NG expected in
        // the sheet can therefore come only from the text of this cell.
        rows.push_back(results.Add(hv3, 3, L"NG"));
        FillStatistics(statistics, {L"Mean", L"Range"});
    }

    // The records are declared before the control and so are destroyed after it. The control's
    // rows must reach these very objects, since the tests read the report mark from them after an
    // export.
    CEngineHardnessResultData hv1 = Reading(L"HV1", 1.5, {{HARDNESS_HV, 250.0}, {HARDNESS_HRC, 22.5}});
    CEngineHardnessResultData none = Reading(L"None", -1, {});
    CEngineHardnessResultData hv3 = Reading(L"HV3", 3.25, {{HARDNESS_HV, 312.5}});
    HardnessControl results;
    CEngineReportCtrl statistics;
    std::vector<GridRow*> rows;
    CEngineExcelManager manager;
};

TEST_F(HardnessFormsTest, BasicWritesEveryColumnThePicturesAndTheStatistics)
{
    Workbooks books("hardness-basic");
    KyTest::WritePng(books.Path("image.png"), 100, 45);
    KyTest::WritePng(books.Path("graph.png"), 30, 30);
    const std::filesystem::path file = books.Path("hardness.xlsx");
    // The two pictures have different heights, 45 and 30 pixels, and the start row of the second
    // depends on the height of the first.
    ASSERT_EQ(manager.CreateXlsReportFormHardness_Basic(&results.control, &statistics, Wide(file).c_str(),
                                                        Wide(books.Path("image.png")), Wide(books.Path("graph.png"))),
              1);
    EXPECT_EQ(hv1.IsReportSended(), 1);
    EXPECT_EQ(none.IsReportSended(), 1);
    EXPECT_EQ(hv3.IsReportSended(), 1);

    const QJsonObject description = books.Describe(file);
    ASSERT_EQ(description["sheets"].toArray().size(), 2);
    const QJsonObject sheet = KyTest::SheetOf(description, 0);
    EXPECT_EQ(sheet["name"].toString(), "경도 결과");
    // Row 0 of the sheet holds the titles, which puts the reading with grid index 0 on row 1 and
    // HV3 on row 3.
    for (std::size_t column = 0; column < HardnessTitles().size(); ++column)
        EXPECT_EQ(TextAt(sheet, 0, int(column)), Q(HardnessTitles()[column])) << column;
    EXPECT_EQ(TextAt(sheet, 1, 0), "HV1");
    EXPECT_EQ(CellAt(sheet, 1, 1)["value"].toDouble(), 1.0);
    EXPECT_EQ(CellAt(sheet, 1, 3)["value"].toDouble(), 1.5);
    EXPECT_EQ(TextAt(sheet, 1, 8), "OK") << "the judgement is a column like the others";
    EXPECT_EQ(TextAt(sheet, 3, 8), "NG");
    EXPECT_EQ(CellAt(sheet, 1, kScaleColumn + HARDNESS_HV)["value"].toDouble(), 250.0);
    // A cell text that is a number as a whole arrives as a number. The HRB text below has a unit
    // behind its number and stays text, with its leading blank.
    EXPECT_EQ(CellAt(sheet, 1, kScaleColumn + HARDNESS_HK)["value"].toDouble(), -0.99);
    EXPECT_EQ(CellAt(sheet, 1, kScaleColumn + HARDNESS_HBS)["value"].toDouble(), -1.0);
    EXPECT_EQ(TextAt(sheet, 1, kScaleColumn + HARDNESS_HRB), " -1e0 HRB");
    EXPECT_EQ(CellAt(sheet, 3, kScaleColumn + HARDNESS_TENS)["value"].toDouble(), -1.0);
    // Data on rows 1 to 3: the image from row 5 (three rows), the graph at 8.
    EXPECT_EQ(PictureCells(sheet), (std::vector<std::pair<int, int>>{{5, 0}, {8, 0}}));
    const QJsonObject statisticsSheet = KyTest::SheetOf(description, 1);
    EXPECT_EQ(statisticsSheet["name"].toString(), "통계 결과");
    EXPECT_EQ(TextAt(statisticsSheet, 0, 0), "Show/Hide");
    EXPECT_EQ(TextAt(statisticsSheet, 2, 1), "Range");
}

TEST_F(HardnessFormsTest, SelectedOnlyWritesTheSelectedReadingsAndNoStatistics)
{
    Workbooks books("hardness-selected");
    // Row 2 is HV3. HV1 stays unselected and hence unmarked, which the second export of this test
    // depends on.
    rows[2]->Select();
    manager.GetProperties()->SetSelectedOnly(1);
    const std::filesystem::path file = books.Path("selected.xlsx");
    ASSERT_EQ(manager.CreateXlsReportFormHardness_Basic(&results.control, &statistics, Wide(file).c_str(), L"", L""),
              1);
    EXPECT_EQ(hv1.IsReportSended(), 0);
    EXPECT_EQ(hv3.IsReportSended(), 1);
    const QJsonObject description = books.Describe(file);
    EXPECT_EQ(description["sheets"].toArray().size(), 1);
    EXPECT_EQ(TextAt(KyTest::SheetOf(description, 0), 1, 0), "HV3");
    EXPECT_TRUE(CellAt(KyTest::SheetOf(description, 0), 2, 0).isEmpty());

    // NewDataOnly goes by the records' own flags.
    manager.GetProperties()->SetSelectedOnly(0);
    // HV3 was marked by the first export, so HV1 and the reading without values are what is new.
    // The switch for selected rows has to be off again, or HV1 would be left out for not being
    // selected.
    manager.GetProperties()->SetNewDataOnly(1);
    const std::filesystem::path newer = books.Path("newer.xlsx");
    ASSERT_EQ(manager.CreateXlsReportFormHardness_TypeA(&results.control, Wide(newer).c_str()), 1);
    const QJsonObject certificate = KyTest::SheetOf(books.Describe(newer), 0);
    EXPECT_EQ(TextAt(certificate, 9, 0), "HV1");
    EXPECT_EQ(hv1.IsReportSended(), 1);
}

TEST_F(HardnessFormsTest, TypeALeavesOutTheJudgementAndTheScalesWithoutAValue)
{
    Workbooks books("hardness-typea");
    const std::filesystem::path file = books.Path("certificate.xlsx");
    ASSERT_EQ(manager.CreateXlsReportFormHardness_TypeA(&results.control, Wide(file).c_str()), 1);
    EXPECT_EQ(none.IsReportSended(), 1) << "a reading that adds nothing is marked all the same";

    const QJsonObject sheet = KyTest::SheetOf(books.Describe(file), 0);
    EXPECT_EQ(sheet["name"].toString(), "경도 결과");
    ExpectCertificateLayout(sheet);
    // These seven titles belong to columns 1 to 7. The name in column 0 heads the block, and the
    // judgement in column 8 has no line.
    const std::vector<QString> fixed{"Index", "Depth", "X", "Y", "D1", "D2", "Force"};
    std::vector<QString> first = fixed;
    first.insert(first.end(), {"HV", "HK", "HRC"}); // HK shows -0.99; -1, -1.000 and " -1e0" are left out
    std::vector<QString> third = fixed;
    third.push_back("HV");
    std::vector<QString> merges;
    // ExpectBlock returns the row after the block and gathers the merged ranges for ExpectMerges.
    // HV1 has 7 fixed lines and 3 scales, so it fills rows 9 to 18 and the next block starts at
    // 19.
    int row = ExpectBlock(sheet, 9, "HV1", first, merges);
    EXPECT_EQ(row, 19);
    row = ExpectBlock(sheet, row, "HV3", third, merges) ;
    EXPECT_EQ(CellAt(sheet, 9, 4)["value"].toDouble(), 1.0);
    EXPECT_EQ(CellAt(sheet, 11, 4)["value"].toDouble(), 1.5);
    EXPECT_EQ(CellAt(sheet, 15, 4)["value"].toDouble(), 1000.0);
    // The scales follow the seven fixed lines: 9 + 7 = 16 for HV, then HK and HRC. In the second
    // block HV is at 19 + 7 = 26, and the footer starts at 27.
    EXPECT_EQ(CellAt(sheet, 16, 4)["value"].toDouble(), 250.0);
    EXPECT_EQ(CellAt(sheet, 17, 4)["value"].toDouble(), -0.99);
    EXPECT_EQ(CellAt(sheet, 18, 4)["value"].toDouble(), 22.5);
    EXPECT_EQ(CellAt(sheet, 26, 4)["value"].toDouble(), 312.5);
    ExpectFooter(sheet, row);
    ExpectMerges(sheet, merges, row);
}

TEST_F(HardnessFormsTest, AFailedSaveMarksNoReadingAndNullArgumentsWriteNothing)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("hardness-failed");
    const std::wstring message = kSaveFailed;
    // The certificate's message has a second line of blanks as long as the first; the Basic form
    // shows the bare message.
    const std::wstring spaced = message + L"\r\n" + std::wstring(message.size(), L' ');
    const std::filesystem::path file = folder / "hardness.xlsx";
    for (const bool certificate : {false, true}) {
        // Emptying the list for each form makes the count of one below refer to this form alone.
        KyTest::ClearMessageBoxes();
        {
            // No file may grow beyond 1024 bytes while this object lives, which makes the save
            // fail. The inner block ends the limit before the results are checked.
            const KyTest::ScopedFileSizeLimit limit(1024);
            EXPECT_EQ(certificate ? manager.CreateXlsReportFormHardness_TypeA(&results.control, Wide(file).c_str())
                                  : manager.CreateXlsReportFormHardness_Basic(&results.control, &statistics,
                                                                              Wide(file).c_str(), L"", L""),
                      0);
        }
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(hv1.IsReportSended() + none.IsReportSended() + hv3.IsReportSended(), 0);
        const auto boxes = KyTest::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, certificate ? spaced : message);
    }
    // A missing statistics control is refused just like a missing report control or file name. The
    // calls share one file name, so a single check at the end covers them all.
    EXPECT_EQ(manager.CreateXlsReportFormHardness_Basic(nullptr, &statistics, Wide(file).c_str(), L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsReportFormHardness_Basic(&results.control, nullptr, Wide(file).c_str(), L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsReportFormHardness_Basic(&results.control, &statistics, nullptr, L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsReportFormHardness_TypeA(nullptr, Wide(file).c_str()), 0);
    EXPECT_EQ(manager.CreateXlsReportFormHardness_TypeA(&results.control, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
