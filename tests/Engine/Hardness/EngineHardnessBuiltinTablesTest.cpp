// The figures of the twelve built-in conversion tables: each compiled-in file
// against the tables' shape (columns, ascending key, row count where the file
// is whole) and their telling rows, and every cell against what Default
// builds from it.

#include "Engine/Hardness/EngineHardnessConvertManager.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace {

// Pairs a hand-written list of expected shapes with the tables that Default builds, by position:
// entry i of Shapes() describes entry i of BuiltIn(). Both lists are function-local statics, built
// on first use and then shared by the tests as read-only data. The first test settles equal column
// lengths and strictly rising keys, and later ones lean on that when they turn a key into a row
// number and read other columns at that row. The last test starts from the text of the resource
// files and compares it with the stored cells.
constexpr double kBlank = CEngineHardnessConvertTable::kBlank;

struct TableShape
{
    const wchar_t* name;
    const char* file;
    // Must be in ascending type id and in the order of the file's header at once: one test
    // compares it with ids gathered by counting up, another with the header cell by cell.
    std::vector<int> columns;
    int key;
    // The full row count. With rowsMissing set it is an upper limit, otherwise the exact number.
    int rows;
    double firstKey;
    double lastKey;
    // The key's step where the rows are evenly spaced, else 0.
    double step;
    // Files that still lack rows: fewer rows are taken as they are.
    bool rowsMissing;
};

const std::vector<TableShape>& Shapes()
{
    // The order has to follow the order in which Default appends its tables, since nothing looks a
    // shape up by name. The figures of an evenly stepped entry depend on each other: 25 rows from
    // 40 in steps of 5 end at 40 + 24 × 5 = 160.
    static const std::vector<TableShape> shapes = {
        {L"Basic Hard", "basic-hard.csv",
         {HARDNESS_HV, HARDNESS_HK, HARDNESS_HBS, HARDNESS_HS, HARDNESS_HRA, HARDNESS_HRC, HARDNESS_HRD, HARDNESS_HR15N,
          HARDNESS_HR30N, HARDNESS_HR45N, HARDNESS_TENS},
         HARDNESS_HRC, 61, 20, 80, 1, false},
        {L"Basic Soft", "basic-soft.csv",
         {HARDNESS_HV, HARDNESS_HK, HARDNESS_HRA, HARDNESS_HRB, HARDNESS_HRF, HARDNESS_HRG, HARDNESS_HR15T,
          HARDNESS_HR30T, HARDNESS_HR45T, HARDNESS_TENS},
         HARDNESS_HRB, 101, 0, 100, 1, false},
        {L"Astm Hard", "astm-hard.csv",
         {HARDNESS_HV, HARDNESS_HK, HARDNESS_HBS, HARDNESS_HS, HARDNESS_HBW, HARDNESS_HRA, HARDNESS_HRC, HARDNESS_HRD,
          HARDNESS_HR15N, HARDNESS_HR30N, HARDNESS_HR45N},
         HARDNESS_HRC, 49, 20, 68, 1, false},
        {L"Astm Soft", "astm-soft.csv",
         {HARDNESS_HV, HARDNESS_HK, HARDNESS_HBS, HARDNESS_HRA, HARDNESS_HRB, HARDNESS_HRF, HARDNESS_HR15T,
          HARDNESS_HR30T, HARDNESS_HR45T},
         HARDNESS_HRB, 71, 30, 100, 1, false},
        {L"Astm Catridge Brass", "astm-catridge-brass.csv",
         {HARDNESS_HV, HARDNESS_HBS, HARDNESS_HRB, HARDNESS_HRF, HARDNESS_HR15T, HARDNESS_HR30T, HARDNESS_HR45T},
         HARDNESS_HV, 79, 45, 196, 0, true},
        {L"Astm Wrought Aluminum", "astm-wrought-aluminum.csv",
         {HARDNESS_HV, HARDNESS_HBS, HARDNESS_HRB, HARDNESS_HRE, HARDNESS_HRH, HARDNESS_HR15T, HARDNESS_HR30T,
          HARDNESS_HR15W},
         HARDNESS_HBS, 25, 40, 160, 5, false},
        {L"Astm Copper", "astm-copper.csv",
         {HARDNESS_HV, HARDNESS_HK, HARDNESS_HBS, HARDNESS_HRB, HARDNESS_HRF, HARDNESS_HR15T, HARDNESS_HR30T,
          HARDNESS_HR45T},
         HARDNESS_HV, 46, 40, 130, 2, false},
        {L"Astm Nickel", "astm-nickel.csv",
         {HARDNESS_HV, HARDNESS_HK, HARDNESS_HBS, HARDNESS_HRA, HARDNESS_HRB, HARDNESS_HRC, HARDNESS_HRD, HARDNESS_HRE,
          HARDNESS_HRF, HARDNESS_HRG, HARDNESS_HRK, HARDNESS_HR15N, HARDNESS_HR30N, HARDNESS_HR45N, HARDNESS_HR15T,
          HARDNESS_HR30T, HARDNESS_HR45T},
         HARDNESS_HV, 48, 77, 513, 0, true},
        {L"Astm Alloyed White Irons", "astm-alloyed-white-irons.csv", {HARDNESS_HV, HARDNESS_HBW, HARDNESS_HRC},
         HARDNESS_HV, 32, 380, 1000, 20, false},
        {L"BS", "bs.csv", {HARDNESS_HV, HARDNESS_HB, HARDNESS_HRB, HARDNESS_HRC}, HARDNESS_HV, 129, 34, 900, 0, true},
        {L"DIN", "din.csv",
         {HARDNESS_HV, HARDNESS_HB, HARDNESS_HRA, HARDNESS_HRB, HARDNESS_HRC, HARDNESS_HRD, HARDNESS_HRF,
          HARDNESS_HR15N, HARDNESS_HR30N, HARDNESS_HR45N, HARDNESS_TENS},
         HARDNESS_HV, 97, 80, 940, 0, false},
        {L"SAE Steel 1", "sae-steel-1.csv",
         {HARDNESS_HV, HARDNESS_HBS, HARDNESS_HS, HARDNESS_HBW, HARDNESS_HRA, HARDNESS_HRB, HARDNESS_HRC,
          HARDNESS_HRD, HARDNESS_HR15N, HARDNESS_HR30N, HARDNESS_HR45N, HARDNESS_TENS},
         HARDNESS_HV, 82, 85, 940, 0, false},
    };
    return shapes;
}

