// Bitmap and device conversions: the picture to and from Qt's forms in place
// of the Windows ones (a QImage for a bitmap handle, a QIcon for an icon, a
// QPainter for a device context, a QRegion for a region, a Qt resource path
// for a resource of a language library). The only source of the imaging layer
// that uses Qt Gui.

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/Sampling.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace KyImaging {

namespace {

// The composition mode of a raster operation; none for operations that need
// a brush (pattern) or are unknown.
std::optional<QPainter::CompositionMode> CompositionOf(uint32_t rop)
{
    // NOTSRCERASE inverts the OR of source and destination, which equals the AND of both inverted,
    // so the Qt mode with two negations is the match. An empty result makes Stretch draw nothing.
    switch (rop) {
    case SRCCOPY: return QPainter::CompositionMode_Source;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case SRCERASE: return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    case NOTSRCERASE: return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT: return QPainter::RasterOp_NotSourceOrDestination;
    case DSTINVERT: return QPainter::RasterOp_NotDestination;
    case BLACKNESS: return QPainter::RasterOp_ClearDestination;
    case WHITENESS: return QPainter::RasterOp_SetDestination;
    default: return std::nullopt;
    }
}

// Qt keeps resolution in dots per metre like the header.
void CopyResolution(const Image& from, QImage& to)
{
    const auto* header = static_cast<const BITMAPINFOHEADER*>(from.GetDIB());
    // Unless both directions are positive, the QImage keeps the resolution it was created with.
    if (header->biXPelsPerMeter > 0 && header->biYPelsPerMeter > 0) {
        to.setDotsPerMeterX(header->biXPelsPerMeter);
        to.setDotsPerMeterY(header->biYPelsPerMeter);
    }
}

// The largest side of a picture drawn by Stretch, in device pixels.
constexpr int kMaxDrawnSide = 32768;

} // namespace

// The new picture is assembled in a local image and transferred at the very end, so the present
// one survives any failure.
bool Image::CreateFromHBITMAP(const QImage& hbmp, bool bTransparency)
{
    if (hbmp.isNull())
        return Fail("the bitmap is empty");
    const uint32_t width = uint32_t(hbmp.width()), height = uint32_t(hbmp.height());
    Image result;
    result.CopyInfo(*this);
    const QImage::Format format = hbmp.format();
    const bool mono = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    const bool indexed = format == QImage::Format_Indexed8;
    const bool gray = format == QImage::Format_Grayscale8;
    // Formats with a colour table or plain grey keep their indexes or levels; everything else is
    // brought to 24 bits, with alpha going to a separate plane.
    const uint32_t bpp = mono ? 1 : (indexed || gray) ? 8 : 24;
    if (!result.Create(width, height, bpp, GetType()))
        return Fail(result.GetLastError());
    // The information carried over from the present picture may name a transparent index or an
    // alpha palette, neither of which applies to the new colours.
    result.SetTransIndex(-1);
    result.AlphaPaletteEnable(false);
    auto* header = static_cast<BITMAPINFOHEADER*>(result.GetDIB());
    if (hbmp.dotsPerMeterX() > 0 && hbmp.dotsPerMeterY() > 0) {
        header->biXPelsPerMeter = hbmp.dotsPerMeterX();
        header->biYPelsPerMeter = hbmp.dotsPerMeterY();
    }
    if (mono || indexed) {
        const QList<QRgb> table = hbmp.colorTable();
        bool translucent = false;
        // The table may be shorter or longer than the result's palette, so the smaller count sets
        // the limit.
        for (int i = 0; i < std::min<int>(int(table.size()), int(result.GetNumColors())); ++i) {
            result.SetPaletteColor(uint8_t(i), uint8_t(qRed(table[i])), uint8_t(qGreen(table[i])),
                                   uint8_t(qBlue(table[i])));
            translucent = translucent || qAlpha(table[i]) != 255;
        }
        // The plane is made only if the caller wants transparency and some entry is not opaque. If
        // it cannot be created, the picture is still taken over without alpha.
        const bool alpha = bTransparency && translucent && result.AlphaCreate();
        for (uint32_t py = 0; py < height; ++py) {
            // Qt counts rows from the top while stored rows start at the bottom: with a height of
            // 3, row 0 of the bitmap becomes stored row 2.
            uint8_t* out = result.GetBits(height - 1 - py);
            for (uint32_t x = 0; x < width; ++x) {
                // pixelIndex hides the bit order, so both mono formats share this loop. An index
                // past the end of the table counts as opaque.
                const int index = hbmp.pixelIndex(int(x), int(py));
                SetIndexAt(out, x, bpp, uint8_t(index));
                if (alpha)
                    result.AlphaSet(int32_t(x), int32_t(height - 1 - py),
                                    uint8_t(index < table.size() ? qAlpha(table[index]) : 255));
            }
        }
    } else if (gray) {
        // With this palette each level is its own index, so rows can be copied as bytes. Only
        // width bytes are taken, leaving out the padding.
        result.SetGrayPalette();
        for (uint32_t py = 0; py < height; ++py)
            std::memcpy(result.GetBits(height - 1 - py), hbmp.constScanLine(int(py)), width);
    } else {
        // One common format lets a single loop serve all remaining cases, and ARGB32 holds colours
        // that are not multiplied by their alpha.
        const QImage argb = hbmp.convertToFormat(QImage::Format_ARGB32);
        if (argb.isNull())
            return Fail("not enough memory for the bitmap");
        const bool alpha = bTransparency && hbmp.hasAlphaChannel();
        if (alpha && !result.AlphaCreate())
            return Fail("not enough memory for the alpha plane");
        for (uint32_t py = 0; py < height; ++py) {
            const uint32_t stored = height - 1 - py;
            const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(int(py)));
            uint8_t* out = result.GetBits(stored);
            // The alpha plane is in stored order too, so it uses the flipped row number just as
            // the pixels do.
            uint8_t* a = alpha ? result.AlphaGetPointer(0, int32_t(stored)) : nullptr;
            for (uint32_t x = 0; x < width; ++x) {
                out[3 * x] = uint8_t(qBlue(in[x]));
                out[3 * x + 1] = uint8_t(qGreen(in[x]));
                out[3 * x + 2] = uint8_t(qRed(in[x]));
                if (a)
                    a[x] = uint8_t(qAlpha(in[x]));
            }
        }
    }
    Transfer(result);
    return true;
}

