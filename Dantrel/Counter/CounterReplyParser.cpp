/*
 * Turns the text lines a readout sends into axis readings and passes them to the device's owner.
 * ReceiveLines takes buffered lines from the port, decodes each and hands it to ParseLine, which
 * picks one parser by the rule's family. That parser cuts down its own copy of the line until
 * number fields remain, then appends readings through shared helpers. Fields are optional numbers,
 * so one that does not parse differs from a real zero until the reading is built. Nothing is kept
 * between lines except the caller's stored position, which NikonSc113 updates.
 */
#include "Dantrel/Counter/CounterReplyParser.h"

#include "Dantrel/BufferedAsyncSerial.h"
#include "Dantrel/CounterDeviceBase.h"
#include "Dantrel/DantrelManagerDummy.h"
#include "Dantrel/ReplyText.h"

#include <algorithm>
#include <array>
#include <climits>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace CounterReplyParser {

namespace {

using CounterModelTable::CommaRule;
using CounterModelTable::ReplyFamily;
using CounterModelTable::ReplyRule;
using CounterModelTable::ValueLayout;
using Number = std::optional<double>;

constexpr uint32_t kX = CDantrelManagerDummy::kAxisX;
constexpr uint32_t kY = CDantrelManagerDummy::kAxisY;
constexpr uint32_t kZ = CDantrelManagerDummy::kAxisZ;
constexpr uint32_t kW = CDantrelManagerDummy::kAxisW;

struct Axis
{
    wchar_t letter;
    uint32_t mask;
};
// The order is relied on: OlympusStm6, MitutoyoMux and DevaTags match their tag tables to it by
// index, and TopCon takes the first two entries as X and Y.
constexpr std::array<Axis, 3> kAxes{{{L'X', kX}, {L'Y', kY}, {L'Z', kZ}}};

// --- Text steps, named as the rules name them -------------------------------

using ReplyText::RemoveAll;
using ReplyText::Trim;
using ReplyText::TrimLeft;

void CommasToBlanks(std::wstring& text)
{
    for (wchar_t& c : text) {
        if (c == L',')
            c = L' ';
    }
}

bool Holds(const std::wstring& text, std::wstring_view part)
{
    return text.find(part) != std::wstring::npos;
}

bool Holds(const std::wstring& text, wchar_t c)
{
    return text.find(c) != std::wstring::npos;
}

// The number of a field up to the first blank (its leading blanks skipped).
Number FieldNumber(std::wstring_view text)
{
    return ReplyText::ParseNumber(ReplyText::FieldBeforeBlank(text));
}

// Reads the field up to the first blank and deletes it with that blank.
Number TakeField(std::wstring& rest)
{
    // The min covers a text of blanks alone, or an empty one: the search then gives npos, and
    // substr would throw for a start beyond the end. With start equal to the size the field is
    // merely empty.
    const size_t start = std::min(rest.find_first_not_of(L' '), rest.size());
    const size_t blank = rest.find(L' ', start);
    const Number value = ReplyText::ParseNumber(std::wstring_view(rest).substr(start, blank - start));
    // Only one blank goes with the field. "12.5  3.0" gives 12.5 and leaves " 3.0", and the layout
    // MitutoyoMF looks at that leftover blank.
    rest.erase(0, blank == std::wstring::npos ? rest.size() : blank + 1);
    return value;
}

bool AnyNumber(std::initializer_list<Number> values)
{
    for (const Number& value : values) {
        if (value)
            return true;
    }
    return false;
}

// A reading of one axis alone; none when the value holds no number.
void AddAxis(std::vector<Reading>& readings, uint32_t mask, Number value, double sign = 1.0)
{
    if (!value)
        return;
    Reading reading;
    const double v = *value * sign;
    // Any mask other than X or Y ends up in z, so callers may pass only one of the three
    // single-axis masks. The other coordinates stay 0 and are not named in the mask.
    if (mask == kX)
        reading.x = v;
    else if (mask == kY)
        reading.y = v;
    else
        reading.z = v;
    reading.axisMask = mask;
    readings.push_back(reading);
}

// One reading for several axes at once. It is dropped only when no field holds a number; otherwise
// a missing field becomes 0 and the mask stays as passed. With x = 1.5, no y and the mask X|Y, the
// reading is (1.5, 0) for both axes.
void AddReading(std::vector<Reading>& readings, Number x, Number y, Number z, Number w, uint32_t mask)
{
    if (!AnyNumber({x, y, z, w}))
        return;
    readings.push_back({x.value_or(0), y.value_or(0), z.value_or(0), w.value_or(0), mask});
}

// --- One parser per family --------------------------------------------------

LineEnd AxisLetterFirst(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    Trim(line);
    if (line.empty())
        return LineEnd::Next;
    const wchar_t letter = line[0];
    for (const Axis& axis : kAxes) {
        if (axis.letter != letter)
            continue;
        // The sign is taken from a minus anywhere in the line and put back by AddAxis, so blanks
        // between sign and digits do no harm. "X   -12.3450 MM" loses X and the minus, is trimmed
        // to "12.3450 MM", and the field before the blank gives -12.345.
        const double sign = Holds(line, L'-') ? -1.0 : 1.0;
        RemoveAll(line, {&letter, 1});
        RemoveAll(line, L"-");
        TrimLeft(line);
        AddAxis(readings, axis.mask, FieldNumber(line), sign);
    }
    return LineEnd::Next;
}

// Without letters nothing matches, so a ThreeValues rule must name at least one. With the letters
// "XY" the line "X1 Y2" passes, while "Y2 X1" fails because its Y stands at position 0.
bool HoldsRequiredLetters(const std::wstring& line, std::wstring_view letters)
{
    if (letters.empty() || !Holds(line, letters[0]))
        return false;
    for (size_t i = 1; i < letters.size(); ++i) {
        const size_t at = line.find(letters[i]);
        if (at == std::wstring::npos || at == 0)
            return false;
    }
    return true;
}

LineEnd ThreeValues(const ReplyRule& rule, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    // Trimming shifts the positions that the letter test looks at. For the letters "XY", " Y1 X2"
    // passes untrimmed with Y at position 1, but fails once trimmed, with Y at 0.
    if (rule.trimBeforeTest)
        Trim(line);
    if (!HoldsRequiredLetters(line, rule.letters))
        return LineEnd::Next;
    // This must follow the letter test, since the removed characters may include the letters
    // themselves. If a rule removes "XYZ" and blanks commas, "X1.5,Y2.5,Z3.5" becomes
    // "1.5,2.5,3.5" and then "1.5 2.5 3.5", ready for TakeField.
    RemoveAll(line, rule.removed);
    if (rule.commas == CommaRule::Remove)
        RemoveAll(line, L",");
    else if (rule.commas == CommaRule::Blank)
        CommasToBlanks(line);
    Trim(line);

    const Number first = TakeField(line);
    switch (rule.layout) {
    case ValueLayout::XYZ: {
        const Number second = TakeField(line);
        AddReading(readings, first, second, ReplyText::ParseNumber(line), {}, kX | kY | kZ);
        break;
    }
    case ValueLayout::MitutoyoMF: {
        // A rest without a blank, or beginning with one, is y alone.
        if (!Holds(line, L' ') || line.front() == L' ') {
            // An empty rest also comes here: it holds no blank, so the condition never calls
            // front() on an empty string. "12.5 3.5" leaves "3.5" after x, which gives y = 3.5 and
            // z = 0, still with the mask of all three axes.
            AddReading(readings, first, ReplyText::ParseNumber(line), {}, {}, kX | kY | kZ);
            break;
        }
        const Number second = TakeField(line);
        AddReading(readings, first, second, ReplyText::ParseNumber(line), {}, kX | kY | kZ);
        break;
    }
    case ValueLayout::XYAngle: {
        const Number second = TakeField(line);
        // The rest of the line goes to w, and z is left out of the mask. "1 2 30" gives x = 1, y =
        // 2, w = 30.
        AddReading(readings, first, second, {}, ReplyText::ParseNumber(line), kX | kY | kW);
        break;
    }
    case ValueLayout::XY:
        AddReading(readings, first, TakeField(line), {}, {}, kX | kY);
        break;
    }
    return LineEnd::Next;
}

LineEnd HeidenhainSegments(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    Trim(line);
    for (const Axis& axis : kAxes) {
        if (!Holds(line, axis.letter))
            continue;
        RemoveAll(line, {&axis.letter, 1});
        RemoveAll(line, L"=+");
        // The sign has to be read before the minus is removed. "Z= -0.5" loses Z and "=", gives
        // the sign -1, is reduced to "0.5" and reported as -0.5.
        const double sign = Holds(line, L'-') ? -1.0 : 1.0;
        RemoveAll(line, L"-");
        TrimLeft(line);
        AddAxis(readings, axis.mask, FieldNumber(line), sign);
    }
    return LineEnd::Next;
}

LineEnd QuadraCheckSegments(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    TrimLeft(line);
    for (const Axis& axis : kAxes) {
        if (!Holds(line, axis.letter))
            continue;
        const size_t blank = line.find(L' ');
        // Drops everything through the first blank, so "X 12.5" leaves "12.5". A line without a
        // blank is left whole by the erase count of 0. The sign is not split off here but stays in
        // the field.
        line.erase(0, blank == std::wstring::npos ? 0 : blank + 1);
        AddAxis(readings, axis.mask, FieldNumber(line));
    }
    return LineEnd::Next;
}

LineEnd RsfSegments(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    Trim(line);
    for (const Axis& axis : kAxes) {
        if (!Holds(line, axis.letter))
            continue;
        // The letter is removed wherever it stands and the sign stays with the number, unlike in
        // HeidenhainSegments.
        RemoveAll(line, {&axis.letter, 1});
        TrimLeft(line);
        AddAxis(readings, axis.mask, FieldNumber(line));
    }
    return LineEnd::Next;
}

// The text before the first comma, removed with the comma; the whole text
// when it holds none.
std::wstring TakeBeforeComma(std::wstring& rest)
{
    const size_t comma = rest.find(L',');
    std::wstring field = rest.substr(0, comma);
    rest.erase(0, comma == std::wstring::npos ? rest.size() : comma + 1);
    return field;
}

LineEnd OlympusStm6(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    static constexpr std::wstring_view kReadTag = L"0 READ:";
    TrimLeft(line);
    if (Holds(line, L"DOUT")) // the echo of the initialisation command
        return LineEnd::Next;
    // The single-line form is handled first and ends the parse: "0 READ:1.5,2.5,3.5" gives x = 1.5
    // and y = 2.5 by the commas, and the rest, "3.5", is z. Only lines without this tag reach the
    // tag loop below.
    if (const size_t read = line.find(kReadTag); read != std::wstring::npos) {
        line.erase(read, kReadTag.size());
        Trim(line);
        const std::wstring x = TakeBeforeComma(line);
        const std::wstring y = TakeBeforeComma(line);
        AddReading(readings, ReplyText::ParseNumber(x), ReplyText::ParseNumber(y), ReplyText::ParseNumber(line), {},
                   kX | kY | kZ);
        return LineEnd::Next;
    }
    static constexpr std::array<std::wstring_view, 3> kTags{L"X   =", L"Y   =", L"Z   ="};
    for (size_t i = 0; i < kTags.size(); ++i) {
        const size_t tag = line.find(kTags[i]);
        if (tag == std::wstring::npos)
            continue;
        // The tag goes with the text before it; the value's own sign gives the sign.
        line.erase(0, tag + kTags[i].size());
        TrimLeft(line);
        // Only the first character counts, because the line may still hold later axes. In "X
        // =1.5 Y   =-2.5" a search for any minus would turn x negative. Each cut also drops the
        // text before its tag, so the tags are found only in the order X, Y, Z.
        const double sign = !line.empty() && line.front() == L'-' ? -1.0 : 1.0;
        if (!line.empty() && (line.front() == L'-' || line.front() == L'+'))
            line.erase(0, 1);
        TrimLeft(line);
        AddAxis(readings, kAxes[i].mask, FieldNumber(line), sign);
    }
    return LineEnd::Next;
}

LineEnd MitutoyoMux(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    TrimLeft(line);
    // Four characters are the three of the prefix and at least one of a value. A shorter line ends
    // the receive call, whereas a long enough line with an unknown prefix is passed over.
    if (line.size() < 4)
        return LineEnd::Stop;
    static constexpr std::array<std::wstring_view, 3> kPrefixes{L"01A", L"02A", L"03A"};
    for (size_t i = 0; i < kPrefixes.size(); ++i) {
        if (std::wstring_view(line).substr(0, 3) == kPrefixes[i])
            AddAxis(readings, kAxes[i].mask, ReplyText::ParseNumber(std::wstring_view(line).substr(3)));
    }
    return LineEnd::Next;
}

// The whole number at the start of the text (32 bits, clamped).
Number WholeNumber(std::wstring_view text)
{
    const std::optional<int> value = ReplyText::ParseWholeNumber(text);
    return value ? Number(*value) : std::nullopt;
}

LineEnd DevaTags(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    RemoveAll(line, L"+");
    Trim(line);
    static constexpr std::array<std::wstring_view, 3> kTags{L"P1,", L"P2,", L"P3,"};
    for (size_t i = 0; i < kTags.size(); ++i) {
        const size_t tag = line.find(kTags[i]);
        if (tag == std::wstring::npos)
            continue;
        const size_t start = tag + kTags[i].size();
        // The last field has no closing comma, so it runs to the end of the line. The line itself
        // is not cut, which lets the tags stand in any order.
        const size_t end = std::min(line.find(L',', start), line.size());
        std::wstring collected;
        for (size_t at = start; at < end; ++at) {
            // Other characters, such as blanks or letters inside the field, are skipped. In
            // "P1,+12.7,P2,-3" the fields collected are "12.7" and "-3"; WholeNumber reads the
            // first as 12 and the second as -3.
            const wchar_t c = line[at];
            if ((c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || c == L'.')
                collected.push_back(c);
        }
        AddAxis(readings, kAxes[i].mask, WholeNumber(collected));
    }
    return LineEnd::Next;
}

LineEnd TopCon(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    RemoveAll(line, L"= ");
    TrimLeft(line);
    for (const Axis& axis : {kAxes[0], kAxes[1]}) {
        if (!Holds(line, axis.letter))
            continue;
        RemoveAll(line, {&axis.letter, 1});
        AddAxis(readings, axis.mask, ReplyText::ParseNumber(line));
        // The first letter found decides, X before Y, so a line gives at most one reading:
        // "X=12.345" becomes "X12.345", then "12.345".
        return LineEnd::Next;
    }
    return LineEnd::Next;
}

LineEnd OlympusStm7(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    static constexpr std::wstring_view kPositionTag = L"1XYZ ";
    TrimLeft(line);
    const size_t tag = line.find(kPositionTag);
    if (tag == std::wstring::npos)
        return LineEnd::Next;
    line.erase(tag, kPositionTag.size());
    Trim(line);
    // Commas become blanks so that TakeField can split the values. "1XYZ 1.5, 2.5, 3.5" then has
    // two blanks between values, and the leading one is skipped when the next field is taken.
    CommasToBlanks(line);
    const Number x = TakeField(line);
    const Number y = TakeField(line);
    AddReading(readings, x, y, ReplyText::ParseNumber(line), {}, kX | kY | kZ);
    return LineEnd::Next;
}

// A comma at a position above 0 separates x and y; otherwise the line is z.
bool HoldsPair(const std::wstring& line, size_t& comma)
{
    comma = line.find(L',');
    return comma != std::wstring::npos && comma > 0;
}

LineEnd NikonPair(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    RemoveAll(line, L" \t");
    TrimLeft(line);
    // A line without a decimal point, such as "125", is not taken as a position and ends the
    // receive call. Otherwise "1.5,2.5" gives x and y, and "7.25" gives z alone.
    if (line.empty() || !Holds(line, L'.'))
        return LineEnd::Stop;
    size_t comma = 0;
    if (!HoldsPair(line, comma)) {
        AddAxis(readings, kZ, ReplyText::ParseNumber(line));
        return LineEnd::Next;
    }
    const std::wstring_view text(line);
    AddReading(readings, ReplyText::ParseNumber(text.substr(0, comma)), ReplyText::ParseNumber(text.substr(comma + 1)),
               {}, {}, kX | kY);
    return LineEnd::Next;
}

LineEnd NikonProjector(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    if (!Holds(line, L'X') || !Holds(line, L'Y'))
        return LineEnd::Stop;
    line.erase(0, line.find(L'X') + 1);
    // The line's own blanks must go before the commas are turned into blanks, so that the blanks
    // left are just the separators. "X=1.5, Y=2.5" becomes "1.5,2.5" and then "1.5 2.5".
    RemoveAll(line, L" XY=");
    CommasToBlanks(line);
    TrimLeft(line);
    const Number x = TakeField(line);
    AddReading(readings, x, ReplyText::ParseNumber(line), {}, {}, kX | kY);
    return LineEnd::Next;
}

LineEnd NikonSc112(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition*)
{
    RemoveAll(line, L" \t");
    TrimLeft(line);
    if (line.empty())
        return LineEnd::Stop;
    const size_t comma = line.find(L',');
    const std::wstring_view text(line);
    // Without a comma x is 0 and y the number of the whole line.
    const Number x = comma == std::wstring::npos ? Number() : ReplyText::ParseNumber(text.substr(0, comma));
    // A comma at position 0 still separates here, unlike in HoldsPair: ",2.5" has an empty x field
    // and y = 2.5.
    const Number y = ReplyText::ParseNumber(text.substr(comma == std::wstring::npos ? 0 : comma + 1));
    AddReading(readings, x, y, {}, {}, kX | kY);
    return LineEnd::Next;
}

LineEnd NikonSc113(const ReplyRule&, std::wstring line, std::vector<Reading>& readings, StoredPosition* stored)
{
    RemoveAll(line, L" ");
    if (line.empty())
        return LineEnd::Stop;
    // Without a stored position there is nowhere to merge the line into, so it is passed over. The
    // empty-line test stands before this and ends the call either way.
    if (!stored)
        return LineEnd::Next;
    size_t comma = 0;
    if (!HoldsPair(line, comma)) {
        const Number z = ReplyText::ParseNumber(line);
        if (!z)
            return LineEnd::Next;
        stored->z = *z;
    } else {
        const std::wstring_view text(line);
        const Number x = ReplyText::ParseNumber(text.substr(0, comma));
        const Number y = ReplyText::ParseNumber(text.substr(comma + 1));
        if (!AnyNumber({x, y}))
            return LineEnd::Next;
        // Both are overwritten once either parses, so a missing partner is stored as 0. When
        // neither parses, the check above keeps the old pair.
        stored->x = x.value_or(0);
        stored->y = y.value_or(0);
    }
    // Each accepted line reports all three axes from the store. Starting from zeros, "1.5,2.5"
    // reports (1.5, 2.5, 0), and a following "7.25" reports (1.5, 2.5, 7.25).
    readings.push_back({stored->x, stored->y, stored->z, 0, kX | kY | kZ});
    return LineEnd::Next;
}

} // namespace

LineEnd ParseLine(const ReplyRule& rule, std::wstring line, std::vector<Reading>& readings, StoredPosition* stored)
{
    using Parser = LineEnd (*)(const ReplyRule&, std::wstring, std::vector<Reading>&, StoredPosition*);
    // In the order of ReplyFamily.
    static constexpr Parser kParsers[] = {
        nullptr,         &AxisLetterFirst, &ThreeValues,  &HeidenhainSegments, &QuadraCheckSegments,
        &RsfSegments,    &OlympusStm6,     &MitutoyoMux,  &DevaTags,           &TopCon,
        &OlympusStm7,    &NikonPair,       &NikonProjector, &NikonSc112,       &NikonSc113,
    };
    // This ties the table's length to the last enumerator. It does not notice swapped entries, and
    // a family appended after NikonSc113 needs the assertion changed with the table.
    static_assert(std::size(kParsers) == static_cast<size_t>(ReplyFamily::NikonSc113) + 1);
    const Parser parser = kParsers[static_cast<size_t>(rule.family)];
    // The family None has a null entry: its lines are used up without a reading and the receive
    // loop goes on.
    return parser ? parser(rule, std::move(line), readings, stored) : LineEnd::Next;
}

void ReceiveLines(CCounterDeviceBase& device, BufferedAsyncSerial* port, const ReplyRule& rule,
                  StoredPosition* stored)
{
    if (!port)
        return;
    std::vector<Reading> readings;
    for (std::string bytes = port->TakeLine(CCounterDeviceBase::kLineDelimiter); !bytes.empty();
         bytes = port->TakeLine(CCounterDeviceBase::kLineDelimiter)) {
        const auto line = ReplyText::DecodeLine(bytes);
        if (!line)
            continue;
        // Parsers only append, so without this the readings of earlier lines would be reported
        // again.
        readings.clear();
        const LineEnd end = ParseLine(rule, *line, readings, stored);
        // Without an owner the line has still been parsed, so a stored position stays current and
        // a stop still takes effect.
        if (CDantrelManagerDummy* owner = device.GetOwner()) {
            for (const Reading& r : readings)
                owner->UpdatePos(r.x, r.y, r.z, r.w, r.axisMask);
        }
        // The line that caused the stop has already been taken from the port and is not seen
        // again.
        if (end == LineEnd::Stop)
            return;
    }
}

} // namespace CounterReplyParser