const std::vector<CEngineHardnessConvertTable>& BuiltIn()
{
    // The lambda returns the vector by value, so the tables are copied out before the local
    // manager that owns them is destroyed.
    static const std::vector<CEngineHardnessConvertTable> tables = [] {
        CEngineHardnessConvertManager manager;
        manager.Default();
        return *manager.GetConvertTable();
    }();
    return tables;
}

std::size_t RowCount(const CEngineHardnessConvertTable& table, int key)
{
    // The key must be a valid type id, as the column pointer is null for an id outside the types
    // and is dereferenced here unchecked.
    return table.GetHardnessColumnArray(key)->size();
}

TEST(EngineHardnessBuiltinTablesTest, EachTableHasItsColumnsAndAscendingKeys)
{
    // Stops the test on a mismatch, because the loop below indexes BuiltIn() with positions taken
    // from Shapes().
    ASSERT_EQ(BuiltIn().size(), Shapes().size());
    for (std::size_t i = 0; i < Shapes().size(); ++i) {
        const TableShape& shape = Shapes()[i];
        const CEngineHardnessConvertTable& table = BuiltIn()[i];
        SCOPED_TRACE(shape.file);
        EXPECT_EQ(table.GetTableName(), shape.name);
        std::vector<int> included;
        for (int type = 0; type < kHardnessValueTypeCount; ++type)
            if (table.GetColumnInclude(type))
                included.push_back(type);
        EXPECT_EQ(included, shape.columns);
        const std::size_t rows = RowCount(table, shape.key);
        // Included columns must all be as long as the key column and the others empty. This is
        // what lets one row number address the same row in each included column.
        for (int type = 0; type < kHardnessValueTypeCount; ++type)
            EXPECT_EQ(table.GetHardnessColumnArray(type)->size(), table.GetColumnInclude(type) ? rows : 0u) << type;
        const std::vector<double>& key = *table.GetHardnessColumnArray(shape.key);
        // Strict ordering also rules out duplicate keys, so a search for a key value can meet one
        // row at most.
        for (std::size_t row = 0; row < rows; ++row) {
            EXPECT_FALSE(CEngineHardnessConvertTable::IsBlank(key[row])) << row;
            if (row > 0)
                EXPECT_LT(key[row - 1], key[row]) << row;
        }
        EXPECT_LE(rows, std::size_t(shape.rows));
        // A short table leaves the loop here, after the checks that hold for any row count. The
        // calls of front() and back() below are therefore not reached with an empty column.
        if (rows < std::size_t(shape.rows)) {
            EXPECT_TRUE(shape.rowsMissing) << "rows: " << rows;
            continue;
        }
        EXPECT_EQ(key.front(), shape.firstKey);
        EXPECT_EQ(key.back(), shape.lastKey);
        // Each expected key is computed from its row number instead of by repeated adding, so
        // rounding cannot build up. Row 31 of the white irons gives 380 + 20 × 31 = 1000.
        if (shape.step > 0)
            for (std::size_t row = 0; row < rows; ++row)
                EXPECT_DOUBLE_EQ(key[row], shape.firstKey + shape.step * double(row)) << row;
    }
}

