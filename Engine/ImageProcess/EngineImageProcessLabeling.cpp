#include "Engine/ImageProcess/EngineImageProcessLabeling.h"

#include "Engine/ImageProcess/ByteRuns.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

CEngineImageProcessLabeling::CEngineImageProcessLabeling() = default;

CEngineImageProcessLabeling::~CEngineImageProcessLabeling() = default;

int CEngineImageProcessLabeling::DoLabeling(unsigned char* buffer, int width, int height, int connectivity,
                                            int invert)
{
    const std::size_t pixelCount =
        width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    // The buffers of the last labelling serve again for a mask of its size, so
    // that labelling frame after frame neither allocates nor touches new pages.
    if (!m_copy || !m_labelMap || pixelCount != m_capacity) {
        m_copy.reset();
        m_labelMap.reset();
        m_capacity = 0;
        m_copy.reset(new unsigned char[pixelCount]);
        m_labelMap.reset(new int[pixelCount]);
        m_capacity = pixelCount;
    }
    if (pixelCount > 0 && buffer)
        std::memcpy(m_copy.get(), buffer, pixelCount);
    else if (pixelCount > 0)
        std::memset(m_copy.get(), invert ? 255 : 0, pixelCount);
    // Foreground waits as kWaiting until its region is flooded, so that one
    // look at the map tells whether a pixel still has to join; every waiting
    // pixel has a label when the labelling ends. Background is kNoLabel, all
    // bits set.
    static_assert(kNoLabel == -1);
    const unsigned char background = invert ? 255 : 0;
    const unsigned char* copy = m_copy.get();
    std::memset(m_labelMap.get(), 0xFF, pixelCount * sizeof(int));
    for (std::size_t i = ByteRuns::FirstOtherThan(copy, 0, pixelCount, background); i < pixelCount;
         i = ByteRuns::FirstOtherThan(copy, i + 1, pixelCount, background))
        m_labelMap[i] = kWaiting;

    m_stack.clear();
    m_pixelCounts = decltype(m_pixelCounts)(&m_tableNodes);
    m_bounds = decltype(m_bounds)(&m_tableNodes);
    m_touchBorder = decltype(m_touchBorder)(&m_tableNodes);
    m_tableNodes.release();
    m_regions.clear();
    m_count = 0;
    if (pixelCount == 0) {
        m_seeds.clear();
        return 0;
    }

    m_width = width;
    m_height = height;
    // Raster order, from foreground byte to foreground byte.
    const int* labels = m_labelMap.get();
    const std::size_t stride = static_cast<std::size_t>(width);
    for (std::size_t i = ByteRuns::FirstOtherThan(copy, 0, pixelCount, background); i < pixelCount;
         i = ByteRuns::FirstOtherThan(copy, i + 1, pixelCount, background)) {
        if (labels[i] != kWaiting)
            continue;
        ++m_count;
        FloodRegion(static_cast<int>(i % stride), static_cast<int>(i / stride), m_count, connectivity);
    }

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

void CEngineImageProcessLabeling::FloodRegion(int x, int y, int label, int connectivity)
{
    const int width = m_width;
    const int height = m_height;
    int* labels = m_labelMap.get();
    Region region{x, y, 0, x, y, x, y, 0};

    // A neighbour joins when it is foreground and still unlabelled; it is
    // labelled when pushed, so no pixel is pushed twice.
    auto visit = [&](std::size_t at, int nx, int ny) __attribute__((always_inline)) {
        if (labels[at] == kWaiting) {
            labels[at] = label;
            m_stack.emplace_back(nx, ny);
        }
    };

    labels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] = label;
    m_stack.emplace_back(x, y);
    while (!m_stack.empty()) {
        const QPoint point = m_stack.back();
        m_stack.pop_back();
        const int px = point.x();
        const int py = point.y();
        ++region.pixels;
        const bool onBorder = px == 0 || px == width - 1 || py == 0 || py == height - 1;
        if (onBorder)
            region.touchBorder = 1;
        region.left = std::min(region.left, px);
        region.right = std::max(region.right, px);
        region.top = std::min(region.top, py);
        region.bottom = std::max(region.bottom, py);

        const std::size_t at = static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + px;
        const std::size_t stride = static_cast<std::size_t>(width);
        if (connectivity == kEightNeighbours) {
            if (!onBorder) {
                visit(at - stride - 1, px - 1, py - 1);
                visit(at - stride, px, py - 1);
                visit(at - stride + 1, px + 1, py - 1);
                visit(at - 1, px - 1, py);
                visit(at + 1, px + 1, py);
                visit(at + stride - 1, px - 1, py + 1);
                visit(at + stride, px, py + 1);
                visit(at + stride + 1, px + 1, py + 1);
                continue;
            }
            for (int ny = std::max(py - 1, 0); ny <= std::min(py + 1, height - 1); ++ny)
                for (int nx = std::max(px - 1, 0); nx <= std::min(px + 1, width - 1); ++nx)
                    visit(static_cast<std::size_t>(ny) * stride + nx, nx, ny);
        } else if (connectivity == kFourNeighbours) {
            if (py > 0)
                visit(at - stride, px, py - 1);
            if (py < height - 1)
                visit(at + stride, px, py + 1);
            if (px > 0)
                visit(at - 1, px - 1, py);
            if (px < width - 1)
                visit(at + 1, px + 1, py);
        }
    }
    m_regions.push_back(region);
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
    m_copy.reset();
    m_labelMap.reset();
    m_capacity = 0;
}

int CEngineImageProcessLabeling::INTCompare(const int* a, const int* b)
{
    if (*a == *b)
        return 0;
    return *a > *b ? 1 : -1;
}
