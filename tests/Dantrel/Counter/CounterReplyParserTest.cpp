// The reply rules of the counter models, line by line: what each model reports
// for its instrument's lines, what it drops, and where a receive call stops.

#include "Dantrel/Counter/CounterModelTable.h"
#include "Dantrel/Counter/CounterReplyParser.h"
#include "tests/Dantrel/CounterTestSupport.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using CounterReplyParser::LineEnd;
using CounterTest::Position;
using CounterTest::X;
using CounterTest::XY;
using CounterTest::XYZ;
using CounterTest::Y;
using CounterTest::Z;
using CounterReplyParser::Reading;
namespace Models = CounterModelTable;

namespace {

// One row of a parser table: a line sent to a model's reply rule and the result it must give. An
// empty readings list means that the line is dropped.
struct LineCase
{
    const Models::Row* model;
    const wchar_t* line;
    std::vector<Position> readings;
    // Next is the default because a dropped line normally lets the receive call go on, so the
    // tables spell out an end just where it is Stop.
    LineEnd end = LineEnd::Next;
};

// Copies the readings into the test's own type so that whole lists can be compared. The axis mask
// goes along too: a value reported for the wrong set of axes fails even when its numbers match.
std::vector<Position> Positions(const std::vector<Reading>& readings)
{
    std::vector<Position> positions;
    for (const Reading& r : readings)
        positions.push_back({r.x, r.y, r.z, r.w, r.axisMask});
    return positions;
}

// Calls the parser without a stored position, so no row depends on an earlier one. The checks are
// EXPECT, not ASSERT, and a failing row does not hide those after it.
void ExpectCases(const std::vector<LineCase>& cases)
{
    for (const LineCase& c : cases) {
        // ParseLine appends to the list it is given, so the list has to be new for each row or
        // earlier readings would be counted again.
        std::vector<Reading> readings;
        const LineEnd end = CounterReplyParser::ParseLine(c.model->reply, c.line, readings);
        // The rows of a table share this source line, so the model's name and the text are the
        // means of finding the row that failed.
        EXPECT_EQ(Positions(readings), c.readings) << c.model->name << L": \"" << c.line << L"\"";
        EXPECT_EQ(end, c.end) << c.model->name << L": \"" << c.line << L"\"";
    }
}

} // namespace

TEST(CounterReplyParserTest, ThreeValuesInOneLineFollowEachModelsLettersAndLayout)
{
    // Commas depend on the model: the KA drops one inside a number, so X+1,000 is 1000, while the
    // Union models split fields at it. The PJA3000 takes Q as its third letter and puts the value
    // in w; mask 11 is 8 + 2 + 1, with bit 4 clear and z left at 0. The DM needs a third field but
    // reports x and y alone.
    ExpectCases({
        {&Models::kMitutoyoKA, L"X+0012.345 Y-0003.210 Z+0000.500", {XYZ(12.345, -3.21, 0.5)}},
        {&Models::kMitutoyoKA, L"X+1,000 Y+2 Z+3", {XYZ(1000, 2, 3)}},
        // Y must come after the first character, and Z must be there.
        {&Models::kMitutoyoKA, L"Y+1 X+2 Z+3", {}},
        {&Models::kMitutoyoKA, L"X+1 Y+2", {}},
        {&Models::kUnionDH, L"X+1.000,Y-2.000,Z+3.000", {XYZ(1, -2, 3)}},
        {&Models::kFutureScience, L"  X: 1.000 Y: 2.000 Z: 3.000 ", {XYZ(1, 2, 3)}},
        {&Models::kMitutoyoPJA3000, L"X+10.000 Y-5.000 Q+45.5", {Position{10, -5, 0, 45.5, 11}}},
        {&Models::kMitutoyoPJA3000, L"X+10.000 Y-5.000 Z+45.5", {}},
        // The MF reads two axes as well as three; a rest beginning with a blank is y alone.
        {&Models::kMitutoyoMF, L"X+0001.000 Y+0002.000", {XYZ(1, 2, 0)}},
        {&Models::kMitutoyoMF, L"X1.0 Y2.0 Z3.0", {XYZ(1, 2, 3)}},
        {&Models::kMitutoyoMF, L"X1.0  Y2.0 Z3.0", {XYZ(1, 2, 0)}},
        {&Models::kUnionDM, L"X1.000,Y2.000", {}},
        {&Models::kUnionDM, L"X1.000,Y2.000,Z0.000", {XY(1, 2)}},
        // A field after blanks is still read (the blanks are skipped).
        {&Models::kUnionDM, L"X 1.000, Y 2.000, Z 0", {XY(1, 2)}},
        // A line where no value holds a number is no reading.
        {&Models::kMitutoyoKA, L"X Y Z", {}},
        {&Models::kMitutoyoKA, L"X- Y- Z-", {}},
    });
}

