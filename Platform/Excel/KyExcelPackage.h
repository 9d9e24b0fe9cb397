#pragma once
// The package of an OOXML workbook: its parts (entries of the zip container),
// their relationships and content types. XML parts are parsed when first used
// and written back only when changed; every other part keeps its stored bytes.
// Part names are zip entry names without the leading "/" and compare without
// case. A relationship whose target lies outside the package (an external
// target, a URI, a path that climbs above the root, or one that names no part
// at all) has no target part.
//
// Besides what the zip container and the XML layer refuse, a package is
// refused when its file and its XML parts, parsed, would take more than
// 256 MiB (counted before any part is parsed, see Xml::ParsedSize), when a
// relationships part is not a list of relationships or the content types part
// not a list of content types, or when a part has more than 100,000
// relationships.

#include "Platform/Excel/KyExcelXml.h"
#include "Platform/Excel/KyExcelZip.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KyExcel {

inline constexpr const char* kContentTypesPart = "[Content_Types].xml";
inline constexpr uint64_t kLargestParsedPackage = 256ull << 20;
// More than a worksheet's hyperlinks (at most 65,530 in Excel) need.
inline constexpr std::size_t kMostRelationships = 100000;

class Package
{
public:
    // Reads the package and parses every XML part, so that a hostile part is
    // refused before any is used. A refusal comes before anything is parsed
    // when the parts would take too much memory.
    static std::unique_ptr<Package> Open(const std::filesystem::path& file, std::string& error);
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
    ~Package();

    bool Has(std::string_view part) const;
    // The parsed part; null, with the reason in error, when it is missing or
    // refused.
    pugi::xml_document* Xml(std::string_view part, std::string& error);
    // Marks a parsed part to be written back.
    void Changed(std::string_view part);
    // A new part; AddXml parses text, which must be well-formed.
    pugi::xml_document* AddXml(const std::string& part, std::string_view text);
    void AddBinary(const std::string& part, std::string bytes);
    void Remove(std::string_view part);

    // stem + N + extension for the first N from 1 that names no part.
    std::string FreePartName(std::string_view stem, std::string_view extension) const;

    struct Relationship
    {
        std::string id;
        std::string type;
        std::string target; // the target part; empty when it lies outside
    };
    // The relationships of a part, or of the package for an empty source.
    bool Relationships(std::string_view source, std::vector<Relationship>& relationships, std::string& error);
    // Adds a relationship to a part of the package and returns its new id;
    // empty, with the reason in error, on failure.
    std::string AddRelationship(std::string_view source, std::string_view type, std::string_view target,
                                std::string& error);
    bool RemoveRelationshipsTo(std::string_view source, std::string_view target, std::string& error);

    bool SetContentType(std::string_view part, std::string_view contentType, std::string& error);
    bool EnsureDefaultContentType(std::string_view extension, std::string_view contentType, std::string& error);
    bool RemoveContentType(std::string_view part, std::string& error);

    // Writes the package beside file and moves it there when complete.
    bool Save(const std::filesystem::path& file, std::string& error);

private:
    struct Part;
    explicit Package(std::unique_ptr<ZipArchive> archive);
    bool ParseAll(std::string& error);
    bool Parse(Part& part, std::string& error);
    void Insert(std::unique_ptr<Part> part);
    Part* FindPart(std::string_view name);
    const Part* FindPart(std::string_view name) const;
    static std::string RelationshipsPartOf(std::string_view source);

    std::unique_ptr<ZipArchive> m_archive;
    std::vector<std::unique_ptr<Part>> m_parts;           // stored order, then added
    std::unordered_map<std::string, Part*> m_byName; // folded name -> the part of that name not removed
};

} // namespace KyExcel
