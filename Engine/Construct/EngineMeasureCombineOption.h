#pragma once
// CEngineMeasureCombineOption: one offer of a constructed measurement or an
// alignment for a selection, and the record of the choice once it is made: the
// kind's type id, the variant within the kind (bits or a small code), the mask
// of the source shapes (point 1, line 2, circle 4, arc 8, ellipse 16,
// polyline 32, polygon 64, rectangle 128), reference points in image pixels
// that a kind records on its first calculation and reads on later ones, and
// one number an option dialog fills. A plain value; macro steps store it
// (EngineMeasureCombineOptionArchive.h).

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3DArray.h"

#include <cstdint>

class ENGINE_API CEngineMeasureCombineOption
{
public:
    CEngineMeasureCombineOption() = default;
    CEngineMeasureCombineOption(const CEngineMeasureCombineOption&) = default;
    CEngineMeasureCombineOption& operator=(const CEngineMeasureCombineOption&) = default;
    virtual ~CEngineMeasureCombineOption();

    // Every field; the points within 1e-8 per coordinate, the number exactly.
    bool operator==(const CEngineMeasureCombineOption& other) const;
    bool operator!=(const CEngineMeasureCombineOption& other) const { return !(*this == other); }

    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    uint32_t GetOption() const { return m_option; }
    void SetOption(uint32_t option) { m_option = option; }
    uint32_t GetObjectsTypeCombine() const { return m_objectsTypeCombine; }
    void SetObjectsTypeCombine(uint32_t mask) { m_objectsTypeCombine = mask; }
    // The record's own array: callers read and fill it in place.
    CKyPoint3DArray* GetPointArray() { return &m_pointArray; }
    const CKyPoint3DArray* GetPointArray() const { return &m_pointArray; }
    double GetDoubleValue() const { return m_doubleValue; }
    void SetDoubleValue(double value) { m_doubleValue = value; }

private:
    int m_type = 0;
    uint32_t m_option = 0;
    uint32_t m_objectsTypeCombine = 0;
    CKyPoint3DArray m_pointArray;
    double m_doubleValue = 0.0;
};
