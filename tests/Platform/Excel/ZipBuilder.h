#pragma once
// Zip archives built byte by byte, for packages no writer would make: every
// header field of an entry can be set to a lie. Entries are deflated (raw, as
// zip stores them) or stored.

#include <zlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace KyTest {

struct ZipItem
{
    std::string name;
    std::string data;             // the inflated content
    uint16_t method = 8;          // 8 deflated, 0 stored, anything else as given
    uint16_t flags = 0;           // bit 0: encrypted
    std::optional<std::string> stored;     // the stored bytes, instead of deflating data
    std::optional<uint32_t> claimedSize;   // inflated size in the headers
    std::optional<uint32_t> claimedCrc;
};

inline std::string RawDeflate(const std::string& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Data deflated on its own into a raw deflate stream, ended by a full flush
// (which makes it stand alone, so that it can be joined to others) or, when
// last, by the final block.
inline std::string StandaloneDeflate(const std::string& data, bool last)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// A raw deflate stream of head, `repeats` copies of chunk and tail, made by
// deflating the chunk once and repeating its standalone form: large inflated
// entries without large work.
inline std::string RepeatedDeflate(const std::string& chunk, int repeats, const std::string& head = {},
                                   const std::string& tail = {})
{
    const std::string block = StandaloneDeflate(chunk, false);
    std::string out = StandaloneDeflate(head, false);
    out.reserve(out.size() + block.size() * repeats + 64);
    for (int i = 0; i < repeats; ++i)
        out += block;
    return out + StandaloneDeflate(tail, true);
}

inline uint32_t RepeatedCrc(const std::string& chunk, int repeats, const std::string& head = {},
                            const std::string& tail = {})
{
    const auto add = [](uLong crc, const std::string& data) {
        return crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    };
    uLong crc = add(crc32(0L, Z_NULL, 0), head);
    for (int i = 0; i < repeats; ++i)
        crc = add(crc, chunk);
    return static_cast<uint32_t>(add(crc, tail));
}

inline void Put16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

inline std::string BuildZip(const std::vector<ZipItem>& items)
{
    std::string out;
    std::string directory;
    for (const ZipItem& item : items) {
        const std::string stored = item.stored ? *item.stored : item.method == 0 ? item.data : RawDeflate(item.data);
        const uint32_t crc = item.claimedCrc ? *item.claimedCrc
                                             : static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(item.data.data()),
                                                                           static_cast<uInt>(item.data.size())));
        const uint32_t size = item.claimedSize ? *item.claimedSize : static_cast<uint32_t>(item.data.size());
        const uint32_t offset = static_cast<uint32_t>(out.size());
        auto header = [&](std::string& to, bool central) {
            Put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central)
                Put16(to, 20);
            Put16(to, 20);
            Put16(to, item.flags);
            Put16(to, item.method);
            Put16(to, 0);      // time
            Put16(to, 0x21);   // date 1980-01-01
            Put32(to, crc);
            Put32(to, static_cast<uint32_t>(stored.size()));
            Put32(to, size);
            Put16(to, static_cast<uint32_t>(item.name.size()));
            Put16(to, 0);
            if (central) {
                Put16(to, 0);
                Put16(to, 0);
                Put16(to, 0);
                Put32(to, 0);
                Put32(to, offset);
            }
            to += item.name;
        };
        header(out, false);
        out += stored;
        header(directory, true);
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(items.size()));
    Put16(out, static_cast<uint32_t>(items.size()));
    Put32(out, static_cast<uint32_t>(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

// The parts of the smallest workbook: one sheet "S" whose A1 holds the shared
// string "a" and B1 the number 1. Tests replace a part to make it hostile.
inline std::map<std::string, std::string> MinimalWorkbookParts()
{
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    return {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "</Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + main +
                                         "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                         "<c r=\"B1\"><v>1</v></c></row></sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\"><si><t>a</t></si></sst>"},
    };
}

// The parts, by name, as items deflated in the usual way.
inline std::vector<ZipItem> ItemsOf(const std::map<std::string, std::string>& parts)
{
    std::vector<ZipItem> items;
    for (const auto& [name, data] : parts) {
        ZipItem item;
        item.name = name;
        item.data = data;
        items.push_back(std::move(item));
    }
    return items;
}

inline std::string BuildWorkbook(const std::map<std::string, std::string>& parts)
{
    return BuildZip(ItemsOf(parts));
}

} // namespace KyTest
