#pragma once
// CEngineImageProcessMaximumFinder: finds the local brightness maxima of an
// image that stand out from their surroundings by more than a noise tolerance
// (ImageJ's Find Maxima, step for step, in its float arithmetic) and, on
// request, segments the image by a watershed grown from those maxima: a white
// area around every maximum, black lines where two areas meet.
//
// Pixel (x, y) is the pixel that CKyImage::GetPixelGray reads at (x, y), so y
// counts stored rows; every per-pixel array is row-major, index x + y * width.
// Nothing is caught here: allocation failures leave as std::bad_alloc.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Foundation/KyPoint3DArray.h"

#include <cstdint>
#include <vector>

class ENGINE_API CEngineImageProcessMaximumFinder
{
public:
    // A threshold of this value means that no threshold applies.
    static constexpr double kNoThreshold = -808080.0;

    // findMaxima's output flags.
    static constexpr int kOutputSegmentation = 1;
    static constexpr int kOutputMaxima = 2;

    // Pixel-type flags, one byte per pixel.
    static constexpr uint8_t kLocalMaximum = 1; // no 8-neighbour is brighter
    static constexpr uint8_t kInList = 2;       // in the list of the current flood
    static constexpr uint8_t kDone = 4;         // reached by the analysis of some maximum
    static constexpr uint8_t kPeakArea = 8;     // within the tolerance of an accepted maximum
    static constexpr uint8_t kPlateau = 16;     // as bright as the maximum being analysed
    static constexpr uint8_t kPeakPoint = 32;   // the one point standing for an accepted maximum
    static constexpr uint8_t kLowered = 64;     // levelled down to its saddle by cleanupMaxima

    CEngineImageProcessMaximumFinder();
    virtual ~CEngineImageProcessMaximumFinder();

    // The callers' operation: on a copy of the image (negated when invert is
    // non-zero, blurred with radius sigma when sigma > 0) it lists the maxima,
    // emptying the array first, and writes the segmentation into output as a
    // 24-bit type-1 image of the input's size, white areas and black lines.
    void Run(CKyImage& image, double tolerance, double sigma, int invert, CKyPoint3DArray& maxima, CKyImage& output);

    // The analysis of an already prepared image. Flag kOutputMaxima appends the
    // maxima as (x, y, 0); flag kOutputSegmentation fills segmentation with 255
    // (areas) and 0 (lines), or leaves it empty when there is none.
    void findMaxima(CKyImage& image, double tolerance, double threshold, int outputFlags,
                    std::vector<uint8_t>& segmentation, CKyPoint3DArray& maxima);

    // Sets the coordinate masks, the shift and the neighbour offsets for the
    // image's width; every member below that uses them expects this first.
    void makeDirectionOffsets(CKyImage& image);

    // Marks the local maxima in types and lists them sorted: pixel index in the
    // low 32 bits, the value scaled to 0 .. 2e9 in the high 32 bits, ascending.
    void getSortedMaxPoints(CKyImage& image, std::vector<uint8_t>& types, float globalMin, float globalMax,
                            double threshold, std::vector<int64_t>& sortedMaxima);

    // The tolerance test of every listed maximum, brightest first.
    void analyzeAndMarkMaxima(CKyImage& image, std::vector<uint8_t>& types, std::vector<int64_t>& sortedMaxima,
                              float globalMin, double tolerance, int outputFlags, float sortingErrorMargin,
                              CKyPoint3DArray& maxima);

    // 1 when the neighbour of (x, y) in the direction lies inside the image.
    int isWithin(int width, int height, int x, int y, int direction) const;

    // Three-way comparison of two signed 64-bit values, for ascending order.
    static int LongCompare(const int64_t* a, const int64_t* b);

    // --- watershed segmentation --------------------------------------------

    // The analysed image as segmentation bytes: 0 below the threshold, 255 in
    // peak areas, 1 .. 254 elsewhere, brighter pixels higher.
    void make8bit(CKyImage& image, std::vector<uint8_t>& types, float globalMin, float globalMax, double threshold,
                  std::vector<uint8_t>& segmentation);

