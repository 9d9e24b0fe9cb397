// The selection and alpha planes: one byte per pixel beside the store, rows
// counted from the bottom like the pixels.

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Allocates with malloc, so a plane must be released with free. At least one byte is requested
// even for a size of 0, because malloc(0) may return null and the callers read null as out of
// memory.
uint8_t* NewPlane(size_t size, uint8_t fill)
{
    auto* plane = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1)));
    if (plane)
        std::memset(plane, fill, size);
    return plane;
}

void FlipPlane(uint8_t* plane, uint32_t width, uint32_t height)
{
    // One row is parked here while two rows trade places; the loop stops at half the height, since
    // going on would swap the rows back. With an odd height the middle row stays where it is: for
    // 5 rows, 0 trades with 4 and 1 with 3.
    std::vector<uint8_t> row(width);
    for (uint32_t y = 0; y < height / 2; ++y) {
        uint8_t* a = plane + size_t(y) * width;
        uint8_t* b = plane + size_t(height - 1 - y) * width;
        std::memcpy(row.data(), a, width);
        std::memcpy(a, b, width);
        std::memcpy(b, row.data(), width);
    }
}

void MirrorPlane(uint8_t* plane, uint32_t width, uint32_t height)
{
    // Row order is kept and the bytes inside a row are reversed in place, so no scratch row is
    // needed.
    for (uint32_t y = 0; y < height; ++y)
        std::reverse(plane + size_t(y) * width, plane + size_t(y + 1) * width);
}

// Fills a new 8-bit grey image with a plane.
bool PlaneToImage(const uint8_t* plane, uint32_t width, uint32_t height, Image* dest)
{
    // A null plane ends here, which is how SelectionSplit and AlphaSplit report failure for an
    // image that has no such plane.
    if (!dest || !plane)
        return false;
    // Built in a local image and handed over at the end, so dest keeps its old picture if Create
    // fails.
    Image result;
    if (!result.Create(width, height, 8, FormatUnknown))
        return false;
    result.SetGrayPalette();
    // Copied row by row because the plane is packed at exactly width bytes a row, while the place
    // of an image row has to come from GetBits.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(result.GetBits(y), plane + size_t(y) * width, width);
    dest->Transfer(result);
    return true;
}

} // namespace

// --- selection -------------------------------------------------------------

bool Image::SelectionIsValid() const { return m_selection != nullptr; }

// Makes sure a selection plane exists. An existing plane is kept with its contents, which lets the
// SelectionAdd methods call this first and add to what is already selected.
bool Image::SelectionCreate()
{
    if (!m_dib)
        return false;
    if (!m_selection) {
        m_selection.reset(NewPlane(size_t(GetWidth()) * GetHeight(), 0));
        if (!m_selection)
            return false;
        // The empty box is inside out: left at the width and right at 0, bottom at 0 and top at
        // the height. Taking the min or max with the first selected pixel then gives that pixel's
        // own box, with no special case for the first one.
        m_selectionBox = RECT{int32_t(GetWidth()), 0, 0, int32_t(GetHeight())};
    }
    return true;
}

// Without a plane the whole image counts as selected, as in SelectionIsInside, so the box becomes
// the full image and not the empty, inside-out one.
bool Image::SelectionDelete()
{
    m_selection.reset();
    m_selectionBox = RECT{0, int32_t(GetHeight()), int32_t(GetWidth()), 0};
    return true;
}

// Sets the whole plane to one level without releasing it. The box follows directly from the level,
// full for a nonzero one and empty for 0, so the scan of SelectionRebuildBox is not needed.
bool Image::SelectionClear(uint8_t level)
{
    if (!m_selection)
        return false;
    std::memset(m_selection.get(), level, size_t(GetWidth()) * GetHeight());
    if (level > 0)
        m_selectionBox = RECT{0, int32_t(GetHeight()), int32_t(GetWidth()), 0};
    else
        m_selectionBox = RECT{int32_t(GetWidth()), 0, 0, int32_t(GetHeight())};
    return true;
}

bool Image::SelectionInvert()
{
    if (!m_selection)
        return false;
    const size_t size = size_t(GetWidth()) * GetHeight();
    // Partial levels are mirrored around the middle, not cut to on and off: 0 becomes 255 and 100
    // becomes 155. A pixel drops out of the selection only if its level was 255.
    for (size_t i = 0; i < size; ++i)
        m_selection[i] = static_cast<uint8_t>(255 - m_selection[i]);
    SelectionRebuildBox();
    return true;
}

