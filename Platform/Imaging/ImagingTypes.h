#pragma once
// The plain types of the imaging layer: the device-independent bitmap header,
// palette entries, rectangles and points in the Windows layouts, the image type
// ids and the size limit that every decoder respects.

#include <cstdint>

// One palette entry or pixel colour: blue, green, red, reserved (alpha).
struct RGBQUAD
{
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

// A palette colour given as red, green, blue bytes.
struct rgb_color
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// A rectangle in whole pixels; right and bottom lie outside it.
struct RECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct POINT
{
    int32_t x;
    int32_t y;
};

// The 40-byte bitmap information header at the start of a device-independent bitmap.
struct BITMAPINFOHEADER
{
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);

namespace KyImaging {

// Image type ids. 16 is a gap: no format has it.
enum ImageFormat : uint32_t {
    FormatUnknown = 0,
    FormatBmp = 1,
    FormatGif = 2,
    FormatJpg = 3,
    FormatPng = 4,
    FormatIco = 5,
    FormatTif = 6,
    FormatTga = 7,
    FormatPcx = 8,
    FormatWbmp = 9,
    FormatWmf = 10,
    FormatJp2 = 11, // JPEG 2000 file
    FormatJ2c = 12, // JPEG 2000 code stream
    FormatPgx = 13,
    FormatPnm = 14,
    FormatRas = 15,
    FormatMng = 17,
    FormatSka = 18,
    FormatRaw = 19,
    FormatPsd = 20,
    FormatMax = 21 // one past the highest id
};

// Operations of Image::Mix; b is the pixel of the second image, a the pixel of
// this one.
enum ImageOpType : int32_t {
    OpAdd = 0,       // a + b, saturated
    OpAnd = 1,       // a & b
    OpXor = 2,       // a ^ b
    OpOr = 3,        // a | b
    OpMask = 4,      // a where b is not black, else black
    OpSrcCopy = 5,   // a kept
    OpDstCopy = 6,   // b, except where b is transparent
    OpSub = 7,       // a - b, saturated
    OpSrcBlend = 8,  // b over a by b's alpha
    OpScreen = 9,    // 255 - (255 - a) (255 - b) / 255
    OpAvg = 10,      // (a + b) / 2, rounded down
    OpBlendAlpha = 11 // b over a by b's alpha, alpha planes combined
};

// Codec option bits of JPEG writing (Image::SetCodecOption).
enum JpegOption : uint32_t { JpegOptimize = 0x08, JpegProgressive = 0x10 };

// Colour spaces of Image::Combine.
enum ColorSpace : int32_t { SpaceRgb = 0, SpaceHsl = 1, SpaceYuv = 2, SpaceYiq = 3, SpaceXyz = 4 };

// No image holds more pixel bytes than this (width x height x bits per pixel / 8).
inline constexpr uint64_t kMaxImageBytes = 1610612736;

} // namespace KyImaging
