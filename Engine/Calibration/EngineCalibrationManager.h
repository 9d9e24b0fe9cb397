#pragma once
// CEngineCalibrationManager: the calibration store. It holds every calibration
// set, the active set and magnification the host chose, a copy of the node they
// select (the current node), and the unit in which lengths are shown; every unit
// conversion of the engine goes through its unit table, by way of micrometres.
// It persists as the settings archive "Calibration" and is exported to and
// imported from ".mc" files. Reached through EngineCalibrationManager().

#include "Engine/Calibration/EngineCalibrationManagementBase.h"
#include "Engine/Calibration/EngineCalibrationNode.h"
#include "Engine/Calibration/EngineCalibrationSet.h"
#include "Engine/Foundation/EngineExport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CKyImage;
class QWidget;

namespace boost::serialization {
class access;
}

class ENGINE_API CEngineCalibrationManager
{
public:
    // Unit codes; every other length unit code lies between these.
    static constexpr int kPixel = -1;
    static constexpr int kMicrometre = 1;
    static constexpr int kMillimetre = 2;
    static constexpr int kLastUnit = 10;
    // The archive in the application-data folder, and the export file extension.
    static constexpr const wchar_t* kArchiveKey = L"Calibration";
    static constexpr const wchar_t* kExportExtension = L".mc";
    // Import files larger than this are no calibration archive.
    static constexpr std::uintmax_t kLargestImport = 16u * 1024 * 1024;

    // An empty store, then loaded from the archive unless loadArchive is false.
    explicit CEngineCalibrationManager(bool loadArchive = true);
    CEngineCalibrationManager(const CEngineCalibrationManager&) = delete;
    CEngineCalibrationManager& operator=(const CEngineCalibrationManager&) = delete;
    virtual ~CEngineCalibrationManager();

    // Sets by index; GetAt, SetAt and RemoveAt raise std::invalid_argument for an
    // index outside the list. InsertAt past the end first adds empty sets.
    int GetCount() const { return static_cast<int>(m_sets.size()); }
    CEngineCalibrationSet GetAt(int index) const;
    void SetAt(int index, const CEngineCalibrationSet& set);
    void InsertAt(int index, const CEngineCalibrationSet& set);
    void RemoveAt(int index);
    void RemoveAll() { m_sets.clear(); }

    // Sets by name (exact, the first of a name). Add replaces a set of the same
    // name in place, else appends; both return the set's index.
    int Add(const CEngineCalibrationSet& set);
    int GetSet(const wchar_t* name, CEngineCalibrationSet& set) const;
    void SetSet(const wchar_t* name, const CEngineCalibrationSet& set);

    std::wstring GetActiveCalibrationSet() const { return m_activeSet; }
    int SetActiveCablirationSet(const wchar_t* name);
    int SetActiveCablirationSet(const std::wstring& name) { return SetActiveCablirationSet(name.c_str()); }
    std::wstring GetActiveCalibrationMagnification() const { return m_activeMagnification; }
    int SetActiveCalibrationMagnification(const wchar_t* name);
    int SetActiveCalibrationMagnification(const std::wstring& name)
    {
        return SetActiveCalibrationMagnification(name.c_str());
    }
    double GetActiveCalibrationSetCameraAngle() const;
    // The copy of the selected node, or null; the store keeps ownership.
    CEngineCalibrationNode* GetCurrentCalibrationNode() const { return m_currentNode.get(); }

    int GetCurUnit() const { return m_currentUnit; }
    void SetCurUnit(int unit) { m_currentUnit = unit; }
    // The value converted between two length units through micrometres; 1.0 when
    // either is pixels (or outside the table); the value when both are equal.
    static double GetConvertUnit(double value, int fromUnit, int toUnit);
    // "px", "nm", "um", "mm", "cm", "m", "km", "mil", "inch", "ft", "yd", "mile";
    // empty for other codes.
    static std::wstring GetUnitString(int unit);
    // The unit's display name from the engine's language library; empty for other codes.
    static std::wstring GetUnitName(int unit);
    // Micrometres per unit; 0 for pixels and codes outside the table.
    static double GetUnitFactor(int unit);

    // Reads the archive (path null) or the given file. On an archive error the
    // sets stay as they were, the active set and magnification are cleared, there
    // is no current node, and the result is 0.
    int Load(const wchar_t* path = nullptr);
    // Writes the archive; 0 when it could not be written (the old file stays).
    int Save() const;
    // Asks for a ".mc" file and makes it the store's content: 1 when cancelled or
    // done, 0 when the file is refused (too large, damaged, not an archive; the
    // store and the archive stay as they were) or could not be taken over.
    int Import(QWidget* parent = nullptr);
    int ImportFile(const std::wstring& file);
    // Asks for a target file and copies the archive there; 1 when cancelled or
    // copied, 0 when the copy failed. The folder is remembered as "LastExportPath".
    int Export(QWidget* parent = nullptr);
    int ExportTo(const std::wstring& file);
    // The target file of an export to the chosen name: ".mc" appended unless the
    // name already ends in it (compared without case).
    static std::wstring ExportFileName(const std::wstring& chosen);
    // The folder of the last export, from the registry; empty when none.
    static std::wstring GetLastExportPath();

    // Run the calibration dialog (a non-zero stageInput offers the stage input
    // type) or the camera-angle dialog modally on a copy of the image for the
    // set of that name, and return when it has closed. With an empty name, or
    // without an application object, no dialog opens. Defined beside the
    // dialogs, in Engine/CalibrationDialogs.
    void DoManagement(const wchar_t* name, const CKyImage& image, int stageInput = 0);
    void DoCameraAngleManagement(const wchar_t* name, const CKyImage& image);

    // Management dialogs. While one runs, live frames and stage readings are
    // handed to it; EndManagement returns only after a hand-off under way is done.
    void BeginManagement(CEngineCalibrationManagementBase* dialog);
    void EndManagement();
    int IsCalibrationManagementModal() const;
    CEngineCalibrationManagementBase* GetManagementModalDialog() const;
    void SetCalibrationManagementLiveMode(int mode) { m_managementLiveMode = mode; }
    int GetCalibrationManagementLiveMode() const { return m_managementLiveMode; }
    void SetCounterDRO(double x, double y, double z, int unit);
    void SetLiveImage(const uint8_t* bits, int width, int height, int bitsPerPixel, std::size_t byteCount);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    // The first set of that name, or null.
    const CEngineCalibrationSet* FindSet(const std::wstring& name) const;
    int IndexOf(const std::wstring& name) const;
    void CheckIndex(int index) const;
    // Takes over the content of a store that was read whole.
    void TakeContent(CEngineCalibrationManager& read);

    std::vector<CEngineCalibrationSet> m_sets;
    std::wstring m_activeSet;
    std::wstring m_activeMagnification;
    int m_currentUnit = kPixel;
    std::unique_ptr<CEngineCalibrationNode> m_currentNode;

    mutable std::mutex m_managementMutex;
    CEngineCalibrationManagementBase* m_managementDialog = nullptr;
    int m_managementModal = 0;
    int m_managementLiveMode = 0;
};

// The process's calibration store, created (and loaded) on first use.
ENGINE_API CEngineCalibrationManager* EngineCalibrationManager();
