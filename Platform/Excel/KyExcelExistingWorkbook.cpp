/*
 * Opens an .xlsx package, keeps an index of its sheets, rows and cells, and edits the package's
 * XML nodes directly. Open goes through Load, which finds the workbook, then its relationships,
 * shared strings and worksheets, each step building on earlier ones. Reading looks cells up in the
 * index; the setters share PrepareCell, which keeps index and XML in step and marks the sheet's
 * part as changed. AppendSheet and AnchorPicture add parts together with their relationships and
 * content types. Save comes last: it corrects the dimensions, drops the calculation chain when a
 * formula was removed, and writes the package.
 */
#include "Platform/Excel/KyExcelExistingWorkbook.h"

#include "Platform/Excel/KyExcelCellReference.h"
#include "Platform/Excel/KyExcelPackage.h"
#include "Platform/Excel/KyExcelText.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace KyExcel {
namespace {

// Workbooks in the strict form of the format put their r:id attributes in this namespace, so
// RelationshipId tries it second.
constexpr const char* kRelationshipsStrictNamespace = "http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr const char* kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char* kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr const char* kDrawingType = "application/vnd.openxmlformats-officedocument.drawing+xml";

// Every sheet has a part of its own, and a package holds at most 10,000.
constexpr std::size_t kMostSheets = kMostPackageEntries;

constexpr unsigned char kCompoundFileSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Elements that follow <drawing> in a worksheet, where a new one goes before.
constexpr const char* kAfterDrawing[] = {"legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects",
                                         "controls", "webPublishItems", "tableParts", "extLst"};

// Given to a workbook without styles. Excel reserves fills 0 and 1 for none and gray125, so both
// must stand here; the first added fill then gets index 2, and the first added cell format index
// 1.
constexpr const char* kStyleSheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// The empty sheetData is what AppendSheet fills. The tabSelected mark must be here already,
// because SelectOnly only takes the mark off the other sheets and sets none.
constexpr const char* kWorksheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "</worksheet>";

constexpr const char* kDrawing =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>";

// Whether a relationship type names the kind (the last part of its URI, so
// that the strict form of a type is read alike).
bool IsType(const std::string& type, std::string_view kind)
{
    // A type ending in "/relationships/worksheet" is of the kind "worksheet"; a type without a
    // slash is of no kind.
    const std::size_t slash = type.rfind('/');
    return slash != std::string::npos && std::string_view(type).substr(slash + 1) == kind;
}

std::string TypeOf(std::string_view kind)
{
    return kRelationshipTypes + std::string(kind);
}

// When neither namespace has the id, the attribute is empty and its value reads as an empty
// string.
pugi::xml_attribute RelationshipId(const pugi::xml_node& node)
{
    pugi::xml_attribute id = Xml::Attribute(node, "id", Xml::kRelationshipsNamespace);
    return id ? id : Xml::Attribute(node, "id", kRelationshipsStrictNamespace);
}

// The text of a string item (<si> or <is>): its runs, without phonetic hints.
std::string ItemText(const pugi::xml_node& item)
{
    std::string text;
    for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
        const std::string_view name = Xml::LocalName(child);
        // Plain text stands in a t directly under the item, rich text in one t for each run r; any
        // other child adds nothing.
        if (name == "t")
            text += child.text().get();
        else if (name == "r")
            text += Xml::Child(child, "t").text().get();
    }
    return UnescapeControlCharacters(text);
}

// The whole text must be a number that is not negative and fits the type: "12" gives 12, while "",
// " 12", "12a" and "-1" give no value. from_chars does not depend on the locale.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text)
{
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::optional<int> ParseIndex(std::string_view text)
{
    return ParseNumber<int>(text);
}

// The two overloads let NextId walk both a range of child nodes and the result of an XPath query,
// whose items differ in type.
pugi::xml_node NodeOf(const pugi::xml_node& node)
{
    return node;
}

pugi::xml_node NodeOf(const pugi::xpath_node& found)
{
    return found.node();
}

// One more than the largest id that the nodes hold in the attribute, read in
// 64 bits so that it cannot overflow; none when it does not fit the int that
// readers take an id as.
template <typename Nodes>
std::optional<int> NextId(const Nodes& nodes, const char* attribute)
{
    // Starting at 0 makes the first id 1 when there is none yet. Gaps are not filled: ids 1, 2 and
    // 7 give 8. Nodes without a readable id are passed over.
    int64_t largest = 0;
    for (const auto& item : nodes) {
        if (const std::optional<int64_t> id = ParseNumber<int64_t>(NodeOf(item).attribute(attribute).value()))
            largest = std::max(largest, *id);
    }
    if (largest >= std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(largest + 1);
}

std::string NumberText(double value)
{
    char buffer[64];
    // to_chars gives the shortest text that reads back as the same double, always with a point and
    // never with the locale's comma; such a text is far shorter than the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool IsSheetNameCharacter(wchar_t c)
{
    // A null character inside a name is refused like the seven listed ones.
    return c != 0 && std::wcschr(L"[]:*?/\\", c) == nullptr;
}

// One row of the index. The map keeps its cells by column from 0 in ascending order, which is how
// PrepareCell finds the neighbour that a new cell goes before.
struct RowEntry
{
    pugi::xml_node node;
    std::map<int, pugi::xml_node> cells;
};

// The columns count from 0 and both ends belong to the range: a col element with min 2 and max 4
// becomes 1 to 3.
struct ColumnStyle
{
    int first;
    int last;
    std::string style;
};

// A sheet without a worksheet part, such as a chart sheet, keeps its entry so that an index here
// equals the sheet's position in the workbook. Its xml stays null and its rows empty, which the
// editing methods test for.
struct SheetEntry
{
    std::wstring name;
    pugi::xml_node element; // <sheet> in the workbook
    std::string part;       // empty: the sheet has no worksheet in the package
    pugi::xml_document* xml = nullptr;
    pugi::xml_node data; // <sheetData>
    std::map<int, RowEntry> rows;
    std::vector<ColumnStyle> columns;
};

} // namespace

FileKind DetectFileKind(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // A file that is shorter than the buffer or cannot be opened gives a smaller count, so the
    // tests below never judge bytes that were not read.
    const std::streamsize count = in.gcount();
    if (count == sizeof head && std::memcmp(head, kCompoundFileSignature, sizeof head) == 0)
        return FileKind::BinaryXls;
    // Any ZIP archive passes here, even an empty one, which starts with its end record (PK 5 6).
    // Whether it holds a workbook is for Load to find out.
    if (count >= 4 && head[0] == 'P' && head[1] == 'K' &&
        ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6)))
        return FileKind::Ooxml;
    return FileKind::Other;
}