QImage Image::MakeBitmap(QPaintDevice* hdc, bool bTransparency) const
{
    if (!m_dib)
        return QImage();
    const int width = int(GetWidth()), height = int(GetHeight());
    // Transparency beyond what a colour table holds needs alpha per pixel.
    const bool perPixel = bTransparency && (m_alpha || (!IsIndexed() && IsTransparent()));
    // A colour table suffices when transparency depends on the index alone. With an alpha plane,
    // or a transparent colour in a picture without a palette, two pixels of one colour value may
    // need different treatment, or there is no table to hold it.
    QImage bitmap;
    if (IsIndexed() && !perPixel) {
        bitmap = QImage(width, height, QImage::Format_Indexed8);
        if (bitmap.isNull())
            return QImage();
        QList<QRgb> table;
        for (uint32_t i = 0; i < GetNumColors(); ++i) {
            const RGBQUAD c = GetPalette()[i];
            int alpha = 255;
            // The transparent index comes first: it is fully clear even if the alpha palette gives
            // that entry another value.
            if (bTransparency && int32_t(i) == m_info.backgroundIndex)
                alpha = 0;
            else if (bTransparency && m_info.alphaPaletteEnabled)
                alpha = c.rgbReserved;
            table.push_back(qRgba(c.rgbRed, c.rgbGreen, c.rgbBlue, alpha));
        }
        bitmap.setColorTable(table);
        // Indexes of 1 and 4 bits are widened to a byte each, since the bitmap is Indexed8
        // whatever the depth of the picture.
        for (int py = 0; py < height; ++py) {
            const uint8_t* in = GetBits(uint32_t(height - 1 - py));
            uchar* out = bitmap.scanLine(py);
            for (int x = 0; x < width; ++x)
                out[x] = IndexAt(in, uint32_t(x), GetBpp());
        }
    } else {
        bitmap = QImage(width, height, perPixel ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (bitmap.isNull())
            return QImage();
        std::vector<uint8_t> bgr(size_t(width) * 3);
        for (int py = 0; py < height; ++py) {
            const uint32_t stored = uint32_t(height - 1 - py);
            // Brings palette and 24-bit rows to the same blue, green, red layout, so the loop
            // below need not tell them apart.
            ExpandRowToBgr(*this, stored, bgr.data());
            auto* out = reinterpret_cast<QRgb*>(bitmap.scanLine(py));
            for (int x = 0; x < width; ++x) {
                int alpha = 255;
                if (perPixel) {
                    // The plane has one byte per pixel and no row padding, so its row step is the
                    // width. The transparent colour is tested afterwards and overrides the plane.
                    alpha = m_alpha ? m_alpha[size_t(stored) * width + size_t(x)] : 255;
                    if (IsTransparent(x, int32_t(stored)))
                        alpha = 0;
                }
                out[x] = qRgba(bgr[3 * size_t(x) + 2], bgr[3 * size_t(x) + 1], bgr[3 * size_t(x)], alpha);
            }
        }
    }
    // Done before the conversion for a device, so that both return paths start from a bitmap with
    // the resolution set.
    CopyResolution(*this, bitmap);
    // A device gets its own form of pixels, like a device-dependent bitmap.
    if (hdc)
        return bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return bitmap;
}

QIcon Image::MakeIcon(QPaintDevice* hdc, bool bTransparency) const
{
    // QPixmap needs a running GUI application, so without one an empty icon is returned instead of
    // attempting the conversion.
    if (!m_dib || !QGuiApplication::instance())
        return QIcon();
    const QImage bitmap = MakeBitmap(hdc, bTransparency);
    if (bitmap.isNull())
        return QIcon();
    return QIcon(QPixmap::fromImage(bitmap));
}

// Right and bottom are exclusive, so the differences are the size. A rectangle with right before
// left gives a negative width and thus a mirrored picture.
int32_t Image::Stretch(QPainter* hdc, const RECT& rect, uint32_t dwRop)
{
    return Stretch(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dwRop);
}

// Returns 1 after handing the picture to the painter and 0 when nothing is drawn, be it for an
// inactive painter, an empty size or an operation without a Qt mode.
int32_t Image::Stretch(QPainter* hdc, int32_t xoffset, int32_t yoffset, int32_t xsize, int32_t ysize, uint32_t dwRop)
{
    if (!hdc || !hdc->isActive() || !m_dib || xsize == 0 || ysize == 0)
        return 0;
    const std::optional<QPainter::CompositionMode> mode = CompositionOf(dwRop);
    if (!mode)
        return 0;
    // A negative size mirrors the picture along that side, as on Windows.
    const bool mirrorX = xsize < 0, mirrorY = ysize < 0;
    // The signs are noted beforehand because normalized() removes them: an offset of 100 with a
    // size of -40 becomes the span from 60 to 100.
    const QRectF target = QRectF(xoffset, yoffset, xsize, ysize).normalized();
    // The picture is scaled here to the rectangle's size in device pixels, so
    // that the painter only copies it: exact placement, and the area mean when
    // shrinking.
    const QRectF device = hdc->deviceTransform().mapRect(target);
    // The painter's transform counts here: a target 50 units wide under a scale of 2 is resampled
    // to 100 pixels.
    const double dw = std::round(device.width()), dh = std::round(device.height());
    // Written as a negated conjunction so that a NaN, which fails every comparison, is rejected
    // too. The limits also ensure that the conversion to int32_t below cannot overflow.
    if (!(dw >= 1 && dh >= 1 && dw <= kMaxDrawnSide && dh <= kMaxDrawnSide))
        return 0;
    const int32_t outWidth = int32_t(dw), outHeight = int32_t(dh);
    const int32_t width = int32_t(GetWidth()), height = int32_t(GetHeight());
    std::vector<uint8_t> expanded;
    // A 24-bit picture is resampled straight from its stored rows, whose step includes padding.
    // Other depths are first expanded into a tightly packed buffer, which must stay alive until
    // the resampling is done.
    const uint8_t* source = GetBits(0);
    size_t sourceStride = GetEffWidth();
    if (GetBpp() != 24) {
        sourceStride = size_t(width) * 3;
        expanded.resize(sourceStride * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            ExpandRowToBgr(*this, uint32_t(y), expanded.data() + size_t(y) * sourceStride);
        source = expanded.data();
    }
    std::vector<uint8_t> scaled(size_t(outWidth) * 3 * size_t(outHeight));
    // Rows go in and come out in stored order, bottom first; the flip to Qt's order is left to the
    // copy that follows.
    ResampleSeparable(source, sourceStride, width, height, 3, scaled.data(), size_t(outWidth) * 3,
                      AreaOrNearestWeights(width, outWidth), AreaOrNearestWeights(height, outHeight), nullptr);
    QImage picture(outWidth, outHeight, QImage::Format_RGB32);
    if (picture.isNull())
        return 0;
    for (int32_t py = 0; py < outHeight; ++py) {
        // An upright picture needs the rows reversed for Qt. Mirroring vertically cancels that
        // reversal, so the stored order is used as it is.
        const int32_t stored = mirrorY ? py : outHeight - 1 - py;
        const uint8_t* in = scaled.data() + size_t(stored) * outWidth * 3;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(py));
        for (int32_t x = 0; x < outWidth; ++x) {
            const size_t from = size_t(mirrorX ? outWidth - 1 - x : x) * 3;
            out[x] = qRgb(in[from + 2], in[from + 1], in[from]);
        }
    }
    // The composition mode and render hint are set for this one drawing, and the save and restore
    // pair gives the caller's painter its own settings back.
    hdc->save();
    hdc->setCompositionMode(*mode);
    // The pixels already have their final size, and smoothing would blur them again.
    hdc->setRenderHint(QPainter::SmoothPixmapTransform, false);
    hdc->drawImage(target, picture);
    hdc->restore();
    return 1;
}

bool Image::SelectionToHRGN(QRegion& region) const
{
    // Emptied first, so a caller that ignores the result does not go on using an old region when
    // there is no selection.
    region = QRegion();
    if (!m_selection)
        return false;
    const int32_t width = int32_t(GetWidth()), height = int32_t(GetHeight());
    // Runs of selected pixels per row from the top; rows with the same runs
    // form one band of rectangles, as a region keeps them.
    std::vector<QRect> rects;
    // Each pair is a half-open span: selected pixels 2, 3 and 4 are stored as (2, 5), which makes
    // the width a plain difference.
    std::vector<std::pair<int32_t, int32_t>> band, runs;
    int32_t bandTop = 0;
    // Emits one rectangle for each run of the finished band, from bandTop down to but not
    // including bottom.
    auto closeBand = [&](int32_t bottom) {
        for (const auto& [x0, x1] : band)
            rects.emplace_back(x0, bandTop, x1 - x0, bottom - bandTop);
    };
    for (int32_t py = 0; py < height; ++py) {
        // The selection has one byte per pixel in stored order, so the lookup is flipped to make
        // the region count from the top.
        const uint8_t* row = m_selection.get() + size_t(height - 1 - py) * width;
        runs.clear();
        for (int32_t x = 0; x < width;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < width && row[x])
                ++x;
            runs.emplace_back(start, x);
        }
        // If rows 0 and 1 have the run (2, 5) and row 2 has (2, 7), the band closes at py = 2 with
        // a rectangle at (2, 0) of size 3 by 2, and a new band starts at row 2.
        if (runs != band || py == 0) {
            closeBand(py);
            band = runs;
            bandTop = py;
        }
    }
    // No differing row follows the last band, so it has to be closed here or its rectangles would
    // be missing.
    closeBand(height);
    // setRects expects rectangles ordered by top and then by left, not overlapping and of equal
    // height within a band; the scan produces them in just that form. A selection without a
    // selected pixel still returns true, with an empty region.
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return true;
}

// The path must begin with ":/" and have at least one more character. The file is read whole into
// memory and handed to Decode, whose result is returned.
bool Image::LoadResource(const std::string& hRes, uint32_t imagetype)
{
    // Only pictures of the registered resource libraries, never other files.
    if (hRes.size() < 3 || hRes.compare(0, 2, ":/") != 0)
        return Fail("not a resource path");
    QFile file(QString::fromStdString(hRes));
    if (!file.open(QIODevice::ReadOnly))
        return Fail("the resource cannot be read");
    // The size is checked before reading, so an oversized resource is refused without allocating
    // memory for it.
    if (uint64_t(file.size()) > kMaxImageBytes)
        return Fail("the resource is too large");
    const QByteArray bytes = file.readAll();
    // readAll has no error result of its own; a read that yields nothing ends up here together
    // with a truly empty resource.
    if (bytes.isEmpty())
        return Fail("the resource is empty");
    return Decode(reinterpret_cast<const uint8_t*>(bytes.constData()), uint32_t(bytes.size()), imagetype);
}

} // namespace KyImaging
