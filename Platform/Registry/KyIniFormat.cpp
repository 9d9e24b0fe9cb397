/*
 * Converts between INI text and the key map of QSettings. On the way in, Parse takes one logical
 * line at a time from NextLine, remembers the current section as a key prefix, and turns each
 * value's bytes into a QVariant through ToVariant. On the way out, Serialize sorts the keys into
 * sections and AppendValue writes each value as escaped text. The two directions mirror each
 * other, so an escape or an '@' form changed on one side must be changed on the other. Format
 * makes both known to QSettings through ReadDevice and WriteDevice.
 */
#include "Platform/Registry/KyIniFormat.h"

#include <QFileDevice>
#include <QIODevice>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace {

// A value in a form this layer does not decode (Qt's "@Variant(...)",
// "@Point(...)", ...), kept as its exact text so that rewriting the file
// leaves it as it was.
struct RawIniValue
{
    // Still escaped, as it stood after the '='; AppendValue must copy it out without escaping it
    // again.
    QByteArray text;
};

} // namespace

// The macro has to stand at global scope, which is why the struct is declared outside KyIniFormat.
Q_DECLARE_METATYPE(RawIniValue)

namespace KyIniFormat {

namespace {

// A leading '@' marks a typed form. Plain text that begins with '@' is written with the sign
// doubled, so it cannot be mistaken for one.
const QByteArray kByteArrayPrefix = "@ByteArray(";
const QByteArray kStringPrefix = "@String(";
const QByteArray kVariantPrefix = "@Variant(";
const QByteArray kInvalid = "@Invalid()";

// Plain comparisons, independent of the locale: bytes of a multi-byte UTF-8 character never count
// as blanks.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Takes a UTF-16 unit, since the writer tests characters of a QString and not bytes.
bool IsHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The result -1 for anything but a digit is what ends the number in UnescapeValue.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int OctalValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// ---- Reading ---------------------------------------------------------------

// The next logical line, with the offset of its first unquoted '=' (or -1).
// A line ends at a line break or an unquoted ';' (a comment follows);
// a backslash keeps the next character, so "\<line break>" continues the line.
// Blank lines and lines starting with ';' or '#' are skipped.
bool NextLine(QByteArrayView data, qsizetype& pos, QByteArrayView& line, qsizetype& equals)
{
    const qsizetype size = data.size();
    for (;;) {
        // Line breaks count as blanks here, so this also steps over the break at which the
        // previous call stopped.
        while (pos < size && IsSpace(data[pos]))
            ++pos;
        if (pos >= size)
            return false;
        if (data[pos] != ';' && data[pos] != '#')
            break;
        // A call that stopped at an unquoted ';' left pos on it, so the rest of that line is
        // dropped here as a comment.
        while (pos < size && data[pos] != '\n' && data[pos] != '\r')
            ++pos;
    }
    const qsizetype start = pos;
    bool inQuotes = false;
    equals = -1;
    for (; pos < size; ++pos) {
        const char c = data[pos];
        if ((c == '\n' || c == '\r' || c == ';') && !inQuotes)
            break;
        // Only the first one separates key and value: "a=b=c" gives offset 1, and the later '='
        // belongs to the value. The offset counts from the start of the line, not of the data.
        if (c == '=' && !inQuotes && equals < 0) {
            equals = pos - start;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == '\\' && pos + 1 < size) {
            // Stepping over the escaped character keeps \" from opening or closing quotes and "\;"
            // from ending the line.
            ++pos;
            const char next = data[pos];
            // A two-byte line break is skipped whole; otherwise its second byte would end the
            // continued line.
            if (pos + 1 < size &&
                ((next == '\n' && data[pos + 1] == '\r') || (next == '\r' && data[pos + 1] == '\n')))
                ++pos;
        }
    }
    line = data.sliced(start, pos - start);
    return true;
}

// Section and key names: "%XX" and "%UXXXX" are character codes and '\' is
// the group separator '/'.
QString UnescapeKey(QByteArrayView key)
{
    // UTF-8 is decoded before the codes, so names typed with plain non-ASCII letters are read as
    // well as escaped ones.
    const QString decoded = QString::fromUtf8(key);
    QString result;
    result.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size();) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i + 1 >= decoded.size()) {
            result += c;
            ++i;
            continue;
        }
        // For "%U0416" the four digits start at i + 2; for "%20" the two digits start at i + 1.
        const bool wide = decoded[i + 1] == u'U';
        const qsizetype first = i + (wide ? 2 : 1);
        const qsizetype digits = wide ? 4 : 2;
        bool ok = false;
        const ushort code =
            first + digits <= decoded.size() ? decoded.mid(first, digits).toUShort(&ok, 16) : 0;
        // Bad or cut-off digits leave the '%' as an ordinary character, and reading goes on right
        // after it.
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// While parsing, text holds the item being built. Once isList is set, the items are in list and
// text is no longer the value.
struct UnescapedValue
{
    QString text;
    QStringList list;
    bool isList = false;
};

// Never shortens the text below limit characters, which protects blanks that came from escapes.
void ChopTrailingBlanks(QString& text, qsizetype limit)
{
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
}

// A value's text: C escapes, double quotes around parts that keep their
// blanks, and unquoted commas between the items of a list. Blanks at either
// end of an unquoted part are dropped.
UnescapedValue UnescapeValue(QByteArrayView bytes)
{
    UnescapedValue value;
    QString& current = value.text;
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    bool inQuotes = false;
    bool quoted = false;
    // Characters before this position came from escapes and keep their blanks.
    qsizetype chopLimit = 0;

    // Also moves chopLimit up, so a later chop cannot reach into what was read before these
    // blanks.
    auto skipBlanks = [&] {
        while (i < size && (bytes[i] == ' ' || bytes[i] == '\t'))
            ++i;
        chopLimit = current.size();
    };
    // Takes as many digits as follow, with no fixed length, and keeps the low 16 bits: "\x41"
    // gives 4 * 16 + 1 = 65, 'A'. This is why the writer escapes a hex digit that comes right
    // after a code.
    auto readNumber = [&](int base, int (*digitValue)(char), char16_t start) {
        char16_t code = start;
        int digit = 0;
        while (i < size && (digit = digitValue(bytes[i])) >= 0) {
            code = static_cast<char16_t>(code * base + digit);
            ++i;
        }
        current += QChar(code);
    };

    skipBlanks();
    while (i < size) {
        const char c = bytes[i];
        if (c == '\\') {
            // A lone backslash at the end of the value is dropped.
            if (++i >= size)
                break;
            const char e = bytes[i++];
            static const std::pair<char, char> simple[] = {
                {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool done = false;
            for (const auto& [code, character] : simple) {
                if (e == code) {
                    current += QLatin1Char(character);
                    done = true;
                    break;
                }
            }
            if (!done) {
                if (e == 'x') {
                    if (i < size && HexValue(bytes[i]) >= 0)
                        readNumber(16, &HexValue, 0);
                } else if (OctalValue(e) >= 0) {
                    // The first octal digit is already consumed, so it goes in as the starting
                    // value.
                    readNumber(8, &OctalValue, static_cast<char16_t>(OctalValue(e)));
                } else if (e == '\n' || e == '\r') {
                    // An escaped line break adds nothing to the text; the other half of a two-byte
                    // break goes with it.
                    if (i < size && (bytes[i] == '\n' || bytes[i] == '\r') && bytes[i] != e)
                        ++i;
                }
                // any other escaped character is dropped
            }
            // In "a\t ,b" the limit becomes 2 after the tab, so the chop at the comma removes the
            // blank but keeps the tab.
            chopLimit = current.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (c == ',' && !inQuotes) {
            // With a quoted part in the item nothing is chopped, since its last blanks may have
            // stood inside the quotes.
            if (!quoted)
                ChopTrailingBlanks(current, chopLimit);
            value.isList = true;
            value.list.append(current);
            current.clear();
            quoted = false;
            ++i;
            skipBlanks();
        } else {
            // Ordinary bytes are decoded as one run, because decoding them singly would break
            // multi-byte UTF-8 characters. The bytes that end a run are ASCII and cannot occur
            // inside such a character.
            qsizetype end = i + 1;
            while (end < size && bytes[end] != '\\' && bytes[end] != '"' && (bytes[end] != ',' || inQuotes))
                ++end;
            current += QString::fromUtf8(bytes.sliced(i, end - i));
            i = end;
        }
    }
    if (!quoted)
        ChopTrailingBlanks(current, chopLimit);
    // The last item has no comma after it and is added here, so "a," gives two items, the second
    // empty.
    if (value.isList)
        value.list.append(current);
    return value;
}

// "@@" is an escaped '@' at the start of plain text, not a typed form.
bool IsEncodedForm(const QString& text)
{
    return text.startsWith(u'@') && !text.startsWith(QLatin1String("@@"));
}

// Chooses the type by the unescaped text, but keeps the raw bytes at hand for forms that must be
// written back unchanged.
QVariant ToVariant(QByteArrayView rawText)
{
    const UnescapedValue value = UnescapeValue(rawText);
    if (value.isList) {
        QStringList items;
        for (const QString& item : value.list) {
            // One typed item makes the whole list raw, as a QStringList could not carry that
            // item's type.
            if (IsEncodedForm(item))
                return QVariant::fromValue(RawIniValue{rawText.toByteArray()});
            items.append(item.startsWith(u'@') ? item.mid(1) : item);
        }
        return items;
    }
    const QString& text = value.text;
    if (!text.startsWith(u'@'))
        return text;
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    // Without the closing ')' it is no typed form: "@home" is returned as it stands.
    if (text.endsWith(u')')) {
        // Latin-1 maps each character up to 0xFF to the byte of the same value, undoing the
        // fromLatin1 in AppendValue.
        if (text.startsWith(QLatin1String(kByteArrayPrefix)))
            return text.sliced(kByteArrayPrefix.size()).chopped(1).toLatin1();
        if (text.startsWith(QLatin1String(kStringPrefix)))
            return text.sliced(kStringPrefix.size()).chopped(1);
        if (text == QLatin1String(kInvalid))
            return QVariant();
        return QVariant::fromValue(RawIniValue{rawText.toByteArray()});
    }
    return text;
}

// Gives what to put before each key of the section, with its '/', or nothing for "[General]".
// "[%General]" is the real group of that name, the '%' keeping the two apart.
QString SectionPrefix(QByteArrayView header)
{
    const QByteArrayView name = header.trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.sliced(1)) + u'/';
    return UnescapeKey(name) + u'/';
}

// ---- Writing ---------------------------------------------------------------

void AppendEscapedKey(const QString& key, QByteArray& out)
{
    // Works on UTF-16 units: a blank becomes "%20" and U+0416 becomes "%U0416", while a character
    // beyond 0xFFFF becomes two "%U" codes, which UnescapeKey joins again by appending both.
    static const char digits[] = "0123456789ABCDEF";
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += digits[(c >> shift) & 0xF];
        }
    }
}

// Writes the text with C escapes, in quotes when it holds ';', ',' or '=' or
// starts or ends with a blank. Text is UTF-8; the bytes of "@ByteArray(...)"
// are escaped one by one from 0x7F on.
void AppendEscapedText(const QString& text, QByteArray& out)
{
    const bool utf8 =
        !(text.startsWith(QLatin1String(kByteArrayPrefix)) || text.startsWith(QLatin1String(kVariantPrefix)));
    const qsizetype start = out.size();
    bool needsQuotes = false;
    // After "\x.." a hex digit would read as part of the code.
    bool escapeHexDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // The flag stays set here, since the output ends in a code again: 0x01 followed by "AB" is
        // written "\x1\x41\x42".
        if (escapeHexDigit && IsHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (c) {
        // The reader takes "\0" as an octal number of open length, so digits after it need the
        // same protection as after "\x".
        case '\0':
            out += "\\0";
            escapeHexDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += static_cast<char>(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeHexDigit = true;
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                // Both halves of a surrogate pair are converted together; one half alone has no
                // UTF-8 form.
                const qsizetype length =
                    QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
                out += text.mid(i, length).toUtf8();
                i += length - 1;
            }
        }
    }
    // Looks only at what this call wrote, from start on, because out already holds the key and any
    // earlier items.
    if (needsQuotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// Appends the value in the form ToVariant reads; false for a type that has none.
bool AppendValue(const QVariant& value, QByteArray& out)
{
    const int type = value.typeId();
    if (type == qMetaTypeId<RawIniValue>()) {
        out += value.value<RawIniValue>().text;
        return true;
    }
    if (!value.isValid()) {
        out += kInvalid;
        return true;
    }
    if (type == QMetaType::QByteArray) {
        AppendEscapedText(QLatin1String(kByteArrayPrefix) + QString::fromLatin1(value.toByteArray()) + u')',
                          out);
        return true;
    }
    // The item count is not kept apart: a single item has no comma and reads back as plain text,
    // and an empty list reads back as an invalid value.
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QStringList items = value.toStringList();
        if (items.isEmpty())
            out += kInvalid;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0)
                out += ", ";
            AppendEscapedText(items[i].startsWith(u'@') ? u'@' + items[i] : items[i], out);
        }
        return true;
    }
    switch (type) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Double: {
        // Numbers and booleans are stored as bare text, so after a reload they come back as
        // strings.
        QString text = value.toString();
        if (text.contains(QChar::Null))
            text = QLatin1String(kStringPrefix) + text + u')';
        else if (text.startsWith(u'@'))
            text.prepend(u'@');
        AppendEscapedText(text, out);
        return true;
    }
    default:
        return false;
    }
}