bool Image::SelectionMirror()
{
    if (!m_selection)
        return false;
    // The selected pixels change columns, so the old box no longer fits and is found again by a
    // scan.
    MirrorPlane(m_selection.get(), GetWidth(), GetHeight());
    SelectionRebuildBox();
    return true;
}

bool Image::SelectionFlip()
{
    if (!m_selection)
        return false;
    FlipPlane(m_selection.get(), GetWidth(), GetHeight());
    SelectionRebuildBox();
    return true;
}

bool Image::SelectionAddRect(RECT r, uint8_t level)
{
    if (!SelectionCreate())
        return false;
    const int32_t width = int32_t(GetWidth());
    const int32_t height = int32_t(GetHeight());
    // Corners may come in either order and may lie outside the image. On an image 100 wide, left
    // 10 and right -4 give x0 = 0 and x1 = 10, which selects columns 0 to 9; the right and upper
    // edges are exclusive.
    const int32_t x0 = std::clamp(std::min(r.left, r.right), 0, width);
    const int32_t x1 = std::clamp(std::max(r.left, r.right), 0, width);
    const int32_t y0 = std::clamp(std::min(r.top, r.bottom), 0, height);
    const int32_t y1 = std::clamp(std::max(r.top, r.bottom), 0, height);
    for (int32_t y = y0; y < y1; ++y)
        std::memset(m_selection.get() + size_t(y) * width + x0, level, size_t(x1 - x0));
    // A full scan, not a union with the rectangle, because a level of 0 can deselect pixels and
    // shrink the box.
    SelectionRebuildBox();
    return true;
}

// Selects the pixels whose centres lie in the ellipse inscribed in the rectangle. The corners may
// be given in either order.
bool Image::SelectionAddEllipse(RECT r, uint8_t level)
{
    if (!SelectionCreate())
        return false;
    const double x0 = std::min(r.left, r.right), x1 = std::max(r.left, r.right);
    const double y0 = std::min(r.top, r.bottom), y1 = std::max(r.top, r.bottom);
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    // A rectangle with no width or height encloses nothing and would divide by zero below. The
    // call still succeeds, and a selection plane exists afterwards.
    if (rx <= 0 || ry <= 0)
        return true;
    const int32_t width = int32_t(GetWidth());
    const int32_t height = int32_t(GetHeight());
    // The rectangle is cut to the image before the loop, so an ellipse that hangs over the border
    // never indexes outside the plane.
    for (int32_t y = std::max<int32_t>(0, int32_t(y0)); y < std::min<int32_t>(height, int32_t(std::ceil(y1))); ++y) {
        for (int32_t x = std::max<int32_t>(0, int32_t(x0)); x < std::min<int32_t>(width, int32_t(std::ceil(x1)));
             ++x) {
            // Adding 0.5 tests the pixel's centre. For a rectangle from 0 to 4 on both axes, pixel
            // (0, 0) gives dx = dy = -0.75 and a sum of 1.125, so it stays out; pixel (1, 0) gives
            // 0.0625 + 0.5625 = 0.625 and is selected.
            const double dx = (x + 0.5 - cx) / rx;
            const double dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                m_selection[size_t(y) * width + x] = level;
        }
    }
    SelectionRebuildBox();
    return true;
}

bool Image::SelectionAddPolygon(const POINT* points, int32_t npoints, uint8_t level)
{
    // The arguments are checked before SelectionCreate, so a call with too few points does not
    // leave an empty selection behind.
    if (!points || npoints < 3 || !SelectionCreate())
        return false;
    const int32_t width = int32_t(GetWidth());
    const int32_t height = int32_t(GetHeight());
    // Even-odd rule at pixel centres, one scan line at a time.
    std::vector<double> crossings;
    for (int32_t y = 0; y < height; ++y) {
        const double cy = y + 0.5;
        crossings.clear();
        // j trails i by one and starts at the last point, which closes the outline without the
        // caller repeating the first point.
        for (int32_t i = 0, j = npoints - 1; i < npoints; j = i++) {
            const double yi = points[i].y, yj = points[j].y;
            // True for edges whose ends lie on different sides of the scan line. Horizontal edges
            // fail the test, so yj - yi is not zero in the division, and a closed outline yields
            // an even number of crossings.
            if ((yi <= cy) != (yj <= cy))
                crossings.push_back(points[i].x + (cy - yi) * (points[j].x - points[i].x) / (yj - yi));
        }
        // Edges are met in outline order, but the pairs below need the crossings from left to
        // right.
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // ceil(c - 0.5) is the first pixel whose centre is at or right of the crossing.
            // Crossings at 2.0 and 5.0 give xa = 2 and xb = 5, selecting columns 2 to 4. Using the
            // same rounding at both ends keeps two spans that share an edge from overlapping.
            const int32_t xa = std::max<int32_t>(0, int32_t(std::ceil(crossings[k] - 0.5)));
            const int32_t xb = std::min<int32_t>(width, int32_t(std::ceil(crossings[k + 1] - 0.5)));
            for (int32_t x = xa; x < xb; ++x)
                m_selection[size_t(y) * width + x] = level;
        }
    }
    SelectionRebuildBox();
    return true;
}