// The document pointers and nodes held here lead into documents that the package keeps, so they
// are of use only as long as the package is.
struct ExistingWorkbook::Impl
{
    std::unique_ptr<Package> package;
    std::string workbookPart;
    pugi::xml_document* workbook = nullptr;
    std::vector<Package::Relationship> workbookRelationships;
    std::unordered_map<std::string, std::size_t> relationshipById; // the first of each id
    // Cells name these by position. Nothing here adds to the list or reorders it, since new texts
    // are written inline, so the positions read at opening stay right.
    std::vector<std::string> sharedStrings;
    std::vector<SheetEntry> sheets;
    // Set by PrepareCell and read by Save; once set it stays set.
    bool formulaRemoved = false;
    std::string error;

    // Returns false so that a bool method can record the reason and leave in one statement;
    // methods with another result call it and then return their own empty value.
    bool Fail(std::string reason)
    {
        error = std::move(reason);
        return false;
    }

    bool Load(const std::filesystem::path& file);
    bool LoadRelationships();
    bool CheckCalculationChains();
    bool LoadSharedStrings();
    bool LoadSheets();
    bool IndexSheet(SheetEntry& sheet);
    const Package::Relationship* RelationshipOf(std::string_view id) const;
    std::string PartOfKind(std::string_view kind) const;

    const SheetEntry* SheetAt(int index) const;
    pugi::xml_node FindCell(int sheet, int row, int column) const;
    pugi::xml_node PrepareCell(int sheet, int row, int column);
    std::string StyleOfNewCell(const SheetEntry& sheet, const RowEntry& row, int column) const;
    bool ValidSheetName(const std::wstring& name);
    int AddRedFillStyle();
    bool SelectOnly(int sheet);
    void UpdateDimensions();
    bool DropCalculationChain();
};

bool ExistingWorkbook::Impl::Load(const std::filesystem::path& file)
{
    switch (DetectFileKind(file)) {
    case FileKind::BinaryXls:
        return Fail("the file is a binary Excel 97-2003 workbook, which cannot be read; save it as .xlsx");
    case FileKind::Other:
        return Fail("the file is not an Excel workbook");
    case FileKind::Ooxml:
        break;
    }
    package = Package::Open(file, error);
    if (!package)
        return false;
    // The empty part name asks for the relationships of the package itself, which lead to the
    // workbook.
    std::vector<Package::Relationship> root;
    if (!package->Relationships("", root, error))
        return false;
    for (const Package::Relationship& relationship : root) {
        // The first relationship of this kind whose target exists wins. The workbook's path is not
        // assumed, as a package may place it anywhere.
        if (IsType(relationship.type, "officeDocument") && package->Has(relationship.target)) {
            workbookPart = relationship.target;
            break;
        }
    }
    if (workbookPart.empty())
        return Fail("the package holds no workbook");
    workbook = package->Xml(workbookPart, error);
    if (!workbook || !LoadRelationships())
        return false;
    if (Xml::LocalName(workbook->document_element()) != "workbook")
        return Fail("the package holds no workbook");
    // The shared strings must be loaded before the sheets, because IndexSheet checks every
    // shared-string cell against their number.
    return CheckCalculationChains() && LoadSharedStrings() && LoadSheets();
}

// Must run again after each change to the workbook's relationships, or RelationshipOf and
// PartOfKind would answer from the old list.
bool ExistingWorkbook::Impl::LoadRelationships()
{
    if (!package->Relationships(workbookPart, workbookRelationships, error))
        return false;
    // The index holds positions in the list just read, so the old positions have to go. emplace
    // then leaves an id that is already there alone.
    relationshipById.clear();
    for (std::size_t i = 0; i < workbookRelationships.size(); ++i)
        relationshipById.emplace(workbookRelationships[i].id, i);
    return true;
}

// Save drops the calculation chain; a relationship of that kind aimed at
// another part (a worksheet, the workbook) would drop that part with it.
bool ExistingWorkbook::Impl::CheckCalculationChains()
{
    for (const Package::Relationship& relationship : workbookRelationships) {
        // A chain whose part is absent needs no check: PartOfKind passes over such a target too,
        // so it would never be removed.
        if (!IsType(relationship.type, "calcChain") || relationship.target.empty() ||
            !package->Has(relationship.target))
            continue;
        // The detail goes to a local text, because an unreadable part and one with the wrong root
        // are reported with the same message.
        std::string reason;
        const pugi::xml_document* chain = package->Xml(relationship.target, reason);
        if (!chain || Xml::LocalName(chain->document_element()) != "calcChain")
            return Fail("the calculation chain " + relationship.target + " is not a calculation chain");
    }
    return true;
}

// The pointer leads into workbookRelationships, so it must not be kept across a call of
// LoadRelationships. An unknown id gives null.
const Package::Relationship* ExistingWorkbook::Impl::RelationshipOf(std::string_view id) const
{
    const auto found = relationshipById.find(std::string(id));
    return found == relationshipById.end() ? nullptr : &workbookRelationships[found->second];
}

// The first existing part of the kind, or an empty string, which the callers take to mean that the
// workbook has none.
std::string ExistingWorkbook::Impl::PartOfKind(std::string_view kind) const
{
    for (const Package::Relationship& relationship : workbookRelationships) {
        if (IsType(relationship.type, kind) && !relationship.target.empty() && package->Has(relationship.target))
            return relationship.target;
    }
    return {};
}

bool ExistingWorkbook::Impl::LoadSharedStrings()
{
    const std::string part = PartOfKind("sharedStrings");
    // A workbook without this part is valid; a cell that still names a shared string then fails in
    // IndexSheet, since the list is empty.
    if (part.empty())
        return true;
    pugi::xml_document* document = package->Xml(part, error);
    if (!document)
        return false;
    // Every si counts, even one with no text, because its position is its index. Other children
    // are skipped so that they do not shift the positions.
    for (pugi::xml_node item = document->document_element().first_child(); item; item = item.next_sibling()) {
        if (item.type() == pugi::node_element && Xml::LocalName(item) == "si")
            sharedStrings.push_back(ItemText(item));
    }
    return true;
}

