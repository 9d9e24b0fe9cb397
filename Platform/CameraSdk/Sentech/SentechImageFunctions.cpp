// The transfer library's image functions: they work on the buffers they are
// given and on no camera.

#include "Platform/CameraSdk/Sentech/SentechTransferLibrary.h"
#include "Platform/CameraSdk/Sentech/SimulatedSentechInternal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace SentechSdk {

namespace {

// The cells of each mosaic (row by row) from kBayerRGGB on.
constexpr std::array<std::array<int, 4>, 4> kMosaics = {{{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}}};

// The codes from kBayerRGGB to kBayerBGGR must stay consecutive and in the order of the kMosaics
// rows, because MosaicColour and MirrorRotate convert between code and row by adding or
// subtracting kBayerRGGB.
bool IsMosaic(uint16_t colourArray)
{
    return colourArray >= kBayerRGGB && colourArray <= kBayerBGGR;
}

// Runs one image function: the log records it, a failure a test asked for
// skips it.
template <class Function>
int FrameCall(int ordinal, Function&& function)
{
    // When BeginFrameCall returns false, the short circuit leaves the caller's buffers untouched;
    // EndFrameCall still runs, so each begin is paired with an end. Argument checks belong inside
    // the function, so that a refused call is logged too.
    const bool succeeded = Simulation::BeginFrameCall(ordinal) && function();
    Simulation::EndFrameCall(ordinal, succeeded);
    return succeeded ? 1 : 0;
}

bool IsOutputFormat(uint32_t outputFormat)
{
    return outputFormat == kOutputMonochrome || outputFormat == kOutputBgr24 || outputFormat == kOutputBgra32;
}

// Anything but kOutputBgra32 counts as three bytes, even an unknown format, so the converters
// check IsOutputFormat first. Monochrome output also takes three bytes because PutPixel writes
// three channels for it.
uint32_t OutputBytesPerPixel(uint32_t outputFormat)
{
    return outputFormat == kOutputBgra32 ? 4 : 3;
}

// Writes one picture pixel (y from the top) into converted rows, bottom row
// first.
void PutPixel(uint8_t* frame, uint32_t stride, uint32_t height, uint32_t bytesPerPixel, uint32_t x, uint32_t y,
              uint8_t r, uint8_t g, uint8_t b)
{
    // Needs y < height, or the unsigned subtraction wraps. With height 48, picture row 0 starts at
    // 47 * stride and row 47 at offset 0. Widening before the multiplication keeps large frames
    // from overflowing 32 bits.
    uint8_t* out = frame + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * bytesPerPixel;
    out[0] = b;
    out[1] = g;
    out[2] = r;
    if (bytesPerPixel == 4)
        out[3] = 0xFF;
}

uint16_t Get16(const uint8_t* raw, size_t at)
{
    // Samples are stored low byte first: the bytes 0x34, 0x12 give 0x1234. Reading byte by byte
    // puts no alignment demand on the buffer.
    return static_cast<uint16_t>(raw[at] | (raw[at + 1] << 8));
}

// Where picture pixel (x, y) of the mirrored and turned frame came from.
struct Turn
{
    uint32_t width;  // before
    uint32_t height; // before
    bool mirrorX;
    bool mirrorY;
    uint8_t rotation;

    uint32_t TurnedWidth() const { return rotation == 1 || rotation == 3 ? height : width; }
    uint32_t TurnedHeight() const { return rotation == 1 || rotation == 3 ? width : height; }

    // Maps backwards, from a pixel of the result to the pixel it is taken from, so that a loop
    // over the result fills every place exactly once. Here x and y must lie within TurnedWidth and
    // TurnedHeight, not within width and height.
    void Source(uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) const
    {
        // Undo the clockwise turn, then the mirror.
        uint32_t mx = x;
        uint32_t my = y;
        // For a frame 4 wide and 2 high with rotation 1, result pixel (0, 0) gives mx = 0, my = 1:
        // the bottom left corner moves to the top left. Rotation 3 gives mx = 3, my = 0, the top
        // right corner.
        if (rotation == 1) {
            mx = y;
            my = height - 1 - x;
        } else if (rotation == 2) {
            mx = width - 1 - x;
            my = height - 1 - y;
        } else if (rotation == 3) {
            mx = width - 1 - y;
            my = x;
        }
        sx = mirrorX ? width - 1 - mx : mx;
        sy = mirrorY ? height - 1 - my : my;
    }
};

} // namespace

