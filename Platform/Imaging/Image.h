#pragma once
// KyImaging::Image: a device-independent bitmap (header, palette, bottom-up rows
// padded to 4 bytes, at 1, 4, 8 or 24 bits per pixel) with optional selection and
// alpha planes and animation frames, read from and written to image files by the
// codecs of this folder, and the pixel operations the engine builds on.
//
// Pixel coordinates count rows from the bottom: row 0 is the bottom row of the
// picture and the first row in memory. Operations report failure by their result
// and leave a text for GetLastError; nothing here throws except std::bad_alloc
// from the standard containers.

#include "Platform/Imaging/ImagingTypes.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QIcon;
class QImage;
class QPaintDevice;
class QPainter;
class QRegion;

namespace KyImaging {

class ByteSource;
class ByteSink;

// The image is exported from the library it is linked into, since CKyImage
// hands it out (GetXImage, GetFrame) for the members it does not forward.
class __attribute__((visibility("default"))) Image
{
public:
    explicit Image(uint32_t imagetype = FormatUnknown);
    Image(uint32_t dwWidth, uint32_t dwHeight, uint32_t wBpp, uint32_t imagetype = FormatUnknown);
    Image(const Image& src, bool copypixels = true, bool copyselection = true, bool copyalpha = true);
    Image(const std::filesystem::path& filename, uint32_t imagetype);
    Image(const uint8_t* buffer, uint32_t size, uint32_t imagetype);
    ~Image();
    Image& operator=(const Image&) = delete;

    // --- store ---------------------------------------------------------------
    // A new store; null (and the old content gone) when a side is 0 or the pixel
    // bytes would exceed kMaxImageBytes. Bits per pixel round up to 1, 4, 8 or 24.
    void* Create(uint32_t dwWidth, uint32_t dwHeight, uint32_t wBpp, uint32_t imagetype = FormatUnknown);
    bool Destroy();
    bool DestroyFrames();
    void Clear(uint8_t bval = 0);
    void Copy(const Image& src, bool copypixels = true, bool copyselection = true, bool copyalpha = true);
    // Swaps the whole content (store, planes, frames, information) with another image.
    void Transfer(Image& from);
    // Takes the other image's information and options (type, transparency,
    // codec settings), not its pixels.
    void CopyInfo(const Image& src);
    // Takes the pixel rows of an image of the same size and depth (its own
    // header and palette stay); the other image gets these rows.
    bool SwapPixels(Image& other);

    uint8_t* GetBits(uint32_t row = 0);
    const uint8_t* GetBits(uint32_t row = 0) const;
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint16_t GetBpp() const;
    uint32_t GetEffWidth() const;
    uint32_t GetSize() const;
    void* GetDIB() const;
    bool IsValid() const;
    uint32_t GetType() const;
    bool SetType(uint32_t type);
    uint32_t GetNumColors() const;
    uint8_t GetColorType() const;

    // --- information and options ---------------------------------------------
    int32_t GetXDPI() const;
    int32_t GetYDPI() const;
    void SetXDPI(int32_t dpi);
    void SetYDPI(int32_t dpi);
    uint32_t GetClrImportant() const;
    void SetClrImportant(uint32_t ncolors = 0);
    void GetOffset(int32_t* x, int32_t* y) const;
    void SetOffset(int32_t x, int32_t y);
    uint32_t GetFlags() const;
    void SetFlags(uint32_t flags, bool bLockReservedFlags = true);
    bool IsEnabled() const;
    void Enable(bool enable = true);
    // Progress (0 to 100) and the escape request are plain atomics, readable and
    // settable from another thread while a codec runs; a non-zero escape stops it.
    int32_t GetProgress() const;
    void SetProgress(int32_t nProgress);
    int32_t GetEscape() const;
    void SetEscape(int32_t i);
    const char* GetLastError() const;
    void SetLastError(const std::string& text);