    // Levels every maximum that failed the tolerance test down to its saddle,
    // so that it cannot start an area of its own.
    void cleanupMaxima(int width, int height, std::vector<uint8_t>& segmentation, std::vector<uint8_t>& types,
                       std::vector<int64_t>& sortedMaxima);

    // Grows the 255 areas level by level from the brightest down; always 1.
    int watershedSegment(int width, int height, std::vector<uint8_t>& segmentation);

    // 256 entries indexed by which 8-neighbours are 255 (bit d for direction
    // d); bit p of an entry lets the pixel join in pass p.
    void makeFateTable(std::vector<int>& table);

    // One pass over pointCount packed coordinates from levelStart on: the
    // points whose fate allows the pass join (their bytes become 255 after all
    // were looked at); the others move to the front, in their order. Returns
    // the number of pixels set.
    int processLevel(int width, int height, int pass, std::vector<uint8_t>& segmentation,
                     const std::vector<int>& fateTable, int levelStart, int pointCount, std::vector<int>& coordinates,
                     std::vector<int>& setPixels);

    // Removes the lines that end without meeting another line, and joins
    // single pixels and patches inside an area to it.
    void cleanupExtraLines(int width, int height, std::vector<uint8_t>& segmentation);

    // The number of separate 4-connected lines of non-255 pixels leaving (x, y).
    int nRadii(int width, int height, const std::vector<uint8_t>& segmentation, int x, int y);

    // Clears the line that ends at (x, y), up to where it meets another line.
    void removeLineFrom(int width, int height, std::vector<uint8_t>& segmentation, int x, int y);

    // Every byte other than 255 becomes 0.
    void watershedPostProcess(std::vector<uint8_t>& segmentation);

private:
    // Every pixel's GetPixelGray, row-major.
    std::vector<uint8_t> GreyValues(const CKyImage& image) const;
    void FindGlobalRange(const std::vector<uint8_t>& grey, float& globalMin, float& globalMax) const;
    void SortedMaxPoints(const std::vector<uint8_t>& grey, int width, int height, std::vector<uint8_t>& types,
                         float globalMin, float globalMax, double threshold, std::vector<int64_t>& sortedMaxima);
    void AnalyzeAndMark(const std::vector<uint8_t>& grey, int width, int height, std::vector<uint8_t>& types,
                        const std::vector<int64_t>& sortedMaxima, float globalMin, double tolerance, int outputFlags,
                        float sortingErrorMargin, CKyPoint3DArray& maxima);
    void Make8bit(const std::vector<uint8_t>& grey, const std::vector<uint8_t>& types, float globalMin,
                  float globalMax, double threshold, std::vector<uint8_t>& segmentation);
    // Calls visit(neighbour offset, direction) for the 8-neighbours of the
    // pixel that lie inside the image, in direction order, while it returns true.
    template <typename Visit>
    void ForEachNeighbour(int width, int height, int offset, Visit&& visit) const
    {
        const int x = offset % width;
        const int y = offset / width;
        const bool inner = x > 0 && x < width - 1 && y > 0 && y < height - 1;
        for (int d = 0; d < 8; ++d)
            if ((inner || isWithin(width, height, x, y, d)) && !visit(offset + m_dirOffset[d], d))
                return;
    }
    // Bit d set when the neighbour in direction d lies inside and is 255.
    int AreaNeighbours(const std::vector<uint8_t>& segmentation, int width, int height, int x, int y) const;
    // A pixel as one int, x | (y << shift), and back.
    int Pack(int x, int y) const { return x | (y << m_coordinateShift); }
    int PackedX(int xy) const { return xy & m_coordinateMask; }
    int PackedY(int xy) const { return (xy & m_coordinateRowMask) >> m_coordinateShift; }
    bool IsBorder(int width, int height, int x, int y) const
    {
        return x == 0 || y == 0 || x == width - 1 || y == height - 1;
    }

    int m_coordinateMask = 0;
    int m_coordinateRowMask = 0;
    int m_coordinateShift = 0;
    int m_dirOffset[8] = {};
    int m_dirXOffset[8] = {};
    int m_dirYOffset[8] = {};
};
