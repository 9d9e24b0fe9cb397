// Tone members: per-level tables (histogram corrections, gamma, light, shifts,
// look-up tables), per-colour changes (colorize, solarize, saturation, colour
// space conversion, red-eye), the histogram and the mean. Each changes only the
// pixels inside the selection when there is one; a palette picture without a
// selection has its palette changed instead of its pixels.

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/FilterSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace KyImaging {

namespace {

using Table = std::array<uint8_t, 256>;
using Counts = std::array<uint64_t, 256>;

// Rounds halves away from zero and then limits the result, so 127.5 gives 128, -3 gives 0 and 300
// gives 255. Table formulas can therefore overshoot at both ends.
uint8_t Round255(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

Table Identity()
{
    Table t;
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = uint8_t(i);
    return t;
}

// The pointer test settles the usual case, one table passed for all three channels, without
// comparing bytes.
bool SameTable(const uint8_t* a, const uint8_t* b) { return a == b || std::memcmp(a, b, 256) == 0; }

// Every pixel the member may change (selected), visited with its colour.
template <class Visit>
void ForEachSelected(const Image& image, Visit visit)
{
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        // A null row means there is no selection, and then all pixels are visited.
        const uint8_t* selected = SelectionRow(image, y);
        for (uint32_t x = 0; x < image.GetWidth(); ++x)
            if (!selected || selected[x])
                visit(x, y);
    }
}

// Applies a change of colour to the pixels inside the selection; a grey
// picture stays grey when keepsGray says the change maps grey to grey.
template <class Change>
bool ApplyColors(Image& image, bool keepsGray, Change change)
{
    if (!image.IsValid())
        return false;
    // Changing the palette recolours all pixels that use an entry. With a selection that would
    // reach pixels outside it, so such pictures go on to the 24-bit path.
    if (image.IsIndexed() && !image.IsGrayScale() && !image.SelectionIsValid()) {
        RGBQUAD* pal = image.GetPalette();
        for (uint32_t i = 0; i < image.GetNumColors(); ++i) {
            RGBQUAD c = pal[i];
            change(c);
            // The alpha in rgbReserved is taken from the old entry, so a change is free to
            // overwrite that member of its argument.
            pal[i] = RGBQUAD{c.rgbBlue, c.rgbGreen, c.rgbRed, pal[i].rgbReserved};
        }
        return true;
    }
    // A grey picture stays as it is if the change keeps grey; otherwise anything below 24 bits is
    // widened first. A tint, for example, has no place in a single grey byte.
    if (!(image.IsGrayScale() && keepsGray) && image.GetBpp() != 24 && !image.IncreaseBpp(24))
        return false;
    // After the step above, a depth of 8 means a grey picture whose bytes are the levels
    // themselves.
    const bool gray = image.GetBpp() == 8;
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* row = image.GetBits(y);
        const uint8_t* selected = SelectionRow(image, y);
        for (uint32_t x = 0; x < image.GetWidth(); ++x) {
            if (selected && !selected[x])
                continue;
            if (gray) {
                // The change sees a grey level as a colour with three equal channels, so one
                // function serves grey and coloured pictures; GrayOf folds the answer back into
                // one byte.
                RGBQUAD c{row[x], row[x], row[x], 0};
                change(c);
                row[x] = GrayOf(c.rgbRed, c.rgbGreen, c.rgbBlue);
            } else {
                uint8_t* p = row + 3 * size_t(x);
                RGBQUAD c{p[0], p[1], p[2], 0};
                change(c);
                p[0] = c.rgbBlue;
                p[1] = c.rgbGreen;
                p[2] = c.rgbRed;
            }
        }
    }
    return true;
}

// Applies a table to each channel of the pixels inside the selection.
bool ApplyTables(Image& image, const uint8_t* red, const uint8_t* green, const uint8_t* blue)
{
    // Equal tables turn equal channels into equal channels, so grey stays grey. Different tables
    // can colour a grey picture, which then has to become 24-bit.
    const bool same = SameTable(red, green) && SameTable(green, blue);
    return ApplyColors(image, same, [&](RGBQUAD& c) {
        c.rgbRed = red[c.rgbRed];
        c.rgbGreen = green[c.rgbGreen];
        c.rgbBlue = blue[c.rgbBlue];
    });
}

bool ApplyTable(Image& image, const Table& table) { return ApplyTables(image, table.data(), table.data(), table.data()); }

// Histograms of the selected pixels: red, green, blue and luminance.
struct Histograms
{
    // Each of the four arrays sums to total, the number of pixels visited.
    Counts red{}, green{}, blue{}, gray{};
    uint64_t total = 0;
};

Histograms CountLevels(const Image& image)
{
    Histograms h;
    const bool grayImage = image.IsGrayScale();
    ForEachSelected(image, [&](uint32_t x, uint32_t y) {
        if (grayImage) {
            // In a grey picture the byte is the level, so the palette lookup and the luminance
            // formula are skipped.
            const uint8_t v = image.GetBits(y)[x];
            ++h.red[v];
            ++h.green[v];
            ++h.blue[v];
            ++h.gray[v];
        } else {
            const RGBQUAD c = image.GetPixelColor(int32_t(x), int32_t(y), false);
            ++h.red[c.rgbRed];
            ++h.green[c.rgbGreen];
            ++h.blue[c.rgbBlue];
            ++h.gray[GrayOf(c.rgbRed, c.rgbGreen, c.rgbBlue)];
        }
        ++h.total;
    });
    return h;
}

// The levels left at each end after letting go of cut pixels there.
void RangeOf(const Counts& counts, uint64_t total, double share, int& lo, int& hi)
{
    // The number of pixels that may be given up at each end. With 1000 pixels and a share of 0.01
    // it is 10: if levels 0, 1 and 2 hold 4, 5 and 8 pixels, levels 0 and 1 go (9 in all) and lo
    // stops at 2, as 17 would exceed the cut.
    const double cut = share * double(total);
    double seen = 0;
    lo = 0;
    while (lo < 255 && seen + double(counts[size_t(lo)]) <= cut) {
        seen += double(counts[size_t(lo)]);
        ++lo;
    }
    // The upper end gets the full allowance again; it is not shared with the lower one.
    seen = 0;
    hi = 255;
    while (hi > 0 && seen + double(counts[size_t(hi)]) <= cut) {
        seen += double(counts[size_t(hi)]);
        --hi;
    }
    // Nothing cut: the lowest and highest levels present.
    while (lo < 255 && counts[size_t(lo)] == 0)
        ++lo;
    while (hi > 0 && counts[size_t(hi)] == 0)
        --hi;
}

// Maps lo to 0 and hi to 255 in a straight line, with levels beyond them limited to those ends.
// For lo = 50 and hi = 200, level 125 becomes 75 * 255 / 150 = 127.5, rounded to 128.
Table StretchTable(int lo, int hi)
{
    Table t = Identity();
    // A single level offers no range to stretch and would divide by zero, so the table leaves
    // everything unchanged.
    if (hi <= lo)
        return t;
    for (int v = 0; v < 256; ++v)
        t[size_t(v)] = Round255(double(v - lo) * 255.0 / double(hi - lo));
    return t;
}

// The luminance (Y of YUV) histogram of the selected pixels.
Counts LuminanceCounts(const Image& image, uint64_t& total)
{
    Counts counts{};
    total = 0;
    const bool grayImage = image.IsGrayScale();
    ForEachSelected(image, [&](uint32_t x, uint32_t y) {
        // RGBtoYUV returns Y in rgbRed and the chroma in the other two members; ApplyLuminance
        // relies on the same layout.
        const uint8_t v = grayImage ? image.GetBits(y)[x]
                                    : Image::RGBtoYUV(image.GetPixelColor(int32_t(x), int32_t(y), false)).rgbRed;
        ++counts[v];
        ++total;
    });
    return counts;
}

// Applies a table to the luminance, keeping the chroma.
bool ApplyLuminance(Image& image, const Table& table)
{
    // Passing true keeps grey pictures at 8 bits, as a change of luminance alone adds no colour.
    return ApplyColors(image, true, [&](RGBQUAD& c) {
        RGBQUAD yuv = Image::RGBtoYUV(c);
        yuv.rgbRed = table[yuv.rgbRed];
        c = Image::YUVtoRGB(yuv);
    });
}

// The highest channel level among the selected pixels.
int HighestLevel(const Image& image)
{
    // A level counts if one of the three channels reaches it. The answer 0 covers both an
    // all-black picture and an empty selection.
    const Histograms h = CountLevels(image);
    for (int v = 255; v > 0; --v)
        if (h.red[size_t(v)] || h.green[size_t(v)] || h.blue[size_t(v)])
            return v;
    return 0;
}

// Conversions into and out of the colour spaces of Combine.
using Conversion = RGBQUAD (*)(RGBQUAD);
// Lets RGB be handled like the other spaces, so ConvertColorSpace and Histogram need no special
// case for it.
RGBQUAD Same(RGBQUAD c) { return c; }
// Null marks an unknown space; callers must test for it before calling through the pointer.
Conversion ToRgb(int32_t space)
{
    switch (space) {
    case SpaceRgb: return Same;
    case SpaceHsl: return Image::HSLtoRGB;
    case SpaceYuv: return Image::YUVtoRGB;
    case SpaceYiq: return Image::YIQtoRGB;
    case SpaceXyz: return Image::XYZtoRGB;
    default: return nullptr;
    }
}
Conversion FromRgb(int32_t space)
{
    switch (space) {
    case SpaceRgb: return Same;
    case SpaceHsl: return Image::RGBtoHSL;
    case SpaceYuv: return Image::RGBtoYUV;
    case SpaceYiq: return Image::RGBtoYIQ;
    case SpaceXyz: return Image::RGBtoXYZ;
    default: return nullptr;
    }
}

} // namespace