bool Image::SelectionAddColor(RGBQUAD c, uint8_t level)
{
    if (!SelectionCreate())
        return false;
    const int32_t width = int32_t(GetWidth());
    for (int32_t y = 0; y < int32_t(GetHeight()); ++y)
        for (int32_t x = 0; x < width; ++x) {
            const RGBQUAD p = GetPixelColor(x, y, false);
            // The match is exact, without tolerance, and leaves rgbReserved out of the comparison.
            if (p.rgbRed == c.rgbRed && p.rgbGreen == c.rgbGreen && p.rgbBlue == c.rgbBlue)
                m_selection[size_t(y) * width + x] = level;
        }
    SelectionRebuildBox();
    return true;
}

bool Image::SelectionAddPixel(int32_t x, int32_t y, uint8_t level)
{
    // Position first: a pixel outside the image must not bring a selection into being.
    if (!IsInside(x, y) || !SelectionCreate())
        return false;
    m_selection[size_t(y) * GetWidth() + x] = level;
    // A set pixel can only widen the box, so it is updated without a scan. Level 0 leaves the box
    // alone; it then still encloses the selection but may be larger than needed until the next
    // rebuild.
    if (level > 0) {
        m_selectionBox.left = std::min(m_selectionBox.left, x);
        m_selectionBox.right = std::max(m_selectionBox.right, x + 1);
        m_selectionBox.bottom = std::min(m_selectionBox.bottom, y);
        m_selectionBox.top = std::max(m_selectionBox.top, y + 1);
    }
    return true;
}

bool Image::SelectionCopy(const Image& from)
{
    // Both images must have the same size, since the planes are copied as one block and the box is
    // taken over unchanged.
    if (!from.m_selection || from.GetWidth() != GetWidth() || from.GetHeight() != GetHeight() || !m_dib)
        return false;
    if (!SelectionCreate())
        return false;
    std::memcpy(m_selection.get(), from.m_selection.get(), size_t(GetWidth()) * GetHeight());
    m_selectionBox = from.m_selectionBox;
    return true;
}

bool Image::SelectionIsInside(int32_t x, int32_t y) const
{
    if (!IsInside(x, y))
        return false;
    // No plane means no restriction, so a pixel within the image counts as selected. SelectionGet
    // answers 0 in that same case.
    return !m_selection || m_selection[size_t(y) * GetWidth() + x] != 0;
}

void Image::SelectionGetBox(RECT& r) const { r = m_selectionBox; }

bool Image::SelectionSplit(Image* dest) const
{
    return PlaneToImage(m_selection.get(), GetWidth(), GetHeight(), dest);
}

uint8_t Image::SelectionGet(int32_t x, int32_t y) const
{
    if (!m_selection || !IsInside(x, y))
        return 0;
    return m_selection[size_t(y) * GetWidth() + x];
}

// Replaces the whole selection with levels read from another image of equal size. Earlier levels
// are overwritten, not merged.
bool Image::SelectionSet(const Image& from)
{
    if (!from.IsValid() || from.GetWidth() != GetWidth() || from.GetHeight() != GetHeight() || !SelectionCreate())
        return false;
    for (int32_t y = 0; y < int32_t(GetHeight()); ++y)
        for (int32_t x = 0; x < int32_t(GetWidth()); ++x)
            m_selection[size_t(y) * GetWidth() + x] = from.ChannelValue(x, y);
    SelectionRebuildBox();
    return true;
}

