// Filters over a pixel's neighbourhood: rank filters (median, erode, dilate,
// edge), contour, jitter, noise, repair, sharpening and the selective blurs,
// flood fill, tracing and the adaptive threshold. Heavy kernels run through
// OpenCV on headers over the image's rows into a store of the same size, which
// then takes the place of the pixels (inside the selection only, when there is
// one). Edge pixels repeat beyond the picture.

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/FilterSupport.h"
#include "Platform/Imaging/Sampling.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace KyImaging {

namespace {

// The largest window side of the rank filters.
constexpr int32_t kMaxKernelSide = 255;

// Sharpening and the colour arithmetic can leave the byte range, so the value is clamped before it
// is narrowed.
uint8_t Round255(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

// Callers ask after PrepareForFilter has run and rely on the picture then being 24-bit or one byte
// per pixel; any depth other than 24 counts as one channel.
int Channels(const Image& image) { return image.GetBpp() == 24 ? 3 : 1; }

// A rank over a k x k window whose rows and columns run from -k/2 to
// k - 1 - k/2 around the pixel (stored rows; OpenCV's anchor), for even sides,
// which OpenCV's median does not take: a sliding histogram per row.
void EvenMedian(const cv::Mat& src, cv::Mat& dst, int k)
{
    const int width = src.cols, height = src.rows, channels = src.channels();
    // For k = 4 the window covers the offsets -2 to 1.
    const int before = k / 2, after = k - 1 - k / 2;
    // The rank counts from zero. For k = 2 it is 1, so of 10, 20, 30 and 40 the result is 20.
    const int rank = (k * k - 1) / 2; // the lower middle of k * k values
    std::vector<const uint8_t*> rows(static_cast<size_t>(k));
    for (int y = 0; y < height; ++y) {
        // Rows above and below the picture point to its first and last row, which repeats the
        // edge.
        for (int j = 0; j < k; ++j)
            rows[size_t(j)] = src.ptr<uint8_t>(std::clamp(y - before + j, 0, height - 1));
        uint8_t* out = dst.ptr<uint8_t>(y);
        for (int c = 0; c < channels; ++c) {
            std::array<int, 256> histogram{};
            // Adds or removes the k values of one window column for channel c. Columns beyond the
            // edge are clamped the same way when they enter and when they leave, so the counts
            // stay balanced and never turn negative.
            auto column = [&](int x, int delta) {
                const int sx = std::clamp(x, 0, width - 1);
                for (int j = 0; j < k; ++j)
                    histogram[rows[size_t(j)][sx * channels + c]] += delta;
            };
            for (int x = -before; x <= after; ++x)
                column(x, 1);
            for (int x = 0; x < width; ++x) {
                int seen = 0, level = 0;
                // Walks up the levels until the count passes the rank. The histogram holds k * k
                // values, more than the rank, so the walk ends within the 256 levels.
                while (seen + histogram[size_t(level)] <= rank)
                    seen += histogram[size_t(level++)];
                out[x * channels + c] = uint8_t(level);
                // Slides the window one pixel to the right: the leftmost column leaves and the
                // next one enters, so a step costs 2k updates instead of k * k.
                column(x - before, -1);
                column(x + after + 1, 1);
            }
        }
    }
}

// Gradient is the maximum of the window less its minimum, which is 0 in flat areas and high at
// edges.
enum class Rank { Median, Minimum, Maximum, Gradient };

// Shared body of Median, Erode, Dilate and Edge. The result is built in a separate store and
// reaches the image only through CommitFiltered, so a failure in OpenCV leaves the pixels
// unfiltered.
bool RankFilter(Image& image, int32_t k, Rank rank)
{
    if (!image.IsValid())
        return false;
    if (k < 1 || k > kMaxKernelSide) {
        image.SetLastError("the kernel size is invalid");
        return false;
    }
    // The median, minimum and maximum of a single pixel are that pixel, so there is nothing to do.
    // The gradient of a single pixel is 0 and still has to be written.
    if (k == 1 && rank != Rank::Gradient)
        return true;
    if (!PrepareForFilter(image))
        return false;
    Image filtered;
    if (!CreateLike(image, filtered)) {
        // filtered is local, so its error text is handed to the image before it goes out of scope.
        image.SetLastError(filtered.GetLastError());
        return false;
    }
    try {
        const cv::Mat src = PixelMat(image);
        // dst is a header over the rows of filtered. OpenCV keeps a destination that already has
        // the right size and type, so the result lands in filtered without another copy.
        cv::Mat dst = PixelMat(filtered);
        const cv::Mat window = cv::Mat::ones(k, k, CV_8U);
        switch (rank) {
        case Rank::Median:
            // cv::medianBlur takes odd sides only.
            if (k % 2)
                cv::medianBlur(src, dst, k);
            else
                EvenMedian(src, dst, k);
            break;
        case Rank::Minimum: cv::erode(src, dst, window); break;
        case Rank::Maximum: cv::dilate(src, dst, window); break;
        case Rank::Gradient: cv::morphologyEx(src, dst, cv::MORPH_GRADIENT, window); break;
        }
    } catch (const cv::Exception&) {
        image.SetLastError("not enough memory to filter the image");
        return false;
    }
    CommitFiltered(image, filtered);
    return true;
}

// A filtered copy to work on and the same picture as it was.
bool StartFilter(Image& image, Image& filtered)
{
    // The filters that use this read from image and write to filtered, so no result depends on
    // pixels that were already changed.
    if (!image.IsValid() || !PrepareForFilter(image))
        return false;
    filtered.Copy(image, true, false, false);
    if (!filtered.IsValid()) {
        image.SetLastError("not enough memory to filter the image");
        return false;
    }
    return true;
}

// Seeded afresh on each call, so Jitter and Noise give a different result every time they run.
std::mt19937 Generator()
{
    std::random_device device;
    return std::mt19937(device());
}

} // namespace

bool Image::Median(int32_t Ksize) { return RankFilter(*this, Ksize, Rank::Median); }
bool Image::Erode(int32_t Ksize) { return RankFilter(*this, Ksize, Rank::Minimum); }
bool Image::Dilate(int32_t Ksize) { return RankFilter(*this, Ksize, Rank::Maximum); }
bool Image::Edge(int32_t Ksize) { return RankFilter(*this, Ksize, Rank::Gradient); }

bool Image::Contour()
{
    Image filtered;
    if (!StartFilter(*this, filtered))
        return false;
    // Dark lines on white where a pixel differs from the mean of its eight
    // neighbours: 255 - |8 p - their sum|.
    try {
        // The weights sum to 0, so a flat area responds with 0 and turns white. A pixel of 100
        // among neighbours of 90 gives 800 - 720 = 80, which is drawn as 175.
        const cv::Mat laplace = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1);
        cv::Mat response;
        // The response runs from -2040 to 2040, which needs a signed 16-bit type; in bytes the
        // negative half would be lost.
        cv::filter2D(PixelMat(*this), response, CV_16S, laplace, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::Mat magnitude = PixelMat(filtered);
        // Takes the absolute value and saturates it at 255, so strong differences become fully
        // black once inverted.
        cv::convertScaleAbs(response, magnitude);
        cv::bitwise_not(magnitude, magnitude);
    } catch (const cv::Exception&) {
        return Fail("not enough memory to filter the image");
    }
    CommitFiltered(*this, filtered);
    return true;
}

bool Image::Jitter(int32_t radius)
{
    if (!m_dib)
        return false;
    if (radius < 0 || radius > INT32_MAX / 2)
        return Fail("the radius must not be negative");
    if (radius == 0)
        return true;
    Image filtered;
    if (!StartFilter(*this, filtered))
        return false;
    // Each pixel takes a pixel chosen at random within the radius.
    std::mt19937 random = Generator();
    // The two axes are drawn independently, so the source lies in a square of side 2 * radius + 1,
    // not in a circle.
    std::uniform_int_distribution<int32_t> offset(-radius, radius);
    const int32_t width = int32_t(GetWidth()), height = int32_t(GetHeight());
    const size_t bytes = size_t(Channels(*this));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = filtered.GetBits(uint32_t(y));
        for (int32_t x = 0; x < width; ++x) {
            // The sum is taken in 64 bits before clamping, as a large radius could overflow 32.
            // Positions beyond the border fall on the edge pixels, which are therefore picked more
            // often near the border.
            const int64_t sx = std::clamp<int64_t>(int64_t(x) + offset(random), 0, width - 1);
            const int64_t sy = std::clamp<int64_t>(int64_t(y) + offset(random), 0, height - 1);
            // The whole pixel is copied at once, so its channels stay together and no new colours
            // appear.
            std::memcpy(out + size_t(x) * bytes, GetBits(uint32_t(sy)) + size_t(sx) * bytes, bytes);
        }
    }
    CommitFiltered(*this, filtered);
    return true;
}