    // --- codec options -------------------------------------------------------
    uint8_t GetJpegQuality() const;
    void SetJpegQuality(uint8_t q);
    float GetJpegQualityF() const;
    void SetJpegQualityF(float q);
    uint8_t GetJpegScale() const;
    void SetJpegScale(uint8_t q);
    // A format's option word: the TIFF compression scheme, the JPEG encoding flags.
    uint32_t GetCodecOption(uint32_t imagetype = FormatUnknown) const;
    bool SetCodecOption(uint32_t opt, uint32_t imagetype = FormatUnknown);

    // --- files and buffers ---------------------------------------------------
    bool Load(const std::filesystem::path& filename, uint32_t imagetype = FormatUnknown);
    // Writes to a temporary file beside the target and replaces the target only
    // when the whole picture was written; an unusable type creates no file.
    bool Save(const std::filesystem::path& filename, uint32_t imagetype);
    bool Decode(const uint8_t* buffer, uint32_t size, uint32_t imagetype);
    bool Decode(ByteSource& source, uint32_t imagetype);
    // The buffer comes from malloc; the caller frees it with FreeMemory.
    bool Encode(uint8_t*& buffer, int32_t& size, uint32_t imagetype);
    bool Encode(std::vector<uint8_t>& buffer, uint32_t imagetype);
    bool Encode(ByteSink& sink, uint32_t imagetype);
    static void FreeMemory(void* memblock);
    // True when the buffer holds a picture of that type (any known type for 0);
    // reads the header only.
    bool CheckFormat(const uint8_t* buffer, uint32_t size, uint32_t imagetype = FormatUnknown);
    static bool CanRead(uint32_t imagetype);
    static bool CanWrite(uint32_t imagetype);
    // Four bytes red, green, blue, alpha a pixel (alpha 255 without an alpha
    // plane), stored rows (the bottom row first) unless bFlipY; the buffer comes
    // from malloc (FreeMemory).
    bool Encode2RGBA(uint8_t*& buffer, int32_t& size, bool bFlipY = false);

    // --- bitmap and device conversions (Qt) ----------------------------------
    // A copy of a Qt picture: 1 and 8-bit indexed pictures keep their depth and
    // colour table, the rest become 24-bit; with bTransparency its alpha
    // becomes the alpha plane.
    bool CreateFromHBITMAP(const QImage& hbmp, bool bTransparency = false);
    // The picture upright: indexed formats as Indexed8, colour as RGB32, or
    // ARGB32 with bTransparency (alpha plane, transparent index or colour).
    // With a device the result is the device's premultiplied ARGB32.
    QImage MakeBitmap(QPaintDevice* hdc = nullptr, bool bTransparency = false) const;
    QIcon MakeIcon(QPaintDevice* hdc = nullptr, bool bTransparency = false) const;
    // Draws the picture upright into the rectangle (device pixels at the
    // painter's transform): averaged over the area when shrinking, the nearest
    // pixel when enlarging; dwRop is a raster operation (SRCCOPY, ...). 1 drawn,
    // 0 no painter, no picture, an empty rectangle or an unknown operation.
    int32_t Stretch(QPainter* hdc, int32_t xoffset, int32_t yoffset, int32_t xsize, int32_t ysize,
                    uint32_t dwRop = SRCCOPY);
    int32_t Stretch(QPainter* hdc, const RECT& rect, uint32_t dwRop = SRCCOPY);
    // Decodes a picture from a Qt resource path (":/Engine/Ko/..."); other paths fail.
    bool LoadResource(const std::string& hRes, uint32_t imagetype);

    // --- EXIF ----------------------------------------------------------------
    // The record of the last file read (JPEG APP1 block, camera raw).
    EXIFINFO* GetExifInfo();
    const EXIFINFO* GetExifInfo() const;
    // Writes the EXIF thumbnail of a JPEG or camera raw file (imageType, 0 to
    // recognise it) to outname as JPEG, through a temporary file like Save.
    bool GetExifThumbnail(const std::filesystem::path& filename, const std::filesystem::path& outname,
                          int32_t imageType);
    // Turns the picture upright for an EXIF orientation (0: the record's);
    // afterwards the record says 1.
    bool RotateExif(int32_t orientation = 0);