// Stretches the levels to the full range, ignoring a share of the pixels at each end so that a few
// outliers do not decide the result. The methods differ in where the range comes from: 0 uses the
// luminance, 1 the three channels pooled, 2 each channel by itself.
bool Image::HistogramStretch(int32_t method, double threshold)
{
    if (!m_dib)
        return false;
    // Below one half the two cuts together hold fewer than all pixels, so lo cannot pass hi in
    // RangeOf.
    if (method < 0 || method > 2 || !std::isfinite(threshold) || threshold < 0 || threshold >= 0.5)
        return Fail("the stretch method or threshold is invalid");
    const Histograms h = CountLevels(*this);
    // Nothing is selected, so there is nothing to change; this counts as success.
    if (h.total == 0)
        return true;
    if (method == 0) {
        int lo, hi;
        RangeOf(h.gray, h.total, threshold, lo, hi);
        // One table for all channels keeps grey pixels grey.
        return ApplyTable(*this, StretchTable(lo, hi));
    }
    if (method == 1) {
        Counts all{};
        for (size_t v = 0; v < 256; ++v)
            all[v] = h.red[v] + h.green[v] + h.blue[v];
        int lo, hi;
        // Each pixel was counted three times, once per channel, so the total is tripled to keep
        // the threshold a share of what was counted.
        RangeOf(all, 3 * h.total, threshold, lo, hi);
        return ApplyTable(*this, StretchTable(lo, hi));
    }
    // Separate ranges give separate tables, which can shift the balance between the colours. This
    // is the method that may turn a grey picture into a 24-bit one, if its tables differ.
    int lo, hi;
    RangeOf(h.red, h.total, threshold, lo, hi);
    const Table red = StretchTable(lo, hi);
    RangeOf(h.green, h.total, threshold, lo, hi);
    const Table green = StretchTable(lo, hi);
    RangeOf(h.blue, h.total, threshold, lo, hi);
    const Table blue = StretchTable(lo, hi);
    return ApplyTables(*this, red.data(), green.data(), blue.data());
}

