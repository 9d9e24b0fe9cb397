// The pixel store: creation, copies, information, palette and pixel access.

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KyImaging {

namespace {

constexpr uint32_t kHeaderSize = sizeof(BITMAPINFOHEADER);

// Reduces a depth to the four that the store knows: 2 becomes 4, 5 becomes 8, and 16 or 32 become
// 24. Alpha is kept in a plane of its own, so there is no 32-bit form.
uint32_t RoundBpp(uint32_t bpp)
{
    if (bpp <= 1)
        return 1;
    if (bpp <= 4)
        return 4;
    if (bpp <= 8)
        return 8;
    return 24;
}

// An inch is 0.0254 m: 96 dpi gives 3779.5, rounded to 3780, and GetXDPI turns 3780 back into
// 96.01, so 96.
int32_t DpiToPelsPerMeter(int32_t dpi) { return static_cast<int32_t>(std::lround(dpi * 10000.0 / 254.0)); }

} // namespace

Image::Image(uint32_t imagetype) { m_info.type = imagetype; }

// A constructor cannot return the failure of Create; the caller finds it through IsValid and
// GetLastError.
Image::Image(uint32_t dwWidth, uint32_t dwHeight, uint32_t wBpp, uint32_t imagetype)
{
    m_info.type = imagetype;
    Create(dwWidth, dwHeight, wBpp, imagetype);
}

Image::Image(const Image& src, bool copypixels, bool copyselection, bool copyalpha)
{
    Copy(src, copypixels, copyselection, copyalpha);
}

Image::Image(const std::filesystem::path& filename, uint32_t imagetype)
{
    m_info.type = imagetype;
    Load(filename, imagetype);
}

Image::Image(const uint8_t* buffer, uint32_t size, uint32_t imagetype)
{
    m_info.type = imagetype;
    Decode(buffer, size, imagetype);
}

Image::~Image() = default;

// --- layers ----------------------------------------------------------------

bool Image::LayerCreate(int32_t position)
{
    // The new layer is empty and has this image's type. m_layers owns it, while m_parent is a
    // plain pointer back.
    auto layer = std::make_unique<Image>(m_info.type);
    layer->m_parent = this;
    // A negative position, or one past the end, appends. With 3 layers, -1 and 7 both give 3.
    const size_t at = position < 0 || size_t(position) > m_layers.size() ? m_layers.size() : size_t(position);
    m_layers.insert(m_layers.begin() + ptrdiff_t(at), std::move(layer));
    return true;
}

// A negative position means the last layer, as in GetLayer. Pointers obtained from GetLayer for
// the removed layer are dead afterwards.
bool Image::LayerDelete(int32_t position)
{
    if (m_layers.empty())
        return false;
    if (position < 0)
        position = int32_t(m_layers.size()) - 1;
    if (size_t(position) >= m_layers.size())
        return false;
    m_layers.erase(m_layers.begin() + position);
    return true;
}

void Image::LayerDeleteAll() { m_layers.clear(); }
int32_t Image::GetNumLayers() const { return int32_t(m_layers.size()); }

Image* Image::GetLayer(int32_t position)
{
    // With no layers a negative position becomes -1 again, which the next test turns into null.
    // The pointer returned is borrowed; the image keeps ownership.
    if (position < 0)
        position = int32_t(m_layers.size()) - 1;
    if (position < 0 || size_t(position) >= m_layers.size())
        return nullptr;
    return m_layers[size_t(position)].get();
}

Image* Image::GetParent() const { return m_parent; }

EXIFINFO* Image::GetExifInfo() { return &m_info.exif; }
const EXIFINFO* Image::GetExifInfo() const { return &m_info.exif; }

// Looks at the start of the m_dib block as the bitmap header. The block must exist; callers test
// m_dib first.
BITMAPINFOHEADER& Image::Header() { return *reinterpret_cast<BITMAPINFOHEADER*>(m_dib.get()); }
const BITMAPINFOHEADER& Image::Header() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(m_dib.get()); }

// The block is one piece: header, palette, pixel rows. The palette's length comes from biClrUsed,
// so changing that field would shift where the pixels are thought to start.
uint8_t* Image::Pixels() const
{
    if (!m_dib)
        return nullptr;
    return m_dib.get() + kHeaderSize + Header().biClrUsed * sizeof(RGBQUAD);
}

// Returns false so that a caller can record the reason and give up in one statement.
bool Image::Fail(const char* text)
{
    m_info.lastError = text;
    return false;
}

