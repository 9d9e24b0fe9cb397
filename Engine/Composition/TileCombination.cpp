/*
 * Joins tiles into one white-backed 24-bit picture, correcting their positions by correlation on
 * the way. Combine fixes the bounds from the positions as given, then takes the tiles from last to
 * first: RefinePlacement compares a tile with each other one through MatchTemplate, and the image
 * mix copies it in. Positions are updated in place, so tiles handled later are compared with
 * already corrected neighbours. Stored rows run from the bottom up while placements and matching
 * count from the top down, so rows are turned round both when copying for OpenCV and when mixing.
 */
#include "Engine/Composition/TileCombination.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

using Rect = TileCombination::Rect;

// A part of a 24-bit picture copied with its rows from the top down into a
// buffer, and a cv::Mat header over the copy. The buffer is kept from one
// lookup to the next, so that its pages are not asked for again.
class TopDownCopy
{
public:
    // The part must lie inside a 24-bit picture; MatchTemplate checks this before it builds a
    // copy.
    TopDownCopy(CKyImage& picture, const Rect& part, std::vector<uint8_t>& buffer)
    {
        const size_t rowBytes = static_cast<size_t>(part.Width()) * 3;
        buffer.resize(rowBytes * static_cast<size_t>(part.Height()));
        const uint32_t lastRow = picture.GetHeight() - 1;
        for (int row = 0; row < part.Height(); ++row) {
            // In a picture 100 rows high, a part with top 10 starts at stored row 99 - 10 = 89.
            const uint8_t* source = picture.GetBits(lastRow - static_cast<uint32_t>(part.top + row));
            std::memcpy(buffer.data() + static_cast<size_t>(row) * rowBytes, source + 3 * static_cast<size_t>(part.left),
                        rowBytes);
        }
        // The header assumes rows packed without padding, as they were just copied, and does not
        // own the pixels. It holds only while the buffer is neither resized nor freed, so the
        // template and the search picture need a buffer each.
        m_header = cv::Mat(part.Height(), part.Width(), CV_8UC3, buffer.data());
    }

    const cv::Mat& Mat() const { return m_header; }

private:
    cv::Mat m_header;
};

int HalfWidth(const CKyImage& tile)
{
    // A tile 101 pixels wide has a half width of 50, so its nominal rectangle spans 100.
    return static_cast<int>(tile.GetWidth() / 2);
}

int HalfHeight(const CKyImage& tile)
{
    return static_cast<int>(tile.GetHeight() / 2);
}

// The nominal rectangle's left and top, unrounded.
double NominalLeft(const CKyImage& tile, const CKyPoint3D& position)
{
    return position.x - HalfWidth(tile);
}

double NominalTop(const CKyImage& tile, const CKyPoint3D& position)
{
    return position.y - HalfHeight(tile);
}

struct Bounds
{
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
};

Bounds BoundsOf(const std::vector<CKyImage*>& tiles, const std::vector<CKyPoint3D>& positions)
{
    Bounds bounds;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const CKyImage& tile = *tiles[i];
        const double left = NominalLeft(tile, positions[i]);
        const double top = NominalTop(tile, positions[i]);
        const double right = positions[i].x + HalfWidth(tile);
        const double bottom = positions[i].y + HalfHeight(tile);
        // The first tile sets all four sides; starting from the zeros would draw the origin into
        // the bounds of tiles that lie far from it.
        bounds.minX = i == 0 ? left : std::min(bounds.minX, left);
        bounds.maxX = i == 0 ? right : std::max(bounds.maxX, right);
        bounds.minY = i == 0 ? top : std::min(bounds.minY, top);
        bounds.maxY = i == 0 ? bottom : std::max(bounds.maxY, bottom);
    }
    return bounds;
}

bool FitsPicture(const CKyImage& picture, const Rect& part)
{
    return !part.IsEmpty() && part.left >= 0 && part.top >= 0 && part.right <= static_cast<int>(picture.GetWidth()) &&
           part.bottom <= static_cast<int>(picture.GetHeight());
}

// Where tile t lies: its top-left corner in the picture, and the best score so far.
struct Placement
{
    // Measured from the bounds' minimum corner and kept with its fraction, which is cut off only
    // when the tile is mixed in.
    double left = 0.0;
    double top = 0.0;
    double best = 0.0;
};