bool Image::HistogramEqualize()
{
    if (!m_dib)
        return false;
    uint64_t total = 0;
    const Counts counts = LuminanceCounts(*this, total);
    uint64_t cumulative = 0, first = 0;
    // Finds the count of the lowest level present. Subtracting it below makes that level 0 instead
    // of a value that depends on how many pixels it has.
    for (uint64_t c : counts)
        if (c) {
            first = c;
            break;
        }
    // True when all pixels share one level, and also when none are selected, as both numbers are
    // then 0. The table would divide by zero in either case.
    if (total == first)
        return true;
    Table table{};
    for (size_t v = 0; v < 256; ++v) {
        cumulative += counts[v];
        // Say levels 10, 20 and 30 hold 2, 3 and 5 pixels. Then first is 2 and the divisor 8:
        // level 10 becomes 0, level 20 becomes 3 * 255 / 8 = 96 and level 30 becomes 255.
        table[v] = cumulative <= first ? 0 : Round255(double(cumulative - first) * 255.0 / double(total - first));
    }
    return ApplyLuminance(*this, table);
}

bool Image::HistogramNormalize()
{
    if (!m_dib)
        return false;
    uint64_t total = 0;
    const Counts counts = LuminanceCounts(*this, total);
    if (total == 0)
        return true;
    int lo, hi;
    // A share of 0 lets no pixel go, so lo and hi are the lowest and highest luminance in use.
    RangeOf(counts, total, 0, lo, hi);
    if (hi <= lo)
        return true;
    return ApplyLuminance(*this, StretchTable(lo, hi));
}

