// Conversions between hardness scales through the selected table: the
// built-in tables' worked values, blanks, rows of equal source values,
// extrapolation and several tables of one name.

#include "Engine/Hardness/EngineHardnessConvertManager.h"
#include "tests/Engine/Hardness/HardnessTableTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using HardnessTables::kBlank;
using HardnessTables::Make;

TEST(EngineHardnessConvertManagerTest, StartsEmptyAndDefaultTakesTheTwelveBuiltInTables)
{
    CEngineHardnessConvertManager manager;
    EXPECT_TRUE(manager.GetConvertTable()->empty());
    EXPECT_EQ(manager.GetSelectTable(), L"");
    EXPECT_EQ(manager.GetSelectHardnessValue(), -1);
    EXPECT_EQ(EngineHardnessConvertManager(), EngineHardnessConvertManager());
    EXPECT_TRUE(EngineHardnessConvertManager()->GetConvertTable()->empty());

    manager.GetConvertTable()->push_back(Make(L"Old", {{HARDNESS_HV, {1}}}));
    manager.Default();
    const wchar_t* names[] = {L"Basic Hard",  L"Basic Soft",          L"Astm Hard",
                              L"Astm Soft",   L"Astm Catridge Brass", L"Astm Wrought Aluminum",
                              L"Astm Copper", L"Astm Nickel",         L"Astm Alloyed White Irons",
                              L"BS",          L"DIN",                 L"SAE Steel 1"};
    ASSERT_EQ(manager.GetConvertTable()->size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ((*manager.GetConvertTable())[i].GetTableName(), names[i]);
    EXPECT_EQ(manager.GetSelectTable(), L"Basic Hard");
    EXPECT_EQ(manager.GetSelectHardnessValue(), HARDNESS_HRC);
}

TEST(EngineHardnessConvertManagerTest, BuiltInTablesConvertAsTheirRowsSay)
{
    CEngineHardnessConvertManager manager;
    manager.Default();
    const struct
    {
        const wchar_t* table;
        double value;
        int from;
        int to;
        double expected;
    } cases[] = {
        // A value on a row gives that row; 50.5 ties between HRC 50 and 51,
        // so the line runs through the rows of HRC 49 and 50.
        {L"Astm Hard", 50, HARDNESS_HRC, HARDNESS_HV, 513},
        {L"Astm Hard", 50.5, HARDNESS_HRC, HARDNESS_HV, 520.5},
        {L"Astm Hard", 513, HARDNESS_HV, HARDNESS_HRC, 50},
        // Nearest the first row: that row unchanged; else the line through the
        // nearest row and the one before it.
        {L"Basic Hard", 20.2, HARDNESS_HRC, HARDNESS_HV, 238},
        {L"Basic Hard", 20.7, HARDNESS_HRC, HARDNESS_HV, 241.5},
        {L"Basic Hard", 79.8, HARDNESS_HRC, HARDNESS_HV, 1849.4},
        {L"Basic Hard", 80.5, HARDNESS_HRC, HARDNESS_HV, -1},
        // The blanks above HV 100 are no figures: HV 50 is below the column.
        {L"Basic Soft", 50, HARDNESS_HV, HARDNESS_HRB, -1},
        {L"Basic Soft", 100, HARDNESS_HV, HARDNESS_HRB, 55},
        // A scale the table does not carry.
        {L"Basic Hard", 30, HARDNESS_HRC, HARDNESS_HRB, -1},
        {L"", 30, HARDNESS_HRC, HARDNESS_HV, -1},
        {L"", 30, HARDNESS_HRC, HARDNESS_HRC, 30},
        {L"No such table", 123.25, HARDNESS_HK, HARDNESS_HK, 123.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.table).size() << " " << c.value << " " << c.from << " "
                                        << c.to);
        manager.SetSelectTable(c.table);
        EXPECT_NEAR(manager.GetConvertValue(c.value, c.from, c.to), c.expected, 1e-9);
    }
}

// HV 100 to 500 in steps of 100 against HRC 10, 20, blank, 40, 50.
CEngineHardnessConvertTable HandTable(const wchar_t* name)
{
    return Make(name, {{HARDNESS_HV, {100, 200, 300, 400, 500}}, {HARDNESS_HRC, {10, 20, kBlank, 40, 50}}});
}

