/*
 * Finds grey-value peaks that stand out by more than a tolerance and splits the picture into one
 * segment around each. Run prepares a copy and calls findMaxima, which sorts the local maxima,
 * grows a region from each in AnalyzeAndMark, and for a segmentation scales the greys to bytes and
 * runs the watershed steps on them. The steps communicate through types, one byte of flags per
 * pixel, and through the neighbour offsets set by makeDirectionOffsets, so their order matters.
 */
#include "Engine/ImageProcess/EngineImageProcessMaximumFinder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// The start values of the global range: the largest float for the minimum and
// the smallest positive normal float (not 0) for the maximum, so that an
// all-black image has a maximum above its minimum.
constexpr float kRangeMinimumStart = 3.4028235e38f;
constexpr float kRangeMaximumStart = 1.1754944e-38f;

// The sorted maxima scale their values to 0 .. this.
constexpr double kSortScale = 2e9;

// A threshold is lowered by this share of the value range, so that pixels at
// the threshold itself count as above it.
constexpr double kThresholdMargin = 1e-6;

constexpr uint8_t kBlack[3] = {0, 0, 0};

// The low 32 bits of an entry are the pixel index y * width + x; the high 32 bits hold the scaled
// grey value that decides the order.
int PixelOf(int64_t sortedEntry) { return static_cast<int>(static_cast<uint32_t>(sortedEntry & 0xFFFFFFFF)); }

} // namespace

// Directions run clockwise from 0 = up, with y growing downward. The cases of isWithin and the
// entries of m_dirOffset use the same numbering and must change together with these tables.
CEngineImageProcessMaximumFinder::CEngineImageProcessMaximumFinder()
    : m_dirXOffset{0, 1, 1, 1, 0, -1, -1, -1}, m_dirYOffset{-1, -1, 0, 1, 1, 1, 0, -1}
{
}

CEngineImageProcessMaximumFinder::~CEngineImageProcessMaximumFinder() = default;

void CEngineImageProcessMaximumFinder::Run(CKyImage& image, double tolerance, double sigma, int invert,
                                           CKyPoint3DArray& maxima, CKyImage& output)
{
    // Inversion and blur work on this copy, while the output takes its size from the caller's
    // image.
    CKyImage copy;
    copy.Copy(image, 1, 1, 1);
    if (invert)
        copy.Negative();
    if (sigma > 0)
        copy.GaussianBlur(static_cast<float>(sigma));
    maxima.RemoveAll();

    std::vector<uint8_t> segmentation;
    findMaxima(copy, tolerance, kNoThreshold, kOutputSegmentation | kOutputMaxima, segmentation, maxima);
    // findMaxima empties the buffer when the watershed reports failure. The maxima found by then
    // stay in the list, and the output is not touched.
    if (segmentation.empty())
        return;

    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    if (!output.Create(width, height, 24, 1))
        return;
    output.Clear(255);
    // Stored rows of a 24-bit image hold three bytes per pixel: black lines
    // are written there directly rather than pixel by pixel.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = output.GetBits(y);
        const uint8_t* bytes = segmentation.data() + static_cast<std::size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x)
            if (bytes[x] == 0)
                std::memcpy(row + 3 * static_cast<std::size_t>(x), kBlack, 3);
    }
}

void CEngineImageProcessMaximumFinder::findMaxima(CKyImage& image, double tolerance, double threshold,
                                                  int outputFlags, std::vector<uint8_t>& segmentation,
                                                  CKyPoint3DArray& maxima)
{
    // SortedMaxPoints steps through m_dirOffset, so the offsets must match this image's width
    // before it runs.
    makeDirectionOffsets(image);
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    std::vector<uint8_t> types(static_cast<std::size_t>(width) * height, 0);
    const std::vector<uint8_t> grey = GreyValues(image);

    float globalMin = 0;
    float globalMax = 0;
    FindGlobalRange(grey, globalMin, globalMax);
    // With a range of 200, a threshold of 50 becomes 49.9998, so a grey value of 50 passes the
    // tests below. kNoThreshold must stay exactly as it is, because later steps recognise it by
    // equality.
    if (threshold != kNoThreshold)
        threshold -= (globalMax - globalMin) * kThresholdMargin;

    std::vector<int64_t> sortedMaxima;
    SortedMaxPoints(grey, width, height, types, globalMin, globalMax, threshold, sortedMaxima);
    AnalyzeAndMark(grey, width, height, types, sortedMaxima, globalMin, tolerance, outputFlags, 0.0f, maxima);

    // Make8bit needs the kPeakArea flags that AnalyzeAndMark has just set. The later steps rework
    // the same segmentation buffer in place, so they cannot be reordered.
    if (outputFlags & kOutputSegmentation) {
        Make8bit(grey, types, globalMin, globalMax, threshold, segmentation);
        cleanupMaxima(width, height, segmentation, types, sortedMaxima);
        if (watershedSegment(width, height, segmentation)) {
            cleanupExtraLines(width, height, segmentation);
            watershedPostProcess(segmentation);
        } else {
            segmentation.clear();
        }
    }
}

