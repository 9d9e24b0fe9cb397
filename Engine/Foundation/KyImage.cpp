/*
 * Puts an interface of ints, wide strings and plain pointers in front of a KyImaging::Image.
 * CKyImage holds one such image in m_image; a call converts its arguments to the image's types,
 * runs there, and has its answer converted back. Flags are compared with 0, bool answers return as
 * 1 or 0, and other CKyImage arguments are replaced by the images inside them. Decided here are
 * the type names and ids, the colour type and what becomes of text that cannot be converted. Each
 * constructor creates the image, and the methods use m_image with no null check, so it must stay
 * set for the object's whole life.
 */
#include "Engine/Foundation/KyImage.h"

#include "Platform/Folders/KyFolders.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Text/KyText.h"

#include <QIcon>
#include <QImage>
#include <QRegion>

#include <algorithm>
#include <array>
#include <filesystem>

using KyImaging::Image;

namespace {

// The engine's names of the image type ids; empty where an id has no name.
constexpr std::array<const wchar_t*, KyImaging::FormatMax> kTypeNames = {
    L"",    L"BMP", L"GIF", L"JPG", L"PNG", L"ICO", L"TIF", L"TGA", L"PCX", L"WBMP", L"WMF",
    L"J2K", L"J2C", L"PGX", L"PNM", L"RAS", L"",    L"MNG", L"SKA", L"RAW", L"PSD"};

// The first three letters of an extension and their type id; the first match wins.
struct NamePrefix
{
    // Must be exactly three lower-case characters: GetTypeIdFromName lowers the caller's text but
    // not this one, and compares three characters without looking for a terminator. An entry in
    // capitals could never match, and a shorter one would be read past its end.
    const wchar_t* prefix;
    // The same numbering as the positions in kTypeNames, so the id found for "jpe", 3, gives the
    // name "JPG" there. Several prefixes may share one id.
    uint32_t id;
};
// No prefix occurs twice at present, so the order of the entries has no effect on the result. It
// begins to matter once a prefix is added again with another id. Longer extensions are covered by
// their start: "jpeg" is found through "jpe", "jfif" through "jfi" and "tiff" through "tif".
constexpr NamePrefix kNamePrefixes[] = {
    {L"bmp", 1},  {L"jpg", 3},  {L"jpe", 3},  {L"jfi", 3},  {L"gif", 2},  {L"png", 4},  {L"ico", 5},
    {L"cur", 5},  {L"tif", 6},  {L"tga", 7},  {L"pcx", 8},  {L"wbm", 9},  {L"wmf", 10}, {L"emf", 10},
    {L"jp2", 11}, {L"j2k", 11}, {L"jpc", 12}, {L"j2c", 12}, {L"pgx", 13}, {L"ras", 15}, {L"pnm", 14},
    {L"pgm", 14}, {L"ppm", 14}, {L"mng", 17}, {L"jng", 17}, {L"ska", 18}, {L"psd", 20}, {L"nef", 19},
    {L"crw", 19}, {L"cr2", 19}, {L"dng", 19}, {L"arw", 19}, {L"erf", 19}, {L"3fr", 19}, {L"dcr", 19},
    {L"raw", 19}, {L"x3f", 19}, {L"mef", 19}, {L"raf", 19}, {L"mrw", 19}, {L"pef", 19}, {L"sr2", 19},
    {L"orf", 19}};

// Types the table counts: every id from 1 to 20 but 16.
constexpr uint32_t kNumTypes = 19;

// Changes a to z only and leaves other characters as they are, so matching a name does not depend
// on the locale of the process. In a Turkish locale, for instance, a locale-aware conversion of
// "i" could break the match with "GIF".
wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c; }
wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; }

// A wide file name as a path; empty when it is no valid text (the load or
// save then fails).
std::filesystem::path ToPath(const std::wstring& text)
{
    // The exception must not leave this function: constructors and methods that take a file name
    // call it while building the argument for the image, and their callers expect a failure as a
    // result code, not as a throw.
    try {
        return KyFolders::ToPath(text);
    } catch (const KyText::ConversionError&) {
        return {};
    }
}

// Turns an optional CKyImage argument into an optional Image argument. A null wrapper becomes a
// null image rather than being dereferenced, so the image itself decides what a missing
// destination, mask or channel means. The result is borrowed; the wrapper still owns it.
Image* X(CKyImage* image) { return image ? image->GetXImage() : nullptr; }
// Fixes the int answers at exactly 1 and 0. Use it for bool results only: a count or a level sent
// through it would shrink to 1.
int B(bool value) { return value ? 1 : 0; }
// The number is cast without a range check, so the callers' codes must equal the values of the
// enumeration, and a code outside it reaches the image as it is. Renumbering
// KyImaging::InterpolationMethod would therefore change the meaning of callers' numbers without a
// compile error. The same holds for OM below.
KyImaging::InterpolationMethod IM(int32_t method) { return static_cast<KyImaging::InterpolationMethod>(method); }
KyImaging::OverflowMethod OM(int32_t method) { return static_cast<KyImaging::OverflowMethod>(method); }

// A wide text as UTF-8; empty when it is no valid text.
std::string Utf8(const std::wstring& text)
{
    // Guards the resource name in the same way as ToPath guards file names: the conversion error
    // ends here, and the image is asked for an empty name instead.
    try {
        return KyText::ToUtf8(text);
    } catch (const KyText::ConversionError&) {
        return {};
    }
}

} // namespace

// The image is created even when no size is given, which is what lets the other methods go through
// m_image without a test.
CKyImage::CKyImage(uint32_t imagetype) : m_image(std::make_unique<Image>(imagetype)) {}

CKyImage::CKyImage(uint32_t dwWidth, uint32_t dwHeight, uint32_t wBpp, uint32_t imagetype)
    : m_image(std::make_unique<Image>(dwWidth, dwHeight, wBpp, imagetype))
{
}

