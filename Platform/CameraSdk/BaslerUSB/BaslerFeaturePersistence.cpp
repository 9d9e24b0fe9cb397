/*
 * Saves a camera's features to a text file and restores them. A line is a name, a tab and a value;
 * a feature that depends on a selector is written once per selector entry, as in
 * Gain[GainSelector=All]. Loading parses and checks the whole file before it sets anything, then
 * sets values in rounds, since one feature can lock another. Working on selected features moves
 * the selectors, so saving puts them back and loading sets them again from their own lines. An
 * optional last pass reads the values back. Errors leave as SdkError.
 */
#include "Platform/CameraSdk/BaslerUSB/BaslerFeaturePersistence.h"

#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

namespace BaslerSdk {

namespace {

// Begins with #, so ParseFile passes over it like any other remark.
constexpr char kHeader[] = "# Camera feature set\n";
// A float read back may differ from the value written by this share of it.
constexpr double kFloatTolerance = 1e-6;

using Value = std::variant<int64_t, double, bool, std::string>;

// One parsed line. Load keeps pointers to these while it works, so the vector that holds them must
// not change during that time.
struct Entry
{
    // Counted from 1, with blank lines and remarks included, so that it agrees with a text editor.
    size_t line = 0;
    std::string name;
    std::string selector; // empty: not selected
    // Meaningful only when selector is not empty.
    std::string selectorEntry;
    NodeType type = NodeType::Integer;
    // Holds the alternative that belongs to type; SetValue and HoldsValue rely on it, as std::get
    // throws on a mismatch.
    Value value;
};

// Marked noreturn so that a function such as ParseValue may end with it instead of a return value.
[[noreturn]] void Malformed(size_t line, const std::string& why)
{
    throw SdkError(ErrorKind::InvalidArgument, "feature file line " + std::to_string(line) + ": " + why);
}

// A command is an action without a value, so it is neither written nor accepted from a file.
bool IsPersisted(NodeType type)
{
    return type != NodeType::Command;
}

// Spelled out as ASCII ranges because std::isalnum follows the locale.
bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Brackets, the equals sign and tabs are excluded, which is what lets ParseFile split a key at
// them without any escaping.
bool IsName(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsNameCharacter);
}

// Keeps a text value on one line and makes it reversible by Unescape. The backslash itself is
// escaped, or a text that really holds a backslash and a t would come back as a tab.
std::string Escape(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        // Without the unsigned type, bytes from 0x80 up could be negative and would pass the test
        // for control characters. As it is, they are written unchanged, so UTF-8 text stays
        // readable.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (byte < 0x20 || byte == 0x7F) {
            escaped += "\\x";
            // The high half comes first: byte 0x1B gives 1 and then B.
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        } else
            escaped += c;
    }
    return escaped;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// For hex digits only, as IsHexDigit accepts them. Setting bit 0x20 turns a capital into a small
// letter: B becomes b, and 'b' - 'a' + 10 is 11.
int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Reverses Escape. A lone backslash at the end, an unknown escape or a broken hex pair gives
// nullopt, so a damaged text is refused rather than guessed at.
std::optional<std::string> Unescape(std::string_view text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            plain += text[i];
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': plain += '\\'; break;
        case 't': plain += '\t'; break;
        case 'n': plain += '\n'; break;
        case 'r': plain += '\r'; break;
        case 'x': {
            // Two digits must follow. In a four-character text \x1B, i is 1 at the x and i + 2 is
            // 3, which still fits; with one digit less it does not.
            if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2]))
                return std::nullopt;
            plain += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            // Skips the two digits; the loop's own step then passes to the next character.
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return plain;
}

// Writes the value in the form ParseValue reads for the same type. A text is the only kind that
// needs escaping, as the others cannot contain a tab or a line break.
std::string FormatValue(const INode& node)
{
    switch (node.GetType()) {
    case NodeType::Integer: return std::to_string(node.GetIntValue());
    case NodeType::Float: return KyText::FormatShortest(node.GetFloatValue());
    case NodeType::Enumeration: return node.GetEntryName();
    case NodeType::Boolean: return node.GetBoolValue() ? "1" : "0";
    case NodeType::String: return Escape(node.GetStringValue());
    case NodeType::Command: break;
    }
    throw SdkError(ErrorKind::InvalidArgument, "feature " + node.GetName() + " holds no value");
}