// Builds an empty picture in a single DIB block. The old content is dropped first, so after a
// failure the image is empty, not unchanged. The palette starts black, but the pixel bytes are
// left as malloc gave them; the caller has to write or Clear them.
void* Image::Create(uint32_t dwWidth, uint32_t dwHeight, uint32_t wBpp, uint32_t imagetype)
{
    // Destroy refuses for a frame that belongs to another image, and then nothing has been
    // changed.
    if (!Destroy())
        return nullptr;
    if (dwWidth == 0 || dwHeight == 0) {
        Fail("width and height must be greater than zero");
        return nullptr;
    }
    const uint32_t bpp = RoundBpp(wBpp);
    // The header stores both sides as signed 32-bit numbers, hence the INT32_MAX limit.
    if (dwWidth > INT32_MAX || dwHeight > INT32_MAX ||
        uint64_t(dwWidth) * dwHeight * bpp / 8 > kMaxImageBytes) {
        Fail("image too large");
        return nullptr;
    }
    // Length of a row with its padding; as effWidth it is the step from one row to the next
    // throughout the class.
    const uint64_t effWidth = PaddedRowBytes(dwWidth, bpp);
    const uint32_t colors = bpp <= 8 ? (1u << bpp) : 0;
    const uint64_t size = kHeaderSize + uint64_t(colors) * sizeof(RGBQUAD) + effWidth * dwHeight;
    m_dib.reset(static_cast<uint8_t*>(std::malloc(size)));
    if (!m_dib) {
        Fail("not enough memory for the image");
        return nullptr;
    }
    m_dibSize = static_cast<uint32_t>(size);
    BITMAPINFOHEADER header{};
    header.biSize = kHeaderSize;
    header.biWidth = static_cast<int32_t>(dwWidth);
    header.biHeight = static_cast<int32_t>(dwHeight);
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(bpp);
    header.biCompression = 0;
    header.biSizeImage = static_cast<uint32_t>(effWidth * dwHeight);
    header.biXPelsPerMeter = DpiToPelsPerMeter(96);
    header.biYPelsPerMeter = DpiToPelsPerMeter(96);
    // The palette has its full length for the depth (2, 16 or 256), or 0 at 24 bits. Zero here is
    // what IsIndexed and GetPalette take as having no palette.
    header.biClrUsed = colors;
    header.biClrImportant = 0;
    std::memcpy(m_dib.get(), &header, sizeof(header));
    std::memset(m_dib.get() + kHeaderSize, 0, colors * sizeof(RGBQUAD));
    m_info.effWidth = static_cast<uint32_t>(effWidth);
    m_info.type = imagetype;
    return m_dib.get();
}

// Gives up the picture with its selection, alpha and frames, and keeps the rest of m_info, such as
// type, codec options and last error, as well as the layers. A frame appended to another image
// refuses, since its owner manages it.
bool Image::Destroy()
{
    if (m_owner)
        return false;
    m_frames.clear();
    m_selection.reset();
    m_alpha.reset();
    m_dib.reset();
    m_dibSize = 0;
    m_info.effWidth = 0;
    return true;
}

bool Image::DestroyFrames()
{
    if (m_owner)
        return false;
    m_frames.clear();
    return true;
}

// Fills pixels by index or byte value, not by colour. At 4 bits the index is doubled into both
// halves, 5 * 17 = 0x55; at 1 bit anything above 0 sets all pixels. The padding is filled too.
void Image::Clear(uint8_t bval)
{
    if (!m_dib)
        return;
    const uint32_t bpp = GetBpp();
    if (bpp == 1 && bval > 0)
        bval = 255;
    else if (bpp == 4)
        bval = static_cast<uint8_t>((bval & 15) * 17);
    std::memset(Pixels(), bval, size_t(m_info.effWidth) * GetHeight());
}

// Progress and escape are atomics, which cannot be assigned from one another, so their values are
// loaded and stored one by one.
void Image::CopyInfo(const Image& src)
{
    m_info = src.m_info;
    m_progress = src.m_progress.load();
    m_escape = src.m_escape.load();
}

// Takes over information and, as asked, pixels, selection and alpha. Frames are not copied, and
// those held here are dropped by Create; layers on either side stay as they are.
void Image::Copy(const Image& src, bool copypixels, bool copyselection, bool copyalpha)
{
    // Needed because Create would free the block that is about to be read.
    if (&src == this)
        return;
    CopyInfo(src);
    // Copying an empty image leaves this one empty too, but with the source's information.
    if (!src.m_dib) {
        Destroy();
        return;
    }
    if (!Create(src.GetWidth(), src.GetHeight(), src.GetBpp(), src.GetType()))
        return;
    // Same size and depth give the same block layout, so header, palette and pixels can go over in
    // one piece. Without copypixels only the first two are copied and the pixels hold no defined
    // value.
    if (copypixels)
        std::memcpy(m_dib.get(), src.m_dib.get(), src.m_dibSize);
    else
        std::memcpy(m_dib.get(), src.m_dib.get(), kHeaderSize + src.GetPaletteSize());
    m_info.effWidth = src.m_info.effWidth;
    // Selection and alpha are planes of one byte per pixel without row padding, so a pixel is at y
    // * width + x, unlike in the padded pixel rows.
    const size_t planeSize = size_t(GetWidth()) * GetHeight();
    if (copyselection && src.m_selection) {
        m_selection.reset(static_cast<uint8_t*>(std::malloc(planeSize)));
        if (m_selection) {
            std::memcpy(m_selection.get(), src.m_selection.get(), planeSize);
            m_selectionBox = src.m_selectionBox;
        }
    }
    if (copyalpha && src.m_alpha) {
        m_alpha.reset(static_cast<uint8_t*>(std::malloc(planeSize)));
        if (m_alpha)
            std::memcpy(m_alpha.get(), src.m_alpha.get(), planeSize);
    }
}

