#pragma once
// TileCombination: joins the tiles of the tiling dialog into one picture.
// Every tile carries its centre in picture pixels (x right, y down; z is not
// used) and lies over the rectangle from (x - w/2, y - h/2) to (x + w/2,
// y + h/2), the half sizes by integer division. The picture covers the
// rectangles of all tiles, white where none lands. The tiles are placed from
// the last to the first, so that tile 0 lies on top; before a tile is placed,
// its overlap with each other tile (in index order) is looked up in that
// tile by normalised correlation (OpenCV's TM_CCOEFF_NORMED), and a match
// that scores above 0.7 and above the tile's best so far, and moves the tile
// by less than 30 pixels each way, places it there and becomes its position,
// so that the next combination starts from it. One greedy pass; no
// cancellation.
//
// The matching runs on cv::Mat headers over top-down 24-bit copies of the
// tiles. A tile of fewer bits per pixel that is looked up in is raised to 24
// bits in place and stays so. The placing is the image mix's copy (operation
// 6): transparent tile pixels leave the picture's.
//
// Threads: a combination works on what it is given and nothing else; the
// caller keeps the tiles and the output image to it while it runs.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <cstdint>
#include <vector>

class ENGINE_API TileCombination
{
public:
    // Results of Combine.
    static constexpr int kCombined = 1;
    static constexpr int kNoTiles = 0;
    static constexpr int kNoOutput = -1;

    // An overlap wider and higher than this is shrunk by kShrink on every side.
    static constexpr int kShrinkThreshold = 10;
    static constexpr int kShrink = 5;
    static constexpr double kAcceptScore = 0.7;
    // A correction must stay below this in x and in y, against the placement so far.
    static constexpr double kLargestCorrection = 30.0;
    static constexpr int kMixCopy = 6;
    static constexpr uint32_t kOutputType = 1; // BMP

    // A rectangle in whole pixels: left and top inside, right and bottom outside.
    struct Rect
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;

        int Width() const { return right - left; }
        int Height() const { return bottom - top; }
        bool IsEmpty() const { return right <= left || bottom <= top; }
    };

    // The best score of a template over a search picture and its place (the
    // first in row order).
    struct Match
    {
        double score = 0.0;
        int x = 0;
        int y = 0;
    };

    // tiles and positions are parallel (std::invalid_argument otherwise, and
    // for a null or invalid tile). Without tiles the output stays as it was
    // (kNoTiles); kNoOutput when the picture cannot be made (the output is
    // then empty); else kCombined, with the refined positions written into
    // positions.
    static int Combine(const std::vector<CKyImage*>& tiles, std::vector<CKyPoint3D>& positions, CKyImage& output);

    // A match counts when it scores above 0.7 and above the tile's best so far,
    // and moves the tile by less than 30 pixels in x and in y.
    static bool IsAccepted(double score, double best);
    static bool IsWithinCorrection(double dx, double dy);
    // The tile's rectangle at its position, each side truncated toward zero.
    static Rect TruncatedRect(const CKyImage& tile, const CKyPoint3D& position);
    // The overlap of tile t's rectangle with o's in t's own pixels, shrunk when
    // it is large enough; empty when they do not overlap.
    static Rect TemplateRect(const Rect& t, const Rect& o);
    // The top-down copies of one lookup, kept for the next.
    struct Buffers
    {
        std::vector<uint8_t> part;
        std::vector<uint8_t> search;
    };

    // The part of t inside the template rectangle looked up over the whole of o.
    static Match MatchTemplate(CKyImage& t, const Rect& templateRect, CKyImage& o, Buffers& buffers);
};
