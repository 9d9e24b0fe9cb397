// Geometric transforms: flips, quarter turns, cropping and resampling.

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Copies pixel (sx, sy) of src to (dx, dy) of dst; both have the same depth.
inline void CopyPixel(const Image& src, uint32_t sx, uint32_t sy, Image& dst, uint32_t dx, uint32_t dy)
{
    // Depths below 24 go through the index helpers, because at 1 or 4 bits neighbouring pixels
    // share a byte and a plain byte copy would overwrite them too.
    const uint32_t bpp = src.GetBpp();
    if (bpp == 24) {
        std::memcpy(dst.GetBits(dy) + 3 * size_t(dx), src.GetBits(sy) + 3 * size_t(sx), 3);
    } else {
        SetIndexAt(dst.GetBits(dy), dx, bpp, IndexAt(src.GetBits(sy), sx, bpp));
    }
}

// The source pixel nearest to the centre of destination pixel i when a side of
// from pixels becomes one of to pixels.
inline int32_t NearestSource(int32_t i, int32_t from, int32_t to)
{
    // Works on centres in whole numbers: (i + 0.5) * from / to, with both parts doubled. Going
    // from 5 pixels to 2 picks 1 * 5 / 4 = 1 and 3 * 5 / 4 = 3; going from 2 to 5 picks 0, 0, 1,
    // 1, 1. For i below to the quotient stays below from, and min holds that bound in any case.
    return std::min(from - 1, int32_t((int64_t(2 * i + 1) * from) / (2 * int64_t(to))));
}

// A store of another size at the image's depth, with its information and palette.
bool CreateSameDepth(const Image& image, Image& result, uint32_t width, uint32_t height)
{
    // On failure the message stays in result, and the caller has to pass it on to the image the
    // user holds. The palette can be copied byte for byte because both stores have the same depth;
    // a size of zero means there is none.
    result.CopyInfo(image);
    if (!result.Create(width, height, image.GetBpp(), image.GetType()))
        return false;
    if (image.GetPaletteSize())
        std::memcpy(result.GetPalette(), image.GetPalette(), image.GetPaletteSize());
    return true;
}

// Left and Right exchange the sides of the picture, Half keeps them; TurnImage sizes its result by
// that difference.
enum class Turn { Left, Right, Half };

// The position in the source of destination pixel (x, y).
inline void TurnSource(Turn turn, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy)
{
    // Rows are stored from the bottom up, which decides the signs here. With w = 3 and h = 2, a
    // left turn fills destination (0, 0), the bottom left, from source (0, 1), the top left; a
    // right turn fills it from source (2, 0), the bottom right.
    switch (turn) {
    case Turn::Left: // counter-clockwise on screen: dst(h-1-sy, sx) = src(sx, sy)
        sx = y;
        sy = h - 1 - x;
        break;
    case Turn::Right: // clockwise on screen: dst(sy, w-1-sx) = src(sx, sy)
        sx = w - 1 - y;
        sy = x;
        break;
    case Turn::Half:
        sx = w - 1 - x;
        sy = h - 1 - y;
        break;
    }
}

} // namespace

