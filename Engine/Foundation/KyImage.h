#pragma once
// CKyImage: the system's image, a device-independent bitmap (bottom row first,
// rows padded to 4 bytes, 1, 4, 8 or 24 bits per pixel) with optional selection
// and alpha planes, read from and written to image files. It owns one imaging
// object (KyImaging::Image) and forwards to it; it adds its constructors and the
// table of image type names with its lookups.
//
// Pixel operations address stored rows: y = 0 is the bottom row of the picture;
// picture pixel (x, y) counted from the top is stored row height - 1 - y.
// Results follow the Windows convention: int 1 or 0 for success; nothing throws
// except the constructors' std::bad_alloc.

#include "Engine/Foundation/EngineExport.h"
#include "Platform/Imaging/ImagingTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class QIcon;
class QImage;
class QPaintDevice;
class QPainter;
class QRegion;

namespace KyImaging {
class Image;
}

class ENGINE_API CKyImage
{
public:
    explicit CKyImage(uint32_t imagetype = 0);
    CKyImage(uint32_t dwWidth, uint32_t dwHeight, uint32_t wBpp, uint32_t imagetype = 0);
    CKyImage(const CKyImage& src, int copypixels = 1, int copyselection = 1, int copyalpha = 1);
    CKyImage(const std::wstring& filename, uint32_t imagetype);
    CKyImage(const uint8_t* buffer, uint32_t size, uint32_t imagetype);
    virtual ~CKyImage();
    CKyImage& operator=(const CKyImage&) = delete;

    // The imaging object, for operations not forwarded here; the image keeps it.
    KyImaging::Image* GetXImage() const;

    // --- type names --------------------------------------------------------
    // The name of the current type ("BMP", "JPG", ...); empty for 0, 16 and unknown ids.
    std::wstring GetExt() const;
    // Exact name match after removing points and converting to upper case; 0 when none.
    static uint32_t GetImageTypeFromExt(const std::wstring& ext);
    // The first three characters of an extension, without regard to case; 0 when none.
    static uint32_t GetTypeIdFromName(const std::wstring& ext);
    static uint32_t GetNumTypes();
    static uint32_t GetTypeIdFromIndex(uint32_t index);
    static uint32_t GetTypeIndexFromId(uint32_t id);

    // --- store -------------------------------------------------------------
    void* Create(uint32_t dwWidth, uint32_t dwHeight, uint32_t wBpp, uint32_t imagetype = 0);
    int Destroy();
    int DestroyFrames();
    void Clear(uint8_t bval = 0);
    void Copy(const CKyImage& src, int copypixels = 1, int copyselection = 1, int copyalpha = 1);
    uint8_t* GetBits(uint32_t row = 0);
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint16_t GetBpp() const;
    uint32_t GetEffWidth() const;
    uint32_t GetSize() const;
    void* GetDIB() const;
    int IsValid() const;
    uint32_t GetType() const;
    int SetType(uint32_t type);

    // --- files and buffers ---------------------------------------------------
    int Load(const std::wstring& filename, uint32_t imagetype = 0);
    // Checks the type first and writes through a temporary file beside the
    // target: a failed save leaves an existing file as it was.
    int Save(const std::wstring& filename, uint32_t imagetype);
    int Decode(const uint8_t* buffer, uint32_t size, uint32_t imagetype);
    // The buffer is allocated by the image; free it with FreeMemory.
    int Encode(uint8_t*& buffer, int32_t& size, uint32_t imagetype);
    static void FreeMemory(void* memblock);
    int CheckFormat(const uint8_t* buffer, uint32_t size, uint32_t imagetype = 0);

