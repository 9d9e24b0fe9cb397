/*
 * Ties the host's names to its folders, and the folders to the persisted settings. SetSolutionName
 * comes first, because the settings archives lie in the application-data folder it stores; the
 * Load and Save methods then pass each property set under a fixed key. Names and paths are guarded
 * by one mutex and returned as copies, while the settings, property sets and cursors are used
 * without a lock here. Loading the result-display sets has a second pass that fills in defaults,
 * so it does more than mirror saving.
 */
#include "Engine/Foundation/EngineApplicationManager.h"

#include "Engine/Foundation/EngineApplicationSplashState.h"
#include "Engine/Foundation/EngineMeasureKindGroup.h"
#include "Engine/Foundation/EngineSettingsArchive.h"

#include "Platform/Folders/KyFolders.h"

#include <QApplication>
#include <QWidget>

#include <boost/serialization/version.hpp>

#include <sched.h>

#include <initializer_list>

// Goes with the version test in serialize: an archive written under a lower class version is
// recognised there and its fields are not read.
BOOST_CLASS_VERSION(CEngineApplicationManager, 3)

namespace {

constexpr const wchar_t* kDisplayKey = L"DisplayProperty";
constexpr const wchar_t* kInputKey = L"InputProperty";
constexpr const wchar_t* kOverlayKey = L"OverlayChartProperty";
// The last of the twenty sets, placed after the measure groups; it has no row in the table of
// defaults.
constexpr int kProgramSet = 19;

// The archive key of result-display set 0 to 19.
std::wstring ResultSetKey(int set)
{
    // The program set has a key of its own, so no archive is named with the suffix 19; set 4 gives
    // MeasureResultShowOnCreating_4.
    if (set == kProgramSet)
        return L"MeasureProgramResultShowOnCreating_0";
    return L"MeasureResultShowOnCreating_" + std::to_wstring(set);
}

// Joins a folder and a name with one separator, adding none where the folder
// already ends with one.
std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name)
{
    // An empty company name adds no second separator: "/a" joined with "" gives "/a/", and joining
    // "S" to that gives "/a/S".
    if (folder.empty() || folder.back() == L'/' || folder.back() == L'\\')
        return folder + name;
    return folder + L'/' + name;
}

// What sets 0 to 18 show when none of the results looked at is shown.
struct ResultDefault
{
    // An initializer_list only refers to its elements. Those of the static table below live as
    // long as the table; a list filled from a temporary would dangle.
    std::initializer_list<int> lookedAt;
    std::initializer_list<int> turnedOn;
};

// The row number is the set number, so rows must stay in group order. Row 1 looks at results 1, 2,
// 4 and 7, and turns on only 4 when all of them are off.
const ResultDefault kResultDefaults[EngineMeasureKind::kGroupCount] = {
    {{1, 2, 3}, {1, 2, 3}},
    {{1, 2, 4, 7}, {4}},
    {{1, 2, 8, 9, 12}, {8}},
    {{1, 2, 8, 9, 12}, {8}},
    {{1, 2, 11, 12, 26, 27, 28, 29, 30}, {11}},
    {{1, 2, 11}, {11}},
    {{1, 2, 11, 12, 24, 25}, {12}},
    {{1, 2, 20, 21, 22, 23, 12, 7}, {20}},
    {{7}, {7}},
    {{1, 2}, {1, 2}},
    {{15}, {15}},
    {{16}, {16}},
    {{4, 5, 6}, {4}},
    {{19}, {19}},
    {{1, 2}, {1, 2}},
    {{17}, {17}},
    {{18}, {18}},
    {{1, 2}, {1, 2}},
    {{10}, {10}},
};