void CEngineImageProcessMaximumFinder::makeDirectionOffsets(CKyImage& image)
{
    const int width = static_cast<int>(image.GetWidth());
    // Finds the smallest shift, at least 1, whose power of two reaches the width. A width of 640
    // gives shift 10 and mask 1023, enough bits for every x in a row.
    int shift = 1;
    while (shift < 31 && (1 << shift) < width)
        ++shift;
    m_coordinateShift = shift;
    m_coordinateMask = (1 << shift) - 1;
    m_coordinateRowMask = ~m_coordinateMask;
    // These are index differences in a row-major buffer: at width 640, direction 3 (down-right)
    // adds 641. They do not notice row ends, so pixels on the edge need isWithin first.
    const int offsets[8] = {-width, 1 - width, 1, width + 1, width, width - 1, -1, -width - 1};
    std::copy(std::begin(offsets), std::end(offsets), m_dirOffset);
}

// Expects makeDirectionOffsets to have run for an image of this width, and types to hold one
// zeroed byte per pixel.
void CEngineImageProcessMaximumFinder::getSortedMaxPoints(CKyImage& image, std::vector<uint8_t>& types,
                                                          float globalMin, float globalMax, double threshold,
                                                          std::vector<int64_t>& sortedMaxima)
{
    SortedMaxPoints(GreyValues(image), static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()), types,
                    globalMin, globalMax, threshold, sortedMaxima);
}

// Reads the grey values again, so types and sortedMaxima must come from getSortedMaxPoints on the
// same, unchanged image.
void CEngineImageProcessMaximumFinder::analyzeAndMarkMaxima(CKyImage& image, std::vector<uint8_t>& types,
                                                            std::vector<int64_t>& sortedMaxima, float globalMin,
                                                            double tolerance, int outputFlags,
                                                            float sortingErrorMargin, CKyPoint3DArray& maxima)
{
    AnalyzeAndMark(GreyValues(image), static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()), types,
                   sortedMaxima, globalMin, tolerance, outputFlags, sortingErrorMargin, maxima);
}

// Tests just the edges that the direction moves towards, so (x, y) itself must lie inside. Without
// this check a step right from the last pixel of a row would land on the first pixel of the next:
// at width 10, index 9 + 1 is (0, 1).
int CEngineImageProcessMaximumFinder::isWithin(int width, int height, int x, int y, int direction) const
{
    switch (direction) {
    case 0:
        return y > 0;
    case 1:
        return x < width - 1 && y > 0;
    case 2:
        return x < width - 1;
    case 3:
        return x < width - 1 && y < height - 1;
    case 4:
        return y < height - 1;
    case 5:
        return x > 0 && y < height - 1;
    case 6:
        return x > 0;
    case 7:
        return x > 0 && y > 0;
    default:
        return 0;
    }
}

// Orders by the signed high half, then by the unsigned low half, which is the same as comparing
// the two 64-bit values directly.
int CEngineImageProcessMaximumFinder::LongCompare(const int64_t* a, const int64_t* b)
{
    if (*a == *b)
        return 0;
    const int32_t highA = static_cast<int32_t>(*a >> 32);
    const int32_t highB = static_cast<int32_t>(*b >> 32);
    if (highA != highB)
        return highA < highB ? -1 : 1;
    return static_cast<uint32_t>(*a) < static_cast<uint32_t>(*b) ? -1 : 1;
}

// The pixels that become 255 are those flagged kPeakArea, so types must already have been through
// analyzeAndMarkMaxima.
void CEngineImageProcessMaximumFinder::make8bit(CKyImage& image, std::vector<uint8_t>& types, float globalMin,
                                                float globalMax, double threshold, std::vector<uint8_t>& segmentation)
{
    Make8bit(GreyValues(image), types, globalMin, globalMax, threshold, segmentation);
}

// Flattens the image row by row, so that one index addresses the same pixel here, in types and in
// the segmentation.
std::vector<uint8_t> CEngineImageProcessMaximumFinder::GreyValues(const CKyImage& image) const
{
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    std::vector<uint8_t> grey(static_cast<std::size_t>(width) * height);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey[i++] = image.GetPixelGray(x, y);
    return grey;
}

void CEngineImageProcessMaximumFinder::FindGlobalRange(const std::vector<uint8_t>& grey, float& globalMin,
                                                       float& globalMax) const
{
    globalMin = kRangeMinimumStart;
    globalMax = kRangeMaximumStart;
    // The two tests are independent because the first value usually has to replace both start
    // values. An empty image leaves the start values in place.
    for (const uint8_t value : grey) {
        const float v = value;
        if (v > globalMax)
            globalMax = v;
        if (v < globalMin)
            globalMin = v;
    }
}