namespace {

// Levels through a rising curve (0 to 1 over 0 to 1) scaled so that the
// highest level present becomes 255.
template <class Curve>
bool ApplyCurveToHighest(Image& image, Curve curve)
{
    const int high = HighestLevel(image);
    // Black or an empty selection: both curves divide by a value that is 0 here.
    if (high == 0)
        return true;
    Table table{};
    // Levels above high do not occur in the counted pixels; limiting v keeps the curve within 0 to
    // 1 for them too.
    for (int v = 0; v < 256; ++v)
        table[size_t(v)] = Round255(255.0 * curve(std::min(v, high), high));
    return ApplyTable(image, table);
}

} // namespace

bool Image::HistogramRoot()
{
    if (!m_dib)
        return false;
    // Lifts the dark levels most: with a highest level of 100, level 25 gives sqrt(0.25) = 0.5 and
    // becomes 128.
    return ApplyCurveToHighest(*this, [](int v, int high) { return std::sqrt(double(v) / high); });
}

bool Image::HistogramLog()
{
    if (!m_dib)
        return false;
    // log1p(v) is log(1 + v), so level 0 gives 0 instead of minus infinity.
    return ApplyCurveToHighest(*this, [](int v, int high) { return std::log1p(v) / std::log1p(high); });
}

// Counts the selected pixels into arrays of 256 entries supplied by the caller; null arrays are
// skipped. Returns the largest single count over the arrays given, which suits scaling a chart, or
// 0 on failure.
int32_t Image::Histogram(int32_t* red, int32_t* green, int32_t* blue, int32_t* gray, int32_t colorspace) const
{
    // Cleared before the checks, so the arrays hold zeros and not old counts when the call fails.
    for (int32_t* h : {red, green, blue, gray})
        if (h)
            std::fill(h, h + 256, 0);
    const Conversion convert = FromRgb(colorspace);
    if (!m_dib || !convert)
        return 0;
    ForEachSelected(*this, [&](uint32_t x, uint32_t y) {
        const RGBQUAD c = GetPixelColor(int32_t(x), int32_t(y), false);
        // The three channel arrays count the converted values, whereas gray is taken from the
        // unconverted colour.
        const RGBQUAD s = convert(c);
        if (red)
            ++red[s.rgbRed];
        if (green)
            ++green[s.rgbGreen];
        if (blue)
            ++blue[s.rgbBlue];
        if (gray)
            ++gray[GrayOf(c.rgbRed, c.rgbGreen, c.rgbBlue)];
    });
    int32_t most = 0;
    for (const int32_t* h : {red, green, blue, gray})
        if (h)
            most = std::max(most, *std::max_element(h, h + 256));
    return most;
}

bool Image::Gamma(float gamma) { return GammaRGB(gamma, gamma, gamma); }

bool Image::GammaRGB(float gammaR, float gammaG, float gammaB)
{
    if (!m_dib)
        return false;
    // All three tables are finished before a pixel is touched, so an invalid gamma for blue cannot
    // leave red and green already changed. With gamma 2, level 64 becomes 255 * sqrt(64 / 255),
    // which rounds to 128.
    Table tables[3];
    const float gammas[3] = {gammaR, gammaG, gammaB};
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(gammas[k]) || gammas[k] <= 0)
            return Fail("the gamma must be a positive number");
        // Levels go to (v / 255) ^ (1 / gamma): a gamma above 1 lightens.
        for (int v = 0; v < 256; ++v)
            tables[k][size_t(v)] = Round255(255.0 * std::pow(v / 255.0, 1.0 / gammas[k]));
    }
    return ApplyTables(*this, tables[0].data(), tables[1].data(), tables[2].data());
}

bool Image::ShiftRGB(int32_t r, int32_t g, int32_t b)
{
    if (!m_dib)
        return false;
    Table tables[3];
    const int32_t shifts[3] = {r, g, b};
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v)
            tables[k][size_t(v)] = uint8_t(std::clamp<int64_t>(int64_t(v) + shifts[k], 0, 255));
    return ApplyTables(*this, tables[0].data(), tables[1].data(), tables[2].data());
}

