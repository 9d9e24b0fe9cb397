#pragma once
// The XML parts of a workbook package, parsed by pugixml, which expands no
// entities of its own. A part is refused when it is not well-formed, holds a
// document type declaration (where entity expansion would start) or nests
// elements deeper than 256. Names are compared by their local part, so that
// any namespace prefix a writer chose is read alike.

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace KyExcel::Xml {

inline constexpr int kDeepestNesting = 256;

inline constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kContentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* kDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr const char* kDrawingMainNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";

bool Parse(std::string_view bytes, pugi::xml_document& document, std::string& error);
// Parses the text where it lies: the document refers to it, so text must
// outlive the document and stay untouched.
bool ParseInPlace(std::string& text, pugi::xml_document& document, std::string& error);

// An upper bound, counted without parsing, of the memory a part takes parsed
// in place and indexed: its text, 128 bytes for every element or run of text
// (a pugixml node and a cell index entry) and 40 for every "=" (an attribute),
// so that a part of many tiny nodes is refused before it is built.
uint64_t ParsedSize(std::string_view text);
// The document as UTF-8 without added white space.
std::string Serialize(const pugi::xml_document& document);

std::string_view LocalName(const pugi::xml_node& node);
std::string_view LocalName(const pugi::xml_attribute& attribute);
std::string_view Prefix(const pugi::xml_node& node);

// The first child element of that local name; empty when there is none.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view localName);
// The attribute of that local name without a prefix.
pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view localName);
// The attribute of that local name whose prefix stands for the namespace.
pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view localName, std::string_view ns);

// The prefix bound to the namespace where node stands (empty text for the
// default namespace); no value when it is not bound.
bool PrefixOf(const pugi::xml_node& node, std::string_view ns, std::string& prefix);

// The element name with the prefix of an element (a sibling or the parent).
std::string NameLike(const pugi::xml_node& model, std::string_view localName);

// A true XML Schema boolean ("1" or "true").
bool IsTrue(const pugi::xml_attribute& attribute);

} // namespace KyExcel::Xml
