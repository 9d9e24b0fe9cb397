#include "Engine/ImageProcess/EngineImageProcessRollingBallBackground.h"

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessRollingBall.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kProgressSplit = 5;
constexpr int kProgressSubtract = 10;
constexpr int kProgressCombine = 99;
constexpr int32_t kMixAverage = 10;
constexpr int32_t kColorSpaceHsl = 1;

// A packed byte array of width x height over an image's pixel buffer.
class PackedBytes
{
public:
    PackedBytes(CKyImage& image)
        : m_bits(image.GetBits(0)), m_width(static_cast<int>(image.GetWidth())),
          m_height(static_cast<int>(image.GetHeight()))
    {
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    unsigned char* Row(int y) const { return m_bits + static_cast<std::ptrdiff_t>(y) * m_width; }
    unsigned char& At(int x, int y) const { return Row(y)[x]; }

private:
    unsigned char* m_bits;
    int m_width;
    int m_height;
};

// The extrapolation reads two blocks in from every edge: it needs four blocks
// each way.
bool HoldsFourBlocks(int width, int height, int shrinkFactor)
{
    return shrinkFactor >= 1 && width >= 4 * shrinkFactor && height >= 4 * shrinkFactor;
}

unsigned char ClampToByte(int value) { return static_cast<unsigned char>(std::clamp(value, 0, 255)); }

bool MakeGrayImage(CKyImage& image, int width, int height)
{
    if (!image.Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, 0))
        return false;
    image.SetGrayPalette();
    image.Clear(0);
    return true;
}

} // namespace

CEngineImageProcessRollingBallBackground::CEngineImageProcessRollingBallBackground() = default;

CEngineImageProcessRollingBallBackground::~CEngineImageProcessRollingBallBackground() = default;

void CEngineImageProcessRollingBallBackground::run(CKyImage& image, int radius, int light)
{
    m_radius = radius;
    m_light = light;
    image.SetProgress(kProgressSplit);
    CKyImage hue;
    CKyImage saturation;
    CKyImage lightness;
    if (!image.SplitHSL(&hue, &saturation, &lightness))
        return;
    image.SetProgress(kProgressSubtract);
    subtractBackround(lightness, radius);
    image.SetProgress(kProgressCombine);
    image.Combine(&hue, &saturation, &lightness, nullptr, kColorSpaceHsl);
}

void CEngineImageProcessRollingBallBackground::subtractBackround(CKyImage& image, int radius)
{
    if (!image.IsValid())
        return;
    CEngineImageProcessRollingBall ball(radius);
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    if (!HoldsFourBlocks(width, height, ball.shrinkFactor))
        return;
    if (m_light)
        image.Negative();

    CKyImage small;
    shrinkImage(image, ball.shrinkFactor, small);
    CKyImage background;
    rollBall(ball, image, small, background);
    interpolateBackground(background, ball);
    extrapolateBackground(background, ball);

    CKyImage inverted;
    if (MakeGrayImage(inverted, width, height)) {
        const PackedBytes packed(background);
        for (int y = 0; y < height; ++y) {
            const unsigned char* from = packed.Row(y);
            unsigned char* to = inverted.GetBits(static_cast<uint32_t>(y));
            for (int x = 0; x < width; ++x)
                to[x] = static_cast<unsigned char>(255 - from[x]);
        }
        image.Mix(inverted, kMixAverage, 0, 0, 0);
    }
    if (m_light)
        image.Negative();
}

void CEngineImageProcessRollingBallBackground::shrinkImage(CKyImage& image, int shrinkFactor, CKyImage& small)
{
    small.Destroy();
    if (!image.IsValid() || shrinkFactor < 1)
        return;
    const int s = shrinkFactor;
    const int sw = static_cast<int>(image.GetWidth()) / s;
    const int sh = static_cast<int>(image.GetHeight()) / s;
    if (sw < 1 || sh < 1 || !MakeGrayImage(small, sw, sh))
        return;
    const bool grayBytes = image.IsGrayScale() != 0;
    const PackedBytes packed(small);
    for (int i = 0; i < sh; ++i) {
        unsigned char* out = packed.Row(i);
        std::fill(out, out + sw, static_cast<unsigned char>(255));
        for (int y = i * s; y < i * s + s; ++y) {
            if (grayBytes) {
                // A grey palette maps every byte to itself.
                const unsigned char* row = image.GetBits(static_cast<uint32_t>(y));
                for (int j = 0; j < sw; ++j)
                    out[j] = std::min(out[j], *std::min_element(row + j * s, row + j * s + s));
            } else {
                for (int j = 0; j < sw; ++j)
                    for (int x = j * s; x < j * s + s; ++x)
                        out[j] = std::min(out[j], image.GetPixelGray(x, y));
            }
        }
    }
}

