#pragma once
// The archive of an analysis program's settings, and the stored form of the
// group node that programs keep in it.
//
// A program's archive is an engine settings archive under the name the host
// gives, below the application-data folder (it may name existing subfolders,
// never a place outside the folder), or Program/<the program's default name>
// for a null name; the folder Program is created first, on writing and on
// reading. Each program adds only its default name and its fields:
//   int WriteProperty(const wchar_t* name) const
//       { return EngineProgramArchive::Write(name, L"Castiron", *this); }
//   int ReadProperty(const wchar_t* name)
//       { return EngineProgramArchive::Read(name, L"Castiron", *this); }
//
// CEngineProgramBaseGroupNode, class version 1: UID, Name, Description (each
// through the string wrapper), Color (unsigned), Lower, Upper (doubles). A list
// of nodes is stored through KyArchive::SerializeArray (element version 1).

#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/EngineSettingsArchive.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"

#include <boost/serialization/split_free.hpp>
#include <boost/serialization/version.hpp>

#include <cstdint>
#include <string>

BOOST_CLASS_VERSION(CEngineProgramBaseGroupNode, 1)

namespace EngineProgramArchive {

// The folder of the archives of null names, below the application-data folder.
inline constexpr const wchar_t* kProgramFolder = L"Program";

// The settings key of a program's archive: the name as it stands, or
// Program\<default name> for a null name, after creating the folder Program
// (when the application-data folder is known).
ENGINE_API std::wstring KeyOf(const wchar_t* name, const wchar_t* defaultName);

// 1 when the whole archive was written; 0 when the name is refused or the file
// could not be written, the old file then staying as it was.
template <class Program>
int Write(const wchar_t* name, const wchar_t* defaultName, const Program& program)
{
    return EngineSettingsArchive::Write(KeyOf(name, defaultName).c_str(), program) ? 1 : 0;
}

// Always 1: the program takes what was read when the whole archive could be
// read and `acceptable` holds for it, else its defaults (DefaultProperty).
template <class Program, class Check>
int Read(const wchar_t* name, const wchar_t* defaultName, Program& program, Check&& acceptable)
{
    return EngineSettingsArchive::ReadRecord(KeyOf(name, defaultName).c_str(), program,
                                             std::forward<Check>(acceptable));
}

template <class Program>
int Read(const wchar_t* name, const wchar_t* defaultName, Program& program)
{
    return EngineSettingsArchive::ReadRecord(KeyOf(name, defaultName).c_str(), program);
}

} // namespace EngineProgramArchive

namespace boost::serialization {

template <class Archive>
void save(Archive& ar, const CEngineProgramBaseGroupNode& node, const unsigned int /*version*/)
{
    std::wstring uid = node.GetUID();
    std::wstring name = node.GetName();
    std::wstring description = node.GetDescription();
    const uint32_t color = node.GetColor();
    const double lower = node.GetLower();
    const double upper = node.GetUpper();
    KyArchive::SerializeString(ar, uid);
    KyArchive::SerializeString(ar, name);
    KyArchive::SerializeString(ar, description);
    ar << color << lower << upper;
}

template <class Archive>
void load(Archive& ar, CEngineProgramBaseGroupNode& node, const unsigned int /*version*/)
{
    std::wstring uid;
    std::wstring name;
    std::wstring description;
    uint32_t color = 0;
    double lower = 0.0;
    double upper = 0.0;
    KyArchive::SerializeString(ar, uid);
    KyArchive::SerializeString(ar, name);
    KyArchive::SerializeString(ar, description);
    ar >> color >> lower >> upper;
    node.SetUID(uid);
    node.SetName(name);
    node.SetDescription(description);
    node.SetColor(color);
    node.SetLower(lower);
    node.SetUpper(upper);
}

template <class Archive>
void serialize(Archive& ar, CEngineProgramBaseGroupNode& node, const unsigned int version)
{
    split_free(ar, node, version);
}

} // namespace boost::serialization
