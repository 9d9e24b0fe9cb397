// Colour depth: raising and lowering the bits per pixel, grey conversion,
// negatives and thresholds.

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Changes how many bits a picture spends on each pixel, and reduces pictures to grey or to black
// and white. Apart from Negative, which edits pixels or palette in place, the conversions fill a
// separate result image and hand it over through TakeConverted only when it is complete, so a
// failed conversion leaves the picture as it was. Dither and both Threshold methods decide per
// pixel whether it is white and leave the packing of bits to MakeBilevelRows. Palette images are
// read through their indexes, 24-bit ones as blue, green, red bytes.
inline uint8_t Gray(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint8_t>((r * 306 + g * 601 + b * 117) >> 10); }
// The weights add up to 1024, so the shift by 10 divides by their sum and equal channels keep
// their value: (200, 200, 200) gives 204800 >> 10 = 200.
inline uint8_t Gray(RGBQUAD c) { return Gray(c.rgbRed, c.rgbGreen, c.rgbBlue); }

// Nearest palette entry with a small cache keyed by the exact colour.
class NearestIndex
{
public:
    // Real keys use only 24 bits, so UINT32_MAX marks a slot as empty. The palette is held by
    // reference and must be final before the first lookup, since cached answers are not refreshed.
    NearestIndex(const Image& palette) : m_palette(palette) { m_keys.fill(UINT32_MAX); }

    uint8_t operator()(uint8_t r, uint8_t g, uint8_t b)
    {
        const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        // The multiplication wraps at 32 bits and the shift keeps its top 12 bits, which is just
        // the range of the 4096 slots.
        const size_t slot = (key * 2654435761u) >> 20 & (kSlots - 1);
        // Each slot holds one colour. Another colour that lands on it replaces the entry, which
        // costs a new palette search but cannot give a wrong index, because the full key is
        // compared.
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_values[slot] = m_palette.GetNearestIndex(RGBQUAD{b, g, r, 0});
        }
        return m_values[slot];
    }

private:
    static constexpr size_t kSlots = 4096;
    const Image& m_palette;
    std::array<uint32_t, kSlots> m_keys;
    std::array<uint8_t, kSlots> m_values{};
};

// Puts a converted picture of the same size in the image's place; the image's
// selection and, unless the conversion made its own, its alpha plane go with it.
void TakeConverted(Image& image, Image& result)
{
    // Both planes are copied before Transfer, while the image still holds them. An alpha plane the
    // conversion made itself, as IncreaseBpp may do, is kept.
    if (image.AlphaIsValid() && !result.AlphaIsValid())
        result.AlphaCopy(image);
    if (image.SelectionIsValid())
        result.SelectionCopy(image);
    image.Transfer(result);
}

// A black and white picture of the image's size and information; fillRow(y,
// bits) sets the bits of stored row y that are white (1), in a row of zeros.
// False with the result's error when it cannot be made.
template <class FillRow>
bool MakeBilevelRows(const Image& image, Image& result, FillRow fillRow)
{
    result.CopyInfo(image);
    if (!result.Create(image.GetWidth(), image.GetHeight(), 1, image.GetType()))
        return false;
    result.SetPaletteColor(0, 0, 0, 0);
    result.SetPaletteColor(1, 255, 255, 255);
    // Rounded up to whole bytes: 10 pixels need (10 + 7) / 8 = 2 bytes.
    const size_t rowBytes = (size_t(image.GetWidth()) + 7) / 8;
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* dst = result.GetBits(y);
        // SetWhite can only turn bits on, so the row has to start out black.
        std::memset(dst, 0, rowBytes);
        fillRow(y, dst);
    }
    // A transparent index or alpha palette taken over with the information refers to the source's
    // colours and means nothing for the two entries here.
    result.SetTransIndex(-1);
    result.AlphaPaletteEnable(false);
    return true;
}

inline void SetWhite(uint8_t* bits, uint32_t x, bool white)
{
    // The leftmost pixel is the highest bit of its byte: x = 10 goes to byte 1 with the mask 0x80
    // >> 2 = 0x20. A black pixel ORs in zero and leaves the bit alone.
    bits[x >> 3] |= uint8_t((white ? 0x80u : 0u) >> (x & 7));
}

// As MakeBilevelRows, white where above(x, y) holds.
template <class Above>
bool MakeBilevel(const Image& image, Image& result, Above above)
{
    const uint32_t width = image.GetWidth();
    return MakeBilevelRows(image, result, [&](uint32_t y, uint8_t* bits) {
        for (uint32_t x = 0; x < width; ++x)
            SetWhite(bits, x, above(x, y));
    });
}

} // namespace