// Works in two passes: the first flags and counts the local maxima in types, the second collects
// the flagged pixels into a list reserved to that count.
void CEngineImageProcessMaximumFinder::SortedMaxPoints(const std::vector<uint8_t>& grey, int width, int height,
                                                       std::vector<uint8_t>& types, float globalMin, float globalMax,
                                                       double threshold, std::vector<int64_t>& sortedMaxima)
{
    const bool checkThreshold = threshold != kNoThreshold;
    std::size_t count = 0;
    for (int y = 0, i = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++i) {
            const float v = grey[static_cast<std::size_t>(i)];
            // Pixels at the global minimum cannot stand out from anything. Skipping them means a
            // uniform image yields no maxima instead of one large plateau.
            if (v == globalMin || (checkThreshold && v < threshold))
                continue;
            const bool inner = x > 0 && x < width - 1 && y > 0 && y < height - 1;
            bool isMax = true;
            for (int d = 0; d < 8; ++d) {
                // Inner pixels have all eight neighbours, so they skip the bounds test. Just a
                // strictly brighter neighbour disqualifies a pixel, so in a row 5 7 7 5 both
                // sevens are flagged, and AnalyzeAndMark later reduces the plateau to one point.
                if ((inner || isWithin(width, height, x, y, d)) &&
                    static_cast<float>(grey[static_cast<std::size_t>(i + m_dirOffset[d])]) > v) {
                    isMax = false;
                    break;
                }
            }
            if (isMax) {
                types[static_cast<std::size_t>(i)] |= kLocalMaximum;
                ++count;
            }
        }
    }

    sortedMaxima.clear();
    if (count == 0)
        return;
    sortedMaxima.reserve(count);
    // Only reached with a maximum above the minimum, so the factor is finite.
    const float factor = static_cast<float>(kSortScale / (globalMax - globalMin));
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (!(types[i] & kLocalMaximum))
            continue;
        const float v = grey[i];
        // The scaled value stays within the positive int range. With a minimum of 10 and a maximum
        // of 210, a grey value of 110 becomes about 1000000000.
        const int scaled = static_cast<int>((v - globalMin) * factor);
        sortedMaxima.push_back(static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(scaled)) << 32 |
                                                    static_cast<uint32_t>(i)));
    }
    // Signed 64-bit order is LongCompare's order.
    std::sort(sortedMaxima.begin(), sortedMaxima.end());
}

