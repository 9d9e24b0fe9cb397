/*
 * Gives the particle analysis settings their defaults, their copying rules and their archive form.
 * The constructor fills m_settings through DefaultProperty, and WriteProperty and ReadProperty
 * pass that one block to the program archive, which uses serialize in both directions.
 */
#include "Engine/Program/EngineProgramParticleAnalysis.h"

#include "Engine/Draw/FrameWorkers.h"
#include "Engine/Foundation/Archive/KyArchiveColor.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Program/EngineProgramArchive.h"

#include <boost/serialization/version.hpp>

// Boost stores version 0 for a class without this line, and serialize would then stop at its
// version check.
BOOST_CLASS_VERSION(CEngineProgramParticleAnalysis::Settings, 1)

template <class Archive>
void CEngineProgramParticleAnalysis::Settings::serialize(Archive& ar, const unsigned int version)
{
    if (version < 1)
        return;
    // The order of these statements is the file layout. Moving one makes existing archives read
    // into the wrong settings; a new field belongs at the end, behind a higher version.
    ar & fillHoles & cleanBorder & eightNeighbors & minObjectSize;
    ar & objectColor & contourColor & objectTransparency;
    ar & classificationItem & classificationCount & manualRange & manualColor & manualRangeType;
    KyArchive::SerializeArray(ar, percentThresholds);
    KyArchive::SerializeArray(ar, absoluteThresholds);
    KyArchive::SerializeArray(ar, classColors);
    ar & rangeEasyModeBright;
    KyArchive::SerializeMap(ar, filterLower);
    KyArchive::SerializeMap(ar, filterUpper);
}

namespace {

constexpr const wchar_t* kDefaultName = L"ParticleAnalysis";

} // namespace

void CEngineProgramParticleAnalysis::Settings::DefaultProperty()
{
    fillHoles = 0;
    cleanBorder = 0;
    eightNeighbors = 0;
    minObjectSize = 16;
    objectColor = KyColorFromRgb(43, 87, 154);
    contourColor = KyColorFromRgb(173, 255, 47);
    objectTransparency = 0.9f;
    classificationItem = 0;
    classificationCount = 2;
    manualRange = 0;
    manualColor = 0;
    manualRangeType = 0;
    percentThresholds.clear();
    absoluteThresholds.clear();
    classColors.clear();
    rangeEasyModeBright = 0;
}

CEngineProgramParticleAnalysis::CEngineProgramParticleAnalysis()
{
    // The member initialisers leave both colours zero, so this call is what gives a new program
    // its visible colours.
    DefaultProperty();
}

// Written out because the unique_ptr to the workers cannot be copied. The copy starts with no
// threads and with its own labeller and hole filler.
CEngineProgramParticleAnalysis::CEngineProgramParticleAnalysis(const CEngineProgramParticleAnalysis& other)
    : CEngineProgramReportOptions(other), CEngineProgramAnimateSteps(other), m_settings(other.m_settings)
{
}

CEngineProgramParticleAnalysis&
CEngineProgramParticleAnalysis::operator=(const CEngineProgramParticleAnalysis& other)
{
    if (this != &other) {
        CEngineProgramAnimateSteps::operator=(other);
        m_settings = other.m_settings;
    }
    return *this;
}

// Defined here, where FrameWorkers is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
CEngineProgramParticleAnalysis::~CEngineProgramParticleAnalysis() = default;

void CEngineProgramParticleAnalysis::DefaultProperty()
{
    m_settings.DefaultProperty();
}

int CEngineProgramParticleAnalysis::WriteProperty(const wchar_t* name) const
{
    return EngineProgramArchive::Write(name, kDefaultName, m_settings);
}

int CEngineProgramParticleAnalysis::ReadProperty(const wchar_t* name)
{
    // Read into a copy: a failed read leaves nothing half-read behind, and
    // the defaults then leave the filters as they were.
    return EngineProgramArchive::Read(name, kDefaultName, m_settings);
}
