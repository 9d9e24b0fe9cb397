/*
 * Runs the search shared by the tools that fit a shape to many edge points. StartSearch empties
 * both lists and calls the tool's own search, which is expected to fill m_detected through
 * SearchScans and then split it with SeparateOutliers; DrawFound shows the outcome. SearchScans
 * only appends, so that order matters.
 */
#include "Engine/Input/EngineInputEdgeFitToolBase.h"

namespace {

// Half the length of a found point's cross, in target pixels.
constexpr double kCrossHalf = 3.0;

} // namespace

CEngineInputEdgeFitToolBase::~CEngineInputEdgeFitToolBase() = default;

void CEngineInputEdgeFitToolBase::ResetTool()
{
    m_detected.RemoveAll();
    m_outliers.RemoveAll();
    RemoveAllPoint();
}

void CEngineInputEdgeFitToolBase::StartSearch(int needed, const std::function<void()>& search)
{
    m_detected.RemoveAll();
    m_outliers.RemoveAll();
    // With too few points the old results are gone all the same, and neither the callback nor the
    // search runs.
    if (GetPointCount() < needed)
        return;
    // The callback comes first, so a listener finds both lists already empty.
    CallInputDataUpdate(kCodeSearching);
    search();
}

void CEngineInputEdgeFitToolBase::SearchScans(const std::vector<EdgeToolMechanics::Scan>& scans,
                                              const EdgeToolMechanics::ImageMapping& mapping,
                                              const EdgeToolMechanics::EdgeSettings& settings,
                                              EdgeToolMechanics::EdgeChoice choice)
{
    // m_image is null until SetImage is called, so the caller tests it beforehand.
    const EdgeToolMechanics::ScanSearch search(m_image);
    for (const EdgeToolMechanics::Scan& scan : scans) {
        CKyPoint3D found;
        // A scan without an edge adds nothing, so the index of a detected point is not the index
        // of its scan.
        if (search(scan.start, scan.end, choice, settings, found))
            m_detected.Add(mapping.ToTool(found));
    }
}

void CEngineInputEdgeFitToolBase::SeparateOutliers(bool (*distancesOf)(const CKyPoint3DArray&,
                                                                       std::vector<double>&),
                                                   int k)
{
    std::vector<double> distances;
    if (!distancesOf(m_detected, distances)) {
        m_detected.RemoveAll();
        return;
    }
    EdgeToolMechanics::RejectOutliers(m_detected, distances, k, m_outliers);
}

void CEngineInputEdgeFitToolBase::DrawFound(QPainter& painter, const EdgeToolMechanics::ScreenMapping& screen,
                                            const D3DCOLORVALUE& detected,
                                            const D3DCOLORVALUE& outliers) const
{
    EdgeToolMechanics::DrawCrosses(painter, screen, m_detected, detected, kCrossHalf);
    EdgeToolMechanics::DrawCrosses(painter, screen, m_outliers, outliers, kCrossHalf);
}