void CEngineImageProcessRollingBallBackground::rollBall(CEngineImageProcessRollingBall& ball, CKyImage& image,
                                                        CKyImage& small, CKyImage& background)
{
    background.Destroy();
    if (!image.IsValid() || ball.shrinkFactor < 1)
        return;
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    if (!MakeGrayImage(background, width, height))
        return;
    const int s = ball.shrinkFactor;
    const int sw = width / s;
    const int sh = height / s;
    if (sw < 1 || sh < 1 || !small.IsValid() || static_cast<int>(small.GetWidth()) != sw ||
        static_cast<int>(small.GetHeight()) != sh)
        return;
    const int right = sw - 2;
    const int bottom = sh - 2;
    const int bw = ball.width;
    const int hw = bw / 2;
    const int side = bw + 1;
    const unsigned char* heights = ball.data.data();
    const PackedBytes surface(small);

    // The ball's highest top over each small pixel; only pixels 1..right by
    // 1..bottom are ever reached.
    std::vector<unsigned char> top(static_cast<std::size_t>(sw) * sh, 0);
    int z = 0;
    for (int ypt = 1; ypt <= bw + bottom; ++ypt) {
        const int y0 = ypt - bw;
        const int yFirst = std::max(y0, 1);
        const int yLast = std::min(ypt, bottom);
        for (int xpt = 1; xpt <= bw + right; ++xpt) {
            const int x0 = xpt - bw;
            const int xFirst = std::max(x0, 1);
            const int xLast = std::min(xpt, right);
            // The patch's ball entry of (x, y) is k0 + x, k0 = (y - y0) * side - x0.
            int least = 255 + z;
            for (int y = yFirst; y <= yLast; ++y) {
                const unsigned char* row = surface.Row(y);
                const int k0 = (y - y0) * side - x0;
                for (int x = xFirst; x <= xLast; ++x)
                    least = std::min(least, row[x] - heights[k0 + x]);
            }
            const int zmin = least - z;
            z += zmin;
            // A ball that dropped leaves the first half of each row out.
            const int skip = zmin < 0 ? hw : 0;
            const int xFrom = std::max(xFirst, x0 + skip);
            for (int y = yFirst; y <= yLast; ++y) {
                unsigned char* row = top.data() + static_cast<std::ptrdiff_t>(y) * sw;
                const int k0 = (y - y0) * side - x0;
                for (int x = xFrom; x <= xLast; ++x) {
                    const int h = z + heights[k0 + x];
                    if (h > row[x])
                        row[x] = static_cast<unsigned char>(h);
                }
            }
        }
    }
    const PackedBytes out(background);
    for (int y = 1; y <= bottom; ++y)
        for (int x = 1; x <= right; ++x)
            out.At(x * s, y * s) = top[static_cast<std::size_t>(y) * sw + x];
}

void CEngineImageProcessRollingBallBackground::interpolateBackground(CKyImage& background,
                                                                     CEngineImageProcessRollingBall& ball)
{
    if (!background.IsValid())
        return;
    const PackedBytes b(background);
    const int s = ball.shrinkFactor;
    if (!HoldsFourBlocks(b.Width(), b.Height(), s))
        return;
    const int sw = b.Width() / s;
    const int sh = b.Height() / s;
    for (int j = 1; j <= sh - 2; ++j) {
        const int v = j * s;
        for (int i = 1; i <= sw - 1; ++i) {
            const int u = i * s;
            const int a = b.At(u - s, v);
            const int c = b.At(u, v);
            for (int m = 1; m < s; ++m)
                b.At(u - m, v) = static_cast<unsigned char>(a + (s - m) * (c - a) / s);
            for (int m = 0; m < s; ++m) {
                const int above = b.At(u - m, v - s);
                const int below = b.At(u - m, v);
                for (int n = 1; n < s; ++n)
                    b.At(u - m, v - n) = static_cast<unsigned char>(above + (s - n) * (below - above) / s);
            }
        }
    }
}

void CEngineImageProcessRollingBallBackground::extrapolateBackground(CKyImage& background,
                                                                     CEngineImageProcessRollingBall& ball)
{
    if (!background.IsValid())
        return;
    const PackedBytes b(background);
    const int s = ball.shrinkFactor;
    const int width = b.Width();
    const int height = b.Height();
    if (!HoldsFourBlocks(width, height, s))
        return;
    const int sw = width / s;
    const int sh = height / s;
    const int lastRow = (sh - 2) * s;
    const int lastColumn = (sw - 2) * s;
    for (int x = s; x < (sw - 1) * s; ++x) {
        int e = b.At(x, s);
        int f = b.At(x, s + 1);
        for (int n = 1; n <= s; ++n)
            b.At(x, s - n) = ClampToByte(e + n * (e - f));
        e = b.At(x, lastRow);
        f = b.At(x, lastRow - 1);
        for (int n = 1; n < height - lastRow; ++n)
            b.At(x, lastRow + n) = ClampToByte(e + n * (e - f));
    }
    for (int y = 0; y < height; ++y) {
        int e = b.At(s, y);
        int f = b.At(s + 1, y);
        for (int n = 1; n <= s; ++n)
            b.At(s - n, y) = ClampToByte(e + n * (e - f));
        // From the two columns before the last rolled one, which is rewritten too.
        e = b.At(lastColumn - 1, y);
        f = b.At(lastColumn - 2, y);
        for (int n = 1; n <= width - lastColumn; ++n)
            b.At(lastColumn - 1 + n, y) = ClampToByte(e + n * (e - f));
    }
}