// Makes a separate Image from the one in src, so the two wrappers do not share an owner. The three
// flags are passed as bools, where any nonzero int counts as true.
CKyImage::CKyImage(const CKyImage& src, int copypixels, int copyselection, int copyalpha)
    : m_image(std::make_unique<Image>(*src.m_image, copypixels != 0, copyselection != 0, copyalpha != 0))
{
}

// A constructor has no result to return, so a failed read does not show up here as the 0 that Load
// gives. A caller that needs to know must ask the finished object, for example with IsValid. A
// name that cannot be converted arrives as an empty path.
CKyImage::CKyImage(const std::wstring& filename, uint32_t imagetype)
    : m_image(std::make_unique<Image>(ToPath(filename), imagetype))
{
}

CKyImage::CKyImage(const uint8_t* buffer, uint32_t size, uint32_t imagetype)
    : m_image(std::make_unique<Image>(buffer, size, imagetype))
{
}

// Defaulted in this file because Image.h is included here: a std::unique_ptr can delete its object
// only where the type is complete. Moving it to a place that has just a forward declaration of
// Image would not compile.
CKyImage::~CKyImage() = default;

// Lends the image without giving up ownership, so the pointer must not be deleted and ends with
// this object. Although the method is const, the Image it returns can be changed.
Image* CKyImage::GetXImage() const { return m_image.get(); }

// --- type names ------------------------------------------------------------

std::wstring CKyImage::GetExt() const
{
    // The id comes from the image and is used as an array index, so it is checked against the
    // table size first. An id beyond the table gives empty text, and id 3 gives "JPG".
    const uint32_t type = m_image->GetType();
    return type < kTypeNames.size() ? kTypeNames[type] : L"";
}

// Finds an id by the whole name, unlike GetTypeIdFromName, which looks at three letters. Dots are
// dropped and letters raised first, so ".jpg" becomes "JPG" and gives 3, while "jpeg" becomes
// "JPEG", equals no name and gives 0. What it accepts is the set of names that GetExt returns.
uint32_t CKyImage::GetImageTypeFromExt(const std::wstring& ext)
{
    std::wstring name;
    // Drops dots wherever they stand, not just a leading one. It therefore expects an extension: a
    // full name such as "a.png" becomes "APNG" and is not found.
    for (wchar_t c : ext)
        if (c != L'.')
            name += AsciiUpper(c);
    // Text that is empty or consists of dots must stop here, because the table also has entries
    // for ids without a name, and an empty text could be taken for one of those.
    if (name.empty())
        return 0;
    // Starts at 1 because 0 is the answer for "not found" and must not also be a match.
    for (uint32_t id = 1; id < kTypeNames.size(); ++id)
        if (name == kTypeNames[id])
            return id;
    return 0;
}

// Matches only the first three characters, in either case, against kNamePrefixes. "TIFF" is read
// as "tif" and gives 6, and "jpeg" as "jpe" and gives 3. Dots are not removed here: ".png" is read
// as ".pn" and gives 0, so the caller has to strip the dot, which GetImageTypeFromExt does by
// itself.
uint32_t CKyImage::GetTypeIdFromName(const std::wstring& ext)
{
    // The next step reads three characters, so shorter text is turned away before it. Text of
    // exactly three characters is enough.
    if (ext.size() < 3)
        return 0;
    // This array has no terminator, so it must not be used as a string. The comparison below is
    // bounded to its three elements.
    const wchar_t head[3] = {AsciiLower(ext[0]), AsciiLower(ext[1]), AsciiLower(ext[2])};
    for (const NamePrefix& entry : kNamePrefixes)
        if (std::equal(head, head + 3, entry.prefix))
            return entry.id;
    return 0;
}

// Counts the ids that have an index, not the largest id. The valid indices run from 1 to this
// count, 19, and the last of them stands for id 20.
uint32_t CKyImage::GetNumTypes() { return kNumTypes; }

// Numbers the types without a gap, so that a caller can list them by counting from 1 to
// GetNumTypes. Up to 15 index and id are equal; from 16 on the id is one higher, which skips id
// 16. Index 16 gives 17 and index 19 gives 20, while index 0 and anything from 20 up give 0.
uint32_t CKyImage::GetTypeIdFromIndex(uint32_t index)
{
    if (index <= 15)
        return index;
    if (index <= 19)
        return index + 1;
    return 0;
}

// The inverse of GetTypeIdFromIndex: id 17 gives index 16 and id 20 gives 19. Id 16 has no index
// and gives 0, as do ids above 20. The two methods, kNumTypes and kTypeNames have to change
// together when a type is added, or a round trip no longer returns the number it began with.
uint32_t CKyImage::GetTypeIndexFromId(uint32_t id)
{
    if (id <= 15)
        return id;
    if (id >= 17 && id <= 20)
        return id - 1;
    return 0;
}

// --- store -----------------------------------------------------------------

void* CKyImage::Create(uint32_t dwWidth, uint32_t dwHeight, uint32_t wBpp, uint32_t imagetype)
{
    // Hands back the image's own pointer instead of a 1 or 0, so callers test it against null.
    return m_image->Create(dwWidth, dwHeight, wBpp, imagetype);
}

int CKyImage::Destroy() { return B(m_image->Destroy()); }
int CKyImage::DestroyFrames() { return B(m_image->DestroyFrames()); }
void CKyImage::Clear(uint8_t bval) { m_image->Clear(bval); }

void CKyImage::Copy(const CKyImage& src, int copypixels, int copyselection, int copyalpha)
{
    m_image->Copy(*src.m_image, copypixels != 0, copyselection != 0, copyalpha != 0);
}

uint8_t* CKyImage::GetBits(uint32_t row) { return m_image->GetBits(row); }
uint32_t CKyImage::GetWidth() const { return m_image->GetWidth(); }
uint32_t CKyImage::GetHeight() const { return m_image->GetHeight(); }
uint16_t CKyImage::GetBpp() const { return m_image->GetBpp(); }
uint32_t CKyImage::GetEffWidth() const { return m_image->GetEffWidth(); }
uint32_t CKyImage::GetSize() const { return m_image->GetSize(); }
void* CKyImage::GetDIB() const { return m_image->GetDIB(); }
int CKyImage::IsValid() const { return B(m_image->IsValid()); }
uint32_t CKyImage::GetType() const { return m_image->GetType(); }
int CKyImage::SetType(uint32_t type) { return B(m_image->SetType(type)); }