uint8_t Image::ChannelValue(int32_t x, int32_t y) const
{
    // In a grey picture the index is already the level, so the conversion from colour is skipped.
    // The mask form of Threshold reads both the picture and its mask this way.
    if (IsGrayScale())
        return GetPixelIndex(x, y);
    return GetPixelGray(x, y);
}

bool Image::IncreaseBpp(uint32_t nbit)
{
    if (!m_dib)
        return false;
    const uint32_t bpp = GetBpp();
    // Tested before the depth is validated, so a request at or below the present depth succeeds
    // without any change, even for a value such as 5.
    if (nbit <= bpp)
        return true;
    if (nbit != 4 && nbit != 8 && nbit != 24)
        return Fail("the bits per pixel must be 4, 8 or 24");
    Image result;
    result.CopyInfo(*this);
    if (!result.Create(GetWidth(), GetHeight(), nbit, GetType()))
        return Fail(result.GetLastError());
    const RGBQUAD* pal = GetPalette();
    // Indexes keep their meaning when only their width grows, so the smaller source palette is
    // copied to the front of the larger one.
    if (nbit <= 8)
        std::memcpy(result.GetPalette(), pal, GetPaletteSize());
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        const uint8_t* src = GetBits(y);
        uint8_t* dst = result.GetBits(y);
        for (uint32_t x = 0; x < GetWidth(); ++x) {
            const uint8_t index = IndexAt(src, x, bpp);
            if (nbit == 24) {
                dst[3 * x] = pal[index].rgbBlue;
                dst[3 * x + 1] = pal[index].rgbGreen;
                dst[3 * x + 2] = pal[index].rgbRed;
            } else {
                SetIndexAt(dst, x, nbit, index);
            }
        }
    }
    // A 24-bit picture has no indexes, so the transparent index is turned into the colour it stood
    // for.
    if (nbit == 24 && m_info.backgroundIndex >= 0)
        result.SetTransColor(GetPaletteColor(uint8_t(m_info.backgroundIndex)));
    // The alpha kept in each palette entry would be lost along with the palette, so it is written
    // out per pixel. As the result then has its own plane, TakeConverted does not put the old one
    // over it.
    if (nbit == 24 && m_info.alphaPaletteEnabled && AlphaPaletteIsValid() && result.AlphaCreate()) {
        for (int32_t y = 0; y < int32_t(GetHeight()); ++y)
            for (int32_t x = 0; x < int32_t(GetWidth()); ++x)
                result.AlphaSet(x, y, pal[GetPixelIndex(x, y)].rgbReserved);
        result.AlphaPaletteEnable(false);
    }
    TakeConverted(*this, result);
    return true;
}