bool Image::Light(int32_t brightness, int32_t contrast)
{
    if (!m_dib)
        return false;
    // Contrast stops at -100, where the scale is 0 and all levels fall on 128 + brightness; a
    // lower value would invert the picture.
    brightness = std::clamp(brightness, -255, 255);
    contrast = std::clamp(contrast, -100, 100);
    // Contrast scales the distance from the middle level, in percent.
    const double scale = (100.0 + contrast) / 100.0;
    Table table{};
    for (int v = 0; v < 256; ++v)
        table[size_t(v)] = Round255((v - 128) * scale + 128 + brightness);
    return ApplyTable(*this, table);
}

bool Image::Lut(const uint8_t* pLut)
{
    if (!m_dib)
        return false;
    if (!pLut)
        return Fail("the table is missing");
    // The table must hold 256 bytes, as pixel levels index it directly.
    return ApplyTables(*this, pLut, pLut, pLut);
}

bool Image::Lut(const uint8_t* pLutR, const uint8_t* pLutG, const uint8_t* pLutB, const uint8_t* pLutA)
{
    if (!m_dib)
        return false;
    if (!pLutR || !pLutG || !pLutB)
        return Fail("the table is missing");
    if (!ApplyTables(*this, pLutR, pLutG, pLutB))
        return false;
    // The alpha table is optional and has no effect without an alpha plane. Alpha is changed per
    // pixel even where the colours were changed through the palette.
    if (pLutA && m_alpha)
        ForEachSelected(*this, [&](uint32_t x, uint32_t y) {
            uint8_t& a = m_alpha[size_t(y) * GetWidth() + x];
            a = pLutA[a];
        });
    return true;
}

bool Image::Threshold2(uint8_t level, bool bDirection, RGBQUAD nBkgndColor, bool bSetAlpha)
{
    if (!m_dib)
        return false;
    if (bSetAlpha && !AlphaCreate())
        return Fail("not enough memory for the alpha plane");
    const bool gray = IsGrayScale();
    ForEachSelected(*this, [&](uint32_t x, uint32_t y) {
        const uint8_t v = gray ? GetBits(y)[x] : GetPixelGray(int32_t(x), int32_t(y));
        // Both comparisons are strict, so a pixel exactly at the level is kept in either
        // direction.
        if (bDirection ? v > level : v < level)
            SetPixelColor(int32_t(x), int32_t(y), nBkgndColor, bSetAlpha);
    });
    return true;
}

// Gives the pixels one hue and saturation but keeps their own lightness, then mixes the tint with
// the original colour.
bool Image::Colorize(uint8_t hue, uint8_t sat, float blend)
{
    if (!m_dib)
        return false;
    if (!std::isfinite(blend))
        return Fail("the blend is not a number");
    const double share = std::clamp(double(blend), 0.0, 1.0);
    return ApplyColors(*this, false, [&](RGBQUAD& c) {
        RGBQUAD hsl = RGBtoHSL(c);
        hsl.rgbRed = hue;
        hsl.rgbGreen = sat;
        const RGBQUAD tinted = HSLtoRGB(hsl);
        // With a share of 0.25, a channel of 100 and a tint of 200 give 75 + 50 = 125.
        c.rgbRed = Round255(c.rgbRed * (1 - share) + tinted.rgbRed * share);
        c.rgbGreen = Round255(c.rgbGreen * (1 - share) + tinted.rgbGreen * share);
        c.rgbBlue = Round255(c.rgbBlue * (1 - share) + tinted.rgbBlue * share);
    });
}

bool Image::Solarize(uint8_t level, bool bLinkedChannels)
{
    if (!m_dib)
        return false;
    if (!bLinkedChannels) {
        Table table = Identity();
        // Levels above the threshold are inverted, each channel by itself: for level 127, 128
        // becomes 127 and 255 becomes 0. The counter is an int, so a level of 255 ends the loop at
        // once instead of wrapping to 0.
        for (int v = level + 1; v < 256; ++v)
            table[size_t(v)] = uint8_t(255 - v);
        return ApplyTable(*this, table);
    }
    // Linked: a pixel brighter than the level is inverted whole.
    return ApplyColors(*this, true, [level](RGBQUAD& c) {
        // Once the luminance passes the level, all three channels are inverted, including those
        // that are dark themselves.
        if (GrayOf(c.rgbRed, c.rgbGreen, c.rgbBlue) > level)
            c = RGBQUAD{uint8_t(255 - c.rgbBlue), uint8_t(255 - c.rgbGreen), uint8_t(255 - c.rgbRed), 0};
    });
}

