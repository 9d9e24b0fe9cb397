/*
 * Holds the overlay settings as plain values that callers read and change through inline
 * accessors. Construction goes through DefaultProperty, and from then on each setter stores what
 * it is given without checking a range or converting units. Equality and the archive both work
 * from the private Fields list rather than from the accessors, so they also see members that have
 * no accessor. Changing a setting does not save it: a caller has to call WriteProperty to keep it.
 */
#pragma once
// CEngineDrawOverlayProperties: the settings of the six overlay charts (scale,
// crosshairs, circles, rectangles, grid, angle), each group with a show flag.
// The application manager holds the process-wide instance; the overlay objects
// read it at every draw. Lengths are in the unit of the matching unit field (a
// unit code; -1 image pixels). The rectangle and the grid each have one unit for
// both dimensions, and a second, spare unit field that is only stored.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"

#include <string>

namespace boost::serialization {
// A declaration is enough for the friend line in the class, so users of this header do not pull in
// the Boost headers.
class access;
}

class ENGINE_API CEngineDrawOverlayProperties
{
public:
    // The members have no initializers of their own, so the numbers and colours get their first
    // values from the DefaultProperty call in this constructor.
    CEngineDrawOverlayProperties();
    // The members are all held by value, so a copy is independent of its source and carries the
    // spare units too. As the copy operations are declared, there are no implicit moves: assigning
    // from a temporary copies the font names.
    CEngineDrawOverlayProperties(const CEngineDrawOverlayProperties&) = default;
    CEngineDrawOverlayProperties& operator=(const CEngineDrawOverlayProperties&) = default;
    virtual ~CEngineDrawOverlayProperties();

    // Resets the object in memory only; an archive written earlier is not touched.
    void DefaultProperty();

    // Every field equal, the spare units included (doubles and colours exactly).
    int operator==(const CEngineDrawOverlayProperties& other) const;
    // Built on ==, so the two cannot disagree when a field is added.
    int operator!=(const CEngineDrawOverlayProperties& other) const { return !(*this == other); }

    // The archive named name in the application-data folder. Both return 0 for a
    // null name. A write returns 0 when the file could not be written (the old
    // file stays); a failed read restores the defaults and returns 1.
    int WriteProperty(const wchar_t* name) const;
    // Since a failed read also gives 1, the result does not tell whether the values came from the
    // file or are the defaults.
    int ReadProperty(const wchar_t* name);

