/*
 * Fills by popping seeds from m_stack, widening each to the whole span of old bytes in its row,
 * writing that span and pushing the runs it meets in the rows above and below. The written value
 * doubles as the visited mark, so no separate map is kept. The stack is a member shared by Fill
 * and PushRuns, so one object can run one fill at a time.
 */
#include "Engine/ImageProcess/EngineImageProcessFloodFiller.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

CEngineImageProcessFloodFiller::CEngineImageProcessFloodFiller() = default;

CEngineImageProcessFloodFiller::~CEngineImageProcessFloodFiller() = default;

int CEngineImageProcessFloodFiller::Fill(unsigned char* buffer, int width, int height, int x, int y,
                                         unsigned char newValue)
{
    if (!buffer || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    auto row = [&](int py) { return buffer + static_cast<std::size_t>(py) * static_cast<std::size_t>(width); };
    const unsigned char old = row(y)[x];
    // Pixels count as visited once they differ from old; with equal values the loop would push the
    // same runs for ever.
    if (old == newValue)
        return 0;

    m_stack.clear();
    m_stack.emplace_back(x, y);
    while (!m_stack.empty()) {
        const QPoint point = m_stack.back();
        m_stack.pop_back();
        const int py = point.y();
        const unsigned char* line = row(py);
        // Two spans can push the same run, and the seed popped later then finds its pixel already
        // written.
        if (line[point.x()] != old)
            continue;
        int left = point.x();
        while (left > 0 && line[left - 1] == old)
            --left;
        int right = point.x();
        while (right < width - 1 && line[right + 1] == old)
            ++right;
        fillLine(buffer, width, height, left, right, py, newValue);
        // The row below is pushed last, so it is filled first.
        if (py > 0)
            PushRuns(buffer, width, left, right, py - 1, old);
        if (py < height - 1)
            PushRuns(buffer, width, left, right, py + 1, old);
    }
    return 1;
}

void CEngineImageProcessFloodFiller::fillLine(unsigned char* buffer, int width, int height, int x1, int x2, int y,
                                              unsigned char value)
{
    (void)height;
    const int left = std::min(x1, x2);
    const int right = std::max(x1, x2);
    std::memset(buffer + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + left, value,
                static_cast<std::size_t>(right - left + 1));
}

void CEngineImageProcessFloodFiller::PushRuns(const unsigned char* buffer, int width, int left, int right, int y,
                                              unsigned char old)
{
    const unsigned char* line = buffer + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    // A run that begins before left is entered at left and widened by Fill: for old bytes at 2 to
    // 6 and a span 4 to 9, x = 4 is pushed.
    for (int x = left; x <= right; ++x)
        if (line[x] == old && (x == left || line[x - 1] != old))
            m_stack.emplace_back(x, y);
}
