#pragma once
// CEngineAlignmentData: one part alignment of a view: the origin of the aligned
// coordinate system, the direction of its x axis in degrees and the pivot
// about which coordinates are turned, all in image pixels. A plain value.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

class ENGINE_API CEngineAlignmentData
{
public:
    CEngineAlignmentData() = default;
    CEngineAlignmentData(const CEngineAlignmentData&) = default;
    CEngineAlignmentData& operator=(const CEngineAlignmentData&) = default;
    virtual ~CEngineAlignmentData();

    void SetCenter(CKyPoint3D center) { m_center = center; }
    CKyPoint3D GetCenter() const { return m_center; }
    void SetAngle(double angle) { m_angle = angle; }
    double GetAngle() const { return m_angle; }
    void SetRotatePivot(CKyPoint3D pivot) { m_rotatePivot = pivot; }
    CKyPoint3D GetRotatePivot() const { return m_rotatePivot; }

    // Centres and pivots equal within 1e-8 per coordinate, angles exactly.
    int operator==(const CEngineAlignmentData& other) const;
    int operator!=(const CEngineAlignmentData& other) const;

private:
    CKyPoint3D m_center;
    double m_angle = 0.0;
    CKyPoint3D m_rotatePivot;
};