bool Image::DecreaseBpp(uint32_t nbit, bool errordiffusion, const RGBQUAD* ppal, uint32_t clrimportant)
{
    if (!m_dib)
        return false;
    const uint32_t bpp = GetBpp();
    // The reverse of IncreaseBpp: a picture that already has this depth or less is left alone and
    // counts as success.
    if (nbit >= bpp)
        return true;
    if (nbit != 1 && nbit != 4 && nbit != 8)
        return Fail("the bits per pixel must be 1, 4 or 8");
    Image result;
    result.CopyInfo(*this);
    if (!result.Create(GetWidth(), GetHeight(), nbit, GetType()))
        return Fail(result.GetLastError());
    // A palette passed by the caller has to hold this many entries: 2, 16 or 256.
    const uint32_t colors = 1u << nbit;
    if (ppal)
        result.SetPalette(ppal, colors);
    else if (IsGrayScale())
        result.SetGrayPalette();
    else
        result.SetStdPalette();
    // Built only after the palette is set, because its cache depends on the entries.
    NearestIndex nearest(result);
    const uint32_t width = GetWidth();
    // Error diffusion (Floyd-Steinberg) carries the rounding error of each pixel
    // to its neighbours; rows run in stored order.
    std::vector<int32_t> errorRows[2];
    // Each row has a spare cell at both ends, with pixel x in cell x + 1, so the neighbours at x -
    // 1 and x + 1 need no bounds check. Cells hold sixteenths of a level for three channels.
    if (errordiffusion) {
        errorRows[0].assign(size_t(width + 2) * 3, 0);
        errorRows[1].assign(size_t(width + 2) * 3, 0);
    }
    const RGBQUAD* out = result.GetPalette();
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        uint8_t* dst = result.GetBits(y);
        // After the swap this row still holds errors that have been used up, so it is emptied
        // before it collects those for the row below.
        if (errordiffusion)
            std::fill(errorRows[1].begin(), errorRows[1].end(), 0);
        for (uint32_t x = 0; x < width; ++x) {
            const RGBQUAD c = GetPixelColor(int32_t(x), int32_t(y), false);
            int32_t channel[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
            // The division by 16 waits until here, so the shares of several neighbours are summed
            // before rounding. The clamp keeps the value within the byte that the lookup takes.
            if (errordiffusion)
                for (int k = 0; k < 3; ++k)
                    channel[k] = std::clamp(channel[k] + errorRows[0][size_t(x + 1) * 3 + k] / 16, 0, 255);
            const uint8_t index = nearest(uint8_t(channel[2]), uint8_t(channel[1]), uint8_t(channel[0]));
            SetIndexAt(dst, x, nbit, index);
            if (errordiffusion) {
                const int32_t chosen[3] = {out[index].rgbBlue, out[index].rgbGreen, out[index].rgbRed};
                for (int k = 0; k < 3; ++k) {
                    // With only black and white to choose from, a grey of 100 becomes 0 and leaves
                    // e = 100. The next pixel receives 700 / 16 = 43, so a second 100 is looked up
                    // as 143 and turns white.
                    const int32_t e = channel[k] - chosen[k];
                    // Cell x + 2 is the right neighbour. In the row below, x, x + 1 and x + 2 are
                    // the pixels to the left, straight down and to the right; the shares 7, 3, 5
                    // and 1 add up to 16.
                    errorRows[0][size_t(x + 2) * 3 + k] += e * 7;
                    errorRows[1][size_t(x) * 3 + k] += e * 3;
                    errorRows[1][size_t(x + 1) * 3 + k] += e * 5;
                    errorRows[1][size_t(x + 2) * 3 + k] += e;
                }
            }
        }
        if (errordiffusion)
            std::swap(errorRows[0], errorRows[1]);
    }
    // The old index is meaningless in the new palette, so the transparent colour is looked up
    // there like a pixel's colour.
    if (m_info.backgroundIndex >= 0) {
        const RGBQUAD t = GetTransColor();
        result.SetTransIndex(result.GetNearestIndex(t));
    }
    result.SetClrImportant(clrimportant);
    TakeConverted(*this, result);
    return true;
}

bool Image::GrayScale()
{
    if (!m_dib)
        return false;
    if (IsGrayScale())
        return true;
    Image result;
    result.CopyInfo(*this);
    if (!result.Create(GetWidth(), GetHeight(), 8, GetType()))
        return Fail(result.GetLastError());
    result.SetGrayPalette();
    const uint32_t bpp = GetBpp();
    const uint32_t width = GetWidth();
    // For palette pictures the grey level is worked out once per colour and then looked up for
    // each pixel.
    std::array<uint8_t, 256> levels{};
    if (bpp <= 8)
        for (uint32_t i = 0; i < GetNumColors(); ++i)
            levels[i] = Gray(GetPalette()[i]);
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        const uint8_t* src = GetBits(y);
        uint8_t* dst = result.GetBits(y);
        // Stored pixels run blue, green, red, hence the descending offsets in the call to Gray.
        if (bpp == 24) {
            for (uint32_t x = 0; x < width; ++x)
                dst[x] = Gray(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        } else {
            for (uint32_t x = 0; x < width; ++x)
                dst[x] = levels[IndexAt(src, x, bpp)];
        }
    }
    if (m_info.backgroundIndex >= 0) {
        // In the grey palette an index equals its level, so the grey of the transparent colour
        // serves directly as the new index.
        const uint8_t level = Gray(GetTransColor());
        result.SetTransIndex(level);
    }
    // The per-entry alpha belonged to the replaced colours.
    result.AlphaPaletteEnable(false);
    TakeConverted(*this, result);
    return true;
}

