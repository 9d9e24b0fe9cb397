/*
 * Holds a workbook's zip entries as parts in memory, lets callers edit the XML ones, and writes
 * the result as a new package. Open reads the archive, wraps each entry in a part and parses the
 * kept ones, stopping at the first failure. Callers then edit documents in place through Xml and
 * must call Changed, since Save serialises only marked parts and copies the others raw from the
 * archive. Adding or removing a part leaves its content type and the relationships to it to the
 * caller. Lookups by name go through an index of folded names, which removed parts leave.
 */
#include "Platform/Excel/KyExcelPackage.h"

#include "Platform/Excel/KyExcelReplacementFile.h"

#include <cctype>

namespace KyExcel {
namespace {

bool EndsWithoutCase(std::string_view text, std::string_view end)
{
    // The size test must come first: for a text shorter than the ending the subtraction would wrap
    // and substr would throw.
    return text.size() >= end.size() && SameName(text.substr(text.size() - end.size()), end);
}

// Only XML parts stay in memory; pictures and other parts are checked and
// copied from the archive when saved.
bool IsXmlPart(std::string_view name)
{
    return EndsWithoutCase(name, ".xml") || EndsWithoutCase(name, ".rels");
}

// Keeps the trailing slash so that a name can be appended directly: "xl/workbook.xml" gives "xl/",
// and a part at the root gives an empty folder. The result is a view into the argument and lives
// no longer than its text.
std::string_view FolderOf(std::string_view part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

// A target counts as a URI when only letters, digits, "+", "-" or "." stand before its first
// colon. "mailto:x" does; "media/a:b.png" does not, because of the slash, and stays a path.
bool HasScheme(std::string_view target)
{
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        // isalnum is undefined for negative values, which a plain char holding a non-ASCII byte
        // can have, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// The part a target names from the folder of its source; empty when it lies
// outside the package.
std::string ResolveTarget(std::string_view sourceFolder, std::string_view target)
{
    if (target.empty() || HasScheme(target) || target.find('\\') != std::string_view::npos)
        return {};
    // A query or fragment is not part of the name. A target such as "#Sheet1" has nothing left
    // after the cut and names no part.
    const std::size_t end = target.find_first_of("?#");
    target = target.substr(0, end);
    if (target.empty())
        return {};
    // A leading slash starts at the package root and ignores the source folder. Otherwise the
    // folder must be empty or end in a slash, as FolderOf returns it.
    std::string path = target.front() == '/' ? std::string(target.substr(1))
                                             : std::string(sourceFolder) + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string segment = path.substr(start, slash - start);
        // From "xl/worksheets/", the target "../media/image1.png" drops "worksheets" and gives
        // "xl/media/image1.png". A ".." with no segment left to drop would climb above the root,
        // so it yields no part.
        if (segment == "..") {
            if (segments.empty())
                return {};
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        // After the last segment this is one past the size, which ends the loop.
        start = slash + 1;
    }
    std::string resolved;
    for (const std::string& segment : segments) {
        if (!resolved.empty())
            resolved += '/';
        resolved += segment;
    }
    return resolved;
}

// The Default or Override entry of the content types whose attribute names
// the extension or part.
pugi::xml_node ContentTypeEntry(const pugi::xml_node& root, std::string_view kind, const char* attribute,
                                std::string_view value)
{
    // Gives the first match only, so RemoveContentType asks again until none is left. The null
    // node returned for no match tests false.
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (Xml::LocalName(node) == kind && SameName(node.attribute(attribute).value(), value))
            return node;
    }
    return {};
}

// The starting text for a source that has no relationships part yet; AddRelationship appends to
// its root.
constexpr const char* kEmptyRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";

// The root element each kind of part must have.
bool HasRoot(const pugi::xml_document& document, std::string_view localName)
{
    return Xml::LocalName(document.document_element()) == localName;
}

bool IsRelationshipsPart(std::string_view name)
{
    return EndsWithoutCase(name, ".rels");
}

bool IsRelationship(const pugi::xml_node& node)
{
    return node.type() == pugi::node_element && Xml::LocalName(node) == "Relationship";
}

} // namespace

// A part is in one of three states: stored XML (entry, text and xml), another stored entry (entry
// only), or added (no entry, with xml or bytes). Its address must not change while it is in use,
// because xml points into text and the name index points at the part; that is why parts are held
// by unique_ptr.
struct Package::Part
{
    std::string name;
    const ZipEntry* entry = nullptr; // null for an added part
    std::string text;                // a stored XML part's text: its document is parsed in place
    std::unique_ptr<pugi::xml_document> xml;
    std::string bytes; // an added binary part
    bool changed = false;
    bool removed = false;
};

// Makes one part per archive entry in archive order; ParseAll relies on part i being entry i. The
// entry pointers refer into the archive, which the package owns alongside its parts.
Package::Package(std::unique_ptr<ZipArchive> archive) : m_archive(std::move(archive))
{
    for (const ZipEntry& entry : m_archive->Entries()) {
        auto part = std::make_unique<Part>();
        part->name = entry.name;
        part->entry = &entry;
        Insert(std::move(part));
    }
}

Package::~Package() = default;

std::unique_ptr<Package> Package::Open(const std::filesystem::path& file, std::string& error)
{
    std::unique_ptr<ZipArchive> archive = ZipArchive::Read(file, IsXmlPart, error);
    if (!archive)
        return nullptr;
    std::unique_ptr<Package> package(new Package(std::move(archive)));
    return package->ParseAll(error) ? std::move(package) : nullptr;
}

bool Package::ParseAll(std::string& error)
{
    // The file's bytes stay in memory beside the parsed parts, for Save.
    uint64_t memory = m_archive->FileBytes();
    // Sizes are added up in a pass of their own, so a package over the limit is refused before any
    // document is built. The part named in the error is the one that crossed the limit, not
    // necessarily the largest. A total of exactly 256 MiB still passes.
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        Part& part = *m_parts[i];
        if (!part.entry->kept)
            continue;
        part.text = m_archive->TakeContent(i);
        memory += Xml::ParsedSize(part.text);
        if (memory > kLargestParsedPackage) {
            error = "the part " + part.name + " is refused: parsed, the package would take more than 256 MiB";
            return false;
        }
    }
    for (const auto& part : m_parts) {
        if (!part->entry->kept)
            continue;
        if (!Parse(*part, error))
            return false;
        const bool relationships = IsRelationshipsPart(part->name);
        if ((relationships && !HasRoot(*part->xml, "Relationships")) ||
            (SameName(part->name, kContentTypesPart) && !HasRoot(*part->xml, "Types"))) {
            error = "the part " + part->name + " is not a list of " +
                    (relationships ? "relationships" : "content types");
            return false;
        }
    }
    return true;
}

// Stored text is parsed in place, so part.text must stay untouched while the document lives. The
// document is attached only on success, so a failed parse leaves xml as it was.
bool Package::Parse(Part& part, std::string& error)
{
    auto document = std::make_unique<pugi::xml_document>();
    std::string reason;
    if (!(part.entry ? Xml::ParseInPlace(part.text, *document, reason) : Xml::Parse(part.bytes, *document, reason))) {
        error = "the part " + part.name + " is refused: " + reason;
        return false;
    }
    part.xml = std::move(document);
    return true;
}

void Package::Insert(std::unique_ptr<Part> part)
{
    // emplace does not replace an existing entry: with a name already in use, lookups would still
    // find the older part while Save wrote both. Callers should add under a free name, for example
    // one from FreePartName.
    m_byName.emplace(FoldedName(part->name), part.get());
    m_parts.push_back(std::move(part));
}

Package::Part* Package::FindPart(std::string_view name)
{
    const auto found = m_byName.find(FoldedName(name));
    return found == m_byName.end() ? nullptr : found->second;
}

const Package::Part* Package::FindPart(std::string_view name) const
{
    // The other overload only looks up and changes nothing, so the cast merely shares its code.
    return const_cast<Package*>(this)->FindPart(name);
}

bool Package::Has(std::string_view part) const
{
    const Part* found = FindPart(part);
    // A directory entry is found by FindPart but does not count as a part here.
    return found && !(found->entry && found->entry->directory);
}

pugi::xml_document* Package::Xml(std::string_view name, std::string& error)
{
    Part* part = FindPart(name);
    // Stored entries that were not kept, such as pictures, are reported as missing here although
    // Has finds them.
    if (!part || (part->entry && (part->entry->directory || !part->entry->kept))) {
        error = "the package has no part " + std::string(name);
        return nullptr;
    }
    // Stored XML was already parsed by Open, so this parse happens only for a part added through
    // AddBinary.
    if (!part->xml && !Parse(*part, error))
        return nullptr;
    return part->xml.get();
}

// Meant for parts with a document: Save writes a marked part from xml or bytes, and a stored
// picture has neither. An unknown or removed name is ignored.
void Package::Changed(std::string_view name)
{
    if (Part* part = FindPart(name))
        part->changed = true;
}

pugi::xml_document* Package::AddXml(const std::string& name, std::string_view text)
{
    auto part = std::make_unique<Part>();
    part->name = name;
    part->xml = std::make_unique<pugi::xml_document>();
    std::string error;
    if (!Xml::Parse(text, *part->xml, error))
        return nullptr;
    // An added part has no archive entry to copy, so it has to be written from memory.
    part->changed = true;
    pugi::xml_document* document = part->xml.get();
    Insert(std::move(part));
    return document;
}

void Package::AddBinary(const std::string& name, std::string bytes)
{
    auto part = std::make_unique<Part>();
    part->name = name;
    part->bytes = std::move(bytes);
    part->changed = true;
    Insert(std::move(part));
}

// The part stays in m_parts, flagged for Save to skip, so pointers to its document remain valid.
// Its name becomes free for a new part at once.
void Package::Remove(std::string_view name)
{
    if (Part* part = FindPart(name)) {
        part->removed = true;
        m_byName.erase(FoldedName(name));
    }
}

std::string Package::FreePartName(std::string_view stem, std::string_view extension) const
{
    // Gaps are reused: with numbers 1 and 3 taken, the result carries 2.
    for (int number = 1;; ++number) {
        std::string name = std::string(stem) + std::to_string(number) + std::string(extension);
        if (!FindPart(name))
            return name;
    }
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and an empty source gives "_rels/.rels",
// the relationships of the package itself.
std::string Package::RelationshipsPartOf(std::string_view source)
{
    const std::string_view folder = FolderOf(source);
    return std::string(folder) + "_rels/" + std::string(source.substr(folder.size())) + ".rels";
}

bool Package::Relationships(std::string_view source, std::vector<Relationship>& relationships, std::string& error)
{
    relationships.clear();
    const std::string rels = RelationshipsPartOf(source);
    // Having no relationships part is normal and leaves the list empty; it is not a failure.
    if (!Has(rels))
        return true;
    pugi::xml_document* document = Xml(rels, error);
    if (!document)
        return false;
    const pugi::xml_node root = document->document_element();
    std::size_t count = 0;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling())
        count += IsRelationship(node);
    // Counted before anything is stored, so an oversized list is refused without allocating for
    // it.
    if (count > kMostRelationships) {
        error = "the part " + std::string(source) + " has more than 100,000 relationships";
        return false;
    }
    relationships.reserve(count);
    const std::string_view folder = FolderOf(source);
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (!IsRelationship(node))
            continue;
        Relationship relationship;
        relationship.id = node.attribute("Id").value();
        relationship.type = node.attribute("Type").value();
        // An external target stays empty. A resolved one is not looked up among the parts, so a
        // caller that needs it to exist must ask Has.
        if (std::string_view(node.attribute("TargetMode").value()) != "External")
            relationship.target = ResolveTarget(folder, node.attribute("Target").value());
        relationships.push_back(std::move(relationship));
    }
    return true;
}