bool Image::Noise(int32_t level)
{
    if (!m_dib)
        return false;
    if (level <= 0)
        return true;
    // An offset beyond 255 either way could do no more than saturate the byte.
    level = std::min(level, 255);
    if (!PrepareForFilter(*this))
        return false;
    // One random offset from -level/2 to level/2 for all channels of a pixel.
    std::mt19937 random = Generator();
    // For an odd level the spare step goes upwards: level 5 gives offsets from -2 to 3.
    std::uniform_int_distribution<int> offset(-level / 2, level - level / 2);
    const int channels = Channels(*this);
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        uint8_t* row = GetBits(y);
        // The noise is added in place, since a pixel depends on no other. The selection is
        // therefore tested here and not left to CommitFiltered.
        const uint8_t* selected = SelectionRow(*this, y);
        for (uint32_t x = 0; x < GetWidth(); ++x) {
            const int n = offset(random);
            if (selected && !selected[x])
                continue;
            for (int c = 0; c < channels; ++c) {
                uint8_t& v = row[size_t(x) * channels + c];
                v = uint8_t(std::clamp(int(v) + n, 0, 255));
            }
        }
    }
    return true;
}

// Runs niterations steps of curvature flow on each channel, in the chosen colour space, and
// converts back at the end. radius is the size of a step, above 0 and up to 1, and not a distance
// in pixels.
bool Image::Repair(float radius, int32_t niterations, int32_t colorspace)
{
    if (!m_dib)
        return false;
    if (!std::isfinite(radius) || radius <= 0 || radius > 1 || niterations < 0 || colorspace < SpaceRgb ||
        colorspace > SpaceXyz)
        return Fail("the repair step, iterations or colour space is invalid");
    if (niterations == 0)
        return true;
    Image filtered;
    if (!StartFilter(*this, filtered))
        return false;
    // Both stay null for RGB, in which case the channel values are used as they are.
    RGBQUAD (*into)(RGBQUAD) = nullptr;
    RGBQUAD (*back)(RGBQUAD) = nullptr;
    switch (colorspace) {
    case SpaceHsl: into = RGBtoHSL, back = HSLtoRGB; break;
    case SpaceYuv: into = RGBtoYUV, back = YUVtoRGB; break;
    case SpaceYiq: into = RGBtoYIQ, back = YIQtoRGB; break;
    case SpaceXyz: into = RGBtoXYZ, back = XYZtoRGB; break;
    default: break;
    }
    const int32_t width = int32_t(GetWidth()), height = int32_t(GetHeight());
    const int channels = Channels(*this);
    // Each channel as a plane of floats in the colour space.
    std::vector<std::vector<float>> planes(size_t(channels), std::vector<float>(size_t(width) * size_t(height)));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = GetBits(uint32_t(y));
        for (int32_t x = 0; x < width; ++x) {
            RGBQUAD c = channels == 3 ? RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0}
                                      : RGBQUAD{row[x], row[x], row[x], 0};
            if (into && channels == 3)
                c = into(c);
            // After a conversion the three fields hold the components of the colour space. They
            // are unpacked here and packed again below in the same order, which back relies on.
            const uint8_t values[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
            for (int k = 0; k < channels; ++k)
                planes[size_t(k)][size_t(y) * width + x] = values[k];
        }
    }
    // Curvature flow: each level line moves by its curvature, which smooths
    // noise and scratches while edges stay.
    std::vector<float> next(size_t(width) * size_t(height));
    for (auto& plane : planes) {
        // Each round reads plane and writes next, and the two are swapped afterwards. Writing into
        // plane directly would mix old and new neighbours.
        for (int32_t round = 0; round < niterations; ++round) {
            auto at = [&](int32_t x, int32_t y) {
                return plane[size_t(std::clamp(y, 0, height - 1)) * width + size_t(std::clamp(x, 0, width - 1))];
            };
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const float p = at(x, y);
                    // First and second differences around the pixel; the clamping in at repeats
                    // the edge, so no difference reads outside the plane.
                    const float ix = (at(x + 1, y) - at(x - 1, y)) / 2;
                    const float iy = (at(x, y + 1) - at(x, y - 1)) / 2;
                    const float ixx = at(x + 1, y) - 2 * p + at(x - 1, y);
                    const float iyy = at(x, y + 1) - 2 * p + at(x, y - 1);
                    const float ixy = (at(x + 1, y + 1) - at(x + 1, y - 1) - at(x - 1, y + 1) + at(x - 1, y - 1)) / 4;
                    const float gradient = ix * ix + iy * iy;
                    // On a straight vertical edge iy, iyy and ixy are 0, so the flow is 0 and the
                    // edge stays. Where the gradient nearly vanishes the quotient is undefined and
                    // half the Laplacian replaces it: a lone 200 among 100s gives -200, and a
                    // radius of 0.25 lowers it to 150.
                    const float flow = gradient > 1e-6f
                                           ? (ixx * iy * iy - 2 * ix * iy * ixy + iyy * ix * ix) / gradient
                                           : (ixx + iyy) / 2;
                    next[size_t(y) * width + x] = std::clamp(p + radius * flow, 0.0f, 255.0f);
                }
            plane.swap(next);
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = filtered.GetBits(uint32_t(y));
        for (int32_t x = 0; x < width; ++x) {
            uint8_t v[3] = {0, 0, 0};
            for (int k = 0; k < channels; ++k)
                v[k] = Round255(planes[size_t(k)][size_t(y) * width + x]);
            // Single-channel pictures skipped the conversion on the way in, so they skip it on the
            // way out.
            if (channels == 1) {
                out[x] = v[0];
                continue;
            }
            RGBQUAD c{v[0], v[1], v[2], 0};
            if (back)
                c = back(c);
            out[3 * x] = c.rgbBlue;
            out[3 * x + 1] = c.rgbGreen;
            out[3 * x + 2] = c.rgbRed;
        }
    }
    CommitFiltered(*this, filtered);
    return true;
}

