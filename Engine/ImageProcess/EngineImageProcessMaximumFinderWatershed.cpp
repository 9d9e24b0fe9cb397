// The watershed segmentation members of CEngineImageProcessMaximumFinder.
//
// Two steps give the same bytes as the plain level-by-level method with less
// work. cleanupMaxima widens the flood of a rejected maximum level by level
// from a queue of the pixels at its edge ordered by byte, instead of walking
// the whole flood again at every level. watershedSegment runs the passes of a
// level only over the waiting points whose fate is not 0: a point without a
// 255 neighbour, or whose joining would connect two areas, cannot join in any
// pass until another of its neighbours joins.

#include "Engine/ImageProcess/EngineImageProcessMaximumFinder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <stdexcept>

namespace {

// One slot per byte value. makeFateTable sizes its table with the same number because eight
// neighbours, one bit each, give 2^8 patterns.
constexpr int kLevels = 256;
constexpr uint8_t kArea = 255;
// The passes of a level take the diagonal directions first.
constexpr int kDirectionSequence[8] = {7, 3, 1, 5, 0, 4, 2, 6};
// Eight is one full round of directions. After a pass that set pixels, the eighth empty pass in a
// row ends the level; a level in which nothing joins at all ends after nine, because idle is
// tested before it is raised.
constexpr int kIdlePassLimit = 8;

// The pixels at the edge of one flood, by the byte at which each joins it (or,
// for a peak area or a lowered pixel, ends it as a saddle).
class EdgeQueue
{
public:
    // The key must lie in 0 .. 255, as it indexes the buckets directly. Raising m_top here keeps
    // the rule Pop depends on: no pixel waits in a bucket above m_top, even when a brighter pixel
    // turns up after the level has dropped.
    void Push(int pixel, int key)
    {
        m_buckets[static_cast<std::size_t>(key)].push_back(pixel);
        m_top = std::max(m_top, key);
        m_highest = std::max(m_highest, key);
        m_lowest = std::min(m_lowest, key);
    }
    // The next pixel whose key is at least low; false when there is none.
    bool Pop(int low, int& pixel)
    {
        // On failure m_top rests at low - 1 or below, so buckets under low keep their pixels for a
        // later call with a smaller low. Within a bucket the last pixel pushed comes out first;
        // the order inside one level does not change which pixels the flood reaches.
        while (m_top >= low) {
            std::vector<int>& bucket = m_buckets[static_cast<std::size_t>(m_top)];
            if (!bucket.empty()) {
                pixel = bucket.back();
                bucket.pop_back();
                return true;
            }
            --m_top;
        }
        return false;
    }
    void Clear()
    {
        // Only buckets that were pushed to since the last Clear are visited. With nothing pushed
        // the range is 256 .. -1 and the loop does not run. The vectors keep their capacity for
        // the next flood.
        for (int key = m_lowest; key <= m_highest; ++key)
            m_buckets[static_cast<std::size_t>(key)].clear();
        m_top = -1;
        m_highest = -1;
        m_lowest = kLevels;
    }

private:
    std::array<std::vector<int>, kLevels> m_buckets;
    int m_top = -1;
    // The range of keys pushed since the last Clear.
    int m_highest = -1;
    int m_lowest = kLevels;
};

} // namespace

