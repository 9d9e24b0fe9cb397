#pragma once
// CEngineInputExtendObjectLineDistance (tool 205): the distance between two
// straight edges. Two left clicks lay a guide across both edges; each right
// click finds one edge line inside the band around the guide, the first from
// the first guide point, the next from the second. When both lines exist the
// tool measures their average distance through a constructed distance of two
// temporary measurement lines and draws its segment as a double-headed arrow.
// Callback codes: 3 the cursor moved, a guide point was placed or a finished
// pair or the guide was cleared; 1 a search starts; 5 a search found no line;
// 4 both lines exist and the distance was computed.

#include "Engine/Input/EngineInputEdgeFitToolBase.h"

#include <vector>

class ENGINE_API CEngineInputExtendObjectLineDistance : public CEngineInputEdgeFitToolBase
{
public:
    static constexpr int kType = 205;
    static constexpr int kCodeDistance = 4;
    static constexpr int kCodeNoLine = 5;

    CEngineInputExtendObjectLineDistance();
    CEngineInputExtendObjectLineDistance(const CEngineInputExtendObjectLineDistance&) = default;
    CEngineInputExtendObjectLineDistance& operator=(const CEngineInputExtendObjectLineDistance&) = default;
    ~CEngineInputExtendObjectLineDistance() override;

    // The distance segment, the guide band and the edge points.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    // Places a guide point; a third starts a new guide and forgets the lines.
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    // Empties the edge points; with a guide, code 1 and one search.
    void OnRButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;

    int CanFindEdge() const;
    // One search for the next line; std::invalid_argument without a guide,
    // nothing at all without an image.
    void FindEdge();
    // Back to the constructed state, but for the moving point and the image.
    void ResetTool();

    CKyPoint3DArray* GetDetectedLine1() { return &m_line1; }
    CKyPoint3DArray* GetDetectedLine2() { return &m_line2; }
    // The offsets of the rough scans across the guide, in scan order: 0, 1,
    // ... up to below weight / 2, then -(weight - i) (weight 20: 0 ... 9,
    // -10 ... -1).
    static std::vector<double> RoughOffsets(int weight);
    // The ends of the last computed distance (drawn; for the tests).
    const CKyPoint3DArray& DistanceSegment() const { return m_segment; }

private:
    void ClearLines();
    // The two lines make a distance.
    void MeasureDistance();

    int m_hasLine1 = 0;
    int m_hasLine2 = 0;
    CKyPoint3DArray m_line1;
    CKyPoint3DArray m_line2;
    CKyPoint3DArray m_segment;
};
