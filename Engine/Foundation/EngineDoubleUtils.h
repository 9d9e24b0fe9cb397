#pragma once
// CEngineDoubleUtils: one double and its texts: fixed decimals with an optional
// sign, six decimals without trailing zeros, or degrees, minutes and seconds.
// Halves round away from zero; the texts never depend on the process locale.
// A value that is not finite reads "nan", "inf" or "-inf".

#include "Engine/Foundation/EngineExport.h"

#include <string>

class ENGINE_API CEngineDoubleUtils
{
public:
    CEngineDoubleUtils() = default;
    explicit CEngineDoubleUtils(double value) : m_value(value) {}
    CEngineDoubleUtils(const CEngineDoubleUtils&) = default;
    CEngineDoubleUtils& operator=(const CEngineDoubleUtils&) = default;
    virtual ~CEngineDoubleUtils();

    void SetValue(double value) { m_value = value; }
    double GetValue() const { return m_value; }

    // The value with that many decimals (none for decimals <= 0); a '+' before
    // values that are not negative when sign is non-zero.
    std::wstring GetString(int decimals, int sign) const;
    // Six decimals, then trailing zeros and a trailing point removed.
    std::wstring GetStringRemoveZero(int sign) const;
    // The value as an angle in degrees: "12° 20′ 44.16″".
    std::wstring GetDMSAngle(int secondDecimals) const;

private:
    double m_value = 0.0;
};
