/*
 * Holds the named calibration sets, the names of the active set and magnification, and a separate
 * copy of the active node, and moves them to and from archives. Load fills a temporary store first
 * and then takes over its content. ImportFile goes from the chosen file through the settings
 * archive into the shared store, while ExportTo copies the settings archive out byte for byte. The
 * management dialog's pointer has its own mutex, because frames and stage readings reach it from
 * other threads.
 */
#include "Engine/Calibration/EngineCalibrationManager.h"

#include "Engine/Calibration/EngineCalibrationArchive.h"
#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Foundation/EngineSettingsArchive.h"

#include "Platform/Folders/KyFolders.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"

#include <QApplication>
#include <QFileDialog>

#include <cwctype>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

struct Unit
{
    const wchar_t* text;
    int nameId;
    // The length of one unit in micrometres; 0 marks a unit without a fixed length.
    double micrometres;
};

// Codes -1 to 10; the kilometre's name id follows the mile's.
constexpr Unit kUnits[] = {
    {L"px", 8178, 0.0},      {L"nm", 8179, 0.001},        {L"um", 8180, 1.0},
    {L"mm", 8181, 1000.0},   {L"cm", 8182, 10000.0},      {L"m", 8183, 1000000.0},
    {L"km", 8189, 1e9},      {L"mil", 8184, 25.4},        {L"inch", 8185, 25400.0},
    {L"ft", 8186, 304800.0}, {L"yd", 8187, 914400.0},     {L"mile", 8188, 1.609344e9},
};

const Unit* UnitOf(int code)
{
    if (code < CEngineCalibrationManager::kPixel || code > CEngineCalibrationManager::kLastUnit)
        return nullptr;
    // Code -1 is row 0, so code 2 reads row 3, the millimetre. New units must keep the rows in the
    // order of the codes.
    return &kUnits[code + 1];
}

constexpr const wchar_t* kExportFilter = L"Calibration File (*.mc)";
constexpr const wchar_t* kLastExportValue = L"LastExportPath";

std::wstring RegistryKeyPath()
{
    const CEngineApplicationManager* application = EngineApplicationManager();
    return L"SOFTWARE\\" + application->GetCompanyName() + L"\\" + application->GetSolutionName() +
           L"\\Calibration";
}

// An empty name and one that cannot be converted both give no path, so callers handle them like
// any other file they cannot use.
std::optional<std::filesystem::path> FullPath(const std::wstring& file)
{
    if (file.empty())
        return std::nullopt;
    try {
        return KyFolders::ToPath(file);
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

// The wait cursor while an import runs.
class WaitCursor
{
public:
    // Override cursors form a stack, so the destructor must restore exactly when the constructor
    // has set one. Without a QApplication neither happens.
    WaitCursor() : m_set(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_set)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    const bool m_set;
};

} // namespace

// Temporary stores pass false. Load itself builds one, so loading there as well would recurse
// without end.
CEngineCalibrationManager::CEngineCalibrationManager(bool loadArchive)
{
    if (loadArchive)
        Load(nullptr);
}

CEngineCalibrationManager::~CEngineCalibrationManager() = default;

void CEngineCalibrationManager::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        throw std::invalid_argument("calibration set index out of range");
}

CEngineCalibrationSet CEngineCalibrationManager::GetAt(int index) const
{
    CheckIndex(index);
    return m_sets[static_cast<std::size_t>(index)];
}

void CEngineCalibrationManager::SetAt(int index, const CEngineCalibrationSet& set)
{
    CheckIndex(index);
    m_sets[static_cast<std::size_t>(index)] = set;
}

void CEngineCalibrationManager::InsertAt(int index, const CEngineCalibrationSet& set)
{
    if (index < 0)
        throw std::invalid_argument("calibration set index out of range");
    // An index past the end fills the gap with default sets: with two sets and index 5, places 2
    // to 4 are filled and the new set lands at 5. An index equal to the count simply appends.
    if (index >= GetCount()) {
        m_sets.resize(static_cast<std::size_t>(index));
        m_sets.push_back(set);
        return;
    }
    m_sets.insert(m_sets.begin() + index, set);
}

void CEngineCalibrationManager::RemoveAt(int index)
{
    CheckIndex(index);
    m_sets.erase(m_sets.begin() + index);
}

