/*
 * Builds the XML queries of the MES link, takes its replies apart by plain text search instead of
 * an XML parser, and composes the remote names of the report workbooks. Queries pass their text
 * through EscapeXml. ParseReply strips the wrapper, picks the reply kind from the command tag,
 * cuts out the field and decodes it last. ReportName checks its parts before it joins them. The
 * functions share no state, so they can be called in any order.
 */
#include "Engine/Link/MesLinkProtocol.h"

#include "Engine/Link/MesLinkSettings.h"
#include "Platform/Text/KyText.h"

#include <algorithm>
#include <utility>

namespace MesLinkProtocol {

namespace {

// Both directions read this table, so a row added here changes EscapeXml and DecodeXml together
// and they stay inverses.
constexpr std::pair<wchar_t, const wchar_t*> kEntities[] = {
    {L'&', L"&amp;"}, {L'<', L"&lt;"}, {L'>', L"&gt;"}, {L'"', L"&quot;"}, {L'\'', L"&apos;"},
};

// Every occurrence of the part, left to right and without overlaps, in one
// pass: erasing matches in place one at a time moves the rest of the text
// each time, which is quadratic on a reply made of matches.
void RemoveAll(std::wstring& text, const std::wstring& part)
{
    if (part.size() == 1) {
        std::erase(text, part.front());
        return;
    }
    // An empty part would match without moving forward and the loop below would not end, so it
    // counts as not found.
    size_t at = part.empty() ? std::wstring::npos : text.find(part);
    if (at == std::wstring::npos)
        return;
    std::wstring kept;
    kept.reserve(text.size());
    size_t from = 0;
    // Removing "ab" from "xabyab" keeps "x", then "y"; the append after the loop adds whatever
    // follows the last match, here nothing.
    for (; at != std::wstring::npos; at = text.find(part, from)) {
        kept.append(text, from, at - from);
        from = at + part.size();
    }
    kept.append(text, from, std::wstring::npos);
    text = std::move(kept);
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

std::wstring Trim(const std::wstring& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Everything from the opening tag on, without it, up to the closing tag when
// there is one; the text as it is when the opening tag is missing.
std::wstring Field(std::wstring text, const std::wstring& open, const std::wstring& close)
{
    const size_t start = text.find(open);
    if (start != std::wstring::npos) {
        // Cutting up to the opening tag comes first, so a closing tag that stands before it cannot
        // end the field.
        text.erase(0, start);
        RemoveAll(text, open);
        // An empty closing tag would be found at position 0 and erase the whole field, so it
        // stands for a field that runs to the end of the text.
        if (!close.empty()) {
            if (const size_t end = text.find(close); end != std::wstring::npos)
                text.erase(end);
        }
    }
    return text;
}

} // namespace

std::wstring EscapeXml(const std::wstring& text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    // Each source character is handled once, so the "&" of an entity just written is not escaped
    // again: "a<b" becomes "a&lt;b".
    for (const wchar_t c : text) {
        const auto entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                         [c](const auto& entry) { return entry.first == c; });
        if (entity != std::end(kEntities))
            escaped += entity->second;
        else
            escaped += c;
    }
    return escaped;
}

std::wstring DecodeXml(const std::wstring& text)
{
    std::wstring decoded;
    decoded.reserve(text.size());
    // Decoded characters are not scanned again, so "&amp;lt;" gives "&lt;" and not "<". Replacing
    // one entity after another over the whole text would decode it twice.
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        if (text[at] == L'&') {
            for (const auto& [character, entity] : kEntities) {
                const std::wstring_view name(entity);
                // Near the end of the text compare takes only the characters left, so a cut-off
                // entity such as "&am" is unequal and is copied as it stands.
                if (text.compare(at, name.size(), name) == 0) {
                    decoded += character;
                    at += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            decoded += text[at++];
    }
    return decoded;
}

std::wstring BatchQuery(const std::wstring& batch)
{
    return L"<MSG><CMD>WAFERLIST</CMD><LOTNO>" + EscapeXml(batch) + L"</LOTNO></MSG>";
}

std::wstring CheckQuery(const std::wstring& wafer)
{
    return L"<MSG><CMD>CHECKWAFER</CMD><WAFERNO>" + EscapeXml(wafer) + L"</WAFERNO></MSG>";
}

Reply ParseReply(std::wstring text)
{
    // The line breaks go first, so a tag broken across two lines is whole again when the later
    // removals and searches look for it.
    for (const wchar_t* part : {L"\r", L"\n", L"<MSG>", L"</MSG>"})
        RemoveAll(text, part);
    Reply reply;
    const std::wstring listTag = L"<CMD>WAFERLIST_REP</CMD>";
    const std::wstring checkTag = L"<CMD>CHECKWAFER_REP</CMD>";
    if (text.find(listTag) != std::wstring::npos) {
        reply.kind = Reply::Kind::WaferList;
        RemoveAll(text, listTag);
        const std::wstring list = Field(text, L"<WAFERLIST>", L"</WAFERLIST>");
        // Without this return the loop would turn a blank list into one empty wafer number.
        if (Trim(list).empty())
            return reply;
        size_t start = 0;
        for (;;) {
            const size_t comma = list.find(L',', start);
            // For the last part comma is npos, and substr limits the huge count to what is left.
            // "W1, W2," gives "W1", "W2" and an empty text, so positions in the list are kept.
            reply.wafers.push_back(DecodeXml(Trim(list.substr(start, comma - start))));
            if (comma == std::wstring::npos)
                break;
            start = comma + 1;
        }
    } else if (text.find(checkTag) != std::wstring::npos) {
        reply.kind = Reply::Kind::CheckWafer;
        RemoveAll(text, checkTag);
        const std::wstring result = DecodeXml(Trim(Field(text, L"<RESULT>", L"")));
        // Searching backwards from position 0 can only match at the very start, so "NOT OK" is
        // refused. Text after the result does no harm to this test, which is why Field gets no
        // closing tag above.
        reply.accepted = result.rfind(L"OK", 0) == 0;
    }
    return reply;
}

bool IsPlainNamePart(const std::wstring& part)
{
    if (part.find(L"..") != std::wstring::npos)
        return false;
    return std::none_of(part.begin(), part.end(), [](wchar_t c) {
        return c == L'/' || c == L'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
    });
}

std::wstring NormaliseFolder(std::wstring folder)
{
    // Returning here also keeps front() and back() from being called on an empty text.
    if (folder.empty())
        return L"/";
    if (folder.front() != L'/')
        folder.insert(folder.begin(), L'/');
    // A lone "/" is both first and last character and stays single, while "a" becomes "/a/".
    if (folder.back() != L'/')
        folder += L'/';
    return folder;
}

std::optional<std::wstring> ReportName(int stage, const std::wstring& folder, const std::wstring& batch,
                                       const std::wstring& wafer, const std::wstring& sequence, const QDateTime& time)
{
    // Any stage other than the second counts as the first. The batch is checked only then, since
    // the second form of the name leaves it out.
    const bool first = stage != MesLinkSettings::kSecondInspection;
    if ((first && !IsPlainNamePart(batch)) || !IsPlainNamePart(wafer) || !IsPlainNamePart(sequence))
        return std::nullopt;
    const QDate date = time.date();
    const QTime clock = time.time();
    // Zero padding gives the stamp a fixed width: 9:07:03 becomes "090703".
    const std::wstring stamp = KyText::FormatW(L"%04d%02d%02d_%02d%02d%02d", date.year(), date.month(), date.day(),
                                               clock.hour(), clock.minute(), clock.second());
    const std::wstring base = NormaliseFolder(folder);
    if (first)
        return base + L"C_" + batch + L"_L_" + wafer + L"_" + stamp + L"_" + sequence + L".xlsx";
    return base + L"L_" + wafer + L"_" + stamp + L"_" + sequence + L".xlsx";
}

} // namespace MesLinkProtocol
