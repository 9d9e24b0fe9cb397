/*
 * Builds a complete DXF drawing in memory from caller callbacks and puts it on disk by replacing
 * the target in one step. Write hands out the fixed handles, lets each section fill its own group
 * stream, joins the streams in file order and serialises them as text or binary. Callbacks answer
 * by calling WriteLine, WriteDimStyle and the like, which append to m_out and are accepted only
 * while m_section names the matching part. The first refusal is remembered and makes Write return
 * false before the disk is touched.
 */
#include "Platform/Dxf/KyDxfWriter.h"

#include "Platform/Dxf/KyDxfInterface.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// 180 divided by pi. Arc and text angles are held in radians but the format stores them in
// degrees, so pi/2 goes out as 90.
constexpr double kDegreesPerRadian = 57.29577951308232;

// Group codes of the file structure.
constexpr int kStructure = 0;
constexpr int kName = 2;
// Code of an object's own handle, except in DIMSTYLE records, where the format uses 105 instead;
// that is why BeginRecord takes the code as a parameter.
constexpr int kHandle = 5;
constexpr int kVariable = 9;
constexpr int kSubclass = 100;
constexpr int kOwner = 330;
// The same code has two uses here: straight after BeginTable it holds the number of records in the
// table, and after BeginRecord or in an entity it holds flags.
constexpr int kFlags = 70;

// Symbol table names compare without regard to ASCII case.
bool SameSymbolName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z and ignores the locale, so "STANDARD" equals "Standard", while bytes
        // of non-ASCII letters must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The comparison is exact on purpose: (0, 0, 1) is what a DXF reader assumes when the group is
// absent, so only that value may be left out. A mirrored (0, 0, -1) must be written.
bool IsDefaultExtrusion(const KyDxfCoord& extrusion)
{
    return extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z == 1.0;
}

// Creates the file's temporary twin beside it; -1 with errno on failure.
int CreateTemporary(const std::string& fileName, std::string& temporaryName)
{
    // mkstemp overwrites the six X characters in place and needs a terminating NUL, hence a
    // writable buffer and not the string's own data. Keeping the file name as prefix puts the
    // temporary in the target's directory, so the later rename stays within one file system.
    std::vector<char> pattern(fileName.begin(), fileName.end());
    const std::string suffix = ".XXXXXX";
    pattern.insert(pattern.end(), suffix.begin(), suffix.end());
    pattern.push_back('\0');
    const int fd = mkstemp(pattern.data());
    if (fd >= 0)
        temporaryName.assign(pattern.data());
    return fd;
}

// One write call may take only part of the data, so the loop goes on from where the last one
// stopped: with 10 bytes and 4 accepted, the next call offers 6 bytes from offset 4. A call
// interrupted by a signal is repeated. On any other error it returns false with errno still set
// for the caller.
bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

CKyDxfWriter::CKyDxfWriter(std::string fileName) : m_fileName(std::move(fileName)) {}

CKyDxfWriter::~CKyDxfWriter() = default;

std::string_view CKyDxfWriter::VersionName(KyDxfVersion version)
{
    switch (version) {
    case KyDxfVersion::AC1021:
        return "AC1021";
    case KyDxfVersion::AC1024:
        return "AC1024";
    case KyDxfVersion::AC1027:
        return "AC1027";
    case KyDxfVersion::AC1032:
        return "AC1032";
    }
    // Reached only by a value outside the enumerators; it falls back to the oldest version
    // offered. A new enumerator needs its own case above, or its files will be labelled AC1021.
    return "AC1021";
}

// Keeps the first message only, since later refusals are often consequences of it. The failure
// lasts until the next Write clears it, so a callback that ignores a false result still cannot get
// a file saved. It returns false so that callers can refuse and leave in one statement.
bool CKyDxfWriter::Refuse(std::string_view what)
{
    if (!m_failed) {
        m_failed = true;
        m_lastError = std::string(what);
    }
    return false;
}

