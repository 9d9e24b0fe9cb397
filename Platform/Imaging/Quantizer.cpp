/*
 * Turns 24-bit pixels into palette indices in one of two ways. A first pass collects distinct
 * colours straight into the result's palette; if they fit within the limit, a second pass writes
 * their indices and the work is done. Otherwise the pixels are counted in a coarse colour grid
 * that also keeps the full 8-bit channel sums, and the grid is split into boxes whose averages
 * become the palette. A last pass maps each pixel to its closest entry, remembering the answer for
 * each colour already met.
 */
#include "Platform/Imaging/Quantizer.h"

#include "Platform/Imaging/Codec.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace KyImaging {

namespace {

constexpr int kLevels = 32; // 5 bits per channel in the histogram

// Packs a pixel stored blue first into one number: bytes 10 20 30 give 0x302010. Different colours
// never share a key, so it can stand for the colour in both maps.
inline uint32_t Key(const uint8_t* bgr) { return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]; }

// A box of histogram cells: [low, high] in each channel (red, green, blue).
struct Box
{
    std::array<int, 3> low{0, 0, 0};
    std::array<int, 3> high{kLevels - 1, kLevels - 1, kLevels - 1};
    // Pixels inside the box, not occupied cells; valid only after Shrink.
    uint64_t count = 0;
};

// Red varies slowest and blue fastest. Cell(1, 2, 3) is (1 * 32 + 2) * 32 + 3 = 1091, and the last
// cell is 32767.
size_t Cell(int r, int g, int b) { return (size_t(r) * kLevels + size_t(g)) * kLevels + size_t(b); }

// Recounts the box and pulls its sides in to the outermost occupied cells. MedianCut needs this
// after every split, since it measures sides and picks cuts by these bounds.
void Shrink(Box& box, const std::vector<uint32_t>& histogram)
{
    // Starts inside out, so the first occupied cell sets both bounds.
    std::array<int, 3> low{kLevels, kLevels, kLevels}, high{-1, -1, -1};
    box.count = 0;
    for (int r = box.low[0]; r <= box.high[0]; ++r)
        for (int g = box.low[1]; g <= box.high[1]; ++g)
            for (int b = box.low[2]; b <= box.high[2]; ++b)
                if (const uint32_t n = histogram[Cell(r, g, b)]) {
                    box.count += n;
                    const int v[3] = {r, g, b};
                    for (int k = 0; k < 3; ++k) {
                        low[k] = std::min(low[k], v[k]);
                        high[k] = std::max(high[k], v[k]);
                    }
                }
    // An empty box keeps its old bounds; the inside-out ones would be useless as ranges.
    if (box.count > 0) {
        box.low = low;
        box.high = high;
    }
}

std::vector<RGBQUAD> MedianCut(const std::vector<uint32_t>& histogram, const std::vector<uint64_t> sums[3],
                               uint32_t maxColors)
{
    std::vector<Box> boxes(1);
    Shrink(boxes[0], histogram);
    while (boxes.size() < maxColors) {
        // Split the box with the most pixels along its longest side.
        size_t pick = boxes.size();
        uint64_t most = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            const bool splittable = b.high[0] > b.low[0] || b.high[1] > b.low[1] || b.high[2] > b.low[2];
            // A box of a single cell cannot be divided, however many pixels it has. On equal
            // counts the earlier box wins, which keeps the result repeatable.
            if (splittable && b.count > most) {
                most = b.count;
                pick = i;
            }
        }
        if (pick == boxes.size())
            break;
        // Copied because push_back below may move the vector's storage.
        Box box = boxes[pick];
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (box.high[k] - box.low[k] > box.high[axis] - box.low[axis])
                axis = k;
        // The median along the axis.
        std::vector<uint64_t> slice(kLevels, 0);
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b) {
                    const int v[3] = {r, g, b};
                    slice[size_t(v[axis])] += histogram[Cell(r, g, b)];
                }
        uint64_t running = 0;
        int cut = box.low[axis];
        // Stopping short of the high side leaves at least one level for the second half. Counts 5,
        // 1, 4 at levels 3 to 5 cut at 3, as 5 * 2 reaches 10; counts 2, 2, 6 never reach half, so
        // the cut ends at 4. Both outer levels are occupied after Shrink, so neither half is
        // empty.
        for (int v = box.low[axis]; v < box.high[axis]; ++v) {
            running += slice[size_t(v)];
            cut = v;
            if (running * 2 >= box.count)
                break;
        }
        Box first = box, second = box;
        first.high[axis] = cut;
        second.low[axis] = cut + 1;
        Shrink(first, histogram);
        Shrink(second, histogram);
        boxes[pick] = first;
        boxes.push_back(second);
    }
    std::vector<RGBQUAD> palette;
    for (const Box& box : boxes) {
        uint64_t n = 0, s[3] = {0, 0, 0};
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b) {
                    const size_t cell = Cell(r, g, b);
                    n += histogram[cell];
                    for (int k = 0; k < 3; ++k)
                        s[k] += sums[k][cell];
                }
        if (n == 0)
            continue;
        // The average uses the true channel sums, not cell centres, so the 5-bit grid does not
        // coarsen the entry. Adding n / 2 rounds to nearest: sum 10 over 4 pixels gives 12 / 4 =
        // 3. The sums are red first, RGBQUAD blue first.
        palette.push_back(RGBQUAD{uint8_t((s[2] + n / 2) / n), uint8_t((s[1] + n / 2) / n), uint8_t((s[0] + n / 2) / n), 0});
    }
    return palette;
}

} // namespace