std::string Package::AddRelationship(std::string_view source, std::string_view type, std::string_view target,
                                     std::string& error)
{
    const std::string rels = RelationshipsPartOf(source);
    pugi::xml_document* document = Has(rels) ? Xml(rels, error) : AddXml(rels, kEmptyRelationships);
    if (!document)
        return {};
    pugi::xml_node root = document->document_element();
    int largest = 0;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        const std::string_view id = node.attribute("Id").value();
        // Finds the largest number among ids of the form rId plus digits; others count as 0. With
        // "rId2", "rId7" and "rId9x" the new id is "rId8".
        if (id.substr(0, 3) == "rId") {
            int number = 0;
            for (const char c : id.substr(3)) {
                // The bound is tested before multiplying: from at most 100,000,000 the next value
                // is at most 1,000,000,009, which fits an int, as does the increment below.
                if (c < '0' || c > '9' || number > 100000000) {
                    number = 0;
                    break;
                }
                number = number * 10 + (c - '0');
            }
            largest = std::max(largest, number);
        }
    }
    const std::string id = "rId" + std::to_string(largest + 1);
    pugi::xml_node relationship = root.append_child(Xml::NameLike(root, "Relationship").c_str());
    relationship.append_attribute("Id").set_value(id.c_str());
    relationship.append_attribute("Type").set_value(std::string(type).c_str());
    // Written from the package root, so the target does not depend on the source's folder;
    // ResolveTarget strips the slash again.
    relationship.append_attribute("Target").set_value(("/" + std::string(target)).c_str());
    Changed(rels);
    return id;
}