// Exchanges the content of two images without copying pixels; from ends up with what this image
// held, including the information.
void Image::Transfer(Image& from)
{
    // Layers belong to the image object and stay where they are.
    std::swap(m_dib, from.m_dib);
    std::swap(m_dibSize, from.m_dibSize);
    std::swap(m_selection, from.m_selection);
    std::swap(m_selectionBox, from.m_selectionBox);
    std::swap(m_alpha, from.m_alpha);
    std::swap(m_frames, from.m_frames);
    std::swap(m_info, from.m_info);
    // The frames point back at the image that holds them. After the swap both lists still name the
    // other image, so both have to be corrected, or DestroyFrames and later use would follow the
    // wrong owner.
    for (auto& frame : m_frames)
        frame->m_owner = this;
    for (auto& frame : from.m_frames)
        frame->m_owner = &from;
}

// Takes over the pixels of another image of the same size and depth while this one keeps its
// header and palette.
bool Image::SwapPixels(Image& other)
{
    if (!m_dib || !other.m_dib || other.GetWidth() != GetWidth() || other.GetHeight() != GetHeight() ||
        other.GetBpp() != GetBpp() || other.m_dibSize != m_dibSize)
        return false;
    // Done before the swap: this image's header and palette are written into the other block,
    // which then becomes ours. other receives our old block and so our palette as well; its own is
    // lost.
    std::memcpy(other.m_dib.get(), m_dib.get(), kHeaderSize + GetPaletteSize());
    std::swap(m_dib, other.m_dib);
    return true;
}

// Keeps the type, but like Create it drops pixels, selection, alpha and frames.
bool Image::Recreate(uint32_t width, uint32_t height, uint32_t bpp)
{
    return Create(width, height, bpp, m_info.type) != nullptr;
}

// The copy has neither selection nor alpha, so filters can write to it freely. Copy returns
// nothing, hence the check for a picture; an empty image gives false.
bool Image::MakeWorkCopy(Image& work) const
{
    work.Copy(*this, true, false, false);
    return work.IsValid();
}

// --- geometry and information ----------------------------------------------

uint8_t* Image::GetBits(uint32_t row)
{
    // Row 0 is the bottom line of the picture, as in a DIB with positive height. A row outside the
    // picture gives null.
    if (!m_dib)
        return nullptr;
    if (row == 0)
        return Pixels();
    if (row < GetHeight())
        return Pixels() + size_t(row) * m_info.effWidth;
    return nullptr;
}

// Shares the lookup above; the cast changes nothing, as that method only computes an address.
const uint8_t* Image::GetBits(uint32_t row) const { return const_cast<Image*>(this)->GetBits(row); }

// This and the next getters give 0 for an empty image, so loops over rows and columns simply do
// not run.
uint32_t Image::GetWidth() const { return m_dib ? static_cast<uint32_t>(Header().biWidth) : 0; }
uint32_t Image::GetHeight() const { return m_dib ? static_cast<uint32_t>(Header().biHeight) : 0; }
uint16_t Image::GetBpp() const { return m_dib ? Header().biBitCount : 0; }
uint32_t Image::GetEffWidth() const { return m_dib ? m_info.effWidth : 0; }
uint32_t Image::GetSize() const { return m_dibSize; }
void* Image::GetDIB() const { return m_dib.get(); }
bool Image::IsValid() const { return m_dib != nullptr; }
uint32_t Image::GetType() const { return m_info.type; }

// An unknown type, and the number 16 within the range, does not leave the old value in place: the
// type becomes FormatUnknown and the result is false.
bool Image::SetType(uint32_t type)
{
    if (type >= FormatBmp && type < FormatMax && type != 16) {
        m_info.type = type;
        return true;
    }
    m_info.type = FormatUnknown;
    return false;
}

uint32_t Image::GetNumColors() const { return m_dib ? Header().biClrUsed : 0; }

// 4 with an alpha plane, else 1 for a palette and 2 for 24-bit colour. The alpha plane is tested
// first, so a palette picture with alpha also gives 4.
uint8_t Image::GetColorType() const
{
    if (m_alpha)
        return 4;
    return GetBpp() <= 8 ? 1 : 2;
}

// Reverses DpiToPelsPerMeter. Without a picture the answer is 96, the same value that Create
// writes.
int32_t Image::GetXDPI() const
{
    return m_dib ? static_cast<int32_t>(std::lround(Header().biXPelsPerMeter * 254.0 / 10000.0)) : 96;
}

int32_t Image::GetYDPI() const
{
    return m_dib ? static_cast<int32_t>(std::lround(Header().biYPelsPerMeter * 254.0 / 10000.0)) : 96;
}

// Zero and negative values set 96 instead. The value is stored in the DIB header, so a call before
// the picture exists has no effect and a later Create resets it.
void Image::SetXDPI(int32_t dpi)
{
    if (m_dib)
        Header().biXPelsPerMeter = DpiToPelsPerMeter(dpi <= 0 ? 96 : dpi);
}

void Image::SetYDPI(int32_t dpi)
{
    if (m_dib)
        Header().biYPelsPerMeter = DpiToPelsPerMeter(dpi <= 0 ? 96 : dpi);
}

uint32_t Image::GetClrImportant() const { return m_dib ? Header().biClrImportant : 0; }

// A count above the palette's length becomes 0, which in a DIB header means that all colours
// matter.
void Image::SetClrImportant(uint32_t ncolors)
{
    if (!m_dib)
        return;
    const uint32_t colors = Header().biClrUsed;
    Header().biClrImportant = ncolors > colors ? 0 : ncolors;
}

