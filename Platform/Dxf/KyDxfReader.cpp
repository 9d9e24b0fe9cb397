/*
 * Reads a DXF file whole into memory and turns it into entity callbacks, in three stages.
 * GroupReader cuts the bytes into checked groups, from the text or the binary form alike;
 * DrawingParser walks the sections; EntityBuilder gathers the groups of one entity into a record.
 * An entity is complete only when the next group 0 arrives, and a polyline only after its
 * vertices, so records are handed on with that delay. Texts in groups are views into the bytes
 * that Read holds, so builders copy what they keep. The first fault stops the reading.
 */
#include "Platform/Dxf/KyDxfReader.h"

#include "Platform/Dxf/KyDxfGroupStream.h"
#include "Platform/Dxf/KyDxfInterface.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using ValueKind = CKyDxfGroupStream::ValueKind;

// π / 180, for the arc and text angles that the file holds in degrees.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;

// One group as read: the value in the member its code's kind says. Texts view
// the bytes of the file.
struct Group
{
    int code = 0;
    ValueKind kind = ValueKind::String;
    // Not trimmed and not owned: it is valid as long as the file's bytes are.
    std::string_view text;
    double real = 0.0;
    int64_t integer = 0;
};

// End is reported only where a new group could start; bytes that run out inside a group are a
// Fault, with the reason in error.
enum class Step { Group, End, Fault };

std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

uint64_t LittleEndian(const char* bytes, int count)
{
    uint64_t value = 0;
    // Starts at the last byte, the most significant: 34 12 gives 0x12, then 0x1234. The cast to
    // unsigned char keeps a byte such as FE from being sign-extended over the bits above it.
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The bytes of an integer kind's value in the binary form.
int IntegerSize(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Int16:
        return 2;
    case ValueKind::Int32:
        return 4;
    case ValueKind::Int64:
        return 8;
    // Bool. Strings and reals are dealt with before this is called.
    default:
        return 1;
    }
}

bool FitsKind(int64_t value, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Int16:
        return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
    case ValueKind::Int32:
        return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
    case ValueKind::Bool:
        // The whole range of an unsigned byte, the same that the binary form can hold; the writer
        // is stricter and takes 0 and 1.
        return value >= 0 && value <= 255;
    // Int64 needs no test, because from_chars has already refused a number beyond 64 bits.
    default:
        return true;
    }
}

// The groups of a drawing's bytes one after another, from either file form.
class GroupReader
{
public:
    // Recognises the form; false with the reason when the bytes are neither.
    bool Open(std::string_view bytes, std::string& error);
    bool IsBinary() const { return m_binary; }
    // End at the clean end of the bytes, Fault with error set, or Group with the member for its
    // kind filled; the other value members keep whatever they held.
    Step Next(Group& group, std::string& error);
    // Where the last group came from, for messages.
    std::string Where() const;

private:
    Step NextText(Group& group, std::string& error);
    Step NextBinary(Group& group, std::string& error);
    Step TextLine(std::string_view& line, std::string& error);
    bool TextValue(std::string_view line, Group& group, std::string& error) const;
    // false when fewer than count bytes are left.
    bool Take(std::size_t count, const char*& bytes);

    // Views the caller's bytes, which must outlive this reader and the groups it gives out.
    std::string_view m_bytes;
    // The next unread byte, never beyond the end of m_bytes; Take relies on that.
    std::size_t m_pos = 0;
    std::size_t m_groupStart = 0;
    // Lines taken so far, which is also the number, counted from 1, of the last line taken.
    std::size_t m_line = 0;
    std::size_t m_groupLine = 0;
    bool m_binary = false;
    // The older binary layout, in which a code is one byte unless that byte is 255.
    bool m_oneByteCodes = false;
};

bool GroupReader::Open(std::string_view bytes, std::string& error)
{
    m_bytes = bytes;
    m_pos = 0;
    m_line = 0;
    const std::string_view sentinel = CKyDxfGroupStream::BinarySentinel();
    // substr stops at the end of the bytes, so a file shorter than the sentinel compares unequal
    // and is taken for text.
    m_binary = bytes.substr(0, sentinel.size()) == sentinel;
    if (!m_binary) {
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        // Left in place, the mark would become part of the first code line and make it unreadable
        // as a number.
        if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            m_pos = kByteOrderMark.size();
        return true;
    }
    // The first group is (0, "SECTION"): a zero code byte followed by a zero
    // byte is the low half of a two-byte code, anything else the name after a
    // one-byte code (R12).
    m_pos = sentinel.size();
    // Both bytes looked at below must exist.
    if (bytes.size() < m_pos + 2) {
        error = "the binary drawing ends after its sentinel";
        return false;
    }
    if (bytes[m_pos] != 0) {
        error = "the binary drawing does not start with a structure";
        return false;
    }
    m_oneByteCodes = bytes[m_pos + 1] != 0;
    return true;
}

std::string GroupReader::Where() const
{
    // In text this is the line of the group's code, not that of its value; in binary it is the
    // offset of the code's first byte.
    return m_binary ? "byte " + std::to_string(m_groupStart) : "line " + std::to_string(m_groupLine);
}

Step GroupReader::Next(Group& group, std::string& error)
{
    return m_binary ? NextBinary(group, error) : NextText(group, error);
}