// Finds the smallest box around the nonzero levels by visiting the whole plane. It has to run
// after code that writes the plane directly, for instance through SelectionGetPointer. With
// nothing selected the box stays inside out.
void Image::SelectionRebuildBox()
{
    const int32_t width = int32_t(GetWidth());
    const int32_t height = int32_t(GetHeight());
    m_selectionBox = RECT{width, 0, 0, height};
    if (!m_selection)
        return;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (m_selection[size_t(y) * width + x]) {
                m_selectionBox.left = std::min(m_selectionBox.left, x);
                // Right and top are one past the last selected pixel, so right - left is the
                // width: a single pixel at x = 7 gives left 7 and right 8.
                m_selectionBox.right = std::max(m_selectionBox.right, x + 1);
                m_selectionBox.bottom = std::min(m_selectionBox.bottom, y);
                m_selectionBox.top = std::max(m_selectionBox.top, y + 1);
            }
}

// The pointer leads into the plane itself and is valid until the plane is released. Rows follow
// each other without padding, so the pixel above is GetWidth() bytes further on.
uint8_t* Image::SelectionGetPointer(int32_t x, int32_t y)
{
    if (!m_selection || !IsInside(x, y))
        return nullptr;
    return m_selection.get() + size_t(y) * GetWidth() + x;
}

const uint8_t* Image::SelectionGetPointer(int32_t x, int32_t y) const
{
    // Reuses the lookup above; casting const away does no harm because that overload changes
    // nothing.
    return const_cast<Image*>(this)->SelectionGetPointer(x, y);
}

// --- alpha -----------------------------------------------------------------

bool Image::AlphaIsValid() const { return m_alpha != nullptr; }

// A new plane starts fully opaque at 255, so creating it does not alter how the picture looks. An
// existing plane is kept as it is.
bool Image::AlphaCreate()
{
    if (!m_dib)
        return false;
    if (!m_alpha)
        m_alpha.reset(NewPlane(size_t(GetWidth()) * GetHeight(), 255));
    return m_alpha != nullptr;
}

// Makes the picture fully transparent but keeps the plane; AlphaDelete is the one that removes it.
void Image::AlphaClear()
{
    if (m_alpha)
        std::memset(m_alpha.get(), 0, size_t(GetWidth()) * GetHeight());
}

void Image::AlphaDelete() { m_alpha.reset(); }

void Image::AlphaInvert()
{
    if (!m_alpha)
        return;
    const size_t size = size_t(GetWidth()) * GetHeight();
    for (size_t i = 0; i < size; ++i)
        m_alpha[i] = static_cast<uint8_t>(255 - m_alpha[i]);
}

bool Image::AlphaMirror()
{
    if (!m_alpha)
        return false;
    MirrorPlane(m_alpha.get(), GetWidth(), GetHeight());
    return true;
}

bool Image::AlphaFlip()
{
    if (!m_alpha)
        return false;
    FlipPlane(m_alpha.get(), GetWidth(), GetHeight());
    return true;
}

bool Image::AlphaCopy(const Image& from)
{
    // AlphaCreate comes last in the condition, so a missing source plane or a different size fails
    // without adding a plane here.
    if (!from.m_alpha || from.GetWidth() != GetWidth() || from.GetHeight() != GetHeight() || !AlphaCreate())
        return false;
    std::memcpy(m_alpha.get(), from.m_alpha.get(), size_t(GetWidth()) * GetHeight());
    return true;
}

bool Image::AlphaSplit(Image* dest) const { return PlaneToImage(m_alpha.get(), GetWidth(), GetHeight(), dest); }

void Image::AlphaStrip()
{
    // Blends the picture over the background colour and drops the alpha.
    const bool paletteAlpha = AlphaPaletteIsValid() && m_info.alphaPaletteEnabled;
    if (!m_dib || (!m_alpha && !paletteAlpha))
        return;
    // The blend below addresses three bytes per pixel, so palette pictures must first become
    // 24-bit.
    if (IsIndexed() && !IncreaseBpp(24))
        return;
    const RGBQUAD background = m_info.backgroundColor;
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        uint8_t* row = GetBits(y);
        for (uint32_t x = 0; x < GetWidth(); ++x) {
            const uint32_t a = m_alpha ? m_alpha[size_t(y) * GetWidth() + x] : 255;
            if (a == 255)
                continue;
            uint8_t* p = row + 3 * x;
            // Weighted mean in whole numbers, rounded down. A channel of 200 with alpha 128 over a
            // background of 100 gives (25600 + 12700) / 255 = 150.
            p[0] = static_cast<uint8_t>((p[0] * a + background.rgbBlue * (255 - a)) / 255);
            p[1] = static_cast<uint8_t>((p[1] * a + background.rgbGreen * (255 - a)) / 255);
            p[2] = static_cast<uint8_t>((p[2] * a + background.rgbRed * (255 - a)) / 255);
        }
    }
    // Dropped only after the loop, which still reads it. Keeping it would apply the transparency a
    // second time when the picture is drawn.
    m_alpha.reset();
    m_info.alphaPaletteEnabled = false;
}