// Either pointer may be null when the caller wants just one of the two.
void Image::GetOffset(int32_t* x, int32_t* y) const
{
    if (x)
        *x = m_info.xOffset;
    if (y)
        *y = m_info.yOffset;
}

void Image::SetOffset(int32_t x, int32_t y)
{
    m_info.xOffset = x;
    m_info.yOffset = y;
}

uint32_t Image::GetFlags() const { return m_info.flags; }

void Image::SetFlags(uint32_t flags, bool bLockReservedFlags)
{
    // The low 16 bits are the layer's own flags; the rest are reserved.
    if (bLockReservedFlags)
        m_info.flags = (m_info.flags & 0xFFFF0000u) | (flags & 0x0000FFFFu);
    else
        m_info.flags = flags;
}

bool Image::IsEnabled() const { return m_info.enabled; }
void Image::Enable(bool enable) { m_info.enabled = enable; }
// Progress and escape may be used by another thread while a long job runs. Relaxed order is enough
// because each is a single number; it does not guarantee that any other data written before it is
// visible.
int32_t Image::GetProgress() const { return m_progress.load(std::memory_order_relaxed); }
void Image::SetProgress(int32_t nProgress) { m_progress.store(nProgress, std::memory_order_relaxed); }
int32_t Image::GetEscape() const { return m_escape.load(std::memory_order_relaxed); }
void Image::SetEscape(int32_t i) { m_escape.store(i, std::memory_order_relaxed); }
const char* Image::GetLastError() const { return m_info.lastError.c_str(); }
void Image::SetLastError(const std::string& text) { m_info.lastError = text; }

// Clamped before the cast, as turning a float outside 0 to 255 into a byte is undefined.
uint8_t Image::GetJpegQuality() const { return static_cast<uint8_t>(std::clamp(m_info.quality, 0.0f, 255.0f)); }
void Image::SetJpegQuality(uint8_t q) { m_info.quality = q; }
float Image::GetJpegQualityF() const { return m_info.quality; }
// The float form is limited to 100, while SetJpegQuality takes the whole byte range.
void Image::SetJpegQualityF(float q) { m_info.quality = std::clamp(q, 0.0f, 100.0f); }
uint8_t Image::GetJpegScale() const { return m_info.jpegScale; }

// Other values go down to the nearest step: 3 gives 2, 7 gives 4, 0 gives 1, and anything above 8
// gives 8.
void Image::SetJpegScale(uint8_t q)
{
    // libjpeg scales by 1/1, 1/2, 1/4 or 1/8.
    m_info.jpegScale = q >= 8 ? 8 : q >= 4 ? 4 : q >= 2 ? 2 : 1;
}

// FormatUnknown asks for the option of the image's current type. A type outside the table reads as
// 0.
uint32_t Image::GetCodecOption(uint32_t imagetype) const
{
    if (imagetype == FormatUnknown)
        imagetype = m_info.type;
    return imagetype < FormatMax ? m_info.codecOptions[imagetype] : 0;
}

bool Image::SetCodecOption(uint32_t opt, uint32_t imagetype)
{
    if (imagetype == FormatUnknown)
        imagetype = m_info.type;
    // Refused when the image's own type is unknown too, so an option is not stored where no format
    // would be named.
    if (imagetype == FormatUnknown || imagetype >= FormatMax)
        return false;
    m_info.codecOptions[imagetype] = opt;
    return true;
}

// --- frames ----------------------------------------------------------------

int32_t Image::GetNumFrames() const { return m_info.numFrames; }
int32_t Image::GetFrame() const { return m_info.frame; }
// Decoders rely on the number not being negative and test it only against the count.
void Image::SetFrame(int32_t nFrame) { m_info.frame = std::max(nFrame, 0); }

// The frame remains owned by this image; the pointer is dead once Destroy, DestroyFrames or Create
// has run.
Image* Image::GetFrame(int32_t nFrame) const
{
    if (nFrame < 0 || size_t(nFrame) >= m_frames.size())
        return nullptr;
    return m_frames[size_t(nFrame)].get();
}

uint32_t Image::GetFrameDelay() const { return m_info.frameDelay; }
void Image::SetFrameDelay(uint32_t d) { m_info.frameDelay = d; }
uint8_t Image::GetDisposalMethod() const { return m_info.disposal; }
void Image::SetDisposalMethod(uint8_t dm) { m_info.disposal = dm; }
bool Image::GetRetreiveAllFrames() const { return m_info.getAllFrames; }
void Image::SetRetreiveAllFrames(bool flag) { m_info.getAllFrames = flag; }

// Sets the number reported by GetNumFrames, which can be larger than the list of held frames: a
// decoder counts all pictures even when it keeps just one.
void Image::SetNumFrames(int32_t n) { m_info.numFrames = std::max(n, 0); }

// Takes ownership and marks the frame with its owner. From then on the frame refuses Destroy, and
// therefore Create. The frame must not be null.
void Image::AppendFrame(std::unique_ptr<Image> frame)
{
    frame->m_owner = this;
    m_frames.push_back(std::move(frame));
}

// --- palette ---------------------------------------------------------------