TEST(EngineHardnessBuiltinTablesTest, DinAndSaeKeysRunInTheirSteps)
{
    // Expands runs of {from, to, step}, both ends included, into one list of keys. The small
    // margin on the upper end keeps the last value of a run even if repeated adding lands slightly
    // above it.
    auto keys = [](std::initializer_list<std::array<double, 3>> runs) {
        std::vector<double> values;
        for (const auto& [from, to, step] : runs)
            for (double v = from; v <= to + 1e-9; v += step)
                values.push_back(v);
        return values;
    };
    // Positions 10 and 11 are DIN and SAE Steel 1. The DIN runs give 45 + 40 + 12 = 97 keys, the
    // row count of its shape.
    EXPECT_EQ(*BuiltIn()[10].GetHardnessColumnArray(HARDNESS_HV),
              keys({{80, 300, 5}, {310, 700, 10}, {720, 940, 20}}));
    // The step drops back from 10 to 5 between 240 and 295. The five runs give 3 + 14 + 12 + 40 +
    // 13 = 82 keys.
    EXPECT_EQ(*BuiltIn()[11].GetHardnessColumnArray(HARDNESS_HV),
              keys({{85, 95, 5}, {100, 230, 10}, {240, 295, 5}, {300, 690, 10}, {700, 940, 20}}));
}

struct TellingRow
{
    // Index into both Shapes() and BuiltIn().
    std::size_t table;
    // The row whose key has this value; the last row for -1.
    double key;
    // Expected figure by type id, with kBlank for a cell that has to be empty. A type left out is
    // not checked, as HV is in the SAE row, where it is the key itself.
    std::map<int, double> values;
};

