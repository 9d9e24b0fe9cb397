// The answer parsers of the hardness testers, one table of lines per group:
// the answers the testers give and what they change and report, and the
// lines that are dropped.

#include "Dantrel/Hardness/HardnessReplyParser.h"

#include "Dantrel/HardnessDeviceBase.h"
#include "Platform/Text/KyText.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using Group = HardnessModelTable::Group;
using HardnessReplyParser::Answer;

namespace {

constexpr uint32_t kForce = CHardnessDeviceBase::kReportTestForce;
constexpr uint32_t kTurret = CHardnessDeviceBase::kReportTurret;

const std::vector<double> kLow{10, 25, 50, 100, 200, 300, 500, 1000};
const std::vector<double> kMatsuzawa{1, 3, 5, 10, 25, 50, 100, 200, 300, 500, 1000, 2000};

Answer Force(double gramsForce)
{
    return {gramsForce, std::nullopt, kForce};
}

Answer Turret(std::optional<int> place, uint32_t report = kTurret)
{
    return {std::nullopt, place, report};
}

struct Case
{
    Group group;
    std::wstring line;
    std::optional<Answer> answer;
    std::vector<double> forces = kLow;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << static_cast<int>(c.group) << " \"" << KyText::ToUtf8(c.line) << "\"";
}

class HardnessReplyParserTest : public testing::TestWithParam<Case>
{
};

const Case kCases[] = {
    // The HM and HV testers: forces in mN or N matched within 2.5 %, else the nearest whole gf.
    {Group::MitutoyoHM, L"#FORCE 98.07mN", Force(10)},
    {Group::MitutoyoHM, L"#FORCE 0.9807N", Force(100)},
    {Group::MitutoyoHM, L"#FORCE 1.2N", Force(122)},
    {Group::MitutoyoHM, L"#FORCE 101.0 mN", Force(10)},
    {Group::MitutoyoHM, L"  #FORCE 4903.3 mN \r\n", Force(500)},
    {Group::MitutoyoHM, L"#FORCE 2.1N", Force(214)},
    // The first entry in reach: 203.9 gf.
    {Group::MitutoyoHM, L"#FORCE 2.0N", Force(200), {10, 195, 200, 201}},
    // A force without a number, or not above 0: dropped.
    {Group::MitutoyoHM, L"#FORCE ?", std::nullopt},
    {Group::MitutoyoHM, L"#FORCE mN", std::nullopt},
    {Group::MitutoyoHM, L"#FORCE 0N", std::nullopt},
    {Group::MitutoyoHM, L"#FORCE -98.07mN", std::nullopt},
    // A number a double holds that grams-force does not, or none holds: dropped.
    {Group::MitutoyoHM, L"#FORCE 1e308N", std::nullopt},
    {Group::MitutoyoHM, L"#FORCE 1e309N", std::nullopt},
    {Group::MitutoyoHM, L"#FORCE 1e-400mN", std::nullopt},
    {Group::MitutoyoHM221, L"#FORCE 1e309", std::nullopt},
    {Group::MitutoyoMVK, L"#LOADWEIGHT 1e309", std::nullopt},
    // The turret: a known place, or the place kept; reported either way.
    {Group::MitutoyoHM, L"#TURRET OC", Turret(2)},
    {Group::MitutoyoHM, L"#TURRET IB", Turret(5)},
    {Group::MitutoyoHM, L"#TURRET XX", Turret(std::nullopt)},
    {Group::MitutoyoHM, L"#TURRET O A", Turret(0)},
    // A measurement line: X first and Y eleventh.
    {Group::MitutoyoHM, L"X 012.3456 Y 012.3456", std::nullopt},
    {Group::MitutoyoHM, L"X012345678YFORCE 98.07mN", std::nullopt},
    // Shorter than eleven characters: not such a line.
    {Group::MitutoyoHM, L"X TURRET Y", Turret(std::nullopt)},
    {Group::MitutoyoHM, L"#TIMER 15", std::nullopt},
    {Group::MitutoyoHM, L"#REMOTE", std::nullopt},
    // The HM-221: the number divided by 1000; a line with an X and a Y dropped.
    {Group::MitutoyoHM221, L"#FORCE 10000", Force(10)},
    {Group::MitutoyoHM221, L"#FORCE 50", Force(0.05)},
    {Group::MitutoyoHM221, L"#FORCE ", std::nullopt},
    {Group::MitutoyoHM221, L"X 12.3 Y 4.5", std::nullopt},
    {Group::MitutoyoHM221, L"#TURRET OD", Turret(3)},
    {Group::MitutoyoHM221, L"#TURRET XY", std::nullopt},
    {Group::MitutoyoHM221, L"#DURATIONTIME 10", std::nullopt},
    // The MVK-H testers: the force as stated.
    {Group::MitutoyoMVK, L"#LOADWEIGHT 25", Force(25)},
    {Group::MitutoyoMVK, L"#LOADWEIGHT 0.05", Force(0.05)},
    {Group::MitutoyoMVK, L"#LOADWEIGHT", std::nullopt},
    {Group::MitutoyoMVK, L"#LOADTIMER 5", std::nullopt},
    {Group::MitutoyoMVK, L"#TURRET OA", std::nullopt},
    // The FM-700: the turret, tested in order.
    {Group::FutureTechFM700, L"\x02TPI", Turret(4)},
    {Group::FutureTechFM700, L"\x02TPA.", Turret(0)},
    {Group::FutureTechFM700, L"TPD TPB", Turret(1)},
    {Group::FutureTechFM700, L"\x02LP 4", std::nullopt},
    // The MMT-X3: a place in its own table of forces.
    {Group::MatsuzawaMMTX3, L"\x02LP 4", Force(10)},
    {Group::MatsuzawaMMTX3, L"LP12", Force(2000), {}},
    {Group::MatsuzawaMMTX3, L"LP 0", std::nullopt},
    {Group::MatsuzawaMMTX3, L"LP 13", std::nullopt},
    {Group::MatsuzawaMMTX3, L"LP", std::nullopt},
    {Group::MatsuzawaMMTX3, L"ATTK", std::nullopt},
    // The X7 testers: a place in the tester's list; turret answers report 16.
    {Group::MatsuzawaX7, L"LP 2", Force(3), kMatsuzawa},
    {Group::MatsuzawaX7, L"LP 12", Force(2000), kMatsuzawa},
    {Group::MatsuzawaX7, L"LP 13", std::nullopt, kMatsuzawa},
    {Group::MatsuzawaX7, L"LP 2", std::nullopt, {}},
    {Group::MatsuzawaX7,
     L"\x02"
     L"ATTK",
     Turret(5), kMatsuzawa},
    {Group::MatsuzawaX7, L"ATLA", Turret(0), kMatsuzawa},
    {Group::MatsuzawaX7, L"ATTH.", Turret(4), kMatsuzawa},
    {Group::MatsuzawaX7, L"ATLX", std::nullopt, kMatsuzawa},
    // Answers run together after a lost delimiter: their numbers would join.
    {Group::MitutoyoHM, L"#FORCE 98.07mN#FORCE 98.07mN", std::nullopt},
    {Group::MitutoyoHM221, L"#FORCE 50#FORCE 50", std::nullopt},
    {Group::MitutoyoMVK, L"#LOADWEIGHT 25#LOADWEIGHT 25#LOADWEIGHT 25", std::nullopt},
    {Group::MatsuzawaMMTX3, L"\x02LP 1\x02LP 2", std::nullopt},
    {Group::MatsuzawaX7, L"LP 1LP 2", std::nullopt, kMatsuzawa},
    // No serial link: no parser.
    {Group::NotUseSerial, L"#FORCE 98.07mN", std::nullopt},
};

} // namespace

TEST_P(HardnessReplyParserTest, EachLineGivesItsAnswerOrIsDropped)
{
    const Case& c = GetParam();
    const std::optional<Answer> answer = HardnessReplyParser::ReadLine(c.group, c.line, c.forces);
    ASSERT_EQ(answer.has_value(), c.answer.has_value());
    if (!answer)
        return;
    EXPECT_EQ(answer->report, c.answer->report);
    EXPECT_EQ(answer->turret, c.answer->turret);
    ASSERT_EQ(answer->force.has_value(), c.answer->force.has_value());
    if (answer->force) {
        EXPECT_DOUBLE_EQ(*answer->force, *c.answer->force);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, HardnessReplyParserTest, testing::ValuesIn(kCases));
