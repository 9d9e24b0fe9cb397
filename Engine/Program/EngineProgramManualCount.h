#pragma once
// CEngineProgramManualCount: the settings of the manual count. The operator
// clicks points on the picture; each becomes a counted point
// (CEngineMeasureProgramObjectManualCount) of one of the program's groups,
// and the host reports the counts per group. The program holds the groups,
// the index of the group new points get (not stored) and the marker shape of
// new points, edits the groups in the group manager dialog, and keeps groups
// and shape in its program archive:
//   class version 1: the groups in the collection form (each a group node of
//   class version 1), then the shape as an int; version 0 holds no field.
// The default file is Program/ManualCount. An archive that cannot be read
// whole, or holds no group, gives the one default group.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Program/EngineMeasureProgramObjectManualCount.h"
#include "Engine/Program/EngineProgramArchive.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"
#include "Engine/Program/EngineProgramReportFlags.h"

#include <boost/serialization/version.hpp>

#include <cstdint>
#include <vector>

class CEngineReportCtrl;

class ENGINE_API CEngineProgramManualCount : public CEngineProgramReportFlags
{
public:
    static constexpr const wchar_t* kDefaultName = L"ManualCount";
    // The default group: name and description from the string table, red.
    static constexpr int kDefaultGroupNameString = 8132;
    static constexpr int kDefaultGroupDescriptionString = 8133;
    static constexpr uint32_t kDefaultGroupColor = 255;
    // Results of GroupManagement.
    static constexpr int kSaved = 1;
    static constexpr int kCancelled = 2;

    // No group until DefaultProperty or ReadProperty; group 0, shape 0.
    CEngineProgramManualCount();
    CEngineProgramManualCount(const CEngineProgramManualCount&) = default;
    CEngineProgramManualCount& operator=(const CEngineProgramManualCount&) = default;
    virtual ~CEngineProgramManualCount();

    // The group list becomes the one default group; selection and shape stay.
    void DefaultProperty();
    // 1 when the archive was written whole; 0 when the name is refused or the
    // file could not be written (a name code page 949 cannot hold, a full
    // disk), the old file then staying as it was.
    int WriteProperty(const wchar_t* name) const;
    // Always 1 (see above for what a failed read gives).
    int ReadProperty(const wchar_t* name);

    // The program's own list, read and changed in place by the host.
    std::vector<CEngineProgramBaseGroupNode>* GetGroups() { return &m_groups; }
    const std::vector<CEngineProgramBaseGroupNode>* GetGroups() const { return &m_groups; }
    // Stored unchecked: keeping the index inside the list is the host's part.
    void SelectGroup(int index) { m_selectedGroup = index; }
    int GetSelectedGroup() const { return m_selectedGroup; }
    // A marker shape of CEngineMeasureProgramObjectManualCount, stored unchecked.
    void SetObjectShape(int shape) { m_objectShape = shape; }
    int GetObjectShape() const { return m_objectShape; }

    // Runs the group manager dialog on the group list, owned by the active
    // window: kSaved when it was closed by its save button (the list then
    // replaced), kCancelled otherwise and without a Qt application.
    int GroupManagement();

    // Writes the report: table A (report1, its summary rows from report3;
    // both needed), picture 2, table C (report2), picture 3, picture 1, one
    // below the other on the sheet "ManualCount". fileName is a workbook
    // (".xls" or ".xlsx", any case) or a folder, where the file is named
    // "ManualCount_YYYYMMDD.xlsx" or with the first free "(N)". A null control
    // and a null or empty picture name leave that block out. Every cell is
    // text. The saved workbook is opened on the desktop; a failed save shows
    // string 8104.
    void SendExcel(CEngineReportCtrl* report1, CEngineReportCtrl* report2, CEngineReportCtrl* report3,
                   const wchar_t* fileName, const wchar_t* picture1, const wchar_t* picture2,
                   const wchar_t* picture3);

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        if (version < 1)
            return;
        KyArchive::SerializeArray(ar, m_groups);
        ar & m_objectShape;
    }

private:
    std::vector<CEngineProgramBaseGroupNode> m_groups;
    int m_selectedGroup = 0;
    int m_objectShape = CEngineMeasureProgramObjectManualCount::kShapeCross;
};

BOOST_CLASS_VERSION(CEngineProgramManualCount, 1)