// --- files and buffers -----------------------------------------------------

int CKyImage::Load(const std::wstring& filename, uint32_t imagetype)
{
    // A name that is no valid text does not throw; it becomes an empty path, and the failure comes
    // back as 0 like that of any other unreadable file.
    return B(m_image->Load(ToPath(filename), imagetype));
}

int CKyImage::Save(const std::wstring& filename, uint32_t imagetype)
{
    return B(m_image->Save(ToPath(filename), imagetype));
}

int CKyImage::Decode(const uint8_t* buffer, uint32_t size, uint32_t imagetype)
{
    return B(m_image->Decode(buffer, size, imagetype));
}

int CKyImage::Encode(uint8_t*& buffer, int32_t& size, uint32_t imagetype)
{
    // Both buffer and size are references, so the image can set the caller's own variables. They
    // are meaningful only when the result is 1.
    return B(m_image->Encode(buffer, size, imagetype));
}

void CKyImage::FreeMemory(void* memblock) { Image::FreeMemory(memblock); }

int CKyImage::CheckFormat(const uint8_t* buffer, uint32_t size, uint32_t imagetype)
{
    return B(m_image->CheckFormat(buffer, size, imagetype));
}

// --- bitmap and device conversions -----------------------------------------

int CKyImage::CreateFromHBITMAP(const QImage& hbmp, int bTransparency)
{
    return B(m_image->CreateFromHBITMAP(hbmp, bTransparency != 0));
}

QImage CKyImage::MakeBitmap(QPaintDevice* hdc, int bTransparency) { return m_image->MakeBitmap(hdc, bTransparency != 0); }
QIcon CKyImage::MakeIcon(QPaintDevice* hdc, int bTransparency) { return m_image->MakeIcon(hdc, bTransparency != 0); }

int32_t CKyImage::Stretch(QPainter* hdc, int32_t xoffset, int32_t yoffset, int32_t xsize, int32_t ysize,
                          uint32_t dwRop)
{
    // Returned as the image gives it, not through B, so callers must not assume that the value is
    // just 1 or 0.
    return m_image->Stretch(hdc, xoffset, yoffset, xsize, ysize, dwRop);
}

int32_t CKyImage::Stretch(QPainter* hdc, const RECT& rect, uint32_t dwRop) { return m_image->Stretch(hdc, rect, dwRop); }

int CKyImage::LoadResource(const std::wstring& hRes, uint32_t imagetype)
{
    // The image takes resource names in UTF-8, whereas file names go through ToPath as paths.
    // Invalid text turns into an empty name here.
    return B(m_image->LoadResource(Utf8(hRes), imagetype));
}

int CKyImage::Encode2RGBA(uint8_t*& buffer, int32_t& size, int bFlipY)
{
    return B(m_image->Encode2RGBA(buffer, size, bFlipY != 0));
}

// --- information and options -----------------------------------------------

uint32_t CKyImage::GetNumColors() const { return m_image->GetNumColors(); }

// Sums up the pixel layout in one code: 4 with a valid alpha plane, otherwise 1 for up to 8 bits
// per pixel and 2 for more. A 24-bit image gives 2, and the same image with alpha gives 4.
uint8_t CKyImage::GetColorType() const
{
    // Tested before the depth, so alpha wins at any depth: an 8-bit image with a valid alpha plane
    // gives 4, not 1.
    if (m_image->AlphaIsValid())
        return 4;
    return m_image->GetBpp() <= 8 ? 1 : 2;
}

int32_t CKyImage::GetXDPI() const { return m_image->GetXDPI(); }
int32_t CKyImage::GetYDPI() const { return m_image->GetYDPI(); }
void CKyImage::SetXDPI(int32_t dpi) { m_image->SetXDPI(dpi); }
void CKyImage::SetYDPI(int32_t dpi) { m_image->SetYDPI(dpi); }
uint32_t CKyImage::GetClrImportant() const { return m_image->GetClrImportant(); }
void CKyImage::SetClrImportant(uint32_t ncolors) { m_image->SetClrImportant(ncolors); }
void CKyImage::GetOffset(int32_t* x, int32_t* y) const { m_image->GetOffset(x, y); }
void CKyImage::SetOffset(int32_t x, int32_t y) { m_image->SetOffset(x, y); }
uint32_t CKyImage::GetFlags() const { return m_image->GetFlags(); }
void CKyImage::SetFlags(uint32_t flags, int bLockReservedFlags) { m_image->SetFlags(flags, bLockReservedFlags != 0); }
int CKyImage::IsEnabled() const { return B(m_image->IsEnabled()); }
void CKyImage::Enable(int enable) { m_image->Enable(enable != 0); }
int32_t CKyImage::GetProgress() const { return m_image->GetProgress(); }
void CKyImage::SetProgress(int32_t nProgress) { m_image->SetProgress(nProgress); }
int32_t CKyImage::GetEscape() const { return m_image->GetEscape(); }
void CKyImage::SetEscape(int32_t i) { m_image->SetEscape(i); }
const char* CKyImage::GetLastError() const { return m_image->GetLastError(); }
const char* CKyImage::GetVersion() { return "CxImage 7.0.1"; }
float CKyImage::GetVersionNumber() { return 7.00001f; }