// What parses of a damaged file is still read (QSettings would drop it all);
// writes check the file first and leave such a file alone.
bool ReadDevice(QIODevice& device, QSettings::SettingsMap& map)
{
    Parse(device.readAll(), map);
    return true;
}

// Every byte must reach the file before QSettings puts it in place.
bool WriteDevice(QIODevice& device, const QSettings::SettingsMap& map)
{
    // The whole text is built in memory first, so a value that cannot be stored fails before a
    // byte is written.
    QByteArray text;
    if (!Serialize(map, text))
        return false;
    if (device.write(text) != text.size())
        return false;
    // A file device may only have buffered the bytes; flush brings out an error such as a full
    // disk while it can still be reported.
    auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || file->flush();
}

} // namespace

QSettings::Format Format()
{
    // Registered once, at the first call; every later call returns the same format.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), &ReadDevice, &WriteDevice, Qt::CaseSensitive);
    return format;
}

bool Parse(QByteArrayView text, QSettings::SettingsMap& map)
{
    // The byte order mark would otherwise become part of the first line and hide a '[' there.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    // Damage only clears this flag; reading goes on with the next line.
    bool ok = true;
    QString prefix;
    qsizetype pos = 0;
    QByteArrayView line;
    qsizetype equals = -1;
    while (NextLine(text, pos, line, equals)) {
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            if (close < 0) {
                ok = false;
                // Without a ']' the rest of the line serves as the section name, so the keys below
                // do not fall into the previous section.
                prefix = SectionPrefix(line.sliced(1));
            } else {
                prefix = SectionPrefix(line.sliced(1, close - 1));
            }
            continue;
        }
        if (equals < 0) {
            ok = false;
            continue;
        }
        const QString key = prefix + UnescapeKey(line.first(equals).trimmed());
        // For a key that occurs twice the later line wins, as insert replaces the earlier value.
        map.insert(key, ToVariant(line.sliced(equals + 1).trimmed()));
    }
    return ok;
}

bool Serialize(const QSettings::SettingsMap& map, QByteArray& text)
{
    // Keys outside every group go in "[General]"; each group in the section
    // of its first part, with the rest of the path in the key.
    QMap<QString, std::vector<std::pair<QString, QVariant>>> sections;
    // "a/b/c" goes to section "a" under the key "b/c", written "b\c"; "x" goes to the empty
    // section, which sorts first and so heads the file.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        sections[section].emplace_back(slash < 0 ? it.key() : it.key().mid(slash + 1), it.value());
    }
    text.clear();
    bool first = true;
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        if (!first)
            text += '\n';
        first = false;
        QByteArray name;
        AppendEscapedKey(it.key(), name);
        // A real group called "general" gets a '%' before its name, or Parse would read its keys
        // back as belonging to no group.
        if (name.isEmpty())
            text += "[General]\n";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            text += "[%" + name + "]\n";
        else
            text += '[' + name + "]\n";
        for (const auto& [key, value] : it.value()) {
            AppendEscapedKey(key, text);
            text += '=';
            // On failure text is left half built, and the caller must not use it.
            if (!AppendValue(value, text))
                return false;
            text += '\n';
        }
    }
    return true;
}

} // namespace KyIniFormat