// Sharpens by enlarging the difference between each level and a Gaussian-blurred copy. The picture
// itself is changed in place, as the blurred copy supplies everything a pixel needs from its
// neighbours.
bool Image::UnsharpMask(float radius, float amount, int32_t threshold)
{
    if (!m_dib)
        return false;
    if (!std::isfinite(radius) || radius < 0 || !std::isfinite(amount))
        return Fail("the radius or amount is invalid");
    if (!PrepareForFilter(*this))
        return false;
    // Copied after PrepareForFilter, so both pictures have the same pixel layout and can be
    // compared byte by byte.
    Image blurred;
    blurred.Copy(*this, true, false, false);
    if (!blurred.IsValid() || !blurred.GaussianBlur(radius))
        return Fail("not enough memory to sharpen the image");
    // Where a level differs from its blurred level by more than the threshold,
    // the difference grows by amount.
    const int channels = Channels(*this);
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        uint8_t* row = GetBits(y);
        const uint8_t* soft = blurred.GetBits(y);
        const uint8_t* selected = SelectionRow(*this, y);
        for (uint32_t x = 0; x < GetWidth(); ++x) {
            if (selected && !selected[x])
                continue;
            for (int c = 0; c < channels; ++c) {
                uint8_t& v = row[size_t(x) * channels + c];
                const int difference = int(v) - soft[size_t(x) * channels + c];
                // A difference equal to the threshold is left alone. With threshold 10 and amount
                // 0.5, a level of 120 over a blurred 100 becomes 130. A negative amount softens
                // instead: -1 gives the blurred level.
                if (std::abs(difference) > threshold)
                    v = Round255(v + double(amount) * difference);
            }
        }
    }
    return true;
}

