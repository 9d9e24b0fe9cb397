#include "Engine/ImageProcess/MaskRuns.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Runs shorter than this are walked pixel by pixel: noise has many of them.
constexpr int kShortRun = 8;

// The first x from `from` below `to` whose pixel is (wanted true) or is not
// of the value, or `to`; sixteen pixels at a time through long stretches.
int Next(const uint8_t* row, int from, int to, uint8_t value, bool wanted)
{
    for (const int shortEnd = std::min(from + kShortRun, to); from < shortEnd; ++from)
        if ((row[from] == value) == wanted)
            return from;
#if defined(__SSE2__)
    const __m128i values = _mm_set1_epi8(static_cast<char>(value));
    const auto equal16 = [&](int at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)), values);
    };
    // Sixty-four pixels at a time while none of them is what is looked for.
    for (; to - from >= 64; from += 64) {
        const __m128i all = _mm_and_si128(_mm_and_si128(equal16(from), equal16(from + 16)),
                                          _mm_and_si128(equal16(from + 32), equal16(from + 48)));
        const __m128i any = _mm_or_si128(_mm_or_si128(equal16(from), equal16(from + 16)),
                                         _mm_or_si128(equal16(from + 32), equal16(from + 48)));
        if (wanted ? _mm_movemask_epi8(any) != 0 : _mm_movemask_epi8(all) != 0xFFFF)
            break;
    }
    for (; to - from >= 16; from += 16) {
        const int equal = _mm_movemask_epi8(equal16(from));
        const int found = wanted ? equal : ~equal & 0xFFFF;
        if (found != 0)
            return from + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    while (from < to && (row[from] == value) != wanted)
        ++from;
    return from;
}

int NextEqual(const uint8_t* row, int from, int to, uint8_t value)
{
    return Next(row, from, to, value, true);
}

int NextOther(const uint8_t* row, int from, int to, uint8_t value)
{
    return Next(row, from, to, value, false);
}

} // namespace

int MaskRuns::Root(int run)
{
    while (m_runs[static_cast<std::size_t>(run)].parent != run) {
        // Halving: every other run on the way points to its grandparent.
        Run& r = m_runs[static_cast<std::size_t>(run)];
        r.parent = m_runs[static_cast<std::size_t>(r.parent)].parent;
        run = r.parent;
    }
    return run;
}

void MaskRuns::Join(int a, int b)
{
    a = Root(a);
    b = Root(b);
    if (a == b)
        return;
    // The earlier run leads, so that a set's root stays its first run.
    if (b < a)
        std::swap(a, b);
    m_runs[static_cast<std::size_t>(b)].parent = a;
}

void MaskRuns::Find(const uint8_t* mask, int width, int height, uint8_t value, Pixels pixels, Joining joining)
{
    m_runs.clear();
    m_rowStarts.clear();
    m_width = width;
    m_height = height;
    if (mask == nullptr || width <= 0 || height <= 0) {
        m_rowStarts.assign(static_cast<std::size_t>(std::max(height, 0)) + 1, 0);
        return;
    }
    m_rowStarts.reserve(static_cast<std::size_t>(height) + 1);
    const bool equal = pixels == Pixels::EqualTo;
    // How far beyond its own columns a run reaches into the row above.
    const int reach = joining == Joining::EightNeighbours ? 1 : 0;
    int above = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const int start = static_cast<int>(m_runs.size());
        m_rowStarts.push_back(start);
        int x = equal ? NextEqual(row, 0, width, value) : NextOther(row, 0, width, value);
        while (x < width) {
            const int end = equal ? NextOther(row, x, width, value) : NextEqual(row, x, width, value);
            if (joining == Joining::None) {
                for (int px = x; px < end; ++px) {
                    const int index = static_cast<int>(m_runs.size());
                    m_runs.push_back({px, px, y, index});
                }
            } else {
                const int index = static_cast<int>(m_runs.size());
                m_runs.push_back({x, end - 1, y, index});
                while (above < start && m_runs[static_cast<std::size_t>(above)].last < x - reach)
                    ++above;
                for (int k = above; k < start && m_runs[static_cast<std::size_t>(k)].first <= end - 1 + reach; ++k)
                    Join(index, k);
            }
            x = equal ? NextEqual(row, end, width, value) : NextOther(row, end, width, value);
        }
        above = start;
    }
    m_rowStarts.push_back(static_cast<int>(m_runs.size()));
}