uint8_t CKyImage::GetJpegQuality() const { return m_image->GetJpegQuality(); }
void CKyImage::SetJpegQuality(uint8_t q) { m_image->SetJpegQuality(q); }
float CKyImage::GetJpegQualityF() const { return m_image->GetJpegQualityF(); }
void CKyImage::SetJpegQualityF(float q) { m_image->SetJpegQualityF(q); }
uint8_t CKyImage::GetJpegScale() const { return m_image->GetJpegScale(); }
void CKyImage::SetJpegScale(uint8_t q) { m_image->SetJpegScale(q); }
uint32_t CKyImage::GetCodecOption(uint32_t imagetype) const { return m_image->GetCodecOption(imagetype); }
int CKyImage::SetCodecOption(uint32_t opt, uint32_t imagetype) { return B(m_image->SetCodecOption(opt, imagetype)); }
EXIFINFO* CKyImage::GetExifInfo() { return m_image->GetExifInfo(); }

int CKyImage::GetExifThumbnail(const std::wstring& filename, const std::wstring& outname, int32_t imageType)
{
    // Each name is converted on its own, so one invalid name leaves the other intact and the image
    // receives one empty path.
    return B(m_image->GetExifThumbnail(ToPath(filename), ToPath(outname), imageType));
}

int CKyImage::RotateExif(int32_t orientation) { return B(m_image->RotateExif(orientation)); }

// --- frames ----------------------------------------------------------------

int32_t CKyImage::GetNumFrames() const { return m_image->GetNumFrames(); }
int32_t CKyImage::GetFrame() const { return m_image->GetFrame(); }
void CKyImage::SetFrame(int32_t nFrame) { m_image->SetFrame(nFrame); }
uint32_t CKyImage::GetFrameDelay() const { return m_image->GetFrameDelay(); }
void CKyImage::SetFrameDelay(uint32_t d) { m_image->SetFrameDelay(d); }
uint8_t CKyImage::GetDisposalMethod() const { return m_image->GetDisposalMethod(); }
void CKyImage::SetDisposalMethod(uint8_t dm) { m_image->SetDisposalMethod(dm); }
int CKyImage::GetRetreiveAllFrames() const { return B(m_image->GetRetreiveAllFrames()); }
void CKyImage::SetRetreiveAllFrames(int flag) { m_image->SetRetreiveAllFrames(flag != 0); }
// Shares its name with the method that returns the current frame number, but returns a bare Image,
// not a CKyImage. The pointer comes straight from the image and no ownership is taken here.
Image* CKyImage::GetFrame(int32_t nFrame) const { return m_image->GetFrame(nFrame); }
int CKyImage::LayerCreate(int32_t position) { return B(m_image->LayerCreate(position)); }
int CKyImage::LayerDelete(int32_t position) { return B(m_image->LayerDelete(position)); }
void CKyImage::LayerDeleteAll() { m_image->LayerDeleteAll(); }
int32_t CKyImage::GetNumLayers() const { return m_image->GetNumLayers(); }

// --- palette and transparency ----------------------------------------------

int CKyImage::IsGrayScale() const { return B(m_image->IsGrayScale()); }
int CKyImage::IsIndexed() const { return B(m_image->IsIndexed()); }

int CKyImage::IsSamePalette(const CKyImage& img, int bCheckAlpha) const
{
    return B(m_image->IsSamePalette(*img.m_image, bCheckAlpha != 0));
}

uint32_t CKyImage::GetPaletteSize() const { return m_image->GetPaletteSize(); }
RGBQUAD* CKyImage::GetPalette() const { return m_image->GetPalette(); }
RGBQUAD CKyImage::GetPaletteColor(uint8_t idx) const { return m_image->GetPaletteColor(idx); }

// Delivers the channels through pointers and so has its result free to report success, which the
// overload returning an RGBQUAD cannot do.
int CKyImage::GetPaletteColor(uint8_t i, uint8_t* r, uint8_t* g, uint8_t* b) const
{
    return B(m_image->GetPaletteColor(i, r, g, b));
}

uint8_t CKyImage::GetNearestIndex(RGBQUAD c) const { return m_image->GetNearestIndex(c); }
void CKyImage::SetGrayPalette() { m_image->SetGrayPalette(); }

void CKyImage::SetPalette(uint32_t n, const uint8_t* r, const uint8_t* g, const uint8_t* b)
{
    m_image->SetPalette(n, r, g, b);
}

void CKyImage::SetPalette(const RGBQUAD* pPal, uint32_t nColors) { m_image->SetPalette(pPal, nColors); }
void CKyImage::SetPalette(const rgb_color* rgb, uint32_t nColors) { m_image->SetPalette(rgb, nColors); }

void CKyImage::SetPaletteColor(uint8_t idx, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha)
{
    m_image->SetPaletteColor(idx, r, g, b, alpha);
}

void CKyImage::SetPaletteColor(uint8_t idx, RGBQUAD c) { m_image->SetPaletteColor(idx, c); }
void CKyImage::SetPaletteColor(uint8_t idx, uint32_t cr) { m_image->SetPaletteColor(idx, cr); }
void CKyImage::SwapIndex(uint8_t idx1, uint8_t idx2) { m_image->SwapIndex(idx1, idx2); }
void CKyImage::SwapRGB2BGR() { m_image->SwapRGB2BGR(); }
void CKyImage::SetStdPalette() { m_image->SetStdPalette(); }
void CKyImage::BlendPalette(uint32_t cr, int32_t perc) { m_image->BlendPalette(cr, perc); }
void CKyImage::HuePalette(float correction) { m_image->HuePalette(correction); }
int32_t CKyImage::GetTransIndex() const { return m_image->GetTransIndex(); }
RGBQUAD CKyImage::GetTransColor() const { return m_image->GetTransColor(); }
void CKyImage::SetTransIndex(int32_t idx) { m_image->SetTransIndex(idx); }
void CKyImage::SetTransColor(RGBQUAD rgb) { m_image->SetTransColor(rgb); }
int CKyImage::IsTransparent() const { return B(m_image->IsTransparent()); }
int CKyImage::IsTransparent(int32_t x, int32_t y) const { return B(m_image->IsTransparent(x, y)); }

// --- pixels ----------------------------------------------------------------

int CKyImage::IsInside(int32_t x, int32_t y) const { return B(m_image->IsInside(x, y)); }