bool Image::TextBlur(uint8_t threshold, uint8_t decay, uint8_t max_depth, bool bBlurHorizontal, bool bBlurVertical,
                     Image* iDst)
{
    if (!m_dib)
        return false;
    // A decay of 0 would make the weights below infinite.
    if (decay < 1)
        return Fail("the decay must be at least 1");
    // The work is done on a copy that is handed over at the end, so when iDst is another image
    // this one keeps its pixels, and on failure neither receives a half-finished result.
    Image result;
    result.Copy(*this);
    if (!result.IsValid() || !PrepareForFilter(result))
        return Fail("not enough memory to blur the image");
    // Strokes are searched and read in source while result is written. Otherwise a pixel just
    // darkened could pass for a stroke and spread further.
    Image source;
    source.Copy(result, true, false, false);
    if (!source.IsValid())
        return Fail("not enough memory to blur the image");
    // A light pixel (luminance at or above the threshold) near dark strokes
    // takes on the nearest stroke's colour by 1 / decay^distance, up to
    // max_depth pixels away along the rows, the columns or both.
    const int32_t width = int32_t(source.GetWidth()), height = int32_t(source.GetHeight());
    const int channels = Channels(source);
    // Luminance for colour pixels, whose bytes are stored as blue, green, red; the byte itself for
    // one channel.
    auto level = [&](int32_t x, int32_t y) {
        const uint8_t* p = source.GetBits(uint32_t(y)) + size_t(x) * channels;
        return channels == 3 ? GrayOf(p[2], p[1], p[0]) : p[0];
    };
    // Indexed by distance, with entry 0 unused. A decay of 2 gives 0.5, 0.25 and 0.125; a decay of
    // 1 gives full weight at every distance.
    std::vector<double> weights(size_t(max_depth) + 1);
    for (int d = 1; d <= max_depth; ++d)
        weights[size_t(d)] = std::pow(double(decay), -d);
    // The first two directions run along the row and the last two along the column; the test on
    // dir below depends on this order.
    const int32_t steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* selected = SelectionRow(result, uint32_t(y));
        uint8_t* out = result.GetBits(uint32_t(y));
        for (int32_t x = 0; x < width; ++x) {
            if ((selected && !selected[x]) || level(x, y) < threshold)
                continue;
            int best = 0;
            int32_t bestX = x, bestY = y;
            for (int dir = 0; dir < 4; ++dir) {
                if ((dir < 2 && !bBlurHorizontal) || (dir >= 2 && !bBlurVertical))
                    continue;
                // Once a stroke is found, the other directions search only nearer distances. At
                // equal distance the earlier direction wins, so left comes before right and the
                // row before the column.
                for (int d = 1; d <= max_depth && (best == 0 || d < best); ++d) {
                    const int32_t nx = x + steps[dir][0] * d, ny = y + steps[dir][1] * d;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        break;
                    if (level(nx, ny) < threshold) {
                        best = d;
                        bestX = nx;
                        bestY = ny;
                        break;
                    }
                }
            }
            // No stroke within reach, which is also the case when max_depth is 0 or both
            // directions are off.
            if (best == 0)
                continue;
            const uint8_t* ink = source.GetBits(uint32_t(bestY)) + size_t(bestX) * channels;
            for (int c = 0; c < channels; ++c) {
                uint8_t& v = out[size_t(x) * channels + c];
                // With decay 2, a level of 240 two pixels from ink of 40 moves by a quarter of the
                // difference, to 190.
                v = Round255(v + (double(ink[c]) - v) * weights[size_t(best)]);
            }
        }
    }
    (iDst ? *iDst : *this).Transfer(result);
    return true;
}