// Needs the neighbour offsets from makeDirectionOffsets and the peak-area flags in types. For
// example, a rejected maximum of 120 with a ring of 110 reaches a peak area through a pixel of
// 100: the ring joins at level 110, the pixel at 100 joins and puts the peak area into the queue,
// and the maximum and its ring are set to 100.
void CEngineImageProcessMaximumFinder::cleanupMaxima(int width, int height, std::vector<uint8_t>& segmentation,
                                                     std::vector<uint8_t>& types, std::vector<int64_t>& sortedMaxima)
{
    // The flood of one maximum: its pixels in the order they joined. The
    // first "previous length" of them were the flood one level up.
    std::vector<int> list;
    // A pixel joins a flood at most once, so the list never outgrows this capacity.
    list.reserve(static_cast<std::size_t>(width) * height);
    std::vector<uint8_t> queued(static_cast<std::size_t>(width) * height, 0);
    std::vector<int> queuedPixels;
    EdgeQueue edge;

    auto queueNeighbours = [&](int offset) {
        ForEachNeighbour(width, height, offset, [&](int offset2, int) {
            const std::size_t at = static_cast<std::size_t>(offset2);
            // A popped pixel stays marked as queued until the flood ends, so it cannot come back.
            // The seed was never pushed; its kInList flag is what keeps its neighbours from
            // queueing it.
            if (queued[at] || (types[at] & kInList))
                return true;
            queued[at] = 1;
            queuedPixels.push_back(offset2);
            // A peak area ends the flood at any level; every other pixel joins,
            // or (lowered) ends it, once the level is down to its byte.
            edge.Push(offset2, (types[at] & kPeakArea) ? kArea : segmentation[at]);
            return true;
        });
    };

    // The list is ascending, so walking it from the back takes the brightest maximum first. A
    // maximum already swallowed by an earlier lowered flood is skipped by the kLowered test below.
    for (std::size_t iMax = sortedMaxima.size(); iMax-- > 0;) {
        const int offset0 = static_cast<int>(static_cast<uint32_t>(sortedMaxima[iMax] & 0xFFFFFFFF));
        if (types[static_cast<std::size_t>(offset0)] & (kPeakArea | kLowered))
            continue;
        // One above the seed's byte, because the loop lowers it before use: the first round floods
        // at the seed's own level.
        int low = segmentation[static_cast<std::size_t>(offset0)] + 1;
        list.clear();
        list.push_back(offset0);
        types[static_cast<std::size_t>(offset0)] |= kInList;
        queueNeighbours(offset0);
        std::size_t previousLength = 1;
        bool saddleFound = false;
        while (!saddleFound && low > 0) {
            --low;
            // Taken before the level's pixels join. If this level turns out to hold the saddle,
            // only the pixels that were in the flood above it get levelled.
            previousLength = list.size();
            int pixel = 0;
            while (edge.Pop(low, pixel)) {
                const uint8_t type = types[static_cast<std::size_t>(pixel)];
                // A lowered pixel counts as a saddle too: its own flood has already been levelled
                // to the height at which it found its way out, so this flood need not go further.
                if (type & (kPeakArea | kLowered)) {
                    saddleFound = true;
                    break;
                }
                list.push_back(pixel);
                types[static_cast<std::size_t>(pixel)] |= kInList;
                queueNeighbours(pixel);
            }
        }
        for (const int offset : list)
            types[static_cast<std::size_t>(offset)] &= static_cast<uint8_t>(~kInList);
        // Pixels that joined at the saddle level itself are left out; they are not marked
        // kLowered. When no saddle turns up, low has reached 0 and the flood becomes background.
        for (std::size_t i = 0; i < previousLength; ++i) {
            segmentation[static_cast<std::size_t>(list[i])] = static_cast<uint8_t>(low);
            types[static_cast<std::size_t>(list[i])] |= kLowered;
        }
        // Only the entries this flood touched are reset, so a small flood costs little even in a
        // large image.
        for (const int offset : queuedPixels)
            queued[static_cast<std::size_t>(offset)] = 0;
        queuedPixels.clear();
        edge.Clear();
    }
}