Step GroupReader::TextLine(std::string_view& line, std::string& error)
{
    // Only a position at the very end counts as the end. A last line without a newline is still
    // returned, and the call after it gives End.
    if (m_pos >= m_bytes.size())
        return Step::End;
    const std::size_t rest = m_bytes.size() - m_pos;
    // Room for the longest line and its CR LF.
    const std::size_t window = std::min(rest, CKyDxfReader::kMaxLineBytes + 2);
    const char* begin = m_bytes.data() + m_pos;
    // The search stays within the window, so a huge file without line breaks is refused without
    // being scanned to its end.
    const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', window));
    if (!newline && rest > window) {
        error = "line " + std::to_string(m_line + 1) + " is longer than 64 KiB";
        return Step::Fault;
    }
    const std::size_t length = newline ? static_cast<std::size_t>(newline - begin) : rest;
    line = std::string_view(begin, length);
    // One CR is dropped, so lines ending in LF and in CR LF read alike.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // The window has room for a CR that may not be there: a line of kMaxLineBytes + 1 bytes
    // followed by a bare LF is found above and refused here.
    if (line.size() > CKyDxfReader::kMaxLineBytes) {
        error = "line " + std::to_string(m_line + 1) + " is longer than 64 KiB";
        return Step::Fault;
    }
    // Steps over the newline too. For a last line without one, this lands exactly on the end.
    m_pos += newline ? length + 1 : length;
    ++m_line;
    return Step::Group;
}

bool GroupReader::TextValue(std::string_view line, Group& group, std::string& error) const
{
    group.kind = CKyDxfGroupStream::KindOf(group.code);
    if (group.kind == ValueKind::String) {
        // A string keeps its blanks, which may be part of a text or a name; callers that compare
        // keywords trim it themselves.
        group.text = line;
        return true;
    }
    std::string_view number = Trim(line);
    // from_chars takes no leading plus, so "+5" is passed on as "5". A lone "+" and "+-5" keep
    // theirs and are refused.
    if (number.size() > 1 && number[0] == '+' && number[1] != '-')
        number.remove_prefix(1);
    const char* end = number.data() + number.size();
    const std::string where = "line " + std::to_string(m_line) + ": group " + std::to_string(group.code);
    if (group.kind == ValueKind::Double) {
        const auto result = std::from_chars(number.data(), end, group.real);
        // The number must fill the whole trimmed line, so "1.5x" is refused. from_chars also
        // understands "inf" and "nan", which the last test turns away.
        if (number.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(group.real)) {
            error = where + " takes a finite number, not \"" + std::string(line.substr(0, 40)) + "\"";
            return false;
        }
        return true;
    }
    const auto result = std::from_chars(number.data(), end, group.integer);
    // For an integer code "3.0" is refused too, since the conversion stops at the point. For a
    // 16-bit code 40000 converts but fails FitsKind.
    if (number.empty() || result.ec != std::errc() || result.ptr != end || !FitsKind(group.integer, group.kind)) {
        error = where + " takes an integer of its size, not \"" + std::string(line.substr(0, 40)) + "\"";
        return false;
    }
    return true;
}

Step GroupReader::NextText(Group& group, std::string& error)
{
    std::string_view codeLine;
    const Step step = TextLine(codeLine, error);
    // Running out of lines here is the clean end of the bytes, because no group has been begun.
    if (step != Step::Group)
        return step;
    // Kept before the value is read, since that moves m_line one further.
    m_groupLine = m_line;
    const std::string_view code = Trim(codeLine);
    // Codes are padded with blanks, as in "  0", hence the trimmed view. A blank line where a code
    // is due is a fault, as a single lost line would swap codes and values from there on.
    const auto result = std::from_chars(code.data(), code.data() + code.size(), group.code);
    if (code.empty() || result.ec != std::errc() || result.ptr != code.data() + code.size() ||
        !CKyDxfGroupStream::IsDefinedCode(group.code)) {
        error = "line " + std::to_string(m_line) + ": \"" + std::string(codeLine.substr(0, 40)) +
                "\" is not a group code";
        return Step::Fault;
    }
    std::string_view valueLine;
    const Step valueStep = TextLine(valueLine, error);
    if (valueStep == Step::End) {
        // No further line was taken, so m_line still names the code's line.
        error = "the drawing is cut off after the code at line " + std::to_string(m_line);
        return Step::Fault;
    }
    if (valueStep == Step::Fault || !TextValue(valueLine, group, error))
        return Step::Fault;
    return Step::Group;
}

bool GroupReader::Take(std::size_t count, const char*& bytes)
{
    // Written as a subtraction, which cannot wrap because m_pos is at most the size. On failure
    // neither m_pos nor bytes changes.
    if (m_bytes.size() - m_pos < count)
        return false;
    bytes = m_bytes.data() + m_pos;
    m_pos += count;
    return true;
}