void Image::AlphaSet(uint8_t level)
{
    if (m_alpha)
        std::memset(m_alpha.get(), level, size_t(GetWidth()) * GetHeight());
}

// Takes the alpha from another image of the same size, one value per pixel, creating the plane if
// there is none.
bool Image::AlphaSet(const Image& from)
{
    if (!from.IsValid() || from.GetWidth() != GetWidth() || from.GetHeight() != GetHeight() || !AlphaCreate())
        return false;
    for (int32_t y = 0; y < int32_t(GetHeight()); ++y)
        for (int32_t x = 0; x < int32_t(GetWidth()); ++x)
            m_alpha[size_t(y) * GetWidth() + x] = from.ChannelValue(x, y);
    return true;
}

void Image::AlphaSet(int32_t x, int32_t y, uint8_t level)
{
    // Without a plane or outside the image the call does nothing; it does not create a plane.
    if (m_alpha && IsInside(x, y))
        m_alpha[size_t(y) * GetWidth() + x] = level;
}

uint8_t Image::AlphaGet(int32_t x, int32_t y) const
{
    if (!m_alpha || !IsInside(x, y))
        return 0;
    return m_alpha[size_t(y) * GetWidth() + x];
}

uint8_t Image::AlphaGetMax() const { return m_info.alphaMax; }
void Image::AlphaSetMax(uint8_t nAlphaMax) { m_info.alphaMax = nAlphaMax; }

uint8_t* Image::AlphaGetPointer(int32_t x, int32_t y)
{
    if (!m_alpha || !IsInside(x, y))
        return nullptr;
    return m_alpha.get() + size_t(y) * GetWidth() + x;
}

const uint8_t* Image::AlphaGetPointer(int32_t x, int32_t y) const
{
    return const_cast<Image*>(this)->AlphaGetPointer(x, y);
}

bool Image::AlphaFromTransparency()
{
    // An image without transparency is turned away before AlphaCreate and gains no plane.
    if (!m_dib || !IsTransparent() || !AlphaCreate())
        return false;
    for (int32_t y = 0; y < int32_t(GetHeight()); ++y)
        for (int32_t x = 0; x < int32_t(GetWidth()); ++x)
            m_alpha[size_t(y) * GetWidth() + x] = IsTransparent(x, y) ? 0 : 255;
    return true;
}

// Afterwards AlphaPaletteIsValid returns false, as it looks for a nonzero rgbReserved. The enabled
// flag is separate and stays as it was.
void Image::AlphaPaletteClear()
{
    RGBQUAD* pal = GetPalette();
    for (uint32_t i = 0; i < GetNumColors(); ++i)
        pal[i].rgbReserved = 0;
}

void Image::AlphaPaletteEnable(bool enable) { m_info.alphaPaletteEnabled = enable; }
bool Image::AlphaPaletteIsEnabled() const { return m_info.alphaPaletteEnabled; }

// One nonzero rgbReserved is enough. A palette with zeros throughout counts as having no alpha,
// not as fully transparent.
bool Image::AlphaPaletteIsValid() const
{
    const RGBQUAD* pal = GetPalette();
    for (uint32_t i = 0; i < GetNumColors(); ++i)
        if (pal[i].rgbReserved != 0)
            return true;
    return false;
}

bool Image::AlphaPaletteSplit(Image* dest) const
{
    if (!dest || !IsIndexed() || !m_dib)
        return false;
    Image result;
    if (!result.Create(GetWidth(), GetHeight(), 8, FormatUnknown))
        return false;
    result.SetGrayPalette();
    for (int32_t y = 0; y < int32_t(GetHeight()); ++y) {
        uint8_t* row = result.GetBits(uint32_t(y));
        // The alpha belongs to the palette entry, so it is reached through the pixel's index;
        // pixels that share an index share their alpha.
        for (int32_t x = 0; x < int32_t(GetWidth()); ++x)
            row[x] = GetPaletteColor(GetPixelIndex(x, y)).rgbReserved;
    }
    dest->Transfer(result);
    return true;
}

} // namespace KyImaging