bool CKyDxfWriter::Write(CKyDxfInterface& hooks, KyDxfVersion version, bool binary)
{
    // Everything a previous run left behind is reset, so one writer can be used for several calls.
    // Handles restart at 1 because 0 is written as the owner of objects that have none.
    m_lastError.clear();
    m_failed = false;
    m_section = Section::None;
    m_hasStandardDimStyle = false;
    m_dimStyleCount = 0;
    m_dimStyleNames.clear();
    m_nextHandle = 1;

    Handles& h = m_handles;
    // These handles are assigned before any section is built because sections refer to each other
    // both ways: a block record names its layout in OBJECTS, and that layout names the block
    // record. The 27 fixed objects take 1 to 27, and dimension styles and entities continue from
    // there.
    for (uint32_t* handle : {&h.rootDictionary, &h.groupDictionary, &h.layoutDictionary, &h.vportTable,
                             &h.ltypeTable, &h.layerTable, &h.styleTable, &h.viewTable, &h.ucsTable,
                             &h.appidTable, &h.dimStyleTable, &h.blockRecordTable, &h.activeVport, &h.byBlock,
                             &h.byLayer, &h.continuous, &h.layerZero, &h.standardStyle, &h.acadApp,
                             &h.modelRecord, &h.paperRecord, &h.modelBlock, &h.modelEnd, &h.paperBlock,
                             &h.paperEnd, &h.modelLayout, &h.paperLayout})
        *handle = NewHandle();

    CKyDxfGroupStream tables;
    CKyDxfGroupStream blocks;
    CKyDxfGroupStream entities;
    CKyDxfGroupStream objects;
    CKyDxfGroupStream header;

    WriteTables(hooks, tables);
    WriteBlocksSection(hooks, blocks);

    entities.Add(kStructure, "SECTION");
    entities.Add(kName, "ENTITIES");
    // m_out and m_section are opened together just for the callback: the first gives the entity
    // methods their stream, the second lets them pass their check. Both are closed again before
    // ENDSEC, so a later entity call is refused and not written behind the section's end.
    m_out = &entities;
    m_section = Section::Entities;
    hooks.WriteEntities();
    m_section = Section::None;
    m_out = nullptr;
    entities.Add(kStructure, "ENDSEC");

    WriteObjects(objects);
    // The header is built last although it comes first in the file: its $HANDSEED must lie above
    // every handle used, and that is known only once the callbacks have run.
    WriteHeader(header, version);
    // Sections are still built after a refusal, and the result is looked at once here. Nothing has
    // been created on disk yet, so an existing drawing stays as it was.
    if (m_failed)
        return false;

    CKyDxfGroupStream file;
    file.Append(header);
    file.Add(kStructure, "SECTION");
    file.Add(kName, "CLASSES");
    file.Add(kStructure, "ENDSEC");
    file.Append(tables);
    file.Append(blocks);
    file.Append(entities);
    file.Append(objects);
    file.Add(kStructure, "EOF");

    std::string bytes;
    std::string error;
    if (!(binary ? file.ToBinary(bytes, error) : file.ToText(bytes, error)))
        return Refuse(error);
    return SaveFile(bytes);
}

bool CKyDxfWriter::SaveFile(const std::string& bytes)
{
    // Without this check the temporary would be named from the bare suffix and created in the
    // current directory.
    if (m_fileName.empty())
        return Refuse("no file name");
    std::string temporaryName;
    const int fd = CreateTemporary(m_fileName, temporaryName);
    if (fd < 0)
        return Refuse("cannot create " + m_fileName + ": " + std::strerror(errno));
    // mkstemp makes the file private; give it the permissions of a new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    const bool written = WriteAll(fd, bytes);
    // Saved before close, which may overwrite errno and so hide the reason a write failed.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporaryName.c_str());
        return Refuse("cannot write " + m_fileName + ": " + std::strerror(written ? errno : writeError));
    }
    // The target name changes over to the finished file in one step, so a program opening it sees
    // the old drawing or the whole new one. The descriptor is closed first so that an error
    // reported only on close still prevents the replacement.
    if (std::rename(temporaryName.c_str(), m_fileName.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporaryName.c_str());
        return Refuse("cannot replace " + m_fileName + ": " + std::strerror(renameError));
    }
    return true;
}

// The names given here as current (layer 0, ByLayer, text and dimension style Standard) must exist
// in the tables, and WriteTables supplies them. Renaming one there means changing it here too.
void CKyDxfWriter::WriteHeader(CKyDxfGroupStream& out, KyDxfVersion version)
{
    m_out = &out;
    out.Add(kStructure, "SECTION");
    out.Add(kName, "HEADER");
    out.Add(kVariable, "$ACADVER");
    out.Add(1, VersionName(version));
    out.Add(kVariable, "$DWGCODEPAGE");
    // All versions offered are AC1021 or later, where strings are UTF-8, so this entry does not
    // decide how they are read.
    out.Add(3, "ANSI_1252");
    out.Add(kVariable, "$INSBASE");
    AddPoint(10, {});
    out.Add(kVariable, "$LIMMIN");
    out.Add(10, 0.0);
    out.Add(20, 0.0);
    out.Add(kVariable, "$LIMMAX");
    // The same 420 by 297 rectangle that WriteLayout gives both layouts as their limits.
    out.Add(10, 420.0);
    out.Add(20, 297.0);
    out.Add(kVariable, "$CLAYER");
    out.Add(8, "0");
    out.Add(kVariable, "$CELTYPE");
    out.Add(6, "ByLayer");
    out.Add(kVariable, "$TEXTSTYLE");
    out.Add(7, "Standard");
    out.Add(kVariable, "$DIMSTYLE");
    out.Add(2, "Standard");
    out.Add(kVariable, "$MEASUREMENT");
    out.AddInt(70, 1);
    out.Add(kVariable, "$INSUNITS");
    out.AddInt(70, 0);
    out.Add(kVariable, "$HANDSEED");
    out.AddHandle(kHandle, m_nextHandle);
    out.Add(kStructure, "ENDSEC");
    m_out = nullptr;
}

