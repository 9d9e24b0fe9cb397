// The process-wide Excel manager: its options, the digit width and the
// diagnostic workbook.

#include "Engine/Report/EngineExcelManager.h"

#include "Platform/Excel/KyExcelWorkbook.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Engine/EngineSettingsTestSupport.h"
#include "tests/Platform/Excel/ExcelOracle.h"
#include "tests/Support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(EngineExcelManagerTest, TheProcessWideManagerReadsItsOptionsOnlyWhenAsked)
{
    // The options are stored as a file in the application data folder, so the temporary folder has
    // to be in place before the first write.
    const auto folder = KyTest::UseTemporaryAppData();
    CEngineExcelProperties stored;
    stored.SetSelectedOnly(1);
    stored.SetLastFilter(L"template.xlsx");
    ASSERT_EQ(stored.WriteProperty(CEngineExcelManager::kPropertyKey), 1);

    // The archive already exists when the manager is fetched. Default options at this point show
    // that creating it does not read them; LoadProperties does.
    CEngineExcelManager* manager = EngineExcelManager();
    EXPECT_EQ(EngineExcelManager(), manager);
    EXPECT_TRUE(*manager->GetProperties() == CEngineExcelProperties()) << "created with default options";
    EXPECT_EQ(manager->LoadProperties(), 1);
    EXPECT_TRUE(*manager->GetProperties() == stored);

    manager->GetProperties()->SetIncludeDiagram(0);
    EXPECT_EQ(manager->SaveProperties(), 1);
    CEngineExcelProperties read;
    // The key is spelled out here instead of taken from kPropertyKey, so a change of the constant
    // that would orphan stored options fails the test.
    ASSERT_EQ(read.ReadProperty(L"ExcelProperty"), 1);
    EXPECT_EQ(read.IsIncludeDiagram(), 0);
    EXPECT_EQ(read.GetLastFilter(), L"template.xlsx");

    CEngineExcelManager copy(*manager);
    EXPECT_TRUE(*copy.GetProperties() == *manager->GetProperties());
    // The copy has its own options: setting one in it leaves the manager's at 0, while the
    // assignment below carries the 1 over.
    copy.GetProperties()->SetNewDataOnly(1);
    EXPECT_EQ(manager->GetProperties()->GetNewDataOnly(), 0);
    CEngineExcelManager assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetProperties()->GetNewDataOnly(), 1);

    // The manager still holds SelectedOnly 1 and IncludeDiagram 0 from above. Loading must
    // therefore reset the options, not merely leave them alone, and it counts as a success.
    std::filesystem::remove(folder / "ExcelProperty");
    EXPECT_EQ(manager->LoadProperties(), 1);
    EXPECT_TRUE(*manager->GetProperties() == CEngineExcelProperties()) << "a missing archive gives the defaults";
}

TEST(EngineExcelManagerTest, TheDigitWidthIsThatOfTheDefaultFontAtTheLogicalResolution)
{
    CEngineExcelManager manager;
    // Without a workbook there is no default font to measure, and the width is a fixed 7.
    EXPECT_EQ(manager.getMaximumDigitWidth(nullptr), 7);
    KyExcel::Workbook workbook;
    // Calibri 11 is set in Carlito, its metric twin: at 96 dots per inch the
    // font is 15 pixels high and its digits, all alike, advance 1038/2048 em
    // (7.6 pixels), which rounds to 8.
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 96);
    // 11 points at 96 dots per inch are 11 * 96 / 72 = 14.67 pixels, hence the 15. Another
    // resolution would give another width, which is why the screen is checked first.
    EXPECT_EQ(manager.getMaximumDigitWidth(&workbook), 8);
}

// (manager.TEST) keeps GoogleTest's macro of that name away.
TEST(EngineExcelManagerTest, TheDiagnosticWorkbookHoldsThePictureAtTheTopLeftCell)
{
    const std::filesystem::path temporary = KyTest::MakeTemporaryFolder("diagnostic");
    const QByteArray previous = qgetenv("TMPDIR");
    // The manager saves 1.xlsx into the temporary folder, which Qt takes from TMPDIR on Unix. The
    // variable must be set before the first call.
    qputenv("TMPDIR", QByteArray::fromStdString(temporary.string()));
    KyTest::WritePng(temporary / "picture.png", 50, 30);
    CEngineExcelManager manager;
    EXPECT_EQ((manager.TEST)(KyFolders::FromPath(temporary / "picture.png")), 1);
    const QJsonObject sheet = KyTest::SheetOf(KyTest::DescribeXlsx(temporary / "1.xlsx"), 0);
    EXPECT_EQ(sheet["name"].toString(), "QQQQQQ");
    const QJsonArray images = sheet["images"].toArray();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.at(0).toObject()["from"].toObject()["row"].toInt(), 0);
    EXPECT_EQ(images.at(0).toObject()["from"].toObject()["col"].toInt(), 0);
    EXPECT_EQ(images.at(0).toObject()["width"].toInt(), 50);

    // A picture that cannot be read is left out; the workbook is still saved.
    std::filesystem::remove(temporary / "1.xlsx");
    EXPECT_EQ((manager.TEST)(L"/nonexistent/picture.png"), 1);
    EXPECT_TRUE(KyTest::SheetOf(KyTest::DescribeXlsx(temporary / "1.xlsx"), 0)["images"].toArray().isEmpty());
    {
        const KyTest::ScopedFileSizeLimit limit(512);
        EXPECT_EQ((manager.TEST)(KyFolders::FromPath(temporary / "picture.png")), 0) << "a failed save";
    }
    // TMPDIR still names the folder after its removal, so the next save has nowhere to go and must
    // return 0.
    std::filesystem::remove_all(temporary);
    EXPECT_EQ((manager.TEST)(L"/nonexistent/picture.png"), 0) << "no temporary folder to save into";
    EXPECT_FALSE(std::filesystem::exists("1.xlsx")) << "nor into the current folder";
    // A null array means that the variable was not set, which differs from set but empty. Putting
    // it back with qputenv would leave an empty TMPDIR behind.
    if (previous.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previous);
}

} // namespace