bool QuantizeTo8Bit(const Image& source, Image& result, uint32_t maxColors)
{
    if (!source.IsValid() || source.GetBpp() != 24 || maxColors < 2 || maxColors > 256)
        return false;
    const uint32_t width = source.GetWidth();
    const uint32_t height = source.GetHeight();
    result.CopyInfo(source);
    if (!result.Create(width, height, 8, source.GetType()))
        return false;
    RGBQUAD* pal = result.GetPalette();

    // Few colours: each keeps its own entry.
    std::unordered_map<uint32_t, uint8_t> exact;
    bool few = true;
    for (uint32_t y = 0; y < height && few; ++y) {
        const uint8_t* row = source.GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t key = Key(row + 3 * x);
            if (exact.count(key))
                continue;
            if (exact.size() == maxColors) {
                few = false;
                break;
            }
            // The size is below maxColors here, so the index is at most 255 and fits the byte.
            const uint8_t index = uint8_t(exact.size());
            exact.emplace(key, index);
            pal[index] = RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
        }
    }
    if (few) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = source.GetBits(y);
            uint8_t* out = result.GetBits(y);
            for (uint32_t x = 0; x < width; ++x)
                out[x] = exact[Key(row + 3 * x)];
        }
        return true;
    }

    std::vector<uint32_t> histogram(size_t(kLevels) * kLevels * kLevels, 0);
    std::vector<uint64_t> sums[3];
    for (auto& s : sums)
        s.assign(histogram.size(), 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source.GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * x;
            // Dropping the low three bits maps 0 to 255 onto 0 to 31; 200 falls in level 25 with
            // 201 to 207.
            const size_t cell = Cell(p[2] >> 3, p[1] >> 3, p[0] >> 3);
            ++histogram[cell];
            sums[0][cell] += p[2];
            sums[1][cell] += p[1];
            sums[2][cell] += p[0];
        }
    }
    const std::vector<RGBQUAD> palette = MedianCut(histogram, sums, maxColors);
    for (size_t i = 0; i < palette.size(); ++i)
        pal[i] = palette[i];
    // The abandoned exact pass has already filled entries here, so those past the new palette must
    // be cleared.
    for (size_t i = palette.size(); i < 256; ++i)
        pal[i] = RGBQUAD{0, 0, 0, 0};
    // Each colour takes the nearest entry among those in use.
    std::unordered_map<uint32_t, uint8_t> nearest;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source.GetBits(y);
        uint8_t* out = result.GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * x;
            const uint32_t key = Key(p);
            auto found = nearest.find(key);
            if (found == nearest.end()) {
                int best = 0;
                int32_t bestDistance = INT32_MAX;
                for (size_t i = 0; i < palette.size(); ++i) {
                    const int32_t dr = int32_t(palette[i].rgbRed) - p[2];
                    const int32_t dg = int32_t(palette[i].rgbGreen) - p[1];
                    const int32_t db = int32_t(palette[i].rgbBlue) - p[0];
                    // At most 3 * 255 * 255 = 195075, well within 32 bits. The square root is not
                    // needed to compare distances, and a tie keeps the lower index.
                    const int32_t d = dr * dr + dg * dg + db * db;
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = int(i);
                    }
                }
                // The search runs once per distinct colour; later pixels of that colour take the
                // stored index.
                found = nearest.emplace(key, uint8_t(best)).first;
            }
            out[x] = found->second;
        }
    }
    return true;
}

} // namespace KyImaging
