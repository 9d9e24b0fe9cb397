#include "Engine/ImageProcess/EngineImageProcessLabeling.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

CEngineImageProcessLabeling::CEngineImageProcessLabeling() = default;

CEngineImageProcessLabeling::~CEngineImageProcessLabeling() = default;

int CEngineImageProcessLabeling::DoLabeling(unsigned char* buffer, int width, int height, int connectivity,
                                            int invert)
{
    m_copy.reset();
    m_labelMap.reset();
    const std::size_t pixelCount =
        width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    m_copy.reset(new unsigned char[pixelCount]);
    if (pixelCount > 0 && buffer)
        std::memcpy(m_copy.get(), buffer, pixelCount);
    else if (pixelCount > 0)
        std::memset(m_copy.get(), invert ? 255 : 0, pixelCount);
    m_labelMap.reset(new int[pixelCount]);
    // kNoLabel is all bits set.
    std::memset(m_labelMap.get(), 0xFF, pixelCount * sizeof(int));

    m_stack.clear();
    m_seeds.clear();
    m_pixelCounts.clear();
    m_bounds.clear();
    m_touchBorder.clear();
    m_count = 0;
    if (pixelCount == 0)
        return 0;

    m_width = width;
    m_height = height;
    m_background = invert ? 255 : 0;
    const unsigned char* mask = m_copy.get();
    const int* labels = m_labelMap.get();
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            if (mask[row + x] == m_background || labels[row + x] != kNoLabel)
                continue;
            ++m_count;
            m_seeds.emplace_back(x, y);
            FloodRegion(x, y, m_count, connectivity);
        }
    }
    return m_count;
}

void CEngineImageProcessLabeling::FloodRegion(int x, int y, int label, int connectivity)
{
    const int width = m_width;
    const int height = m_height;
    const unsigned char* mask = m_copy.get();
    int* labels = m_labelMap.get();
    int left = x;
    int right = x;
    int top = y;
    int bottom = y;
    int pixels = 0;
    int touchBorder = 0;

    // A neighbour joins when it is foreground and still unlabelled; it is
    // labelled when pushed, so no pixel is pushed twice.
    auto visit = [&](int nx, int ny) {
        const std::size_t at = static_cast<std::size_t>(ny) * static_cast<std::size_t>(width) + nx;
        if (mask[at] != m_background && labels[at] == kNoLabel) {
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
        ++pixels;
        if (px == 0 || px == width - 1 || py == 0 || py == height - 1)
            touchBorder = 1;
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);

        if (connectivity == kEightNeighbours) {
            for (int ny = std::max(py - 1, 0); ny <= std::min(py + 1, height - 1); ++ny)
                for (int nx = std::max(px - 1, 0); nx <= std::min(px + 1, width - 1); ++nx)
                    visit(nx, ny);
        } else if (connectivity == kFourNeighbours) {
            if (py > 0)
                visit(px, py - 1);
            if (py < height - 1)
                visit(px, py + 1);
            if (px > 0)
                visit(px - 1, py);
            if (px < width - 1)
                visit(px + 1, py);
        }
    }
    m_touchBorder[label] = touchBorder;
    m_pixelCounts[label] = pixels;
    m_bounds[label] = CKyRect(left, top, right, bottom);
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
}

int CEngineImageProcessLabeling::INTCompare(const int* a, const int* b)
{
    if (*a == *b)
        return 0;
    return *a > *b ? 1 : -1;
}