bool ExistingWorkbook::Impl::LoadSheets()
{
    const pugi::xml_node list = Xml::Child(workbook->document_element(), "sheets");
    const auto isSheet = [](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && Xml::LocalName(node) == "sheet";
    };
    // Counting first refuses an overlong list before any worksheet is parsed, and gives the number
    // of entries to reserve.
    std::size_t count = 0;
    for (pugi::xml_node element = list.first_child(); element; element = element.next_sibling())
        count += isSheet(element);
    if (count > kMostSheets)
        return Fail("the workbook lists more than 10,000 sheets");
    sheets.reserve(count);
    // A part indexed twice would be patched through two indexes that do not
    // know of each other's rows.
    std::unordered_set<std::string> parts;
    for (pugi::xml_node element = list.first_child(); element; element = element.next_sibling()) {
        if (!isSheet(element))
            continue;
        SheetEntry sheet;
        sheet.name = FromUtf8(element.attribute("name").value());
        sheet.element = element;
        // The sheet's r:id leads through the workbook's relationships to its part. If the
        // relationship is missing, of another kind or without a target in the package, the part
        // stays empty and the sheet is only listed.
        const Package::Relationship* relationship = RelationshipOf(RelationshipId(element).value());
        if (relationship && IsType(relationship->type, "worksheet") && !relationship->target.empty() &&
            package->Has(relationship->target))
            sheet.part = relationship->target;
        // The names are compared folded, because part names that differ only in case mean the same
        // part.
        if (!sheet.part.empty() && !parts.insert(FoldedName(sheet.part)).second)
            return Fail("two sheets of the workbook are the one part " + sheet.part);
        // The entry is stored before it is indexed, so that IndexSheet fills the one in the list.
        // Sheets without a part are stored as well.
        sheets.push_back(std::move(sheet));
        if (!sheets.back().part.empty() && !IndexSheet(sheets.back()))
            return false;
    }
    return true;
}

// Builds the maps of one worksheet and refuses whatever would make them ambiguous: repeated rows
// or cells, positions beyond the sheet, and cells that claim another row. LoadSheets uses it for
// the sheets in the file, AppendSheet for a new one.
bool ExistingWorkbook::Impl::IndexSheet(SheetEntry& sheet)
{
    sheet.xml = package->Xml(sheet.part, error);
    if (!sheet.xml)
        return false;
    const pugi::xml_node root = sheet.xml->document_element();
    if (Xml::LocalName(root) != "worksheet")
        return Fail("the part " + sheet.part + " is not a worksheet");
    sheet.rows.clear();
    sheet.columns.clear();
    for (pugi::xml_node column = Xml::Child(Xml::Child(root, "cols"), "col"); column;
         column = column.next_sibling()) {
        const std::optional<int> first = ParseIndex(column.attribute("min").value());
        const std::optional<int> last = ParseIndex(column.attribute("max").value());
        // Only columns that name a style matter here, as the list serves just to style new cells.
        // The bounds turn from counting from 1 to counting from 0.
        if (first && last && *first >= 1 && *first <= *last && column.attribute("style"))
            sheet.columns.push_back({*first - 1, *last - 1, column.attribute("style").value()});
    }
    // Without a sheetData the node is empty, the loop below finds no rows, and PrepareCell later
    // refuses to set cells in this sheet.
    sheet.data = Xml::Child(root, "sheetData");
    int nextRow = 0;
    for (pugi::xml_node rowNode = sheet.data.first_child(); rowNode; rowNode = rowNode.next_sibling()) {
        if (rowNode.type() != pugi::node_element || Xml::LocalName(rowNode) != "row")
            continue;
        const pugi::xml_attribute number = rowNode.attribute("r");
        // The row number is optional in the format: a row without one follows the row before it,
        // so after row 5 comes row 6. A number that is present but malformed is an error.
        const std::optional<int> row = number ? ParseRowNumber(number.value()) : std::optional<int>(nextRow);
        // ParseRowNumber keeps to the sheet's bounds, so the second test concerns a row whose
        // number was implied.
        if (!row || *row > kLastRow)
            return Fail("a row of " + sheet.part + " lies beyond the sheet");
        // The lookup makes an empty entry for a new row; a node already in it means that the row
        // came before.
        RowEntry& entry = sheet.rows[*row];
        if (entry.node)
            return Fail("the row " + std::to_string(*row + 1) + " of " + sheet.part + " repeats");
        entry.node = rowNode;
        int nextColumn = 0;
        for (pugi::xml_node cell = rowNode.first_child(); cell; cell = cell.next_sibling()) {
            if (cell.type() != pugi::node_element || Xml::LocalName(cell) != "c")
                continue;
            // A cell without a reference follows the one before it: after C5 the next is D5. The
            // first cell of a row is in column A.
            CellPosition position{*row, nextColumn};
            if (const pugi::xml_attribute reference = cell.attribute("r")) {
                const std::optional<CellPosition> parsed = ParseCellReference(reference.value());
                // A reference to another row is refused, because the cell would be indexed in one
                // row while its node stands in another.
                if (!parsed || parsed->row != *row)
                    return Fail("the cell " + std::string(reference.value()) + " of " + sheet.part +
                                " lies beyond the sheet or outside its row");
                position = *parsed;
            }
            if (position.column > kLastColumn)
                return Fail("a cell of " + sheet.part + " lies beyond the sheet");
            // emplace reports a column that is already taken, so a second cell at the same place
            // is never silently lost.
            if (!entry.cells.emplace(position.column, cell).second)
                return Fail("the cell " + CellReference(position.row, position.column) + " of " + sheet.part +
                            " repeats");
            // Checking the index at opening means that a bad one fails here, not in a later
            // ReadText. A shared-string cell without a value fails as well.
            if (std::string_view(cell.attribute("t").value()) == "s") {
                const std::optional<int> index = ParseIndex(Xml::Child(cell, "v").text().get());
                if (!index || static_cast<std::size_t>(*index) >= sharedStrings.size())
                    return Fail("the cell " + CellReference(position.row, position.column) + " of " + sheet.part +
                                " names a shared string that does not exist");
            }
            nextColumn = position.column + 1;
        }
        nextRow = *row + 1;
    }
    return true;
}

