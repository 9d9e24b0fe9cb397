#pragma once
// CEngineMeasureMacroRecord: one measurement macro, its archive key (file
// name), the name and description the operator gave it, and its steps in
// recording order. Each macro is one settings archive in the folder "Macro" of
// the engine's application-data folder, named by its key.
//
// A key is only ever a canonical uuid text (lower-case 8-4-4-4-12); anything
// else names no file, so a key from a file, the registry or a grid row can
// never lead out of the macro folder. A file is read only whole, and only when
// the file name stored in it is such a key too.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Macro/EngineMeasureMacroStep.h"

#include <boost/serialization/access.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ENGINE_API CEngineMeasureMacroRecord
{
public:
    CEngineMeasureMacroRecord() = default;
    CEngineMeasureMacroRecord(const CEngineMeasureMacroRecord&) = default;
    CEngineMeasureMacroRecord& operator=(const CEngineMeasureMacroRecord&) = default;
    virtual ~CEngineMeasureMacroRecord();

    // The three texts, and the steps pair by pair under the step's ==.
    bool operator==(const CEngineMeasureMacroRecord& other) const;
    bool operator!=(const CEngineMeasureMacroRecord& other) const { return !(*this == other); }

    // Empty texts, no steps.
    void Initialize();

    std::wstring GetFileName() const { return m_fileName; }
    void SetFileName(const std::wstring& fileName) { m_fileName = fileName; }
    std::wstring GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    std::wstring GetDescription() const { return m_description; }
    void SetDescription(const std::wstring& description) { m_description = description; }
    std::vector<CEngineMeasureMacroStep>* GetStepsPtr() { return &m_steps; }
    const std::vector<CEngineMeasureMacroStep>* GetStepsPtr() const { return &m_steps; }

    // A new random uuid text as the file name.
    void NewFileName();

    // Writes the record as the archive of the key, whole or not at all: 1, or 0
    // for a key that is not a macro key, a record whose file name is not one,
    // an unknown application-data folder or a failed write.
    int WriteProperty(const wchar_t* key) const;
    // Writes the archive to any file, through a temporary file beside it; 0
    // for a record whose file name is not a macro key or a failed write.
    int WritePropertyFile(const std::filesystem::path& file) const;
    // Replaces the record by the archive of the key: 1, or 0 (the record as it
    // was) for a refused key or a file that does not read (see ReadPropertyFile).
    int ReadProperty(const wchar_t* key);
    // Reads a macro archive from any file (imports): 0, with the record as it
    // was, for a file that is missing, empty or above 16 MiB, that does not
    // load whole, holds a class version newer than ours, or whose stored file
    // name is not a macro key.
    int ReadPropertyFile(const std::filesystem::path& file);

    // A canonical uuid text: 36 characters, lower-case hexadecimal digits in
    // groups of 8, 4, 4, 4 and 12 joined by hyphens.
    static bool IsMacroKey(std::wstring_view key);
    // The application-data folder followed by "/Macro/"; empty while that
    // folder is unknown.
    static std::wstring GetMacroFolder();
    // The file of a macro key in the macro folder; none for a refused key or an
    // unknown folder.
    static std::optional<std::filesystem::path> MacroFile(std::wstring_view key);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    std::wstring m_fileName;
    std::wstring m_name;
    std::wstring m_description;
    std::vector<CEngineMeasureMacroStep> m_steps;
};
