#include "Platform/Text/KyText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <locale.h>
#include <vector>

namespace KyText {

namespace {

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kWideEncoding = "UTF-32LE";
#else
constexpr const char* kWideEncoding = "UTF-32BE";
#endif

// Longest wide text FormatW builds before it gives up (characters).
constexpr size_t kMaxWideFormat = size_t{1} << 26;

class IconvHandle
{
public:
    IconvHandle(const char* to, const char* from) : m_handle(iconv_open(to, from))
    {
        if (m_handle == reinterpret_cast<iconv_t>(-1))
            throw ConversionError(std::string("no conversion from ") + from + " to " + to);
    }
    ~IconvHandle() { iconv_close(m_handle); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    iconv_t get() const { return m_handle; }

private:
    iconv_t m_handle;
};

// Converts the bytes from one iconv encoding to another into the output, whose
// size is a first guess of what the result takes (it grows when the result
// needs more); any byte sequence that is invalid, incomplete or has no
// counterpart in the target raises.
template <class Output>
void Convert(const char* input, size_t size, const char* from, const char* to, const char* name, Output& output)
{
    using Unit = typename Output::value_type;
    IconvHandle cd(to, from);
    char* in = const_cast<char*>(input);
    size_t inLeft = size;
    size_t written = 0; // bytes
    bool flushing = false;
    for (;;) {
        char* out = reinterpret_cast<char*>(output.data()) + written;
        size_t outLeft = output.size() * sizeof(Unit) - written;
        const size_t result = flushing ? iconv(cd.get(), nullptr, nullptr, &out, &outLeft)
                                       : iconv(cd.get(), &in, &inLeft, &out, &outLeft);
        written = output.size() * sizeof(Unit) - outLeft;
        if (result != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            flushing = true; // stateful encodings return to their initial shift state
            continue;
        }
        if (errno == E2BIG) {
            output.resize(output.size() * 2 + 16);
            continue;
        }
        const size_t offset = size - inLeft;
        if (errno == EINVAL)
            throw ConversionError(std::string("incomplete ") + name + " sequence at byte " +
                                  std::to_string(offset));
        throw ConversionError(std::string("text does not convert (") + name + ") at byte " +
                              std::to_string(offset));
    }
    output.resize(written / sizeof(Unit));
}

std::string EncodeWide(std::wstring_view text, const char* encoding)
{
    std::string output(text.size() * 2 + 16, '\0');
    Convert(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t), kWideEncoding, encoding,
            encoding, output);
    return output;
}

// Straight into the wide text: every byte of the encodings used makes at most
// one character, so a large text is converted without growing or copying.
std::wstring DecodeWide(std::string_view bytes, const char* encoding)
{
    std::wstring result(bytes.size() + 1, L'\0');
    Convert(bytes.data(), bytes.size(), encoding, kWideEncoding, encoding, result);
    if (result.size() < result.capacity() / 2)
        result.shrink_to_fit();
    return result;
}

// The "C" locale for numbers, with UTF-8 character handling so that "%s" and
// "%ls" convert between UTF-8 and wide text. Made once, used by every thread.
locale_t FormatLocale()
{
    static const locale_t locale = [] {
        locale_t base = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (!base)
            return base;
        if (locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", base))
            return utf8;
        return base;
    }();
    return locale;
}

// Switches the calling thread to the format locale for its lifetime.
class ScopedFormatLocale
{
public:
    ScopedFormatLocale()
    {
        if (locale_t locale = FormatLocale())
            m_previous = uselocale(locale);
    }
    ~ScopedFormatLocale()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    ScopedFormatLocale(const ScopedFormatLocale&) = delete;
    ScopedFormatLocale& operator=(const ScopedFormatLocale&) = delete;

private:
    locale_t m_previous = nullptr;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Drops a '+' that from_chars would not accept; "+-1" stays invalid.
std::string_view WithoutPlus(std::string_view text)
{
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

// The text as ASCII, or nothing when it holds any other character.
std::optional<std::string> NarrowAscii(std::wstring_view text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) {
        if (c < 0 || c > 0x7F)
            return std::nullopt;
        narrow.push_back(static_cast<char>(c));
    }
    return narrow;
}

} // namespace

std::string ToUtf8(std::wstring_view text)
{
    return EncodeWide(text, "UTF-8");
}

std::wstring FromUtf8(std::string_view text)
{
    return DecodeWide(text, "UTF-8");
}

std::string ToCodePage949(std::wstring_view text)
{
    return EncodeWide(text, "CP949");
}

std::wstring FromCodePage949(std::string_view text)
{
    return DecodeWide(text, "CP949");
}

std::string Encode(std::wstring_view text, const char* encoding)
{
    return EncodeWide(text, encoding);
}

std::wstring Decode(std::string_view bytes, const char* encoding)
{
    return DecodeWide(bytes, encoding);
}

std::string Format(const char* format, ...)
{
    ScopedFormatLocale locale;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        throw ConversionError("format argument does not convert");
    }
    std::string result(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, args);
    va_end(args);
    result.resize(static_cast<size_t>(length));
    return result;
}

std::wstring FormatW(const wchar_t* format, ...)
{
    ScopedFormatLocale locale;
    va_list args;
    va_start(args, format);
    // vswprintf gives -1 both for a short buffer and for a bad argument; only
    // the latter sets EILSEQ.
    std::wstring result(256, L'\0');
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        errno = 0;
        const int length = std::vswprintf(result.data(), result.size(), format, copy);
        va_end(copy);
        if (length >= 0) {
            result.resize(static_cast<size_t>(length));
            break;
        }
        if (errno == EILSEQ || result.size() >= kMaxWideFormat) {
            va_end(args);
            throw ConversionError("format argument does not convert");
        }
        result.resize(result.size() * 4);
    }
    va_end(args);
    return result;
}

std::string FormatFixed(double value, int decimals, bool showSign)
{
    // A negative count means no decimals (printf would fall back to six).
    decimals = std::max(decimals, 0);
    // The largest double has 309 integer digits.
    std::vector<char> buffer(static_cast<size_t>(decimals) + 330);
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc())
        throw ConversionError("number does not format");
    std::string text(buffer.data(), end);
    if (showSign && !std::signbit(value))
        text.insert(text.begin(), '+');
    return text;
}