bool Image::Saturate(const int32_t saturation, const int32_t colorspace)
{
    if (!m_dib)
        return false;
    if (colorspace == SpaceHsl) {
        // Greys have no hue to saturate and stay grey.
        return ApplyColors(*this, true, [saturation](RGBQUAD& c) {
            RGBQUAD hsl = RGBtoHSL(c);
            if (hsl.rgbGreen == 0)
                return;
            // The saturation is an amount added in this space, not a percentage as in the YUV
            // branch below. The 64-bit sum keeps extreme values from overflowing.
            hsl.rgbGreen = uint8_t(std::clamp<int64_t>(int64_t(hsl.rgbGreen) + saturation, 0, 255));
            c = HSLtoRGB(hsl);
        });
    }
    if (colorspace == SpaceYuv) {
        // The chroma scaled by 100 + saturation percent.
        const double scale = std::max(0.0, (100.0 + saturation) / 100.0);
        return ApplyColors(*this, true, [scale](RGBQUAD& c) {
            RGBQUAD yuv = RGBtoYUV(c);
            // Chroma is stored around 128, the value for no colour, so the distance from it is
            // scaled. A saturation of -100 gives scale 0 and a grey pixel; the floor at 0 keeps
            // lower values from flipping colours to their opposites.
            yuv.rgbGreen = Round255(128 + (yuv.rgbGreen - 128.0) * scale);
            yuv.rgbBlue = Round255(128 + (yuv.rgbBlue - 128.0) * scale);
            c = YUVtoRGB(yuv);
        });
    }
    return Fail("the colour space of the saturation is unknown");
}

bool Image::ConvertColorSpace(const int32_t dstColorSpace, const int32_t srcColorSpace)
{
    if (!m_dib)
        return false;
    const Conversion toRgb = ToRgb(srcColorSpace);
    const Conversion fromRgb = FromRgb(dstColorSpace);
    // Both spaces are checked before the shortcut below, so an unknown space fails even if it is
    // given twice.
    if (!toRgb || !fromRgb)
        return Fail("the colour space is unknown");
    if (dstColorSpace == srcColorSpace)
        return true;
    // Goes through RGB as the common middle step. The converted values need three separate
    // channels even for grey, hence false and a 24-bit result.
    return ApplyColors(*this, false, [&](RGBQUAD& c) { c = fromRgb(toRgb(c)); });
}

bool Image::RedEyeRemove(float strength)
{
    if (!m_dib)
        return false;
    if (!std::isfinite(strength))
        return Fail("the strength is not a number");
    const double share = std::clamp(double(strength), 0.0, 1.0);
    // A pixel whose red stands well above the mean of green and blue loses
    // that share of the excess.
    return ApplyColors(*this, true, [share](RGBQUAD& c) {
        const double rest = (c.rgbGreen + c.rgbBlue) / 2.0;
        // Red must exceed one and a half times the mean of the others and also 40, which leaves
        // near-black pixels alone. Red 200, green 60 and blue 40 give a rest of 50; with strength
        // 0.5, red drops to 200 - 0.5 * 150 = 125. Grey pixels fail the test, so passing true
        // above is sound.
        if (c.rgbRed > 1.5 * rest && c.rgbRed > 40)
            c.rgbRed = Round255(c.rgbRed - share * (c.rgbRed - rest));
    });
}

// Averages the grey level over the selected pixels, or over the whole picture when there is no
// selection.
float Image::Mean() const
{
    if (!m_dib)
        return 0;
    const bool gray = IsGrayScale();
    double sum = 0;
    uint64_t count = 0;
    ForEachSelected(*this, [&](uint32_t x, uint32_t y) {
        sum += gray ? GetBits(y)[x] : GetPixelGray(int32_t(x), int32_t(y));
        ++count;
    });
    // An empty selection gives 0 instead of a division by zero, so 0 does not by itself mean a
    // black picture.
    return count ? float(sum / double(count)) : 0.0f;
}

} // namespace KyImaging