void CKyDxfWriter::BeginTable(CKyDxfGroupStream& out, std::string_view name, uint32_t handle)
{
    out.Add(kStructure, "TABLE");
    out.Add(kName, name);
    out.AddHandle(kHandle, handle);
    out.AddHandle(kOwner, 0);
    out.Add(kSubclass, "AcDbSymbolTable");
}

// The table handle becomes the record's owner, so it must be the one passed to BeginTable for the
// table now open. Record-specific groups follow the name and are added by the caller.
void CKyDxfWriter::BeginRecord(CKyDxfGroupStream& out, std::string_view kind, uint32_t handle, uint32_t table,
                               std::string_view subclass, std::string_view name, int handleCode)
{
    out.Add(kStructure, kind);
    out.AddHandle(handleCode, handle);
    out.AddHandle(kOwner, table);
    out.Add(kSubclass, "AcDbSymbolTableRecord");
    out.Add(kSubclass, subclass);
    out.Add(kName, name);
}

void CKyDxfWriter::WriteTables(CKyDxfInterface& hooks, CKyDxfGroupStream& out)
{
    const Handles& h = m_handles;
    m_out = &out;
    out.Add(kStructure, "SECTION");
    out.Add(kName, "TABLES");

    BeginTable(out, "VPORT", h.vportTable);
    out.AddInt(kFlags, 1);
    BeginRecord(out, "VPORT", h.activeVport, h.vportTable, "AcDbViewportTableRecord", "*Active");
    out.AddInt(kFlags, 0);
    out.Add(10, 0.0);
    out.Add(20, 0.0);
    out.Add(11, 1.0);
    out.Add(21, 1.0);
    out.Add(12, 0.0);
    out.Add(22, 0.0);
    out.Add(13, 0.0);
    out.Add(23, 0.0);
    out.Add(14, 10.0);
    out.Add(24, 10.0);
    out.Add(15, 10.0);
    out.Add(25, 10.0);
    // AddPoint writes to m_out and not to a stream passed in; the two mix here only because m_out
    // was pointed at out on entry.
    AddPoint(16, {0.0, 0.0, 1.0});
    AddPoint(17, {});
    out.Add(40, 1000.0);
    out.Add(41, 1.34);
    out.Add(42, 50.0);
    out.Add(43, 0.0);
    out.Add(44, 0.0);
    out.Add(50, 0.0);
    out.Add(51, 0.0);
    out.AddInt(71, 0);
    out.AddInt(72, 100);
    out.AddInt(73, 1);
    out.AddInt(74, 3);
    out.AddInt(75, 0);
    out.AddInt(76, 0);
    out.AddInt(77, 0);
    out.AddInt(78, 0);
    hooks.WriteViewports();
    out.Add(kStructure, "ENDTAB");

    BeginTable(out, "LTYPE", h.ltypeTable);
    out.AddInt(kFlags, 3);
    // The count of 3 above belongs to this list and has to change with it. Each pattern has no
    // dash elements and length 0. The layer 0 record below refers to Continuous by name.
    const std::pair<uint32_t, const char*> lineTypes[] = {
        {h.byBlock, "ByBlock"}, {h.byLayer, "ByLayer"}, {h.continuous, "Continuous"}};
    for (const auto& [handle, name] : lineTypes) {
        BeginRecord(out, "LTYPE", handle, h.ltypeTable, "AcDbLinetypeTableRecord", name);
        out.AddInt(kFlags, 0);
        out.Add(3, handle == h.continuous ? "Solid line" : "");
        out.AddInt(72, 65);
        out.AddInt(73, 0);
        out.Add(40, 0.0);
    }
    hooks.WriteLineTypes();
    out.Add(kStructure, "ENDTAB");

    BeginTable(out, "LAYER", h.layerTable);
    out.AddInt(kFlags, 1);
    BeginRecord(out, "LAYER", h.layerZero, h.layerTable, "AcDbLayerTableRecord", "0");
    out.AddInt(kFlags, 0);
    out.AddInt(62, 7);
    out.Add(6, "Continuous");
    out.AddInt(370, -3);
    hooks.WriteLayers();
    out.Add(kStructure, "ENDTAB");

    BeginTable(out, "STYLE", h.styleTable);
    out.AddInt(kFlags, 1);
    BeginRecord(out, "STYLE", h.standardStyle, h.styleTable, "AcDbTextStyleTableRecord", "Standard");
    out.AddInt(kFlags, 0);
    out.Add(40, 0.0);
    out.Add(41, 1.0);
    out.Add(50, 0.0);
    out.AddInt(71, 0);
    out.Add(42, 2.5);
    out.Add(3, "txt");
    out.Add(4, "");
    hooks.WriteTextStyles();
    out.Add(kStructure, "ENDTAB");

    BeginTable(out, "VIEW", h.viewTable);
    out.AddInt(kFlags, 0);
    out.Add(kStructure, "ENDTAB");
    BeginTable(out, "UCS", h.ucsTable);
    out.AddInt(kFlags, 0);
    out.Add(kStructure, "ENDTAB");

    BeginTable(out, "APPID", h.appidTable);
    out.AddInt(kFlags, 1);
    BeginRecord(out, "APPID", h.acadApp, h.appidTable, "AcDbRegAppTableRecord", "ACAD");
    out.AddInt(kFlags, 0);
    out.Add(kStructure, "ENDTAB");

    BeginTable(out, "DIMSTYLE", h.dimStyleTable);
    // Remembers the position of the count group about to be added, since the number of styles is
    // unknown until the callback returns. SetInt later overwrites the 0: two accepted styles, one
    // of them called Standard, leave a 2. Nothing may be inserted between this line and the AddInt
    // after it.
    const std::size_t dimStyleCount = out.Size();
    out.AddInt(kFlags, 0);
    out.Add(kSubclass, "AcDbDimStyleTable");
    out.AddInt(71, 0);
    m_section = Section::DimStyles;
    hooks.WriteDimStyles();
    // The header names Standard as the current dimension style, so a default-constructed style is
    // written when the callback gave none of that name in any letter case. This must happen while
    // m_section is still DimStyles, or WriteDimStyle would refuse it.
    if (!m_hasStandardDimStyle)
        WriteDimStyle(CKyDxfDimStyle());
    m_section = Section::None;
    out.SetInt(dimStyleCount, m_dimStyleCount);
    out.Add(kStructure, "ENDTAB");

    BeginTable(out, "BLOCK_RECORD", h.blockRecordTable);
    out.AddInt(kFlags, 2);
    // Pairs each space with its layout. The 340 group points to the layout, and WriteLayout closes
    // the loop by naming this record as its last 330 group.
    const std::pair<uint32_t, uint32_t> records[] = {{h.modelRecord, h.modelLayout}, {h.paperRecord, h.paperLayout}};
    for (const auto& [record, layout] : records) {
        BeginRecord(out, "BLOCK_RECORD", record, h.blockRecordTable, "AcDbBlockTableRecord",
                    record == h.modelRecord ? "*Model_Space" : "*Paper_Space");
        out.AddHandle(340, layout);
        out.AddInt(kFlags, 0);
        out.AddInt(280, 1);
        out.AddInt(281, 0);
    }
    hooks.WriteBlockRecords();
    out.Add(kStructure, "ENDTAB");

    out.Add(kStructure, "ENDSEC");
    m_out = nullptr;
}