    // --- bitmap and device conversions ---------------------------------------
    // Qt's forms in place of the Windows handles. With bTransparency the
    // QImage's alpha becomes the alpha plane.
    int CreateFromHBITMAP(const QImage& hbmp, int bTransparency = 0);
    // Upright; with a device in the device's premultiplied ARGB32.
    QImage MakeBitmap(QPaintDevice* hdc = nullptr, int bTransparency = 0);
    QIcon MakeIcon(QPaintDevice* hdc = nullptr, int bTransparency = 0);
    // Draws the picture upright into the rectangle, which it fills exactly
    // (area mean when shrinking, nearest pixel when enlarging); dwRop is a
    // raster operation (KyImaging::SRCCOPY, ...). 1 drawn, else 0.
    int32_t Stretch(QPainter* hdc, int32_t xoffset, int32_t yoffset, int32_t xsize, int32_t ysize,
                    uint32_t dwRop = KyImaging::SRCCOPY);
    int32_t Stretch(QPainter* hdc, const RECT& rect, uint32_t dwRop = KyImaging::SRCCOPY);
    // A picture of a registered language library (":/Engine/Ko/...").
    int LoadResource(const std::wstring& hRes, uint32_t imagetype);
    // Red, green, blue, alpha bytes a pixel, rows from the bottom unless
    // bFlipY; free with FreeMemory.
    int Encode2RGBA(uint8_t*& buffer, int32_t& size, int bFlipY = 0);

    // --- information and options ---------------------------------------------
    uint32_t GetNumColors() const;
    uint8_t GetColorType() const;
    int32_t GetXDPI() const;
    int32_t GetYDPI() const;
    void SetXDPI(int32_t dpi);
    void SetYDPI(int32_t dpi);
    uint32_t GetClrImportant() const;
    void SetClrImportant(uint32_t ncolors = 0);
    void GetOffset(int32_t* x, int32_t* y) const;
    void SetOffset(int32_t x, int32_t y);
    uint32_t GetFlags() const;
    void SetFlags(uint32_t flags, int bLockReservedFlags = 1);
    int IsEnabled() const;
    void Enable(int enable = 1);
    // A plain store, readable from another thread.
    int32_t GetProgress() const;
    void SetProgress(int32_t nProgress);
    int32_t GetEscape() const;
    void SetEscape(int32_t i);
    const char* GetLastError() const;
    static const char* GetVersion();
    static float GetVersionNumber();

    // --- codec options -------------------------------------------------------
    uint8_t GetJpegQuality() const;
    void SetJpegQuality(uint8_t q);
    float GetJpegQualityF() const;
    void SetJpegQualityF(float q);
    uint8_t GetJpegScale() const;
    void SetJpegScale(uint8_t q);
    uint32_t GetCodecOption(uint32_t imagetype = 0) const;
    int SetCodecOption(uint32_t opt, uint32_t imagetype = 0);
    // The camera record of the last JPEG or camera raw file read.
    EXIFINFO* GetExifInfo();
    // The EXIF thumbnail of a JPEG or camera raw file (imageType, 0 to
    // recognise it) written to outname as JPEG through a temporary file.
    int GetExifThumbnail(const std::wstring& filename, const std::wstring& outname, int32_t imageType);
    // Turns the picture upright for an EXIF orientation (0: the record's).
    int RotateExif(int32_t orientation = 0);

    // --- frames ------------------------------------------------------------
    int32_t GetNumFrames() const;
    int32_t GetFrame() const;
    void SetFrame(int32_t nFrame);
    uint32_t GetFrameDelay() const;
    void SetFrameDelay(uint32_t d);
    uint8_t GetDisposalMethod() const;
    void SetDisposalMethod(uint8_t dm);
    int GetRetreiveAllFrames() const;
    // With 1, multi-page TIFF, animated GIF, MNG and multi-image ICO files
    // keep every frame (GetFrame(n)), all together within the size limit.
    void SetRetreiveAllFrames(int flag);
    // Frame n of a file read with every frame; the image keeps it; null when none.
    KyImaging::Image* GetFrame(int32_t nFrame) const;
    int LayerCreate(int32_t position = -1);
    int LayerDelete(int32_t position = -1);
    void LayerDeleteAll();
    int32_t GetNumLayers() const;