// Sorts the pixels of 1 .. 254 into one list per level, then works from the highest level down. In
// each level, passes let points join a neighbouring area in one direction at a time, until all
// have joined or a full round of directions brings nothing. Bytes of 0 are never listed and stay
// background; points that never join keep their byte and form the lines. Needs
// makeDirectionOffsets for this width.
int CEngineImageProcessMaximumFinder::watershedSegment(int width, int height, std::vector<uint8_t>& segmentation)
{
    // A packed coordinate is x | (y << shift) in an int.
    if (height > 0 && height - 1 > (INT_MAX >> m_coordinateShift))
        throw std::length_error("the picture has too many rows for packed coordinates");

    int histogram[kLevels] = {};
    for (const uint8_t value : segmentation)
        ++histogram[value];
    int levelStart[kLevels] = {};
    int highestLevel = 0;
    int largestCount = 0;
    // Running sum of the counts: with 3 pixels at level 1, none at 2 and 5 at 3, the lists start
    // at 0, 3 and 3. Levels 0 and 255 get no list.
    for (int level = 1, start = 0; level < kArea; ++level) {
        levelStart[level] = start;
        start += histogram[level];
        if (histogram[level] > 0)
            highestLevel = level;
        largestCount = std::max(largestCount, histogram[level]);
    }

    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    std::vector<int> coordinates(pixelCount - static_cast<std::size_t>(histogram[0]) -
                                 static_cast<std::size_t>(histogram[kArea]));
    // Which level's list a pixel waits in, 0 for none.
    std::vector<uint8_t> waiting(pixelCount, 0);
    {
        // Counting sort: next[value] is the free slot of that level's list, so each list holds its
        // pixels in row-major order.
        int next[kLevels];
        std::copy(std::begin(levelStart), std::end(levelStart), next);
        for (int y = 0, i = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, ++i) {
                const uint8_t value = segmentation[static_cast<std::size_t>(i)];
                if (value == 0 || value == kArea)
                    continue;
                coordinates[static_cast<std::size_t>(next[value]++)] = Pack(x, y);
                waiting[static_cast<std::size_t>(i)] = value;
            }
    }

    std::vector<int> setPixels;
    // Only a starting capacity; a pass that sets more pixels makes the vector grow.
    setPixels.reserve(std::min(static_cast<std::size_t>(largestCount), (pixelCount + 2) / 3));
    std::vector<int> fateTable;
    makeFateTable(fateTable);

    // The waiting points of the level that touch an area and may join, packed.
    std::vector<int> front;
    // Marks the pixels now in front, so that a point with several newly joined neighbours is added
    // only once.
    std::vector<uint8_t> inFront(pixelCount, 0);
    auto touchesArea = [&](int offset) {
        bool touches = false;
        ForEachNeighbour(width, height, offset, [&](int neighbour, int) {
            touches = segmentation[static_cast<std::size_t>(neighbour)] == kArea;
            return !touches;
        });
        return touches;
    };

    for (int level = highestLevel; level >= 1; --level) {
        const int begin = levelStart[level];
        // Read only now because the levels above may have handed points down and enlarged this
        // count.
        const int count = histogram[level];
        front.clear();
        for (int i = begin; i < begin + count; ++i) {
            const int xy = coordinates[static_cast<std::size_t>(i)];
            const int x = PackedX(xy);
            const int y = PackedY(xy);
            const int offset = x + y * width;
            if (touchesArea(offset)) {
                front.push_back(xy);
                inFront[static_cast<std::size_t>(offset)] = 1;
            }
        }

        int remaining = count;
        for (int idle = 0, pass = 0;; ++pass) {
            // A point whose fate is 0 cannot join in any pass until another
            // neighbour joins an area; it leaves the front until then.
            const int mask = 1 << kDirectionSequence[pass % 8];
            setPixels.clear();
            std::size_t kept = 0;
            for (const int xy : front) {
                const int x = PackedX(xy);
                const int y = PackedY(xy);
                const int offset = x + y * width;
                const int fate = fateTable[static_cast<std::size_t>(AreaNeighbours(segmentation, width, height, x, y))];
                if (fate & mask)
                    setPixels.push_back(offset);
                else if (fate == 0)
                    inFront[static_cast<std::size_t>(offset)] = 0;
                else
                    front[kept++] = xy;
            }
            front.resize(kept);
            // The bytes are set only after the whole front was tested, so every fate in a pass
            // comes from the same state and the order of the front has no influence on the result.
            const int set = static_cast<int>(setPixels.size());
            for (const int offset : setPixels)
                segmentation[static_cast<std::size_t>(offset)] = kArea;
            // A newly set pixel changes the fate of its neighbours, so those waiting in this level
            // return to the front for the next pass.
            for (const int offset : setPixels) {
                inFront[static_cast<std::size_t>(offset)] = 0;
                ForEachNeighbour(width, height, offset, [&](int neighbour, int) {
                    const std::size_t at = static_cast<std::size_t>(neighbour);
                    // waiting keeps its level after a pixel has joined, hence the extra test
                    // against kArea. Points left behind at higher levels hold another number and
                    // are not picked up again.
                    if (waiting[at] == level && !inFront[at] && segmentation[at] != kArea) {
                        inFront[at] = 1;
                        front.push_back(Pack(neighbour % width, neighbour / width));
                    }
                    return true;
                });
            }
            remaining -= set;
            if (set > 0)
                idle = 0;
            if (remaining == 0 || idle == kIdlePassLimit)
                break;
            ++idle;
        }
        // Points still in the front would otherwise look present in the next level, and one handed
        // down could not be added again by a joining neighbour.
        for (const int xy : front)
            inFront[static_cast<std::size_t>(PackedX(xy) + PackedY(xy) * width)] = 0;

        if (remaining == 0 || level == 1)
            continue;
        // Points at the border or beside background may still be reached one
        // level down; the others stay as they are.
        int nextLevel = level - 1;
        while (nextLevel > 1 && histogram[nextLevel] == 0)
            --nextLevel;
        // The levels skipped are empty, so the next list ends exactly where this one begins, and
        // handed-over points are packed onto the front of this level's own range. end never passes
        // i, so no unread entry is overwritten. If level 180 holds slots 30 .. 49 and level 200
        // begins at 50, three points handed down go to 50 .. 52 and level 180 then counts 23.
        int end = levelStart[nextLevel] + histogram[nextLevel];
        for (int i = begin; i < begin + count; ++i) {
            const int xy = coordinates[static_cast<std::size_t>(i)];
            const int x = PackedX(xy);
            const int y = PackedY(xy);
            const int offset = x + y * width;
            if (segmentation[static_cast<std::size_t>(offset)] == kArea)
                continue;
            bool handOver = IsBorder(width, height, x, y);
            if (!handOver)
                ForEachNeighbour(width, height, offset, [&](int neighbour, int) {
                    handOver = segmentation[static_cast<std::size_t>(neighbour)] == 0;
                    return !handOver;
                });
            if (!handOver)
                continue;
            coordinates[static_cast<std::size_t>(end++)] = xy;
            waiting[static_cast<std::size_t>(offset)] = static_cast<uint8_t>(nextLevel);
        }
        histogram[nextLevel] = end - levelStart[nextLevel];
    }
    return 1;
}