std::string FormatShortest(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        throw ConversionError("number does not format");
    return std::string(buffer, end);
}

std::optional<double> ParseDouble(std::string_view text)
{
    text = WithoutPlus(Trim(text));
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int64_t> ParseInteger(std::string_view text, int base)
{
    if (base < 2 || base > 36)
        return std::nullopt;
    text = WithoutPlus(Trim(text));
    bool negative = false;
    if (base == 16) {
        // "0x1F" and "-0x1F", as strtol reads them.
        std::string_view digits = text;
        if (!digits.empty() && digits[0] == '-') {
            negative = true;
            digits.remove_prefix(1);
        }
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') &&
            digits[2] != '-' && digits[2] != '+')
            text = digits.substr(2);
        else
            negative = false;
    }
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    if (negative) {
        // Parsed with the sign so that the most negative value fits.
        std::string signedText = "-" + std::string(text);
        const auto [end, error] =
            std::from_chars(signedText.data(), signedText.data() + signedText.size(), value, base);
        if (error != std::errc() || end != signedText.data() + signedText.size())
            return std::nullopt;
        return value;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> ParseDouble(std::wstring_view text)
{
    const std::optional<std::string> narrow = NarrowAscii(text);
    if (!narrow)
        return std::nullopt;
    return ParseDouble(std::string_view(*narrow));
}

std::optional<int64_t> ParseInteger(std::wstring_view text, int base)
{
    const std::optional<std::string> narrow = NarrowAscii(text);
    if (!narrow)
        return std::nullopt;
    return ParseInteger(std::string_view(*narrow), base);
}

std::wstring Widen(std::string_view ascii)
{
    std::wstring wide;
    wide.reserve(ascii.size());
    for (char c : ascii)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

} // namespace KyText