RGBQUAD CKyImage::GetPixelColor(int32_t x, int32_t y, int bGetAlpha) const
{
    return m_image->GetPixelColor(x, y, bGetAlpha != 0);
}

uint8_t CKyImage::GetPixelIndex(int32_t x, int32_t y) const { return m_image->GetPixelIndex(x, y); }
uint8_t CKyImage::GetPixelGray(int32_t x, int32_t y) const { return m_image->GetPixelGray(x, y); }

void CKyImage::SetPixelColor(int32_t x, int32_t y, RGBQUAD c, int bSetAlpha)
{
    m_image->SetPixelColor(x, y, c, bSetAlpha != 0);
}

void CKyImage::SetPixelColor(int32_t x, int32_t y, uint32_t cr) { m_image->SetPixelColor(x, y, cr); }
void CKyImage::SetPixelIndex(int32_t x, int32_t y, uint8_t i) { m_image->SetPixelIndex(x, y, i); }

void CKyImage::BlendPixelColor(int32_t x, int32_t y, RGBQUAD c, float blend, int bSetAlpha)
{
    m_image->BlendPixelColor(x, y, c, blend, bSetAlpha != 0);
}

// The order is both x values first, then both y values, not point by point. A line from (1, 2) to
// (8, 9) is passed as 1, 8, 2, 9. Since all four are int32_t, the compiler does not notice a
// mix-up.
void CKyImage::DrawLine(int32_t StartX, int32_t EndX, int32_t StartY, int32_t EndY, RGBQUAD color, int bSetAlpha)
{
    m_image->DrawLine(StartX, EndX, StartY, EndY, color, bSetAlpha != 0);
}

void CKyImage::DrawLine(int32_t StartX, int32_t EndX, int32_t StartY, int32_t EndY, uint32_t cr)
{
    m_image->DrawLine(StartX, EndX, StartY, EndY, cr);
}

int CKyImage::Mix(const CKyImage& imgsrc2, int32_t op, int32_t lXOffset, int32_t lYOffset, int bMixAlpha)
{
    // The operation code is cast unchecked, so it has to be a value of KyImaging::ImageOpType.
    return B(m_image->Mix(*imgsrc2.m_image, static_cast<KyImaging::ImageOpType>(op), lXOffset, lYOffset,
                          bMixAlpha != 0));
}

void CKyImage::MixFrom(CKyImage& imagesrc2, int32_t lXOffset, int32_t lYOffset)
{
    m_image->MixFrom(*imagesrc2.m_image, lXOffset, lYOffset);
}

// The coordinates are references and go on as such, so the image may move the caller's own x and
// y. Pass copies if the original position is still needed.
int CKyImage::OverflowCoordinates(int32_t& x, int32_t& y, int32_t ofMethod)
{
    return B(m_image->OverflowCoordinates(x, y, OM(ofMethod)));
}

int CKyImage::OverflowCoordinates(float& x, float& y, int32_t ofMethod)
{
    return B(m_image->OverflowCoordinates(x, y, OM(ofMethod)));
}

RGBQUAD CKyImage::GetPixelColorWithOverflow(int32_t x, int32_t y, int32_t ofMethod, RGBQUAD* rplColor)
{
    return m_image->GetPixelColorWithOverflow(x, y, OM(ofMethod), rplColor);
}

// Both method codes are plain int32_t here, so swapping them compiles; the interpolation code
// comes first and the overflow code second. They get their distinct types only in the call below,
// where IM and OM must stay in this order.
RGBQUAD CKyImage::GetPixelColorInterpolated(float x, float y, int32_t inMethod, int32_t ofMethod, RGBQUAD* rplColor)
{
    return m_image->GetPixelColorInterpolated(x, y, IM(inMethod), OM(ofMethod), rplColor);
}

RGBQUAD CKyImage::GetAreaColorInterpolated(float xc, float yc, float w, float h, int32_t inMethod, int32_t ofMethod,
                                           RGBQUAD* rplColor)
{
    return m_image->GetAreaColorInterpolated(xc, yc, w, h, IM(inMethod), OM(ofMethod), rplColor);
}

// --- geometric transforms --------------------------------------------------

int CKyImage::Flip(int bFlipSelection, int bFlipAlpha) { return B(m_image->Flip(bFlipSelection != 0, bFlipAlpha != 0)); }

int CKyImage::Mirror(int bMirrorSelection, int bMirrorAlpha)
{
    return B(m_image->Mirror(bMirrorSelection != 0, bMirrorAlpha != 0));
}

// A null iDst is passed on as null through X, so the call is valid with or without a destination.
// The same holds for the other transforms that take iDst.
int CKyImage::RotateLeft(CKyImage* iDst) { return B(m_image->RotateLeft(X(iDst))); }
int CKyImage::RotateRight(CKyImage* iDst) { return B(m_image->RotateRight(X(iDst))); }
int CKyImage::Rotate180(CKyImage* iDst) { return B(m_image->Rotate180(X(iDst))); }

int CKyImage::Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, CKyImage* iDst)
{
    return B(m_image->Crop(left, top, right, bottom, X(iDst)));
}

int CKyImage::Crop(const RECT& rect, CKyImage* iDst) { return B(m_image->Crop(rect, X(iDst))); }

// The mode goes to the image as a plain int and is not an InterpolationMethod; Resample2 is the
// variant that takes those codes. The two numberings must not be mixed.
int CKyImage::Resample(int32_t newx, int32_t newy, int mode, CKyImage* iDst)
{
    return B(m_image->Resample(newx, newy, mode, X(iDst)));
}

int CKyImage::Rotate(float angle, CKyImage* iDst) { return B(m_image->Rotate(angle, X(iDst))); }

int CKyImage::Rotate2(float angle, CKyImage* iDst, int32_t inMethod, int32_t ofMethod, RGBQUAD* replColor,
                      int optimizeRightAngles, int bKeepOriginalSize)
{
    return B(m_image->Rotate2(angle, X(iDst), IM(inMethod), OM(ofMethod), replColor, optimizeRightAngles != 0,
                              bKeepOriginalSize != 0));
}