Step GroupReader::NextBinary(Group& group, std::string& error)
{
    if (m_pos >= m_bytes.size())
        return Step::End;
    m_groupStart = m_pos;
    const char* bytes = nullptr;
    const auto cutOff = [&](const char* what) {
        error = "byte " + std::to_string(m_groupStart) + ": the drawing is cut off in " + what;
        return Step::Fault;
    };
    if (m_oneByteCodes) {
        // Cannot fail: the test at the top has made sure that one byte is left.
        Take(1, bytes);
        group.code = static_cast<unsigned char>(bytes[0]);
        // 255 announces a two-byte code (extended data).
        if (group.code == 255) {
            if (!Take(2, bytes))
                return cutOff("a group code");
            // Code 1000 is stored as FF E8 03: the announcing byte, then 0x03E8 with its low byte
            // first.
            group.code = static_cast<int>(LittleEndian(bytes, 2));
        }
    } else {
        if (!Take(2, bytes))
            return cutOff("a group code");
        group.code = static_cast<int>(LittleEndian(bytes, 2));
    }
    // The value's size depends on the code, so after an unknown code there is no telling where the
    // next group starts, and the reading has to stop.
    if (!CKyDxfGroupStream::IsDefinedCode(group.code)) {
        error = "byte " + std::to_string(m_groupStart) + ": " + std::to_string(group.code) + " is not a group code";
        return Step::Fault;
    }
    // Comes before KindOf, which calls these codes strings: a chunk may contain NULs, and a search
    // for one would end it early.
    if (CKyDxfGroupStream::IsBinaryChunk(group.code)) {
        if (!Take(1, bytes))
            return cutOff("a chunk length");
        // 0 to 255. A length of 0 gives an empty text and still counts as a group.
        const std::size_t length = static_cast<unsigned char>(bytes[0]);
        if (!Take(length, bytes))
            return cutOff("a chunk");
        group.kind = ValueKind::String;
        // These are raw bytes, whereas the text form of the same code delivers hexadecimal digits.
        group.text = std::string_view(bytes, length);
        return Step::Group;
    }
    group.kind = CKyDxfGroupStream::KindOf(group.code);
    switch (group.kind) {
    case ValueKind::String: {
        const std::size_t rest = m_bytes.size() - m_pos;
        // The longest string and its NUL. A string of exactly kMaxLineBytes is accepted, one byte
        // more is not.
        const std::size_t window = std::min(rest, CKyDxfReader::kMaxLineBytes + 1);
        const char* begin = m_bytes.data() + m_pos;
        const auto* nul = static_cast<const char*>(std::memchr(begin, '\0', window));
        if (!nul) {
            // With more bytes behind the window the string is too long; otherwise the file ended
            // before the NUL.
            error = "byte " + std::to_string(m_groupStart) +
                    (rest > window ? ": a string longer than 64 KiB" : ": a string without its NUL");
            return Step::Fault;
        }
        group.text = std::string_view(begin, static_cast<std::size_t>(nul - begin));
        // The NUL is consumed as well, so that the next code starts right behind it.
        m_pos += group.text.size() + 1;
        return Step::Group;
    }
    case ValueKind::Double: {
        if (!Take(8, bytes))
            return cutOff("a number");
        const uint64_t bits = LittleEndian(bytes, 8);
        // The bits are put together as an integer first, so the result does not depend on the
        // machine's byte order.
        std::memcpy(&group.real, &bits, sizeof(bits));
        if (!std::isfinite(group.real)) {
            error = "byte " + std::to_string(m_groupStart) + ": group " + std::to_string(group.code) +
                    " is not a finite number";
            return Step::Fault;
        }
        return Step::Group;
    }
    default: {
        const int size = IntegerSize(group.kind);
        if (!Take(static_cast<std::size_t>(size), bytes))
            return cutOff("an integer");
        const uint64_t raw = LittleEndian(bytes, size);
        // Flags are unsigned bytes; the other integers are signed.
        const int unused = 64 - 8 * size;
        // Shifting up and back down spreads the sign bit. FE FF in 2 bytes is raw 65534; 48 bits
        // up and down again makes it -2. For 8 bytes the shift is 0.
        group.integer =
            group.kind == ValueKind::Bool ? static_cast<int64_t>(raw) : static_cast<int64_t>(raw << unused) >> unused;
        return Step::Group;
    }
    }
}

// The entities the reader hands on, by the name that opens them.
enum class EntityKind { None, Other, Point, Line, Ray, Xline, Circle, Arc, Ellipse, LwPolyline, Polyline, Vertex,
                        Seqend, Solid, Text };

EntityKind EntityKindOf(std::string_view name)
{
    static constexpr std::pair<std::string_view, EntityKind> kKinds[] = {
        {"POINT", EntityKind::Point},     {"LINE", EntityKind::Line},
        {"RAY", EntityKind::Ray},         {"XLINE", EntityKind::Xline},
        {"CIRCLE", EntityKind::Circle},   {"ARC", EntityKind::Arc},
        {"ELLIPSE", EntityKind::Ellipse}, {"LWPOLYLINE", EntityKind::LwPolyline},
        {"POLYLINE", EntityKind::Polyline}, {"VERTEX", EntityKind::Vertex},
        {"SEQEND", EntityKind::Seqend},   {"SOLID", EntityKind::Solid},
        {"TEXT", EntityKind::Text}};
    for (const auto& [kindName, kind] : kKinds)
        if (kindName == name)
            return kind;
    // Still an entity: its groups are dropped, but it ends a polyline that is open before it. None
    // is kept for the time before the first entity.
    return EntityKind::Other;
}

// The point (0 for codes 10, 20, 30; 1 for 11, 21, 31; ...) and the axis of a
// coordinate code; false for other codes.
bool CoordinateOf(int code, int& point, int& axis)
{
    // The z range ends at 37 because 38 and 39 are not coordinates here: they carry the elevation
    // and the thickness.
    if (code >= 10 && code <= 18)
        axis = 0;
    else if (code >= 20 && code <= 28)
        axis = 1;
    else if (code >= 30 && code <= 37)
        axis = 2;
    else
        return false;
    // The last digit numbers the point: 21 is point 1, axis 1, the y of the second point.
    point = code % 10;
    return true;
}