    // --- frames --------------------------------------------------------------
    int32_t GetNumFrames() const;
    int32_t GetFrame() const;
    void SetFrame(int32_t nFrame);
    // Frame n of a file read with SetRetreiveAllFrames(true); null when none.
    Image* GetFrame(int32_t nFrame) const;
    uint32_t GetFrameDelay() const;
    void SetFrameDelay(uint32_t d);
    uint8_t GetDisposalMethod() const;
    void SetDisposalMethod(uint8_t dm);
    bool GetRetreiveAllFrames() const;
    void SetRetreiveAllFrames(bool flag);
    // For codecs: the number of frames or pages in the file, and a frame read
    // from the same file, which the image then owns.
    void SetNumFrames(int32_t n);
    void AppendFrame(std::unique_ptr<Image> frame);

    // --- layers --------------------------------------------------------------
    // Layers are images of their own held by this one (position -1: the end).
    bool LayerCreate(int32_t position = -1);
    bool LayerDelete(int32_t position = -1);
    void LayerDeleteAll();
    int32_t GetNumLayers() const;
    // Layer position (-1: the last); null when there is none.
    Image* GetLayer(int32_t position);
    // The image whose layer this is, or null.
    Image* GetParent() const;

    // --- palette and transparency --------------------------------------------
    bool IsGrayScale() const;
    bool IsIndexed() const;
    bool IsSamePalette(const Image& img, bool bCheckAlpha = true) const;
    uint32_t GetPaletteSize() const;
    RGBQUAD* GetPalette() const;
    RGBQUAD GetPaletteColor(uint8_t idx) const;
    bool GetPaletteColor(uint8_t i, uint8_t* r, uint8_t* g, uint8_t* b) const;
    uint8_t GetNearestIndex(RGBQUAD c) const;
    void SetGrayPalette();
    void SetPalette(uint32_t n, const uint8_t* r, const uint8_t* g, const uint8_t* b);
    void SetPalette(const RGBQUAD* pPal, uint32_t nColors = 256);
    void SetPalette(const rgb_color* rgb, uint32_t nColors = 256);
    void SetPaletteColor(uint8_t idx, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha = 0);
    void SetPaletteColor(uint8_t idx, RGBQUAD c);
    void SetPaletteColor(uint8_t idx, uint32_t cr);
    void SwapIndex(uint8_t idx1, uint8_t idx2);
    void SwapRGB2BGR();
    void SetStdPalette();
    // Moves every palette colour perc percent (0 to 100) towards cr (0x00BBGGRR).
    void BlendPalette(uint32_t cr, int32_t perc);
    // A palette of hues around the colour circle, correction times as fast.
    void HuePalette(float correction = 1);
    int32_t GetTransIndex() const;
    RGBQUAD GetTransColor() const;
    void SetTransIndex(int32_t idx);
    void SetTransColor(RGBQUAD rgb);
    bool IsTransparent() const;
    bool IsTransparent(int32_t x, int32_t y) const;