// Returns 0 for red, 1 for green and 2 for blue. Only the parity of x and y matters. A code
// outside the mosaics is clamped to the nearest one instead of failing, so callers that may hold
// kMonochrome must ask IsMosaic first.
int MosaicColour(uint16_t colourArray, uint32_t x, uint32_t y)
{
    const size_t mosaic = static_cast<size_t>(std::clamp<int>(colourArray - kBayerRGGB, 0, 3));
    return kMosaics[mosaic][(y & 1) * 2 + (x & 1)];
}

// Counts bits per sample, not per pixel, which is why kRgb24 gives 8 and kRgb48 gives 16. Zero
// marks an unknown format, and the callers rely on that.
int SignificantBits(uint32_t transferBits)
{
    switch (transferBits) {
    case kRaw8:
    case kMono8:
    case kRgb24:
        return 8;
    case kRaw10:
    case kMono10:
        return 10;
    case kRaw12:
    case kMono12:
        return 12;
    case kRaw14:
    case kMono14:
        return 14;
    case kRaw16:
    case kMono16:
    case kRgb48:
        return 16;
    default:
        return 0;
    }
}

bool IsMonochromeTransfer(uint32_t transferBits)
{
    return transferBits == kMono8 || transferBits == kMono10 || transferBits == kMono12 || transferBits == kMono14 ||
           transferBits == kMono16;
}

int RawBytesPerPixel(uint32_t transferBits)
{
    // The RGB formats must be handled before the general rule: by their sample bits alone they
    // would come out as 1 and 2 bytes.
    if (transferBits == kRgb24)
        return 3;
    if (transferBits == kRgb48)
        return 6;
    const int bits = SignificantBits(transferBits);
    return bits == 0 ? 0 : bits == 8 ? 1 : 2;
}

uint32_t ConvertedRowBytes(uint32_t width, uint32_t outputFormat)
{
    // Rounds up to a multiple of 4: five BGR pixels take 15 bytes and a row of 16, while five BGRA
    // pixels take 20 and need no padding.
    return (OutputBytesPerPixel(outputFormat) * width + 3) & ~3u;
}

int ReduceBitDepth(uint32_t width, uint32_t height, uint32_t transferBits, const uint8_t* raw, uint8_t* reduced)
{
    return FrameCall(87, [&] {
        const int bits = SignificantBits(transferBits);
        // The bit test refuses 8-bit and unknown formats; the byte test refuses kRgb48, which has
        // 16 significant bits but six bytes per pixel.
        if (!raw || !reduced || bits <= 8 || RawBytesPerPixel(transferBits) != 2)
            return false;
        const size_t pixels = static_cast<size_t>(width) * height;
        // The eight highest significant bits are kept: a 10-bit sample of 515 is shifted right by
        // 2 and becomes 128. Output index i never passes input index 2 * i, so both pointers may
        // name the same buffer.
        const uint32_t mask = (1u << bits) - 1;
        for (size_t i = 0; i < pixels; ++i)
            reduced[i] = static_cast<uint8_t>((Get16(raw, 2 * i) & mask) >> (bits - 8));
        return true;
    });
}