int CKyImage::Resample2(int32_t newx, int32_t newy, int32_t inMethod, int32_t ofMethod, CKyImage* iDst,
                        int disableAveraging)
{
    // The image expects the destination after the two method codes here, but before them in
    // Rotate2, so the argument order cannot be copied from one call to the other.
    return B(m_image->Resample2(newx, newy, IM(inMethod), OM(ofMethod), X(iDst), disableAveraging != 0));
}

int CKyImage::QIShrink(int32_t newx, int32_t newy, CKyImage* iDst, int bChangeBpp)
{
    return B(m_image->QIShrink(newx, newy, X(iDst), bChangeBpp != 0));
}

int CKyImage::CropRotatedRectangle(int32_t topx, int32_t topy, int32_t width, int32_t height, float angle,
                                   CKyImage* iDst)
{
    return B(m_image->CropRotatedRectangle(topx, topy, width, height, angle, X(iDst)));
}

int CKyImage::Skew(float xgain, float ygain, int32_t xpivot, int32_t ypivot, int bEnableInterpolation)
{
    return B(m_image->Skew(xgain, ygain, xpivot, ypivot, bEnableInterpolation != 0));
}

int CKyImage::Expand(int32_t left, int32_t top, int32_t right, int32_t bottom, RGBQUAD canvascolor, CKyImage* iDst)
{
    return B(m_image->Expand(left, top, right, bottom, canvascolor, X(iDst)));
}

// Told apart from the overload above by the number of arguments alone: two sizes here, four sides
// there.
int CKyImage::Expand(int32_t newx, int32_t newy, RGBQUAD canvascolor, CKyImage* iDst)
{
    return B(m_image->Expand(newx, newy, canvascolor, X(iDst)));
}

int CKyImage::Thumbnail(int32_t newx, int32_t newy, RGBQUAD canvascolor, CKyImage* iDst)
{
    return B(m_image->Thumbnail(newx, newy, canvascolor, X(iDst)));
}

int CKyImage::CircleTransform(int32_t type, int32_t rmax, float Koeff)
{
    return B(m_image->CircleTransform(type, rmax, Koeff));
}

// --- colour depth ----------------------------------------------------------

int CKyImage::IncreaseBpp(uint32_t nbit) { return B(m_image->IncreaseBpp(nbit)); }

int CKyImage::DecreaseBpp(uint32_t nbit, int errordiffusion, RGBQUAD* ppal, uint32_t clrimportant)
{
    return B(m_image->DecreaseBpp(nbit, errordiffusion != 0, ppal, clrimportant));
}

int CKyImage::GrayScale() { return B(m_image->GrayScale()); }
int CKyImage::Negative() { return B(m_image->Negative()); }
int CKyImage::Dither(int32_t method) { return B(m_image->Dither(method)); }

// --- tone and filters ------------------------------------------------------

int CKyImage::Filter(const int32_t* kernel, int32_t Ksize, int32_t Kfactor, int32_t Koffset)
{
    return B(m_image->Filter(kernel, Ksize, Kfactor, Koffset));
}

int CKyImage::GaussianBlur(float radius, CKyImage* iDst) { return B(m_image->GaussianBlur(radius, X(iDst))); }
int CKyImage::Threshold(uint8_t level) { return B(m_image->Threshold(level)); }
// Shares its name with the level overload. A literal 0 converts equally well to a uint8_t and to a
// null pointer, so such a call is ambiguous and the caller has to give the argument its type.
int CKyImage::Threshold(CKyImage* pThresholdMask) { return B(m_image->Threshold(X(pThresholdMask))); }

// The answer is a number of its own, so it must not pass through B: a threshold of 128 would come
// back as 1.
int32_t CKyImage::OptimalThreshold(int32_t method, RECT* pBox, CKyImage* pContrastMask)
{
    return m_image->OptimalThreshold(method, pBox, X(pContrastMask));
}

int CKyImage::Combine(CKyImage* r, CKyImage* g, CKyImage* b, CKyImage* a, int32_t colorspace)
{
    // Each channel is converted separately, so any of the four may be null without a crash in this
    // wrapper; whether the image accepts the gap is its own decision.
    return B(m_image->Combine(X(r), X(g), X(b), X(a), colorspace));
}

int CKyImage::HistogramStretch(int32_t method, double threshold) { return B(m_image->HistogramStretch(method, threshold)); }
int CKyImage::HistogramEqualize() { return B(m_image->HistogramEqualize()); }
int CKyImage::HistogramNormalize() { return B(m_image->HistogramNormalize()); }
int CKyImage::HistogramRoot() { return B(m_image->HistogramRoot()); }
int CKyImage::HistogramLog() { return B(m_image->HistogramLog()); }

int32_t CKyImage::Histogram(int32_t* red, int32_t* green, int32_t* blue, int32_t* gray, int32_t colorspace)
{
    return m_image->Histogram(red, green, blue, gray, colorspace);
}

int CKyImage::Contour() { return B(m_image->Contour()); }
int CKyImage::Jitter(int32_t radius) { return B(m_image->Jitter(radius)); }

int CKyImage::Repair(float radius, int32_t niterations, int32_t colorspace)
{
    return B(m_image->Repair(radius, niterations, colorspace));
}

int CKyImage::Noise(int32_t level) { return B(m_image->Noise(level)); }
int CKyImage::Median(int32_t Ksize) { return B(m_image->Median(Ksize)); }
int CKyImage::Gamma(float gamma) { return B(m_image->Gamma(gamma)); }
int CKyImage::GammaRGB(float gammaR, float gammaG, float gammaB) { return B(m_image->GammaRGB(gammaR, gammaG, gammaB)); }
int CKyImage::ShiftRGB(int32_t r, int32_t g, int32_t b) { return B(m_image->ShiftRGB(r, g, b)); }