// Whether the feature goes into a file: it can be read and written now, and
// an enumeration holds one of its entries (a value a file could restore).
bool IsSaved(const INode& node)
{
    // The access mode is tested before GetEntryName below, which has to read the camera. A
    // read-only feature is left out because a load could not set it.
    if (!IsPersisted(node.GetType()) || node.GetAccessMode() != AccessMode::ReadWrite)
        return false;
    if (node.GetType() != NodeType::Enumeration)
        return true;
    const auto entries = node.GetEntryNames();
    return std::find(entries.begin(), entries.end(), node.GetEntryName()) != entries.end();
}

// Restores a selector's entry when a save or load leaves early.
class SelectorRestore
{
public:
    // Reads the current entry, so the object must be made before the selector is first moved.
    SelectorRestore(INode& selector) : m_selector(selector), m_entry(selector.GetEntryName()) {}
    // Runs on a normal return as well as on an exception. A failure is dropped, because throwing
    // while another exception is under way would end the program.
    ~SelectorRestore()
    {
        try {
            m_selector.SetEntryName(m_entry);
        } catch (const SdkError&) {
        }
    }
    // A copy would put the entry back a second time, at a moment nobody expects.
    SelectorRestore(const SelectorRestore&) = delete;
    SelectorRestore& operator=(const SelectorRestore&) = delete;

private:
    INode& m_selector;
    std::string m_entry;
};

// Feature name -> the enumeration selector that chooses it.
std::map<std::string, std::string> SelectorsOf(INodeMap& nodeMap, const std::vector<std::string>& names)
{
    // Used by Save to recognise features that are written with their selector rather than on a
    // plain line.
    std::map<std::string, std::string> selectors;
    for (const std::string& name : names) {
        INode* node = nodeMap.GetNode(name);
        if (!node || node->GetType() != NodeType::Enumeration)
            continue;
        for (const std::string& selected : node->GetSelectedFeatures())
            selectors.emplace(selected, name);
    }
    return selectors;
}

// Writes the selected features for each available entry by stepping the selector through them on
// the live camera. With entries Red and Blue selecting BalanceRatio it adds two lines, the first
// with the key BalanceRatio[BalanceRatioSelector=Red].
void WriteSelectedGroup(INodeMap& nodeMap, INode& selector, std::string& text)
{
    const std::vector<std::string> selected = selector.GetSelectedFeatures();
    SelectorRestore restore(selector);
    for (const std::string& entry : selector.GetEntryNames()) {
        // Moving the selector to an entry that is not available now would fail and end the whole
        // save.
        if (!IsAvailable(selector.GetEntryAccessMode(entry)))
            continue;
        selector.SetEntryName(entry);
        for (const std::string& name : selected) {
            INode* node = nodeMap.GetNode(name);
            // Asked anew after each move, since a feature may be writable under one entry and not
            // under another.
            if (!node || !IsSaved(*node))
                continue;
            text += name + "[" + selector.GetName() + "=" + entry + "]\t" + FormatValue(*node) + "\n";
        }
    }
}

// Turns the text into a value of the node's type, or throws with the line number. Limits are not
// checked here, because they can depend on features the file has yet to set; SetValue checks them
// when the value's turn comes.
Value ParseValue(const INode& node, std::string_view text, size_t line)
{
    switch (node.GetType()) {
    case NodeType::Integer:
        // A space anywhere in the text makes it no number, whatever the parser itself would
        // accept.
        if (const auto value = KyText::ParseInteger(text); value && text.find(' ') == std::string_view::npos)
            return *value;
        break;
    case NodeType::Float:
        if (const auto value = KyText::ParseDouble(text);
            value && std::isfinite(*value) && text.find(' ') == std::string_view::npos)
            return *value;
        break;
    case NodeType::Enumeration: {
        const std::string entry(text);
        // An entry that exists but is not available now is accepted, as another line may make it
        // available. Only an entry the camera does not have is refused.
        if (IsName(entry) && node.GetEntryAccessMode(entry) != AccessMode::NotImplemented)
            return entry;
        Malformed(line, "the camera has no entry " + entry + " of " + node.GetName());
    }
    case NodeType::Boolean:
        // Exactly the two forms FormatValue writes; words such as true are refused.
        if (text == "0" || text == "1")
            return text == "1";
        break;
    case NodeType::String:
        if (auto value = Unescape(text))
            return *value;
        break;
    case NodeType::Command: break;
    }
    Malformed(line, "no value of " + node.GetName());
}

