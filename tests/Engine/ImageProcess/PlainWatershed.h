/*
 * Turns a grey picture into segmentation bytes by lowering rejected maxima and then working down
 * the grey levels. Segmentation drives it: the finder marks the maxima in a types array and scales
 * the picture to bytes, and the two steps here change those bytes in place. CleanupMaxima must run
 * before WatershedSegment, which sorts the pixels by the values it finds. The types array carries
 * flags from the finder's steps into the cleanup, so one array has to serve them all.
 */
#pragma once
// The maximum finder's segmentation done the plain way, level by level as it
// is described: cleanupMaxima walks a flood again at every level, and every
// pass of watershedSegment looks at every waiting point of its level. The
// finder's own members take shortcuts that must give the same bytes; this is
// what they are checked against. Built on the finder's public steps.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessMaximumFinder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace PlainWatershed {

using Finder = CEngineImageProcessMaximumFinder;

// The smallest shift, at least 1, for which 1 << shift reaches the width, so that any x fits in
// the low bits. A width of 100 gives 7, as 64 is too small and 128 is enough.
inline int ShiftFor(int width)
{
    int shift = 1;
    while ((1 << shift) < width)
        ++shift;
    return shift;
}

inline void CleanupMaxima(Finder& finder, int width, int height, std::vector<uint8_t>& bytes,
                          std::vector<uint8_t>& types, const std::vector<int64_t>& sorted)
{
    // Same direction order as isWithin expects: 0 is up, then clockwise. An offset alone would
    // wrap round at a row's end, so isWithin is asked first.
    const int offsets[8] = {-width, 1 - width, 1, width + 1, width, width - 1, -1, -width - 1};
    std::vector<int> list(static_cast<std::size_t>(width) * height);
    for (std::size_t iMax = sorted.size(); iMax-- > 0;) {
        const int p = static_cast<int>(sorted[iMax] & 0xFFFFFFFF);
        if (types[p] & (Finder::kPeakArea | Finder::kLowered))
            continue;
        // One above the maximum, because the loop lowers it before use: a maximum of 90 is first
        // flooded at 90.
        int low = bytes[p] + 1;
        list[0] = p;
        types[p] |= Finder::kInList;
        int length = 1;
        int previous = 1;
        bool saddle = false;
        while (!saddle && low > 0) {
            --low;
            // Pixels found above the current level. When a saddle turns up at 70 for a maximum of
            // 90, just these are set to 70; those added during the unfinished pass at 70 stay as
            // they are.
            previous = length;
            for (int i = 0; i < length && !saddle; ++i) {
                const int offset = list[i];
                for (int d = 0; d < 8; ++d) {
                    if (!finder.isWithin(width, height, offset % width, offset / width, d))
                        continue;
                    const int n = offset + offsets[d];
                    if (types[n] & Finder::kInList)
                        continue;
                    // A peak area ends the flood whatever its value, a lowered pixel only if it is
                    // not below the level.
                    if ((types[n] & Finder::kPeakArea) || ((types[n] & Finder::kLowered) && bytes[n] >= low)) {
                        saddle = true;
                        break;
                    }
                    if (bytes[n] >= low && !(types[n] & Finder::kLowered)) {
                        list[length++] = n;
                        types[n] |= Finder::kInList;
                    }
                }
            }
        }
        // Clears the whole list, including pixels that are not lowered, or the next flood would
        // skip them.
        for (int i = 0; i < length; ++i)
            types[list[i]] &= static_cast<uint8_t>(~Finder::kInList);
        for (int i = 0; i < previous; ++i) {
            bytes[list[i]] = static_cast<uint8_t>(low);
            types[list[i]] |= Finder::kLowered;
        }
    }
}