TEST(EngineHardnessConvertManagerTest, HandMadeTableInterpolatesExtrapolatesAndPassesOverBlanks)
{
    CEngineHardnessConvertManager manager;
    manager.GetConvertTable()->push_back(HandTable(L"Hand"));
    manager.SetSelectTable(L"Hand");
    const struct
    {
        double hv;
        double hrc;
    } cases[] = {
        {100, 10}, {160, 16},
        // A tie keeps the earlier row, which has no row before it.
        {150, 10},
        // Nearer the later row: the line through it and the row before, also
        // beyond it.
        {210, 21},
        // A blank at the nearest row gives nothing.
        {300, -1}, {280, -1},
        // A blank at the row before: the nearest row's figure.
        {390, 40}, {420, 40},
        {500, 50}, {99.5, -1}, {500.5, -1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(manager.GetConvertValue(c.hv, HARDNESS_HV, HARDNESS_HRC), c.hrc, 1e-9) << c.hv;
    // HRC to HV: the blank source row is never nearer than a figure, so the
    // line runs across it from HRC 20 to 40.
    EXPECT_NEAR(manager.GetConvertValue(41, HARDNESS_HRC, HARDNESS_HV), 410, 1e-9);
    EXPECT_NEAR(manager.GetConvertValue(35, HARDNESS_HRC, HARDNESS_HV), 350, 1e-9);
}

TEST(EngineHardnessConvertManagerTest, EqualSourceValuesGiveTheNearestRowInsteadOfDividingByZero)
{
    CEngineHardnessConvertManager manager;
    manager.GetConvertTable()->push_back(
        Make(L"Equal", {{HARDNESS_HV, {100, 100 + 1e-9, 200}}, {HARDNESS_HRC, {10, 12, 20}}}));
    manager.SetSelectTable(L"Equal");
    EXPECT_DOUBLE_EQ(manager.GetConvertValue(150, HARDNESS_HV, HARDNESS_HRC), 12);
    // Nearer HV 200, the line runs from the second of the two rows.
    EXPECT_NEAR(manager.GetConvertValue(180, HARDNESS_HV, HARDNESS_HRC), 18.4, 1e-6);
}

TEST(EngineHardnessConvertManagerTest, LaterTablesOfTheSelectedNameServeWhatEarlierOnesCannot)
{
    CEngineHardnessConvertManager manager;
    auto& tables = *manager.GetConvertTable();
    tables.push_back(Make(L"Other", {{HARDNESS_HV, {100, 500}}, {HARDNESS_HRC, {1, 2}}}));
    tables.push_back(HandTable(L"Hand"));
    // Without HRC, and with HRC but an empty HV column: passed over.
    tables.push_back(Make(L"Hand", {{HARDNESS_HV, {300}}, {HARDNESS_HK, {33}}}));
    tables.push_back(Make(L"Hand", {{HARDNESS_HV, {}}, {HARDNESS_HRC, {99}}}));
    tables.push_back(Make(L"Hand", {{HARDNESS_HV, {300, 600, 700}}, {HARDNESS_HRC, {30, 60, 72}}}));
    manager.SetSelectTable(L"Hand");
    // The first table's blank at HV 300 leaves it to the last one.
    EXPECT_DOUBLE_EQ(manager.GetConvertValue(300, HARDNESS_HV, HARDNESS_HRC), 30);
    // The first table answers within its range.
    EXPECT_DOUBLE_EQ(manager.GetConvertValue(160, HARDNESS_HV, HARDNESS_HRC), 16);
    // Beyond the first table's range the last one answers from its own rows
    // rather than the first extending its line.
    EXPECT_DOUBLE_EQ(manager.GetConvertValue(660, HARDNESS_HV, HARDNESS_HRC), 67.2);
    EXPECT_DOUBLE_EQ(manager.GetConvertValue(700, HARDNESS_HV, HARDNESS_HRC), 72);
    EXPECT_EQ(manager.GetConvertValue(701, HARDNESS_HV, HARDNESS_HRC), -1);
    // A target column shorter than the source: no figure at the missing rows.
    tables.clear();
    tables.push_back(Make(L"Short", {{HARDNESS_HV, {100, 200, 300}}, {HARDNESS_HRC, {10, 20}}}));
    manager.SetSelectTable(L"Short");
    EXPECT_EQ(manager.GetConvertValue(290, HARDNESS_HV, HARDNESS_HRC), -1);
    EXPECT_DOUBLE_EQ(manager.GetConvertValue(210, HARDNESS_HV, HARDNESS_HRC), 21);
}

TEST(EngineHardnessConvertManagerTest, RangeTestCountsFiguresOnlyAndStopsAtATableWithoutTheType)
{
    CEngineHardnessConvertManager manager;
    auto& tables = *manager.GetConvertTable();
    tables.push_back(Make(L"A", {{HARDNESS_HV, {kBlank, 100, 200}}}));
    tables.push_back(Make(L"A", {{HARDNESS_HV, {300, 400}}}));
    tables.push_back(Make(L"B", {{HARDNESS_HK, {1, 2}}}));
    tables.push_back(Make(L"B", {{HARDNESS_HV, {1, 2}}}));
    tables.push_back(Make(L"Blank", {{HARDNESS_HV, {kBlank, kBlank}}}));
    tables.push_back(Make(L"Empty", {{HARDNESS_HV, {}}}));
    const struct
    {
        const wchar_t* name;
        int type;
        double value;
        int expected;
    } cases[] = {
        {L"A", HARDNESS_HV, 100, 1}, {L"A", HARDNESS_HV, 200, 1}, {L"A", HARDNESS_HV, 350, 1},
        {L"A", HARDNESS_HV, 250, 0}, {L"A", HARDNESS_HV, 0, 0},   {L"A", HARDNESS_HV, -1, 0},
        {L"A", HARDNESS_HK, 150, 0}, {L"B", HARDNESS_HV, 1.5, 0}, {L"B", HARDNESS_HK, 1.5, 1},
        {L"Blank", HARDNESS_HV, -1, 0}, {L"Empty", HARDNESS_HV, 0, 0}, {L"a", HARDNESS_HV, 150, 0},
        {L"A", -1, 150, 0},          {L"A", kHardnessValueTypeCount, 150, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager.IsExistConvertValue(c.name, c.type, c.value), c.expected)
            << std::wstring(c.name).size() << " " << c.type << " " << c.value;
    EXPECT_EQ(manager.IsExistConvertValue(nullptr, HARDNESS_HV, 150), 0);
    manager.SetSelectTable(L"A");
    EXPECT_EQ(manager.GetConvertValue(150, kHardnessValueTypeCount, HARDNESS_HV), -1);
    EXPECT_EQ(manager.GetConvertValue(150, HARDNESS_HV, -1), -1);
}

TEST(EngineHardnessConvertManagerTest, TablesCompareByNameAndCopyEverything)
{
    const CEngineHardnessConvertTable a = Make(L"Same", {{HARDNESS_HV, {1, 2}}});
    const CEngineHardnessConvertTable b = Make(L"Same", {{HARDNESS_HK, {3}}});
    const CEngineHardnessConvertTable c = Make(L"same", {{HARDNESS_HV, {1, 2}}});
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a != c);

    CEngineHardnessConvertTable copy(b);
    EXPECT_EQ(*copy.GetHardnessColumnArray(HARDNESS_HK), std::vector<double>{3});
    EXPECT_EQ(copy.GetColumnInclude(HARDNESS_HK), 1);
    EXPECT_EQ(copy.GetColumnInclude(HARDNESS_HV), 0);
    copy = a;
    EXPECT_EQ(*copy.GetHardnessColumnArray(HARDNESS_HV), (std::vector<double>{1, 2}));
    EXPECT_TRUE(copy.GetHardnessColumnArray(HARDNESS_HK)->empty());

    CEngineHardnessConvertTable fresh;
    EXPECT_EQ(fresh.GetTableName(), L"");
    for (int type = 0; type < kHardnessValueTypeCount; ++type) {
        EXPECT_EQ(fresh.GetColumnInclude(type), 0);
        EXPECT_TRUE(fresh.GetHardnessColumnArray(type)->empty());
    }
}

TEST(EngineHardnessConvertManagerTest, ColumnIndexesOutsideTheTypesReachNothing)
{
    CEngineHardnessConvertTable table;
    for (int type : {-1, kHardnessValueTypeCount, 1000}) {
        EXPECT_EQ(table.GetHardnessColumnArray(type), nullptr);
        EXPECT_EQ(std::as_const(table).GetHardnessColumnArray(type), nullptr);
        table.SetColumnInclude(type, 1);
        EXPECT_EQ(table.GetColumnInclude(type), 0);
    }
    for (int type = 0; type < kHardnessValueTypeCount; ++type)
        EXPECT_EQ(table.GetColumnInclude(type), 0);
    table.SetTableName(nullptr);
    EXPECT_EQ(table.GetTableName(), L"");
}

} // namespace
