#pragma once
// What every inspection certificate (the TypeA forms) shows as openpyxl reads
// it: the fixed layout, the merged ranges, fills and borders, and the footer.

#include "tests/Engine/Report/ReportFormTestSupport.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace ReportFormTest {

// Today's local date as "YYYY-MM-DD".
inline std::wstring TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    wchar_t text[16];
    std::swprintf(text, 16, L"%4d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

// The cell's fill colour, or an empty text for none.
inline QString FillOf(const QJsonObject& cell)
{
    const QJsonObject fill = cell["fill"].toObject();
    return fill["pattern"].toString() == "solid" ? fill["fg"].toString() : QString();
}

inline bool Thin(const QJsonObject& cell, const char* side)
{
    const QJsonObject border = cell["border"].toObject()[side].toObject();
    return border["style"].toString() == "thin" && border["color"].toString() == "FF000000";
}

inline bool Centred(const QJsonObject& cell)
{
    return cell["align"].toObject()["h"].toString() == "center" &&
           cell["align"].toObject()["v"].toString() == "center";
}

// The range (rows and columns from 0) as openpyxl shows a merged range: its
// top-left cell centred, with this fill, and, when bordered, a thin black line
// all round its outline (openpyxl keeps only the top-left cell's style and
// draws its border along the outline).
inline void ExpectRange(const QJsonObject& sheet, int firstRow, int lastRow, int firstColumn, int lastColumn,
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
            const struct
            {
                bool outline;
                const char* side;
            } sides[] = {{row == firstRow, "top"},
                         {row == lastRow, "bottom"},
                         {column == firstColumn, "left"},
                         {column == lastColumn, "right"}};
            for (const auto& side : sides) {
                if (side.outline) {
                    EXPECT_EQ(Thin(cell, side.side), bordered) << at << " " << side.side;
                }
            }
        }
    }
}

// The fixed part of the certificate, as the measurement and hardness forms
// write it.
inline void ExpectCertificateLayout(const QJsonObject& sheet)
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
inline const std::vector<QString>& LayoutMerges()
{
    static const std::vector<QString> merges{"A2:H3", "J2:J3", "K2:L2", "M2:N2", "O2:P2", "K3:L3", "M3:N3",
                                             "O3:P3", "A6:B6", "C6:D6", "E6:F6", "G6:H6", "I6:J6", "K6:L6",
                                             "M6:N6", "O6:P6", "A8:D8", "E8:K9", "L8:P9", "A9:B9", "C9:D9"};
    return merges;
}

// The footer whose spacer is on row r (from 0).
inline void ExpectFooter(const QJsonObject& sheet, int r)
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

inline std::vector<QString> Merges(const QJsonObject& sheet)
{
    std::vector<QString> merges;
    for (const QJsonValue& merge : sheet["merged"].toArray())
        merges.push_back(merge.toString());
    return merges;
}

// "A1:B2" of a range, rows and columns from 0.
inline QString RangeText(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    return QString::fromStdString(Reference(firstRow, firstColumn) + ":" + Reference(lastRow, lastColumn));
}

// A block from row first: one row per title (the title over columns 2-3, the
// value over 4-10, empty remarks over 11-15), the name merged over columns
// 0-1 of them all. Adds its merged ranges to merges; the row after it.
inline int ExpectBlock(const QJsonObject& sheet, int first, const QString& name, const std::vector<QString>& titles,
                       std::vector<QString>& merges)
{
    EXPECT_EQ(TextAt(sheet, first, 0).toStdString(), name.toStdString());
    int row = first;
    for (const QString& title : titles) {
        EXPECT_EQ(TextAt(sheet, row, 2).toStdString(), title.toStdString()) << name.toStdString() << " " << row;
        merges.insert(merges.end(), {RangeText(row, 2, row, 3), RangeText(row, 4, row, 10), RangeText(row, 11, row, 15)});
        ExpectRange(sheet, row, row, 2, 3, "FFE2EFDA", true, "item title");
        ExpectRange(sheet, row, row, 4, 10, "", true, "value");
        ExpectRange(sheet, row, row, 11, 15, "", true, "remarks");
        EXPECT_TRUE(TextAt(sheet, row, 11).isEmpty());
        ++row;
    }
    merges.push_back(RangeText(first, 0, row - 1, 1));
    ExpectRange(sheet, first, row - 1, 0, 1, "FFE2EFDA", true, "name");
    return row;
}

// The certificate's merged ranges are the layout's, blockMerges and the footer's.
inline void ExpectMerges(const QJsonObject& sheet, std::vector<QString> blockMerges, int footer)
{
    blockMerges.insert(blockMerges.end(), LayoutMerges().begin(), LayoutMerges().end());
    for (int r : {footer + 1, footer + 2})
        blockMerges.insert(blockMerges.end(), {RangeText(r, 0, r, 1), RangeText(r, 2, r, 15)});
    std::vector<QString> written = Merges(sheet);
    std::sort(written.begin(), written.end());
    std::sort(blockMerges.begin(), blockMerges.end());
    EXPECT_EQ(written, blockMerges);
}

} // namespace ReportFormTest
