#pragma once
// CEngineInputEdgeFitToolBase: the edge tools that collect many edge points
// and separate the outliers (the line, circle and arc edge fits, and the
// contour and line-distance tools that keep the same lists). The tool owns the
// two lists; the host reads them after FindEdge and builds its measurement.

#include "Engine/Input/EngineInputEdgeToolBase.h"

#include <functional>
#include <vector>

class ENGINE_API CEngineInputEdgeFitToolBase : public CEngineInputEdgeToolBase
{
public:
    CEngineInputEdgeFitToolBase() = default;
    // Copies take both lists point by point.
    CEngineInputEdgeFitToolBase(const CEngineInputEdgeFitToolBase&) = default;
    CEngineInputEdgeFitToolBase& operator=(const CEngineInputEdgeFitToolBase&) = default;
    ~CEngineInputEdgeFitToolBase() override;

    // The edge points accepted by the last search, in the order of the scans
    // that found them, and those rejected, last found first. The tool keeps
    // ownership.
    CKyPoint3DArray* GetDetectedPoints() { return &m_detected; }
    CKyPoint3DArray* GetOutlierPoints() { return &m_outliers; }
    // Empties both lists and removes every point.
    void ResetTool();

protected:
    // FindEdge: both lists empty; with at least needed points held, the
    // callback with code 1, then the search on the caller's thread.
    void StartSearch(int needed, const std::function<void()>& search);
    // The scans' edges (the strongest of each, or the first met), mapped
    // back to tool coordinates (x and y), appended to the detected points in
    // scan order.
    void SearchScans(const std::vector<EdgeToolMechanics::Scan>& scans,
                     const EdgeToolMechanics::ImageMapping& mapping,
                     const EdgeToolMechanics::EdgeSettings& settings,
                     EdgeToolMechanics::EdgeChoice choice = EdgeToolMechanics::EdgeChoice::Strongest);
    // After the scans: the distances of the fitted shape, or an empty list
    // when it cannot be fitted; then the outlier step with k.
    void SeparateOutliers(bool (*distancesOf)(const CKyPoint3DArray&, std::vector<double>&), int k);
    // The crosses of both lists (3 px each way).
    void DrawFound(QPainter& painter, const EdgeToolMechanics::ScreenMapping& screen,
                   const D3DCOLORVALUE& detected, const D3DCOLORVALUE& outliers) const;

    CKyPoint3DArray m_detected;
    CKyPoint3DArray m_outliers;
};