// Every line checked against the camera before anything is set.
std::vector<Entry> ParseFile(const std::string& bytes, INodeMap& nodeMap)
{
    std::vector<Entry> entries;
    size_t start = 0;
    size_t number = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // The last line may lack its line break. start then ends up one past the size, which the
        // loop condition handles.
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        ++number;
        // Accepts files whose lines end in CR LF, as some editors write them.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;

        // Only the first tab separates; a further one would belong to the value.
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            Malformed(number, "no value");
        std::string_view key = line.substr(0, tab);
        Entry entry;
        entry.line = number;
        // For Gain[GainSelector=All], open is 4, equals is 17 and the size is 22. The selector is
        // 17 - 4 - 1 = 12 characters from 5, the entry is 22 - 17 - 2 = 3 characters from 18, and
        // Gain remains as the key.
        if (const size_t open = key.find('['); open != std::string_view::npos) {
            const size_t equals = key.find('=', open);
            if (key.back() != ']' || equals == std::string_view::npos)
                Malformed(number, "a malformed selector");
            entry.selector = std::string(key.substr(open + 1, equals - open - 1));
            entry.selectorEntry = std::string(key.substr(equals + 1, key.size() - equals - 2));
            key = key.substr(0, open);
            if (!IsName(entry.selector) || !IsName(entry.selectorEntry))
                Malformed(number, "a malformed selector");
        }
        entry.name = std::string(key);
        if (!IsName(entry.name))
            Malformed(number, "a malformed feature name");

        const INode* node = nodeMap.GetNode(entry.name);
        // Existence is settled here for the feature, and below for its selector, which is why
        // Select and TrySet use the nodes later without a null test.
        if (!node || !IsPersisted(node->GetType()))
            Malformed(number, "the camera has no feature " + entry.name);
        if (!entry.selector.empty()) {
            const INode* selector = nodeMap.GetNode(entry.selector);
            if (!selector || selector->GetType() != NodeType::Enumeration)
                Malformed(number, "the camera has no selector " + entry.selector);
            const auto selected = selector->GetSelectedFeatures();
            // A pairing the camera does not know would otherwise set the feature under a selector
            // that has no effect on it.
            if (std::find(selected.begin(), selected.end(), entry.name) == selected.end())
                Malformed(number, entry.selector + " does not select " + entry.name);
            if (selector->GetEntryAccessMode(entry.selectorEntry) == AccessMode::NotImplemented)
                Malformed(number, "the camera has no entry " + entry.selectorEntry + " of " + entry.selector);
        }
        entry.type = node->GetType();
        entry.value = ParseValue(*node, line.substr(tab + 1), number);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Sets the value after checking it against the limits or entries that hold at this moment. It
// throws when it does not fit; within TrySet that means another try in the next round.
void SetValue(INode& node, const Value& value)
{
    switch (node.GetType()) {
    case NodeType::Integer: {
        const int64_t v = std::get<int64_t>(value);
        // Both limits are themselves allowed values.
        if (v < node.GetIntMin() || v > node.GetIntMax())
            throw SdkError(ErrorKind::OutOfRange, "value out of the range of " + node.GetName());
        node.SetIntValue(v);
        return;
    }
    case NodeType::Float: {
        const double v = std::get<double>(value);
        if (v < node.GetFloatMin() || v > node.GetFloatMax())
            throw SdkError(ErrorKind::OutOfRange, "value out of the range of " + node.GetName());
        node.SetFloatValue(v);
        return;
    }
    case NodeType::Enumeration: {
        const std::string& entry = std::get<std::string>(value);
        if (!IsAvailable(node.GetEntryAccessMode(entry)))
            throw SdkError(ErrorKind::Access, "entry " + entry + " of " + node.GetName() + " is not available");
        node.SetEntryName(entry);
        return;
    }
    case NodeType::Boolean: node.SetBoolValue(std::get<bool>(value)); return;
    case NodeType::String: node.SetStringValue(std::get<std::string>(value)); return;
    case NodeType::Command: break;
    }
}

// Compares a value read back with the file's. Floats get some room, as a camera may round to its
// own steps; the other types must match exactly.
bool HoldsValue(const INode& node, const Value& value)
{
    switch (node.GetType()) {
    case NodeType::Integer: return node.GetIntValue() == std::get<int64_t>(value);
    case NodeType::Float: {
        const double expected = std::get<double>(value);
        // For an expected 20000 the room is 0.02, so 20000.01 passes and 20000.05 does not. Below
        // 1 the room stays at 0.000001, so that an expected 0 does not demand an exact match.
        return std::abs(node.GetFloatValue() - expected) <= kFloatTolerance * std::max(1.0, std::abs(expected));
    }
    case NodeType::Enumeration: return node.GetEntryName() == std::get<std::string>(value);
    case NodeType::Boolean: return node.GetBoolValue() == std::get<bool>(value);
    case NodeType::String: return node.GetStringValue() == std::get<std::string>(value);
    case NodeType::Command: break;
    }
    return false;
}

// Selects the entry's selector entry; false when the selector cannot be
// written now.
bool Select(INodeMap& nodeMap, const Entry& entry)
{
    // A plain feature needs no selector and is always ready.
    if (entry.selector.empty())
        return true;
    INode& selector = *nodeMap.GetNode(entry.selector);
    if (!IsWritable(selector.GetAccessMode()))
        return false;
    selector.SetEntryName(entry.selectorEntry);
    return true;
}

enum class SetOutcome
{
    Set,
    Blocked, // not writable now: another feature may free it
    // An SdkError came up; its text is kept for the message if the value is never set.
    Failed,
};

// Makes one attempt at a line. The selector is moved first, because access mode, limits and value
// of the feature all refer to the entry selected at the time.
SetOutcome TrySet(INodeMap& nodeMap, const Entry& entry, std::string& error)
{
    try {
        if (!Select(nodeMap, entry))
            return SetOutcome::Blocked;
        INode& node = *nodeMap.GetNode(entry.name);
        if (!IsWritable(node.GetAccessMode()))
            return SetOutcome::Blocked;
        SetValue(node, entry.value);
        return SetOutcome::Set;
    } catch (const SdkError& e) {
        error = e.what();
        return SetOutcome::Failed;
    }
}

// Reads the values set back: those of selected features (which moves their
// selectors) or the others.
void Validate(INodeMap& nodeMap, const std::vector<const Entry*>& set, bool selected)
{
    for (const Entry* entry : set) {
        // Skips the other group: with selected true, an entry without a selector gives true ==
        // true and is passed over.
        if (entry->selector.empty() == selected)
            continue;
        Select(nodeMap, *entry);
        const INode& node = *nodeMap.GetNode(entry->name);
        // A feature that cannot be read now cannot be compared, so it is passed over.
        if (IsReadable(node.GetAccessMode()) && !HoldsValue(node, entry->value))
            throw SdkError(ErrorKind::Runtime, "feature " + entry->name + " did not keep the value of the file");
    }
}

// Selected features moved their selectors; the selectors' own lines win.
void RestoreSelectors(INodeMap& nodeMap, const std::vector<const Entry*>& set)
{
    for (const Entry* entry : set) {
        INode& node = *nodeMap.GetNode(entry->name);
        // Picks out the plain lines whose enumeration really selects something. Others were set
        // already and need no second write.
        if (entry->selector.empty() && entry->type == NodeType::Enumeration && !node.GetSelectedFeatures().empty())
            SetValue(node, entry->value);
    }
}

} // namespace