bool Package::RemoveRelationshipsTo(std::string_view source, std::string_view target, std::string& error)
{
    const std::string rels = RelationshipsPartOf(source);
    if (!Has(rels))
        return true;
    pugi::xml_document* document = Xml(rels, error);
    if (!document)
        return false;
    pugi::xml_node root = document->document_element();
    const std::string_view folder = FolderOf(source);
    for (pugi::xml_node node = root.first_child(); node;) {
        // The next sibling is taken first because remove_child destroys the node.
        pugi::xml_node next = node.next_sibling();
        if (IsRelationship(node) && std::string_view(node.attribute("TargetMode").value()) != "External" &&
            SameName(ResolveTarget(folder, node.attribute("Target").value()), target)) {
            root.remove_child(node);
            // Marked only when something was removed, so an unaffected relationships part keeps
            // its stored bytes.
            Changed(rels);
        }
        node = next;
    }
    return true;
}

bool Package::SetContentType(std::string_view part, std::string_view contentType, std::string& error)
{
    pugi::xml_document* types = Xml(kContentTypesPart, error);
    if (!types)
        return false;
    pugi::xml_node root = types->document_element();
    const std::string partName = "/" + std::string(part);
    // An existing override is updated rather than joined by a second one for the same part.
    // PartName carries the leading slash that part names here lack.
    pugi::xml_node node = ContentTypeEntry(root, "Override", "PartName", partName);
    if (!node) {
        node = root.append_child(Xml::NameLike(root, "Override").c_str());
        node.append_attribute("PartName").set_value(partName.c_str());
        // Added empty; the shared line below fills it for new and existing entries alike.
        node.append_attribute("ContentType");
    }
    node.attribute("ContentType").set_value(std::string(contentType).c_str());
    Changed(kContentTypesPart);
    return true;
}