    // --- pixels --------------------------------------------------------------
    bool IsInside(int32_t x, int32_t y) const;
    RGBQUAD GetPixelColor(int32_t x, int32_t y, bool bGetAlpha = true) const;
    uint8_t GetPixelIndex(int32_t x, int32_t y) const;
    // (306 red + 601 green + 117 blue) / 1024 of the pixel's colour.
    uint8_t GetPixelGray(int32_t x, int32_t y) const;
    void SetPixelColor(int32_t x, int32_t y, RGBQUAD c, bool bSetAlpha = false);
    void SetPixelColor(int32_t x, int32_t y, uint32_t cr);
    void SetPixelIndex(int32_t x, int32_t y, uint8_t i);
    void BlendPixelColor(int32_t x, int32_t y, RGBQUAD c, float blend, bool bSetAlpha = false);
    void DrawLine(int32_t StartX, int32_t EndX, int32_t StartY, int32_t EndY, RGBQUAD color,
                  bool bSetAlpha = false);
    void DrawLine(int32_t StartX, int32_t EndX, int32_t StartY, int32_t EndY, uint32_t cr);
    // Combines this image with imgsrc2 at the offset (see ImageOpType).
    bool Mix(const Image& imgsrc2, ImageOpType op, int32_t lXOffset = 0, int32_t lYOffset = 0,
             bool bMixAlpha = false);
    // Copies the pixels of imagesrc2 that are not transparent to (x + offset).
    void MixFrom(const Image& imagesrc2, int32_t lXOffset, int32_t lYOffset);
    // Moves a position outside the picture in by the method (repeat, wrap,
    // mirror); true when it is inside afterwards.
    bool OverflowCoordinates(int32_t& x, int32_t& y, OverflowMethod const ofMethod) const;
    bool OverflowCoordinates(float& x, float& y, OverflowMethod const ofMethod) const;
    // The colour (alpha in rgbReserved) of a pixel, or what the method gives
    // outside the picture.
    RGBQUAD GetPixelColorWithOverflow(int32_t x, int32_t y, OverflowMethod const ofMethod = OM_BACKGROUND,
                                      const RGBQUAD* const rplColor = nullptr) const;
    // The colour at a point between pixel centres (integer positions).
    RGBQUAD GetPixelColorInterpolated(float x, float y, InterpolationMethod const inMethod = IM_BILINEAR,
                                      OverflowMethod const ofMethod = OM_BACKGROUND,
                                      const RGBQUAD* const rplColor = nullptr) const;
    // The mean colour over the w x h area centred at (xc, yc), pixels weighed
    // by how much of them it covers; a point's interpolated colour for an area
    // up to a pixel.
    RGBQUAD GetAreaColorInterpolated(float const xc, float const yc, float const w, float const h,
                                     InterpolationMethod const inMethod, OverflowMethod const ofMethod = OM_BACKGROUND,
                                     const RGBQUAD* const rplColor = nullptr) const;

    // --- geometric transforms ------------------------------------------------
    bool Flip(bool bFlipSelection = false, bool bFlipAlpha = true);
    bool Mirror(bool bMirrorSelection = false, bool bMirrorAlpha = true);
    bool RotateLeft(Image* iDst = nullptr);
    bool RotateRight(Image* iDst = nullptr);
    bool Rotate180(Image* iDst = nullptr);
    // Rows counted from the top; right and bottom are outside the result.
    bool Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, Image* iDst = nullptr);
    bool Crop(const RECT& rect, Image* iDst = nullptr);
    // mode 0 bilinear, 1 nearest pixel, 2 bicubic.
    bool Resample(int32_t newx, int32_t newy, int mode = 1, Image* iDst = nullptr);
    // Free rotation about the centre, degrees clockwise on the screen; the
    // result holds the whole turned picture unless bKeepOriginalSize. Rotate is
    // Rotate2 with its defaults.
    bool Rotate(float angle, Image* iDst = nullptr);
    bool Rotate2(float angle, Image* iDst = nullptr, InterpolationMethod inMethod = IM_BILINEAR,
                 OverflowMethod ofMethod = OM_BACKGROUND, const RGBQUAD* replColor = nullptr,
                 bool const optimizeRightAngles = true, bool const bKeepOriginalSize = false);
    // Shrinking averages over each new pixel's area unless disableAveraging.
    bool Resample2(int32_t newx, int32_t newy, InterpolationMethod const inMethod = IM_BICUBIC2,
                   OverflowMethod const ofMethod = OM_REPEAT, Image* const iDst = nullptr,
                   bool const disableAveraging = false);
    // Shrinks by area averaging; a palette picture keeps its depth and palette
    // unless bChangeBpp.
    bool QIShrink(int32_t newx, int32_t newy, Image* const iDst = nullptr, bool bChangeBpp = false);
    // The width x height rectangle whose top-left corner is (topx, topy)
    // (rows from the top) and whose top edge runs at angle degrees clockwise.
    bool CropRotatedRectangle(int32_t topx, int32_t topy, int32_t width, int32_t height, float angle,
                              Image* iDst = nullptr);
    // Shears: pixel (x, y) takes (x + xgain (y - ypivot), y + ygain (x - xpivot)).
    bool Skew(float xgain, float ygain, int32_t xpivot = 0, int32_t ypivot = 0, bool bEnableInterpolation = false);
    // Borders of canvascolor around the picture (top and bottom as seen).
    bool Expand(int32_t left, int32_t top, int32_t right, int32_t bottom, RGBQUAD canvascolor, Image* iDst = nullptr);
    // The picture centred on a newx x newy canvas.
    bool Expand(int32_t newx, int32_t newy, RGBQUAD canvascolor, Image* iDst = nullptr);
    // The picture shrunk to fit newx x newy, keeping its proportions, centred on
    // a canvas of that size.
    bool Thumbnail(int32_t newx, int32_t newy, RGBQUAD canvascolor, Image* iDst = nullptr);
    // Within rmax of the centre (0: half the shorter side): 0 bulge (fish-eye),
    // 1 pinch, 2 swirl by Koeff radians at the centre, 3 cylinder mirror,
    // 4 rippled glass of Koeff pixels.
    bool CircleTransform(int32_t type, int32_t rmax = 0, float Koeff = 1.0f);

