#pragma once
// CEngineApplicationManager: the engine's one process-wide object. It knows the
// host's solution and maker names and the folders derived from them (the
// application-data folder of every settings archive, and the documents folder),
// keeps four small persisted settings, hands out the random generators of the
// object identifiers, and holds the display, overlay chart, input and twenty
// result-display property sets. It also offers a cursor service, the processor
// count and the splash screen. Reached through EngineApplicationManager().

#include "Engine/Foundation/EngineDisplayProperties.h"
#include "Engine/Foundation/EngineDrawOverlayProperties.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Foundation/EngineMeasureResultProperties.h"

#include <QCursor>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>

class QWidget;

namespace boost::serialization {
class access;
}

class ENGINE_API CEngineApplicationManager
{
public:
    // The manager's own archive, read by SetSolutionName.
    static constexpr const wchar_t* kArchiveKey = L"EngineApplicationManager";
    static constexpr int kResultSetCount = 20;

    CEngineApplicationManager();
    CEngineApplicationManager(const CEngineApplicationManager&) = delete;
    CEngineApplicationManager& operator=(const CEngineApplicationManager&) = delete;
    virtual ~CEngineApplicationManager();

    // Stores both names; with a non-empty solution name also creates and stores
    // <local application data>/<company>/<solution> and <documents>/<company>/<solution>
    // and reads the manager's own archive from the first.
    void SetSolutionName(const std::wstring& solutionName, const std::wstring& companyName);
    std::wstring GetSolutionName() const;
    std::wstring GetCompanyName() const;
    std::wstring GetAppDataPath() const;
    std::wstring GetDocumentsPath() const;

    int GetDecimalPoint() const { return m_decimalPoint; }
    void SetDecimalPoint(int value) { m_decimalPoint = value; }
    int GetAngleDirection() const { return m_angleDirection; }
    void SetAngleDirection(int value) { m_angleDirection = value; }
    int GetDeleteFileDays() const { return m_deleteFileDays; }
    void SetDeleteFileDays(int value) { m_deleteFileDays = value; }
    int GetAngleType() const { return m_angleType; }
    void SetAngleType(int value) { m_angleType = value; }

    // The four persisted settings as the archive key (null: "EngineApplicationManager").
    // A write returns 0 when nothing could be written (the old file stays); a read
    // returns 1 and keeps the values held, fields read before an error included.
    int WriteProperty(const wchar_t* key = nullptr) const;
    int ReadProperty(const wchar_t* key = nullptr);

    CEngineDisplayProperties* GetEngineDisplayPropertiesPtr() { return &m_displayProperties; }
    CEngineInputProperties* GetEngineInputPropertiesPtr() { return &m_inputProperties; }
    CEngineDrawOverlayProperties* GetEngineOverlayChartPropertiesPtr() { return &m_overlayProperties; }
    int LoadDisplayProperties();
    int SaveDisplayProperties();
    int LoadInputProperties();
    int SaveInputProperties();
    int LoadOverlayChartProperties();
    int SaveOverlayChartProperties();

    // The result-display set of an object type id; null for ids without one.
    CEngineMeasureResultProperties* GetEngineMeasureResultShowPropertiesPtr(int typeId);
    // Reads all twenty sets, then gives each of sets 0 to 18 that shows none of
    // its kind's main results its default results; the AND of the reads.
    int LoadMeasureResultShowProperties();
    int SaveMeasureResultShowProperties();

    // The calling thread's generator of object identifiers, seeded from the
    // system's random device; every thread has its own.
    std::mt19937& GetRandomEngineMT19937();

    // Cursor kinds: 0 the host's own, 1 none, 2 arrow, 3 hand, 4 move, 5 NE-SW,
    // 6 N-S, 7 NW-SE, 8 W-E sizing, 9 cross, 10 help, 11 wait.
    void SetCursor(int kind) { m_cursor = kind; }
    int GetCursor() const { return m_cursor; }
    // Applies the stored kind to the window; 0 when the host keeps its own cursor.
    int OnSetCursor(QWidget* window);
    // The shared cursors of the engine's controls, in argument order.
    void InitLibraryCursor(const QCursor& c1, const QCursor& c2, const QCursor& c3, const QCursor& c4,
                           const QCursor& c5, const QCursor& c6, const QCursor& c7, const QCursor& c8);
    // The cursor of a slot (0 to 7); the arrow when none was handed over.
    QCursor GetLibraryCursor(int slot) const;

    // Processors 0 to 30 of the process's affinity mask; 1 when it cannot be read.
    int GetProcessCoresCount() const;
    // The UI kit's clean-up at exit; Qt cleans up with its application object.
    void BCGCleanUp();

    // The splash screen, shown on the GUI thread and painted before ShowSplash
    // returns (from another thread ShowSplash waits a bounded time for that).
    // Defined beside the splash dialog, in Engine/Controls.
    void ShowSplash(int type, int variant);
    void SetSplashInfoText(const std::wstring& text);
    void CloseSplash();
    // Whether a splash screen is shown.
    bool IsSplashShown() const;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    struct Splash;

    mutable std::mutex m_namesMutex;
    std::wstring m_solutionName;
    std::wstring m_companyName;
    std::wstring m_appDataPath;
    std::wstring m_documentsPath;
    int m_decimalPoint = 3;
    int m_angleDirection = 1;
    int m_deleteFileDays = 7;
    int m_angleType = 0;
    int m_cursor = 0;
    CEngineDisplayProperties m_displayProperties;
    std::array<CEngineMeasureResultProperties, kResultSetCount> m_resultProperties;
    CEngineInputProperties m_inputProperties;
    CEngineDrawOverlayProperties m_overlayProperties;
    std::array<std::optional<QCursor>, 8> m_libraryCursors;
    std::unique_ptr<Splash> m_splash;
};

// The process's manager, created on first use.
ENGINE_API CEngineApplicationManager* EngineApplicationManager();