// Null for an index outside the list, so the reading methods can answer a wrong sheet number with
// an empty result.
const SheetEntry* ExistingWorkbook::Impl::SheetAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(sheets.size()))
        return nullptr;
    return &sheets[index];
}

// Only looks up and never adds an entry, unlike PrepareCell. A missing sheet, row or cell gives an
// empty node.
pugi::xml_node ExistingWorkbook::Impl::FindCell(int sheet, int row, int column) const
{
    const SheetEntry* entry = SheetAt(sheet);
    if (!entry)
        return {};
    const auto foundRow = entry->rows.find(row);
    if (foundRow == entry->rows.end())
        return {};
    const auto foundCell = foundRow->second.cells.find(column);
    return foundCell == foundRow->second.cells.end() ? pugi::xml_node() : foundCell->second;
}

// An empty cell shows the format of its row or column, but a cell element counts with its own
// style only, so a new one must take that style over. The row comes before the columns, and counts
// only when customFormat is true; an empty result means the default style.
std::string ExistingWorkbook::Impl::StyleOfNewCell(const SheetEntry& sheet, const RowEntry& row, int column) const
{
    if (Xml::IsTrue(row.node.attribute("customFormat")) && row.node.attribute("s"))
        return row.node.attribute("s").value();
    for (const ColumnStyle& style : sheet.columns) {
        if (column >= style.first && column <= style.last)
            return style.style;
    }
    return {};
}

// The cell, made when missing, emptied of its value and formula; its style
// stays. Empty, with the reason in error, when it cannot be set.
pugi::xml_node ExistingWorkbook::Impl::PrepareCell(int sheetIndex, int row, int column)
{
    if (sheetIndex < 0 || sheetIndex >= static_cast<int>(sheets.size())) {
        Fail("the workbook has no sheet " + std::to_string(sheetIndex));
        return {};
    }
    SheetEntry& sheet = sheets[sheetIndex];
    // This covers sheets without a worksheet part and worksheets that lack a sheetData to put rows
    // in.
    if (!sheet.xml || !sheet.data) {
        Fail("the sheet " + std::to_string(sheetIndex) + " holds no cells that can be set");
        return {};
    }
    // Has to come before the lookup below, which would otherwise add an entry for a row that
    // cannot exist.
    if (row < 0 || row > kLastRow || column < 0 || column > kLastColumn) {
        Fail("the cell lies outside the sheet");
        return {};
    }
    RowEntry& entry = sheet.rows[row];
    if (!entry.node) {
        // Rows must stand in ascending order in the file, so a new row 3 between rows 1 and 5 goes
        // before 5. upper_bound passes over the entry just made, whose node is still empty.
        const auto next = sheet.rows.upper_bound(row);
        const std::string name = Xml::NameLike(sheet.data, "row");
        entry.node = next != sheet.rows.end() ? sheet.data.insert_child_before(name.c_str(), next->second.node)
                                              : sheet.data.append_child(name.c_str());
        entry.node.append_attribute("r").set_value(std::to_string(row + 1).c_str());
    }
    pugi::xml_node cell;
    if (const auto found = entry.cells.find(column); found != entry.cells.end()) {
        cell = found->second;
        const pugi::xml_node formula = Xml::Child(cell, "f");
        // The cell with the ref attribute holds the text of a shared formula, and the other cells
        // of the group refer to it. Emptying it would leave them without a formula, so the call is
        // refused before anything is changed.
        if (formula && std::string_view(formula.attribute("t").value()) == "shared" && formula.attribute("ref")) {
            Fail("the cell " + CellReference(row, column) + " holds a formula that other cells share");
            return {};
        }
        // Remembered for Save, because the calculation chain may still list this cell.
        formulaRemoved = formulaRemoved || formula;
        while (pugi::xml_node child = cell.first_child())
            cell.remove_child(child);
        // These describe the old value. A t of "s" left behind, for instance, would make a new
        // number 3 read as the shared string at index 3; cm and vm point to metadata of the old
        // content.
        for (const char* attribute : {"t", "cm", "vm"})
            cell.remove_attribute(attribute);
    } else {
        const std::string style = StyleOfNewCell(sheet, entry, column);
        // Cells stand in ascending order of column within the row, so the next higher one marks
        // the place.
        const auto next = entry.cells.upper_bound(column);
        const std::string name = Xml::NameLike(sheet.data, "c");
        if (next != entry.cells.end()) {
            cell = entry.node.insert_child_before(name.c_str(), next->second);
        } else if (pugi::xml_node extension = Xml::Child(entry.node, "extLst")) {
            // A row's extLst must stay behind its cells, so the last cell goes before it and not
            // at the end.
            cell = entry.node.insert_child_before(name.c_str(), extension);
        } else {
            cell = entry.node.append_child(name.c_str());
        }
        cell.append_attribute("r").set_value(CellReference(row, column).c_str());
        if (!style.empty())
            cell.append_attribute("s").set_value(style.c_str());
        // Without this entry the next call for the same place would add a second cell with the
        // same reference.
        entry.cells.emplace(column, cell);
    }
    package->Changed(sheet.part);
    return cell;
}

// Checks a new name against Excel's rules and the names in use. The length is counted in UTF-16
// units, so a character outside the basic plane counts as two.
bool ExistingWorkbook::Impl::ValidSheetName(const std::wstring& name)
{
    const std::size_t length = Utf16Length(name);
    if (length == 0 || length > 31)
        return Fail("a sheet name has 1 to 31 characters");
    for (const wchar_t c : name) {
        if (!IsSheetNameCharacter(c))
            return Fail("a sheet name holds none of []:*?/\\");
    }
    // front and back need a name that is not empty, which the length check above ensures.
    if (name.front() == L'\'' || name.back() == L'\'')
        return Fail("a sheet name neither begins nor ends with an apostrophe");
    // Excel takes names that differ only in case as equal, so "Data" clashes with "DATA". Sheets
    // without a worksheet part are compared too, since their names are taken as well.
    const QString folded = QString::fromStdWString(name).toCaseFolded();
    for (const SheetEntry& sheet : sheets) {
        if (QString::fromStdWString(sheet.name).toCaseFolded() == folded)
            return Fail("the workbook has a sheet of that name");
    }
    return true;
}