// Looks tile t's overlap with every other tile up in that tile; an accepted
// match moves the placement and t's position.
void RefinePlacement(const std::vector<CKyImage*>& tiles, std::vector<CKyPoint3D>& positions, size_t t,
                     const Bounds& bounds, Placement& placement, TileCombination::Buffers& buffers)
{
    CKyImage& tile = *tiles[t];
    for (size_t o = 0; o < tiles.size(); ++o) {
        if (o == t)
            continue;
        CKyImage& other = *tiles[o];
        // Worked out anew for each neighbour, because an accepted match has moved positions[t]
        // since the last one.
        const Rect own = TileCombination::TruncatedRect(tile, positions[t]);
        const Rect templateRect = TileCombination::TemplateRect(own, TileCombination::TruncatedRect(other, positions[o]));
        if (templateRect.IsEmpty())
            continue;
        const TileCombination::Match match = TileCombination::MatchTemplate(tile, templateRect, other, buffers);
        if (!TileCombination::IsAccepted(match.score, placement.best))
            continue;
        // Taking the template's own offset off the match gives t's corner in the other tile's
        // pixels. A template with left 5 found at x 480 shifts by 475; if the other tile starts at
        // picture x 1000, t starts at 1475.
        const double shiftX = match.x - templateRect.left;
        const double shiftY = match.y - templateRect.top;
        const double left = NominalLeft(other, positions[o]) - bounds.minX + shiftX;
        const double top = NominalTop(other, positions[o]) - bounds.minY + shiftY;
        // The limit applies to each step from the placement so far, so two accepted matches of 20
        // pixels in the same direction move a tile by 40.
        if (!TileCombination::IsWithinCorrection(left - placement.left, top - placement.top))
            continue;
        // The stored score is also the bar that the remaining neighbours have to beat.
        placement = {left, top, match.score};
        // The centre that puts t's top-left corner where the match found it.
        positions[t].x = NominalLeft(other, positions[o]) + shiftX + HalfWidth(tile);
        positions[t].y = NominalTop(other, positions[o]) + shiftY + HalfHeight(tile);
    }
}

} // namespace

bool TileCombination::IsAccepted(double score, double best)
{
    // Both comparisons are strict: exactly 0.7 is refused, and on equal scores the neighbour with
    // the lower index, tried first, keeps the placement.
    return score > kAcceptScore && score > best;
}

bool TileCombination::IsWithinCorrection(double dx, double dy)
{
    return std::fabs(dx) < kLargestCorrection && std::fabs(dy) < kLargestCorrection;
}

TileCombination::Rect TileCombination::TruncatedRect(const CKyImage& tile, const CKyPoint3D& position)
{
    // The clamp comes before the cast because casting a double outside the range of int is
    // undefined. Truncation goes toward zero, so -3.7 becomes -3.
    const auto truncated = [](double value) {
        return static_cast<int>(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                                           double(std::numeric_limits<int>::max())));
    };
    return {truncated(position.x - HalfWidth(tile)), truncated(position.y - HalfHeight(tile)),
            truncated(position.x + HalfWidth(tile)), truncated(position.y + HalfHeight(tile))};
}

TileCombination::Rect TileCombination::TemplateRect(const Rect& t, const Rect& o)
{
    Rect overlap{std::max(t.left, o.left), std::max(t.top, o.top), std::min(t.right, o.right),
                 std::min(t.bottom, o.bottom)};
    if (overlap.IsEmpty())
        return {};
    // Moves the overlap into t's own pixels. With t from 100 to 200 and o from 160 to 260 in x,
    // 160 to 200 becomes 60 to 100, and the shrinking below leaves 65 to 95. An overlap of 11 by
    // 11 still keeps one pixel, so shrinking cannot empty it.
    overlap = {overlap.left - t.left, overlap.top - t.top, overlap.right - t.left, overlap.bottom - t.top};
    // The seam stays out of the correlation.
    if (overlap.Width() > kShrinkThreshold && overlap.Height() > kShrinkThreshold)
        overlap = {overlap.left + kShrink, overlap.top + kShrink, overlap.right - kShrink, overlap.bottom - kShrink};
    return overlap;
}

