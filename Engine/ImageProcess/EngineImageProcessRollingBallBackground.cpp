#include "Engine/ImageProcess/EngineImageProcessRollingBallBackground.h"

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessRollingBall.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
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

// Rolls the ball under the small picture. The patch's lower-right corner
// (xpt, ypt) runs from (1, 1) to (bw + right, bw + bottom) row by row; at each
// corner the ball rises or drops to touch the surface,
//     z = z + min(255, min over the patch of (small - ball) - z),
// and raises the top of every patch pixel to at least z + ball, leaving the
// first half of each patch row out when it dropped. The minimum does not depend
// on z, so it is worked out for a whole row of corners at once over a padded
// copy of the surface, and only the sequence of z runs corner by corner. The
// tops are maxima, which any order gives alike.
class BallRoller
{
public:
    BallRoller(const CEngineImageProcessRollingBall& ball, const PackedBytes& surface, int right, int bottom)
        : m_bw(ball.width), m_side(ball.width + 1), m_right(right), m_bottom(bottom), m_corners(ball.width + right),
          m_lanes(RoundUpToLanes(m_corners)), m_columns(m_lanes + ball.width),
          m_rows(ball.width + bottom + ball.width), m_heights(ball.data),
          m_surface(static_cast<std::size_t>(m_columns) * m_rows, kOffSurface),
          m_top(m_surface.size(), 0)
    {
        // Padded column X holds x = X - bw + 1, padded row Y holds y = Y - bw + 1.
        for (int y = 1; y <= bottom; ++y) {
            int16_t* row = PaddedRow(m_surface, y + m_bw - 1);
            const unsigned char* from = surface.Row(y);
            for (int x = 1; x <= right; ++x)
                row[x + m_bw - 1] = from[x];
        }
        Roll(ball.width / 2);
    }

    int Top(int x, int y) const { return m_top[static_cast<std::size_t>(y + m_bw - 1) * m_columns + x + m_bw - 1]; }

private:
    // The row loops run over whole blocks of lanes, so that they have no scalar
    // remainder and the compiler turns them into vector code.
    static constexpr int kLanes = 16;
    // Surface of the pixels outside the reach: never the minimum while one
    // inside is in the patch. A ball that meets none rises by 255.
    static constexpr int16_t kOffSurface = 16000;
    static constexpr int16_t kNoMinimum = 32000;
    // A height that raises no top.
    static constexpr int16_t kNoHeight = -16000;

    static int RoundUpToLanes(int n) { return (n + kLanes - 1) / kLanes * kLanes; }

    int16_t* PaddedRow(std::vector<int16_t>& plane, int row)
    {
        return plane.data() + static_cast<std::ptrdiff_t>(row) * m_columns;
    }

    void Roll(int halfWidth)
    {
        std::vector<int16_t> minimum(static_cast<std::size_t>(m_lanes));
        // The centre height z at each corner of the row, and the same without
        // the corners where the ball dropped, for the first half of the patch.
        std::vector<int16_t> centres(static_cast<std::size_t>(m_lanes), kNoHeight);
        std::vector<int16_t> lateCentres(static_cast<std::size_t>(m_lanes), kNoHeight);
        int z = 0;
        for (int row = 0; row < m_bw + m_bottom; ++row) {
            // Corner ypt = row + 1; patch row dy lies in padded row row + dy,
            // and corner xpt = i + 1 meets padded column i + dx. Only the patch
            // rows and the blocks of corners that reach the surface are walked.
            std::fill(minimum.begin(), minimum.end(), kNoMinimum);
            const int dyFirst = std::max(0, m_bw - row);
            const int dyLast = std::min(m_bw, m_bw - row + m_bottom - 1);
            for (int dy = dyFirst; dy <= dyLast; ++dy) {
                const int16_t* surface = PaddedRow(m_surface, row + dy);
                for (int dx = 0; dx <= m_bw; ++dx) {
                    const auto [first, last] = CornersReaching(dx);
                    LowerMinimum(minimum.data() + first, surface + dx + first, last - first,
                                 m_heights[static_cast<std::size_t>(dy * m_side + dx)]);
                }
            }
            for (int i = 0; i < m_corners; ++i) {
                const int next = std::min(z + 255, static_cast<int>(minimum[static_cast<std::size_t>(i)]));
                const bool dropped = next < z;
                z = next;
                centres[static_cast<std::size_t>(i)] = static_cast<int16_t>(z);
                lateCentres[static_cast<std::size_t>(i)] = dropped ? kNoHeight : static_cast<int16_t>(z);
            }
            for (int dy = dyFirst; dy <= dyLast; ++dy) {
                int16_t* top = PaddedRow(m_top, row + dy);
                for (int dx = 0; dx <= m_bw; ++dx) {
                    const auto [first, last] = CornersReaching(dx);
                    const int16_t* heights = dx < halfWidth ? lateCentres.data() : centres.data();
                    RaiseTop(top + dx + first, heights + first, last - first,
                             m_heights[static_cast<std::size_t>(dy * m_side + dx)]);
                }
            }
        }
    }

    // The whole blocks [first, last) of corners i whose patch column dx, x =
    // i + 1 - bw + dx, lies in 1..right.
    std::pair<int, int> CornersReaching(int dx) const
    {
        const int first = std::max(0, m_bw - dx) / kLanes * kLanes;
        const int last = std::min(m_lanes, RoundUpToLanes(m_bw - dx + m_right));
        return {first, std::max(first, last)};
    }

    // count is a whole number of blocks.
    static void LowerMinimum(int16_t* __restrict minimum, const int16_t* __restrict surface, int count,
                             int16_t ballHeight)
    {
        for (int block = 0; block < count; block += kLanes)
            for (int i = block; i < block + kLanes; ++i)
                minimum[i] = std::min(minimum[i], static_cast<int16_t>(surface[i] - ballHeight));
    }

    static void RaiseTop(int16_t* __restrict top, const int16_t* __restrict centres, int count, int16_t ballHeight)
    {
        for (int block = 0; block < count; block += kLanes)
            for (int i = block; i < block + kLanes; ++i)
                top[i] = std::max(top[i], static_cast<int16_t>(centres[i] + ballHeight));
    }

    const int m_bw;
    const int m_side;
    const int m_right;
    const int m_bottom;
    const int m_corners;
    const int m_lanes;
    const int m_columns;
    const int m_rows;
    const std::vector<unsigned char>& m_heights;
    std::vector<int16_t> m_surface;
    std::vector<int16_t> m_top;
};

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
    // Only small pixels 1..right by 1..bottom are ever reached; without any,
    // the background stays 0.
    const int right = sw - 2;
    const int bottom = sh - 2;
    if (right < 1 || bottom < 1)
        return;
    const BallRoller roller(ball, PackedBytes(small), right, bottom);
    const PackedBytes out(background);
    for (int y = 1; y <= bottom; ++y)
        for (int x = 1; x <= right; ++x)
            out.At(x * s, y * s) = roller.Top(x, y);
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