TEST(CounterReplyParserTest, TheAnilamReadsTheAxisOfTheFirstLetterWithTheSignOfAnyMinus)
{
    // The blanks between letter and number do not matter, and neither does the unit behind it. An
    // unknown letter, a missing number and even an empty line are dropped with Next, unlike the
    // blank lines of the Nikon models, which stop the call.
    ExpectCases({
        {&Models::kAnilamWizard, L"X   -12.3450 MM", {X(-12.345)}},
        {&Models::kAnilamWizard, L"X -12.345", {X(-12.345)}},
        {&Models::kAnilamWizard, L" Y 5.5 MM ", {Y(5.5)}},
        {&Models::kAnilamWizard, L"Z +0.25 MM", {Z(0.25)}},
        {&Models::kAnilamWizard, L"Q 1.0", {}},
        {&Models::kAnilamWizard, L"X MM", {}},
        {&Models::kAnilamWizard, L"", {}},
    });
}

TEST(CounterReplyParserTest, SegmentReadoutsReportEachAxisTheyFindAlone)
{
    // Two axes found in one STM6 line become two readings, X(1) and then Y(-2), not one reading
    // with both axes. Its READ line differs: the three values there form a single reading.
    ExpectCases({
        {&Models::kHeidenhainND, L"X= +12.345 R", {X(12.345)}},
        {&Models::kHeidenhainND, L"  Y=  -0.500", {Y(-0.5)}},
        {&Models::kHeidenhainND, L"Z = 3", {Z(3)}},
        {&Models::kHeidenhainND, L"R", {}},
        {&Models::kQuadraCheckQC200, L"X 12.345 mm", {X(12.345)}},
        {&Models::kQuadraCheckQC200, L"  Y:   -3.2", {Y(-3.2)}},
        {&Models::kRSFZ735, L"X 1.234", {X(1.234)}},
        {&Models::kRSFZ735, L"Z-0.5", {Z(-0.5)}},
        {&Models::kOlympusSTM6, L"0 READ:1.5,2.5,3.5", {XYZ(1.5, 2.5, 3.5)}},
        {&Models::kOlympusSTM6, L"  0 READ: -1,+2,3 ", {XYZ(-1, 2, 3)}},
        // The echo of the initialisation command.
        {&Models::kOlympusSTM6, L"1 DOUT= 6", {}},
        {&Models::kOlympusSTM6, L"X   = -1.234", {X(-1.234)}},
        {&Models::kOlympusSTM6, L"X   = +1.0 Y   = -2.0", {X(1), Y(-2)}},
    });
}