    // --- colour depth --------------------------------------------------------
    bool IncreaseBpp(uint32_t nbit);
    bool DecreaseBpp(uint32_t nbit, bool errordiffusion, const RGBQUAD* ppal = nullptr,
                     uint32_t clrimportant = 0);
    bool GrayScale();
    bool Negative();
    // A black and white picture by the DitherMethod.
    bool Dither(int32_t method = 0);

    // --- tone and filters ----------------------------------------------------
    bool Filter(const int32_t* kernel, int32_t Ksize, int32_t Kfactor, int32_t Koffset);
    bool GaussianBlur(float radius = 1.0f, Image* iDst = nullptr);
    bool Threshold(uint8_t level);
    bool Threshold(const Image* pThresholdMask);
    // An automatic threshold level of an 8-bit picture (-1 for other depths):
    // method 1 Otsu, 2 minimum error (Kittler-Illingworth), 3 maximum entropy
    // (Kapur), 4 iterative intersection (Ridler-Calvard), 0 their mean.
    int32_t OptimalThreshold(int32_t method = 0, const RECT* pBox = nullptr,
                             const Image* pContrastMask = nullptr) const;
    bool Combine(const Image* r, const Image* g, const Image* b, const Image* a, int32_t colorspace = 0);
    // Tone members change only the pixels inside the selection, when there is one.
    // HistogramStretch: method 0 by luminance, 1 channels linked, 2 each channel;
    // threshold (0 to 0.5) the share of pixels let go at each end.
    bool HistogramStretch(int32_t method = 0, double threshold = 0);
    bool HistogramEqualize();
    bool HistogramNormalize();
    bool HistogramRoot();
    bool HistogramLog();
    // Counts of 256 levels of each channel in the colour space (each array
    // optional, gray the luminance); the largest count.
    int32_t Histogram(int32_t* red, int32_t* green = nullptr, int32_t* blue = nullptr, int32_t* gray = nullptr,
                      int32_t colorspace = 0) const;
    bool Contour();
    bool Jitter(int32_t radius = 2);
    bool Repair(float radius = 0.25f, int32_t niterations = 1, int32_t colorspace = 0);
    bool Noise(int32_t level);
    bool Median(int32_t Ksize = 3);
    bool Gamma(float gamma);
    bool GammaRGB(float gammaR, float gammaG, float gammaB);
    bool ShiftRGB(int32_t r, int32_t g, int32_t b);
    // Pixels above (bDirection) or below level take nBkgndColor, and its
    // reserved byte as alpha with bSetAlpha.
    bool Threshold2(uint8_t level, bool bDirection, RGBQUAD nBkgndColor, bool bSetAlpha = false);
    bool Colorize(uint8_t hue, uint8_t sat, float blend = 1.0f);
    // brightness -255 to 255, contrast -100 to 100 (percent).
    bool Light(int32_t brightness, int32_t contrast = 0);
    float Mean() const;
    bool Erode(int32_t Ksize = 2);
    bool Dilate(int32_t Ksize = 2);
    bool Edge(int32_t Ksize = 2);
    bool UnsharpMask(float radius = 5.0f, float amount = 0.5f, int32_t threshold = 0);
    bool Lut(const uint8_t* pLut);
    bool Lut(const uint8_t* pLutR, const uint8_t* pLutG, const uint8_t* pLutB, const uint8_t* pLutA = nullptr);
    bool TextBlur(uint8_t threshold = 100, uint8_t decay = 2, uint8_t max_depth = 5, bool bBlurHorizontal = true,
                  bool bBlurVertical = true, Image* iDst = nullptr);
    bool SelectiveBlur(float radius = 1.0f, uint8_t threshold = 25, Image* iDst = nullptr);
    bool Solarize(uint8_t level = 128, bool bLinkedChannels = true);
    bool FloodFill(const int32_t xStart, const int32_t yStart, const RGBQUAD cFillColor, const uint8_t tolerance = 0,
                   uint8_t nOpacity = 255, const bool bSelectFilledArea = false, const uint8_t nSelectionLevel = 255);
    bool Saturate(const int32_t saturation, const int32_t colorspace = 1);
    bool ConvertColorSpace(const int32_t dstColorSpace, const int32_t srcColorSpace);
    bool AdaptiveThreshold(int32_t method = 0, int32_t nBoxSize = 64, const Image* pContrastMask = nullptr,
                           int32_t nBias = 0, float fGlobalLocalBalance = 0.5f);
    bool RedEyeRemove(float strength = 0.8f);
    bool Trace(RGBQUAD color_target, RGBQUAD color_trace);

