/*
 * Turns the joined runs of a mask into numbered regions. DoLabeling resets the results, lets
 * m_runs find and join the runs, then LabelRuns gives each run a label and gathers one Region per
 * label, WriteLabelMap paints the runs into the map, and the regions are copied into the tables
 * that the getters search. LabelRuns has to come before WriteLabelMap, which reads m_runLabels.
 */
#include "Engine/ImageProcess/EngineImageProcessLabeling.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

CEngineImageProcessLabeling::CEngineImageProcessLabeling() = default;

CEngineImageProcessLabeling::~CEngineImageProcessLabeling() = default;

int CEngineImageProcessLabeling::DoLabeling(unsigned char* buffer, int width, int height, int connectivity,
                                            int invert)
{
    // The old map is freed before the new one is allocated, so that two full-size maps never exist
    // together.
    m_labelMap.reset();
    const std::size_t pixelCount =
        width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    // The entries start uninitialised because WriteLabelMap sets each one; an empty mask still
    // gets a non-null, zero-length map.
    m_labelMap.reset(new int[pixelCount]);
    // The tables have to let go of their nodes before the release below takes back the memory
    // those nodes occupy.
    m_pixelCounts = decltype(m_pixelCounts)(&m_tableNodes);
    m_bounds = decltype(m_bounds)(&m_tableNodes);
    m_touchBorder = decltype(m_touchBorder)(&m_tableNodes);
    m_tableNodes.release();
    m_regions.clear();
    m_count = 0;

    const MaskRuns::Joining joining = connectivity == kEightNeighbours  ? MaskRuns::Joining::EightNeighbours
                                      : connectivity == kFourNeighbours ? MaskRuns::Joining::FourNeighbours
                                                                        : MaskRuns::Joining::None;
    // Without a mask every pixel is background.
    m_runs.Find(pixelCount > 0 ? buffer : nullptr, width, height, invert ? 255 : 0, MaskRuns::Pixels::OtherThan,
                joining);
    LabelRuns();
    if (pixelCount > 0)
        WriteLabelMap(width, height);

    // Reserving first avoids rehashing, which would leave outgrown bucket arrays in the monotonic
    // store until the next release.
    m_pixelCounts.reserve(m_regions.size());
    m_bounds.reserve(m_regions.size());
    m_touchBorder.reserve(m_regions.size());
    // Assigning reuses the list's nodes from the previous run.
    m_seeds.assign(m_regions.size(), QPoint());
    auto seed = m_seeds.begin();
    int label = 0;
    for (const Region& region : m_regions) {
        ++label;
        *seed++ = QPoint(region.seedX, region.seedY);
        m_pixelCounts.emplace(label, region.pixels);
        m_bounds.emplace(label, CKyRect(region.left, region.top, region.right, region.bottom));
        m_touchBorder.emplace(label, region.touchBorder);
    }
    return m_count;
}

void CEngineImageProcessLabeling::LabelRuns()
{
    const std::vector<MaskRuns::Run>& runs = m_runs.Runs();
    m_runLabels.resize(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const MaskRuns::Run& run = runs[i];
        const int root = m_runs.Root(static_cast<int>(i));
        // A set's first run comes first and holds its first pixel, the seed.
        if (root == static_cast<int>(i)) {
            m_runLabels[i] = ++m_count;
            // The pixel count starts at 0 because the shared code below adds this run's own length
            // too.
            m_regions.push_back({run.first, run.y, 0, run.first, run.y, run.last, run.y, 0});
        } else {
            m_runLabels[i] = m_runLabels[static_cast<std::size_t>(root)];
        }
        Region& region = m_regions[static_cast<std::size_t>(m_runLabels[i] - 1)];
        // Both ends of a run are included, so a run from 3 to 5 adds 3 pixels. The top needs no
        // update: runs come row by row, so the first run already holds the smallest y.
        region.pixels += run.last - run.first + 1;
        region.left = std::min(region.left, run.first);
        region.right = std::max(region.right, run.last);
        region.bottom = std::max(region.bottom, run.y);
        if (m_runs.TouchesBorder(run))
            region.touchBorder = 1;
    }
}

void CEngineImageProcessLabeling::WriteLabelMap(int width, int height)
{
    static_assert(kNoLabel == -1, "a row of kNoLabel is a row of bytes 0xFF");
    const std::vector<MaskRuns::Run>& runs = m_runs.Runs();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(int);
    for (int y = 0; y < height; ++y) {
        int* row = m_labelMap.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::memset(row, 0xFF, rowBytes);
        // The runs of row y are the indices from RowStart(y) up to, but not including, RowStart(y
        // + 1). With width 6, a run from 2 to 4 labelled 3 gives -1 -1 3 3 3 -1.
        for (int run = m_runs.RowStart(y); run < m_runs.RowStart(y + 1); ++run) {
            const MaskRuns::Run& r = runs[static_cast<std::size_t>(run)];
            const int label = m_runLabels[static_cast<std::size_t>(run)];
            for (int x = r.first; x <= r.last; ++x)
                row[x] = label;
        }
    }
}

int CEngineImageProcessLabeling::GetPixelCount(int label)
{
    const auto found = m_pixelCounts.find(label);
    return found == m_pixelCounts.end() ? -1 : found->second;
}

CKyRect CEngineImageProcessLabeling::GetLabelBound(int label)
{
    const auto found = m_bounds.find(label);
    return found == m_bounds.end() ? CKyRect(-1.0, -1.0, -1.0, -1.0) : found->second;
}

int CEngineImageProcessLabeling::IsTouchBorder(int label)
{
    const auto found = m_touchBorder.find(label);
    return found == m_touchBorder.end() ? 0 : found->second;
}

int* CEngineImageProcessLabeling::GetLabelingMap() { return m_labelMap.get(); }

std::list<QPoint>* CEngineImageProcessLabeling::GetLabelSeeds() { return &m_seeds; }

void CEngineImageProcessLabeling::CleanUp()
{
    m_labelMap.reset();
}

int CEngineImageProcessLabeling::INTCompare(const int* a, const int* b)
{
    // Comparing instead of subtracting avoids overflow for values far apart, such as INT_MIN and
    // 1.
    if (*a == *b)
        return 0;
    return *a > *b ? 1 : -1;
}