// Compares a Gaussian-blurred copy with the picture pixel by pixel and keeps the blurred pixel
// only where the two are close. As in TextBlur, the result is built apart and then given to iDst
// or to this image.
bool Image::SelectiveBlur(float radius, uint8_t threshold, Image* iDst)
{
    if (!m_dib)
        return false;
    if (!std::isfinite(radius) || radius < 0)
        return Fail("the radius is invalid");
    Image result;
    result.Copy(*this);
    if (!result.IsValid() || !PrepareForFilter(result))
        return Fail("not enough memory to blur the image");
    Image blurred;
    // Blurred from the prepared result and not from this image, so the rows of both have the same
    // layout.
    blurred.Copy(result, true, false, false);
    if (!blurred.IsValid() || !blurred.GaussianBlur(radius))
        return Fail("not enough memory to blur the image");
    // A pixel takes its blurred colour where that is within the threshold of
    // it in every channel: flat areas smooth, edges stay.
    const int channels = Channels(result);
    for (uint32_t y = 0; y < result.GetHeight(); ++y) {
        uint8_t* out = result.GetBits(y);
        const uint8_t* soft = blurred.GetBits(y);
        const uint8_t* selected = SelectionRow(result, y);
        for (uint32_t x = 0; x < result.GetWidth(); ++x) {
            if (selected && !selected[x])
                continue;
            bool near = true;
            // The comparison is strict, so a threshold of 0 changes nothing. One channel too far
            // off rejects the whole pixel, so channels are never taken from different sources.
            for (int c = 0; c < channels && near; ++c)
                near = std::abs(int(out[size_t(x) * channels + c]) - soft[size_t(x) * channels + c]) < threshold;
            if (near)
                std::memcpy(out + size_t(x) * channels, soft + size_t(x) * channels, size_t(channels));
        }
    }
    (iDst ? *iDst : *this).Transfer(result);
    return true;
}