// Exchanges whole stored rows, padding included, from both ends towards the middle, so it works at
// every depth without looking at pixels. With 5 rows it swaps 0 with 4 and 1 with 3, and row 2
// stays. The spare row is allocated before anything moves, so a failure leaves the picture as it
// was.
bool Image::Flip(bool bFlipSelection, bool bFlipAlpha)
{
    if (!m_dib)
        return false;
    const uint32_t height = GetHeight();
    const size_t rowBytes = m_info.effWidth;
    std::unique_ptr<uint8_t[], FreeDeleter> row(static_cast<uint8_t*>(std::malloc(rowBytes)));
    if (!row)
        return Fail("not enough memory to flip the image");
    for (uint32_t y = 0; y < height / 2; ++y) {
        uint8_t* a = GetBits(y);
        uint8_t* b = GetBits(height - 1 - y);
        std::memcpy(row.get(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.get(), rowBytes);
    }
    // Selection and alpha are planes of their own; when the caller does not ask for them they stay
    // put and no longer line up with the moved pixels.
    if (bFlipSelection)
        SelectionFlip();
    if (bFlipAlpha)
        AlphaFlip();
    return true;
}

// Reverses each row in place by the cheapest way its depth allows. The pair loops walk inwards and
// stop when the indexes meet, so the middle pixel of an odd width is left alone; they count on a
// width of at least 1, since width - 1 is unsigned.
bool Image::Mirror(bool bMirrorSelection, bool bMirrorAlpha)
{
    if (!m_dib)
        return false;
    const uint32_t width = GetWidth();
    const uint32_t bpp = GetBpp();
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        uint8_t* row = GetBits(y);
        if (bpp == 24) {
            for (uint32_t a = 0, b = width - 1; a < b; ++a, --b)
                std::swap_ranges(row + 3 * size_t(a), row + 3 * size_t(a) + 3, row + 3 * size_t(b));
        } else if (bpp == 8) {
            // One byte is one pixel here; only the first width bytes are reversed, so the padding
            // stays at the end of the row.
            std::reverse(row, row + width);
        } else {
            for (uint32_t a = 0, b = width - 1; a < b; ++a, --b) {
                // The left index is saved before it is overwritten. Both pixels may lie in the
                // same byte, so they are exchanged one index at a time and not as bytes.
                const uint8_t ia = IndexAt(row, a, bpp);
                SetIndexAt(row, a, bpp, IndexAt(row, b, bpp));
                SetIndexAt(row, b, bpp, ia);
            }
        }
    }
    if (bMirrorSelection)
        SelectionMirror();
    if (bMirrorAlpha)
        AlphaMirror();
    return true;
}

// Walks over the destination and asks TurnSource where each pixel comes from, so each one is
// written exactly once. The work goes into a separate result that is handed over only at the end:
// the source stays readable throughout, iDst may be null or the image itself, and a failure
// changes no pixels.
static bool TurnImage(Image& self, Image* iDst, Turn turn)
{
    if (!self.IsValid())
        return false;
    const uint32_t w = self.GetWidth();
    const uint32_t h = self.GetHeight();
    const uint32_t nw = turn == Turn::Half ? w : h;
    const uint32_t nh = turn == Turn::Half ? h : w;
    Image result;
    if (!CreateSameDepth(self, result, nw, nh)) {
        self.SetLastError(result.GetLastError());
        return false;
    }
    // Each flag is true only if the source has the plane and the result could get one. If the
    // plane cannot be created, the picture is still turned, just without it.
    const bool alpha = self.AlphaIsValid() && result.AlphaCreate();
    const bool selection = self.SelectionIsValid() && result.SelectionCreate();
    for (uint32_t y = 0; y < nh; ++y)
        for (uint32_t x = 0; x < nw; ++x) {
            uint32_t sx, sy;
            TurnSource(turn, w, h, x, y, sx, sy);
            CopyPixel(self, sx, sy, result, x, y);
            if (alpha)
                result.AlphaSet(int32_t(x), int32_t(y), self.AlphaGet(int32_t(sx), int32_t(sy)));
            if (selection)
                *result.SelectionGetPointer(int32_t(x), int32_t(y)) = self.SelectionGet(int32_t(sx), int32_t(sy));
        }
    // The selection bytes were written straight through the pointer, so the bounding box has to be
    // worked out again from them.
    if (selection)
        result.SelectionRebuildBox();
    (iDst ? *iDst : self).Transfer(result);
    return true;
}

// Rotate2 hands exact quarter turns to these three and takes positive angles as clockwise, so
// RotateRight has to stay the turn by 90 degrees.
bool Image::RotateLeft(Image* iDst) { return TurnImage(*this, iDst, Turn::Left); }
bool Image::RotateRight(Image* iDst) { return TurnImage(*this, iDst, Turn::Right); }
bool Image::Rotate180(Image* iDst) { return TurnImage(*this, iDst, Turn::Half); }

bool Image::Crop(const RECT& rect, Image* iDst) { return Crop(rect.left, rect.top, rect.right, rect.bottom, iDst); }