void CKyDxfWriter::WriteBlocksSection(CKyDxfInterface& hooks, CKyDxfGroupStream& out)
{
    const Handles& h = m_handles;
    m_out = &out;
    out.Add(kStructure, "SECTION");
    out.Add(kName, "BLOCKS");
    struct Space
    {
        uint32_t record, begin, end;
        const char* name;
        bool paper;
    };
    const Space spaces[] = {{h.modelRecord, h.modelBlock, h.modelEnd, "*Model_Space", false},
                            {h.paperRecord, h.paperBlock, h.paperEnd, "*Paper_Space", true}};
    // Both spaces are written as empty BLOCK and ENDBLK pairs: their contents belong in the
    // ENTITIES section, where entities name the model space record as owner. Begin and end have
    // separate handles but share the block record as owner.
    for (const Space& space : spaces) {
        out.Add(kStructure, "BLOCK");
        out.AddHandle(kHandle, space.begin);
        out.AddHandle(kOwner, space.record);
        out.Add(kSubclass, "AcDbEntity");
        // Marks the block as belonging to paper space; the group is left out for model space,
        // which is the default.
        if (space.paper)
            out.AddInt(67, 1);
        out.Add(8, "0");
        out.Add(kSubclass, "AcDbBlockBegin");
        out.Add(kName, space.name);
        out.AddInt(kFlags, 0);
        AddPoint(10, {});
        out.Add(3, space.name);
        out.Add(1, "");
        out.Add(kStructure, "ENDBLK");
        out.AddHandle(kHandle, space.end);
        out.AddHandle(kOwner, space.record);
        out.Add(kSubclass, "AcDbEntity");
        if (space.paper)
            out.AddInt(67, 1);
        out.Add(8, "0");
        out.Add(kSubclass, "AcDbBlockEnd");
    }
    hooks.WriteBlocks();
    out.Add(kStructure, "ENDSEC");
    m_out = nullptr;
}