inline void WatershedSegment(Finder& finder, int width, int height, std::vector<uint8_t>& bytes)
{
    const int shift = ShiftFor(width);
    const int sequence[8] = {7, 3, 1, 5, 0, 4, 2, 6};
    int histogram[256] = {};
    for (const uint8_t value : bytes)
        ++histogram[value];
    // Running sums give each level its own range in coordinates: counts of 4, 0 and 5 for levels 1
    // to 3 give starts 0, 4 and 4. Values 0 and 255 get no range, as they are already decided.
    int levelStart[256] = {};
    int highest = 0;
    for (int level = 1, start = 0; level < 255; ++level) {
        levelStart[level] = start;
        start += histogram[level];
        if (histogram[level])
            highest = level;
    }
    std::vector<int> coordinates(bytes.size() - histogram[0] - histogram[255]);
    int next[256];
    std::copy(std::begin(levelStart), std::end(levelStart), next);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // x and y share one int: with shift 7, the point (5, 3) is stored as 5 + 3 * 128 =
            // 389.
            const uint8_t value = bytes[static_cast<std::size_t>(y) * width + x];
            if (value != 0 && value != 255)
                coordinates[next[value]++] = x | (y << shift);
        }
    std::vector<int> fate;
    finder.makeFateTable(fate);
    std::vector<int> setPixels;
    for (int level = highest; level >= 1; --level) {
        int remaining = histogram[level];
        int idle = 0;
        int k = 0;
        for (;;) {
            const int n = finder.processLevel(width, height, sequence[k % 8], bytes, fate, levelStart[level],
                                              remaining, coordinates, setPixels);
            remaining -= n;
            ++k;
            if (n > 0)
                idle = 0;
            // Stops after eight fruitless passes following a successful one, so each direction has
            // been tried on the latest state. A level where nothing ever changes takes nine, as
            // idle then starts at 0.
            if (remaining == 0 || idle == 8)
                break;
            ++idle;
        }
        if (remaining == 0 || level == 1)
            continue;
        int nextLevel = level - 1;
        while (nextLevel > 1 && histogram[nextLevel] == 0)
            --nextLevel;
        // The levels between are empty, so this end is also where the current level starts. Points
        // handed over are packed towards the front, and the write position never passes the read
        // position.
        int end = levelStart[nextLevel] + histogram[nextLevel];
        for (int i = 0; i < remaining; ++i) {
            const int xy = coordinates[levelStart[level] + i];
            const int x = xy & ((1 << shift) - 1);
            const int y = xy >> shift;
            // Only points on the border or beside a 0 pixel go on to the next level; the others
            // are not tried again.
            bool handOver = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            for (int d = 0; d < 8 && !handOver; ++d) {
                const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
                const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
                handOver = finder.isWithin(width, height, x, y, d) &&
                           bytes[static_cast<std::size_t>(y + dy[d]) * width + x + dx[d]] == 0;
            }
            if (handOver)
                coordinates[end++] = xy;
        }
        // The next level now counts the handed points too: 10 of its own and 2 handed over make
        // 12.
        histogram[nextLevel] = end - levelStart[nextLevel];
    }
}

// The whole analysis with the plain steps: the segmentation bytes (255 and 0).
inline std::vector<uint8_t> Segmentation(CKyImage& image, double tolerance, double threshold)
{
    Finder finder;
    finder.makeDirectionOffsets(image);
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    float globalMin = 3.4028235e38f;
    float globalMax = 1.1754944e-38f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float v = image.GetPixelGray(x, y);
            globalMin = std::min(globalMin, v);
            globalMax = std::max(globalMax, v);
        }
    // The marker for no threshold is compared exactly and must stay unchanged. Otherwise the
    // threshold drops by a millionth of the range, 0.000255 for a range of 255, to leave room for
    // rounding.
    if (threshold != Finder::kNoThreshold)
        threshold -= (globalMax - globalMin) * 1e-6;
    std::vector<uint8_t> types(static_cast<std::size_t>(width) * height, 0);
    std::vector<int64_t> sorted;
    finder.getSortedMaxPoints(image, types, globalMin, globalMax, threshold, sorted);
    CKyPoint3DArray maxima;
    finder.analyzeAndMarkMaxima(image, types, sorted, globalMin, tolerance, 0, 0.0f, maxima);
    std::vector<uint8_t> bytes;
    finder.make8bit(image, types, globalMin, globalMax, threshold, bytes);
    CleanupMaxima(finder, width, height, bytes, types, sorted);
    WatershedSegment(finder, width, height, bytes);
    finder.cleanupExtraLines(width, height, bytes);
    finder.watershedPostProcess(bytes);
    return bytes;
}

} // namespace PlainWatershed
