/*
 * Loads XML text into a pugixml document under limits, offers name-based lookups on the result and
 * writes it back as text. Parse and ParseInPlace differ in where the text lives; both end in
 * Check, which turns parser failures and refused structures into false with a reason in error.
 * ParsedSize works on the raw text, so it can be asked before either of them. The lookups return
 * pugixml handles or views into the document's names, so the document must outlive what they
 * return.
 */
#include "Platform/Excel/KyExcelXml.h"

#include <cstring>

namespace KyExcel::Xml {
namespace {

// Without parse_doctype pugixml would skip a document type declaration silently and Check could
// not refuse it. The XML declaration is kept because Serialize rewrites its encoding, and
// parse_ws_pcdata_single keeps white space that is an element's whole content, such as a text of
// one space.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_doctype | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

constexpr uint64_t kNodeBytes = 128;
constexpr uint64_t kAttributeBytes = 40;
// A document object and the start of its first page of nodes.
constexpr uint64_t kDocumentBytes = 8192;

struct StringWriter : pugi::xml_writer
{
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// The depth of the deepest element; stops counting past the limit.
bool NestsTooDeep(const pugi::xml_document& document)
{
    pugi::xml_node node = document.first_child();
    // Top-level nodes have depth 1, so a chain of 256 nested elements passes and the step into a
    // 257th returns true. The walk follows the tree's own links instead of recursing, so deep
    // input cannot exhaust the stack.
    int depth = 1;
    while (node) {
        if (pugi::xml_node child = node.first_child()) {
            ++depth;
            if (child.type() == pugi::node_element && depth > kDeepestNesting)
                return true;
            node = child;
            continue;
        }
        // Climbs to the nearest ancestor with a sibling still to visit. After the last node the
        // climb passes the document node, whose parent is empty, and that ends the outer loop.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node)
            node = node.next_sibling();
    }
    return false;
}

std::string_view AfterColon(const char* name)
{
    const std::string_view full(name);
    const std::size_t colon = full.find(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

// A text in UTF-16 or UTF-32 (a byte-order mark, or a NUL among its first
// bytes) is converted into a buffer of pugixml's own, up to 1.5 times as large,
// beside the text.
bool IsWide(std::string_view text)
{
    const std::string_view head = text.substr(0, 4);
    // The NUL test also catches wide text without a mark: "<" is 3C 00 or 00 3C in UTF-16.
    return head.find('\0') != std::string_view::npos || head.substr(0, 2) == "\xFF\xFE" ||
           head.substr(0, 2) == "\xFE\xFF";
}

bool Check(const pugi::xml_parse_result& result, pugi::xml_document& document, std::string& error)
{
    if (!result) {
        error = std::string("malformed XML: ") + result.description();
        return false;
    }
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype) {
            error = "a document type declaration";
            return false;
        }
    }
    if (!document.document_element()) {
        error = "malformed XML: no root element";
        return false;
    }
    if (NestsTooDeep(document)) {
        error = "elements nested deeper than 256";
        return false;
    }
    return true;
}

} // namespace

bool Parse(std::string_view bytes, pugi::xml_document& document, std::string& error)
{
    return Check(document.load_buffer(bytes.data(), bytes.size(), kParseOptions), document, error);
}

bool ParseInPlace(std::string& text, pugi::xml_document& document, std::string& error)
{
    return Check(document.load_buffer_inplace(text.data(), text.size(), kParseOptions), document, error);
}

// A 14-byte part of one element a with the attribute b="1" and the text x counts two nodes and one
// attribute: 8192 + 14 + 2 * 128 + 40 = 8502 bytes.
uint64_t ParsedSize(std::string_view text)
{
    uint64_t nodes = 0;
    uint64_t attributes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool last = i + 1 == text.size();
        switch (text[i]) {
        case '<': // a start tag, not an end tag
            // Testing last first keeps text[i + 1] inside the text. In UTF-16 the byte after an
            // ASCII "<" is a NUL, so end tags are counted too, which only raises the bound.
            nodes += last || text[i + 1] != '/';
            break;
        case '>': // text follows
            nodes += !last && text[i + 1] != '<';
            break;
        case '=':
            ++attributes;
            break;
        default:
            break;
        }
    }
    const uint64_t textBytes = IsWide(text) ? text.size() * 5 / 2 : text.size();
    return kDocumentBytes + textBytes + nodes * kNodeBytes + attributes * kAttributeBytes;
}

std::string Serialize(const pugi::xml_document& document)
{
    // The text is written as UTF-8, whatever the part was read in.
    pugi::xml_node declaration = document.first_child();
    // A pugi::xml_node is a handle into the tree, so this changes the caller's document although
    // it is passed as const.
    if (declaration.type() == pugi::node_declaration) {
        if (pugi::xml_attribute encoding = declaration.attribute("encoding"))
            encoding.set_value("UTF-8");
    }
    StringWriter writer;
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(writer.text);
}

std::string_view LocalName(const pugi::xml_node& node)
{
    return AfterColon(node.name());
}

std::string_view LocalName(const pugi::xml_attribute& attribute)
{
    return AfterColon(attribute.name());
}

std::string_view Prefix(const pugi::xml_node& node)
{
    const std::string_view full(node.name());
    const std::size_t colon = full.find(':');
    return colon == std::string_view::npos ? std::string_view() : full.substr(0, colon);
}

pugi::xml_node Child(const pugi::xml_node& parent, std::string_view localName)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && LocalName(child) == localName)
            return child;
    }
    return {};
}

pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view localName)
{
    // The full name is compared, so asking for id does not find r:id.
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        if (std::string_view(attribute.name()) == localName)
            return attribute;
    }
    return {};
}

pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view localName, std::string_view ns)
{
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const std::string_view name(attribute.name());
        const std::size_t colon = name.find(':');
        // An attribute without a prefix is in no namespace, not even the default one, so it cannot
        // match here.
        if (colon == std::string_view::npos || name.substr(colon + 1) != localName)
            continue;
        // The nearest binding of the prefix decides its namespace.
        const std::string declaration = "xmlns:" + std::string(name.substr(0, colon));
        for (pugi::xml_node scope = node; scope && scope.type() == pugi::node_element; scope = scope.parent()) {
            if (pugi::xml_attribute bound = scope.attribute(declaration.c_str())) {
                if (ns == bound.value())
                    return attribute;
                // Leaves the scope loop only; a later attribute may have the same local name under
                // another prefix, such as a:id after r:id.
                break;
            }
        }
    }
    return {};
}

bool PrefixOf(const pugi::xml_node& node, std::string_view ns, std::string& prefix)
{
    // Goes from node outwards and, within one element, in attribute order; the first declaration
    // with this value wins. prefix is left as it was when none is found.
    for (pugi::xml_node scope = node; scope && scope.type() == pugi::node_element; scope = scope.parent()) {
        for (pugi::xml_attribute attribute = scope.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const std::string_view name(attribute.name());
            if (ns != attribute.value())
                continue;
            if (name == "xmlns") {
                prefix.clear();
                return true;
            }
            if (name.substr(0, 6) == "xmlns:") {
                prefix = std::string(name.substr(6));
                return true;
            }
        }
    }
    return false;
}

std::string NameLike(const pugi::xml_node& model, std::string_view localName)
{
    // For localName c, the model x:row gives x:c and the model row gives c.
    const std::string_view prefix = Prefix(model);
    if (prefix.empty())
        return std::string(localName);
    return std::string(prefix) + ":" + std::string(localName);
}

bool IsTrue(const pugi::xml_attribute& attribute)
{
    // pugixml gives an empty string as the value of a missing attribute, so an absent flag reads
    // as false.
    const std::string_view value(attribute.value());
    return value == "1" || value == "true";
}

} // namespace KyExcel::Xml