// The comparison is exact, and with equal names the first set wins.
int CEngineCalibrationManager::IndexOf(const std::wstring& name) const
{
    for (std::size_t i = 0; i < m_sets.size(); ++i)
        if (m_sets[i].GetName() == name)
            return static_cast<int>(i);
    return -1;
}

// The pointer leads into the vector and holds only until a set is added, removed or the sets are
// reloaded.
const CEngineCalibrationSet* CEngineCalibrationManager::FindSet(const std::wstring& name) const
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : &m_sets[static_cast<std::size_t>(index)];
}

// The name acts as the key: a set of the same name is replaced in place and keeps its index, and
// any other goes to the end.
int CEngineCalibrationManager::Add(const CEngineCalibrationSet& set)
{
    const int index = IndexOf(set.GetName());
    if (index >= 0) {
        m_sets[static_cast<std::size_t>(index)] = set;
        return index;
    }
    m_sets.push_back(set);
    return GetCount() - 1;
}

int CEngineCalibrationManager::GetSet(const wchar_t* name, CEngineCalibrationSet& set) const
{
    const CEngineCalibrationSet* found = name ? FindSet(name) : nullptr;
    if (!found)
        return 0;
    set = *found;
    return 1;
}

void CEngineCalibrationManager::SetSet(const wchar_t* name, const CEngineCalibrationSet& set)
{
    // The name picks the place and the set brings its own name, so passing the old name with a
    // renamed set renames it where it stands. When the name is null or unknown, Add decides by the
    // set's own name.
    const int index = name ? IndexOf(name) : -1;
    if (index >= 0)
        m_sets[static_cast<std::size_t>(index)] = set;
    else
        Add(set);
}

int CEngineCalibrationManager::SetActiveCablirationSet(const wchar_t* name)
{
    const std::wstring wanted = name ? name : L"";
    // Choosing the name that is already active succeeds at once, without a lookup and without
    // renewing the current node.
    if (wanted == m_activeSet)
        return 1;
    const CEngineCalibrationSet* set = FindSet(wanted);
    if (!set)
        return 0;
    m_activeSet = wanted;
    // A set without nodes can be active, but then there is neither a magnification nor a current
    // node.
    if (set->GetCountNodes() == 0) {
        m_activeMagnification.clear();
        m_currentNode.reset();
        return 1;
    }
    // The magnification is kept if the new set has one of the same name; otherwise the set's first
    // node is chosen. The current node is a copy, so later changes to the sets do not reach it
    // until it is selected again.
    if (const CEngineCalibrationNode* node = set->FindNode(m_activeMagnification)) {
        m_currentNode = std::make_unique<CEngineCalibrationNode>(*node);
        return 1;
    }
    SetActiveCalibrationMagnification(set->GetNode(0).GetMagnification());
    return 1;
}

int CEngineCalibrationManager::SetActiveCalibrationMagnification(const wchar_t* name)
{
    if (m_sets.empty())
        return 0;
    // The lookup stays within the active set, and a name it lacks leaves the previous selection in
    // place.
    const CEngineCalibrationSet* set = FindSet(m_activeSet);
    const CEngineCalibrationNode* node = set ? set->FindNode(name ? name : L"") : nullptr;
    if (!node)
        return 0;
    m_currentNode = std::make_unique<CEngineCalibrationNode>(*node);
    m_activeMagnification = node->GetMagnification();
    return 1;
}

double CEngineCalibrationManager::GetActiveCalibrationSetCameraAngle() const
{
    const CEngineCalibrationSet* set = FindSet(m_activeSet);
    return set ? set->GetCameraAngle() : 0.0;
}

double CEngineCalibrationManager::GetUnitFactor(int unit)
{
    const Unit* found = UnitOf(unit);
    return found ? found->micrometres : 0.0;
}

double CEngineCalibrationManager::GetConvertUnit(double value, int fromUnit, int toUnit)
{
    if (fromUnit < 0 || toUnit < 0)
        return 1.0;
    if (fromUnit == toUnit)
        return value;
    const double from = GetUnitFactor(fromUnit);
    const double to = GetUnitFactor(toUnit);
    // Codes above the table have no length; they convert like pixels.
    if (from <= 0.0 || to <= 0.0)
        return 1.0;
    // Two inches in millimetres are 2 * 25400 / 1000 = 50.8.
    return value * from / to;
}