// Directions run clockwise from 0, the pixel in the row above. With only that neighbour set (item
// 1), the fate is bit 4, growth away from the area. With the pixels above and below set (item 17),
// two separate runs give four transitions and the entry is 0.
void CEngineImageProcessMaximumFinder::makeFateTable(std::vector<int>& table)
{
    table.assign(kLevels, 0);
    for (int item = 0; item < kLevels; ++item) {
        bool isSet[8];
        for (int d = 0; d < 8; ++d)
            isSet[d] = (item & (1 << d)) != 0;
        int fate = 0;
        // Taken from the real neighbours, before the corners are filled in below: bit d needs an
        // area on the opposite side, so the pixel joins as growth in direction d.
        for (int d = 0; d < 8; ++d)
            if (isSet[(d + 4) % 8])
                fate |= 1 << d;
        // The corners beside a set edge neighbour count as set, since they cannot separate areas
        // that already touch. Above and right (item 5) thus become one run from 7 to 3, with two
        // transitions, and the entry is 16 + 64 = 80.
        for (int d = 0; d < 8; d += 2)
            if (isSet[d]) {
                isSet[(d + 1) % 8] = true;
                isSet[(d + 7) % 8] = true;
            }
        int transitions = 0;
        for (int d = 0; d < 8; ++d)
            if (isSet[d] != isSet[(d + 1) % 8])
                ++transitions;
        // Joining would connect separate areas.
        table[static_cast<std::size_t>(item)] = transitions >= 4 ? 0 : fate;
    }
}

// Here pass is the direction bit itself, not a position in kDirectionSequence. Entries behind the
// points that moved to the front are stale afterwards, so the next call must get pointCount less
// the returned number.
int CEngineImageProcessMaximumFinder::processLevel(int width, int height, int pass,
                                                   std::vector<uint8_t>& segmentation,
                                                   const std::vector<int>& fateTable, int levelStart, int pointCount,
                                                   std::vector<int>& coordinates, std::vector<int>& setPixels)
{
    const int mask = 1 << pass;
    setPixels.clear();
    int unchanged = 0;
    for (int i = 0; i < pointCount; ++i) {
        const int xy = coordinates[static_cast<std::size_t>(levelStart + i)];
        const int x = PackedX(xy);
        const int y = PackedY(xy);
        const int offset = x + y * width;
        const int index = AreaNeighbours(segmentation, width, height, x, y);
        if (fateTable[static_cast<std::size_t>(index)] & mask)
            setPixels.push_back(offset);
        else
            coordinates[static_cast<std::size_t>(levelStart + unchanged++)] = xy;
    }
    for (const int offset : setPixels)
        segmentation[static_cast<std::size_t>(offset)] = kArea;
    return static_cast<int>(setPixels.size());
}

// Bit 0 is the pixel in the row above and the bits go on clockwise to bit 7, above left.
// Neighbours outside the image count as not area: at (0, 0) of a larger image only bits 2, 3 and 4
// can be set.
int CEngineImageProcessMaximumFinder::AreaNeighbours(const std::vector<uint8_t>& segmentation, int width, int height,
                                                     int x, int y) const
{
    const int xMax = width - 1;
    const int yMax = height - 1;
    const uint8_t* p = segmentation.data() + (x + y * width);
    if (x > 0 && y > 0 && x < xMax && y < yMax)
        return (p[-width] == kArea) | (p[1 - width] == kArea) << 1 | (p[1] == kArea) << 2 |
               (p[width + 1] == kArea) << 3 | (p[width] == kArea) << 4 | (p[width - 1] == kArea) << 5 |
               (p[-1] == kArea) << 6 | (p[-width - 1] == kArea) << 7;
    int index = 0;
    if (y > 0 && p[-width] == kArea)
        index |= 1;
    if (x < xMax && y > 0 && p[1 - width] == kArea)
        index |= 2;
    if (x < xMax && p[1] == kArea)
        index |= 4;
    if (x < xMax && y < yMax && p[width + 1] == kArea)
        index |= 8;
    if (y < yMax && p[width] == kArea)
        index |= 16;
    if (x > 0 && y < yMax && p[width - 1] == kArea)
        index |= 32;
    if (x > 0 && p[-1] == kArea)
        index |= 64;
    if (x > 0 && y > 0 && p[-width - 1] == kArea)
        index |= 128;
    return index;
}

