/*
 * Fills, compares and stores one complete set of display settings. Construction goes through
 * DefaultProperty, which gives every field its value. WriteProperty and ReadProperty hand the
 * whole object to EngineSettingsArchive, and serialize fixes the order of the fields in the stored
 * record. The picture flags are reached by measurement kind id, which EngineMeasureKind::Group
 * first turns into an array index. A new field has to be added to the defaults, the comparison and
 * the record alike.
 */
#include "Engine/Foundation/EngineDisplayProperties.h"

#include "Engine/Foundation/Archive/KyArchiveColor.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/EngineMeasureKindGroup.h"
#include "Engine/Foundation/EngineSettingsArchive.h"

#include <boost/serialization/version.hpp>

// Boost writes this number with the object and passes the stored one to serialize on loading,
// where it decides whether the record is read at all.
BOOST_CLASS_VERSION(CEngineDisplayProperties, 2)

namespace {

// Flags 0 to 17 are stored; flag 18 (straightness) never was.
constexpr int kStoredShowImageFlags = 18;

} // namespace

// The fields have no initialisers in the class, so without this call the colours, font numbers and
// flags would start indeterminate.
CEngineDisplayProperties::CEngineDisplayProperties()
{
    DefaultProperty();
}

CEngineDisplayProperties::~CEngineDisplayProperties() = default;

// Overwrites every field, so it serves as a full reset at any time as well as the first
// initialisation. It changes only this object and writes nothing to disk.
void CEngineDisplayProperties::DefaultProperty()
{
    m_ColorObjectLine = KyColorFromRgb(152, 251, 152, 1.0f);
    m_ColorObjectLineSelected = KyColorFromRgb(0, 191, 255, 1.0f);
    m_ColorObjectLineMouseovered = KyColorFromRgb(152, 251, 152, 0.5f);
    m_ColorObjectPoint = KyColorFromRgb(106, 90, 205, 0.7f);
    m_ColorObjectPointGradientS = KyColorFromRgb(255, 255, 255, 0.7f);
    m_ColorObjectPointGradientE = KyColorFromRgb(70, 130, 180, 0.7f);
    m_ColorObjectPointMouseovered = KyColorFromRgb(199, 21, 133, 0.5f);
    m_ColorObjectPointMouseoveredGradientS = KyColorFromRgb(255, 255, 255, 1.0f);
    m_ColorObjectPointMouseoveredGradientE = KyColorFromRgb(255, 69, 0, 0.9f);
    m_ColorObjectDIMBg = KyColorFromRgb(128, 128, 128, 0.8f);
    m_ColorObjectDIMText = KyColorFromRgb(0, 0, 0, 1.0f);
    m_ColorObjectDIMLine = KyColorFromRgb(211, 211, 211, 1.0f);
    m_DIMFontFace = L"Arial";
    m_DIMFontSize = 11.0f;
    m_DIMFontWeight = DWRITE_FONT_WEIGHT_NORMAL;
    m_DIMFontStyle = DWRITE_FONT_STYLE_NORMAL;
    m_DIMFontStretch = DWRITE_FONT_STRETCH_NORMAL;
    m_DIMFontUnderline = 0;
    m_DIMFontStrike = 0;
    // Runs over the whole array, so flag 18 gets its default here too, although the stored record
    // leaves it out.
    for (int& flag : m_ShowObjectImageOnCreated)
        flag = 1;
    m_ColorDiagramBackground = KyColorFromRgb(255, 255, 255, 1.0f);
    m_ColorDiagramObjectLine = KyColorFromRgb(0, 0, 0, 1.0f);
    m_ColorDiagramObjectHidden = KyColorFromRgb(220, 220, 220, 1.0f);
    m_ColorDiagramObjectSelected = KyColorFromRgb(0, 191, 255, 1.0f);
    m_ColorDiagramDIMLine = KyColorFromRgb(211, 211, 211, 1.0f);
    m_ColorDiagramDIMText = KyColorFromRgb(0, 0, 0, 1.0f);
    m_ColorDiagramDIMBackground = KyColorFromRgb(128, 128, 128, 0.8f);
    m_ColorMacromapBackground = KyColorFromRgb(255, 255, 255, 1.0f);
    m_ColorMacromapObject = KyColorFromRgb(215, 215, 215, 1.0f);
    m_ColorMacromapObjectDeleted = KyColorFromRgb(240, 240, 240, 1.0f);
    m_ColorMacromapObjectCreated = KyColorFromRgb(150, 150, 150, 1.0f);
    m_ColorMacromapObjectCurrent = KyColorFromRgb(0, 191, 255, 1.0f);
}

