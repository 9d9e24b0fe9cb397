#pragma once
// Feature access of the Basler family's SDK: a camera's node map holds its
// features by name; each feature has a type, an access mode that may change
// with other features (a gain set to automatic is read-only), a range, and
// for a selector the features it selects. The typed parameters below are what
// the device and its pages call: every read and write checks presence and
// access, a write checks the range, and a verified write reads the value back.
// Every failure is an SdkError.

#include "Platform/CameraSdk/BaslerUSB/BaslerSdkTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaslerSdk {

enum class NodeType
{
    Integer,
    Float,
    Enumeration,
    Boolean,
    String,
    Command,
};

enum class AccessMode
{
    NotImplemented,
    NotAvailable,
    WriteOnly,
    ReadOnly,
    ReadWrite,
};

constexpr bool IsAvailable(AccessMode mode)
{
    return mode != AccessMode::NotImplemented && mode != AccessMode::NotAvailable;
}
constexpr bool IsReadable(AccessMode mode)
{
    return mode == AccessMode::ReadOnly || mode == AccessMode::ReadWrite;
}
constexpr bool IsWritable(AccessMode mode)
{
    return mode == AccessMode::WriteOnly || mode == AccessMode::ReadWrite;
}

// One feature as a back end offers it. The accessors of a type other than the
// node's raise InvalidArgument; back ends check neither access nor range
// (the parameters do).
class BASLER_SDK_API INode
{
public:
    virtual ~INode();

    virtual const std::string& GetName() const = 0;
    virtual NodeType GetType() const = 0;
    virtual AccessMode GetAccessMode() const = 0;

    virtual int64_t GetIntValue() const;
    virtual void SetIntValue(int64_t value);
    virtual int64_t GetIntMin() const;
    virtual int64_t GetIntMax() const;

    virtual double GetFloatValue() const;
    virtual void SetFloatValue(double value);
    virtual double GetFloatMin() const;
    virtual double GetFloatMax() const;

    // Enumerations: the current entry by name, every entry in order, and the
    // access of one entry (NotImplemented for a name it lacks).
    virtual std::string GetEntryName() const;
    virtual void SetEntryName(const std::string& entry);
    virtual std::vector<std::string> GetEntryNames() const;
    virtual AccessMode GetEntryAccessMode(const std::string& entry) const;

    virtual bool GetBoolValue() const;
    virtual void SetBoolValue(bool value);

    virtual std::string GetStringValue() const;
    virtual void SetStringValue(const std::string& value);

    virtual void Execute();

    // For a selector, the features whose value depends on it.
    virtual std::vector<std::string> GetSelectedFeatures() const;

protected:
    [[noreturn]] void WrongType(const char* what) const;
};

class BASLER_SDK_API INodeMap
{
public:
    virtual ~INodeMap();
    // Null when the camera has no feature of that name.
    virtual INode* GetNode(const std::string& name) = 0;
    // Every feature the map holds, in its own order.
    virtual std::vector<std::string> GetFeatureNames() = 0;
    // Before a feature file is written from the map (reading false) or read
    // into it; a camera that refuses feature files raises here.
    virtual void BeginFeatureFile(bool reading);
};

// Where a parameter finds the node map it works on now (the camera's, which
// changes with every attached device).
class BASLER_SDK_API INodeMapSource
{
public:
    virtual ~INodeMapSource();
    // Raises Runtime when there is no open camera.
    virtual INodeMap& GetNodeMap() = 0;
};

// A feature by name. Availability queries never raise; value access raises
// NotPresent for a feature the camera lacks, Access when it cannot be read or
// written now.
class BASLER_SDK_API Parameter
{
public:
    Parameter(INodeMapSource& source, std::string name) : m_source(&source), m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }
    bool IsPresent() const;
    bool IsAvailable() const;
    bool IsReadable() const;
    bool IsWritable() const;

protected:
    INode& Node(NodeType type) const;
    INode& Readable(NodeType type) const;
    INode& Writable(NodeType type) const;

private:
    AccessMode Access() const;

    INodeMapSource* m_source;
    std::string m_name;
};

class BASLER_SDK_API FloatParameter : public Parameter
{
public:
    using Parameter::Parameter;
    double GetValue() const;
    double GetMin() const;
    double GetMax() const;
    // With verify, the value read back must lie within the range again.
    void SetValue(double value, bool verify = true);
};

class BASLER_SDK_API IntegerParameter : public Parameter
{
public:
    using Parameter::Parameter;
    int64_t GetValue() const;
    int64_t GetMin() const;
    int64_t GetMax() const;
    // With verify, the value read back must equal the value written.
    void SetValue(int64_t value, bool verify = true);
};

// An enumeration whose entries the caller numbers by a fixed table of names
// (Off 0, Once 1, Continuous 2; the 28 pixel formats), whatever numbers the
// camera gives them.
class BASLER_SDK_API EnumParameter : public Parameter
{
public:
    EnumParameter(INodeMapSource& source, std::string name, std::vector<std::string> entries)
        : Parameter(source, std::move(name)), m_entries(std::move(entries))
    {
    }

    // The number of the current entry; InvalidArgument when the table lacks it.
    int64_t GetValue() const;
    // Unknown numbers and entries the camera does not offer now are refused.
    void SetValue(int64_t value, bool verify = true);
    // Whether the camera offers the entry of that number (neither not
    // implemented nor not available).
    bool CanSetValue(int64_t value) const;
    std::string GetEntryName() const;

private:
    std::vector<std::string> m_entries;
};

class BASLER_SDK_API BooleanParameter : public Parameter
{
public:
    using Parameter::Parameter;
    bool GetValue() const;
    void SetValue(bool value, bool verify = true);
};

class BASLER_SDK_API StringParameter : public Parameter
{
public:
    using Parameter::Parameter;
    std::string GetValue() const;
};

} // namespace BaslerSdk
