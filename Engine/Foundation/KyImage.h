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

#include "Engine/EngineExport.h"
#include "Platform/Imaging/ImagingTypes.h"

#include <cstdint>
#include <memory>
#include <string>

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

    // --- frames ------------------------------------------------------------
    int32_t GetNumFrames() const;
    int32_t GetFrame() const;
    void SetFrame(int32_t nFrame);
    uint32_t GetFrameDelay() const;
    void SetFrameDelay(uint32_t d);
    uint8_t GetDisposalMethod() const;
    void SetDisposalMethod(uint8_t dm);
    int GetRetreiveAllFrames() const;
    void SetRetreiveAllFrames(int flag);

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

    // --- colour depth --------------------------------------------------------
    int IncreaseBpp(uint32_t nbit);
    int DecreaseBpp(uint32_t nbit, int errordiffusion, RGBQUAD* ppal = nullptr, uint32_t clrimportant = 0);
    int GrayScale();
    int Negative();

    // --- tone and filters ----------------------------------------------------
    int Filter(const int32_t* kernel, int32_t Ksize, int32_t Kfactor, int32_t Koffset);
    int GaussianBlur(float radius = 1.0f, CKyImage* iDst = nullptr);
    int Threshold(uint8_t level);
    int Threshold(CKyImage* pThresholdMask);
    int32_t OptimalThreshold(int32_t method = 0, RECT* pBox = nullptr, CKyImage* pContrastMask = nullptr);
    int Combine(CKyImage* r, CKyImage* g, CKyImage* b, CKyImage* a, int32_t colorspace = 0);

    // --- colour spaces -------------------------------------------------------
    int SplitRGB(CKyImage* r, CKyImage* g, CKyImage* b);
    int SplitHSL(CKyImage* h, CKyImage* s, CKyImage* l);
    int SplitYUV(CKyImage* y, CKyImage* u, CKyImage* v);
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