int ConvertColourFrame(uint32_t width, uint32_t height, uint32_t transferBits, const uint8_t* raw,
                       uint32_t outputFormat, uint8_t* frame)
{
    return FrameCall(94, [&] {
        // The input is read as unpadded rows, top row first, in red, green, blue order; PutPixel
        // reverses both the row order and the channel order.
        if (!raw || !frame || !IsOutputFormat(outputFormat) || (transferBits != kRgb24 && transferBits != kRgb48))
            return false;
        const uint32_t stride = ConvertedRowBytes(width, outputFormat);
        const uint32_t bytes = OutputBytesPerPixel(outputFormat);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const size_t pixel = static_cast<size_t>(y) * width + x;
                if (transferBits == kRgb24) {
                    const uint8_t* in = raw + pixel * 3;
                    PutPixel(frame, stride, height, bytes, x, y, in[0], in[1], in[2]);
                } else {
                    const size_t in = pixel * 6;
                    // Of each 16-bit channel the high byte survives, so 0xABCD becomes 0xAB.
                    PutPixel(frame, stride, height, bytes, x, y, static_cast<uint8_t>(Get16(raw, in) >> 8),
                             static_cast<uint8_t>(Get16(raw, in + 2) >> 8),
                             static_cast<uint8_t>(Get16(raw, in + 4) >> 8));
                }
            }
        }
        return true;
    });
}

int MeasureBrightness(uint32_t width, uint32_t height, uint16_t colourArray, uint32_t step, const uint8_t* raw,
                      uint32_t left, uint32_t top, uint32_t regionWidth, uint32_t regionHeight, double* averages)
{
    return FrameCall(144, [&] {
        // A step of 0 would never leave the loops below. A region starting outside the frame is
        // refused, whereas one reaching past the right or bottom edge is cut to the frame.
        if (!raw || !averages || step == 0 || left >= width || top >= height)
            return false;
        const uint32_t right = std::min(width, left + regionWidth);
        const uint32_t bottom = std::min(height, top + regionHeight);
        std::array<double, 4> sums{};
        std::array<uint64_t, 4> counts{};
        // Expects one byte per pixel. An even step always lands on the same mosaic cell: on RGGB
        // from (0, 0), a step of 2 samples red alone. An odd step is needed to reach all four.
        for (uint32_t y = top; y < bottom; y += step) {
            for (uint32_t x = left; x < right; x += step) {
                // R, Gr (green in a red row), Gb, B; grey counts as the first.
                size_t cell = 0;
                if (IsMosaic(colourArray)) {
                    const int colour = MosaicColour(colourArray, x, y);
                    // A row's first two columns show whether it contains red, which tells the two
                    // greens apart. In RGGB, the green at (1, 0) goes to index 1 and the one at
                    // (0, 1) to index 2.
                    const bool redRow = MosaicColour(colourArray, 0, y) == 0 || MosaicColour(colourArray, 1, y) == 0;
                    cell = colour == 0 ? 0 : colour == 2 ? 3 : redRow ? 1 : 2;
                }
                sums[cell] += raw[static_cast<size_t>(y) * width + x];
                ++counts[cell];
            }
        }
        // Cells that were not sampled report 0.0, as the last three do for a monochrome frame.
        for (size_t i = 0; i < 4; ++i)
            averages[i] = counts[i] ? sums[i] / static_cast<double>(counts[i]) : 0.0;
        return true;
    });
}