// Adds a solid red fill and a cell style that uses it; the style's index, or
// -1 when the workbook's styles cannot take it.
int ExistingWorkbook::Impl::AddRedFillStyle()
{
    std::string part = PartOfKind("styles");
    pugi::xml_document* styles = nullptr;
    // A workbook may have no styles at all. It then gets the minimal sheet, with the content type
    // and relationship that make it part of the workbook.
    if (part.empty()) {
        part = package->FreePartName("xl/styles", ".xml");
        styles = package->AddXml(part, kStyleSheet);
        if (!package->SetContentType(part, kStylesType, error) ||
            package->AddRelationship(workbookPart, TypeOf("styles"), part, error).empty())
            return -1;
        // Lets PartOfKind find the new part, so that a later call extends it instead of adding
        // another.
        LoadRelationships();
    } else {
        styles = package->Xml(part, error);
    }
    if (!styles)
        return -1;
    const pugi::xml_node root = styles->document_element();
    pugi::xml_node fills = Xml::Child(root, "fills");
    pugi::xml_node formats = Xml::Child(root, "cellXfs");
    if (!fills || !formats) {
        Fail("the workbook's styles have no fills or cell formats");
        return -1;
    }
    // The elements are counted instead of reading the count attribute, because an index is a
    // position in the list and the attribute may be absent or wrong.
    auto countOf = [](const pugi::xml_node& list, std::string_view name) {
        int count = 0;
        for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling())
            count += child.type() == pugi::node_element && Xml::LocalName(child) == name;
        return count;
    };
    // The new fill goes to the end, so the number of fills so far is its index: two fills give
    // index 2, and the count becomes 3. The style's index is found in the same way.
    const int fillId = countOf(fills, "fill");
    pugi::xml_node fill = fills.append_child(Xml::NameLike(fills, "fill").c_str());
    pugi::xml_node pattern = fill.append_child(Xml::NameLike(fills, "patternFill").c_str());
    pattern.append_attribute("patternType").set_value("solid");
    // In a solid pattern the foreground colour is the one that covers the cell. The value is in
    // ARGB order: opaque, full red, no green and no blue.
    pattern.append_child(Xml::NameLike(fills, "fgColor").c_str()).append_attribute("rgb").set_value("FFFF0000");
    pattern.append_child(Xml::NameLike(fills, "bgColor").c_str()).append_attribute("indexed").set_value("64");
    (fills.attribute("count") ? fills.attribute("count") : fills.append_attribute("count")).set_value(fillId + 1);

    const int styleId = countOf(formats, "xf");
    pugi::xml_node format = formats.append_child(Xml::NameLike(formats, "xf").c_str());
    format.append_attribute("numFmtId").set_value(0);
    format.append_attribute("fontId").set_value(0);
    // Ties the cell format to the fill just added; the other ids name the first entry of their
    // lists, which gives the cell the default look apart from its fill.
    format.append_attribute("fillId").set_value(fillId);
    format.append_attribute("borderId").set_value(0);
    format.append_attribute("xfId").set_value(0);
    format.append_attribute("applyFill").set_value(1);
    (formats.attribute("count") ? formats.attribute("count") : formats.append_attribute("count"))
        .set_value(styleId + 1);
    package->Changed(part);
    return styleId;
}

// Makes the sheet the one the workbook opens at and unselects every other.
bool ExistingWorkbook::Impl::SelectOnly(int index)
{
    pugi::xml_node root = workbook->document_element();
    pugi::xml_node views = Xml::Child(root, "bookViews");
    // The views are optional. The schema wants them before the list of sheets, so a new bookViews
    // goes in front of it.
    if (!views) {
        const std::string name = Xml::NameLike(root, "bookViews");
        const pugi::xml_node list = Xml::Child(root, "sheets");
        views = list ? root.insert_child_before(name.c_str(), list) : root.append_child(name.c_str());
    }
    // Only the first window of the workbook is changed. activeTab counts from 0 over all listed
    // sheets, including those without a worksheet.
    pugi::xml_node view = Xml::Child(views, "workbookView");
    if (!view)
        view = views.append_child(Xml::NameLike(views, "workbookView").c_str());
    (view.attribute("activeTab") ? view.attribute("activeTab") : view.append_attribute("activeTab")).set_value(index);
    package->Changed(workbookPart);
    // Several selected sheets form a group in Excel, and what is typed into one is entered in all
    // of them, so just one may keep the mark.
    for (int other = 0; other < static_cast<int>(sheets.size()); ++other) {
        SheetEntry& sheet = sheets[other];
        if (other == index || !sheet.xml)
            continue;
        const pugi::xml_node list = Xml::Child(sheet.xml->document_element(), "sheetViews");
        // A worksheet can have a view for each window of the workbook, and every one may carry the
        // mark.
        for (pugi::xml_node sheetView = list.first_child(); sheetView; sheetView = sheetView.next_sibling()) {
            if (Xml::LocalName(sheetView) == "sheetView" && sheetView.attribute("tabSelected")) {
                sheetView.remove_attribute("tabSelected");
                package->Changed(sheet.part);
            }
        }
    }
    return true;
}

// Brings the stated range of cells in line with the index, where new cells are already entered.
// The element is optional, so a sheet without one stays without.
void ExistingWorkbook::Impl::UpdateDimensions()
{
    for (SheetEntry& sheet : sheets) {
        if (!sheet.xml)
            continue;
        pugi::xml_node dimension = Xml::Child(sheet.xml->document_element(), "dimension");
        if (!dimension)
            continue;
        // Starts beyond the last column so that the first row with cells replaces it.
        int firstColumn = kLastColumn + 1;
        int lastColumn = -1;
        int firstRow = -1;
        int lastRow = -1;
        // The map goes through the rows in ascending order: the first row with cells fixes the
        // top, and the last one seen is the bottom. Cells at B2 and D5 give "B2:D5".
        for (const auto& [row, entry] : sheet.rows) {
            if (entry.cells.empty())
                continue;
            firstRow = firstRow < 0 ? row : firstRow;
            lastRow = row;
            firstColumn = std::min(firstColumn, entry.cells.begin()->first);
            lastColumn = std::max(lastColumn, entry.cells.rbegin()->first);
        }
        const std::string reference = firstRow < 0 ? "A1"
                                                   : CellReference(firstRow, firstColumn) + ":" +
                                                         CellReference(lastRow, lastColumn);
        // A part is marked as changed only when its text really differs, so a sheet whose range
        // was right is not marked here.
        if (reference != dimension.attribute("ref").value()) {
            (dimension.attribute("ref") ? dimension.attribute("ref") : dimension.append_attribute("ref"))
                .set_value(reference.c_str());
            package->Changed(sheet.part);
        }
    }
}