bool Image::FloodFill(const int32_t xStart, const int32_t yStart, const RGBQUAD cFillColor, const uint8_t tolerance,
                      uint8_t nOpacity, const bool bSelectFilledArea, const uint8_t nSelectionLevel)
{
    if (!m_dib)
        return false;
    if (!IsInside(xStart, yStart) || !SelectionIsInside(xStart, yStart))
        return Fail("the starting point lies outside the image or the selection");
    const int32_t width = int32_t(GetWidth()), height = int32_t(GetHeight());
    // Pixels are compared with the starting colour, not with their neighbour, so a slow gradient
    // cannot carry the fill away. A seed level of 100 with tolerance 10 accepts 90 to 110.
    const RGBQUAD seed = GetPixelColor(xStart, yStart, false);
    auto matches = [&](int32_t x, int32_t y) {
        const RGBQUAD c = GetPixelColor(x, y, false);
        return std::abs(int(c.rgbRed) - seed.rgbRed) <= tolerance &&
               std::abs(int(c.rgbGreen) - seed.rgbGreen) <= tolerance &&
               std::abs(int(c.rgbBlue) - seed.rgbBlue) <= tolerance;
    };
    // The area first (four-connected, within the selection), then its colour.
    std::vector<uint8_t> filled(size_t(width) * size_t(height), 0);
    // An explicit stack replaces recursion, whose depth could reach the number of pixels in the
    // area.
    std::vector<std::pair<int32_t, int32_t>> pending{{xStart, yStart}};
    filled[size_t(yStart) * width + xStart] = 1;
    while (!pending.empty()) {
        // The position is copied out first, since pop_back destroys the entry.
        const auto [x, y] = pending.back();
        pending.pop_back();
        const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height)
                continue;
            uint8_t& mark = filled[size_t(n[1]) * width + n[0]];
            if (mark || !SelectionIsInside(n[0], n[1]) || !matches(n[0], n[1]))
                continue;
            // Marked when it is pushed, not when it is taken off, so a pixel enters the stack at
            // most once.
            mark = 1;
            pending.push_back({n[0], n[1]});
        }
    }
    // The selection is created only after the search, which reads the current one to stay within
    // it. If it cannot be created the area is still coloured.
    const bool select = bSelectFilledArea && SelectionCreate();
    const float blend = nOpacity / 255.0f;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (!filled[size_t(y) * width + x])
                continue;
            // Full opacity stores the colour directly; a lower one blends by its share, so 51
            // gives 0.2.
            if (nOpacity == 255)
                SetPixelColor(x, y, cFillColor, false);
            else
                BlendPixelColor(x, y, cFillColor, blend, false);
            if (select)
                *SelectionGetPointer(x, y) = nSelectionLevel;
        }
    // The levels were written straight through the pointers, so the selection's box is brought up
    // to date once at the end.
    if (select)
        SelectionRebuildBox();
    return true;
}