bool Image::Negative()
{
    if (!m_dib)
        return false;
    const uint32_t width = GetWidth();
    // Here the stored bytes are the channel values themselves and can be inverted pixel by pixel,
    // which is what lets the selection limit the effect.
    if (GetBpp() == 24 || IsGrayScale()) {
        const uint32_t channels = GetBpp() == 24 ? 3 : 1;
        for (uint32_t y = 0; y < GetHeight(); ++y) {
            uint8_t* row = GetBits(y);
            // Without a selection the whole row is inverted as plain bytes; the loop ends at the
            // last pixel and does not touch the row's padding.
            if (!m_selection) {
                for (uint32_t i = 0; i < channels * width; ++i)
                    row[i] = static_cast<uint8_t>(255 - row[i]);
                continue;
            }
            for (uint32_t x = 0; x < width; ++x) {
                if (!SelectionIsInside(int32_t(x), int32_t(y)))
                    continue;
                for (uint32_t c = 0; c < channels; ++c)
                    row[channels * x + c] = static_cast<uint8_t>(255 - row[channels * x + c]);
            }
        }
        return true;
    }
    // Other palettes: the colours are inverted, the indexes stay.
    RGBQUAD* pal = GetPalette();
    // Pixels inside and outside a selection share these entries, so the selection plays no part
    // here. rgbReserved is left alone, which preserves any alpha held in the palette.
    for (uint32_t i = 0; i < GetNumColors(); ++i) {
        pal[i].rgbBlue = static_cast<uint8_t>(255 - pal[i].rgbBlue);
        pal[i].rgbGreen = static_cast<uint8_t>(255 - pal[i].rgbGreen);
        pal[i].rgbRed = static_cast<uint8_t>(255 - pal[i].rgbRed);
    }
    return true;
}

namespace {

// One neighbour of an error-diffusion kernel: its offset along the row and in
// rows after this one, and its share of the error (of the kernel's divisor).
struct Diffusion
{
    int dx;
    int dy;
    int share;
};

// Neighbours lie to the right in the same row or in a later row, so error reaches only pixels
// still to be decided. In each table below the shares add up to the divisor, and a new table
// should keep to both rules.
struct DiffusionKernel
{
    int divisor;
    std::vector<Diffusion> neighbours;
};

// The tables are built on the first call and live as long as the program, so the returned
// reference stays valid. Floyd-Steinberg is the default case.
const DiffusionKernel& DiffusionOf(int32_t method)
{
    static const DiffusionKernel kFloydSteinberg{16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
    static const DiffusionKernel kBurkes{32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4},
                                              {2, 1, 2}}};
    static const DiffusionKernel kStucki{42, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4},
                                              {2, 1, 2}, {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}};
    static const DiffusionKernel kJarvis{48, {{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5},
                                              {2, 1, 3}, {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
    static const DiffusionKernel kSierra{32, {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4},
                                              {2, 1, 2}, {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}};
    static const DiffusionKernel kStevensonArce{200, {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30},
                                                      {3, 1, 16}, {-2, 2, 12}, {0, 2, 26}, {2, 2, 12},
                                                      {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}}};
    switch (method) {
    case DitherBurkes: return kBurkes;
    case DitherStucki: return kStucki;
    case DitherJarvisJudiceNinke: return kJarvis;
    case DitherSierra: return kSierra;
    case DitherStevensonArce: return kStevensonArce;
    default: return kFloydSteinberg;
    }
}

// The recursive Bayer matrix of side n (a power of two), values 0 to n*n - 1.
std::vector<int> BayerMatrix(int n)
{
    std::vector<int> m{0};
    // Each pass doubles the side: the old matrix times 4 fills four quadrants with 0, 2, 3 and 1
    // added. From {0} comes 0 2 / 3 1, and the 4 by 4 matrix then begins 0 8 2 10.
    for (int side = 1; side < n; side *= 2) {
        std::vector<int> next(size_t(4 * side * side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int v = 4 * m[size_t(y * side + x)];
                next[size_t(y * 2 * side + x)] = v;
                next[size_t(y * 2 * side + x + side)] = v + 2;
                next[size_t((y + side) * 2 * side + x)] = v + 3;
                next[size_t((y + side) * 2 * side + x + side)] = v + 1;
            }
        m = std::move(next);
    }
    return m;
}

} // namespace

bool Image::Dither(int32_t method)
{
    if (!m_dib)
        return false;
    // The range test relies on the method constants being consecutive, with DitherFloydSteinberg
    // first and DitherBayer last.
    if (method < DitherFloydSteinberg || method > DitherBayer)
        return Fail("the dithering method is unknown");
    const uint32_t width = GetWidth(), height = GetHeight();
    const bool gray = IsGrayScale();
    // The grey levels, rows in stored order.
    std::vector<int32_t> levels(size_t(width) * height);
    // Working on a copy in 32-bit integers lets diffused error push a level below 0 or above 255
    // without wrapping, and leaves the picture itself untouched.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = GetBits(y);
        for (uint32_t x = 0; x < width; ++x)
            levels[size_t(y) * width + x] = gray ? row[x] : GetPixelGray(int32_t(x), int32_t(y));
    }
    std::vector<uint8_t> white(size_t(width) * height);
    if (method == DitherOrdered4 || method == DitherBayer) {
        // Ordered: each level against the matrix cell's threshold, spread
        // evenly over 0 to 255.
        const int n = method == DitherOrdered4 ? 4 : 8;
        const std::vector<int> matrix = BayerMatrix(n);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const int cell = matrix[size_t((y % uint32_t(n)) * uint32_t(n) + x % uint32_t(n))];
                // For n = 4 the thresholds run from 8 (cell 0) to 248 (cell 15), for n = 8 from 2
                // to 254. Level 0 is therefore black in every cell and 255 white.
                const int threshold = (2 * cell + 1) * 256 / (2 * n * n);
                white[size_t(y) * width + x] = levels[size_t(y) * width + x] >= threshold ? 1 : 0;
            }
    } else {
        const DiffusionKernel& kernel = DiffusionOf(method);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const int32_t value = levels[size_t(y) * width + x];
                const bool on = value >= 128;
                white[size_t(y) * width + x] = on ? 1 : 0;
                // A level of 100 turns black and passes on 100; a level of 200 turns white and
                // passes on -55. With Floyd-Steinberg the right neighbour gets 100 * 7 / 16 = 43
                // or -55 * 7 / 16 = -24.
                const int32_t error = value - (on ? 255 : 0);
                for (const Diffusion& d : kernel.neighbours) {
                    // Signed 64-bit positions let a step left of column 0 show up as negative
                    // instead of wrapping. No kernel has a negative dy, so ny needs only the upper
                    // test.
                    const int64_t nx = int64_t(x) + d.dx, ny = int64_t(y) + d.dy;
                    if (nx < 0 || nx >= int64_t(width) || ny >= int64_t(height))
                        continue;
                    levels[size_t(ny) * width + size_t(nx)] += error * d.share / kernel.divisor;
                }
            }
    }
    Image result;
    const auto above = [&](uint32_t x, uint32_t y) { return white[size_t(y) * width + x] != 0; };
    if (!MakeBilevel(*this, result, above))
        return Fail(result.GetLastError());
    TakeConverted(*this, result);
    return true;
}