int CKyImage::Threshold2(uint8_t level, int bDirection, RGBQUAD nBkgndColor, int bSetAlpha)
{
    return B(m_image->Threshold2(level, bDirection != 0, nBkgndColor, bSetAlpha != 0));
}

int CKyImage::Colorize(uint8_t hue, uint8_t sat, float blend) { return B(m_image->Colorize(hue, sat, blend)); }
int CKyImage::Light(int32_t brightness, int32_t contrast) { return B(m_image->Light(brightness, contrast)); }
float CKyImage::Mean() { return m_image->Mean(); }
int CKyImage::Erode(int32_t Ksize) { return B(m_image->Erode(Ksize)); }
int CKyImage::Dilate(int32_t Ksize) { return B(m_image->Dilate(Ksize)); }
int CKyImage::Edge(int32_t Ksize) { return B(m_image->Edge(Ksize)); }

int CKyImage::UnsharpMask(float radius, float amount, int32_t threshold)
{
    return B(m_image->UnsharpMask(radius, amount, threshold));
}

int CKyImage::Lut(const uint8_t* pLut) { return B(m_image->Lut(pLut)); }

int CKyImage::Lut(const uint8_t* pLutR, const uint8_t* pLutG, const uint8_t* pLutB, const uint8_t* pLutA)
{
    return B(m_image->Lut(pLutR, pLutG, pLutB, pLutA));
}

int CKyImage::TextBlur(uint8_t threshold, uint8_t decay, uint8_t max_depth, int bBlurHorizontal, int bBlurVertical,
                       CKyImage* iDst)
{
    // The two direction flags lie side by side and are both ints, so keep horizontal before
    // vertical.
    return B(m_image->TextBlur(threshold, decay, max_depth, bBlurHorizontal != 0, bBlurVertical != 0, X(iDst)));
}

int CKyImage::SelectiveBlur(float radius, uint8_t threshold, CKyImage* iDst)
{
    return B(m_image->SelectiveBlur(radius, threshold, X(iDst)));
}

int CKyImage::Solarize(uint8_t level, int bLinkedChannels) { return B(m_image->Solarize(level, bLinkedChannels != 0)); }

int CKyImage::FloodFill(int32_t xStart, int32_t yStart, RGBQUAD cFillColor, uint8_t tolerance, uint8_t nOpacity,
                        int bSelectFilledArea, uint8_t nSelectionLevel)
{
    return B(m_image->FloodFill(xStart, yStart, cFillColor, tolerance, nOpacity, bSelectFilledArea != 0,
                                nSelectionLevel));
}

int CKyImage::Saturate(int32_t saturation, int32_t colorspace) { return B(m_image->Saturate(saturation, colorspace)); }

int CKyImage::ConvertColorSpace(int32_t dstColorSpace, int32_t srcColorSpace)
{
    return B(m_image->ConvertColorSpace(dstColorSpace, srcColorSpace));
}

int CKyImage::AdaptiveThreshold(int32_t method, int32_t nBoxSize, CKyImage* pContrastMask, int32_t nBias,
                                float fGlobalLocalBalance)
{
    return B(m_image->AdaptiveThreshold(method, nBoxSize, X(pContrastMask), nBias, fGlobalLocalBalance));
}

int CKyImage::RedEyeRemove(float strength) { return B(m_image->RedEyeRemove(strength)); }
int CKyImage::Trace(RGBQUAD color_target, RGBQUAD color_trace) { return B(m_image->Trace(color_target, color_trace)); }

// --- colour spaces ---------------------------------------------------------

int CKyImage::SplitRGB(CKyImage* r, CKyImage* g, CKyImage* b) { return B(m_image->SplitRGB(X(r), X(g), X(b))); }
int CKyImage::SplitHSL(CKyImage* h, CKyImage* s, CKyImage* l) { return B(m_image->SplitHSL(X(h), X(s), X(l))); }
int CKyImage::SplitYUV(CKyImage* y, CKyImage* u, CKyImage* v) { return B(m_image->SplitYUV(X(y), X(u), X(v))); }
int CKyImage::SplitYIQ(CKyImage* y, CKyImage* i, CKyImage* q) { return B(m_image->SplitYIQ(X(y), X(i), X(q))); }
int CKyImage::SplitXYZ(CKyImage* x, CKyImage* y, CKyImage* z) { return B(m_image->SplitXYZ(X(x), X(y), X(z))); }

int CKyImage::SplitCMYK(CKyImage* c, CKyImage* m, CKyImage* y, CKyImage* k)
{
    return B(m_image->SplitCMYK(X(c), X(m), X(y), X(k)));
}
// This group of colour conversions is static and needs no image. RGBQUAD carries the values of
// every colour space here, so the type does not show which one a value is in: converting twice, or
// with the wrong function, compiles. The caller has to keep track.
RGBQUAD CKyImage::HSLtoRGB(RGBQUAD lHSLColor) { return Image::HSLtoRGB(lHSLColor); }
RGBQUAD CKyImage::HSLtoRGB(uint32_t cHSLColor) { return Image::HSLtoRGB(cHSLColor); }
RGBQUAD CKyImage::RGBtoHSL(RGBQUAD lRGBColor) { return Image::RGBtoHSL(lRGBColor); }
RGBQUAD CKyImage::YUVtoRGB(RGBQUAD lYUVColor) { return Image::YUVtoRGB(lYUVColor); }
RGBQUAD CKyImage::RGBtoYUV(RGBQUAD lRGBColor) { return Image::RGBtoYUV(lRGBColor); }
RGBQUAD CKyImage::YIQtoRGB(RGBQUAD lYIQColor) { return Image::YIQtoRGB(lYIQColor); }
RGBQUAD CKyImage::RGBtoYIQ(RGBQUAD lRGBColor) { return Image::RGBtoYIQ(lRGBColor); }
RGBQUAD CKyImage::XYZtoRGB(RGBQUAD lXYZColor) { return Image::XYZtoRGB(lXYZColor); }
RGBQUAD CKyImage::RGBtoXYZ(RGBQUAD lRGBColor) { return Image::RGBtoXYZ(lRGBColor); }
RGBQUAD CKyImage::RGBtoRGBQUAD(uint32_t cr) { return Image::RGBtoRGBQUAD(cr); }
uint32_t CKyImage::RGBQUADtoRGB(RGBQUAD c) { return Image::RGBQUADtoRGB(c); }