TEST(EngineHardnessBuiltinTablesTest, TellingRowsHoldTheirFigures)
{
    const double b = kBlank;
    const TellingRow rows[] = {
        {0, 20,
         {{HARDNESS_HV, 238}, {HARDNESS_HK, 251}, {HARDNESS_HBS, 230}, {HARDNESS_HS, 35.6}, {HARDNESS_HRA, 60.5},
          {HARDNESS_HRC, 20}, {HARDNESS_HRD, 40.1}, {HARDNESS_HR15N, 69.4}, {HARDNESS_HR30N, 41.5},
          {HARDNESS_HR45N, 19.6}, {HARDNESS_TENS, 108}}},
        {0, 80,
         {{HARDNESS_HV, 1865}, {HARDNESS_HRA, 92}, {HARDNESS_HRC, 80}, {HARDNESS_HRD, 86.5}, {HARDNESS_HR15N, 96.5},
          {HARDNESS_HR30N, 92}, {HARDNESS_HR45N, 87}, {HARDNESS_HK, b}, {HARDNESS_HBS, b}, {HARDNESS_HS, b},
          {HARDNESS_TENS, b}}},
        {1, 0,
         {{HARDNESS_HV, b}, {HARDNESS_HK, 67}, {HARDNESS_HRA, b}, {HARDNESS_HRB, 0}, {HARDNESS_HRF, 57},
          {HARDNESS_HRG, b}, {HARDNESS_HR15T, b}, {HARDNESS_HR30T, 15}, {HARDNESS_HR45T, b}, {HARDNESS_TENS, b}}},
        {1, 100,
         {{HARDNESS_HV, 240}, {HARDNESS_HK, 251}, {HARDNESS_HRA, 61.5}, {HARDNESS_HRB, 100}, {HARDNESS_HRF, b},
          {HARDNESS_HRG, 82.5}, {HARDNESS_HR15T, 93}, {HARDNESS_HR30T, 82}, {HARDNESS_HR45T, 72},
          {HARDNESS_TENS, 116}}},
        {2, 20,
         {{HARDNESS_HV, 238}, {HARDNESS_HK, 251}, {HARDNESS_HBS, 226}, {HARDNESS_HS, 34.2}, {HARDNESS_HBW, 226},
          {HARDNESS_HRA, 60.5}, {HARDNESS_HRC, 20}, {HARDNESS_HRD, 40.1}, {HARDNESS_HR15N, 69.4},
          {HARDNESS_HR30N, 41.5}, {HARDNESS_HR45N, 19.6}}},
        {2, 68,
         {{HARDNESS_HV, 940}, {HARDNESS_HK, 920}, {HARDNESS_HS, 97.3}, {HARDNESS_HRA, 85.6}, {HARDNESS_HRC, 68},
          {HARDNESS_HRD, 76.9}, {HARDNESS_HR15N, 93.2}, {HARDNESS_HR30N, 84.4}, {HARDNESS_HR45N, 75.4},
          {HARDNESS_HBS, b}, {HARDNESS_HBW, b}}},
        {3, 100,
         {{HARDNESS_HV, 240}, {HARDNESS_HK, 251}, {HARDNESS_HBS, 240}, {HARDNESS_HRA, 61.5}, {HARDNESS_HRB, 100},
          {HARDNESS_HRF, b}, {HARDNESS_HR15T, 93.1}, {HARDNESS_HR30T, 83.1}, {HARDNESS_HR45T, 72.9}}},
        {8, 380, {{HARDNESS_HV, 380}, {HARDNESS_HBW, 357}, {HARDNESS_HRC, 35}}},
        {8, 1000, {{HARDNESS_HV, 1000}, {HARDNESS_HBW, 903}, {HARDNESS_HRC, 70}}},
        {9, 34, {{HARDNESS_HV, 34}, {HARDNESS_HB, 32.3}, {HARDNESS_HRB, b}, {HARDNESS_HRC, b}}},
        {10, 80,
         {{HARDNESS_HV, 80}, {HARDNESS_HB, 76}, {HARDNESS_TENS, 255}, {HARDNESS_HRA, b}, {HARDNESS_HRB, b},
          {HARDNESS_HRC, b}, {HARDNESS_HRD, b}, {HARDNESS_HRF, b}, {HARDNESS_HR15N, b}, {HARDNESS_HR30N, b},
          {HARDNESS_HR45N, b}}},
        {11, 420,
         {{HARDNESS_HBS, 397}, {HARDNESS_HS, 57}, {HARDNESS_HBW, 397}, {HARDNESS_HRA, 71.8}, {HARDNESS_HRB, b},
          {HARDNESS_HRC, 42.7}, {HARDNESS_HRD, 57.5}, {HARDNESS_HR15N, 81.8}, {HARDNESS_HR30N, 61.9},
          {HARDNESS_HR45N, 46.4}, {HARDNESS_TENS, 1370}}},
    };
    for (const TellingRow& telling : rows) {
        const TableShape& shape = Shapes()[telling.table];
        const CEngineHardnessConvertTable& table = BuiltIn()[telling.table];
        SCOPED_TRACE(testing::Message() << shape.file << " key " << telling.key);
        const std::vector<double>& key = *table.GetHardnessColumnArray(shape.key);
        // Exact comparison of doubles works here because the listed keys are whole numbers, which
        // a double holds exactly.
        const auto found = std::find(key.begin(), key.end(), telling.key);
        // Has to end the test when the key is absent, since the row number taken from the end
        // iterator would lie past the columns.
        ASSERT_NE(found, key.end());
        // A first or last key of the shape is on the file's first or last row.
        if (telling.key == shape.firstKey)
            EXPECT_EQ(found, key.begin());
        // A key between the ends, such as 420 in the SAE table running from 85 to 940, skips both
        // position checks. For BS, whose shape allows missing rows, the entry with key 34 still
        // pins the first row when the shape test has left early.
        if (telling.key == shape.lastKey)
            EXPECT_EQ(found, key.end() - 1);
        const std::size_t row = std::size_t(found - key.begin());
        // Each listed type must be one of the table's included columns, because the column of any
        // other type is empty and has no such row.
        for (const auto& [type, value] : telling.values)
            EXPECT_EQ((*table.GetHardnessColumnArray(type))[row], value) << GetHardnessValueTypeName(type);
    }
}