Qt::CursorShape CursorShapeOf(int kind)
{
    switch (kind) {
    case 1: return Qt::BlankCursor;
    case 2: return Qt::ArrowCursor;
    case 3: return Qt::PointingHandCursor;
    case 4: return Qt::SizeAllCursor;
    case 5: return Qt::SizeBDiagCursor;
    case 6: return Qt::SizeVerCursor;
    case 7: return Qt::SizeFDiagCursor;
    case 8: return Qt::SizeHorCursor;
    case 9: return Qt::CrossCursor;
    case 10: return Qt::WhatsThisCursor;
    case 11: return Qt::WaitCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

// Splash is only declared in the class header; constructor and destructor stand here, where its
// full definition is included, because unique_ptr needs the complete type to delete it.
CEngineApplicationManager::CEngineApplicationManager() : m_splash(std::make_unique<Splash>()) {}

CEngineApplicationManager::~CEngineApplicationManager() = default;

void CEngineApplicationManager::SetSolutionName(const std::wstring& solutionName, const std::wstring& companyName)
{
    {
        // The lock covers only the assignments. It is released before the folders are created and
        // before the archive is read, since std::mutex is not recursive and a path getter called
        // from there would deadlock.
        std::lock_guard lock(m_namesMutex);
        m_solutionName = solutionName;
        m_companyName = companyName;
    }
    // The names are stored by now, but paths from an earlier call stay as they were and no archive
    // is read.
    if (solutionName.empty())
        return;
    const std::wstring appData = JoinFolder(JoinFolder(KyFolders::LocalAppData(), companyName), solutionName);
    const std::wstring documents = JoinFolder(JoinFolder(KyFolders::Documents(), companyName), solutionName);
    // A folder that cannot be created is no error here; writes into it fail later.
    KyFolders::CreateFolders(appData);
    KyFolders::CreateFolders(documents);
    {
        std::lock_guard lock(m_namesMutex);
        m_appDataPath = appData;
        m_documentsPath = documents;
    }
    // Must follow the storing of the paths, because the archive is looked for in the new
    // application-data folder.
    ReadProperty(nullptr);
}

std::wstring CEngineApplicationManager::GetSolutionName() const
{
    std::lock_guard lock(m_namesMutex);
    return m_solutionName;
}

std::wstring CEngineApplicationManager::GetCompanyName() const
{
    std::lock_guard lock(m_namesMutex);
    return m_companyName;
}

std::wstring CEngineApplicationManager::GetAppDataPath() const
{
    std::lock_guard lock(m_namesMutex);
    return m_appDataPath;
}

std::wstring CEngineApplicationManager::GetDocumentsPath() const
{
    std::lock_guard lock(m_namesMutex);
    return m_documentsPath;
}

template <class Archive>
void CEngineApplicationManager::serialize(Archive& ar, const unsigned int version)
{
    if (version < 3)
        return;
    // One statement serves both reading and writing, so this order is the stored format.
    // Reordering or inserting a field would put values of existing archives into the wrong members
    // unless the version is raised and tested.
    ar & m_decimalPoint & m_angleDirection & m_deleteFileDays & m_angleType;
}

int CEngineApplicationManager::WriteProperty(const wchar_t* key) const
{
    return EngineSettingsArchive::Write(key ? key : kArchiveKey, *this) ? 1 : 0;
}

// The manager keeps what it holds after an error, fields read before it included.
int CEngineApplicationManager::ReadProperty(const wchar_t* key)
{
    EngineSettingsArchive::Read(key ? key : kArchiveKey, *this);
    return 1;
}

int CEngineApplicationManager::LoadDisplayProperties()
{
    return m_displayProperties.ReadProperty(kDisplayKey);
}

int CEngineApplicationManager::SaveDisplayProperties()
{
    return m_displayProperties.WriteProperty(kDisplayKey);
}

int CEngineApplicationManager::LoadInputProperties()
{
    return m_inputProperties.ReadProperty(kInputKey);
}

int CEngineApplicationManager::SaveInputProperties()
{
    return m_inputProperties.WriteProperty(kInputKey);
}

int CEngineApplicationManager::LoadOverlayChartProperties()
{
    return m_overlayProperties.ReadProperty(kOverlayKey);
}

int CEngineApplicationManager::SaveOverlayChartProperties()
{
    return m_overlayProperties.WriteProperty(kOverlayKey);
}

CEngineMeasureResultProperties* CEngineApplicationManager::GetEngineMeasureResultShowPropertiesPtr(int typeId)
{
    // Tested before the group lookup because the program object uses the extra set; other ids
    // without a group come back negative and give null.
    if (typeId == EngineMeasureKind::kProgramObject)
        return &m_resultProperties[kProgramSet];
    const int set = EngineMeasureKind::Group(typeId);
    return set >= 0 ? &m_resultProperties[static_cast<std::size_t>(set)] : nullptr;
}

int CEngineApplicationManager::LoadMeasureResultShowProperties()
{
    int result = 1;
    for (int set = 0; set < kResultSetCount; ++set) {
        const std::wstring key = ResultSetKey(set);
        // The read stands left of && so that it runs even after a failure: if set 3 fails, sets 4
        // to 19 are still read and the result is 0.
        result = m_resultProperties[static_cast<std::size_t>(set)].ReadProperty(key.c_str()) && result;
    }
    // Works on the values now held, whether or not their read succeeded. In set 1, result 7 alone
    // being on leaves everything as it is.
    for (int set = 0; set < EngineMeasureKind::kGroupCount; ++set) {
        CEngineMeasureResultProperties& properties = m_resultProperties[static_cast<std::size_t>(set)];
        bool anyShown = false;
        for (const int resultType : kResultDefaults[set].lookedAt)
            anyShown = anyShown || properties.GetBoolProperty(resultType) != 0;
        if (!anyShown)
            for (const int resultType : kResultDefaults[set].turnedOn)
                properties.SetBoolProperty(resultType, 1);
    }
    return result;
}

int CEngineApplicationManager::SaveMeasureResultShowProperties()
{
    int result = 1;
    for (int set = 0; set < kResultSetCount; ++set) {
        const std::wstring key = ResultSetKey(set);
        // As in loading, the call comes first so that one failed write does not keep the later
        // sets from being saved.
        result = m_resultProperties[static_cast<std::size_t>(set)].WriteProperty(key.c_str()) && result;
    }
    return result;
}

std::mt19937& CEngineApplicationManager::GetRandomEngineMT19937()
{
    // The lambda runs once per thread, on its first call. Eight words from the device are spread
    // by seed_seq over the generator's large state. The reference belongs to the calling thread
    // and must not be handed to another.
    thread_local std::mt19937 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937(seed);
    }();
    return engine;
}

int CEngineApplicationManager::OnSetCursor(QWidget* window)
{
    if (m_cursor == 0)
        return 0;
    // A kind outside 1 to 11 or a null window changes nothing, yet the result is still 1; kind 12
    // therefore counts as handled.
    if (m_cursor >= 1 && m_cursor <= 11 && window)
        window->setCursor(CursorShapeOf(m_cursor));
    return 1;
}

void CEngineApplicationManager::InitLibraryCursor(const QCursor& c1, const QCursor& c2, const QCursor& c3,
                                                  const QCursor& c4, const QCursor& c5, const QCursor& c6,
                                                  const QCursor& c7, const QCursor& c8)
{
    m_libraryCursors = {c1, c2, c3, c4, c5, c6, c7, c8};
}

QCursor CEngineApplicationManager::GetLibraryCursor(int slot) const
{
    // Slots are empty until InitLibraryCursor has run and again after BCGCleanUp, so both cases
    // end at the arrow.
    if (slot < 0 || slot >= static_cast<int>(m_libraryCursors.size()) || !m_libraryCursors[slot])
        return QCursor(Qt::ArrowCursor);
    return *m_libraryCursors[slot];
}

int CEngineApplicationManager::GetProcessCoresCount() const
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // The call also fails when the kernel's mask is larger than cpu_set_t, and then one processor
    // is reported.
    if (sched_getaffinity(0, sizeof mask, &mask) != 0)
        return 1;
    int count = 0;
    // Bits 0 to 30 of the mask, as the count has always been taken.
    for (int cpu = 0; cpu < 31; ++cpu)
        if (CPU_ISSET(cpu, &mask))
            ++count;
    // A process runs on at least one processor, also when only higher bits are set.
    return count > 0 ? count : 1;
}

void CEngineApplicationManager::BCGCleanUp()
{
    // The manager is a static object that outlives main, so cursors left here would be destroyed
    // only at static destruction. Emptying the slots releases them earlier.
    m_libraryCursors = {};
}

CEngineApplicationManager* EngineApplicationManager()
{
    // Initialisation of a local static is thread-safe, so simultaneous first calls still construct
    // one manager.
    static CEngineApplicationManager manager;
    return &manager;
}