void CKyDxfWriter::WriteObjects(CKyDxfGroupStream& out)
{
    const Handles& h = m_handles;
    out.Add(kStructure, "SECTION");
    out.Add(kName, "OBJECTS");

    // The root dictionary has to come first in OBJECTS, as readers find the others through it. Its
    // owner is 0. Each entry is a name in code 3 followed directly by the handle in code 350, so
    // the two must stay together.
    out.Add(kStructure, "DICTIONARY");
    out.AddHandle(kHandle, h.rootDictionary);
    out.AddHandle(kOwner, 0);
    out.Add(kSubclass, "AcDbDictionary");
    out.AddInt(281, 1);
    out.Add(3, "ACAD_GROUP");
    out.AddHandle(350, h.groupDictionary);
    out.Add(3, "ACAD_LAYOUT");
    out.AddHandle(350, h.layoutDictionary);

    out.Add(kStructure, "DICTIONARY");
    out.AddHandle(kHandle, h.groupDictionary);
    out.AddHandle(kOwner, h.rootDictionary);
    out.Add(kSubclass, "AcDbDictionary");
    out.AddInt(281, 1);

    out.Add(kStructure, "DICTIONARY");
    out.AddHandle(kHandle, h.layoutDictionary);
    out.AddHandle(kOwner, h.rootDictionary);
    out.Add(kSubclass, "AcDbDictionary");
    out.AddInt(281, 1);
    // The entry names must equal the names passed to WriteLayout below, and the handles must be
    // crossed the same way: "Layout1" is the paper layout and "Model" the model layout.
    out.Add(3, "Layout1");
    out.AddHandle(350, h.paperLayout);
    out.Add(3, "Model");
    out.AddHandle(350, h.modelLayout);

    WriteLayout(out, h.modelLayout, "Model", 0, h.modelRecord);
    WriteLayout(out, h.paperLayout, "Layout1", 1, h.paperRecord);
    out.Add(kStructure, "ENDSEC");
}

void CKyDxfWriter::WriteLayout(CKyDxfGroupStream& out, uint32_t handle, std::string_view name, int order,
                               uint32_t blockRecord)
{
    out.Add(kStructure, "LAYOUT");
    out.AddHandle(kHandle, handle);
    // The layout dictionary is named twice, as a reactor inside the braces and as the owner after
    // them; code 330 gets its meaning from where it stands.
    out.Add(102, "{ACAD_REACTORS");
    out.AddHandle(kOwner, m_handles.layoutDictionary);
    out.Add(102, "}");
    out.AddHandle(kOwner, m_handles.layoutDictionary);
    out.Add(kSubclass, "AcDbPlotSettings");
    out.Add(1, "");
    out.Add(2, "none_device");
    out.Add(4, "");
    out.Add(6, "");
    for (int code = 40; code <= 49; ++code)
        out.Add(code, 0.0);
    out.Add(140, 0.0);
    out.Add(141, 0.0);
    out.Add(142, 1.0);
    out.Add(143, 1.0);
    out.AddInt(70, 688);
    out.AddInt(72, 1);
    out.AddInt(73, 0);
    out.AddInt(74, 5);
    out.Add(7, "");
    out.AddInt(75, 16);
    out.Add(147, 1.0);
    out.AddInt(76, 0);
    out.AddInt(77, 2);
    out.AddInt(78, 300);
    out.Add(148, 0.0);
    out.Add(149, 0.0);
    // Codes 1, 70 and 76 occur in both halves of the object. The subclass marker tells a reader
    // which half it is in, so groups must not be moved across it.
    out.Add(kSubclass, "AcDbLayout");
    out.Add(1, name);
    out.AddInt(70, 1);
    out.AddInt(71, order);
    out.Add(10, 0.0);
    out.Add(20, 0.0);
    out.Add(11, 420.0);
    out.Add(21, 297.0);
    // WriteObjects passes its stream along without setting m_out, so it is set here for the
    // AddPoint calls.
    m_out = &out;
    AddPoint(12, {});
    AddPoint(14, {});
    AddPoint(15, {});
    out.Add(146, 0.0);
    AddPoint(13, {});
    AddPoint(16, {1.0, 0.0, 0.0});
    AddPoint(17, {0.0, 1.0, 0.0});
    out.AddInt(76, 0);
    out.AddHandle(kOwner, blockRecord);
    m_out = nullptr;
}

