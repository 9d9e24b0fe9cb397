#pragma once
// CKyDxfWriter: writes one DXF drawing file of version AC1021 (AutoCAD 2007)
// or later, as text or binary DXF. Write lays out the whole drawing (header,
// the symbol tables with their standard records, the model and paper space
// blocks, the entities, the layout objects) and calls the interface's writer
// hooks where their records belong: a dimension-styles hook writes its styles
// with WriteDimStyle, the entities hook its entities with the entity writers.
// The file appears only when it is complete: it is written beside its final
// name and moved there at the end, so a failed write leaves an older file
// with that name as it was.

#include "Platform/Dxf/KyDxfEntities.h"
#include "Platform/Dxf/KyDxfExport.h"
#include "Platform/Dxf/KyDxfGroupStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CKyDxfInterface;

enum class KyDxfVersion { AC1021, AC1024, AC1027, AC1032 };

class KYDXF_API CKyDxfWriter
{
public:
    // The file name is UTF-8 text.
    explicit CKyDxfWriter(std::string fileName);
    CKyDxfWriter(const CKyDxfWriter&) = delete;
    CKyDxfWriter& operator=(const CKyDxfWriter&) = delete;
    ~CKyDxfWriter();

    // true when the whole file was written; otherwise GetLastError says why.
    bool Write(CKyDxfInterface& hooks, KyDxfVersion version, bool binary);

    // For the entities hook; false (and the write fails) when called elsewhere.
    bool WritePoint(const CKyDxfPoint& point);
    bool WriteLine(const CKyDxfLine& line);
    bool WriteRay(const CKyDxfRay& ray);
    bool WriteXline(const CKyDxfXline& xline);
    bool WriteCircle(const CKyDxfCircle& circle);
    bool WriteArc(const CKyDxfArc& arc);
    bool WriteEllipse(const CKyDxfEllipse& ellipse);
    bool WriteLwPolyline(const CKyDxfLwPolyline& polyline);
    bool WritePolyline(const CKyDxfPolyline& polyline);
    bool WriteSolid(const CKyDxfSolid& solid);
    bool WriteText(const CKyDxfText& text);
    // For the dimension-styles hook. Without a style named "Standard" from the
    // hook, the writer adds one with the record's defaults.
    bool WriteDimStyle(const CKyDxfDimStyle& style);

    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetLastError() const { return m_lastError; }

    // The header's version text ("AC1021").
    static std::string_view VersionName(KyDxfVersion version);

private:
    enum class Section { None, DimStyles, Entities };
    // Handles of the drawing's fixed structure, given out first.
    struct Handles
    {
        uint32_t rootDictionary = 0, groupDictionary = 0, layoutDictionary = 0;
        uint32_t vportTable = 0, ltypeTable = 0, layerTable = 0, styleTable = 0, viewTable = 0, ucsTable = 0,
                 appidTable = 0, dimStyleTable = 0, blockRecordTable = 0;
        uint32_t activeVport = 0, byBlock = 0, byLayer = 0, continuous = 0, layerZero = 0, standardStyle = 0,
                 acadApp = 0;
        uint32_t modelRecord = 0, paperRecord = 0, modelBlock = 0, modelEnd = 0, paperBlock = 0, paperEnd = 0;
        uint32_t modelLayout = 0, paperLayout = 0;
    };

    uint32_t NewHandle() { return m_nextHandle++; }
    bool Refuse(std::string_view what);
    void BeginEntity(std::string_view name, const CKyDxfEntity& entity, uint32_t owner);
    void AddPoint(int code, const KyDxfCoord& point);
    void AddExtrusion(const CKyDxfEntity& entity);
    // The circle's own groups, which an arc has too.
    void AddCircle(const CKyDxfCircle& circle);

    void BeginTable(CKyDxfGroupStream& out, std::string_view name, uint32_t handle);
    void BeginRecord(CKyDxfGroupStream& out, std::string_view kind, uint32_t handle, uint32_t table,
                     std::string_view subclass, std::string_view name, int handleCode = 5);
    void WriteTables(CKyDxfInterface& hooks, CKyDxfGroupStream& out);
    void WriteBlocksSection(CKyDxfInterface& hooks, CKyDxfGroupStream& out);
    void WriteObjects(CKyDxfGroupStream& out);
    void WriteLayout(CKyDxfGroupStream& out, uint32_t handle, std::string_view name, int order, uint32_t blockRecord);
    void WriteHeader(CKyDxfGroupStream& out, KyDxfVersion version);
    bool SaveFile(const std::string& bytes);

    std::string m_fileName;
    std::string m_lastError;
    Section m_section = Section::None;
    bool m_failed = false;
    bool m_hasStandardDimStyle = false;
    int m_dimStyleCount = 0;
    std::vector<std::string> m_dimStyleNames;
    uint32_t m_nextHandle = 1;
    Handles m_handles;
    CKyDxfGroupStream* m_out = nullptr;
};