// Expects line pixels to still carry their own nonzero byte, since 0 is skipped as background. No
// radii means a lone pixel or one enclosed by other non-area pixels, which joins the area at once;
// one radius means a line's end.
void CEngineImageProcessMaximumFinder::cleanupExtraLines(int width, int height, std::vector<uint8_t>& segmentation)
{
    for (int y = 0, i = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, ++i) {
            const uint8_t value = segmentation[static_cast<std::size_t>(i)];
            if (value == kArea || value == 0)
                continue;
            const int radii = nRadii(width, height, segmentation, x, y);
            if (radii == 0)
                segmentation[static_cast<std::size_t>(i)] = kArea;
            else if (radii == 1)
                removeLineFrom(width, height, segmentation, x, y);
        }
}

// Goes once round the pixel and counts the changes from area to line. A pixel in a vertical line,
// with area on both sides, gives 2; the end of such a line gives 1. Background counts as line
// here, so a line that runs into background does not end there.
int CEngineImageProcessMaximumFinder::nRadii(int width, int height, const std::vector<uint8_t>& segmentation, int x,
                                             int y)
{
    const int offset = x + y * width;
    int transitions = 0;
    bool previousSet = true;
    bool firstSet = true;
    for (int d = 0; d < 8; ++d) {
        bool set = previousSet;
        if (isWithin(width, height, x, y, d)) {
            const bool notArea = segmentation[static_cast<std::size_t>(offset + m_dirOffset[d])] != kArea;
            // Lines are 4-connected, so a diagonal line pixel starts nothing and only carries on
            // the previous state, while a diagonal area pixel ends it. Lines above and to the
            // right count as one if the corner between them is line too, and as two if it is area.
            if (d % 2 == 0)
                set = notArea;
            else if (!notArea)
                set = false;
        } else {
            // The outside counts as line, so a line that reaches the image border is not taken for
            // a loose end.
            set = true;
        }
        if (set && !previousSet)
            ++transitions;
        if (d == 0)
            firstSet = set;
        previousSet = set;
    }
    // Closes the circle between direction 7 and direction 0, which the loop could not compare
    // because it starts with previousSet true.
    if (firstSet && !previousSet)
        ++transitions;
    return transitions;
}

void CEngineImageProcessMaximumFinder::removeLineFrom(int width, int height, std::vector<uint8_t>& segmentation,
                                                      int x, int y)
{
    // Cleared before the neighbours are looked at: the next pixel of the line then has one radius
    // less and is itself seen as an end.
    segmentation[static_cast<std::size_t>(x + y * width)] = kArea;
    bool goOn = true;
    while (goOn) {
        goOn = false;
        for (int d = 0; d < 8; d += 2) {
            if (!isWithin(width, height, x, y, d))
                continue;
            const int x2 = x + m_dirXOffset[d];
            const int y2 = y + m_dirYOffset[d];
            const std::size_t at = static_cast<std::size_t>(x2 + y2 * width);
            const uint8_t value = segmentation[at];
            if (value == kArea || value == 0)
                continue;
            const int radii = nRadii(width, height, segmentation, x2, y2);
            // One radius moves the walk on to this pixel; none means it was the line's last pixel,
            // which is cleared before the walk stops. Two or more mark a meeting with another
            // line, which is left standing. Each step turns a pixel to 255, so the walk must end.
            if (radii <= 1) {
                x = x2;
                y = y2;
                segmentation[at] = kArea;
                goOn = radii == 1;
                break;
            }
        }
    }
}

// Belongs after cleanupExtraLines: once lines and background share the byte 0, that step can no
// longer tell them apart and would skip every line.
void CEngineImageProcessMaximumFinder::watershedPostProcess(std::vector<uint8_t>& segmentation)
{
    for (uint8_t& value : segmentation)
        if (value != kArea)
            value = 0;
}