    // --- palette and transparency --------------------------------------------
    int IsGrayScale() const;
    int IsIndexed() const;
    int IsSamePalette(const CKyImage& img, int bCheckAlpha = 1) const;
    uint32_t GetPaletteSize() const;
    RGBQUAD* GetPalette() const;
    RGBQUAD GetPaletteColor(uint8_t idx) const;
    int GetPaletteColor(uint8_t i, uint8_t* r, uint8_t* g, uint8_t* b) const;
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
    void BlendPalette(uint32_t cr, int32_t perc);
    void HuePalette(float correction = 1);
    int32_t GetTransIndex() const;
    RGBQUAD GetTransColor() const;
    void SetTransIndex(int32_t idx);
    void SetTransColor(RGBQUAD rgb);
    int IsTransparent() const;
    int IsTransparent(int32_t x, int32_t y) const;

    // --- pixels --------------------------------------------------------------
    int IsInside(int32_t x, int32_t y) const;
    RGBQUAD GetPixelColor(int32_t x, int32_t y, int bGetAlpha = 1) const;
    uint8_t GetPixelIndex(int32_t x, int32_t y) const;
    // (306 red + 601 green + 117 blue) / 1024, rounded down.
    uint8_t GetPixelGray(int32_t x, int32_t y) const;
    void SetPixelColor(int32_t x, int32_t y, RGBQUAD c, int bSetAlpha = 0);
    // cr is a Windows colour value: red in the low byte, then green, then blue.
    void SetPixelColor(int32_t x, int32_t y, uint32_t cr);
    void SetPixelIndex(int32_t x, int32_t y, uint8_t i);
    void BlendPixelColor(int32_t x, int32_t y, RGBQUAD c, float blend, int bSetAlpha = 0);
    void DrawLine(int32_t StartX, int32_t EndX, int32_t StartY, int32_t EndY, RGBQUAD color, int bSetAlpha = 0);
    void DrawLine(int32_t StartX, int32_t EndX, int32_t StartY, int32_t EndY, uint32_t cr);
    // op is a KyImaging::ImageOpType: 6 copies the second image's pixels where
    // they are not transparent, 10 averages.
    int Mix(const CKyImage& imgsrc2, int32_t op, int32_t lXOffset = 0, int32_t lYOffset = 0, int bMixAlpha = 0);
    void MixFrom(CKyImage& imagesrc2, int32_t lXOffset, int32_t lYOffset);
    // Methods are KyImaging::OverflowMethod and InterpolationMethod values.
    int OverflowCoordinates(int32_t& x, int32_t& y, int32_t ofMethod);
    int OverflowCoordinates(float& x, float& y, int32_t ofMethod);
    RGBQUAD GetPixelColorWithOverflow(int32_t x, int32_t y, int32_t ofMethod = KyImaging::OM_BACKGROUND,
                                      RGBQUAD* rplColor = nullptr);
    RGBQUAD GetPixelColorInterpolated(float x, float y, int32_t inMethod = KyImaging::IM_BILINEAR,
                                      int32_t ofMethod = KyImaging::OM_BACKGROUND, RGBQUAD* rplColor = nullptr);
    RGBQUAD GetAreaColorInterpolated(float xc, float yc, float w, float h, int32_t inMethod,
                                     int32_t ofMethod = KyImaging::OM_BACKGROUND, RGBQUAD* rplColor = nullptr);

