#pragma once
// CKyDxfReader: reads one DXF drawing, text or binary, of any version from R12
// (AC1009) on, and hands the entities of its ENTITIES section to the entity
// callbacks of a CKyDxfInterface in file order: points, lines, rays,
// construction lines, circles, arcs, ellipses, both kinds of polyline (a
// POLYLINE with its VERTEX entities up to SEQEND), solids and texts, as the
// records the writer takes (arc and text angles in radians). Block
// definitions, the other sections and every other entity are passed over.
//
// Circles, arcs, light-weight and 2-D polylines drawn in a plane whose
// extrusion is not (0, 0, 1) come out in world coordinates (the arbitrary-axis
// rule), with the extrusion (0, 0, 1): the centre or every vertex is the
// world point, arc angles and bulges are those seen from above, so an entity
// mirrored in CAD lands where CAD draws it. A polyline's elevation becomes the
// world height of its plane's origin. Points, lines, rays, construction lines,
// ellipses, solids and texts keep the values of the file and their extrusion.
//
// Strings are the bytes of the file: UTF-8 from AC1021 on, the drawing's code
// page before; only names of sections and entities are looked at.
//
// A file that is not a well-formed drawing is refused as a whole: over
// kMaxFileBytes, not a regular file, cut off anywhere before its EOF, a code
// that is not a number or not defined, a value that does not parse for its
// code or is not finite, a text line or binary string over kMaxLineBytes, a
// binary string without its NUL, more than kMaxEntities entities handed to the
// callbacks. Read then returns false, and the callbacks made before the fault
// stand: the caller drops what it built from them. Counts written in the file
// (a polyline's vertex count) size nothing.

#include "Platform/Dxf/KyDxfExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CKyDxfInterface;

class KYDXF_API CKyDxfReader
{
public:
    static constexpr std::uint64_t kMaxFileBytes = 256ull * 1024 * 1024;
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    static constexpr std::size_t kMaxEntities = 100000;

    // The file name is UTF-8 text.
    explicit CKyDxfReader(std::string fileName);
    CKyDxfReader(const CKyDxfReader&) = delete;
    CKyDxfReader& operator=(const CKyDxfReader&) = delete;
    ~CKyDxfReader();

    // true when the whole drawing was read; otherwise GetLastError says why.
    bool Read(CKyDxfInterface& callbacks);

    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetLastError() const { return m_lastError; }
    // Of the last Read: the header's $ACADVER ("AC1009"), empty when the
    // drawing has none, and whether the file was binary.
    const std::string& GetVersion() const { return m_version; }
    bool IsBinary() const { return m_binary; }

private:
    bool Load(std::string& bytes);

    std::string m_fileName;
    std::string m_lastError;
    std::string m_version;
    bool m_binary = false;
};
