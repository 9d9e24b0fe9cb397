/*
 * Gives the overlay settings their default values, compares two sets of them and moves them to and
 * from a named settings archive. One tuple of references, built by Fields, feeds both the
 * comparison and serialize, so the two cover the same members in the same order. WriteProperty and
 * ReadProperty hand the whole object to EngineSettingsArchive. A new setting needs a default in
 * DefaultProperty and a place in Fields, or it is left out of equality and of the file.
 */
#include "Engine/Foundation/EngineDrawOverlayProperties.h"

#include "Engine/Foundation/Archive/KyArchiveColor.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/EngineSettingsArchive.h"

#include <boost/serialization/version.hpp>

#include <string>
#include <tuple>

// serialize tests this number to decide whether a record has fields. The macro specializes a Boost
// template, so it stays at global scope and ahead of the code that serializes the class.
BOOST_CLASS_VERSION(CEngineDrawOverlayProperties, 1)

namespace {

// The one default for all eight colours of the class, fonts and lines alike.
const D3DCOLORVALUE kPaleGreen = KyColorFromRgb(152, 251, 152, 1.0f);

} // namespace

CEngineDrawOverlayProperties::CEngineDrawOverlayProperties()
{
    DefaultProperty();
}

CEngineDrawOverlayProperties::~CEngineDrawOverlayProperties() = default;

// Assigns every member unconditionally, so it serves both the constructor and a later reset,
// whatever the object held before.
void CEngineDrawOverlayProperties::DefaultProperty()
{
    m_ScaleShow = 0;
    m_ScaleGapHorizontal = 50.0;
    m_ScaleGapVertical = 50.0;
    m_ScaleGapHorizontalUnit = -1;
    m_ScaleGapVerticalUnit = -1;
    m_ScaleCountHorizontal = 5;
    m_ScaleCountVertical = 5;
    m_ScaleGapSeparateHorizontal = 5;
    m_ScaleGapSeparateVertical = 5;
    m_ScaleFontFace = L"Arial";
    m_ScaleFontSize = 10.0;
    m_ScaleFontColor = kPaleGreen;
    m_ScaleLineWeight = 1.0;
    m_ScaleLineColor = kPaleGreen;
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

// The 48 fields in table order, the spare units in their places: what ==
// compares and what the archive holds.
template <class Self>
auto CEngineDrawOverlayProperties::Fields(Self& self)
{
    // The references are const when Self is const, which lets the const comparison use the same
    // list as loading. Their order is the order of the record: moving an entry would put values of
    // existing files into the wrong members.
    return std::tie(self.m_ScaleShow,
                    self.m_ScaleGapHorizontal,
                    self.m_ScaleGapVertical,
                    self.m_ScaleGapHorizontalUnit,
                    self.m_ScaleGapVerticalUnit,
                    self.m_ScaleCountHorizontal,
                    self.m_ScaleCountVertical,
                    self.m_ScaleGapSeparateHorizontal,
                    self.m_ScaleGapSeparateVertical,
                    self.m_ScaleFontFace,
                    self.m_ScaleFontSize,
                    self.m_ScaleFontColor,
                    self.m_ScaleLineWeight,
                    self.m_ScaleLineColor,
                    self.m_ScaleDecimalPoint,
                    self.m_CrosshairsShow,
                    self.m_CrosshairsLineColor,
                    self.m_CrosshairsLineWeight,
                    self.m_CircleShow,
                    self.m_CircleLineColor,
                    self.m_CircleLineWeight,
                    self.m_CircleRadius,
                    self.m_CircleRadiusUnit,
                    self.m_CircleCount,
                    self.m_RectangleShow,
                    self.m_RectangleLineColor,
                    self.m_RectangleLineWeight,
                    self.m_RectangleWidth,
                    self.m_RectangleHeight,
                    self.m_RectangleSpareUnit,
                    self.m_RectangleUnit,
                    self.m_RectangleCount,
                    self.m_GridShow,
                    self.m_GridLineColor,
                    self.m_GridLineWeight,
                    self.m_GridWidth,
                    self.m_GridHeight,
                    self.m_GridSpareUnit,
                    self.m_GridUnit,
                    self.m_GridWidthCount,
                    self.m_GridHeightCount,
                    self.m_AngleShow,
                    self.m_AngleLineColor,
                    self.m_AngleLineWeight,
                    self.m_AngleFontFace,
                    self.m_AngleFontSize,
                    self.m_AngleFontColor,
                    self.m_AngleAngle);
}

int CEngineDrawOverlayProperties::operator==(const CEngineDrawOverlayProperties& o) const
{
    // The tuples compare element by element and stop at the first difference. A double that is NaN
    // makes an object unequal even to itself.
    return Fields(*this) == Fields(o);
}

// A record of version 0 carries no fields; the font faces are stored as
// strings of the archive.
template <class Archive>
void CEngineDrawOverlayProperties::serialize(Archive& ar, const unsigned int version)
{
    // Returning here leaves the members as they were on entry.
    if (version < 1)
        return;
    // The comma fold runs strictly left to right, so fields pass through the archive in tuple
    // order, in both directions.
    std::apply([&ar](auto&... field) { (KyArchive::SerializeField(ar, field), ...); }, Fields(*this));
}

int CEngineDrawOverlayProperties::WriteProperty(const wchar_t* name) const
{
    if (!name)
        return 0;
    return EngineSettingsArchive::Write(name, *this) ? 1 : 0;
}

int CEngineDrawOverlayProperties::ReadProperty(const wchar_t* name)
{
    // The object is filled in place and the result is passed on unchanged; a null name is left to
    // ReadRecord.
    return EngineSettingsArchive::ReadRecord(name, *this);
}