void SetAxis(KyDxfCoord& coord, int axis, double value)
{
    (axis == 0 ? coord.x : axis == 1 ? coord.y : coord.z) = value;
}

// Builds the record of one entity from its groups.
class EntityBuilder
{
public:
    void Begin(EntityKind kind);
    // Call it after Begin. Groups that come earlier, or that the kind does not use, are ignored
    // without a fault.
    void Add(const Group& group);
    EntityKind Kind() const { return m_kind; }
    // Leaves the builder without a record until the next Begin, while Kind still answers as
    // before.
    std::unique_ptr<CKyDxfEntity> Take() { return std::move(m_entity); }
    const KyDxfVertex& Vertex() const { return m_vertex; }

private:
    bool AddCommon(const Group& group);
    void AddPoints(const Group& group, std::initializer_list<KyDxfCoord*> points);

    EntityKind m_kind = EntityKind::None;
    // Null for a vertex, a SEQEND and an entity the reader does not know.
    std::unique_ptr<CKyDxfEntity> m_entity;
    // A vertex is not an entity record of its own, so it is gathered here and copied into its
    // polyline by DrawingParser::Finish.
    KyDxfVertex m_vertex;
};

void EntityBuilder::Begin(EntityKind kind)
{
    m_kind = kind;
    // Without this, a vertex that gives no bulge would inherit that of the vertex before it.
    m_vertex = KyDxfVertex();
    // A new record starts with the defaults of its class, which stand for the groups the file
    // leaves out: an entity without group 8 is on layer "0", one without group 62 is coloured by
    // layer.
    switch (kind) {
    case EntityKind::Point:
        m_entity = std::make_unique<CKyDxfPoint>();
        break;
    case EntityKind::Line:
        m_entity = std::make_unique<CKyDxfLine>();
        break;
    case EntityKind::Ray:
        m_entity = std::make_unique<CKyDxfRay>();
        break;
    case EntityKind::Xline:
        m_entity = std::make_unique<CKyDxfXline>();
        break;
    case EntityKind::Circle:
        m_entity = std::make_unique<CKyDxfCircle>();
        break;
    case EntityKind::Arc:
        m_entity = std::make_unique<CKyDxfArc>();
        break;
    case EntityKind::Ellipse:
        m_entity = std::make_unique<CKyDxfEllipse>();
        break;
    case EntityKind::LwPolyline:
        m_entity = std::make_unique<CKyDxfLwPolyline>();
        break;
    case EntityKind::Polyline:
        m_entity = std::make_unique<CKyDxfPolyline>();
        break;
    case EntityKind::Solid:
        m_entity = std::make_unique<CKyDxfSolid>();
        break;
    case EntityKind::Text:
        m_entity = std::make_unique<CKyDxfText>();
        break;
    default:
        m_entity.reset();
        break;
    }
}

bool EntityBuilder::AddCommon(const Group& group)
{
    // Add has made sure that there is a record.
    CKyDxfEntity& entity = *m_entity;
    switch (group.code) {
    case 8:
        // Copied, since the group's text is a view that ends with the file's bytes.
        entity.layer = std::string(group.text);
        return true;
    case 6:
        entity.lineType = std::string(group.text);
        return true;
    case 62:
        entity.colour = static_cast<int>(group.integer);
        return true;
    case 370:
        entity.lineWeight = static_cast<int>(group.integer);
        return true;
    case 39:
        entity.thickness = group.real;
        return true;
    case 210:
        entity.extrusion.x = group.real;
        return true;
    case 220:
        entity.extrusion.y = group.real;
        return true;
    case 230:
        entity.extrusion.z = group.real;
        return true;
    // Not a property common to all entities, so Add goes on to those of the kind.
    default:
        return false;
    }
}

void EntityBuilder::AddPoints(const Group& group, std::initializer_list<KyDxfCoord*> points)
{
    int point = 0;
    int axis = 0;
    // The list's position is the point's number: for a line, code 11 with 4.0 sets secPoint.x to
    // 4.0. A point beyond the list, such as code 12 for a line, is dropped, and an axis that is
    // not given keeps its default.
    if (CoordinateOf(group.code, point, axis) && point < static_cast<int>(points.size()))
        SetAxis(*points.begin()[point], axis, group.real);
}