void CFeaturePersistence::Save(const std::filesystem::path& file, INodeMap& nodeMap)
{
    // Comes before the first look at the features; false stands for saving, as Load passes true.
    nodeMap.BeginFeatureFile(false);
    const std::vector<std::string> names = nodeMap.GetFeatureNames();
    const auto selectors = SelectorsOf(nodeMap, names);
    std::string text = kHeader;
    for (const std::string& name : names) {
        INode* node = nodeMap.GetNode(name);
        if (!node || !IsSaved(*node))
            continue;
        // Written with its selector, once per entry.
        if (const auto found = selectors.find(name); found != selectors.end()) {
            const INode* selector = nodeMap.GetNode(found->second);
            // Left to WriteSelectedGroup. If the selector itself is not saved, it cannot be
            // stepped through, and the feature gets a plain line with the value of the current
            // entry.
            if (selector && IsSaved(*selector))
                continue;
        }
        // The group goes first and has put the selector back when it returns, so the line written
        // next holds the selector's original entry.
        if (node->GetType() == NodeType::Enumeration && !node->GetSelectedFeatures().empty())
            WriteSelectedGroup(nodeMap, *node, text);
        text += name + "\t" + FormatValue(*node) + "\n";
    }
    // Checked before the disk is touched, so an oversized set leaves an existing file as it was.
    // Load would refuse such a file.
    if (text.size() > kLargestFile)
        throw SdkError(ErrorKind::Runtime, "the feature set is too large for a feature file");
    if (!KyFolders::ReplaceFile(file, text))
        throw SdkError(ErrorKind::Runtime, "the feature file cannot be written");
}