std::wstring CEngineCalibrationManager::GetUnitString(int unit)
{
    const Unit* found = UnitOf(unit);
    return found ? found->text : L"";
}

std::wstring CEngineCalibrationManager::GetUnitName(int unit)
{
    const Unit* found = UnitOf(unit);
    return found ? EngineResourceManager()->GetResourceString(found->nameId) : L"";
}

template <class Archive>
void CEngineCalibrationManager::serialize(Archive& ar, const unsigned int /*version*/)
{
    // One function both writes and reads, so the order of these fields is the stored format, and
    // changing it would make existing archives unreadable. The current node is not stored; Load
    // rebuilds it from the names.
    KyArchive::SerializeString(ar, m_activeSet);
    KyArchive::SerializeString(ar, m_activeMagnification);
    ar & m_currentUnit;
    KyArchive::SerializeArray(ar, m_sets);
}

void CEngineCalibrationManager::TakeContent(CEngineCalibrationManager& read)
{
    m_sets = std::move(read.m_sets);
    m_activeSet = std::move(read.m_activeSet);
    m_activeMagnification = std::move(read.m_activeMagnification);
    m_currentUnit = read.m_currentUnit;
}

// The file is read into a store of its own, so that a read cut short never
// leaves half the sets behind for a later save to write over the good archive.
int CEngineCalibrationManager::Load(const wchar_t* path)
{
    CEngineCalibrationManager read(false);
    read.m_currentUnit = m_currentUnit;
    bool loaded = false;
    // No path means the store's own settings archive; otherwise the named file is read in the
    // engine's format.
    if (!path) {
        loaded = EngineSettingsArchive::Read(kArchiveKey, read);
    } else if (const auto file = FullPath(path)) {
        loaded = KyArchive::LoadObject(*file, read, KyArchive::kEngineFormat);
    }
    if (!loaded) {
        // A failed load clears the selection but keeps the sets and the unit.
        m_activeSet.clear();
        m_activeMagnification.clear();
        m_currentNode.reset();
        return 0;
    }
    TakeContent(read);
    // The names are the active ones already; selecting the magnification makes
    // the current node a copy of it. A magnification that the active set lacks
    // leaves no current node, so that the node always matches the names.
    m_currentNode.reset();
    SetActiveCablirationSet(m_activeSet);
    SetActiveCalibrationMagnification(m_activeMagnification);
    return 1;
}

int CEngineCalibrationManager::Save() const
{
    return EngineSettingsArchive::Write(kArchiveKey, *this) ? 1 : 0;
}

// An import is stored as the settings file; one whose stored form outgrows
// that file's limit is refused when it is saved.
static_assert(CEngineCalibrationManager::kLargestImport <= KyArchive::kLargestFile);

int CEngineCalibrationManager::ImportFile(const std::wstring& file)
{
    const auto path = FullPath(file);
    std::error_code error;
    // The error code keeps the file system calls from throwing, so a missing file or a folder
    // simply ends in 0.
    if (!path || !std::filesystem::is_regular_file(*path, error))
        return 0;
    const std::uintmax_t size = std::filesystem::file_size(*path, error);
    if (error || size == 0 || size > kLargestImport)
        return 0;
    // The file has to load completely into a temporary store before the settings archive is
    // written, so an unreadable import leaves the saved calibration alone.
    CEngineCalibrationManager imported(false);
    if (!imported.Load(file.c_str()))
        return 0;
    if (!imported.Save())
        return 0;
    CEngineCalibrationManager* store = EngineCalibrationManager();
    // Reading the archive back brings the shared store in line with what was just saved.
    return store->Load(nullptr);
}

