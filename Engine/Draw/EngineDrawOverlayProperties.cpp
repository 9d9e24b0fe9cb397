/*
 * Holds the display settings of the scale, crosshairs, circle, rectangle, grid and angle overlays,
 * and saves and loads them as one named record in the settings archive. The constructor fills in
 * the defaults, so an object is usable before anything is read. Defaults, comparison and serialize
 * each list the fields by hand, so a new field has to be added in all three places, with a higher
 * class version.
 */
#include "Engine/Draw/EngineDrawOverlayProperties.h"

#include "Engine/Foundation/Archive/KyArchiveColor.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/EngineSettingsArchive.h"

#include <boost/serialization/version.hpp>

// Boost stores this number when saving and hands the stored one to serialize when loading. A field
// added later needs a higher number and a test on version, or older records would be read out of
// step.
BOOST_CLASS_VERSION(CEngineDrawOverlayProperties, 1)

namespace {

// The one default for every line and font colour below.
const D3DCOLORVALUE kPaleGreen = KyColorFromRgb(152, 251, 152, 1.0f);

} // namespace

CEngineDrawOverlayProperties::CEngineDrawOverlayProperties()
{
    // Sharing the reset code means that a new object and a reset one compare equal.
    DefaultProperty();
}

CEngineDrawOverlayProperties::~CEngineDrawOverlayProperties() = default;

void CEngineDrawOverlayProperties::DefaultProperty()
{
    // Every show flag starts at 0, so no overlay appears until it is switched on.
    m_ScaleShow = 0;
    m_ScaleGapHorizontal = 50.0;
    m_ScaleGapVertical = 50.0;
    // The scale's GapValue treats -1 as no unit and then labels the ticks in pixels.
    m_ScaleGapHorizontalUnit = -1;
    m_ScaleGapVerticalUnit = -1;
    // Counts are per side of the centre: 5 gives ten labelled ticks along the axis.
    m_ScaleCountHorizontal = 5;
    m_ScaleCountVertical = 5;
    // The number of parts between two major ticks, so 5 gives four minor ticks.
    m_ScaleGapSeparateHorizontal = 5;
    m_ScaleGapSeparateVertical = 5;
    m_ScaleFontFace = L"Arial";
    m_ScaleFontSize = 10.0;
    m_ScaleFontColor = kPaleGreen;
    m_ScaleLineWeight = 1.0;
    m_ScaleLineColor = kPaleGreen;
    // Anything above 0 makes the scale's TickText use fixed decimals instead of a whole number.
    m_ScaleDecimalPoint = 1;
    m_CrosshairsShow = 0;
    m_CrosshairsLineColor = kPaleGreen;
    m_CrosshairsLineWeight = 1.0;
    m_CircleShow = 0;
    m_CircleLineColor = kPaleGreen;
    m_CircleLineWeight = 1.0;
    m_CircleRadius = 50.0;
    m_CircleRadiusUnit = -1;
    m_CircleCount = 5;
    m_RectangleShow = 0;
    m_RectangleLineColor = kPaleGreen;
    m_RectangleLineWeight = 1.0;
    // The rectangle overlay measures this from the centre to a side, so the first rectangle is
    // twice as wide, and each further one grows by the same step.
    m_RectangleWidth = 50.0;
    m_RectangleHeight = 50.0;
    m_RectangleSpareUnit = -1;
    m_RectangleUnit = -1;
    m_RectangleCount = 5;
    m_GridShow = 0;
    m_GridLineColor = kPaleGreen;
    m_GridLineWeight = 1.0;
    m_GridWidth = 50.0;
    m_GridHeight = 50.0;
    m_GridSpareUnit = -1;
    m_GridUnit = -1;
    // Lines per side, with the centre line on top; 0 removes the centre line of that direction
    // too.
    m_GridWidthCount = 5;
    m_GridHeightCount = 5;
    m_AngleShow = 0;
    m_AngleLineColor = kPaleGreen;
    m_AngleLineWeight = 1.0;
    m_AngleFontFace = L"Arial";
    m_AngleFontSize = 10.0;
    m_AngleFontColor = kPaleGreen;
    m_AngleAngle = 45.0;
}