TEST(CounterReplyParserTest, PrefixedValuesReportTheirAxis)
{
    ExpectCases({
        {&Models::kMitutoyoMUX, L"01A+00012.500", {X(12.5)}},
        {&Models::kMitutoyoMUX, L"  02A-1.5", {Y(-1.5)}},
        {&Models::kMitutoyoMUX, L"03A+0", {Z(0)}},
        {&Models::kMitutoyoMUX, L"04A+1", {}},
        // A short line ends the receive call.
        {&Models::kMitutoyoMUX, L"01", {}, LineEnd::Stop},
        {&Models::kDevaWB30S, L"P1,+12.7,P2,-3", {X(12), Y(-3)}},
        {&Models::kDevaWB30S, L"P3,5 mm", {Z(5)}},
        {&Models::kDevaWB30S, L"P1,abc", {}},
        {&Models::kTopCon, L"X= 12.345", {X(12.345)}},
        {&Models::kTopCon, L"Y=-1", {Y(-1)}},
        {&Models::kTopCon, L"Z=1", {}},
        {&Models::kOlympusSTM7, L"1XYZ 1.5,2.5,3.5", {XYZ(1.5, 2.5, 3.5)}},
        {&Models::kOlympusSTM7Auto, L"1XYZ -1, 2 ,3", {XYZ(-1, 2, 3)}},
        // The answers to the parameter commands.
        {&Models::kOlympusSTM7Auto, L"1EIL 255", {}},
        {&Models::kOlympusSTM7Auto, L"1DIL 255", {}},
    });
}

TEST(CounterReplyParserTest, NikonPairsGiveXAndYOrZAlone)
{
    // These four models must behave alike, so the same rows run for each. A pair is x and y, and a
    // single value such as +0.500 is z.
    for (const Models::Row* model :
         {&Models::kNikonMM, &Models::kNikonMM_XY, &Models::kNikonSC212, &Models::kNikonSC213}) {
        ExpectCases({
            {model, L"+1.234,-5.678", {XY(1.234, -5.678)}},
            {model, L" +1.0 ,\t2.0", {XY(1, 2)}},
            {model, L"+0.500", {Z(0.5)}},
            {model, L"123", {}, LineEnd::Stop},
            {model, L"   ", {}, LineEnd::Stop},
        });
    }
    // The SC112 treats a single value differently from the models above: 3.5 becomes y with x at
    // 0, and both axes are reported. The projector needs its X part, so Y=2 by itself gives
    // nothing and stops the call.
    ExpectCases({
        {&Models::kNikonProjector, L"X=1.234,Y=-5.678", {XY(1.234, -5.678)}},
        {&Models::kNikonProjector, L"DATA X = 1 , Y = 2", {XY(1, 2)}},
        {&Models::kNikonProjector, L"Y=2", {}, LineEnd::Stop},
        {&Models::kNikonSC112, L"+1.000,+2.000", {XY(1, 2)}},
        {&Models::kNikonSC112, L"3.5", {XY(0, 3.5)}},
        {&Models::kNikonSC112, L" \t", {}, LineEnd::Stop},
    });
}

TEST(CounterReplyParserTest, TheSC113KeepsItsPositionsAcrossLinesAndReportsAllThree)
{
    // The caller owns the stored position and passes it to each call; that is how a line with one
    // value can still report three axes.
    CounterReplyParser::StoredPosition stored;
    std::vector<Reading> readings;
    const auto& rule = Models::kNikonSC113.reply;
    EXPECT_EQ(CounterReplyParser::ParseLine(rule, L"1.000,2.000", readings, &stored), LineEnd::Next);
    EXPECT_EQ(CounterReplyParser::ParseLine(rule, L"3.000", readings, &stored), LineEnd::Next);
    EXPECT_EQ(CounterReplyParser::ParseLine(rule, L"abc", readings, &stored), LineEnd::Next);
    EXPECT_EQ(CounterReplyParser::ParseLine(rule, L" 4 , 5 ", readings, &stored), LineEnd::Next);
    EXPECT_EQ(CounterReplyParser::ParseLine(rule, L"  ", readings, &stored), LineEnd::Stop);
    // Four lines gave Next but just three readings, since abc adds none. The pair 1,2 leaves z at
    // its initial 0, the single 3 replaces z alone, and the pair 4,5 replaces x and y while z
    // stays 3.
    EXPECT_EQ(Positions(readings), (std::vector<Position>{XYZ(1, 2, 0), XYZ(1, 2, 3), XYZ(4, 5, 3)}));
}