// Throws before changing any feature when the file is missing, too large or malformed. Once the
// rounds have begun, an error leaves the values set so far in the camera.
void CFeaturePersistence::Load(const std::filesystem::path& file, INodeMap& nodeMap, bool validate)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        throw SdkError(ErrorKind::Runtime, "no feature file");
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > kLargestFile)
        throw SdkError(ErrorKind::InvalidArgument, "the feature file is too large");
    const std::optional<std::string> bytes = KyFolders::ReadWholeFile(file, kLargestFile);
    // The size is tested again because the file can grow between the first test and the reading.
    if (!bytes || bytes->size() > kLargestFile)
        throw SdkError(ErrorKind::Runtime, "the feature file cannot be read");
    const std::vector<Entry> entries = ParseFile(*bytes, nodeMap);

    nodeMap.BeginFeatureFile(true);
    std::vector<const Entry*> pending;
    // Pointers into entries, which is const and so keeps its elements in place.
    for (const Entry& entry : entries)
        pending.push_back(&entry);
    std::vector<const Entry*> set;
    std::map<const Entry*, std::string> failures;
    // Each round sets what it can; one that sets nothing ends the rounds.
    bool progress = true;
    // Suppose ExposureTime stands before ExposureAuto=Off and the automatic is on. Round one finds
    // the time blocked and sets the automatic; round two sets the time. Each round that goes on
    // has removed at least one line, so the loop ends.
    while (!pending.empty() && progress) {
        progress = false;
        std::vector<const Entry*> next;
        for (const Entry* entry : pending) {
            std::string why;
            switch (TrySet(nodeMap, *entry, why)) {
            case SetOutcome::Set:
                set.push_back(entry);
                // A value refused in an earlier round, perhaps for a limit that has since moved,
                // is no longer an error once it is set.
                failures.erase(entry);
                progress = true;
                break;
            case SetOutcome::Failed: failures[entry] = why; [[fallthrough]];
            case SetOutcome::Blocked: next.push_back(entry); break;
            }
        }
        pending = std::move(next);
    }
    RestoreSelectors(nodeMap, set);
    // What stays blocked (a gain while the file turns the automatic gain on)
    // is the camera's to choose; a value it refused is an error.
    if (!failures.empty()) {
        // The keys point into one vector, so their order is the order of the file and the first
        // failing line is reported.
        const auto& [entry, why] = *failures.begin();
        throw SdkError(ErrorKind::Runtime, "feature file line " + std::to_string(entry->line) + ": " + why);
    }
    if (validate) {
        // Checking selected features moves the selectors again, so they are set back before the
        // plain lines, the selectors' own among them, are compared.
        Validate(nodeMap, set, true);
        RestoreSelectors(nodeMap, set);
        Validate(nodeMap, set, false);
    }
}

} // namespace BaslerSdk