bool Image::Trace(RGBQUAD color_target, RGBQUAD color_trace)
{
    if (!m_dib)
        return false;
    const int32_t width = int32_t(GetWidth()), height = int32_t(GetHeight());
    // Only the three colour channels are compared, and they must match exactly.
    auto isTarget = [&](int32_t x, int32_t y) {
        const RGBQUAD c = GetPixelColor(x, y, false);
        return c.rgbRed == color_target.rgbRed && c.rgbGreen == color_target.rgbGreen &&
               c.rgbBlue == color_target.rgbBlue;
    };
    // The outline: target pixels with a neighbour of another colour (of the
    // eight, inside the picture).
    std::vector<uint8_t> target(size_t(width) * size_t(height));
    // The map holds the whole picture, not just the selection, because a pixel at the selection's
    // border is judged by neighbours outside it as well.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            target[size_t(y) * width + x] = isTarget(x, y) ? 1 : 0;
    std::vector<std::pair<int32_t, int32_t>> outline;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (!target[size_t(y) * width + x] || !SelectionIsInside(x, y))
                continue;
            bool edge = false;
            for (int32_t dy = -1; dy <= 1 && !edge; ++dy)
                for (int32_t dx = -1; dx <= 1 && !edge; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    // The pixel itself is a target and so never counts as a differing neighbour.
                    // Positions beyond the picture do not count either, so an area that runs to
                    // the border gets no line along it.
                    edge = nx >= 0 && ny >= 0 && nx < width && ny < height && !target[size_t(ny) * width + nx];
                }
            if (edge)
                outline.push_back({x, y});
        }
    // Drawn after the scan, and only on target pixels, so the outline lies inside the area and
    // does not widen it.
    for (const auto& [x, y] : outline)
        SetPixelColor(x, y, color_trace, false);
    return true;
}

