#pragma once
// CEngineMeasureValueSet: one result of a measurement object: its result type,
// the raw value as the measurement computed it in image terms (lengths in
// pixels, areas in square pixels, Z and flatness in micrometres, angles in
// degrees), whether the owner's label lists it, the sense in which an angle
// was measured, and the draw object that owns it (borrowed). Every reader
// asks it for the value in the current unit and the view's alignment, or for
// its text; the stored value is never converted in place. A plain value,
// copied into and out of the owner's result list.

#include "Engine/Foundation/EngineExport.h"

#include <string>

class CEngineDrawObjectBase;

class ENGINE_API CEngineMeasureValueSet
{
public:
    // Radius types: the sense of an angle value. Angles of constructed angles
    // carry kRadiusUnturned and are never turned to the angle direction.
    static constexpr int kRadiusCounterClockwise = 1;
    static constexpr int kRadiusClockwise = 2;
    static constexpr int kRadiusUnturned = 3;

    CEngineMeasureValueSet() = default;
    CEngineMeasureValueSet(const CEngineMeasureValueSet&) = default;
    CEngineMeasureValueSet& operator=(const CEngineMeasureValueSet&) = default;
    virtual ~CEngineMeasureValueSet();

    // Type, value (exactly), visible flag and radius type; the owner is not compared.
    bool operator==(const CEngineMeasureValueSet& other) const;
    bool operator!=(const CEngineMeasureValueSet& other) const;

    void SetResultType(int type) { m_resultType = type; }
    int GetResultType() const { return m_resultType; }
    void SetDoubleValue(double value) { m_value = value; }
    void SetVisible(int visible) { m_visible = visible; }
    int IsVisible() const { return m_visible; }
    void SetRadiusType(int type) { m_radiusType = type; }
    int GetRadiusType() const { return m_radiusType; }
    void SetOwnerObject(CEngineDrawObjectBase* owner) { m_owner = owner; }
    CEngineDrawObjectBase* GetOwnerObject() const { return m_owner; }

    // 1 for the result types that calibration never converts (angles, position,
    // ratios, counts, colour values), else 0.
    int IsCannotApplyCalibrationData() const;
    // The value as the user sees it. With apply non-zero, a convertible type, an
    // active calibration node and a unit other than pixels: in the current unit
    // and moved into the current alignment of view (null: the first view that
    // has alignments). Otherwise the raw value, except angles, which always lose
    // the alignment's angle and follow the angle direction.
    double GetDoubleValue(int apply, void* view) const;
    // The value's text with that many decimals (halves away from zero), a sign
    // when asked, and a blank and the unit symbol when asked. Angles shown as
    // degrees, minutes and seconds ignore sign and symbol.
    std::wstring GetDoubleString(int withSymbol, int decimals, int withSign, int apply, void* view) const;
    // The short label of the result type: "X", "Y", "Z" or a string of the
    // engine's language library; empty for other types.
    std::wstring GetTypePrefix() const;
    // The unit symbol of the result type in the current unit ("mm", "mm²", "°",
    // "%"); empty for types without one.
    std::wstring GetTypeSymbol() const;

private:
    // The steps of GetDoubleValue.
    double ConvertedValue(void* view) const;
    double AlignedLength(double factor, double converted, void* view) const;
    double ShownAngle(void* view) const;
    std::wstring AngleText(double degrees, int decimals) const;

    int m_resultType = 0;
    double m_value = 0.0;
    int m_visible = 0;
    int m_radiusType = kRadiusCounterClockwise;
    CEngineDrawObjectBase* m_owner = nullptr;
};
