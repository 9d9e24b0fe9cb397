#pragma once
// The independent readers of the workbook tests: openpyxl (python3-openpyxl)
// describes a workbook as JSON (tests/data/Platform/Excel/describe_xlsx.py) and
// makes the fixtures the patcher starts from (make_fixture.py); LibreOffice
// converts workbooks to CSV text.

#include "tests/Support/OutsideProgram.h"
#include "tests/Support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace KyTest {

inline bool RunPython(const std::string& script, const QStringList& arguments, QByteArray& output)
{
    QProcess python;
    QStringList all{QString::fromStdString((TestDataDir() / "Platform" / "Excel" / script).string())};
    all += arguments;
    python.setProcessEnvironment(OutsideProgramEnvironment());
    python.start("/usr/bin/python3", all);
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << script << " failed: " << python.readAllStandardError().toStdString();
        return false;
    }
    output = python.readAllStandardOutput();
    return true;
}

// The description of the workbook, or an empty object (and a test failure)
// when openpyxl cannot read it.
inline QJsonObject DescribeXlsx(const std::filesystem::path& file)
{
    QByteArray output;
    if (!RunPython("describe_xlsx.py", {QString::fromStdString(file.string())}, output))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(output);
    if (!document.isObject())
        ADD_FAILURE() << "no description of " << file;
    return document.object();
}

inline QJsonObject SheetOf(const QJsonObject& description, int index)
{
    return description["sheets"].toArray().at(index).toObject();
}

inline QJsonObject CellOf(const QJsonObject& sheet, const char* reference)
{
    return sheet["cells"].toObject()[reference].toObject();
}

// The column entry (min, max, width) of the range of equal widths that holds
// column `column` (from 0); empty when no width is set.
inline QJsonObject ColumnOf(const QJsonObject& sheet, int column)
{
    const QJsonObject columns = sheet["columns"].toObject();
    for (auto range = columns.begin(); range != columns.end(); ++range) {
        const QJsonObject entry = range.value().toObject();
        if (entry["min"].toInt() <= column + 1 && column + 1 <= entry["max"].toInt())
            return entry;
    }
    return {};
}

// The width in pixels of column `column` (from 0); 0 when no width is set.
inline long ColumnPixels(const QJsonObject& sheet, int column)
{
    return std::lround(ColumnOf(sheet, column)["width"].toDouble() * 7);
}

// A PNG file of width x height in one colour, written by Qt.
void WritePng(const std::filesystem::path& file, int width, int height, uint32_t rgb = 0x3366CC);

// The openpyxl fixture, with a picture of 100 x 45 pixels on its third sheet.
inline std::filesystem::path MakeFixture(const std::filesystem::path& folder, const std::string& name = "fixture")
{
    const std::filesystem::path picture = folder / (name + ".png");
    WritePng(picture, 100, 45);
    const std::filesystem::path file = folder / (name + ".xlsx");
    QByteArray output;
    RunPython("make_fixture.py", {QString::fromStdString(picture.string()), QString::fromStdString(file.string())},
              output);
    return file;
}

// Converts the workbooks with LibreOffice (one call, a user profile of its
// own, a UTF-8 locale of its own: in the C locale it cannot write a file whose
// name holds a sheet's Korean name, and says nothing of it) and returns every
// sheet's CSV text, keyed "<file stem>-<sheet name>". A test failure says what
// went wrong: LibreOffice's exit, its errors, a workbook it did not convert
// or a sheet it said it wrote and did not.
inline std::map<std::string, std::string> ConvertToCsv(const std::vector<std::filesystem::path>& files,
                                                       const std::filesystem::path& folder)
{
    const std::filesystem::path profile = folder / "profile";
    const std::filesystem::path out = folder / "csv";
    std::filesystem::create_directories(out);
    QStringList arguments{"--headless", "--norestore",
                          QString::fromStdString("-env:UserInstallation=file://" + profile.string()),
                          "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                          "--outdir", QString::fromStdString(out.string())};
    for (const auto& file : files)
        arguments << QString::fromStdString(file.string());
    QProcess office;
    office.setProcessEnvironment(OutsideProgramEnvironment());
    office.start("/usr/bin/soffice", arguments);
    if (!office.waitForFinished(240000) || office.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "LibreOffice did not convert: " << office.readAllStandardError().toStdString();
        office.kill();
        office.waitForFinished(10000);
        return {};
    }
    const QString output = QString::fromUtf8(office.readAllStandardOutput());
    const QString errors = QString::fromUtf8(office.readAllStandardError());
    EXPECT_EQ(office.exitCode(), 0) << errors.toStdString();
    // It reports a workbook it cannot load on its error output, and still ends with 0.
    for (const QString& line : errors.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("Error"))
            ADD_FAILURE() << "LibreOffice: " << line.toStdString() << "\n" << output.toStdString();
    }
    EXPECT_EQ(static_cast<std::size_t>(output.count(QRegularExpression("^convert ", QRegularExpression::MultilineOption))),
              files.size())
        << output.toStdString();
    // "Writing sheet <name> -> <file>", one line a sheet.
    const QRegularExpression written("^Writing sheet (.*) -> (.*)$", QRegularExpression::MultilineOption);
    for (auto match = written.globalMatch(output); match.hasNext();) {
        const QRegularExpressionMatch sheet = match.next();
        EXPECT_TRUE(std::filesystem::exists(sheet.captured(2).toStdString()))
            << "LibreOffice wrote no file for the sheet " << sheet.captured(1).toStdString() << ": "
            << sheet.captured(2).toStdString();
    }
    std::map<std::string, std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        texts[entry.path().stem().string()] = ReadFile(entry.path());
    return texts;
}

} // namespace KyTest