// Coordinates count from the top left of the picture, with right and bottom exclusive. The corners
// may come in either order, and whatever reaches past the picture is cut off rather than refused.
bool Image::Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, Image* iDst)
{
    if (!m_dib)
        return false;
    const int32_t width = int32_t(GetWidth());
    const int32_t height = int32_t(GetHeight());
    // On a 10 x 10 image, left 8, top 2, right 3, bottom 6 gives l = 3, r = 8, t = 2, b = 6, a
    // result of 5 x 4.
    const int32_t l = std::clamp(std::min(left, right), 0, width);
    const int32_t r = std::clamp(std::max(left, right), 0, width);
    const int32_t t = std::clamp(std::min(top, bottom), 0, height);
    const int32_t b = std::clamp(std::max(top, bottom), 0, height);
    // Catches empty rectangles as well as those outside: on a width of 10, left 12 and right 15
    // are both clamped to 10.
    if (r <= l || b <= t)
        return Fail("the crop rectangle lies outside the image");
    const uint32_t nw = uint32_t(r - l);
    const uint32_t nh = uint32_t(b - t);
    Image result;
    if (!CreateSameDepth(*this, result, nw, nh))
        return Fail(result.GetLastError());
    const uint32_t bpp = GetBpp();
    // Picture rows t to b-1 counted from the top are stored rows h-1-t down to h-b.
    for (uint32_t y = 0; y < nh; ++y) {
        // With height 10, t = 2 and b = 6, the stored rows 4 to 7 are copied, the lowest picture
        // row first.
        const uint32_t sy = uint32_t(height - b) + y;
        const uint8_t* src = GetBits(sy);
        uint8_t* dst = result.GetBits(y);
        // Whole runs can be copied when a pixel fills whole bytes. At lower depths column l may
        // begin inside a byte, so the indexes are repacked one by one.
        if (bpp == 24)
            std::memcpy(dst, src + 3 * size_t(l), 3 * size_t(nw));
        else if (bpp == 8)
            std::memcpy(dst, src + l, nw);
        else
            for (uint32_t x = 0; x < nw; ++x)
                SetIndexAt(dst, x, bpp, IndexAt(src, uint32_t(l) + x, bpp));
    }
    // Both planes hold one byte per pixel in the same row order as the pixels, so the same row
    // offset height - b applies. A plane that cannot be created is left out and the crop still
    // succeeds.
    if (m_alpha && result.AlphaCreate())
        for (uint32_t y = 0; y < nh; ++y)
            std::memcpy(result.AlphaGetPointer(0, int32_t(y)), AlphaGetPointer(l, height - b + int32_t(y)), nw);
    if (m_selection && result.SelectionCreate()) {
        for (uint32_t y = 0; y < nh; ++y)
            std::memcpy(result.SelectionGetPointer(0, int32_t(y)), SelectionGetPointer(l, height - b + int32_t(y)),
                        nw);
        result.SelectionRebuildBox();
    }
    (iDst ? *iDst : *this).Transfer(result);
    return true;
}

namespace {

// Weights of a cubic convolution kernel (a = -0.5).
inline double Cubic(double t)
{
    // The weights of the four neighbours add up to 1. Halfway between two pixels the distances 0.5
    // and 1.5 give 0.5625 and -0.0625, and 2 * 0.5625 - 2 * 0.0625 = 1. The negative outer weights
    // sharpen edges but can carry a sum outside 0 to 255.
    t = std::fabs(t);
    if (t <= 1)
        return (1.5 * t - 2.5) * t * t + 1;
    if (t < 2)
        return ((-0.5 * t + 2.5) * t - 4) * t + 2;
    return 0;
}

// Channel access on a 24-bit (3 channels) or grey 8-bit (1 channel) store.
struct Plane
{
    // Borrowed memory: the image or alpha plane behind it must outlive the Plane. The stride is in
    // bytes and may be larger than width * channels where rows are padded.
    const uint8_t* bits;
    size_t stride;
    int channels;
    int32_t width;
    int32_t height;
    // Positions past an edge repeat the edge pixel, so the kernels can reach over the border
    // without tests of their own; with width 4, x = -1 reads column 0 and x = 4 reads column 3.
    uint8_t At(int32_t x, int32_t y, int c) const
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return bits[size_t(y) * stride + size_t(x) * channels + c];
    }
};