// Excel's list of formula cells must not name a cell whose formula is gone;
// it is rebuilt when missing. What this changes (a calculation chain, the
// relationships part, the content types) is never a worksheet or the
// workbook, as Open made sure, so the sheet index stays valid.
bool ExistingWorkbook::Impl::DropCalculationChain()
{
    // Each round removes one chain with its relationships and content type, then reads the
    // relationships again, so that the next search sees the current list. It ends when no chain is
    // left.
    for (std::string part = PartOfKind("calcChain"); !part.empty(); part = PartOfKind("calcChain")) {
        package->Remove(part);
        if (!package->RemoveRelationshipsTo(workbookPart, part, error) || !package->RemoveContentType(part, error) ||
            !LoadRelationships())
            return false;
    }
    return true;
}

ExistingWorkbook::ExistingWorkbook(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl to destroy it.
ExistingWorkbook::~ExistingWorkbook() = default;

std::unique_ptr<ExistingWorkbook> ExistingWorkbook::Open(const std::filesystem::path& file, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    bool loaded = false;
    // Parsing and indexing a large workbook can use up the memory; that becomes an ordinary
    // failure with a reason. Other exceptions pass through to the caller.
    try {
        loaded = impl->Load(file);
    } catch (const std::bad_alloc&) {
        impl->error = "there is not enough memory to read the workbook";
    }
    // The reason is copied out because the Impl that holds it goes away on return.
    if (!loaded) {
        error = impl->error;
        return nullptr;
    }
    return std::unique_ptr<ExistingWorkbook>(new ExistingWorkbook(std::move(impl)));
}

// Counts every listed sheet, also one without a worksheet, so the numbers below this are the valid
// sheet indexes.
int ExistingWorkbook::SheetCount() const
{
    return static_cast<int>(m_impl->sheets.size());
}

std::wstring ExistingWorkbook::SheetName(int sheet) const
{
    const SheetEntry* entry = m_impl->SheetAt(sheet);
    return entry ? entry->name : std::wstring();
}

// The first row and column are included and the last ones are not: cells at B2 and D5 give rows 1
// to 5 and columns 1 to 4. A cell that holds only a style counts as used. Without cells the
// default range is returned.
UsedRange ExistingWorkbook::GetUsedRange(int sheet) const
{
    const SheetEntry* entry = m_impl->SheetAt(sheet);
    UsedRange range;
    if (!entry)
        return range;
    bool any = false;
    for (const auto& [row, cells] : entry->rows) {
        if (cells.cells.empty())
            continue;
        const int first = cells.cells.begin()->first;
        const int last = cells.cells.rbegin()->first + 1;
        if (!any) {
            // The first row with cells sets the whole range; later rows can only extend it
            // downwards and to the sides.
            range = {row, row + 1, first, last};
            any = true;
            continue;
        }
        range.lastRow = row + 1;
        range.firstColumn = std::min(range.firstColumn, first);
        range.lastColumn = std::max(range.lastColumn, last);
    }
    return range;
}

// Gives stored texts only. Numbers, booleans and the text results of formulas have other types and
// read as empty, just like a missing cell.
std::wstring ExistingWorkbook::ReadText(int sheet, int row, int column) const
{
    const pugi::xml_node cell = m_impl->FindCell(sheet, row, column);
    if (!cell)
        return {};
    const std::string_view type = cell.attribute("t").value();
    if (type == "s") {
        const std::optional<int> index = ParseIndex(Xml::Child(cell, "v").text().get());
        if (!index || static_cast<std::size_t>(*index) >= m_impl->sharedStrings.size())
            return {};
        return FromUtf8(m_impl->sharedStrings[*index]);
    }
    if (type == "inlineStr")
        return FromUtf8(ItemText(Xml::Child(cell, "is")));
    return {};
}

// The cells come out row by row and from left to right, as the maps are ordered. A text cell with
// an empty text is listed too, which tells it apart from a cell without text.
std::vector<StoredText> ExistingWorkbook::TextCells(int sheet) const
{
    std::vector<StoredText> cells;
    const SheetEntry* entry = m_impl->SheetAt(sheet);
    if (!entry)
        return cells;
    for (const auto& [row, cellsOfRow] : entry->rows) {
        for (const auto& [column, cell] : cellsOfRow.cells) {
            const std::string_view type = cell.attribute("t").value();
            if (type == "s" || type == "inlineStr")
                cells.push_back({row, column, ReadText(sheet, row, column)});
        }
    }
    return cells;
}

bool ExistingWorkbook::SetText(int sheet, int row, int column, const std::wstring& text)
{
    // Both checks come before PrepareCell, which empties the cell, so a refused text leaves the
    // old content in place.
    if (Utf16Length(text) > kLongestCellText)
        return m_impl->Fail("a cell holds at most 32,767 characters");
    const std::optional<std::string> utf8 = ToUtf8(text);
    if (!utf8)
        return m_impl->Fail("the text is not valid Unicode");
    pugi::xml_node cell = m_impl->PrepareCell(sheet, row, column);
    if (!cell)
        return false;
    // Written inline rather than as a shared string, so that the shared list and the indexes other
    // cells hold into it stay as they are.
    cell.append_attribute("t").set_value("inlineStr");
    pugi::xml_node item = cell.append_child(Xml::NameLike(cell, "is").c_str());
    pugi::xml_node node = item.append_child(Xml::NameLike(cell, "t").c_str());
    const std::string escaped = EscapeControlCharacters(*utf8);
    // Without this mark a reader may drop spaces at either end of the text, or normalize its line
    // breaks.
    if (!escaped.empty() && (std::isspace(static_cast<unsigned char>(escaped.front())) ||
                             std::isspace(static_cast<unsigned char>(escaped.back())) ||
                             escaped.find('\n') != std::string::npos))
        node.append_attribute("xml:space").set_value("preserve");
    node.text().set(escaped.c_str());
    return true;
}

bool ExistingWorkbook::SetNumber(int sheet, int row, int column, double value)
{
    // A cell has no notation for NaN or an infinity. Refusing them first keeps the old value.
    if (!std::isfinite(value))
        return m_impl->Fail("the number is not finite");
    pugi::xml_node cell = m_impl->PrepareCell(sheet, row, column);
    if (!cell)
        return false;
    // No type is written: PrepareCell has removed the old one, and a cell without a type is a
    // number.
    cell.append_child(Xml::NameLike(cell, "v").c_str()).text().set(NumberText(value).c_str());
    return true;
}

// Leaves a text cell whose text is empty. It reads like a missing cell in ReadText, but TextCells
// still lists it.
bool ExistingWorkbook::SetEmptyText(int sheet, int row, int column)
{
    pugi::xml_node cell = m_impl->PrepareCell(sheet, row, column);
    if (!cell)
        return false;
    cell.append_attribute("t").set_value("inlineStr");
    cell.append_child(Xml::NameLike(cell, "is").c_str()).append_child(Xml::NameLike(cell, "t").c_str());
    return true;
}

bool ExistingWorkbook::AnchorPicture(int sheetIndex, int row, int column, const Picture& picture)
{
    Impl& impl = *m_impl;
    if (sheetIndex < 0 || sheetIndex >= SheetCount() || !impl.sheets[sheetIndex].xml)
        return impl.Fail("the workbook has no worksheet " + std::to_string(sheetIndex));
    if (row < 0 || row > kLastRow || column < 0 || column > kLastColumn)
        return impl.Fail("the cell lies outside the sheet");
    if (picture.png.empty() || picture.width == 0 || picture.height == 0)
        return impl.Fail("no picture");
    SheetEntry& sheet = impl.sheets[sheetIndex];
    Package& package = *impl.package;
    pugi::xml_node root = sheet.xml->document_element();

    std::string drawingPart;
    pugi::xml_document* drawing = nullptr;
    std::optional<int> newId = 1; // the first picture of a new drawing
    // A worksheet has at most one drawing element, so a further picture must join the existing
    // drawing. Its id is resolved in the relationships of the sheet, not in those of the workbook.
    if (const pugi::xml_node element = Xml::Child(root, "drawing")) {
        std::vector<Package::Relationship> relationships;
        if (!package.Relationships(sheet.part, relationships, impl.error))
            return false;
        const std::string id = RelationshipId(element).value();
        for (const Package::Relationship& relationship : relationships) {
            if (relationship.id == id && !relationship.target.empty() && package.Has(relationship.target))
                drawingPart = relationship.target;
        }
        if (drawingPart.empty())
            return impl.Fail("the sheet's drawing lies outside the package");
        drawing = package.Xml(drawingPart, impl.error);
        if (!drawing)
            return false;
        if (Xml::LocalName(drawing->document_element()) != "wsDr")
            return impl.Fail("the sheet's drawing is not a drawing");
        // The query finds the ids at any depth, also inside groups of shapes, and local-name makes
        // it independent of the prefix in use. An id has to be unique within the drawing.
        newId = NextId(drawing->select_nodes("//*[local-name()='cNvPr']"), "id");
        if (!newId)
            return impl.Fail("the sheet's drawing has no picture id left");
    } else {
        drawingPart = package.FreePartName("xl/drawings/drawing", ".xml");
        drawing = package.AddXml(drawingPart, kDrawing);
        const std::string id = package.AddRelationship(sheet.part, TypeOf("drawing"), drawingPart, impl.error);
        if (!drawing || id.empty() || !package.SetContentType(drawingPart, kDrawingType, impl.error))
            return false;
        const std::string name = Xml::NameLike(root, "drawing");
        pugi::xml_node before;
        // The children of a worksheet have a fixed order. The first child that belongs behind the
        // drawing marks the place; without one, the end is right.
        for (pugi::xml_node child = root.first_child(); child && !before; child = child.next_sibling()) {
            for (const char* later : kAfterDrawing) {
                if (Xml::LocalName(child) == later) {
                    before = child;
                    break;
                }
            }
        }
        pugi::xml_node reference = before ? root.insert_child_before(name.c_str(), before)
                                          : root.append_child(name.c_str());
        // Declaring the prefix on the element itself makes r:id valid whatever prefixes the
        // worksheet's root declares.
        reference.append_attribute("xmlns:r").set_value(Xml::kRelationshipsNamespace);
        reference.append_attribute("r:id").set_value(id.c_str());
        package.Changed(sheet.part);
    }

    const std::string mediaPart = package.FreePartName("xl/media/image", ".png");
    package.AddBinary(mediaPart, std::string(picture.png.begin(), picture.png.end()));
    // The relationship belongs to the drawing part, because that is where the r:embed of the
    // anchor is looked up.
    const std::string imageId = package.AddRelationship(drawingPart, TypeOf("image"), mediaPart, impl.error);
    if (imageId.empty() || !package.EnsureDefaultContentType("png", "image/png", impl.error))
        return false;

    const std::string id = std::to_string(*newId);
    // Widened to 64 bits before the multiplication, so that a large pixel size does not overflow.
    const std::string cx = std::to_string(int64_t(picture.width) * kEmuPerPixel);
    const std::string cy = std::to_string(int64_t(picture.height) * kEmuPerPixel);
    // The anchor fixes the upper left corner to the cell and gives the size itself, so changing
    // the cell's size does not stretch the picture. Unlike cell references, the drawing counts
    // rows and columns from 0, so both go in unchanged. The fragment declares its own prefixes and
    // does not depend on those of an existing drawing.
    const std::string anchor =
        "<xdr:oneCellAnchor xmlns:xdr=\"" + std::string(Xml::kDrawingNamespace) + "\" xmlns:a=\"" +
        Xml::kDrawingMainNamespace + "\" xmlns:r=\"" + Xml::kRelationshipsNamespace + "\">" +
        "<xdr:from><xdr:col>" + std::to_string(column) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
        std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>" + "<xdr:ext cx=\"" + cx +
        "\" cy=\"" + cy + "\"/>" + "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + id + "\" name=\"Picture " + id +
        "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>" +
        "<xdr:blipFill><a:blip r:embed=\"" + imageId + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>" +
        "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>" +
        "<xdr:clientData/></xdr:oneCellAnchor>";
    if (!drawing->document_element().append_buffer(anchor.data(), anchor.size()))
        return impl.Fail("the picture cannot be anchored");
    package.Changed(drawingPart);
    return true;
}

bool ExistingWorkbook::AppendSheet(const std::wstring& name, const std::vector<std::vector<TextCell>>& rows)
{
    Impl& impl = *m_impl;
    if (!impl.ValidSheetName(name))
        return false;
    // Converted in the checking pass and used again when the cells are written, so that a bad text
    // is found before any part is added.
    std::vector<std::vector<std::string>> texts;
    bool anyRed = false;
    for (const auto& row : rows) {
        texts.emplace_back();
        for (const TextCell& cell : row) {
            const std::optional<std::string> utf8 = ToUtf8(cell.text);
            if (!utf8 || Utf16Length(cell.text) > kLongestCellText)
                return impl.Fail("a cell text is not valid Unicode or longer than 32,767 characters");
            texts.back().push_back(EscapeControlCharacters(*utf8));
            anyRed = anyRed || cell.red;
        }
    }
    // Compares counts with the last index plus one: a sheet that uses every row is still accepted.
    if (rows.size() > static_cast<std::size_t>(kLastRow) + 1)
        return impl.Fail("the sheet has more rows than a sheet takes");
    for (const auto& row : rows) {
        if (row.size() > static_cast<std::size_t>(kLastColumn) + 1)
            return impl.Fail("a row has more cells than a sheet takes");
    }
    const std::optional<std::string> utf8Name = ToUtf8(name);
    Package& package = *impl.package;
    // Every check comes first: the package is changed only by a call that succeeds.
    pugi::xml_node list = Xml::Child(impl.workbook->document_element(), "sheets");
    if (!list)
        return impl.Fail("the workbook has no list of sheets");
    if (impl.sheets.size() >= kMostSheets)
        return impl.Fail("a workbook holds at most 10,000 sheets");
    // The id is not the position: sheets with ids 1 and 5 give the new one 6.
    const std::optional<int> sheetId = NextId(list.children(), "sheetId");
    if (!sheetId)
        return impl.Fail("the workbook has no sheet id left");
    // The styles are extended only when some cell is red. The -1 is never written, because only
    // red cells use the index.
    const int red = anyRed ? impl.AddRedFillStyle() : -1;
    if (anyRed && red < 0)
        return false;

    const std::string part = package.FreePartName("xl/worksheets/sheet", ".xml");
    pugi::xml_document* document = package.AddXml(part, kWorksheet);
    const std::string id = package.AddRelationship(impl.workbookPart, TypeOf("worksheet"), part, impl.error);
    if (!document || id.empty() || !package.SetContentType(part, kWorksheetType, impl.error) ||
        !impl.LoadRelationships())
        return false;
    // Plain element names are right here, since the new worksheet declares the spreadsheet
    // namespace as its default.
    pugi::xml_node data = Xml::Child(document->document_element(), "sheetData");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        pugi::xml_node rowNode = data.append_child("row");
        rowNode.append_attribute("r").set_value(static_cast<unsigned>(r + 1));
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const bool isRed = rows[r][c].red;
            // An empty cell without a fill is left out. The explicit references keep the others in
            // place: "a", "" and "b" give A1 and C1.
            if (texts[r][c].empty() && !isRed)
                continue;
            pugi::xml_node cell = rowNode.append_child("c");
            cell.append_attribute("r").set_value(CellReference(static_cast<int>(r), static_cast<int>(c)).c_str());
            if (isRed)
                cell.append_attribute("s").set_value(red);
            // A red cell without text needs only its style.
            if (texts[r][c].empty())
                continue;
            cell.append_attribute("t").set_value("inlineStr");
            pugi::xml_node text = cell.append_child("is").append_child("t");
            if (std::isspace(static_cast<unsigned char>(texts[r][c].front())) ||
                std::isspace(static_cast<unsigned char>(texts[r][c].back())))
                text.append_attribute("xml:space").set_value("preserve");
            text.text().set(texts[r][c].c_str());
        }
    }

    pugi::xml_node element = list.append_child(Xml::NameLike(list, "sheet").c_str());
    element.append_attribute("name").set_value(utf8Name->c_str());
    element.append_attribute("sheetId").set_value(*sheetId);
    std::string prefix;
    // A prefix already bound to the namespace is reused. An empty one will not do, because an
    // attribute without a prefix is in no namespace; in that case r is declared on the element.
    if (!Xml::PrefixOf(list, Xml::kRelationshipsNamespace, prefix) || prefix.empty()) {
        prefix = "r";
        element.append_attribute("xmlns:r").set_value(Xml::kRelationshipsNamespace);
    }
    element.append_attribute((prefix + ":id").c_str()).set_value(id.c_str());
    package.Changed(impl.workbookPart);

    // Indexing the new sheet like the loaded ones makes it readable and editable at once through
    // the other methods.
    SheetEntry sheet;
    sheet.name = name;
    sheet.element = element;
    sheet.part = part;
    impl.sheets.push_back(std::move(sheet));
    if (!impl.IndexSheet(impl.sheets.back()))
        return false;
    return impl.SelectOnly(static_cast<int>(impl.sheets.size()) - 1);
}

bool ExistingWorkbook::Save(const std::filesystem::path& file)
{
    Impl& impl = *m_impl;
    // Has to come before the package is written, because it may still change worksheets.
    impl.UpdateDimensions();
    // The chain stays when no formula was removed, as it then names no cell that lost its formula.
    if (impl.formulaRemoved && !impl.DropCalculationChain())
        return false;
    return impl.package->Save(file, impl.error);
}

// Meaningful after a call that failed; a return value of false or null is what signals the
// failure.
const std::string& ExistingWorkbook::Error() const
{
    return m_impl->error;
}

} // namespace KyExcel