bool Package::EnsureDefaultContentType(std::string_view extension, std::string_view contentType, std::string& error)
{
    pugi::xml_document* types = Xml(kContentTypesPart, error);
    if (!types)
        return false;
    pugi::xml_node root = types->document_element();
    // An entry already there for the extension wins, even when it states a different content type.
    if (ContentTypeEntry(root, "Default", "Extension", extension))
        return true;
    // Defaults come before overrides.
    pugi::xml_node first = root.first_child();
    pugi::xml_node node = first ? root.insert_child_before(Xml::NameLike(root, "Default").c_str(), first)
                                : root.append_child(Xml::NameLike(root, "Default").c_str());
    node.append_attribute("Extension").set_value(std::string(extension).c_str());
    node.append_attribute("ContentType").set_value(std::string(contentType).c_str());
    Changed(kContentTypesPart);
    return true;
}

bool Package::RemoveContentType(std::string_view part, std::string& error)
{
    pugi::xml_document* types = Xml(kContentTypesPart, error);
    if (!types)
        return false;
    pugi::xml_node root = types->document_element();
    const std::string partName = "/" + std::string(part);
    // Searches afresh after each removal, so duplicate overrides go too. Default entries for the
    // extension stay.
    while (pugi::xml_node node = ContentTypeEntry(root, "Override", "PartName", partName)) {
        root.remove_child(node);
        Changed(kContentTypesPart);
    }
    return true;
}

// Writes to a temporary path and commits only after the archive is closed without error, so a
// failed write never reaches Commit. The changed and removed flags are kept, so a later Save
// writes the same edits again.
bool Package::Save(const std::filesystem::path& file, std::string& error)
{
    ReplacementFile replacement(file);
    if (!replacement.IsCreated()) {
        error = replacement.Error();
        return false;
    }
    ZipWriter writer;
    bool good = writer.Open(replacement.TemporaryPath());
    // Stored parts come first in their original order, then added ones in the order they were
    // added.
    for (const auto& part : m_parts) {
        if (!good)
            break;
        if (part->removed)
            continue;
        if (part->changed)
            good = writer.Add(part->name, part->xml ? Xml::Serialize(*part->xml) : part->bytes);
        else
            good = writer.CopyRaw(*m_archive, *part->entry);
    }
    // Close stands on the left so that it runs even after a failed write; the other way round,
    // short-circuiting would skip it.
    good = writer.Close() && good;
    if (!good) {
        error = writer.Error();
        return false;
    }
    if (!replacement.Commit()) {
        error = replacement.Error();
        return false;
    }
    return true;
}

} // namespace KyExcel