    // Show flags are stored as given and not reduced to 0 or 1, so callers should test for
    // non-zero rather than compare with 1.
    int IsScaleShow() const { return m_ScaleShow; }
    void SetScaleShow(int value) { m_ScaleShow = value; }
    // The gap means something only together with its unit code. Horizontal and vertical gaps have
    // separate units, unlike the rectangle and the grid.
    double GetScaleGapHorizontal() const { return m_ScaleGapHorizontal; }
    void SetScaleGapHorizontal(double value) { m_ScaleGapHorizontal = value; }
    double GetScaleGapVertical() const { return m_ScaleGapVertical; }
    void SetScaleGapVertical(double value) { m_ScaleGapVertical = value; }
    int GetScaleGapHorizontalUnit() const { return m_ScaleGapHorizontalUnit; }
    // Changes the code alone and does not convert the gap: a gap of 50 stays 50 in the new unit. A
    // caller that wants the same length on screen must set the gap as well.
    void SetScaleGapHorizontalUnit(int value) { m_ScaleGapHorizontalUnit = value; }
    int GetScaleGapVerticalUnit() const { return m_ScaleGapVerticalUnit; }
    void SetScaleGapVerticalUnit(int value) { m_ScaleGapVerticalUnit = value; }
    int GetScaleCountHorizontal() const { return m_ScaleCountHorizontal; }
    // Zero and negative counts are stored as they are, so code that loops over or divides by a
    // count must allow for them.
    void SetScaleCountHorizontal(int value) { m_ScaleCountHorizontal = value; }
    int GetScaleCountVertical() const { return m_ScaleCountVertical; }
    void SetScaleCountVertical(int value) { m_ScaleCountVertical = value; }
    int GetScaleGapSeparateHorizontal() const { return m_ScaleGapSeparateHorizontal; }
    void SetScaleGapSeparateHorizontal(int value) { m_ScaleGapSeparateHorizontal = value; }
    int GetScaleGapSeparateVertical() const { return m_ScaleGapSeparateVertical; }
    void SetScaleGapSeparateVertical(int value) { m_ScaleGapSeparateVertical = value; }
    // Returns a copy, which stays valid after the setting changes or the object is gone.
    std::wstring GetScaleFontFace() const { return m_ScaleFontFace; }
    // Null is stored as an empty string, because assigning a null pointer to a std::wstring is
    // undefined.
    void SetScaleFontFace(const wchar_t* value) { m_ScaleFontFace = value ? value : L""; }
    double GetScaleFontSize() const { return m_ScaleFontSize; }
    void SetScaleFontSize(double value) { m_ScaleFontSize = value; }
    D3DCOLORVALUE GetScaleFontColor() const { return m_ScaleFontColor; }
    void SetScaleFontColor(D3DCOLORVALUE value) { m_ScaleFontColor = value; }
    double GetScaleLineWeight() const { return m_ScaleLineWeight; }
    void SetScaleLineWeight(double value) { m_ScaleLineWeight = value; }
    D3DCOLORVALUE GetScaleLineColor() const { return m_ScaleLineColor; }
    void SetScaleLineColor(D3DCOLORVALUE value) { m_ScaleLineColor = value; }
    int GetScaleDecimalPoint() const { return m_ScaleDecimalPoint; }
    void SetScaleDecimalPoint(int value) { m_ScaleDecimalPoint = value; }
    int IsCrosshairsShow() const { return m_CrosshairsShow; }
    void SetCrosshairsShow(int value) { m_CrosshairsShow = value; }
    D3DCOLORVALUE GetCrosshairsLineColor() const { return m_CrosshairsLineColor; }
    void SetCrosshairsLineColor(D3DCOLORVALUE value) { m_CrosshairsLineColor = value; }
    double GetCrosshairsLineWeight() const { return m_CrosshairsLineWeight; }
    void SetCrosshairsLineWeight(double value) { m_CrosshairsLineWeight = value; }
    int IsCircleShow() const { return m_CircleShow; }
    void SetCircleShow(int value) { m_CircleShow = value; }
    D3DCOLORVALUE GetCircleLineColor() const { return m_CircleLineColor; }
    void SetCircleLineColor(D3DCOLORVALUE value) { m_CircleLineColor = value; }
    double GetCircleLineWeight() const { return m_CircleLineWeight; }
    void SetCircleLineWeight(double value) { m_CircleLineWeight = value; }
    double GetCircleRadius() const { return m_CircleRadius; }
    void SetCircleRadius(double value) { m_CircleRadius = value; }
    int GetCircleRadiusUnit() const { return m_CircleRadiusUnit; }
    // As with the scale gaps, the radius keeps its number when the unit changes.
    void SetCircleRadiusUnit(int value) { m_CircleRadiusUnit = value; }
    int GetCircleCount() const { return m_CircleCount; }
    void SetCircleCount(int value) { m_CircleCount = value; }
    int IsRectangleShow() const { return m_RectangleShow; }
    void SetRectangleShow(int value) { m_RectangleShow = value; }
    D3DCOLORVALUE GetRectangleLineColor() const { return m_RectangleLineColor; }
    void SetRectangleLineColor(D3DCOLORVALUE value) { m_RectangleLineColor = value; }
    double GetRectangleLineWeight() const { return m_RectangleLineWeight; }
    void SetRectangleLineWeight(double value) { m_RectangleLineWeight = value; }
    double GetRectangleWidth() const { return m_RectangleWidth; }
    void SetRectangleWidth(double value) { m_RectangleWidth = value; }
    double GetRectangleHeight() const { return m_RectangleHeight; }
    void SetRectangleHeight(double value) { m_RectangleHeight = value; }
    // Reads the same member as GetRectangleHeightUnit, so the two results are always equal.
    int GetRectangleWidthUnit() const { return m_RectangleUnit; }
    // Sets the unit of the height too. Calling this with 2 and then SetRectangleHeightUnit with 3
    // leaves both at 3: the last call wins.
    void SetRectangleWidthUnit(int value) { m_RectangleUnit = value; }
    int GetRectangleHeightUnit() const { return m_RectangleUnit; }
    void SetRectangleHeightUnit(int value) { m_RectangleUnit = value; }
    int GetRectangleCount() const { return m_RectangleCount; }
    void SetRectangleCount(int value) { m_RectangleCount = value; }
    int IsGridShow() const { return m_GridShow; }
    void SetGridShow(int value) { m_GridShow = value; }
    D3DCOLORVALUE GetGridLineColor() const { return m_GridLineColor; }
    void SetGridLineColor(D3DCOLORVALUE value) { m_GridLineColor = value; }
    double GetGridLineWeight() const { return m_GridLineWeight; }
    void SetGridLineWeight(double value) { m_GridLineWeight = value; }
    double GetGridWidth() const { return m_GridWidth; }
    void SetGridWidth(double value) { m_GridWidth = value; }
    double GetGridHeight() const { return m_GridHeight; }
    void SetGridHeight(double value) { m_GridHeight = value; }
    int GetGridWidthUnit() const { return m_GridUnit; }
    // Width and height share one member here as well, so this also changes what GetGridHeightUnit
    // returns.
    void SetGridWidthUnit(int value) { m_GridUnit = value; }
    int GetGridHeightUnit() const { return m_GridUnit; }
    void SetGridHeightUnit(int value) { m_GridUnit = value; }
    int GetGridWidthCount() const { return m_GridWidthCount; }
    void SetGridWidthCount(int value) { m_GridWidthCount = value; }
    int GetGridHeightCount() const { return m_GridHeightCount; }
    void SetGridHeightCount(int value) { m_GridHeightCount = value; }
    int IsAngleShow() const { return m_AngleShow; }
    void SetAngleShow(int value) { m_AngleShow = value; }
    D3DCOLORVALUE GetAngleLineColor() const { return m_AngleLineColor; }
    void SetAngleLineColor(D3DCOLORVALUE value) { m_AngleLineColor = value; }
    double GetAngleLineWeight() const { return m_AngleLineWeight; }
    void SetAngleLineWeight(double value) { m_AngleLineWeight = value; }
    std::wstring GetAngleFontFace() const { return m_AngleFontFace; }
    // Null becomes an empty name, as for the scale font.
    void SetAngleFontFace(const wchar_t* value) { m_AngleFontFace = value ? value : L""; }
    double GetAngleFontSize() const { return m_AngleFontSize; }
    void SetAngleFontSize(double value) { m_AngleFontSize = value; }
    D3DCOLORVALUE GetAngleFontColor() const { return m_AngleFontColor; }
    void SetAngleFontColor(D3DCOLORVALUE value) { m_AngleFontColor = value; }
    double GetAngleAngle() const { return m_AngleAngle; }
    void SetAngleAngle(double value) { m_AngleAngle = value; }

private:
    // Boost calls serialize through this class, which lets serialize stay private.
    friend class boost::serialization::access;
    // Defined in the .cpp file, so it can be instantiated only there; this is why reading and
    // writing are not inline.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
    // Every field, as references into self.
    template <class Self>
    static auto Fields(Self& self);