// Finds a threshold for each box of the picture, smooths these into a mask with one level per
// pixel, and applies the mask to a grey copy. This image is replaced only by the final Transfer,
// so the failures before it leave its pixels as they were.
bool Image::AdaptiveThreshold(int32_t method, int32_t nBoxSize, const Image* pContrastMask, int32_t nBias,
                              float fGlobalLocalBalance)
{
    if (!m_dib)
        return false;
    if (method < 0 || method > 4 || nBoxSize < 8 || !std::isfinite(fGlobalLocalBalance) ||
        fGlobalLocalBalance < 0 || fGlobalLocalBalance > 1)
        return Fail("the method, box size or balance is invalid");
    Image gray;
    gray.Copy(*this, true, false, false);
    if (!gray.IsValid() || !gray.GrayScale())
        return Fail("not enough memory for the threshold");
    // Computed first because it serves twice: as the share of the global level in every box and as
    // the substitute where a box yields no level.
    const int32_t global = gray.OptimalThreshold(method, nullptr, pContrastMask);
    if (global < 0)
        return Fail("the contrast mask does not match the image");
    const int32_t width = int32_t(GetWidth()), height = int32_t(GetHeight());
    // Rounded up, so a remainder gets a box of its own: a width of 100 with boxes of 32 gives 4
    // columns, the last one 4 pixels wide.
    const int32_t columns = (width + nBoxSize - 1) / nBoxSize;
    const int32_t rows = (height + nBoxSize - 1) / nBoxSize;
    // The level of each box (rows from the top, like the box of
    // OptimalThreshold), weighed with the global level.
    std::vector<double> levels(size_t(columns) * size_t(rows));
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < columns; ++i) {
            const RECT box{i * nBoxSize, j * nBoxSize, std::min(width, (i + 1) * nBoxSize),
                           std::min(height, (j + 1) * nBoxSize)};
            int32_t local = gray.OptimalThreshold(method, &box, pContrastMask);
            // A box that gives no level of its own takes the global one.
            if (local < 0)
                local = global;
            // A balance of 0 uses the global level alone and 1 the local one. Global 120 and local
            // 100 at balance 0.5 with a bias of 5 give 115.
            levels[size_t(j) * columns + i] =
                (1.0 - fGlobalLocalBalance) * global + double(fGlobalLocalBalance) * local + nBias;
        }
    // The mask interpolates between the box centres.
    Image mask;
    if (!mask.Create(uint32_t(width), uint32_t(height), 8, FormatUnknown))
        return Fail(mask.GetLastError());
    mask.SetGrayPalette();
    // Finds the two boxes around a position and the share t of the second. With boxes of 32,
    // position 16 is the centre of box 0 and position 32 lies halfway to box 1. The clamp gives
    // pixels outside the outermost centres the level of the nearest box alone.
    auto cell = [&](double position, int32_t count, int32_t& a, int32_t& b, double& t) {
        const double u = std::clamp(position / nBoxSize - 0.5, 0.0, double(count - 1));
        a = int32_t(std::floor(u));
        // At the last box b equals a and t is 0, so no level beyond the table is read.
        b = std::min(a + 1, count - 1);
        t = u - a;
    };
    for (int32_t py = 0; py < height; ++py) {
        int32_t j0, j1;
        double ty;
        cell(py + 0.5, rows, j0, j1, ty);
        // The boxes count rows from the top while the picture stores its bottom row first, so the
        // row index is turned round.
        uint8_t* out = mask.GetBits(uint32_t(height - 1 - py));
        for (int32_t x = 0; x < width; ++x) {
            int32_t i0, i1;
            double tx;
            cell(x + 0.5, columns, i0, i1, tx);
            const double top = levels[size_t(j0) * columns + i0] * (1 - tx) + levels[size_t(j0) * columns + i1] * tx;
            const double bottom =
                levels[size_t(j1) * columns + i0] * (1 - tx) + levels[size_t(j1) * columns + i1] * tx;
            // Rounded and clamped only here, as the bias can push a box level below 0 or above
            // 255.
            out[x] = Round255(top * (1 - ty) + bottom * ty);
        }
    }
    if (!gray.Threshold(&mask))
        return Fail(gray.GetLastError());
    // The selection and the alpha plane are taken over from this image before Transfer replaces
    // its contents, as afterwards they could no longer be read from it.
    if (m_selection)
        gray.SelectionCopy(*this);
    if (m_alpha)
        gray.AlphaCopy(*this);
    gray.SetTransIndex(-1);
    Transfer(gray);
    return true;
}

} // namespace KyImaging