    // --- geometric transforms ------------------------------------------------
    int Flip(int bFlipSelection = 0, int bFlipAlpha = 1);
    int Mirror(int bMirrorSelection = 0, int bMirrorAlpha = 1);
    int RotateLeft(CKyImage* iDst = nullptr);
    int RotateRight(CKyImage* iDst = nullptr);
    int Rotate180(CKyImage* iDst = nullptr);
    // Rows counted from the top; the right column and the bottom row are outside.
    int Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, CKyImage* iDst = nullptr);
    int Crop(const RECT& rect, CKyImage* iDst = nullptr);
    // mode 0 bilinear (area mean when shrinking), 1 nearest pixel, 2 bicubic.
    int Resample(int32_t newx, int32_t newy, int mode = 1, CKyImage* iDst = nullptr);
    // Angles in degrees, clockwise on the screen like RotateRight.
    int Rotate(float angle, CKyImage* iDst = nullptr);
    int Rotate2(float angle, CKyImage* iDst = nullptr, int32_t inMethod = KyImaging::IM_BILINEAR,
                int32_t ofMethod = KyImaging::OM_BACKGROUND, RGBQUAD* replColor = nullptr, int optimizeRightAngles = 1,
                int bKeepOriginalSize = 0);
    int Resample2(int32_t newx, int32_t newy, int32_t inMethod = KyImaging::IM_BICUBIC2,
                  int32_t ofMethod = KyImaging::OM_REPEAT, CKyImage* iDst = nullptr, int disableAveraging = 0);
    int QIShrink(int32_t newx, int32_t newy, CKyImage* iDst = nullptr, int bChangeBpp = 0);
    // (topx, topy) counts rows from the top.
    int CropRotatedRectangle(int32_t topx, int32_t topy, int32_t width, int32_t height, float angle,
                             CKyImage* iDst = nullptr);
    int Skew(float xgain, float ygain, int32_t xpivot = 0, int32_t ypivot = 0, int bEnableInterpolation = 0);
    int Expand(int32_t left, int32_t top, int32_t right, int32_t bottom, RGBQUAD canvascolor, CKyImage* iDst = nullptr);
    int Expand(int32_t newx, int32_t newy, RGBQUAD canvascolor, CKyImage* iDst = nullptr);
    int Thumbnail(int32_t newx, int32_t newy, RGBQUAD canvascolor, CKyImage* iDst = nullptr);
    int CircleTransform(int32_t type, int32_t rmax = 0, float Koeff = 1.0f);

    // --- colour depth --------------------------------------------------------
    int IncreaseBpp(uint32_t nbit);
    int DecreaseBpp(uint32_t nbit, int errordiffusion, RGBQUAD* ppal = nullptr, uint32_t clrimportant = 0);
    int GrayScale();
    int Negative();
    // method: a KyImaging::DitherMethod.
    int Dither(int32_t method = 0);

    // --- tone and filters ----------------------------------------------------
    int Filter(const int32_t* kernel, int32_t Ksize, int32_t Kfactor, int32_t Koffset);
    int GaussianBlur(float radius = 1.0f, CKyImage* iDst = nullptr);
    int Threshold(uint8_t level);
    int Threshold(CKyImage* pThresholdMask);
    int32_t OptimalThreshold(int32_t method = 0, RECT* pBox = nullptr, CKyImage* pContrastMask = nullptr);
    int Combine(CKyImage* r, CKyImage* g, CKyImage* b, CKyImage* a, int32_t colorspace = 0);
    // These change only the pixels inside the selection when there is one.
    int HistogramStretch(int32_t method = 0, double threshold = 0);
    int HistogramEqualize();
    int HistogramNormalize();
    int HistogramRoot();
    int HistogramLog();
    int32_t Histogram(int32_t* red, int32_t* green = nullptr, int32_t* blue = nullptr, int32_t* gray = nullptr,
                      int32_t colorspace = 0);
    int Contour();
    int Jitter(int32_t radius = 2);
    int Repair(float radius = 0.25f, int32_t niterations = 1, int32_t colorspace = 0);
    int Noise(int32_t level);
    int Median(int32_t Ksize = 3);
    int Gamma(float gamma);
    int GammaRGB(float gammaR, float gammaG, float gammaB);
    int ShiftRGB(int32_t r, int32_t g, int32_t b);
    int Threshold2(uint8_t level, int bDirection, RGBQUAD nBkgndColor, int bSetAlpha = 0);
    int Colorize(uint8_t hue, uint8_t sat, float blend = 1.0f);
    int Light(int32_t brightness, int32_t contrast = 0);
    float Mean();
    int Erode(int32_t Ksize = 2);
    int Dilate(int32_t Ksize = 2);
    int Edge(int32_t Ksize = 2);
    int UnsharpMask(float radius = 5.0f, float amount = 0.5f, int32_t threshold = 0);
    int Lut(const uint8_t* pLut);
    int Lut(const uint8_t* pLutR, const uint8_t* pLutG, const uint8_t* pLutB, const uint8_t* pLutA = nullptr);
    int TextBlur(uint8_t threshold = 100, uint8_t decay = 2, uint8_t max_depth = 5, int bBlurHorizontal = 1,
                 int bBlurVertical = 1, CKyImage* iDst = nullptr);
    int SelectiveBlur(float radius = 1.0f, uint8_t threshold = 25, CKyImage* iDst = nullptr);
    int Solarize(uint8_t level = 128, int bLinkedChannels = 1);
    int FloodFill(int32_t xStart, int32_t yStart, RGBQUAD cFillColor, uint8_t tolerance = 0, uint8_t nOpacity = 255,
                  int bSelectFilledArea = 0, uint8_t nSelectionLevel = 255);
    int Saturate(int32_t saturation, int32_t colorspace = 1);
    int ConvertColorSpace(int32_t dstColorSpace, int32_t srcColorSpace);
    int AdaptiveThreshold(int32_t method = 0, int32_t nBoxSize = 64, CKyImage* pContrastMask = nullptr,
                          int32_t nBias = 0, float fGlobalLocalBalance = 0.5f);
    int RedEyeRemove(float strength = 0.8f);
    int Trace(RGBQUAD color_target, RGBQUAD color_trace);

    // --- colour spaces -------------------------------------------------------
    int SplitRGB(CKyImage* r, CKyImage* g, CKyImage* b);
    int SplitHSL(CKyImage* h, CKyImage* s, CKyImage* l);
    int SplitYUV(CKyImage* y, CKyImage* u, CKyImage* v);
    int SplitYIQ(CKyImage* y, CKyImage* i, CKyImage* q);
    int SplitXYZ(CKyImage* x, CKyImage* y, CKyImage* z);
    int SplitCMYK(CKyImage* c, CKyImage* m, CKyImage* y, CKyImage* k);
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

    // --- selection plane -----------------------------------------------------
    int SelectionIsValid() const;
    int SelectionClear(uint8_t level = 0);
    int SelectionCreate();
    int SelectionDelete();
    int SelectionInvert();
    int SelectionMirror();
    int SelectionFlip();
    int SelectionAddRect(RECT r, uint8_t level = 255);
    int SelectionAddEllipse(RECT r, uint8_t level = 255);
    int SelectionAddPolygon(POINT* points, int32_t npoints, uint8_t level = 255);
    int SelectionAddColor(RGBQUAD c, uint8_t level = 255);
    int SelectionAddPixel(int32_t x, int32_t y, uint8_t level = 255);
    int SelectionCopy(const CKyImage& from);
    int SelectionIsInside(int32_t x, int32_t y) const;
    void SelectionGetBox(RECT& r) const;
    int SelectionSplit(CKyImage* dest) const;
    uint8_t SelectionGet(int32_t x, int32_t y) const;
    int SelectionSet(const CKyImage& from);
    void SelectionRebuildBox();
    uint8_t* SelectionGetPointer(int32_t x = 0, int32_t y = 0);
    // The selected pixels, rows from the top.
    int SelectionToHRGN(QRegion& region);

    // --- alpha plane ---------------------------------------------------------
    void AlphaClear();
    int AlphaCreate();
    void AlphaDelete();
    void AlphaInvert();
    int AlphaMirror();
    int AlphaFlip();
    int AlphaCopy(const CKyImage& from);
    int AlphaSplit(CKyImage* dest) const;
    void AlphaStrip();
    void AlphaSet(uint8_t level);
    int AlphaSet(const CKyImage& from);
    void AlphaSet(int32_t x, int32_t y, uint8_t level);
    uint8_t AlphaGet(int32_t x, int32_t y) const;
    uint8_t AlphaGetMax() const;
    void AlphaSetMax(uint8_t nAlphaMax);
    int AlphaIsValid() const;
    uint8_t* AlphaGetPointer(int32_t x = 0, int32_t y = 0);
    int AlphaFromTransparency();
    void AlphaPaletteClear();
    void AlphaPaletteEnable(int enable = 1);
    int AlphaPaletteIsEnabled() const;
    int AlphaPaletteIsValid() const;
    int AlphaPaletteSplit(CKyImage* dest) const;

private:
    std::unique_ptr<KyImaging::Image> m_image;
};