    // The members stand in the same order as in Fields. The order here does not affect the file,
    // since the record follows Fields.
    int m_ScaleShow;
    double m_ScaleGapHorizontal;
    double m_ScaleGapVertical;
    int m_ScaleGapHorizontalUnit;
    int m_ScaleGapVerticalUnit;
    int m_ScaleCountHorizontal;
    int m_ScaleCountVertical;
    int m_ScaleGapSeparateHorizontal;
    int m_ScaleGapSeparateVertical;
    std::wstring m_ScaleFontFace;
    double m_ScaleFontSize;
    D3DCOLORVALUE m_ScaleFontColor;
    double m_ScaleLineWeight;
    D3DCOLORVALUE m_ScaleLineColor;
    int m_ScaleDecimalPoint;
    int m_CrosshairsShow;
    D3DCOLORVALUE m_CrosshairsLineColor;
    double m_CrosshairsLineWeight;
    int m_CircleShow;
    D3DCOLORVALUE m_CircleLineColor;
    double m_CircleLineWeight;
    double m_CircleRadius;
    int m_CircleRadiusUnit;
    int m_CircleCount;
    int m_RectangleShow;
    D3DCOLORVALUE m_RectangleLineColor;
    double m_RectangleLineWeight;
    double m_RectangleWidth;
    double m_RectangleHeight;
    // No accessor reaches this member: it starts at -1 and changes only by copying, loading or a
    // reset. Two objects whose accessors all agree can therefore still compare unequal.
    int m_RectangleSpareUnit;
    int m_RectangleUnit;
    int m_RectangleCount;
    int m_GridShow;
    D3DCOLORVALUE m_GridLineColor;
    double m_GridLineWeight;
    double m_GridWidth;
    double m_GridHeight;
    // Kept under the same terms as the spare unit of the rectangle; dropping it from Fields would
    // shift every later value of the record.
    int m_GridSpareUnit;
    int m_GridUnit;
    int m_GridWidthCount;
    int m_GridHeightCount;
    int m_AngleShow;
    D3DCOLORVALUE m_AngleLineColor;
    double m_AngleLineWeight;
    std::wstring m_AngleFontFace;
    double m_AngleFontSize;
    D3DCOLORVALUE m_AngleFontColor;
    double m_AngleAngle;
};