// Only levels strictly above the limit become white, so 255 gives an all black picture. A 1-bit
// picture is returned unchanged.
bool Image::Threshold(uint8_t level)
{
    if (!m_dib)
        return false;
    if (GetBpp() == 1)
        return true;
    const bool gray = IsGrayScale();
    Image result;
    const uint32_t width = GetWidth();
    // Grey levels are the stored bytes, read a row at a time.
    const auto grayRow = [&](uint32_t y, uint8_t* bits) {
        const uint8_t* src = GetBits(y);
        for (uint32_t x = 0; x < width; ++x)
            SetWhite(bits, x, src[x] > level);
    };
    const auto above = [&](uint32_t x, uint32_t y) { return GetPixelGray(int32_t(x), int32_t(y)) > level; };
    // The two lambdas have different types, so the choice is made between two finished calls, of
    // which only one runs.
    if (!(gray ? MakeBilevelRows(*this, result, grayRow) : MakeBilevel(*this, result, above)))
        return Fail(result.GetLastError());
    TakeConverted(*this, result);
    return true;
}

bool Image::Threshold(const Image* pThresholdMask)
{
    // The mask supplies a separate limit for every pixel, hence the demand for equal dimensions. A
    // missing picture is reported with the same error.
    if (!m_dib || !pThresholdMask || !pThresholdMask->IsValid() || pThresholdMask->GetWidth() != GetWidth() ||
        pThresholdMask->GetHeight() != GetHeight())
        return Fail("the threshold mask does not match the image");
    if (GetBpp() == 1)
        return true;
    Image result;
    const auto above = [&](uint32_t x, uint32_t y) {
        // A pixel equal to its mask value stays black, as in the form with a single level.
        return ChannelValue(int32_t(x), int32_t(y)) > pThresholdMask->ChannelValue(int32_t(x), int32_t(y));
    };
    if (!MakeBilevel(*this, result, above))
        return Fail(result.GetLastError());
    TakeConverted(*this, result);
    return true;
}

} // namespace KyImaging