// Spreads a point over three codes ten apart: code 10 gives 10, 20 and 30, and 210 gives 210, 220
// and 230. m_out must be set.
void CKyDxfWriter::AddPoint(int code, const KyDxfCoord& point)
{
    m_out->Add(code, point.x);
    m_out->Add(code + 10, point.y);
    m_out->Add(code + 20, point.z);
}

void CKyDxfWriter::AddExtrusion(const CKyDxfEntity& entity)
{
    if (!IsDefaultExtrusion(entity.extrusion))
        AddPoint(210, entity.extrusion);
}

// Writes the groups common to entities and takes exactly one new handle, which WritePolyline
// relies on. Line type, colour and line weight are omitted when they follow the layer, since a
// reader assumes that for a missing group. The line type test is case-sensitive, so "ByLayer"
// would be written out.
void CKyDxfWriter::BeginEntity(std::string_view name, const CKyDxfEntity& entity, uint32_t owner)
{
    CKyDxfGroupStream& out = *m_out;
    out.Add(kStructure, name);
    out.AddHandle(kHandle, NewHandle());
    out.AddHandle(kOwner, owner);
    out.Add(kSubclass, "AcDbEntity");
    out.Add(8, entity.layer);
    if (entity.lineType != "BYLAYER")
        out.Add(6, entity.lineType);
    if (entity.colour != CKyDxfEntity::kColourByLayer)
        out.AddInt(62, entity.colour);
    if (entity.lineWeight != CKyDxfEntity::kLineWeightByLayer)
        out.AddInt(370, entity.lineWeight);
}

bool CKyDxfWriter::WritePoint(const CKyDxfPoint& point)
{
    if (m_section != Section::Entities)
        return Refuse("a point written outside the entities");
    BeginEntity("POINT", point, m_handles.modelRecord);
    m_out->Add(kSubclass, "AcDbPoint");
    AddPoint(10, point.basePoint);
    if (point.thickness != 0.0)
        m_out->Add(39, point.thickness);
    AddExtrusion(point);
    return true;
}

bool CKyDxfWriter::WriteLine(const CKyDxfLine& line)
{
    if (m_section != Section::Entities)
        return Refuse("a line written outside the entities");
    BeginEntity("LINE", line, m_handles.modelRecord);
    m_out->Add(kSubclass, "AcDbLine");
    if (line.thickness != 0.0)
        m_out->Add(39, line.thickness);
    AddPoint(10, line.basePoint);
    AddPoint(11, line.secPoint);
    AddExtrusion(line);
    return true;
}

bool CKyDxfWriter::WriteRay(const CKyDxfRay& ray)
{
    if (m_section != Section::Entities)
        return Refuse("a ray written outside the entities");
    BeginEntity("RAY", ray, m_handles.modelRecord);
    m_out->Add(kSubclass, "AcDbRay");
    AddPoint(10, ray.basePoint);
    // Goes out unchanged in a group the format reads as a unit direction from the base point, not
    // as a second point; the caller has to supply it in that form. The same holds for WriteXline.
    AddPoint(11, ray.secPoint);
    return true;
}

bool CKyDxfWriter::WriteXline(const CKyDxfXline& xline)
{
    if (m_section != Section::Entities)
        return Refuse("a construction line written outside the entities");
    BeginEntity("XLINE", xline, m_handles.modelRecord);
    m_out->Add(kSubclass, "AcDbXline");
    AddPoint(10, xline.basePoint);
    AddPoint(11, xline.secPoint);
    return true;
}

// Shared by circles and arcs. For an arc the extrusion therefore comes before the AcDbArc marker,
// as part of the circle half.
void CKyDxfWriter::AddCircle(const CKyDxfCircle& circle)
{
    m_out->Add(kSubclass, "AcDbCircle");
    if (circle.thickness != 0.0)
        m_out->Add(39, circle.thickness);
    AddPoint(10, circle.basePoint);
    m_out->Add(40, circle.radius);
    AddExtrusion(circle);
}

bool CKyDxfWriter::WriteCircle(const CKyDxfCircle& circle)
{
    if (m_section != Section::Entities)
        return Refuse("a circle written outside the entities");
    BeginEntity("CIRCLE", circle, m_handles.modelRecord);
    AddCircle(circle);
    return true;
}