// Takes candidates from brightest to darkest and collects the connected pixels no darker than the
// candidate minus the tolerance. The region is a peak unless it meets a brighter or already
// finished pixel. With tolerance 10, peaks of 100 and 95 separated by a dip to 88 give one
// maximum, because the region of 95 reaches down to 85 and crosses the dip; a dip to 84 keeps
// both.
void CEngineImageProcessMaximumFinder::AnalyzeAndMark(const std::vector<uint8_t>& grey, int width, int height,
                                                      std::vector<uint8_t>& types,
                                                      const std::vector<int64_t>& sortedMaxima, float globalMin,
                                                      double tolerance, int outputFlags, float sortingErrorMargin,
                                                      CKyPoint3DArray& maxima)
{
    (void)globalMin;
    const float floatTolerance = static_cast<float>(tolerance);
    // One slot per pixel is enough, because kInList stops a pixel from being added twice to the
    // same region.
    std::vector<int> list(static_cast<std::size_t>(width) * height);
    for (std::size_t iMax = sortedMaxima.size(); iMax-- > 0;) {
        int offset0 = PixelOf(sortedMaxima[iMax]);
        if (types[static_cast<std::size_t>(offset0)] & kDone)
            continue;
        bool sortingError = false;
        do {
            float v0 = grey[static_cast<std::size_t>(offset0)];
            list[0] = offset0;
            types[static_cast<std::size_t>(offset0)] |= kInList | kPlateau;
            int listLength = 1;
            bool maxPossible = true;
            int64_t xSum = offset0 % width;
            int64_t ySum = offset0 / width;
            int plateauCount = 1;
            sortingError = false;
            // The list is also the work queue: neighbours appended in the loop extend listLength
            // and are visited in turn. The walk continues after maxPossible turns false, so that
            // more of the region gets marked as done.
            for (int listI = 0; listI < listLength; ++listI) {
                // A neighbour that is done or brighter than the margin ends the
                // look at this entry's remaining neighbours.
                ForEachNeighbour(width, height, list[static_cast<std::size_t>(listI)], [&](int offset2, int) {
                    uint8_t& type2 = types[static_cast<std::size_t>(offset2)];
                    if (type2 & kInList)
                        return true;
                    // A finished pixel belongs to a region grown from an earlier candidate, so
                    // this candidate is joined to it without a deep enough dip between them.
                    if (type2 & kDone) {
                        maxPossible = false;
                        return false;
                    }
                    const float v2 = grey[static_cast<std::size_t>(offset2)];
                    if (v2 > v0 + sortingErrorMargin) {
                        maxPossible = false;
                        return false;
                    }
                    if (v2 >= v0 - floatTolerance) {
                        // Reached just with a positive sortingErrorMargin; with a margin of 0 the
                        // test above has already turned away brighter pixels.
                        if (v2 > v0) {
                            // A brighter pixel within the margin: start again from it.
                            sortingError = true;
                            offset0 = offset2;
                            v0 = v2;
                        }
                        list[static_cast<std::size_t>(listLength++)] = offset2;
                        type2 |= kInList;
                        if (v2 == v0) {
                            type2 |= kPlateau;
                            xSum += offset2 % width;
                            ySum += offset2 / width;
                            ++plateauCount;
                        }
                    }
                    return true;
                });
            }

            if (sortingError) {
                // Listed pixels were not done when they were added, so clearing their flags undoes
                // this attempt without touching finished regions. The continue then goes to the
                // loop condition, which is true, and the search restarts from the new offset0.
                for (int listI = 0; listI < listLength; ++listI)
                    types[static_cast<std::size_t>(list[static_cast<std::size_t>(listI)])] = 0;
                continue;
            }
            // kInList is cleared in either case so that the next region starts fresh, while
            // kPlateau survives just for a real peak, where the search below needs it.
            const uint8_t keep = static_cast<uint8_t>(~(maxPossible ? kInList : (kInList | kPlateau)));
            for (int listI = 0; listI < listLength; ++listI) {
                uint8_t& type = types[static_cast<std::size_t>(list[static_cast<std::size_t>(listI)])];
                type &= keep;
                type |= kDone;
                if (maxPossible)
                    type |= kPeakArea;
            }
            if (!maxPossible)
                continue;
            // The plateau pixel nearest to the plateau's centre stands for it.
            const double xCentre = static_cast<double>(xSum) / plateauCount;
            const double yCentre = static_cast<double>(ySum) / plateauCount;
            double nearest = std::numeric_limits<double>::max();
            int nearestOffset = list[0];
            for (int listI = 0; listI < listLength; ++listI) {
                const int offset = list[static_cast<std::size_t>(listI)];
                if (!(types[static_cast<std::size_t>(offset)] & kPlateau))
                    continue;
                const double dx = xCentre - offset % width;
                const double dy = yCentre - offset / width;
                const double distance = dx * dx + dy * dy;
                if (distance < nearest) {
                    nearest = distance;
                    nearestOffset = offset;
                }
            }
            types[static_cast<std::size_t>(nearestOffset)] |= kPeakPoint;
            if (outputFlags & kOutputMaxima)
                maxima.Add(CKyPoint3D(nearestOffset % width, nearestOffset / width, 0));
        } while (sortingError);
    }
}

// Maps grey values to the levels the watershed works on: 0 below the threshold, 255 in peak areas
// and 1 to 254 for the rest.
void CEngineImageProcessMaximumFinder::Make8bit(const std::vector<uint8_t>& grey, const std::vector<uint8_t>& types,
                                                float globalMin, float globalMax, double threshold,
                                                std::vector<uint8_t>& segmentation)
{
    // Everything above the low value must become at least 1.
    constexpr double kOffsetShare = 0.001975284584980237;
    const bool checkThreshold = threshold != kNoThreshold;
    const double low = checkThreshold ? threshold : globalMin;
    // The shift adds just under half a level before rounding, so the low value lands on 1 and the
    // maximum on 254. For a range of 0 to 255 the offset is about -0.504, and grey 0 gives 1 +
    // round(0.4997) = 1.
    const double offset = low - (globalMax - low) * kOffsetShare;
    // Without a range above the low value (one grey value other than black,
    // or a threshold at the maximum) the scale would be 253 / 0: such pixels
    // all become 1, as those of an all-black image do.
    const bool flat = !(globalMax > low);
    const double factor = flat ? 0.0 : 253.0 / (globalMax - low);

    segmentation.assign(grey.size(), 0);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const float v = grey[i];
        if (checkThreshold && v < threshold)
            continue;
        if (types[i] & kPeakArea) {
            segmentation[i] = 255;
            continue;
        }
        if (flat) {
            segmentation[i] = 1;
            continue;
        }
        const double level = 1.0 + std::round((v - offset) * factor);
        // The level is clamped before the cast, which keeps 0 and 255 free for their special
        // meanings.
        segmentation[i] = level < 1.0 ? 1 : level > 254.0 ? 254 : static_cast<uint8_t>(level);
    }
}