// Every failure returns a default Match, whose score of 0 IsAccepted refuses; the tile then stays
// where it was and the combination goes on.
TileCombination::Match TileCombination::MatchTemplate(CKyImage& t, const Rect& templateRect, CKyImage& o,
                                                      Buffers& buffers)
{
    // The picture looked up in is raised to 24 bits for good; the template
    // is cut from a 24-bit copy.
    if (o.GetBpp() < 24 && !o.IncreaseBpp(24))
        return {};
    CKyImage colours(0);
    CKyImage* source = &t;
    if (t.GetBpp() != 24) {
        colours.Copy(t, 1, 0, 0);
        if (!colours.IncreaseBpp(24))
            return {};
        source = &colours;
    }
    const Rect whole{0, 0, static_cast<int>(o.GetWidth()), static_cast<int>(o.GetHeight())};
    // The correlation needs a template no larger than the search picture in either direction. A
    // picture o of more than 24 bits was not converted above and is turned down here.
    if (o.GetBpp() != 24 || !FitsPicture(*source, templateRect) || templateRect.Width() > whole.Width() ||
        templateRect.Height() > whole.Height())
        return {};
    try {
        const TopDownCopy part(*source, templateRect, buffers.part);
        const TopDownCopy search(o, whole, buffers.search);
        cv::Mat scores;
        // The result has one score for each place the template's top-left corner can take: a
        // template 30 wide in a picture 100 wide gives 71 columns. The best place is therefore
        // already that corner in o's pixels.
        cv::matchTemplate(search.Mat(), part.Mat(), scores, cv::TM_CCOEFF_NORMED);
        double best = 0.0;
        cv::Point place;
        cv::minMaxLoc(scores, nullptr, &best, nullptr, &place);
        return {best, place.x, place.y};
    } catch (const cv::Exception&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

int TileCombination::Combine(const std::vector<CKyImage*>& tiles, std::vector<CKyPoint3D>& positions, CKyImage& output)
{
    // Both checks run before the output is destroyed, so an exception from them leaves output and
    // positions untouched.
    if (tiles.size() != positions.size())
        throw std::invalid_argument("every tile needs a position");
    for (const CKyImage* tile : tiles) {
        if (tile == nullptr || !tile->IsValid())
            throw std::invalid_argument("a tile without a picture");
    }
    if (tiles.empty())
        return kNoTiles;

    const Bounds bounds = BoundsOf(tiles, positions);
    const double width = std::fabs(bounds.maxX - bounds.minX);
    const double height = std::fabs(bounds.maxY - bounds.minY);
    output.Destroy();
    try {
        constexpr double largest = std::numeric_limits<int32_t>::max();
        // The size is tested as a double before the casts, which would be undefined for values out
        // of range. Fractions are dropped: a width of 1500.5 makes a picture 1500 wide.
        if (width >= largest || height >= largest ||
            output.Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, kOutputType) == nullptr)
            return kNoOutput;
    } catch (const std::bad_alloc&) {
        output.Destroy();
        return kNoOutput;
    }
    output.Clear(255);

    Buffers buffers;
    // The newest tile is copied last and lies on top.
    for (size_t t = tiles.size(); t-- > 0;) {
        CKyImage& tile = *tiles[t];
        // Tiles with higher indices have had their turn by now; those with lower ones still lie
        // where the caller put them.
        Placement placement{NominalLeft(tile, positions[t]) - bounds.minX, NominalTop(tile, positions[t]) - bounds.minY,
                            0.0};
        RefinePlacement(tiles, positions, t, bounds, placement, buffers);
        // Rows from the bottom: picture pixel (X, Y) takes tile pixel (X + dx, Y + dy).
        const auto dx = static_cast<int32_t>(std::trunc(-placement.left));
        // The tile's lower edge lies height - (top + tile height) rows above the picture's. With
        // height 1000, top 100 and a tile 300 high, dy is -600, so picture row 600 from the bottom
        // takes the tile's row 0.
        const auto dy = static_cast<int32_t>(std::trunc(placement.top + tile.GetHeight() - height));
        output.Mix(tile, kMixCopy, dx, dy, 0);
    }
    return kCombined;
}