bool Image::IsGrayPaletteAt8() const
{
    // Looks for the identity ramp, where index i is grey level i, so that an index can be used as
    // brightness directly. A reversed ramp or a 16-level grey palette does not count.
    if (GetBpp() != 8 || GetNumColors() != 256)
        return false;
    const RGBQUAD* pal = GetPalette();
    for (int i = 0; i < 256; ++i)
        if (pal[i].rgbRed != i || pal[i].rgbGreen != i || pal[i].rgbBlue != i)
            return false;
    return true;
}

bool Image::IsGrayScale() const { return IsGrayPaletteAt8(); }
bool Image::IsIndexed() const { return GetNumColors() != 0; }

// Two images without a palette are not the same here: the result is false when there is nothing to
// compare.
bool Image::IsSamePalette(const Image& img, bool bCheckAlpha) const
{
    const uint32_t n = GetNumColors();
    if (n != img.GetNumColors() || n == 0)
        return false;
    const RGBQUAD* a = GetPalette();
    const RGBQUAD* b = img.GetPalette();
    for (uint32_t i = 0; i < n; ++i) {
        if (a[i].rgbRed != b[i].rgbRed || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbBlue != b[i].rgbBlue)
            return false;
        if (bCheckAlpha && a[i].rgbReserved != b[i].rgbReserved)
            return false;
    }
    return true;
}

uint32_t Image::GetPaletteSize() const { return GetNumColors() * sizeof(RGBQUAD); }

// Null at 24 bits as well as without a picture. The pointer leads into the DIB block, so it is
// dead after Create or Destroy.
RGBQUAD* Image::GetPalette() const
{
    if (!m_dib || Header().biClrUsed == 0)
        return nullptr;
    return reinterpret_cast<RGBQUAD*>(m_dib.get() + kHeaderSize);
}

// An index past the palette gives black instead of reading into the pixel bytes that follow it.
RGBQUAD Image::GetPaletteColor(uint8_t idx) const
{
    if (idx < GetNumColors())
        return GetPalette()[idx];
    return RGBQUAD{0, 0, 0, 0};
}

// Each of the three pointers may be null; false means that the index is outside the palette and
// nothing was written.
bool Image::GetPaletteColor(uint8_t i, uint8_t* r, uint8_t* g, uint8_t* b) const
{
    if (i >= GetNumColors())
        return false;
    const RGBQUAD c = GetPalette()[i];
    if (r)
        *r = c.rgbRed;
    if (g)
        *g = c.rgbGreen;
    if (b)
        *b = c.rgbBlue;
    return true;
}

// Searches for the smallest sum of squared channel differences. On a tie the lowest index wins,
// since only a smaller distance replaces the best. The largest sum, 3 * 255 * 255 = 195075, fits
// easily in 32 bits. Without a palette the result is 0.
uint8_t Image::GetNearestIndex(RGBQUAD c) const
{
    const uint32_t n = GetNumColors();
    if (n == 0)
        return 0;
    const RGBQUAD* pal = GetPalette();
    // A grey colour on the identity grey palette is its own index.
    if (n == 256 && c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue) {
        // Checks just the one entry instead of the whole ramp. An exact match has distance 0, so
        // this shortcut is right for any palette of 256 entries, though with duplicates it may
        // name another index than the search would.
        const RGBQUAD p = pal[c.rgbRed];
        if (p.rgbRed == c.rgbRed && p.rgbGreen == c.rgbRed && p.rgbBlue == c.rgbRed)
            return c.rgbRed;
    }
    int best = 0;
    int32_t bestDistance = INT32_MAX;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t dr = int32_t(pal[i].rgbRed) - c.rgbRed;
        const int32_t dg = int32_t(pal[i].rgbGreen) - c.rgbGreen;
        const int32_t db = int32_t(pal[i].rgbBlue) - c.rgbBlue;
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
            if (distance == 0)
                break;
        }
    }
    return static_cast<uint8_t>(best);
}

void Image::SetGrayPalette()
{
    const uint32_t n = GetNumColors();
    if (n == 0)
        return;
    RGBQUAD* pal = GetPalette();
    for (uint32_t i = 0; i < n; ++i) {
        // Spreads the levels evenly from black to white. With 16 entries the step is 17, so entry
        // 5 becomes 85 and entry 15 becomes 255.
        const auto level = static_cast<uint8_t>(n > 1 ? (255 * i) / (n - 1) : 0);
        pal[i] = RGBQUAD{level, level, level, 0};
    }
}

void Image::SetPalette(uint32_t n, const uint8_t* r, const uint8_t* g, const uint8_t* b)
{
    if (!r || !g || !b)
        return;
    // Limits the count to the palette present. At 24 bits it is 0, so the null palette pointer is
    // not touched.
    const uint32_t count = std::min(n, GetNumColors());
    RGBQUAD* pal = GetPalette();
    for (uint32_t i = 0; i < count; ++i)
        pal[i] = RGBQUAD{b[i], g[i], r[i], 0};
}

void Image::SetPalette(const RGBQUAD* pPal, uint32_t nColors)
{
    if (!pPal)
        return;
    const uint32_t count = std::min(nColors, GetNumColors());
    // memcpy must not be given the null pointer of an image without a palette, even for 0 bytes.
    if (count > 0)
        std::memcpy(GetPalette(), pPal, count * sizeof(RGBQUAD));
}

