#pragma once
// CEngineMeasureResultProperties: what a newly created measurement of one kind
// shows: whether its result label is shown, which result types the label lists,
// and per result type a reference value and lower and upper judgement limits
// with their use flags. The application manager keeps twenty of these sets.
// Getters of a result type without an entry return 0.

#include "Engine/Foundation/EngineExport.h"

#include <map>

namespace boost::serialization {
class access;
}

class ENGINE_API CEngineMeasureResultProperties
{
public:
    CEngineMeasureResultProperties();
    CEngineMeasureResultProperties(const CEngineMeasureResultProperties&) = default;
    CEngineMeasureResultProperties& operator=(const CEngineMeasureResultProperties&) = default;
    virtual ~CEngineMeasureResultProperties();

    virtual int GetShow() const;
    virtual void SetShow(int show);
    virtual int GetBoolProperty(int resultType) const;
    virtual void SetBoolProperty(int resultType, int value);
    virtual int GetReferenceValueUse(int resultType) const;
    virtual void SetReferenceValueUse(int resultType, int value);
    virtual double GetReferenceValue(int resultType) const;
    virtual void SetReferenceValue(int resultType, double value);
    virtual int GetLowerUse(int resultType) const;
    virtual void SetLowerUse(int resultType, int value);
    virtual int GetUpperUse(int resultType) const;
    virtual void SetUpperUse(int resultType, int value);
    virtual double GetLowerProperty(int resultType) const;
    virtual void SetLowerProperty(int resultType, double value);
    virtual double GetUpperProperty(int resultType) const;
    virtual void SetUpperProperty(int resultType, double value);

    // Show 0 and every map empty: no result is shown.
    void DefaultProperty();

    // The archive named name in the application-data folder. Both return 0 for a
    // null name. A write returns 0 when the file could not be written (the old
    // file stays); a failed read restores the defaults and returns 1.
    int WriteProperty(const wchar_t* name) const;
    int ReadProperty(const wchar_t* name);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    int m_show = 0;
    std::map<int, int> m_boolProperty;
    std::map<int, int> m_referenceValueUse;
    std::map<int, double> m_referenceValue;
    std::map<int, int> m_lowerUse;
    std::map<int, int> m_upperUse;
    std::map<int, double> m_lowerProperty;
    std::map<int, double> m_upperProperty;
};