// Gives 1 only when every field matches, otherwise 0. All 19 flags count, including flag 18, so
// two sets with equal stored records can still differ. The flags go first because a mismatch there
// ends the comparison early. The font size is compared exactly, with no tolerance.
int CEngineDisplayProperties::operator==(const CEngineDisplayProperties& o) const
{
    for (int i = 0; i < kShowImageFlags; ++i)
        if (m_ShowObjectImageOnCreated[i] != o.m_ShowObjectImageOnCreated[i])
            return 0;
    return m_ColorObjectLine == o.m_ColorObjectLine && m_ColorObjectLineSelected == o.m_ColorObjectLineSelected &&
           m_ColorObjectLineMouseovered == o.m_ColorObjectLineMouseovered &&
           m_ColorObjectPoint == o.m_ColorObjectPoint &&
           m_ColorObjectPointGradientS == o.m_ColorObjectPointGradientS &&
           m_ColorObjectPointGradientE == o.m_ColorObjectPointGradientE &&
           m_ColorObjectPointMouseovered == o.m_ColorObjectPointMouseovered &&
           m_ColorObjectPointMouseoveredGradientS == o.m_ColorObjectPointMouseoveredGradientS &&
           m_ColorObjectPointMouseoveredGradientE == o.m_ColorObjectPointMouseoveredGradientE &&
           m_ColorObjectDIMBg == o.m_ColorObjectDIMBg && m_ColorObjectDIMText == o.m_ColorObjectDIMText &&
           m_ColorObjectDIMLine == o.m_ColorObjectDIMLine && m_DIMFontFace == o.m_DIMFontFace &&
           m_DIMFontSize == o.m_DIMFontSize && m_DIMFontWeight == o.m_DIMFontWeight &&
           m_DIMFontStyle == o.m_DIMFontStyle && m_DIMFontStretch == o.m_DIMFontStretch &&
           m_DIMFontUnderline == o.m_DIMFontUnderline && m_DIMFontStrike == o.m_DIMFontStrike &&
           m_ColorDiagramBackground == o.m_ColorDiagramBackground &&
           m_ColorDiagramObjectLine == o.m_ColorDiagramObjectLine &&
           m_ColorDiagramObjectHidden == o.m_ColorDiagramObjectHidden &&
           m_ColorDiagramObjectSelected == o.m_ColorDiagramObjectSelected &&
           m_ColorDiagramDIMLine == o.m_ColorDiagramDIMLine && m_ColorDiagramDIMText == o.m_ColorDiagramDIMText &&
           m_ColorDiagramDIMBackground == o.m_ColorDiagramDIMBackground &&
           m_ColorMacromapBackground == o.m_ColorMacromapBackground &&
           m_ColorMacromapObject == o.m_ColorMacromapObject &&
           m_ColorMacromapObjectDeleted == o.m_ColorMacromapObjectDeleted &&
           m_ColorMacromapObjectCreated == o.m_ColorMacromapObjectCreated &&
           m_ColorMacromapObjectCurrent == o.m_ColorMacromapObjectCurrent;
}

// Group gives a negative number for an id without a flag, and the call then does nothing. Any
// other result is used directly as an index, so it must stay below kShowImageFlags. The value is
// stored as given, not reduced to 0 or 1.
void CEngineDisplayProperties::SetShowObjectImageOnCreated(int kindId, int value)
{
    const int flag = EngineMeasureKind::Group(kindId);
    if (flag >= 0)
        m_ShowObjectImageOnCreated[flag] = value;
}

// A result of 0 can mean either a flag that is off or an id that has no flag; the caller can't
// tell them apart.
int CEngineDisplayProperties::GetShowObjectImageOnCreated(int kindId) const
{
    const int flag = EngineMeasureKind::Group(kindId);
    return flag >= 0 ? m_ShowObjectImageOnCreated[flag] : 0;
}

// The stored record lists ColorObjectDIMLine before ColorObjectDIMText, and the
// font codes as ints.
template <class Archive>
void CEngineDisplayProperties::serialize(Archive& ar, const unsigned int version)
{
    // A record older than version 2 is not read: the fields keep the values they had before the
    // call.
    if (version < 2)
        return;
    // The & operator writes when saving and reads when loading, so this one sequence defines both
    // directions. Swapping two colours here would still load old records, but with the two
    // exchanged.
    ar & m_ColorObjectLine & m_ColorObjectLineSelected & m_ColorObjectLineMouseovered & m_ColorObjectPoint;
    ar & m_ColorObjectPointGradientS & m_ColorObjectPointGradientE & m_ColorObjectPointMouseovered;
    ar & m_ColorObjectPointMouseoveredGradientS & m_ColorObjectPointMouseoveredGradientE & m_ColorObjectDIMBg;
    ar & m_ColorObjectDIMLine & m_ColorObjectDIMText;
    KyArchive::SerializeString(ar, m_DIMFontFace);
    ar & m_DIMFontSize;
    // The ints carry the enum values both ways. When saving, they are written and the assignments
    // below put the same values back; when loading, the archive overwrites them and the
    // assignments pass the result to the members.
    int weight = m_DIMFontWeight;
    int style = m_DIMFontStyle;
    int stretch = m_DIMFontStretch;
    ar & weight & style & stretch;
    m_DIMFontWeight = static_cast<DWRITE_FONT_WEIGHT>(weight);
    m_DIMFontStyle = static_cast<DWRITE_FONT_STYLE>(style);
    m_DIMFontStretch = static_cast<DWRITE_FONT_STRETCH>(stretch);
    ar & m_DIMFontUnderline & m_DIMFontStrike;
    // The bound is part of the record layout: storing another flag would shift every colour that
    // follows, so it would need a new class version. Loading leaves flag 18 untouched.
    for (int i = 0; i < kStoredShowImageFlags; ++i)
        ar & m_ShowObjectImageOnCreated[i];
    ar & m_ColorDiagramBackground & m_ColorDiagramObjectLine & m_ColorDiagramObjectHidden;
    ar & m_ColorDiagramObjectSelected & m_ColorDiagramDIMLine & m_ColorDiagramDIMText;
    ar & m_ColorDiagramDIMBackground & m_ColorMacromapBackground & m_ColorMacromapObject;
    ar & m_ColorMacromapObjectDeleted & m_ColorMacromapObjectCreated & m_ColorMacromapObjectCurrent;
}

// Reduces the outcome of the archive write to 1 or 0; the object itself is not changed.
int CEngineDisplayProperties::WriteProperty(const wchar_t* name) const
{
    if (!name)
        return 0;
    return EngineSettingsArchive::Write(name, *this) ? 1 : 0;
}

// Loads straight into this object, replacing its current settings, and passes on the result of
// ReadRecord unchanged.
int CEngineDisplayProperties::ReadProperty(const wchar_t* name)
{
    return EngineSettingsArchive::ReadRecord(name, *this);
}