void Image::SetPalette(const rgb_color* rgb, uint32_t nColors)
{
    if (!rgb)
        return;
    const uint32_t count = std::min(nColors, GetNumColors());
    RGBQUAD* pal = GetPalette();
    for (uint32_t i = 0; i < count; ++i)
        pal[i] = RGBQUAD{rgb[i].b, rgb[i].g, rgb[i].r, 0};
}

void Image::SetPaletteColor(uint8_t idx, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha)
{
    if (idx < GetNumColors())
        GetPalette()[idx] = RGBQUAD{b, g, r, alpha};
}

void Image::SetPaletteColor(uint8_t idx, RGBQUAD c)
{
    if (idx < GetNumColors())
        GetPalette()[idx] = c;
}

void Image::SetPaletteColor(uint8_t idx, uint32_t cr)
{
    // The number holds red in its lowest byte, then green, then blue: 0x000000FF is pure red.
    SetPaletteColor(idx, uint8_t(cr), uint8_t(cr >> 8), uint8_t(cr >> 16), 0);
}

// Exchanges two palette entries and, in all pixels, the two indexes, so the picture looks the same
// as before while the colours sit at other places.
void Image::SwapIndex(uint8_t idx1, uint8_t idx2)
{
    const uint32_t n = GetNumColors();
    if (idx1 >= n || idx2 >= n || idx1 == idx2)
        return;
    std::swap(GetPalette()[idx1], GetPalette()[idx2]);
    const uint32_t bpp = GetBpp();
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        uint8_t* row = GetBits(y);
        for (uint32_t x = 0; x < GetWidth(); ++x) {
            const uint8_t i = IndexAt(row, x, bpp);
            if (i == idx1)
                SetIndexAt(row, x, bpp, idx2);
            else if (i == idx2)
                SetIndexAt(row, x, bpp, idx1);
        }
    }
}

void Image::SwapRGB2BGR()
{
    if (!m_dib)
        return;
    // For a palette picture it is enough to exchange the channels of the entries; the pixels are
    // indexes and stay.
    if (IsIndexed()) {
        RGBQUAD* pal = GetPalette();
        for (uint32_t i = 0; i < GetNumColors(); ++i)
            std::swap(pal[i].rgbRed, pal[i].rgbBlue);
        return;
    }
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        uint8_t* row = GetBits(y);
        for (uint32_t x = 0; x < GetWidth(); ++x)
            std::swap(row[3 * x], row[3 * x + 2]);
    }
}

