/*
 * Gives typed access to camera features by name. The base node refuses each typed call, so a node
 * class overrides just the calls of its own type. A parameter holds a source and a name, not a
 * node: each call looks the node up again and checks presence, type and access in that order
 * before it reads or writes. Setters then check the range or entry, where the type has one, and
 * read the value back on request. Queries about state answer no where getters and setters raise an
 * SdkError.
 */
#include "Platform/CameraSdk/BaslerUSB/BaslerNodeMap.h"

#include <algorithm>

namespace BaslerSdk {

// The index in the table, which is also the value the PixelFormat parameter uses; -1 for a name
// the table lacks. The comparison is exact, including case.
int PixelFormatNumber(const std::string& name)
{
    for (int i = 0; i < kPixelFormatCount; ++i) {
        if (name == kPixelFormatEntries[i].name)
            return i;
    }
    return -1;
}

INode::~INode() = default;

// Never returns, which is why the accessors below that have a result contain no return statement.
// Asking a feature Width for a float gives "feature Width is not a float".
void INode::WrongType(const char* what) const
{
    throw SdkError(ErrorKind::InvalidArgument, "feature " + GetName() + " is not " + what);
}

int64_t INode::GetIntValue() const
{
    WrongType("an integer");
}

void INode::SetIntValue(int64_t)
{
    WrongType("an integer");
}

int64_t INode::GetIntMin() const
{
    WrongType("an integer");
}

int64_t INode::GetIntMax() const
{
    WrongType("an integer");
}

double INode::GetFloatValue() const
{
    WrongType("a float");
}

void INode::SetFloatValue(double)
{
    WrongType("a float");
}

double INode::GetFloatMin() const
{
    WrongType("a float");
}

double INode::GetFloatMax() const
{
    WrongType("a float");
}

std::string INode::GetEntryName() const
{
    WrongType("an enumeration");
}

void INode::SetEntryName(const std::string&)
{
    WrongType("an enumeration");
}

std::vector<std::string> INode::GetEntryNames() const
{
    WrongType("an enumeration");
}

AccessMode INode::GetEntryAccessMode(const std::string&) const
{
    WrongType("an enumeration");
}

bool INode::GetBoolValue() const
{
    WrongType("a boolean");
}

void INode::SetBoolValue(bool)
{
    WrongType("a boolean");
}

std::string INode::GetStringValue() const
{
    WrongType("a string");
}

void INode::SetStringValue(const std::string&)
{
    WrongType("a string");
}

void INode::Execute()
{
    WrongType("a command");
}

// An empty list means the node selects nothing. This default does not raise, so it can be asked of
// a node of whatever type.
std::vector<std::string> INode::GetSelectedFeatures() const
{
    return {};
}

INodeMap::~INodeMap() = default;

void INodeMap::BeginFeatureFile(bool)
{
}

INodeMapSource::~INodeMapSource() = default;

// A camera that is not open raises from GetNodeMap; here that becomes NotImplemented, so the
// queries built on this can be asked at any time after construction.
AccessMode Parameter::Access() const
{
    try {
        INode* node = m_source->GetNodeMap().GetNode(m_name);
        return node ? node->GetAccessMode() : AccessMode::NotImplemented;
    } catch (const SdkError&) {
        return AccessMode::NotImplemented;
    }
}

// Looks at existence alone: a feature that is locked or unavailable at the moment is still
// present.
bool Parameter::IsPresent() const
{
    try {
        return m_source->GetNodeMap().GetNode(m_name) != nullptr;
    } catch (const SdkError&) {
        return false;
    }
}

bool Parameter::IsAvailable() const
{
    // The namespace is spelled out because the member of the same name hides the free function.
    return BaslerSdk::IsAvailable(Access());
}

bool Parameter::IsReadable() const
{
    return BaslerSdk::IsReadable(Access());
}

bool Parameter::IsWritable() const
{
    return BaslerSdk::IsWritable(Access());
}

// Lets the source's own errors through, such as that of a camera not open. The reference is meant
// for the call at hand and is not kept, since the device behind it can be destroyed.
INode& Parameter::Node(NodeType type) const
{
    INode* node = m_source->GetNodeMap().GetNode(m_name);
    if (!node)
        throw SdkError(ErrorKind::NotPresent, "the camera has no feature " + m_name);
    if (node->GetType() != type)
        throw SdkError(ErrorKind::InvalidArgument, "feature " + m_name + " has another type");
    return *node;
}

// Access is asked on each call because it can change with other features; a gain, for example, is
// not writable while the automatic gain is on.
INode& Parameter::Readable(NodeType type) const
{
    INode& node = Node(type);
    if (!BaslerSdk::IsReadable(node.GetAccessMode()))
        throw SdkError(ErrorKind::Access, "feature " + m_name + " cannot be read now");
    return node;
}

INode& Parameter::Writable(NodeType type) const
{
    INode& node = Node(type);
    if (!BaslerSdk::IsWritable(node.GetAccessMode()))
        throw SdkError(ErrorKind::Access, "feature " + m_name + " cannot be written now");
    return node;
}

double FloatParameter::GetValue() const
{
    return Readable(NodeType::Float).GetFloatValue();
}

double FloatParameter::GetMin() const
{
    return Readable(NodeType::Float).GetFloatMin();
}

double FloatParameter::GetMax() const
{
    return Readable(NodeType::Float).GetFloatMax();
}

void FloatParameter::SetValue(double value, bool verify)
{
    INode& node = Writable(NodeType::Float);
    // Read at each call, not cached, since the limits can move with other features.
    const double minimum = node.GetFloatMin();
    const double maximum = node.GetFloatMax();
    // The negated test also refuses NaN.
    if (!(value >= minimum && value <= maximum))
        throw SdkError(ErrorKind::OutOfRange, "value out of the range of " + GetName());
    node.SetFloatValue(value);
    // The value read back has to lie in the range but need not equal the one written, because a
    // camera may round a float to its nearest step: 10.3 stored as 10.2 passes. A feature that
    // cannot be read now is not verified.
    if (verify && BaslerSdk::IsReadable(node.GetAccessMode())) {
        const double stored = node.GetFloatValue();
        if (!(stored >= node.GetFloatMin() && stored <= node.GetFloatMax()))
            throw SdkError(ErrorKind::Runtime, "the camera did not keep the value of " + GetName());
    }
}

int64_t IntegerParameter::GetValue() const
{
    return Readable(NodeType::Integer).GetIntValue();
}

int64_t IntegerParameter::GetMin() const
{
    return Readable(NodeType::Integer).GetIntMin();
}

int64_t IntegerParameter::GetMax() const
{
    return Readable(NodeType::Integer).GetIntMax();
}

void IntegerParameter::SetValue(int64_t value, bool verify)
{
    INode& node = Writable(NodeType::Integer);
    if (value < node.GetIntMin() || value > node.GetIntMax())
        throw SdkError(ErrorKind::OutOfRange, "value out of the range of " + GetName());
    node.SetIntValue(value);
    // Integers must come back exactly: 101 stored as 100 raises, although 101 was within the
    // limits. The write is not undone.
    if (verify && BaslerSdk::IsReadable(node.GetAccessMode()) && node.GetIntValue() != value)
        throw SdkError(ErrorKind::Runtime, "the camera did not keep the value of " + GetName());
}

// The number is the entry's place in this parameter's own list, not a value from the camera: with
// Off, Once, Continuous, the entry Continuous gives 2. An entry the list lacks raises here, while
// GetEntryName still returns it.
int64_t EnumParameter::GetValue() const
{
    const std::string entry = Readable(NodeType::Enumeration).GetEntryName();
    const auto found = std::find(m_entries.begin(), m_entries.end(), entry);
    if (found == m_entries.end())
        throw SdkError(ErrorKind::InvalidArgument, "entry " + entry + " of " + GetName() + " has no number");
    return found - m_entries.begin();
}

std::string EnumParameter::GetEntryName() const
{
    return Readable(NodeType::Enumeration).GetEntryName();
}

// Asks about the entry, not about the feature's own access, so SetValue can still raise after a
// true answer when the feature is not writable.
bool EnumParameter::CanSetValue(int64_t value) const
{
    if (value < 0 || value >= static_cast<int64_t>(m_entries.size()))
        return false;
    try {
        return BaslerSdk::IsAvailable(Node(NodeType::Enumeration).GetEntryAccessMode(m_entries[value]));
    } catch (const SdkError&) {
        return false;
    }
}

void EnumParameter::SetValue(int64_t value, bool verify)
{
    // Checked before the camera is asked anything; it also keeps the index into the list below
    // within bounds.
    if (value < 0 || value >= static_cast<int64_t>(m_entries.size()))
        throw SdkError(ErrorKind::OutOfRange, "no entry of " + GetName() + " has that number");
    INode& node = Writable(NodeType::Enumeration);
    const std::string& entry = m_entries[value];
    // The feature can be writable while a single entry is not on offer, so the entry has an access
    // check of its own.
    if (!BaslerSdk::IsAvailable(node.GetEntryAccessMode(entry)))
        throw SdkError(ErrorKind::Access, "entry " + entry + " of " + GetName() + " is not available");
    node.SetEntryName(entry);
    if (verify && BaslerSdk::IsReadable(node.GetAccessMode()) && node.GetEntryName() != entry)
        throw SdkError(ErrorKind::Runtime, "the camera did not keep the value of " + GetName());
}

bool BooleanParameter::GetValue() const
{
    return Readable(NodeType::Boolean).GetBoolValue();
}

// Both values are valid for a boolean, so there is no range to check before the write.
void BooleanParameter::SetValue(bool value, bool verify)
{
    INode& node = Writable(NodeType::Boolean);
    node.SetBoolValue(value);
    if (verify && BaslerSdk::IsReadable(node.GetAccessMode()) && node.GetBoolValue() != value)
        throw SdkError(ErrorKind::Runtime, "the camera did not keep the value of " + GetName());
}

// Goes through the same type and access checks as the other getters, so an unreadable string
// raises instead of coming back empty.
std::string StringParameter::GetValue() const
{
    return Readable(NodeType::String).GetStringValue();
}

} // namespace BaslerSdk