int CEngineDrawOverlayProperties::operator==(const CEngineDrawOverlayProperties& o) const
{
    // Doubles are compared exactly, so the smallest difference counts as a change, and a NaN makes
    // an object unequal even to itself. The spare units take part as well. A field missing from
    // this list could change without the comparison noticing.
    return m_ScaleShow == o.m_ScaleShow &&
           m_ScaleGapHorizontal == o.m_ScaleGapHorizontal &&
           m_ScaleGapVertical == o.m_ScaleGapVertical &&
           m_ScaleGapHorizontalUnit == o.m_ScaleGapHorizontalUnit &&
           m_ScaleGapVerticalUnit == o.m_ScaleGapVerticalUnit &&
           m_ScaleCountHorizontal == o.m_ScaleCountHorizontal &&
           m_ScaleCountVertical == o.m_ScaleCountVertical &&
           m_ScaleGapSeparateHorizontal == o.m_ScaleGapSeparateHorizontal &&
           m_ScaleGapSeparateVertical == o.m_ScaleGapSeparateVertical &&
           m_ScaleFontFace == o.m_ScaleFontFace &&
           m_ScaleFontSize == o.m_ScaleFontSize &&
           m_ScaleFontColor == o.m_ScaleFontColor &&
           m_ScaleLineWeight == o.m_ScaleLineWeight &&
           m_ScaleLineColor == o.m_ScaleLineColor &&
           m_ScaleDecimalPoint == o.m_ScaleDecimalPoint &&
           m_CrosshairsShow == o.m_CrosshairsShow &&
           m_CrosshairsLineColor == o.m_CrosshairsLineColor &&
           m_CrosshairsLineWeight == o.m_CrosshairsLineWeight &&
           m_CircleShow == o.m_CircleShow &&
           m_CircleLineColor == o.m_CircleLineColor &&
           m_CircleLineWeight == o.m_CircleLineWeight &&
           m_CircleRadius == o.m_CircleRadius &&
           m_CircleRadiusUnit == o.m_CircleRadiusUnit &&
           m_CircleCount == o.m_CircleCount &&
           m_RectangleShow == o.m_RectangleShow &&
           m_RectangleLineColor == o.m_RectangleLineColor &&
           m_RectangleLineWeight == o.m_RectangleLineWeight &&
           m_RectangleWidth == o.m_RectangleWidth &&
           m_RectangleHeight == o.m_RectangleHeight &&
           m_RectangleSpareUnit == o.m_RectangleSpareUnit &&
           m_RectangleUnit == o.m_RectangleUnit &&
           m_RectangleCount == o.m_RectangleCount &&
           m_GridShow == o.m_GridShow &&
           m_GridLineColor == o.m_GridLineColor &&
           m_GridLineWeight == o.m_GridLineWeight &&
           m_GridWidth == o.m_GridWidth &&
           m_GridHeight == o.m_GridHeight &&
           m_GridSpareUnit == o.m_GridSpareUnit &&
           m_GridUnit == o.m_GridUnit &&
           m_GridWidthCount == o.m_GridWidthCount &&
           m_GridHeightCount == o.m_GridHeightCount &&
           m_AngleShow == o.m_AngleShow &&
           m_AngleLineColor == o.m_AngleLineColor &&
           m_AngleLineWeight == o.m_AngleLineWeight &&
           m_AngleFontFace == o.m_AngleFontFace &&
           m_AngleFontSize == o.m_AngleFontSize &&
           m_AngleFontColor == o.m_AngleFontColor &&
           m_AngleAngle == o.m_AngleAngle;
}

// All fields in table order, the spare units in their places; a record of
// version 0 carries none.
template <class Archive>
void CEngineDrawOverlayProperties::serialize(Archive& ar, const unsigned int version)
{
    // Loading such a record leaves the members as they were, which on a fresh object means the
    // defaults. Saving passes the current class version, so it does not stop here.
    if (version < 1)
        return;
    // The & operator writes when saving and reads when loading, so one list serves both
    // directions. The fields carry no names and are matched by position alone; moving, dropping or
    // retyping one breaks the records already stored.
    ar & m_ScaleShow;
    ar & m_ScaleGapHorizontal;
    ar & m_ScaleGapVertical;
    ar & m_ScaleGapHorizontalUnit;
    ar & m_ScaleGapVerticalUnit;
    ar & m_ScaleCountHorizontal;
    ar & m_ScaleCountVertical;
    ar & m_ScaleGapSeparateHorizontal;
    ar & m_ScaleGapSeparateVertical;
    // The string wrapper takes its turn in the same sequence, so its place matters as much as that
    // of the plain fields.
    KyArchive::SerializeString(ar, m_ScaleFontFace);
    ar & m_ScaleFontSize;
    ar & m_ScaleFontColor;
    ar & m_ScaleLineWeight;
    ar & m_ScaleLineColor;
    ar & m_ScaleDecimalPoint;
    ar & m_CrosshairsShow;
    ar & m_CrosshairsLineColor;
    ar & m_CrosshairsLineWeight;
    ar & m_CircleShow;
    ar & m_CircleLineColor;
    ar & m_CircleLineWeight;
    ar & m_CircleRadius;
    ar & m_CircleRadiusUnit;
    ar & m_CircleCount;
    ar & m_RectangleShow;
    ar & m_RectangleLineColor;
    ar & m_RectangleLineWeight;
    ar & m_RectangleWidth;
    ar & m_RectangleHeight;
    // Leaving the spare unit out would shift every field read after it.
    ar & m_RectangleSpareUnit;
    ar & m_RectangleUnit;
    ar & m_RectangleCount;
    ar & m_GridShow;
    ar & m_GridLineColor;
    ar & m_GridLineWeight;
    ar & m_GridWidth;
    ar & m_GridHeight;
    ar & m_GridSpareUnit;
    ar & m_GridUnit;
    ar & m_GridWidthCount;
    ar & m_GridHeightCount;
    ar & m_AngleShow;
    ar & m_AngleLineColor;
    ar & m_AngleLineWeight;
    KyArchive::SerializeString(ar, m_AngleFontFace);
    ar & m_AngleFontSize;
    ar & m_AngleFontColor;
    ar & m_AngleAngle;
}

int CEngineDrawOverlayProperties::WriteProperty(const wchar_t* name) const
{
    // A null name is refused here, before the archive is called.
    if (!name)
        return 0;
    return EngineSettingsArchive::Write(name, *this) ? 1 : 0;
}

int CEngineDrawOverlayProperties::ReadProperty(const wchar_t* name)
{
    // The archive's result is handed on as it comes, where WriteProperty reduces its own to 1 or
    // 0.
    return EngineSettingsArchive::ReadRecord(name, *this);
}
