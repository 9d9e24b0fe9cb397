#include "Engine/ImageProcess/EngineImageProcessContour.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace {

constexpr int kStepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kStepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The mask as the tracer reads it: positions outside it are background.
class Mask
{
public:
    Mask(const int* data, int width, int height, int byteData)
        : m_ints(data), m_bytes(reinterpret_cast<const unsigned char*>(data)), m_width(width), m_height(height),
          m_byteData(byteData == 1)
    {
    }
    bool IsForeground(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return false;
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + x;
        return m_byteData ? m_bytes[at] != 0 : m_ints[at] > 0;
    }

private:
    const int* m_ints;
    const unsigned char* m_bytes;
    int m_width;
    int m_height;
    bool m_byteData;
};

// The direction of the first move, taken from the first background neighbour
// of the start, looked for from the left neighbour on, clockwise; -1 when the
// start has none.
int FirstDirection(const Mask& mask, int x, int y)
{
    struct Probe
    {
        int dx;
        int dy;
        int direction;
    };
    constexpr Probe kProbes[8] = {{-1, 0, 2}, {-1, -1, 3}, {0, -1, 4}, {1, -1, 5},
                                  {1, 0, 6},  {1, 1, 7},   {0, 1, 0},  {-1, 1, 1}};
    for (const Probe& probe : kProbes)
        if (!mask.IsForeground(x + probe.dx, y + probe.dy))
            return probe.direction;
    return -1;
}

void Widen(int x, int y, int* minX, int* minY, int* maxX, int* maxY)
{
    if (minX && x < *minX)
        *minX = x;
    if (minY && y < *minY)
        *minY = y;
    if (maxX && x > *maxX)
        *maxX = x;
    if (maxY && y > *maxY)
        *maxY = y;
}

} // namespace

EngineImageProcessContour::~EngineImageProcessContour() = default;

int EngineImageProcessContour::ContourTrace(int* data, int width, int height, int x, int y, CKyPoint3DArray& points,
                                            int* minX, int* minY, int* maxX, int* maxY, int byteData)
{
    if (!data || x < 0 || y < 0 || x >= width || y >= height)
        return -1;
    const Mask mask(data, width, height, byteData);
    if (!mask.IsForeground(x, y))
        return -1;
    int direction = FirstDirection(mask, x, y);
    if (direction < 0)
        return -1;

    const int startX = x;
    const int startY = y;
    points.Add(CKyPoint3D(x, y, 0));
    // A start whose only background neighbours are diagonal can lead the walk
    // into a loop that never meets the start again; the walk is deterministic,
    // so a (pixel, direction) state met twice means exactly that.
    std::unordered_set<int64_t> states;
    for (;;) {
        Widen(x, y, minX, minY, maxX, maxY);
        if (!GetNextCntr(data, width, height, &x, &y, &direction, byteData))
            break;
        points.Add(CKyPoint3D(x, y, 0));
        if (x == startX && y == startY)
            break;
        const int64_t state = (static_cast<int64_t>(y) * width + x) * 8 + direction;
        if (!states.insert(state).second)
            break;
    }
    return x == startX && y == startY ? 1 : 0;
}

int EngineImageProcessContour::ContourTrace(unsigned char* data, int width, int height, int x, int y,
                                            CKyPoint3DArray& points, int* minX, int* minY, int* maxX, int* maxY)
{
    return ContourTrace(reinterpret_cast<int*>(data), width, height, x, y, points, minX, minY, maxX, maxY, 1);
}

int EngineImageProcessContour::GetNextCntr(int* data, int width, int height, int* x, int* y, int* direction,
                                           int byteData)
{
    const Mask mask(data, width, height, byteData);
    bool neighbour[8];
    for (int d = 0; d < 8; ++d)
        neighbour[d] = mask.IsForeground(*x + kStepX[d], *y + kStepY[d]);
    const int start = (*direction + 5) % 8;
    for (int i = 0; i < 8; ++i) {
        const int k = (start + i) % 8;
        if (neighbour[k] && !neighbour[(k + 7) % 8]) {
            *direction = k;
            *x += kStepX[k];
            *y += kStepY[k];
            return 1;
        }
    }
    return 0;
}