void EntityBuilder::Add(const Group& group)
{
    // Handled first, because a vertex has no record. Its layer, colour and other common groups are
    // lost here; only its place and bulge are kept.
    if (m_kind == EntityKind::Vertex) {
        if (group.code == 42)
            m_vertex.bulge = group.real;
        else
            AddPoints(group, {&m_vertex.point});
        return;
    }
    // The common codes are used up before the kind is looked at, so a case below must not expect
    // any code that AddCommon takes.
    if (!m_entity || AddCommon(group))
        return;
    switch (m_kind) {
    case EntityKind::Point:
        AddPoints(group, {&static_cast<CKyDxfPoint&>(*m_entity).basePoint});
        break;
    case EntityKind::Line:
    case EntityKind::Ray:
    case EntityKind::Xline: {
        // Rays and construction lines derive from the line, so one cast serves all three. The
        // casts in this switch hold because Begin chose the record's class by the same kind.
        auto& line = static_cast<CKyDxfLine&>(*m_entity);
        AddPoints(group, {&line.basePoint, &line.secPoint});
        break;
    }
    case EntityKind::Circle:
    case EntityKind::Arc: {
        auto& circle = static_cast<CKyDxfCircle&>(*m_entity);
        // Tested before the points, as are the angles. A group 50 of 90 gives an arc a start angle
        // of about 1.5708; in a circle the same group changes nothing.
        if (group.code == 40)
            circle.radius = group.real;
        else if (m_kind == EntityKind::Arc && group.code == 50)
            static_cast<CKyDxfArc&>(circle).staAngle = group.real * kRadiansPerDegree;
        else if (m_kind == EntityKind::Arc && group.code == 51)
            static_cast<CKyDxfArc&>(circle).endAngle = group.real * kRadiansPerDegree;
        else
            AddPoints(group, {&circle.basePoint});
        break;
    }
    case EntityKind::Ellipse: {
        auto& ellipse = static_cast<CKyDxfEllipse&>(*m_entity);
        // Code 40 is the axis ratio here, not a radius. Codes 41 and 42 are in radians already and
        // go in unconverted.
        if (group.code == 40)
            ellipse.ratio = group.real;
        else if (group.code == 41)
            ellipse.staParam = group.real;
        else if (group.code == 42)
            ellipse.endParam = group.real;
        else
            AddPoints(group, {&ellipse.basePoint, &ellipse.secPoint});
        break;
    }
    case EntityKind::LwPolyline: {
        auto& polyline = static_cast<CKyDxfLwPolyline&>(*m_entity);
        // Each 10 opens a vertex; the groups after it up to the next 10 are its own.
        KyDxfLwVertex* last = polyline.vertices.empty() ? nullptr : &polyline.vertices.back();
        // Only x is known yet; y, widths and bulge stay 0 until their groups follow. 10=1, 20=2,
        // 10=5, 20=6 gives the vertices (1, 2) and (5, 6). The pointer above is looked up anew for
        // each group, since adding a vertex can move the others.
        if (group.code == 10)
            polyline.vertices.push_back({group.real});
        else if (group.code == 20 && last)
            last->y = group.real;
        else if (group.code == 40 && last)
            last->startWidth = group.real;
        else if (group.code == 41 && last)
            last->endWidth = group.real;
        else if (group.code == 42 && last)
            last->bulge = group.real;
        else if (group.code == 43)
            polyline.width = group.real;
        else if (group.code == 38)
            polyline.elevation = group.real;
        else if (group.code == 70)
            polyline.flags = static_cast<int>(group.integer);
        break;
    }
    case EntityKind::Polyline: {
        // Vertices do not pass through here: they are entities of their own, added when each is
        // finished.
        auto& polyline = static_cast<CKyDxfPolyline&>(*m_entity);
        // 10 and 20 of a polyline are always 0; 30 is its elevation.
        if (group.code == 30)
            polyline.elevation = group.real;
        else if (group.code == 70)
            polyline.flags = static_cast<int>(group.integer);
        break;
    }
    case EntityKind::Solid: {
        auto& solid = static_cast<CKyDxfSolid&>(*m_entity);
        // Codes 10 to 13, with their 20s and 30s, fill the four corners in this order.
        AddPoints(group, {&solid.basePoint, &solid.secPoint, &solid.thirdPoint, &solid.fourPoint});
        break;
    }
    case EntityKind::Text: {
        auto& text = static_cast<CKyDxfText&>(*m_entity);
        // Code 1 is the text itself and 7 the name of its style. Only the first point is kept;
        // codes 11, 21 and 31 have no place in the record.
        if (group.code == 1)
            text.text = std::string(group.text);
        else if (group.code == 7)
            text.style = std::string(group.text);
        else if (group.code == 40)
            text.height = group.real;
        else if (group.code == 50)
            text.angle = group.real * kRadiansPerDegree;
        else
            AddPoints(group, {&text.basePoint});
        break;
    }
    default:
        break;
    }
}