void ResampleNearest(const Plane& src, uint8_t* dst, size_t dstStride, int32_t nw, int32_t nh)
{
    // The source columns are the same for every row, so their divisions are done once.
    std::vector<int32_t> xs(static_cast<size_t>(nw));
    for (int32_t x = 0; x < nw; ++x)
        xs[size_t(x)] = NearestSource(x, src.width, nw);
    for (int32_t y = 0; y < nh; ++y) {
        const int32_t sy = NearestSource(y, src.height, nh);
        const uint8_t* row = src.bits + size_t(sy) * src.stride;
        uint8_t* out = dst + size_t(y) * dstStride;
        for (int32_t x = 0; x < nw; ++x)
            for (int c = 0; c < src.channels; ++c)
                out[size_t(x) * src.channels + c] = row[size_t(xs[size_t(x)]) * src.channels + c];
    }
}

// Interpolates between four pixels when neither side shrinks. As soon as one side does, the whole
// picture takes the mean over footprints instead, since four neighbours would miss most of what a
// much smaller pixel covers.
void ResampleBilinear(const Plane& src, uint8_t* dst, size_t dstStride, int32_t nw, int32_t nh)
{
    const double fx = double(src.width) / nw;
    const double fy = double(src.height) / nh;
    for (int32_t y = 0; y < nh; ++y) {
        uint8_t* out = dst + size_t(y) * dstStride;
        const double sy = (y + 0.5) * fy - 0.5;
        if (fy > 1.0 || fx > 1.0) {
            // Shrinking: the mean over each destination pixel's footprint.
            const int32_t y0 = int32_t(std::floor(y * fy));
            // From 5 pixels to 2 the scale is 2.5, so the footprints are 0 to 2 and 2 to 4; pixel
            // 2 counts fully in both. The max keeps at least one pixel in the span, also along a
            // side that grows, so n below is never zero.
            const int32_t y1 = std::max(y0 + 1, int32_t(std::ceil((y + 1) * fy)));
            for (int32_t x = 0; x < nw; ++x) {
                const int32_t x0 = int32_t(std::floor(x * fx));
                const int32_t x1 = std::max(x0 + 1, int32_t(std::ceil((x + 1) * fx)));
                for (int c = 0; c < src.channels; ++c) {
                    uint64_t sum = 0;
                    for (int32_t yy = y0; yy < y1; ++yy)
                        for (int32_t xx = x0; xx < x1; ++xx)
                            sum += src.At(xx, yy, c);
                    const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
                    // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
                    out[size_t(x) * src.channels + c] = static_cast<uint8_t>((sum + n / 2) / n);
                }
            }
            continue;
        }
        // floor and not a cast, because positions near the first edge are negative. At double size
        // the first row lies at -0.25, giving iy = -1 and wy = 0.75; both rows read are then the
        // edge row.
        const int32_t iy = int32_t(std::floor(sy));
        const double wy = sy - iy;
        for (int32_t x = 0; x < nw; ++x) {
            const double sx = (x + 0.5) * fx - 0.5;
            const int32_t ix = int32_t(std::floor(sx));
            const double wx = sx - ix;
            for (int c = 0; c < src.channels; ++c) {
                const double top = src.At(ix, iy, c) * (1 - wx) + src.At(ix + 1, iy, c) * wx;
                const double bottom = src.At(ix, iy + 1, c) * (1 - wx) + src.At(ix + 1, iy + 1, c) * wx;
                out[size_t(x) * src.channels + c] =
                    static_cast<uint8_t>(std::clamp(std::lround(top * (1 - wy) + bottom * wy), 0l, 255l));
            }
        }
    }
}

// Weighs the 4 x 4 pixels around each position. Unlike ResampleBilinear it keeps this reach when
// shrinking too. At the original size every position falls on a pixel, the weights become 0, 1, 0,
// 0 and the values come out unchanged.
void ResampleBicubic(const Plane& src, uint8_t* dst, size_t dstStride, int32_t nw, int32_t nh)
{
    const double fx = double(src.width) / nw;
    const double fy = double(src.height) / nh;
    for (int32_t y = 0; y < nh; ++y) {
        uint8_t* out = dst + size_t(y) * dstStride;
        const double sy = (y + 0.5) * fy - 0.5;
        const int32_t iy = int32_t(std::floor(sy));
        double wy[4];
        for (int k = 0; k < 4; ++k)
            wy[k] = Cubic(sy - (iy - 1 + k));
        for (int32_t x = 0; x < nw; ++x) {
            const double sx = (x + 0.5) * fx - 0.5;
            const int32_t ix = int32_t(std::floor(sx));
            double wx[4];
            for (int k = 0; k < 4; ++k)
                wx[k] = Cubic(sx - (ix - 1 + k));
            for (int c = 0; c < src.channels; ++c) {
                double sum = 0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        sum += wy[j] * wx[i] * src.At(ix - 1 + i, iy - 1 + j, c);
                // The clamp comes before the cast because the sum can overshoot near sharp edges,
                // and a cast alone would wrap around.
                out[size_t(x) * src.channels + c] = static_cast<uint8_t>(std::clamp(std::lround(sum), 0l, 255l));
            }
        }
    }
}