int MirrorRotate(uint8_t mirror, uint8_t rotation, uint32_t* width, uint32_t* height, uint16_t* colourArray,
                 uint8_t* raw)
{
    return FrameCall(52, [&] {
        if (!width || !height || !colourArray || !raw)
            return false;
        // Only the low four bits choose the mirror: 1 swaps left and right, 2 top and bottom, 3
        // both. Other values mirror nothing, and a rotation above 3 turns nothing.
        const uint8_t mirrorBits = mirror & 0x0F;
        Turn turn{*width, *height, mirrorBits == 1 || mirrorBits == 3, mirrorBits == 2 || mirrorBits == 3,
                  rotation <= 3 ? rotation : uint8_t{0}};
        if (mirrorBits > 3)
            turn.mirrorX = turn.mirrorY = false;
        if (!turn.mirrorX && !turn.mirrorY && turn.rotation == 0)
            return true;
        const uint32_t turnedWidth = turn.TurnedWidth();
        const uint32_t turnedHeight = turn.TurnedHeight();
        const size_t pixels = static_cast<size_t>(*width) * *height;
        // The result overwrites raw, so pixels are read from a copy. A turn keeps the pixel count,
        // so the result fits the same buffer of one byte per pixel.
        const std::vector<uint8_t> source(raw, raw + pixels);
        for (uint32_t y = 0; y < turnedHeight; ++y) {
            for (uint32_t x = 0; x < turnedWidth; ++x) {
                uint32_t sx = 0;
                uint32_t sy = 0;
                turn.Source(x, y, sx, sy);
                // Source rows are still *width long, so the caller's sizes may change only after
                // this loop.
                raw[static_cast<size_t>(y) * turnedWidth + x] = source[static_cast<size_t>(sy) * *width + sx];
            }
        }
        // The mosaic that now starts the frame.
        if (IsMosaic(*colourArray) && turnedWidth >= 2 && turnedHeight >= 2) {
            // Looks up which old cells now form the top left 2 x 2 block. Mirroring RGGB left to
            // right at width 4 reads columns 3 and 2, giving {1, 0, 2, 1}, the second mosaic; at
            // width 5 it reads columns 4 and 3 and stays RGGB.
            std::array<int, 4> cells{};
            for (uint32_t i = 0; i < 4; ++i) {
                uint32_t sx = 0;
                uint32_t sy = 0;
                turn.Source(i & 1, i >> 1, sx, sy);
                cells[i] = MosaicColour(*colourArray, sx, sy);
            }
            for (size_t m = 0; m < kMosaics.size(); ++m) {
                if (kMosaics[m] == cells)
                    *colourArray = static_cast<uint16_t>(kBayerRGGB + m);
            }
        }
        *width = turnedWidth;
        *height = turnedHeight;
        return true;
    });
}

// Takes one byte per pixel, so deeper raw data must go through ReduceBitDepth first. The unnamed
// argument has no effect.
int InterpolateColour(uint32_t width, uint32_t height, uint16_t colourArray, const uint8_t* raw, uint8_t* frame,
                      uint8_t, uint32_t outputFormat)
{
    return FrameCall(18, [&] {
        if (!raw || !frame || !IsOutputFormat(outputFormat) || (colourArray != kMonochrome && !IsMosaic(colourArray)))
            return false;
        const uint32_t stride = ConvertedRowBytes(width, outputFormat);
        const uint32_t bytes = OutputBytesPerPixel(outputFormat);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                if (colourArray == kMonochrome) {
                    const uint8_t grey = raw[static_cast<size_t>(y) * width + x];
                    PutPixel(frame, stride, height, bytes, x, y, grey, grey, grey);
                    continue;
                }
                // Each colour is the mean of its cells in the 2 x 2 window
                // holding the pixel (moved inwards at the right and bottom).
                const uint32_t left = width >= 2 ? std::min(x & ~1u, width - 2) : 0;
                const uint32_t top = height >= 2 ? std::min(y & ~1u, height - 2) : 0;
                std::array<uint32_t, 3> sums{};
                std::array<uint32_t, 3> counts{};
                for (uint32_t wy = top; wy < std::min(height, top + 2); ++wy) {
                    for (uint32_t wx = left; wx < std::min(width, left + 2); ++wx) {
                        const size_t colour = static_cast<size_t>(MosaicColour(colourArray, wx, wy));
                        sums[colour] += raw[static_cast<size_t>(wy) * width + wx];
                        ++counts[colour];
                    }
                }
                // A frame one pixel wide or high lacks some colours; those become 0 rather than
                // dividing by zero. Fractions are dropped: greens of 100 and 101 give 100.
                auto mean = [&](size_t c) { return static_cast<uint8_t>(counts[c] ? sums[c] / counts[c] : 0); };
                PutPixel(frame, stride, height, bytes, x, y, mean(0), mean(1), mean(2));
            }
        }
        return true;
    });
}

} // namespace SentechSdk