KyDxfCoord Plus(const KyDxfCoord& a, const KyDxfCoord& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

KyDxfCoord Times(double factor, const KyDxfCoord& a)
{
    return {factor * a.x, factor * a.y, factor * a.z};
}

KyDxfCoord Cross(const KyDxfCoord& a, const KyDxfCoord& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The unit vector along a, or a zero vector for a zero a.
KyDxfCoord Unit(const KyDxfCoord& a)
{
    const double length = std::hypot(a.x, a.y, a.z);
    // The test avoids a division by zero, and lets PlaneAxes recognise an extrusion of no length.
    return length > 0.0 ? Times(1.0 / length, a) : KyDxfCoord{};
}

// The world directions of a plane's x, y and z axes by the arbitrary-axis rule.
struct PlaneAxes
{
    explicit PlaneAxes(const KyDxfCoord& extrusion)
    {
        z = Unit(extrusion);
        // An extrusion without a direction is treated as the default one, so the axes are unit
        // vectors in any case.
        if (z.x == 0.0 && z.y == 0.0 && z.z == 0.0)
            z = {0.0, 0.0, 1.0};
        // Extrusions near the world z axis take their x axis from the world y axis.
        constexpr double kNearZ = 1.0 / 64.0;
        // The product with the world z axis shrinks to nothing as the extrusion nears that axis,
        // hence the other axis there. For (0, 0, -1) this gives x = (-1, 0, 0) and then y = (0, 1,
        // 0), so the plane's point (3, 4) lies at (-3, 4) in the world.
        x = Unit(std::abs(z.x) < kNearZ && std::abs(z.y) < kNearZ ? Cross({0.0, 1.0, 0.0}, z)
                                                                   : Cross({0.0, 0.0, 1.0}, z));
        y = Unit(Cross(z, x));
    }
    KyDxfCoord ToWorld(const KyDxfCoord& p) const { return Plus(Plus(Times(p.x, x), Times(p.y, y)), Times(p.z, z)); }
    // The angle, seen from above, of the direction at angle a in the plane.
    double WorldAngle(double a) const
    {
        const KyDxfCoord d = Plus(Times(std::cos(a), x), Times(std::sin(a), y));
        // atan2 answers from -π to π; negative angles are turned once round to reach 0 to 2π. In
        // the plane of (0, 0, -1) the angle 0 points along -x and comes back as π.
        const double angle = std::atan2(d.y, d.x);
        return angle < 0.0 ? angle + kTwoPi : angle;
    }
    // A plane seen from below turns its counter-clockwise sense around.
    bool SeenFromBelow() const { return z.z < 0.0; }

    KyDxfCoord x, y, z;
};

bool IsDefaultExtrusion(const KyDxfCoord& extrusion)
{
    // An exact comparison is enough: an extrusion such as (0, 0, 2) merely takes the longer way
    // and gets the world axes back.
    return extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z == 1.0;
}

void PlaceArcInWorld(CKyDxfArc& arc, const PlaneAxes& axes)
{
    double start = axes.WorldAngle(arc.staAngle);
    double end = axes.WorldAngle(arc.endAngle);
    // With the extrusion (0, 0, -1) an arc from 0 to π/2 has its ends at π and π/2.
    // Counter-clockwise in that plane is clockwise from above, so the ends change places and the
    // arc runs from π/2 to π; unswapped it would cover the other three quarters.
    if (axes.SeenFromBelow())
        std::swap(start, end);
    arc.staAngle = start;
    arc.endAngle = end;
}

// Moves a planar entity drawn with another extrusion into world coordinates.
void PlaceInWorld(CKyDxfEntity& entity)
{
    // Such coordinates are world coordinates already, and leaving here keeps them free of
    // rounding.
    if (IsDefaultExtrusion(entity.extrusion))
        return;
    const PlaneAxes axes(entity.extrusion);
    // The sign of a bulge tells which way the segment turns, and a plane seen from below reverses
    // it.
    const double bulgeSense = axes.SeenFromBelow() ? -1.0 : 1.0;
    switch (entity.GetEntityType()) {
    case KY_DXF_CIRCLE:
    case KY_DXF_ARC: {
        auto& circle = static_cast<CKyDxfCircle&>(entity);
        circle.basePoint = axes.ToWorld(circle.basePoint);
        if (entity.GetEntityType() == KY_DXF_ARC)
            PlaceArcInWorld(static_cast<CKyDxfArc&>(circle), axes);
        break;
    }
    case KY_DXF_LWPOLYLINE: {
        auto& polyline = static_cast<CKyDxfLwPolyline&>(entity);
        for (KyDxfLwVertex& vertex : polyline.vertices) {
            // The elevation serves as the plane's z. With the extrusion (0, 0, -1) and elevation
            // 5, the vertex (3, 4) moves to (-3, 4).
            const KyDxfCoord world = axes.ToWorld({vertex.x, vertex.y, polyline.elevation});
            vertex.x = world.x;
            vertex.y = world.y;
            vertex.bulge *= bulgeSense;
        }
        // Replaced only after the loop, because each vertex needs the old value. In the example
        // above it becomes -5.
        polyline.elevation = axes.ToWorld({0.0, 0.0, polyline.elevation}).z;
        break;
    }
    case KY_DXF_POLYLINE: {
        auto& polyline = static_cast<CKyDxfPolyline&>(entity);
        constexpr int kSpatial =
            CKyDxfPolyline::k3dPolyline | CKyDxfPolyline::kMesh | CKyDxfPolyline::kPolyfaceMesh;
        // These vertices have their own z and are not bound to one plane. They stay as they are,
        // and so does the extrusion, which this return leaves unreset.
        if (polyline.flags & kSpatial)
            return;
        // A 2-D vertex lies in its polyline's plane, at the polyline's elevation.
        for (KyDxfVertex& vertex : polyline.vertices) {
            // The vertex's own z is overwritten: the polyline's elevation takes its place on the
            // way into the world.
            vertex.point = axes.ToWorld({vertex.point.x, vertex.point.y, polyline.elevation});
            vertex.bulge *= bulgeSense;
        }
        polyline.elevation = axes.ToWorld({0.0, 0.0, polyline.elevation}).z;
        break;
    }
    default:
        return;
    }
    // The coordinates are now the world's; with the old extrusion still in the record, whoever
    // uses it would turn them a second time. Only the kinds moved above get here.
    entity.extrusion = {0.0, 0.0, 1.0};
}

// Walks the sections of a drawing and hands the entities on.
class DrawingParser
{
public:
    DrawingParser(GroupReader& groups, CKyDxfInterface& callbacks) : m_groups(groups), m_callbacks(callbacks) {}
    bool Parse(std::string& version, std::string& error);

private:
    // The next group that is not a comment; false at a fault, or at the end
    // of the drawing, which cuts it off where the text says.
    bool Next(Group& group, const std::string& where, std::string& error);
    bool Fail(std::string& error, const std::string& what);
    bool ReadHeader(std::string& version, std::string& error);
    bool SkipSection(std::string_view name, std::string& error);
    bool ReadEntities(std::string& error);
    bool Finish(EntityBuilder& entity, std::string& error);
    bool EndPolyline(std::string& error);
    bool Deliver(std::unique_ptr<CKyDxfEntity> entity, std::string& error);

    // Both references must outlive the parser; it owns neither.
    GroupReader& m_groups;
    CKyDxfInterface& m_callbacks;
    std::unique_ptr<CKyDxfEntity> m_polyline; // a POLYLINE gathering its vertices
    // Counts the records for the whole drawing, not per section. A polyline counts once, whatever
    // the number of its vertices.
    std::size_t m_delivered = 0;
};

bool DrawingParser::Next(Group& group, const std::string& where, std::string& error)
{
    Step step = Step::Group;
    // Comments, group 999, may stand between any two groups, so they are dropped here and no other
    // method needs to expect them.
    do
        step = m_groups.Next(group, error);
    while (step == Step::Group && group.code == 999);
    // A complete drawing ends with its EOF structure, at which Parse stops asking. Running out of
    // groups is therefore a fault wherever it happens.
    if (step == Step::End)
        error = "the drawing is cut off " + where;
    return step == Step::Group;
}

bool DrawingParser::Fail(std::string& error, const std::string& what)
{
    // Where speaks of the last group read, so this must be called before another one is fetched.
    // It always returns false, so a caller can return its result directly.
    error = m_groups.Where() + ": " + what;
    return false;
}

bool DrawingParser::Parse(std::string& version, std::string& error)
{
    for (;;) {
        Group group;
        if (!Next(group, "before its EOF", error))
            return false;
        if (group.code != 0)
            return Fail(error, "group " + std::to_string(group.code) + " outside a section");
        const std::string_view name = Trim(group.text);
        // Nothing after this structure is looked at.
        if (name == "EOF")
            return true;
        if (name != "SECTION")
            return Fail(error, std::string(name.substr(0, 40)) + " outside a section");
        Group sectionName;
        if (!Next(sectionName, "after a section's start", error))
            return false;
        if (sectionName.code != 2)
            return Fail(error, "a section without its name");
        const std::string_view section = Trim(sectionName.text);
        // Sections may come in any order. The version stays as the caller set it when there is no
        // header, or none that names it.
        const bool read = section == "HEADER"     ? ReadHeader(version, error)
                          : section == "ENTITIES" ? ReadEntities(error)
                                                  : SkipSection(section, error);
        if (!read)
            return false;
    }
}

bool DrawingParser::ReadHeader(std::string& version, std::string& error)
{
    // Views the file's bytes, not the group, so it stays valid while later groups are read.
    std::string_view variable;
    for (;;) {
        Group group;
        if (!Next(group, "in its header", error))
            return false;
        if (group.code == 0)
            return Trim(group.text) == "ENDSEC" || Fail(error, "the header is not closed");
        // Group 9 names a variable and the groups after it are its values: 9 with "$ACADVER", then
        // 1 with "AC1015", makes the version "AC1015". Other variables are passed over.
        if (group.code == 9)
            variable = Trim(group.text);
        else if (group.code == 1 && variable == "$ACADVER")
            version = std::string(Trim(group.text));
    }
}

bool DrawingParser::SkipSection(std::string_view name, std::string& error)
{
    // At most 40 bytes of the name go into messages, since a name can be as long as a line.
    const std::string section(name.substr(0, 40));
    for (;;) {
        Group group;
        if (!Next(group, "in its section " + section, error))
            return false;
        // Values are passed over without a look, but they have been through GroupReader, so a
        // malformed one is a fault even in a skipped section.
        if (group.code != 0)
            continue;
        const std::string_view structure = Trim(group.text);
        if (structure == "ENDSEC")
            return true;
        // Without this test a section that lacks its ENDSEC would swallow the next one, perhaps
        // the entities.
        if (structure == "EOF" || structure == "SECTION")
            return Fail(error, "the section " + section + " is not closed");
    }
}

bool DrawingParser::ReadEntities(std::string& error)
{
    EntityBuilder entity;
    for (;;) {
        Group group;
        if (!Next(group, "in its entities", error))
            return false;
        if (group.code != 0) {
            entity.Add(group);
            continue;
        }
        // A group 0 ends the entity before it, whatever it opens, so that one is dealt with before
        // the name is read. The first time round the kind is None and nothing happens.
        if (!Finish(entity, error))
            return false;
        const std::string_view name = Trim(group.text);
        // A polyline without its SEQEND may still be waiting for more vertices; the end of the
        // section hands it on.
        if (name == "ENDSEC")
            return EndPolyline(error);
        if (name == "EOF" || name == "SECTION")
            return Fail(error, "the entities are not closed");
        entity.Begin(EntityKindOf(name));
    }
}

bool DrawingParser::Finish(EntityBuilder& entity, std::string& error)
{
    switch (entity.Kind()) {
    case EntityKind::None:
        return true;
    case EntityKind::Vertex:
        // A vertex outside a polyline is dropped without a fault.
        if (m_polyline)
            static_cast<CKyDxfPolyline&>(*m_polyline).vertices.push_back(entity.Vertex());
        return true;
    case EntityKind::Seqend:
        // SEQEND is begun like an entity, so this runs when the group 0 after it arrives. For
        // POLYLINE, VERTEX, VERTEX, SEQEND the polyline is handed on here with two vertices.
        return EndPolyline(error);
    default:
        break;
    }
    // Any other entity also ends a polyline whose SEQEND is missing.
    if (!EndPolyline(error))
        return false;
    // Held back rather than delivered, because its vertices are still to come. The one held before
    // has just been handed on, which keeps the file's order.
    if (entity.Kind() == EntityKind::Polyline) {
        m_polyline = entity.Take();
        return true;
    }
    std::unique_ptr<CKyDxfEntity> record = entity.Take();
    // An unknown entity has no record, which counts as success.
    return !record || Deliver(std::move(record), error);
}

bool DrawingParser::EndPolyline(std::string& error)
{
    // The move leaves m_polyline null, so a further call has nothing to hand on and a polyline is
    // delivered once.
    return !m_polyline || Deliver(std::move(m_polyline), error);
}

bool DrawingParser::Deliver(std::unique_ptr<CKyDxfEntity> entity, std::string& error)
{
    // Counted before the callback: exactly kMaxEntities records are handed on, and the next one
    // stops the reading.
    if (++m_delivered > CKyDxfReader::kMaxEntities)
        return Fail(error, "more than " + std::to_string(CKyDxfReader::kMaxEntities) + " entities");
    // Must come before the callback, which receives world coordinates for the kinds that
    // PlaceInWorld moves.
    PlaceInWorld(*entity);
    CKyDxfInterface& to = m_callbacks;
    // The type code tells a ray from a line, though a ray's class derives from the line's. The
    // record is destroyed on return, so a callback's reference is good for the call only.
    switch (entity->GetEntityType()) {
    case KY_DXF_POINT:
        to.OnPoint(static_cast<const CKyDxfPoint&>(*entity));
        break;
    case KY_DXF_LINE:
        to.OnLine(static_cast<const CKyDxfLine&>(*entity));
        break;
    case KY_DXF_RAY:
        to.OnRay(static_cast<const CKyDxfRay&>(*entity));
        break;
    case KY_DXF_XLINE:
        to.OnXline(static_cast<const CKyDxfXline&>(*entity));
        break;
    case KY_DXF_CIRCLE:
        to.OnCircle(static_cast<const CKyDxfCircle&>(*entity));
        break;
    case KY_DXF_ARC:
        to.OnArc(static_cast<const CKyDxfArc&>(*entity));
        break;
    case KY_DXF_ELLIPSE:
        to.OnEllipse(static_cast<const CKyDxfEllipse&>(*entity));
        break;
    case KY_DXF_LWPOLYLINE:
        to.OnLwPolyline(static_cast<const CKyDxfLwPolyline&>(*entity));
        break;
    case KY_DXF_POLYLINE:
        to.OnPolyline(static_cast<const CKyDxfPolyline&>(*entity));
        break;
    case KY_DXF_SOLID:
        to.OnSolid(static_cast<const CKyDxfSolid&>(*entity));
        break;
    case KY_DXF_TEXT:
        to.OnText(static_cast<const CKyDxfText&>(*entity));
        break;
    }
    return true;
}

} // namespace

CKyDxfReader::CKyDxfReader(std::string fileName) : m_fileName(std::move(fileName)) {}

CKyDxfReader::~CKyDxfReader() = default;

bool CKyDxfReader::Load(std::string& bytes)
{
    // Non-blocking, so that a FIFO given for a drawing cannot hold the open.
    const int fd = ::open(m_fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_lastError = "cannot open " + m_fileName + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    bool loaded = false;
    // Asks about the open descriptor, not the name, so the checks hold for the very file that is
    // read even if the name is given to another.
    if (::fstat(fd, &status) != 0)
        m_lastError = "cannot read " + m_fileName + ": " + std::strerror(errno);
    else if (!S_ISREG(status.st_mode))
        m_lastError = m_fileName + " is not a regular file";
    else if (static_cast<uint64_t>(status.st_size) > kMaxFileBytes)
        m_lastError = m_fileName + " is larger than 256 MiB";
    else {
        // Follows the size check, which bounds the memory taken here. Bytes added to the file
        // after this point are not read.
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        loaded = true;
        while (done < bytes.size()) {
            // One call may bring fewer bytes than asked for, so each goes on where the last
            // stopped. A signal repeats the call without loss.
            const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                m_lastError = "cannot read " + m_fileName + ": " + std::strerror(errno);
                loaded = false;
                break;
            }
            if (count == 0) { // shortened while being read
                // Otherwise the zero bytes from the resize would be parsed as part of the drawing.
                bytes.resize(done);
                break;
            }
            done += static_cast<std::size_t>(count);
        }
    }
    ::close(fd);
    return loaded;
}

bool CKyDxfReader::Read(CKyDxfInterface& callbacks)
{
    // Everything from an earlier Read is reset first, so one reader can be used again. After a
    // failure the version and the form may already be set, and entities before the fault have
    // reached the callbacks.
    m_lastError.clear();
    m_version.clear();
    m_binary = false;
    // The groups and the parser hold views into this string, so it is declared before them and
    // must not change while they work.
    std::string bytes;
    if (!Load(bytes))
        return false;
    GroupReader groups;
    // An empty file passes here as text and fails in Parse, for want of its EOF.
    if (!groups.Open(bytes, m_lastError))
        return false;
    m_binary = groups.IsBinary();
    DrawingParser parser(groups, callbacks);
    return parser.Parse(m_version, m_lastError);
}