// --- selection plane -------------------------------------------------------

int CKyImage::SelectionIsValid() const { return B(m_image->SelectionIsValid()); }
int CKyImage::SelectionClear(uint8_t level) { return B(m_image->SelectionClear(level)); }
int CKyImage::SelectionCreate() { return B(m_image->SelectionCreate()); }
int CKyImage::SelectionDelete() { return B(m_image->SelectionDelete()); }
int CKyImage::SelectionInvert() { return B(m_image->SelectionInvert()); }
int CKyImage::SelectionMirror() { return B(m_image->SelectionMirror()); }
int CKyImage::SelectionFlip() { return B(m_image->SelectionFlip()); }
// The rectangle is passed by value, so the caller's copy stays as it is; SelectionGetBox takes a
// reference because there the rectangle is the output.
int CKyImage::SelectionAddRect(RECT r, uint8_t level) { return B(m_image->SelectionAddRect(r, level)); }
int CKyImage::SelectionAddEllipse(RECT r, uint8_t level) { return B(m_image->SelectionAddEllipse(r, level)); }

// The array carries no length of its own, so npoints must not exceed the number of points it
// really holds.
int CKyImage::SelectionAddPolygon(POINT* points, int32_t npoints, uint8_t level)
{
    return B(m_image->SelectionAddPolygon(points, npoints, level));
}

int CKyImage::SelectionAddColor(RGBQUAD c, uint8_t level) { return B(m_image->SelectionAddColor(c, level)); }

int CKyImage::SelectionAddPixel(int32_t x, int32_t y, uint8_t level)
{
    return B(m_image->SelectionAddPixel(x, y, level));
}

int CKyImage::SelectionCopy(const CKyImage& from) { return B(m_image->SelectionCopy(*from.m_image)); }
int CKyImage::SelectionIsInside(int32_t x, int32_t y) const { return B(m_image->SelectionIsInside(x, y)); }
void CKyImage::SelectionGetBox(RECT& r) const { m_image->SelectionGetBox(r); }
// Const for this object only: the image inside dest is handed over as writable. AlphaSplit and
// AlphaPaletteSplit work the same way.
int CKyImage::SelectionSplit(CKyImage* dest) const { return B(m_image->SelectionSplit(X(dest))); }
uint8_t CKyImage::SelectionGet(int32_t x, int32_t y) const { return m_image->SelectionGet(x, y); }
int CKyImage::SelectionSet(const CKyImage& from) { return B(m_image->SelectionSet(*from.m_image)); }
void CKyImage::SelectionRebuildBox() { m_image->SelectionRebuildBox(); }
uint8_t* CKyImage::SelectionGetPointer(int32_t x, int32_t y) { return m_image->SelectionGetPointer(x, y); }
int CKyImage::SelectionToHRGN(QRegion& region) { return B(m_image->SelectionToHRGN(region)); }

// --- alpha plane -----------------------------------------------------------

void CKyImage::AlphaClear() { m_image->AlphaClear(); }
int CKyImage::AlphaCreate() { return B(m_image->AlphaCreate()); }
void CKyImage::AlphaDelete() { m_image->AlphaDelete(); }
void CKyImage::AlphaInvert() { m_image->AlphaInvert(); }
int CKyImage::AlphaMirror() { return B(m_image->AlphaMirror()); }
int CKyImage::AlphaFlip() { return B(m_image->AlphaFlip()); }
int CKyImage::AlphaCopy(const CKyImage& from) { return B(m_image->AlphaCopy(*from.m_image)); }
int CKyImage::AlphaSplit(CKyImage* dest) const { return B(m_image->AlphaSplit(X(dest))); }
void CKyImage::AlphaStrip() { m_image->AlphaStrip(); }
void CKyImage::AlphaSet(uint8_t level) { m_image->AlphaSet(level); }
// Of the three AlphaSet overloads this is the one that reports a result. The other two, for one
// level overall or at one position, return nothing.
int CKyImage::AlphaSet(const CKyImage& from) { return B(m_image->AlphaSet(*from.m_image)); }
void CKyImage::AlphaSet(int32_t x, int32_t y, uint8_t level) { m_image->AlphaSet(x, y, level); }
uint8_t CKyImage::AlphaGet(int32_t x, int32_t y) const { return m_image->AlphaGet(x, y); }
uint8_t CKyImage::AlphaGetMax() const { return m_image->AlphaGetMax(); }
void CKyImage::AlphaSetMax(uint8_t nAlphaMax) { m_image->AlphaSetMax(nAlphaMax); }
// GetColorType asks the image the same question, so whatever makes this answer 1 also makes the
// colour type 4.
int CKyImage::AlphaIsValid() const { return B(m_image->AlphaIsValid()); }
uint8_t* CKyImage::AlphaGetPointer(int32_t x, int32_t y) { return m_image->AlphaGetPointer(x, y); }
int CKyImage::AlphaFromTransparency() { return B(m_image->AlphaFromTransparency()); }
void CKyImage::AlphaPaletteClear() { m_image->AlphaPaletteClear(); }
void CKyImage::AlphaPaletteEnable(int enable) { m_image->AlphaPaletteEnable(enable != 0); }
int CKyImage::AlphaPaletteIsEnabled() const { return B(m_image->AlphaPaletteIsEnabled()); }
int CKyImage::AlphaPaletteIsValid() const { return B(m_image->AlphaPaletteIsValid()); }
int CKyImage::AlphaPaletteSplit(CKyImage* dest) const { return B(m_image->AlphaPaletteSplit(X(dest))); }