    // --- colour spaces -------------------------------------------------------
    bool SplitRGB(Image* r, Image* g, Image* b) const;
    bool SplitHSL(Image* h, Image* s, Image* l) const;
    bool SplitYUV(Image* y, Image* u, Image* v) const;
    bool SplitYIQ(Image* y, Image* i, Image* q) const;
    bool SplitXYZ(Image* x, Image* y, Image* z) const;
    bool SplitCMYK(Image* c, Image* m, Image* y, Image* k) const;
    static RGBQUAD HSLtoRGB(RGBQUAD lHSLColor);
    static RGBQUAD HSLtoRGB(uint32_t cHSLColor);
    static RGBQUAD RGBtoHSL(RGBQUAD lRGBColor);
    static RGBQUAD YUVtoRGB(RGBQUAD lYUVColor);
    static RGBQUAD RGBtoYUV(RGBQUAD lRGBColor);
    static RGBQUAD YIQtoRGB(RGBQUAD lYIQColor);
    static RGBQUAD RGBtoYIQ(RGBQUAD lRGBColor);
    static RGBQUAD XYZtoRGB(RGBQUAD lXYZColor);
    static RGBQUAD RGBtoXYZ(RGBQUAD lRGBColor);
    static RGBQUAD RGBtoRGBQUAD(uint32_t cr);
    static uint32_t RGBQUADtoRGB(RGBQUAD c);

    // --- selection plane (one byte per pixel, 0 outside) ---------------------
    bool SelectionIsValid() const;
    bool SelectionClear(uint8_t level = 0);
    bool SelectionCreate();
    bool SelectionDelete();
    bool SelectionInvert();
    bool SelectionMirror();
    bool SelectionFlip();
    // Rectangles and ellipses in stored coordinates; the corners may come in any
    // order and the larger x and y lie outside.
    bool SelectionAddRect(RECT r, uint8_t level = 255);
    bool SelectionAddEllipse(RECT r, uint8_t level = 255);
    bool SelectionAddPolygon(const POINT* points, int32_t npoints, uint8_t level = 255);
    bool SelectionAddColor(RGBQUAD c, uint8_t level = 255);
    bool SelectionAddPixel(int32_t x, int32_t y, uint8_t level = 255);
    bool SelectionCopy(const Image& from);
    bool SelectionIsInside(int32_t x, int32_t y) const;
    void SelectionGetBox(RECT& r) const;
    bool SelectionSplit(Image* dest) const;
    uint8_t SelectionGet(int32_t x, int32_t y) const;
    bool SelectionSet(const Image& from);
    void SelectionRebuildBox();
    uint8_t* SelectionGetPointer(int32_t x = 0, int32_t y = 0);
    const uint8_t* SelectionGetPointer(int32_t x = 0, int32_t y = 0) const;
    // The selected pixels as a region, rows from the top.
    bool SelectionToHRGN(QRegion& region) const;