bool CKyDxfWriter::WriteArc(const CKyDxfArc& arc)
{
    if (m_section != Section::Entities)
        return Refuse("an arc written outside the entities");
    BeginEntity("ARC", arc, m_handles.modelRecord);
    AddCircle(arc);
    m_out->Add(kSubclass, "AcDbArc");
    m_out->Add(50, arc.staAngle * kDegreesPerRadian);
    m_out->Add(51, arc.endAngle * kDegreesPerRadian);
    return true;
}

bool CKyDxfWriter::WriteEllipse(const CKyDxfEllipse& ellipse)
{
    if (m_section != Section::Entities)
        return Refuse("an ellipse written outside the entities");
    BeginEntity("ELLIPSE", ellipse, m_handles.modelRecord);
    m_out->Add(kSubclass, "AcDbEllipse");
    AddPoint(10, ellipse.basePoint);
    AddPoint(11, ellipse.secPoint);
    // Written even when it is the default, unlike in the other entities. The parameters below are
    // passed on without conversion, because the format keeps ellipse parameters in radians.
    AddPoint(210, ellipse.extrusion);
    m_out->Add(40, ellipse.ratio);
    m_out->Add(41, ellipse.staParam);
    m_out->Add(42, ellipse.endParam);
    return true;
}

bool CKyDxfWriter::WriteLwPolyline(const CKyDxfLwPolyline& polyline)
{
    if (m_section != Section::Entities)
        return Refuse("a polyline written outside the entities");
    BeginEntity("LWPOLYLINE", polyline, m_handles.modelRecord);
    CKyDxfGroupStream& out = *m_out;
    out.Add(kSubclass, "AcDbPolyline");
    out.AddInt(90, static_cast<int64_t>(polyline.vertices.size()));
    out.AddInt(kFlags, polyline.flags);
    if (polyline.width != 0.0)
        out.Add(43, polyline.width);
    if (polyline.elevation != 0.0)
        out.Add(38, polyline.elevation);
    if (polyline.thickness != 0.0)
        out.Add(39, polyline.thickness);
    // Code 10 starts a new vertex, and the widths and bulge after it belong to that vertex, so the
    // order inside the loop matters. The widths go out as a pair if either is non-zero: 0 and 2
    // writes both, 0 and 0 writes neither.
    for (const KyDxfLwVertex& vertex : polyline.vertices) {
        out.Add(10, vertex.x);
        out.Add(20, vertex.y);
        if (vertex.startWidth != 0.0 || vertex.endWidth != 0.0) {
            out.Add(40, vertex.startWidth);
            out.Add(41, vertex.endWidth);
        }
        if (vertex.bulge != 0.0)
            out.Add(42, vertex.bulge);
    }
    AddExtrusion(polyline);
    return true;
}