TEST(EngineHardnessBuiltinTablesTest, EveryCellOfTheCompiledInFilesIsInTheTables)
{
    for (std::size_t i = 0; i < Shapes().size(); ++i) {
        const TableShape& shape = Shapes()[i];
        SCOPED_TRACE(shape.file);
        QFile file(QStringLiteral(":/Engine/HardnessTables/") + QString::fromLatin1(shape.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Splitting keeps empty parts, so a final line feed shows up as one empty string at the
        // end of the list.
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.back().isEmpty()) << "a line feed after the last line";
        // Dropped only when empty: without the final line feed the last entry is a real row and
        // has to be counted and compared.
        if (lines.back().isEmpty())
            lines.removeLast();
        const QStringList header = lines.front().split(QLatin1Char(','));
        // The header's column number indexes shape.columns from here on, so a different count
        // cannot be carried further.
        ASSERT_EQ(std::size_t(header.size()), shape.columns.size());
        for (qsizetype c = 0; c < header.size(); ++c)
            EXPECT_EQ(header[c].toStdWString(), GetHardnessValueTypeName(shape.columns[std::size_t(c)]));
        const CEngineHardnessConvertTable& table = BuiltIn()[i];
        // One line is the header, so line r of the list belongs to row r - 1 of the table. Equal
        // counts keep the reads below within the columns.
        ASSERT_EQ(RowCount(table, shape.key), std::size_t(lines.size() - 1));
        for (qsizetype r = 1; r < lines.size(); ++r) {
            const QStringList cells = lines[r].split(QLatin1Char(','));
            // An empty cell still counts as a cell, so a row with blanks splits into the full
            // number and the figures after a blank keep their columns.
            ASSERT_EQ(cells.size(), header.size()) << "line " << r + 1;
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const double stored = (*table.GetHardnessColumnArray(shape.columns[std::size_t(c)]))[std::size_t(r - 1)];
                if (cells[c].isEmpty()) {
                    EXPECT_EQ(stored, kBlank) << "line " << r + 1 << " column " << c + 1;
                    continue;
                }
                bool number = false;
                const double value = cells[c].toDouble(&number);
                // The lower limit keeps a negative number written in the file from passing as a
                // figure, since the blank marker is itself negative.
                EXPECT_TRUE(number && value >= 0) << "line " << r + 1 << " column " << c + 1;
                EXPECT_EQ(stored, value) << "line " << r + 1 << " column " << c + 1;
            }
        }
    }
}

} // namespace