    // --- alpha plane (one byte per pixel, 255 opaque) ------------------------
    void AlphaClear();
    bool AlphaCreate();
    void AlphaDelete();
    void AlphaInvert();
    bool AlphaMirror();
    bool AlphaFlip();
    bool AlphaCopy(const Image& from);
    bool AlphaSplit(Image* dest) const;
    void AlphaStrip();
    void AlphaSet(uint8_t level);
    bool AlphaSet(const Image& from);
    void AlphaSet(int32_t x, int32_t y, uint8_t level);
    uint8_t AlphaGet(int32_t x, int32_t y) const;
    uint8_t AlphaGetMax() const;
    void AlphaSetMax(uint8_t nAlphaMax);
    bool AlphaIsValid() const;
    uint8_t* AlphaGetPointer(int32_t x = 0, int32_t y = 0);
    const uint8_t* AlphaGetPointer(int32_t x = 0, int32_t y = 0) const;
    bool AlphaFromTransparency();
    void AlphaPaletteClear();
    void AlphaPaletteEnable(bool enable = true);
    bool AlphaPaletteIsEnabled() const;
    bool AlphaPaletteIsValid() const;
    bool AlphaPaletteSplit(Image* dest) const;

private:
    struct FreeDeleter
    {
        void operator()(void* p) const { std::free(p); }
    };
    using Block = std::unique_ptr<uint8_t[], FreeDeleter>;

    struct Info
    {
        uint32_t effWidth = 0;
        uint32_t type = FormatUnknown;
        std::string lastError;
        float quality = 90.0f;
        uint8_t jpegScale = 1;
        int32_t backgroundIndex = -1; // transparent palette index, -1 none
        RGBQUAD backgroundColor{255, 255, 255, 0}; // transparent colour
        uint8_t alphaMax = 255;
        bool alphaPaletteEnabled = false;
        bool enabled = true;
        int32_t xOffset = 0;
        int32_t yOffset = 0;
        uint32_t codecOptions[FormatMax] = {};
        int32_t frame = 0;
        int32_t numFrames = 0;
        uint32_t frameDelay = 0;
        uint8_t disposal = 0;
        bool getAllFrames = false;
        uint32_t flags = 0;
        EXIFINFO exif{};
    };

    BITMAPINFOHEADER& Header();
    const BITMAPINFOHEADER& Header() const;
    uint8_t* Pixels() const;
    bool Fail(const char* text);
    // Writes a new store of the other image's geometry in place of this one's,
    // keeping information, planes dropped.
    bool Recreate(uint32_t width, uint32_t height, uint32_t bpp);
    bool MakeWorkCopy(Image& work) const;
    bool IsGrayPaletteAt8() const;
    uint8_t ChannelValue(int32_t x, int32_t y) const;
    bool EncodeChecked(ByteSink& sink, uint32_t imagetype);

    Block m_dib;            // header, palette and rows in one block
    uint32_t m_dibSize = 0;
    Block m_selection;
    RECT m_selectionBox{0, 0, 0, 0};
    Block m_alpha;
    std::vector<std::unique_ptr<Image>> m_frames;
    Image* m_owner = nullptr; // the image whose frame this is, if any
    std::vector<std::unique_ptr<Image>> m_layers;
    Image* m_parent = nullptr; // the image whose layer this is, if any
    Info m_info;
    std::atomic<int32_t> m_progress{0};
    std::atomic<int32_t> m_escape{0};
};

} // namespace KyImaging