// Chooses the palette by the number of entries. Without a palette none of the branches applies,
// and the null pointer is not used.
void Image::SetStdPalette()
{
    const uint32_t n = GetNumColors();
    RGBQUAD* pal = GetPalette();
    if (n == 2) {
        pal[0] = RGBQUAD{0, 0, 0, 0};
        pal[1] = RGBQUAD{255, 255, 255, 0};
    } else if (n == 16) {
        // The sixteen colours of the VGA palette.
        static const uint8_t vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                           {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                           {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                           {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (uint32_t i = 0; i < 16; ++i)
            pal[i] = RGBQUAD{vga[i][2], vga[i][1], vga[i][0], 0};
    } else if (n == 256) {
        // A 6 x 6 x 6 colour cube, then 40 greys between its steps.
        uint32_t i = 0;
        // The levels are 0, 51, 102, 153, 204 and 255, with blue running fastest: r, g, b is entry
        // 36 * r + 6 * g + b. This fills entries 0 to 215.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    pal[i++] = RGBQUAD{uint8_t(b * 51), uint8_t(g * 51), uint8_t(r * 51), 0};
        for (int k = 0; i < 256; ++k, ++i) {
            // The 40 greys run from 6 for k = 0 over 12 for k = 1 to 255 for k = 39.
            const auto level = static_cast<uint8_t>(6 + k * 249 / 39);
            pal[i] = RGBQUAD{level, level, level, 0};
        }
    }
}

// Moves each entry towards the colour cr, red in its low byte, by perc percent: 0 leaves the
// palette and 100 makes all entries that colour. The reserved byte is not changed.
void Image::BlendPalette(uint32_t cr, int32_t perc)
{
    const uint32_t n = GetNumColors();
    if (n == 0)
        return;
    perc = std::clamp(perc, 0, 100);
    const int32_t r = int32_t(cr & 255), g = int32_t((cr >> 8) & 255), b = int32_t((cr >> 16) & 255);
    RGBQUAD* pal = GetPalette();
    // The 50 rounds to the nearest level: half way from 0 to 255 is (12750 + 50) / 100 = 128.
    auto mix = [perc](int32_t from, int32_t to) { return uint8_t((from * (100 - perc) + to * perc + 50) / 100); };
    for (uint32_t i = 0; i < n; ++i) {
        pal[i].rgbRed = mix(pal[i].rgbRed, r);
        pal[i].rgbGreen = mix(pal[i].rgbGreen, g);
        pal[i].rgbBlue = mix(pal[i].rgbBlue, b);
    }
}

void Image::HuePalette(float correction)
{
    const uint32_t n = GetNumColors();
    // Infinity or NaN would make the hue a NaN, whose conversion to an integer is undefined.
    if (n == 0 || !std::isfinite(correction))
        return;
    RGBQUAD* pal = GetPalette();
    for (uint32_t i = 0; i < n; ++i) {
        // Entry i has hue i / n of the circle (times correction), full
        // saturation and middle lightness in the 0 to 255 HSL model.
        const double turn = std::fmod(double(i) * correction / n, 1.0);
        // A negative correction gives a negative remainder, which is moved up by one turn. With
        // 256 entries and a correction of 1, entry 64 is a quarter turn: 0.25 * 255 = 63.75, hue
        // 63.
        const auto hue = uint8_t(int(std::floor((turn < 0 ? turn + 1 : turn) * 255.0)) & 255);
        // The HSL value travels in an RGBQUAD: hue in the red field, saturation in green,
        // lightness in blue. As the struct starts with blue, the lightness is listed first.
        const RGBQUAD c = HSLtoRGB(RGBQUAD{127, 255, hue, 0});
        pal[i] = RGBQUAD{c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
    }
}

int32_t Image::GetTransIndex() const { return m_info.backgroundIndex; }

// A palette picture with a transparent index takes the colour from its palette; in other cases the
// stored background colour applies.
RGBQUAD Image::GetTransColor() const
{
    if (IsIndexed() && m_info.backgroundIndex >= 0)
        return GetPaletteColor(static_cast<uint8_t>(m_info.backgroundIndex));
    return m_info.backgroundColor;
}

// Each negative value is stored as -1, the mark for no transparency.
void Image::SetTransIndex(int32_t idx) { m_info.backgroundIndex = idx < 0 ? -1 : idx; }

void Image::SetTransColor(RGBQUAD rgb)
{
    rgb.rgbReserved = 0;
    m_info.backgroundColor = rgb;
}

bool Image::IsTransparent() const { return m_info.backgroundIndex >= 0; }

// Alpha 0 alone is enough. Otherwise the transparent index decides: it is compared with the pixel
// in a palette picture, while at 24 bits it only switches on the comparison with the background
// colour. Points outside the picture are not transparent.
bool Image::IsTransparent(int32_t x, int32_t y) const
{
    if (!IsInside(x, y))
        return false;
    if (m_alpha && m_alpha[size_t(y) * GetWidth() + size_t(x)] == 0)
        return true;
    if (m_info.backgroundIndex < 0)
        return false;
    if (IsIndexed())
        return GetPixelIndex(x, y) == m_info.backgroundIndex;
    const RGBQUAD c = GetPixelColor(x, y, false);
    const RGBQUAD t = m_info.backgroundColor;
    return c.rgbRed == t.rgbRed && c.rgbGreen == t.rgbGreen && c.rgbBlue == t.rgbBlue;
}

// --- pixels ----------------------------------------------------------------

bool Image::IsInside(int32_t x, int32_t y) const
{
    // The signs are tested before the casts, since -1 as an unsigned number would be huge. The
    // m_dib test lets callers go on to the pixels without a check of their own.
    return m_dib && x >= 0 && y >= 0 && uint32_t(x) < GetWidth() && uint32_t(y) < GetHeight();
}

RGBQUAD Image::GetPixelColor(int32_t x, int32_t y, bool bGetAlpha) const
{
    if (!m_dib)
        return RGBQUAD{0, 0, 0, 0};
    // Outside the picture the transparent colour is returned, so a filter or transformation
    // reading past the edge gets the background.
    if (!IsInside(x, y)) {
        RGBQUAD c = GetTransColor();
        c.rgbReserved = 0;
        return c;
    }
    const uint8_t* row = Pixels() + size_t(y) * m_info.effWidth;
    RGBQUAD c;
    if (IsIndexed()) {
        c = GetPalette()[IndexAt(row, uint32_t(x), GetBpp())];
        // The palette's reserved bytes count as alpha only when the image enables that and the
        // caller asks; otherwise they could hold anything and are cleared.
        if (!m_info.alphaPaletteEnabled || !bGetAlpha)
            c.rgbReserved = 0;
    } else {
        const uint8_t* p = row + size_t(x) * 3;
        c = RGBQUAD{p[0], p[1], p[2], 0};
    }
    // Comes last, so that the alpha plane overrides an alpha taken from the palette.
    if (bGetAlpha && m_alpha)
        c.rgbReserved = m_alpha[size_t(y) * GetWidth() + size_t(x)];
    return c;
}

uint8_t Image::GetPixelIndex(int32_t x, int32_t y) const
{
    if (!m_dib || !IsIndexed())
        return 0;
    // Outside the picture the answer is the transparent index, or 0 when there is none, in line
    // with GetPixelColor.
    if (!IsInside(x, y))
        return m_info.backgroundIndex >= 0 ? static_cast<uint8_t>(m_info.backgroundIndex) : 0;
    return IndexAt(Pixels() + size_t(y) * m_info.effWidth, uint32_t(x), GetBpp());
}

uint8_t Image::GetPixelGray(int32_t x, int32_t y) const
{
    const RGBQUAD c = GetPixelColor(x, y, false);
    // The weights add up to 1024, so the shift by 10 divides by their sum and white stays 255.
    return static_cast<uint8_t>((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
}

void Image::SetPixelColor(int32_t x, int32_t y, RGBQUAD c, bool bSetAlpha)
{
    if (!IsInside(x, y))
        return;
    // A palette picture takes the nearest existing colour; the palette is not changed, so reading
    // the pixel back can give another colour than the one set. This costs a palette search per
    // pixel.
    if (IsIndexed()) {
        SetPixelIndex(x, y, GetNearestIndex(c));
    } else {
        uint8_t* p = Pixels() + size_t(y) * m_info.effWidth + size_t(x) * 3;
        p[0] = c.rgbBlue;
        p[1] = c.rgbGreen;
        p[2] = c.rgbRed;
    }
    // Without an alpha plane the request is ignored; no plane is created.
    if (bSetAlpha && m_alpha)
        m_alpha[size_t(y) * GetWidth() + size_t(x)] = c.rgbReserved;
}

void Image::SetPixelColor(int32_t x, int32_t y, uint32_t cr) { SetPixelColor(x, y, RGBtoRGBQUAD(cr), false); }

void Image::SetPixelIndex(int32_t x, int32_t y, uint8_t i)
{
    if (!IsInside(x, y) || !IsIndexed())
        return;
    SetIndexAt(Pixels() + size_t(y) * m_info.effWidth, uint32_t(x), GetBpp(), i);
}

void Image::BlendPixelColor(int32_t x, int32_t y, RGBQUAD c, float blend, bool bSetAlpha)
{
    if (!IsInside(x, y))
        return;
    // Limits the share to 0..1, which keeps mix between its two values and within a byte.
    blend = std::clamp(blend, 0.0f, 1.0f);
    const RGBQUAD old = GetPixelColor(x, y, true);
    auto mix = [blend](uint8_t a, uint8_t b) {
        // With 100 and 200 and a blend of 0.25 the result is 125.
        return static_cast<uint8_t>(std::lround(a * (1.0f - blend) + b * blend));
    };
    const RGBQUAD result{mix(old.rgbBlue, c.rgbBlue), mix(old.rgbGreen, c.rgbGreen), mix(old.rgbRed, c.rgbRed),
                         mix(old.rgbReserved, c.rgbReserved)};
    // In a palette picture the mixed colour is again reduced to the nearest entry, so a small
    // blend may leave the pixel as it was.
    SetPixelColor(x, y, result, bSetAlpha);
}

// The arguments come as both x values, then both y values, not as two points.
void Image::DrawLine(int32_t StartX, int32_t EndX, int32_t StartY, int32_t EndY, RGBQUAD color, bool bSetAlpha)
{
    if (!m_dib)
        return;
    // Bresenham along the longer axis; points outside the picture are skipped.
    int64_t x = StartX;
    int64_t y = StartY;
    // 64 bits, because the distance between two 32-bit coordinates can be almost 2 to the power
    // 32.
    const int64_t dx = std::llabs(int64_t(EndX) - StartX);
    // Held as a negative number, so that error can be the sum of both and each step just adds one
    // of them.
    const int64_t dy = -std::llabs(int64_t(EndY) - StartY);
    const int64_t sx = StartX < EndX ? 1 : -1;
    const int64_t sy = StartY < EndY ? 1 : -1;
    int64_t error = dx + dy;
    for (;;) {
        if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)
            SetPixelColor(int32_t(x), int32_t(y), color, bSetAlpha);
        // Tested after drawing, so the end point is drawn too and a line from a point to itself
        // gives one pixel.
        if (x == EndX && y == EndY)
            break;
        // Taken once, before error changes, so both tests see the same value and one turn can step
        // in x and y together. From (0,0) to (3,1): error starts at 2, and the points are (0,0),
        // (1,0), (2,1), (3,1).
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void Image::DrawLine(int32_t StartX, int32_t EndX, int32_t StartY, int32_t EndY, uint32_t cr)
{
    DrawLine(StartX, EndX, StartY, EndY, RGBtoRGBQUAD(cr), false);
}

// The number has red in its low byte and the struct starts with blue, so the highest of the three
// bytes comes first. RGBQUADtoRGB is the way back and drops the reserved byte.
RGBQUAD Image::RGBtoRGBQUAD(uint32_t cr) { return RGBQUAD{uint8_t(cr >> 16), uint8_t(cr >> 8), uint8_t(cr), 0}; }

uint32_t Image::RGBQUADtoRGB(RGBQUAD c)
{
    return uint32_t(c.rgbRed) | (uint32_t(c.rgbGreen) << 8) | (uint32_t(c.rgbBlue) << 16);
}

// --- shared helpers of the codecs ------------------------------------------

void ExpandRowToBgr(const Image& image, uint32_t row, uint8_t* bgr)
{
    // bgr must have room for width * 3 bytes; the result has no padding. The row has to exist,
    // since the pointer is not tested.
    const uint8_t* bits = image.GetBits(row);
    const uint32_t width = image.GetWidth();
    const uint32_t bpp = image.GetBpp();
    // Stored 24-bit rows are already in blue, green, red order, so a plain copy does. The smaller
    // depths look each index up in the palette.
    if (bpp == 24) {
        std::memcpy(bgr, bits, size_t(width) * 3);
        return;
    }
    const RGBQUAD* pal = image.GetPalette();
    for (uint32_t x = 0; x < width; ++x) {
        const RGBQUAD c = pal[IndexAt(bits, x, bpp)];
        bgr[3 * x] = c.rgbBlue;
        bgr[3 * x + 1] = c.rgbGreen;
        bgr[3 * x + 2] = c.rgbRed;
    }
}

} // namespace KyImaging