void ResamplePlane(int mode, const Plane& src, uint8_t* dst, size_t dstStride, int32_t nw, int32_t nh)
{
    // Mode 1 is the nearest pixel and 2 bicubic; every other value lands on bilinear.
    if (mode == 1)
        ResampleNearest(src, dst, dstStride, nw, nh);
    else if (mode == 2)
        ResampleBicubic(src, dst, dstStride, nw, nh);
    else
        ResampleBilinear(src, dst, dstStride, nw, nh);
}

} // namespace

// The depth of the result depends on mode and palette: nearest pixel keeps indexes, while the
// other modes turn an indexed image into 24 bits unless it is 8-bit grey. The selection is not
// resampled here, unlike in the turns and the crop.
bool Image::Resample(int32_t newx, int32_t newy, int mode, Image* iDst)
{
    if (!m_dib)
        return false;
    if (newx <= 0 || newy <= 0)
        return Fail("the new size must be positive");
    const int32_t width = int32_t(GetWidth());
    const int32_t height = int32_t(GetHeight());
    Image result;
    result.CopyInfo(*this);

    if (mode == 1 && IsIndexed() && GetBpp() < 8) {
        // Nearest pixel keeps the palette and depth.
        if (!result.Create(uint32_t(newx), uint32_t(newy), GetBpp(), GetType()))
            return Fail(result.GetLastError());
        std::memcpy(result.GetPalette(), GetPalette(), GetPaletteSize());
        for (int32_t y = 0; y < newy; ++y) {
            const int32_t sy = NearestSource(y, height, newy);
            for (int32_t x = 0; x < newx; ++x) {
                const int32_t sx = NearestSource(x, width, newx);
                result.SetPixelIndex(x, y, GetPixelIndex(sx, sy));
            }
        }
    } else {
        // Index values interpolate only on a grey palette; other palettes go
        // through colour (nearest pixel keeps 8-bit indexes as they are).
        const bool keepIndexes = GetBpp() == 8 && (mode == 1 || IsGrayScale());
        // Declared outside the branch because source may point at it until the resampling is done.
        // A 4-bit image in mode 2, even a grey one, comes through here and leaves as 24 bits.
        Image work;
        const Image* source = this;
        if (IsIndexed() && !keepIndexes) {
            if (!MakeWorkCopy(work) || !work.IncreaseBpp(24))
                return Fail("not enough memory to resample the image");
            source = &work;
        }
        const uint32_t bpp = source->GetBpp();
        if (!result.Create(uint32_t(newx), uint32_t(newy), bpp, GetType()))
            return Fail(result.GetLastError());
        if (bpp == 8)
            std::memcpy(result.GetPalette(), source->GetPalette(), source->GetPaletteSize());
        // Both stores begin with their row 0 and run the same way, so no row needs turning over.
        const Plane plane{source->GetBits(0), source->GetEffWidth(), bpp == 24 ? 3 : 1, width, height};
        ResamplePlane(mode, plane, result.GetBits(0), result.GetEffWidth(), newx, newy);
    }
    // Alpha rows are packed without padding, so the stride is just the width. It uses the same
    // mode as the pixels, which keeps the edges of both in step.
    if (m_alpha && result.AlphaCreate()) {
        const Plane plane{m_alpha.get(), size_t(width), 1, width, height};
        ResamplePlane(mode, plane, result.AlphaGetPointer(), size_t(newx), newx, newy);
    }
    (iDst ? *iDst : *this).Transfer(result);
    return true;
}

} // namespace KyImaging