bool CKyDxfWriter::WritePolyline(const CKyDxfPolyline& polyline)
{
    if (m_section != Section::Entities)
        return Refuse("a polyline written outside the entities");
    if (polyline.flags & (CKyDxfPolyline::kMesh | CKyDxfPolyline::kPolyfaceMesh))
        return Refuse("meshes are not written");
    const bool spatial = (polyline.flags & CKyDxfPolyline::k3dPolyline) != 0;
    BeginEntity("POLYLINE", polyline, m_handles.modelRecord);
    // The handle BeginEntity has just used, which vertices and SEQEND need as their owner. If the
    // POLYLINE took 40, m_nextHandle is now 41 and this gives 40. It must be read before the first
    // vertex takes a handle.
    const uint32_t owner = m_nextHandle - 1;
    CKyDxfGroupStream& out = *m_out;
    out.Add(kSubclass, spatial ? "AcDb3dPolyline" : "AcDb2dPolyline");
    out.AddInt(66, 1);
    AddPoint(10, {0.0, 0.0, polyline.elevation});
    if (polyline.thickness != 0.0)
        out.Add(39, polyline.thickness);
    out.AddInt(kFlags, polyline.flags);
    AddExtrusion(polyline);
    for (const KyDxfVertex& vertex : polyline.vertices) {
        // Vertices have no properties of their own, so layer, colour, line type and weight are
        // repeated from the polyline.
        BeginEntity("VERTEX", polyline, owner);
        out.Add(kSubclass, "AcDbVertex");
        out.Add(kSubclass, spatial ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
        AddPoint(10, vertex.point);
        if (vertex.bulge != 0.0)
            out.Add(42, vertex.bulge);
        // 32: a vertex of a 3-D polyline.
        out.AddInt(kFlags, spatial ? 32 : 0);
    }
    BeginEntity("SEQEND", polyline, owner);
    return true;
}

bool CKyDxfWriter::WriteSolid(const CKyDxfSolid& solid)
{
    if (m_section != Section::Entities)
        return Refuse("a solid written outside the entities");
    BeginEntity("SOLID", solid, m_handles.modelRecord);
    m_out->Add(kSubclass, "AcDbTrace");
    // Corners go out in the order given. The format joins the second corner to the fourth, so a
    // unit square has to arrive as (0,0), (1,0), (0,1), (1,1); going round the outline would draw
    // a bow tie.
    AddPoint(10, solid.basePoint);
    AddPoint(11, solid.secPoint);
    AddPoint(12, solid.thirdPoint);
    AddPoint(13, solid.fourPoint);
    if (solid.thickness != 0.0)
        m_out->Add(39, solid.thickness);
    AddExtrusion(solid);
    return true;
}

bool CKyDxfWriter::WriteText(const CKyDxfText& text)
{
    if (m_section != Section::Entities)
        return Refuse("a text written outside the entities");
    BeginEntity("TEXT", text, m_handles.modelRecord);
    CKyDxfGroupStream& out = *m_out;
    out.Add(kSubclass, "AcDbText");
    AddPoint(10, text.basePoint);
    out.Add(40, text.height);
    out.Add(1, text.text);
    if (text.angle != 0.0)
        out.Add(50, text.angle * kDegreesPerRadian);
    out.Add(7, text.style);
    AddExtrusion(text);
    // The format has this marker twice in a TEXT, the second one opening the part for vertical
    // alignment, which is left at its default here.
    out.Add(kSubclass, "AcDbText");
    return true;
}

bool CKyDxfWriter::WriteDimStyle(const CKyDxfDimStyle& style)
{
    if (m_section != Section::DimStyles)
        return Refuse("a dimension style written outside the dimension styles");
    if (style.name.empty())
        return Refuse("a dimension style without a name");
    // All checks come before the first group is added, so a refused style leaves no partial
    // record. Names differing only in ASCII case count as the same symbol, so "iso" after "ISO" is
    // refused.
    for (const std::string& name : m_dimStyleNames)
        if (SameSymbolName(name, style.name))
            return Refuse("a second dimension style named " + style.name);
    m_dimStyleNames.push_back(style.name);
    CKyDxfGroupStream& out = *m_out;
    BeginRecord(out, "DIMSTYLE", NewHandle(), m_handles.dimStyleTable, "AcDbDimStyleTableRecord", style.name, 105);
    out.AddInt(kFlags, style.flags);
    const std::pair<int, double> reals[] = {
        {40, style.dimscale}, {41, style.dimasz},  {42, style.dimexo},  {43, style.dimdli},  {44, style.dimexe},
        {45, style.dimrnd},   {46, style.dimdle},  {47, style.dimtp},   {48, style.dimtm},   {140, style.dimtxt},
        {141, style.dimcen},  {142, style.dimtsz}, {143, style.dimaltf}, {144, style.dimlfac}, {145, style.dimtvp},
        {146, style.dimtfac}, {147, style.dimgap}};
    for (const auto& [code, value] : reals)
        out.Add(code, value);
    const std::pair<int, int> integers[] = {
        {71, style.dimtol},    {72, style.dimlim},   {73, style.dimtih},   {74, style.dimtoh},  {75, style.dimse1},
        {76, style.dimse2},    {77, style.dimtad},   {78, style.dimzin},   {79, style.dimazin}, {170, style.dimalt},
        {171, style.dimaltd},  {172, style.dimtofl}, {173, style.dimsah},  {174, style.dimtix}, {175, style.dimsoxd},
        {176, style.dimclrd},  {177, style.dimclre}, {178, style.dimclrt}, {179, style.dimadec}, {271, style.dimdec},
        {272, style.dimtdec},  {275, style.dimaunit}, {277, style.dimlunit}, {278, style.dimdsep},
        {280, style.dimjust},  {283, style.dimtolj}, {284, style.dimtzin}, {289, style.dimatfit}};
    for (const auto& [code, value] : integers)
        out.AddInt(code, value);
    // Refers to the Standard text style by its fixed handle, so every dimension style uses that
    // one whatever the callback wrote.
    out.AddHandle(340, m_handles.standardStyle);
    out.AddInt(371, style.dimlwd);
    out.AddInt(372, style.dimlwe);
    ++m_dimStyleCount;
    // Tells WriteTables that it need not add its own Standard; a style spelled "STANDARD" counts
    // as well.
    if (SameSymbolName(style.name, "Standard"))
        m_hasStandardDimStyle = true;
    return true;
}
