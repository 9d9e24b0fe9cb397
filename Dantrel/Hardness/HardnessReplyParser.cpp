/*
 * Turns the testers' answer lines into a force in grams-force or a turret place and stores it in
 * the device's settings. ReceiveLines takes the waiting lines from the port, decodes them and
 * passes each to ReadLine, which picks the parser of the tester's group. A parser cleans its own
 * copy of the line, looks for a keyword and returns an Answer, or none for a line it does not
 * know. Settings are read and changed under the device lock, and the owner is told after it is
 * released.
 */
#include "Dantrel/Hardness/HardnessReplyParser.h"

#include "Dantrel/BufferedAsyncSerial.h"
#include "Dantrel/DantrelManagerDummy.h"
#include "Dantrel/HardnessDeviceBase.h"
#include "Dantrel/ReplyText.h"

#include <array>
#include <cmath>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>

namespace HardnessReplyParser {

namespace {

using HardnessModelTable::Group;
using ReplyText::RemoveAll;
using ReplyText::RemoveText;
using Number = std::optional<double>;

// One gram-force is 9.80665 mN, so millinewtons divided by this give grams-force; newtons need a
// further factor of 1000.
constexpr double kGravity = 9.80665;
// A reported force matches a list entry within this share of the entry.
constexpr double kForceTolerance = 0.025;
constexpr uint32_t kForce = CHardnessDeviceBase::kReportTestForce;
constexpr uint32_t kTurret = CHardnessDeviceBase::kReportTurret;

// The MMT-X3 names its forces by their place in this table.
constexpr std::array<double, 12> kMMTX3Forces{1, 3, 5, 10, 25, 50, 100, 200, 300, 500, 1000, 2000};

using Place = std::pair<std::wstring_view, int>;
using Places = std::span<const Place>;
// The names are those of the "#TURRET" requests. In all three tables 0 to 3 are lenses A to D and
// the places from 4 on are indenters.
constexpr Place kMitutoyoTurret[]{{L"OA", 0}, {L"OB", 1}, {L"OC", 2}, {L"OD", 3}, {L"IA", 4}, {L"IB", 5}};
constexpr Place kFM700Turret[]{{L"TPA", 0}, {L"TPB", 1}, {L"TPC", 2}, {L"TPD", 3}, {L"TPI", 4}};
constexpr Place kX7Turret[]{{L"ATLA", 0}, {L"ATLB", 1}, {L"ATLC", 2},
                            {L"ATLD", 3}, {L"ATTH", 4}, {L"ATTK", 5}};

bool Holds(const std::wstring& text, std::wstring_view part)
{
    return text.find(part) != std::wstring::npos;
}

// The text after the keyword, with the keyword and every blank removed.
std::wstring AfterKeyword(std::wstring line, std::wstring_view keyword)
{
    RemoveText(line, keyword);
    RemoveAll(line, L" ");
    return line;
}

// The same for an answer that carries a number; none when the keyword comes
// twice: answers run together after a lost delimiter would join their numbers
// ("LOADWEIGHT 25" three times reads 252525).
std::optional<std::wstring> NumberAfterKeyword(const std::wstring& line, std::wstring_view keyword)
{
    const size_t first = line.find(keyword);
    // The test against npos comes first, because adding the keyword's length to npos would wrap
    // round to a small position. A line without the keyword passes through with its blanks
    // removed, so callers check with Holds beforehand.
    if (first != std::wstring::npos && line.find(keyword, first + keyword.size()) != std::wstring::npos)
        return std::nullopt;
    return AfterKeyword(line, keyword);
}

Number NumberOf(const std::optional<std::wstring>& text)
{
    return text ? ReplyText::ParseNumber(*text) : std::nullopt;
}

// Has to run before any test by position, since a leading "#" would shift the characters.
void CleanMitutoyo(std::wstring& line)
{
    RemoveAll(line, L"\r\n#");
    ReplyText::Trim(line);
}

// The dot goes too, which suits these groups because their numbers are whole places in a table,
// not forces with decimals.
void CleanStx(std::wstring& line)
{
    RemoveAll(line, L"\r\n.\x02");
    ReplyText::Trim(line);
}

// A stated force becomes grams-force by a factor, which can carry a number
// near the limit of a double past it: such a force is as garbled as none.
std::optional<Answer> ForceAnswer(Number gramsForce)
{
    // Written as "not greater than 0" so that NaN is refused along with zero and negative values;
    // isfinite then refuses infinity.
    if (!gramsForce || !(*gramsForce > 0) || !std::isfinite(*gramsForce))
        return std::nullopt;
    return Answer{*gramsForce, std::nullopt, kForce};
}

// The first list entry within the tolerance, else the nearest whole gf.
double MatchForce(double gramsForce, const std::vector<double>& forces)
{
    // For the entry 25 the window is 24.375 to 25.625, so 245 mN, about 24.98 gf, becomes 25.
    // Where the windows of two entries overlap, the earlier entry wins.
    for (const double entry : forces) {
        if (entry - kForceTolerance * entry <= gramsForce && gramsForce <= entry + kForceTolerance * entry)
            return entry;
    }
    // Reached when no entry fits: 392.3 mN is about 40.003 gf and becomes 40 if the list has
    // nothing near it.
    return std::floor(gramsForce + 0.5);
}

// The turret answer after the keyword: a known place or the position kept,
// reported either way.
Answer MitutoyoTurret(const std::wstring& line)
{
    // The rest must equal a name exactly, so two answers run together match none and leave the
    // position as it was.
    const std::wstring rest = AfterKeyword(line, L"TURRET");
    for (const auto& [name, place] : kMitutoyoTurret) {
        if (rest == name)
            return {std::nullopt, place, kTurret};
    }
    return {std::nullopt, std::nullopt, kTurret};
}

// Finds the name anywhere in the line, so other text around it does no harm; the first table entry
// found wins.
std::optional<Answer> PlaceHeld(const std::wstring& line, Places places)
{
    for (const auto& [name, place] : places) {
        if (Holds(line, name))
            return Answer{std::nullopt, place, kTurret};
    }
    return std::nullopt;
}

std::optional<Answer> MitutoyoHM(std::wstring line, const std::vector<double>& forces)
{
    CleanMitutoyo(line);
    // A measurement line: "X" first and "Y" eleventh.
    if (line.size() >= 11 && line[0] == L'X' && line[10] == L'Y')
        return std::nullopt;
    if (Holds(line, L"FORCE")) {
        std::optional<std::wstring> stated = NumberAfterKeyword(line, L"FORCE");
        if (!stated)
            return std::nullopt;
        std::wstring& rest = *stated;
        Number gramsForce;
        // Must be tested before the plain N, which "mN" also contains; removing only the N would
        // leave an "m" in the number. A force without a unit takes the other branch and counts as
        // newtons: 9.807 gives about 1000.04 gf, which matches the entry 1000.
        if (Holds(rest, L"mN")) {
            RemoveText(rest, L"mN");
            if (const Number n = ReplyText::ParseNumber(rest))
                gramsForce = *n / kGravity;
        } else {
            RemoveAll(rest, L"N");
            if (const Number n = ReplyText::ParseNumber(rest))
                gramsForce = *n / kGravity * 1000;
        }
        // The force is checked before it is matched, so MatchForce sees only positive, finite
        // values.
        std::optional<Answer> answer = ForceAnswer(gramsForce);
        if (answer)
            answer->force = MatchForce(*answer->force, forces);
        return answer;
    }
    if (Holds(line, L"TURRET"))
        return MitutoyoTurret(line);
    return std::nullopt;
}

std::optional<Answer> MitutoyoHM221(std::wstring line)
{
    CleanMitutoyo(line);
    // Measurement lines are recognized by both letters at any position; neither occurs in the
    // force and turret answers read below.
    if (Holds(line, L"X") && Holds(line, L"Y"))
        return std::nullopt;
    if (Holds(line, L"FORCE")) {
        // The number is in thousandths of a gram-force: 500 means 0.5 gf. It is not matched to the
        // force list.
        const Number n = NumberOf(NumberAfterKeyword(line, L"FORCE"));
        return ForceAnswer(n ? Number(*n / 1000) : std::nullopt);
    }
    if (Holds(line, L"TURRET"))
        return MitutoyoTurret(line);
    return std::nullopt;
}

std::optional<Answer> MitutoyoMVK(std::wstring line)
{
    CleanMitutoyo(line);
    // The number is already in grams-force and is taken as it stands.
    if (Holds(line, L"LOADWEIGHT"))
        return ForceAnswer(NumberOf(NumberAfterKeyword(line, L"LOADWEIGHT")));
    return std::nullopt;
}

std::optional<Answer> FutureTechFM700(std::wstring line)
{
    CleanStx(line);
    return PlaceHeld(line, kFM700Turret);
}

// The force at a place (1 first) of a table; none outside it.
template <class Forces> std::optional<Answer> ForceAt(const std::wstring& line, const Forces& forces)
{
    const std::optional<std::wstring> stated = NumberAfterKeyword(line, L"LP");
    const std::optional<int> n = stated ? ReplyText::ParseWholeNumber(*stated) : std::nullopt;
    // Places count from 1, so place 4 of the MMT-X3 table is index 3, 10 gf. The lower bound is
    // tested before the cast, which would turn a negative number into a huge one. An empty list
    // refuses every place.
    if (!n || *n < 1 || static_cast<size_t>(*n) > forces.size())
        return std::nullopt;
    return Answer{forces[static_cast<size_t>(*n) - 1], std::nullopt, kForce};
}

std::optional<Answer> MatsuzawaMMTX3(std::wstring line)
{
    CleanStx(line);
    // Uses the fixed table, whatever the user has done to the force list.
    if (Holds(line, L"LP"))
        return ForceAt(line, kMMTX3Forces);
    return std::nullopt;
}

std::optional<Answer> MatsuzawaX7(std::wstring line, const std::vector<double>& forces)
{
    CleanStx(line);
    // Here the place refers to the list in the settings, so that list has to keep the tester's own
    // order.
    if (Holds(line, L"LP"))
        return ForceAt(line, forces);
    return PlaceHeld(line, kX7Turret);
}

} // namespace

std::optional<Answer> ReadLine(Group group, std::wstring line, const std::vector<double>& forces)
{
    switch (group) {
    case Group::MitutoyoHM:
        return MitutoyoHM(std::move(line), forces);
    case Group::MitutoyoHM221:
        return MitutoyoHM221(std::move(line));
    case Group::MitutoyoMVK:
        return MitutoyoMVK(std::move(line));
    case Group::FutureTechFM700:
        return FutureTechFM700(std::move(line));
    case Group::MatsuzawaMMTX3:
        return MatsuzawaMMTX3(std::move(line));
    case Group::MatsuzawaX7:
        return MatsuzawaX7(std::move(line), forces);
    case Group::NotUseSerial:
        break;
    }
    return std::nullopt;
}

// setTurret is called with the device lock held, so it must not wait for another thread that needs
// that lock.
void ReceiveLines(CHardnessDeviceBase& device, BufferedAsyncSerial* port, Group group,
                  const std::function<void(int position)>& setTurret)
{
    if (!port)
        return;
    const std::string delimiter = HardnessModelTable::Commands(group).delimiter;
    for (std::string bytes = port->TakeLine(delimiter); !bytes.empty(); bytes = port->TakeLine(delimiter)) {
        const auto line = ReplyText::DecodeLine(bytes);
        // Only the undecodable line is dropped; the loop goes on with the next one.
        if (!line)
            continue;
        // Declared outside the locked block so that the report code outlives the lock.
        std::optional<uint32_t> report;
        {
            // Covers the parsing too, because ReadLine reads the settings' force list by
            // reference. It is taken anew for each line.
            std::lock_guard lock(device.DeviceMutex());
            CHardnessDevicePropertiesBase& p = *device.GetHardnessProperties();
            const std::optional<Answer> answer = ReadLine(group, *line, *p.GetTestForceArrayPtr());
            if (answer) {
                if (answer->force)
                    p.SetCurrentTestForce(*answer->force);
                if (answer->turret)
                    setTurret(*answer->turret);
                report = answer->report;
            }
        }
        // Called without the lock, so the owner can use the device's settings in turn without a
        // deadlock. With no owner the new values are still stored.
        if (report) {
            if (CDantrelManagerDummy* owner = device.GetOwner())
                owner->UpdateHardnessData(0.0, 0, *report);
        }
    }
}

} // namespace HardnessReplyParser