int CEngineCalibrationManager::Import(QWidget* parent)
{
    QFileDialog dialog(parent, QString(), QString(), QString::fromWCharArray(kExportFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling returns 1, the same as a successful import; 0 is left for a real failure.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 1;
    // Set only after the dialog has closed, and held until ImportFile has returned.
    const WaitCursor wait;
    return ImportFile(dialog.selectedFiles().front().toStdWString());
}

std::wstring CEngineCalibrationManager::ExportFileName(const std::wstring& chosen)
{
    const std::size_t separator = chosen.find_last_of(L"/\\");
    const std::size_t dot = chosen.rfind(L'.');
    // A dot counts only after the last separator, so the one in "a.b/cal" belongs to the folder
    // and the extension is added. "cal.MC" stays as it is, and "cal.txt" gets the extension after
    // its own.
    if (dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator)) {
        std::wstring extension = chosen.substr(dot + 1);
        for (wchar_t& c : extension)
            c = static_cast<wchar_t>(std::towupper(c));
        if (extension == L"MC")
            return chosen;
    }
    return chosen + kExportExtension;
}

std::wstring CEngineCalibrationManager::GetLastExportPath()
{
    const auto key = CKyRegistryKey::Open(RegistryKeyPath(), false);
    if (!key)
        return {};
    return key->ReadString(kLastExportValue).value_or(std::wstring());
}

int CEngineCalibrationManager::ExportTo(const std::wstring& chosen)
{
    const std::wstring target = ExportFileName(chosen);
    int copied = 0;
    // The source is the archive on disk, so changes in memory that were not saved do not appear in
    // the export.
    const auto archive = EngineSettingsArchive::PathOf(kArchiveKey);
    const auto path = FullPath(target);
    if (archive && path) {
        // The archive is read whole before the target is touched, so a failed read leaves an
        // existing target as it was.
        if (const auto bytes = KyArchive::ReadWholeFile(*archive))
            copied = KyArchive::ReplaceFile(*path, *bytes) ? 1 : 0;
    }
    // The folder is remembered even when the copy failed. From "D:\out\a.mc" it is "D:\out", and a
    // bare file name gives an empty text.
    const std::size_t separator = target.find_last_of(L"/\\");
    const std::wstring folder = separator == std::wstring::npos ? std::wstring() : target.substr(0, separator);
    if (const auto key = CKyRegistryKey::Open(RegistryKeyPath(), true))
        key->WriteString(kLastExportValue, folder);
    return copied;
}

int CEngineCalibrationManager::Export(QWidget* parent)
{
    QFileDialog dialog(parent, QString(), QString::fromStdWString(GetLastExportPath()),
                       QString::fromWCharArray(kExportFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 1;
    return ExportTo(dialog.selectedFiles().front().toStdWString());
}

void CEngineCalibrationManager::BeginManagement(CEngineCalibrationManagementBase* dialog)
{
    // Flag and pointer change under one lock, so other threads never see one without the other.
    // The store does not own the dialog, so EndManagement must be called before the dialog is
    // destroyed.
    std::lock_guard lock(m_managementMutex);
    m_managementModal = 1;
    m_managementDialog = dialog;
}

void CEngineCalibrationManager::EndManagement()
{
    // Waits for a frame or reading that is just being delivered. Once this has returned, no
    // further one reaches the dialog.
    std::lock_guard lock(m_managementMutex);
    m_managementDialog = nullptr;
    m_managementModal = 0;
}

int CEngineCalibrationManager::IsCalibrationManagementModal() const
{
    std::lock_guard lock(m_managementMutex);
    return m_managementModal;
}

CEngineCalibrationManagementBase* CEngineCalibrationManager::GetManagementModalDialog() const
{
    // The lock ends with the return, so the pointer is good only while the dialog is still
    // registered.
    std::lock_guard lock(m_managementMutex);
    return m_managementDialog;
}

void CEngineCalibrationManager::SetCounterDRO(double x, double y, double z, int unit)
{
    // The lock is held during the dialog's call so that the dialog cannot be unregistered in the
    // middle of it. The dialog's handler must therefore not wait for a thread that may be in
    // EndManagement, or both would stand still.
    std::lock_guard lock(m_managementMutex);
    if (m_managementDialog)
        m_managementDialog->SetCounterDRO(x, y, z, unit);
}

void CEngineCalibrationManager::SetLiveImage(const uint8_t* bits, int width, int height, int bitsPerPixel,
                                             std::size_t byteCount)
{
    // The same lock as for the readings, so a frame and a reading are never delivered at the same
    // time.
    std::lock_guard lock(m_managementMutex);
    if (m_managementDialog)
        m_managementDialog->SetLiveImage(bits, width, height, bitsPerPixel, byteCount);
}

CEngineCalibrationManager* EngineCalibrationManager()
{
    // Built at the first call, which C++ makes safe between threads, and shared by all callers
    // until the program ends.
    static CEngineCalibrationManager store;
    return &store;
}
