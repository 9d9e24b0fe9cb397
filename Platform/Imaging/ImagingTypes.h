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
// Camera information from a picture's EXIF block (JPEG) or a camera raw file.
// Texts end with a NUL; a field the file does not hold is 0 or empty. A damaged
// block leaves the whole record empty (IsExif false).
struct EXIFINFO
{
    char Version[5];         // EXIF version, "0230"
    char CameraMake[32];
    char CameraModel[40];
    char DateTime[20];       // "YYYY:MM:DD HH:MM:SS", when the picture was taken
    int32_t Height, Width;   // the picture's size as the camera gives it
    int32_t Orientation;     // 1 to 8 as in EXIF, 0 unknown
    int32_t IsColor;
    int32_t FlashUsed;       // the EXIF flash word; bit 0 set when it fired
    float FocalLength;       // millimetres
    float ExposureTime;      // seconds
    float ApertureFNumber;
    float Distance;          // subject distance, metres
    float CCDWidth;          // sensor width, millimetres, from the focal plane resolution
    float ExposureBias;      // exposure value steps
    float DigitalZoomRatio;
    int32_t Whitebalance;
    int32_t MeteringMode;
    int32_t ExposureProgram;
    int32_t ISOequivalent;
    int32_t CompressionLevel; // compressed bits per pixel, rounded
    float FocalplaneXRes;
    float FocalplaneYRes;
    float FocalplaneUnits;   // millimetres per focal plane resolution unit
    float Xresolution;
    float Yresolution;
    float ResolutionUnit;    // 2 inch, 3 centimetre
    float Brightness;
    char Comments[256];      // user comment or image description
    uint32_t ThumbnailOffset; // of the thumbnail, from the start of the TIFF header
    uint32_t ThumbnailSize;
    bool IsExif;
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

// How a pixel between stored pixels is computed (GetPixelColorInterpolated,
// Rotate2, Resample2 and their likes).
enum InterpolationMethod : int32_t {
    IM_NEAREST_NEIGHBOUR = 1,
    IM_BILINEAR = 2,
    IM_BSPLINE = 3,   // cubic B-spline (smooth, not interpolating)
    IM_BICUBIC = 4,   // cubic convolution, a = -0.75
    IM_BICUBIC2 = 5,  // cubic convolution, a = -0.5
    IM_LANCZOS = 6,   // windowed sinc over 4 pixels each side
    IM_BOX = 7,
    IM_HERMITE = 8,
    IM_HAMMING = 9,
    IM_SINC = 10,
    IM_BLACKMAN = 11,
    IM_BESSEL = 12,
    IM_GAUSSIAN = 13,
    IM_QUADRATIC = 14,
    IM_MITCHELL = 15,
    IM_CATROM = 16,   // Catmull-Rom
    IM_HANNING = 17,
    IM_POWER = 18     // inverse squared distance over the 4 x 4 neighbours
};

// What a pixel outside the picture is, where an operation reaches beyond it.
enum OverflowMethod : int32_t {
    OM_COLOR = 1,       // a colour given with the call (its reserved byte as alpha)
    OM_BACKGROUND = 2,  // the background (transparent) colour, opaque
    OM_TRANSPARENT = 3, // the background colour with alpha 0
    OM_WRAP = 4,        // the picture repeated as tiles
    OM_REPEAT = 5,      // the nearest edge pixel
    OM_MIRROR = 6       // the picture mirrored at its edges (edge pixel repeated)
};

// Methods of Image::Dither.
enum DitherMethod : int32_t {
    DitherFloydSteinberg = 0,
    DitherOrdered4 = 1,  // 4 x 4 ordered matrix
    DitherBurkes = 2,
    DitherStucki = 3,
    DitherJarvisJudiceNinke = 4,
    DitherSierra = 5,
    DitherStevensonArce = 6,
    DitherBayer = 7      // 8 x 8 ordered (Bayer) matrix
};

// Raster operations of Image::Stretch, the Windows codes.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t SRCERASE = 0x00440328;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

// Codec option bits of JPEG writing (Image::SetCodecOption).
enum JpegOption : uint32_t { JpegOptimize = 0x08, JpegProgressive = 0x10 };

// Colour spaces of Image::Combine, Histogram, Repair and ConvertColorSpace.
enum ColorSpace : int32_t { SpaceRgb = 0, SpaceHsl = 1, SpaceYuv = 2, SpaceYiq = 3, SpaceXyz = 4 };

// No image holds more pixel bytes than this (width x height x bits per pixel / 8).
inline constexpr uint64_t kMaxImageBytes = 1610612736;

} // namespace KyImaging
