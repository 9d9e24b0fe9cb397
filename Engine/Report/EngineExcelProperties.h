#pragma once
// CEngineExcelProperties: the export options of the Excel reports, which the
// host shows to the user and the report forms read (NewDataOnly, SelectedOnly):
// export only rows not reported before, only the selected rows, save reports
// automatically into a folder, the last five report files, the last filter
// file, and which pictures go into reports.
//
// Stored as the engine settings archive named by a key (the manager's is
// "ExcelProperty"), class version 3: NewDataOnly, SelectedOnly, AutoSave,
// AutoSavePath, RecentFile 0 to 4, LastFilter, IncludeImage, IncludeDiagram,
// IncludeImageDiagram. An archive of version 2 or less holds no fields and
// leaves the values as they are.

#include "Engine/Foundation/EngineExport.h"

#include <array>
#include <string>

namespace boost::serialization {
class access;
}

class ENGINE_API CEngineExcelProperties
{
public:
    static constexpr int kRecentFileCount = 5;

    CEngineExcelProperties();
    CEngineExcelProperties(const CEngineExcelProperties&) = default;
    CEngineExcelProperties& operator=(const CEngineExcelProperties&) = default;
    virtual ~CEngineExcelProperties();

    virtual int GetNewDataOnly() const { return m_NewDataOnly; }
    virtual void SetNewDataOnly(int value) { m_NewDataOnly = value; }
    virtual int GetSelectedOnly() const { return m_SelectedOnly; }
    virtual void SetSelectedOnly(int value) { m_SelectedOnly = value; }
    virtual int GetAutoSave() const { return m_AutoSave; }
    // Stores the flag; when it is set, lets the user choose the folder,
    // starting at the current one. A chosen folder replaces AutoSavePath;
    // cancelling leaves it as it was.
    virtual void SetAutoSave(int value);
    // Empties AutoSavePath first when that folder no longer exists.
    virtual std::wstring GetAutoSavePath();
    virtual void SetAutoSavePath(const wchar_t* path) { m_AutoSavePath = path ? path : L""; }
    virtual int IsIncludeImage() const { return m_IncludeImage; }
    virtual void SetIncludeImage(int value) { m_IncludeImage = value; }
    virtual int IsIncludeDiagram() const { return m_IncludeDiagram; }
    virtual void SetIncludeDiagram(int value) { m_IncludeDiagram = value; }
    virtual int IsIncludeImageDiagram() const { return m_IncludeImageDiagram; }
    virtual void SetIncludeImageDiagram(int value) { m_IncludeImageDiagram = value; }

    void DefaultProperty();
    // The archive named key in the application-data folder; both return 0 for
    // a null key. A write returns 0 when the file could not be written (the old
    // file stays); a failed read restores the defaults and returns 1.
    int WriteProperty(const wchar_t* key) const;
    int ReadProperty(const wchar_t* key);

    // Slots 0 to 4; any other index reads empty and is not stored.
    std::wstring GetRecentFile(int index) const;
    void SetRecentFile(int index, const std::wstring& name);
    std::wstring GetLastFilter() const { return m_LastFilter; }
    void SetLastFilter(const std::wstring& filter) { m_LastFilter = filter; }

    // Every field equal, texts compared with case.
    int operator==(const CEngineExcelProperties& other) const;
    int operator!=(const CEngineExcelProperties& other) const { return !(*this == other); }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
    // Every field in the stored order, as references into self.
    template <class Self>
    static auto Fields(Self& self);

    int m_NewDataOnly;
    int m_SelectedOnly;
    int m_AutoSave;
    std::array<std::wstring, kRecentFileCount> m_RecentFile;
    std::wstring m_LastFilter;
    std::wstring m_AutoSavePath;
    int m_IncludeImage;
    int m_IncludeDiagram;
    int m_IncludeImageDiagram;
};
