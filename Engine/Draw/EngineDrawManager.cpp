/*
 * Converts uploaded frame pixels and composes background, frame, objects and marks into an
 * off-screen target, which PaintRenderTarget copies to a widget. The working order is Create with
 * a window, CreateDeviceResources or UpdateBitmap, which also builds the target when there is
 * none, then Render. GetRenderBitmap draws the objects into a picture of its own instead. Target,
 * frame and object managers are guarded by m_lock, which methods take again while already holding
 * it, so it has to be recursive; the counter readings are atomics outside it.
 */
#include "Engine/Draw/EngineDrawManager.h"

#include "Engine/Draw/DrawCalibration.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/EngineOffsetManager.h"
#include "Engine/Draw/EngineZoomManager.h"
#include "Engine/Draw/FrameConverter.h"
#include "Engine/Draw/FrameScaler.h"
#include "Engine/Draw/FrameWorkers.h"
#include "Engine/Foundation/KyImage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

const QColor kOriginLineColour(128, 128, 128);
const QColor kCounterMarkColour(211, 211, 211);
const QColor kFrameOutlineColour(198, 198, 198);
const QColor kGuideColour(144, 238, 144);
constexpr double kMarkReach = 10.0;   // how far the diagram marks reach, target pixels
constexpr double kGuideStroke = 3.0;
constexpr double kGuideFraction = 0.05; // guide rectangle size as a part of the frame

QPen HairlinePen(const QColor& colour, double width = 1.0)
{
    // Flat caps end a line exactly at its end points, and mitred joins keep the corners of
    // rectangles square.
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// A size in device-independent pixels as device pixels.
QSize DevicePixels(const QSize& size, double pixelRatio)
{
    // Rounds to the nearest pixel: 101 at a ratio of 1.5 is 151.5 and becomes 152.
    // ResizeRenderSize compares against this same rounding, so both must use this function.
    return QSize(static_cast<int>(std::lround(size.width() * pixelRatio)),
                 static_cast<int>(std::lround(size.height() * pixelRatio)));
}

QImage NewTarget(const QSize& size, double pixelRatio)
{
    const QSize pixels = DevicePixels(size, pixelRatio);
    // A null image stands for an empty size as well as for a failed allocation; BuildRenderTarget
    // tells the two apart by the client size.
    if (pixels.isEmpty())
        return {};
    QImage target(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!target.isNull()) {
        // With the ratio set, painters on the image work in device-independent units: 800 x 600 at
        // ratio 2 has 1600 x 1200 pixels but is still drawn on as 800 x 600.
        target.setDevicePixelRatio(pixelRatio);
        target.fill(Qt::transparent);
    }
    return target;
}

FrameConverter::Options SharedOver(FrameWorkers* workers)
{
    FrameConverter::Options options;
    options.workers = workers;
    return options;
}

// An image's pixels (rows bottom-up) as a premultiplied image. Pictures of a
// palette other than grey go through their colours, not their indexes.
bool ConvertImage(CKyImage& image, QImage& converted, const FrameConverter::Options& options)
{
    if (!image.IsValid())
        return false;
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    const int bitsPerPixel = image.GetBpp();
    if (bitsPerPixel == 24 || (bitsPerPixel == 8 && image.IsGrayScale())) {
        return FrameConverter::Convert(width, height, FrameConverter::FormatOf(bitsPerPixel), image.GetBits(),
                                       image.GetEffWidth(), true, converted, options);
    }
    CKyImage colours(image, 1, 0, 0);
    if (!colours.IncreaseBpp(24))
        return false;
    return FrameConverter::Convert(width, height, FrameConverter::SourceFormat::Bgr24, colours.GetBits(),
                                   colours.GetEffWidth(), true, converted, options);
}

} // namespace

// The workers belong to the object and not to a Create and Release pair, so GetWorkerThreads can
// read them without the lock.
CEngineDrawManager::CEngineDrawManager() : m_workers(std::make_unique<FrameWorkers>()) {}

CEngineDrawManager::~CEngineDrawManager()
{
    Release();
}

int CEngineDrawManager::Create(QWidget* window)
{
    std::lock_guard lock(m_lock);
    // A repeated call reports success but keeps the first window; another window is taken only
    // after Release.
    if (m_created)
        return 1;
    m_window = window;
    m_created = true;
    RefreshClientSize();
    return 1;
}

int CEngineDrawManager::Release()
{
    std::lock_guard lock(m_lock);
    m_created = false;
    m_hasRenderTarget = false;
    m_renderTarget = QImage();
    m_hasFrame = false;
    m_frame = QImage();
    return 1;
}

void CEngineDrawManager::RefreshClientSize()
{
    QWidget* window = m_window.data();
    // A widget's size may be read only on its own thread. Calls from other threads, such as one
    // uploading frames, go on with the last values read here.
    if (window == nullptr || QThread::currentThread() != window->thread())
        return;
    m_clientSize = window->size();
    m_pixelRatio = window->devicePixelRatioF();
}

bool CEngineDrawManager::IsOccluded() const
{
    QWidget* window = m_window.data();
    // Off the window's thread the minimised state cannot be asked for, so the answer is false and
    // Render goes ahead.
    return window != nullptr && QThread::currentThread() == window->thread() && window->window()->isMinimized();
}

int32_t CEngineDrawManager::BuildRenderTarget()
{
    RefreshClientSize();
    QImage target = NewTarget(m_clientSize, m_pixelRatio);
    // An empty client area is no failure: the target is then null but counts as built, and Render
    // tests for that itself. When memory runs out, the former target stays, as it is replaced only
    // after this check.
    if (target.isNull() && !m_clientSize.isEmpty())
        return kResultOutOfMemory;
    m_renderTarget = std::move(target);
    m_hasRenderTarget = true;
    return kResultOk;
}

void CEngineDrawManager::ResizeRenderSize()
{
    std::lock_guard lock(m_lock);
    RefreshClientSize();
    if (m_hasRenderTarget && m_window) {
        const QSize pixels = DevicePixels(m_clientSize, m_pixelRatio);
        // The ratio is compared as well as the size, since 400 x 300 at ratio 2 and 800 x 600 at
        // ratio 1 have equal pixels but different drawing units. When both match, the target and
        // its contents are kept.
        if (m_renderTarget.size() != pixels || m_renderTarget.devicePixelRatio() != m_pixelRatio)
            BuildRenderTarget();
    }
}

int CEngineDrawManager::UpdateBitmap(int width, int height, int bitsPerPixel, const unsigned char* bits, int topDown)
{
    return CreateDeviceResources(width, height, bitsPerPixel, bits, topDown) >= 0 ? 1 : 0;
}

int32_t CEngineDrawManager::CreateDeviceResources(int width, int height, int bitsPerPixel, const unsigned char* bits,
                                                  int topDown)
{
    std::lock_guard lock(m_lock);
    if (!m_window)
        return kResultNothingDone;
    if (!m_hasRenderTarget) {
        const int32_t result = BuildRenderTarget();
        if (result < 0)
            return result;
    } else {
        ResizeRenderSize();
    }
    // The previous frame goes first: a failed upload shows the empty-image colour.
    // Its storage is kept for the next frame of the same size.
    m_hasFrame = false;
    if (bits != nullptr) {
        if (width <= 0 || height <= 0)
            return kResultInvalidArgument;
        const FrameConverter::SourceFormat format = FrameConverter::FormatOf(bitsPerPixel);
        // The caller passes no row length, so it is derived from width and depth and checked
        // before Convert reads any pixels.
        const int64_t stride = FrameConverter::RowStride(width, bitsPerPixel);
        if (!FrameConverter::StrideHoldsRow(width, format, stride))
            return kResultInvalidArgument;
        if (!FrameConverter::Convert(width, height, format, bits, stride, topDown == 0, m_frame, SharedOver(m_workers.get())))
            return kResultOutOfMemory;
        m_hasFrame = true;
        // Only the 32-bit format can carry transparency; ChooseFramePath uses this flag to decide
        // whether the frame may skip blending.
        m_frameOpaque = format != FrameConverter::SourceFormat::Bgra32;
    } else {
        m_frame = QImage();
    }
    // A refused or failed upload returns before this, so Render fills the former frame's rectangle
    // with the empty-image colour. Null bits do reach it, and the size passed with them becomes
    // that of an empty frame.
    m_frameWidth = static_cast<float>(width);
    m_frameHeight = static_cast<float>(height);
    return kResultOk;
}

int32_t CEngineDrawManager::CreateBitmapForDevice(QImage* bitmap, int width, int height, int bitsPerPixel,
                                                  const unsigned char* bits)
{
    std::lock_guard lock(m_lock);
    if (!m_window || !m_hasRenderTarget)
        return kResultNothingDone;
    ResizeRenderSize();
    if (bitmap == nullptr)
        return kResultInvalidArgument;
    *bitmap = QImage();
    const FrameConverter::SourceFormat format = FrameConverter::FormatOf(bitsPerPixel);
    const int64_t stride = FrameConverter::RowStride(width, bitsPerPixel);
    // The output was cleared before these tests, so refused input leaves a null picture and not an
    // old one.
    if (width <= 0 || height <= 0 || bits == nullptr ||
        !FrameConverter::StrideHoldsRow(width, format, stride))
        return kResultInvalidArgument;
    // There is no row order parameter here: the rows are taken as bottom-up, as
    // CreateDeviceResources takes them when topDown is 0.
    return FrameConverter::Convert(width, height, format, bits, stride, true, *bitmap, SharedOver(m_workers.get()))
               ? kResultOk
               : kResultOutOfMemory;
}

void CEngineDrawManager::DiscardDeviceResources()
{
    std::lock_guard lock(m_lock);
    // Unlike Release this leaves m_created set, so the next CreateDeviceResources rebuilds the
    // target and Render works again without another Create.
    m_hasRenderTarget = false;
    m_renderTarget = QImage();
    m_hasFrame = false;
    m_frame = QImage();
}

void CEngineDrawManager::SetCounterDRO(double x, double y, double z, int unit)
{
    // Stored without the lock, so that reporting a position does not wait for a render in
    // progress.
    m_counterX.store(x);
    m_counterY.store(y);
    m_counterZ.store(z);
    m_counterUnit.store(unit);
}

void CEngineDrawManager::AddObjectManager(CEngineObjectManager* manager)
{
    std::lock_guard lock(m_lock);
    // Render calls through this pointer, so a manager must be removed before it is destroyed.
    // Managers draw in the order they were added, later ones on top.
    m_objectManagers.push_back(manager);
}

void CEngineDrawManager::RemoveObjectManager(CEngineObjectManager* manager)
{
    std::lock_guard lock(m_lock);
    // Takes out only the first match, so a manager added twice needs two removals; an unknown one
    // is ignored.
    const auto found = std::find(m_objectManagers.begin(), m_objectManagers.end(), manager);
    if (found != m_objectManagers.end())
        m_objectManagers.erase(found);
}

QSizeF CEngineDrawManager::GetFrameSize()
{
    std::lock_guard lock(m_lock);
    return {m_frameWidth, m_frameHeight};
}

int CEngineDrawManager::GetWorkerThreads() const
{
    return m_workers->Threads();
}

void CEngineDrawManager::PaintRenderTarget(QPainter& painter, const QPoint& at)
{
    // Holding the lock while drawing keeps a Render on another thread from changing the target
    // halfway through.
    std::lock_guard lock(m_lock);
    if (!m_renderTarget.isNull())
        painter.drawImage(at, m_renderTarget);
}

QImage CEngineDrawManager::GetRenderTargetImage()
{
    std::lock_guard lock(m_lock);
    // A deep copy, so later renders do not alter the picture the caller holds.
    QImage copy = m_renderTarget.copy();
    copy.setDevicePixelRatio(m_renderTarget.devicePixelRatio());
    return copy;
}

CEngineDrawManager::FramePath CEngineDrawManager::ChooseFramePath(const QRectF& frame, QRectF& pixels) const
{
    if (!m_hasFrame)
        return FramePath::Empty;
    const double ratio = m_renderTarget.devicePixelRatio();
    pixels = QRectF(frame.topLeft() * ratio, frame.size() * ratio);
    // The frame can be copied only at its own size and from a whole pixel. A 640 pixel frame at
    // zoom 1 in a target 801 pixels wide, at ratio 1, starts at 80.5 and is scaled instead.
    const bool whole = pixels.size() == QSizeF(m_frame.size()) && pixels.left() == std::floor(pixels.left()) &&
                       pixels.top() == std::floor(pixels.top());
    if (!m_frameOpaque)
        return FramePath::Blended;
    if (whole)
        return FramePath::Copied;
    // A frame only one pixel wide or high does not go to the scaler but through the painter.
    return m_frame.width() >= 2 && m_frame.height() >= 2 ? FramePath::Scaled : FramePath::Blended;
}

QRect CEngineDrawManager::FrameCover(const QRectF& frame) const
{
    // Only an opaque frame hides the background, and only where it is known to
    // write every pixel: copied whole or through the scaler.
    QRectF pixels;
    const FramePath path = ChooseFramePath(frame, pixels);
    // The cover is in target pixels, while FillBackground clips in device-independent units. The
    // two agree only at ratio 1.0; otherwise the whole background is filled.
    if ((path != FramePath::Copied && path != FramePath::Scaled) || m_renderTarget.devicePixelRatio() != 1.0)
        return {};
    return FrameScaler::CoveredPixels(pixels, m_renderTarget.size());
}

void CEngineDrawManager::FillBackground(QPainter& painter, const QSizeF& size, const QRect& covered) const
{
    const QRectF whole(QPointF(0, 0), size);
    // Leaves out the pixels that the frame will overwrite anyway, so they are not written twice.
    if (!covered.isEmpty())
        painter.setClipRegion(QRegion(whole.toAlignedRect()).subtracted(QRegion(covered)));
    if (m_gradientMode == 0) {
        // Clearing sets every pixel to the colour, its alpha included.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(whole, ToQColor(m_backgroundColour));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        QLinearGradient gradient(0.0, 0.0, 0.0, size.height());
        gradient.setColorAt(0.0, Qt::white);
        gradient.setColorAt(1.0, ToQColor(m_backgroundColour));
        gradient.setSpread(QGradient::PadSpread);
        painter.fillRect(whole, gradient);
    }
    // Without this, the frame, objects and marks drawn next would stay clipped to the area outside
    // the frame.
    painter.setClipping(false);
}

void CEngineDrawManager::DrawFrame(QPainter& painter, const QRectF& frame)
{
    QRectF pixels;
    switch (ChooseFramePath(frame, pixels)) {
    case FramePath::Empty:
        painter.fillRect(frame, ToQColor(m_emptyImageColour));
        return;
    case FramePath::Scaled:
        // The raster engine's own filtering is several times slower; the painter
        // keeps no pixels of its own, so the frame can be written beside it.
        FrameScaler::DrawOpaque(m_frame, m_renderTarget, pixels, m_workers.get());
        return;
    case FramePath::Copied: {
        // Drawn as opaque, the frame is copied without blending.
        const QImage opaque(m_frame.constBits(), m_frame.width(), m_frame.height(), m_frame.bytesPerLine(),
                            QImage::Format_RGB32);
        // The opaque image only borrows the pixels of m_frame, so it must not be kept beyond this
        // call.
        painter.drawImage(frame, opaque, QRectF(opaque.rect()));
        return;
    }
    case FramePath::Blended:
        break;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(frame, m_frame, QRectF(m_frame.rect()));
}

void CEngineDrawManager::PlaceOnStage(double zoom, Placement& placement) const
{
    const int width = static_cast<int>(m_frameWidth);
    const int height = static_cast<int>(m_frameHeight);
    // Falls back to 1.0 without a usable scale, so the divisions below never meet zero.
    const double unitsPerPixel = DrawCalibration::UnitsPerPixel(width, height);
    const int unit = DrawCalibration::CurrentUnit();
    const int counterUnit = m_counterUnit.load();
    const double x = DrawCalibration::ConvertUnit(m_counterX.load(), counterUnit, unit);
    const double y = DrawCalibration::ConvertUnit(m_counterY.load(), counterUnit, unit);
    // Unlike x and y, z takes no part in zoom or pixel scale. For 0.4 mm with millimetres current,
    // the division below by 0.001, one micrometre in that unit, gives 400.
    const double z = DrawCalibration::ConvertUnit(m_counterZ.load(), counterUnit, unit);
    // Shifts the origin so that the counter's position falls on the frame's centre. For a 1000
    // pixel frame at zoom 0.5, with 0.002 units per pixel and x = 0.4, the reading is 200 pixels,
    // and the origin moves 250 - 100 = 150 from the frame's left edge. A point 200 pixels along
    // then lies at 150 + 100 = 250, the centre.
    placement.origin.x += zoom * m_frameWidth / 2.0 - zoom * x / unitsPerPixel;
    placement.origin.y += zoom * m_frameHeight / 2.0 - zoom * y / unitsPerPixel;
    // z ends in micrometres.
    placement.origin.z += z / DrawCalibration::ConvertUnit(1.0, 1, unit);
    placement.angle = DrawCalibration::ActiveCameraAngle();
}

void CEngineDrawManager::DrawObjectManagers(QPainter& painter, double zoom, const Placement& placement,
                                            int renderType)
{
    // An index is used because the recursive lock lets a manager's Draw add or remove managers on
    // this thread, which would invalidate iterators.
    for (std::size_t i = 0; i < m_objectManagers.size(); ++i) {
        CEngineObjectManager* manager = m_objectManagers[i];
        if (manager == nullptr)
            continue;
        // Saved and restored around each manager, so that its pen, brush or transform does not
        // reach the next one.
        painter.save();
        manager->Draw(painter, zoom, placement.origin, placement.angle, renderType);
        painter.restore();
    }
}

void CEngineDrawManager::DrawDiagramMarks(QPainter& painter, double zoom, const CKyPoint3D& origin,
                                          const QRectF& frame) const
{
    painter.setBrush(Qt::NoBrush);
    if (m_showOriginByBgImage) {
        // The stored position is in frame pixels, hence the zoom, while the overhang beyond the
        // frame stays the same at every zoom.
        const QPointF at(origin.x + zoom * m_originByBgImage.x, origin.y + zoom * m_originByBgImage.y);
        painter.setPen(HairlinePen(kOriginLineColour));
        painter.drawLine(QPointF(frame.left() - kMarkReach, at.y()), QPointF(frame.right() + kMarkReach, at.y()));
        painter.drawLine(QPointF(at.x(), frame.top() - kMarkReach), QPointF(at.x(), frame.bottom() + kMarkReach));
    }
}

void CEngineDrawManager::DrawGuideRectangles(QPainter& painter, const QRectF& frame)
{
    const QPointF centre = frame.center();
    const double dx = kGuideFraction * frame.width();
    const double dy = kGuideFraction * frame.height();
    // Three columns by three rows make a grid around the centre, with gaps of half a rectangle. In
    // a 1000 x 800 frame dx is 50 and dy is 40: columns start at 400, 475 and 550, and rows span
    // 320 to 360, 380 to 420 and 440 to 480.
    const double columns[] = {centre.x() - 2.0 * dx, centre.x() - 0.5 * dx, centre.x() + dx};
    const std::pair<double, double> rows[] = {{centre.y() - 2.0 * dy, centre.y() - dy},
                                              {centre.y() - 0.5 * dy, centre.y() + 0.5 * dy},
                                              {centre.y() + dy, centre.y() + 2.0 * dy}};
    painter.setBrush(Qt::NoBrush);
    painter.setPen(HairlinePen(kGuideColour, kGuideStroke));
    for (const double left : columns)
        for (const auto& [top, bottom] : rows)
            painter.drawRect(QRectF(QPointF(left, top), QPointF(left + dx, bottom)));
}

int32_t CEngineDrawManager::Render(int renderType, int drawObjects, CKyRect*, uint32_t flags)
{
    std::lock_guard lock(m_lock);
    if (!m_created || !m_hasRenderTarget || IsOccluded() || m_renderTarget.isNull())
        return kResultNothingDone;

    const QSizeF size = m_renderTarget.deviceIndependentSize();
    const double zoom = m_zoomManager ? m_zoomManager->GetZoomRatio() : 1.0;
    const double offsetX = m_offsetManager ? m_offsetManager->GetScrollOffsetX() : 0.0;
    const double offsetY = m_offsetManager ? m_offsetManager->GetScrollOffsetY() : 0.0;
    Placement placement;
    // Centres the zoomed frame and then adds the scroll offset: a 1000 pixel frame at zoom 0.5 in
    // a target 800 wide, scrolled by 20, starts at 400 - 250 + 20 = 170.
    placement.origin = CKyPoint3D(size.width() / 2.0 - m_frameWidth / 2.0 * zoom + offsetX,
                                  size.height() / 2.0 - m_frameHeight / 2.0 * zoom + offsetY, 0.0);
    const QRectF frame(placement.origin.x, placement.origin.y, zoom * m_frameWidth, zoom * m_frameHeight);

    QPainter painter(&m_renderTarget);
    // FrameCover must get the same rectangle as DrawFrame, because the background leaves out
    // exactly what the frame is expected to write.
    FillBackground(painter, size, FrameCover(frame));
    DrawFrame(painter, frame);
    painter.setRenderHint(QPainter::Antialiasing);

    // Comes after the frame's rectangle is fixed: only the objects follow the stage position, the
    // picture stays where it is.
    if (m_liveVideo.load() && renderType == kRenderNormal)
        PlaceOnStage(zoom, placement);
    // The origin lines go beneath the objects, whereas the counter mark and the frame's outline
    // are drawn after them and stay on top.
    if (renderType == kRenderDiagram)
        DrawDiagramMarks(painter, zoom, placement.origin, frame);
    if (drawObjects)
        DrawObjectManagers(painter, zoom, placement, renderType);
    if (renderType == kRenderDiagram) {
        painter.setBrush(Qt::NoBrush);
        if (m_showCounterPos) {
            const QPointF c(placement.origin.x + zoom * m_counterPos.x, placement.origin.y + zoom * m_counterPos.y);
            painter.setPen(HairlinePen(kCounterMarkColour));
            painter.drawLine(c - QPointF(kMarkReach, 0), c + QPointF(kMarkReach, 0));
            painter.drawLine(c - QPointF(0, kMarkReach), c + QPointF(0, kMarkReach));
            painter.drawRect(QRectF(c - QPointF(kMarkReach, kMarkReach), c + QPointF(kMarkReach, kMarkReach)));
        }
        painter.setPen(HairlinePen(kFrameOutlineColour));
        painter.drawRect(frame);
    }
    if (flags & kFlagGuideRectangles)
        DrawGuideRectangles(painter, frame);
    painter.end();
    return kResultOk;
}

QImage CEngineDrawManager::GetRenderBitmap(CKyImage* image, int renderType, int drawObjects)
{
    std::lock_guard lock(m_lock);
    // Nothing is drawn on the render target here; it only has to exist, so CreateDeviceResources
    // must have run before.
    if (!m_hasRenderTarget)
        return {};
    const int width = static_cast<int>(m_frameWidth);
    const int height = static_cast<int>(m_frameHeight);
    if (width <= 0 || height <= 0)
        return {};

    QImage background;
    // A picture that was passed but cannot be converted fails the whole call; the empty-image
    // colour is used only when none was passed.
    if (image != nullptr && !ConvertImage(*image, background, SharedOver(m_workers.get())))
        return {};

    // A frame too large for a report picture is drawn straight at the reduced size,
    // longer side kOffscreenScaledSide, the other in proportion.
    double scale = 1.0;
    QSize pixels(width, height);
    // Applies only without a background picture. The 64-bit products below keep side times side
    // from overflowing before the division, which rounds down.
    if (background.isNull() && std::max(width, height) > kOffscreenLargestSide) {
        const int longer = std::max(width, height);
        scale = static_cast<double>(kOffscreenScaledSide) / longer;
        pixels = width >= height
                     ? QSize(kOffscreenScaledSide, static_cast<int>(static_cast<int64_t>(height) * kOffscreenScaledSide / longer))
                     : QSize(static_cast<int>(static_cast<int64_t>(width) * kOffscreenScaledSide / longer), kOffscreenScaledSide);
    }
    QImage target(pixels, QImage::Format_ARGB32_Premultiplied);
    if (target.isNull())
        return {};
    target.fill(Qt::transparent);

    Placement placement;
    {
        // The inner block ends the painter before the image is returned, so nothing is still
        // painting on it when the caller receives it.
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Everything draws in frame pixels, also onto a reduced picture.
        painter.scale(scale, scale);
        if (!background.isNull()) {
            painter.drawImage(QPointF(0, 0), background);
            // Centres the frame's coordinates on the picture: a picture 1200 wide and a frame 1000
            // wide put the origin at 100.
            placement.origin = CKyPoint3D((background.width() - m_frameWidth) / 2.0,
                                          (background.height() - m_frameHeight) / 2.0, 0.0);
        } else {
            painter.fillRect(QRectF(0, 0, m_frameWidth, m_frameHeight), ToQColor(m_emptyImageColour));
        }
        // Zoom is 1.0 here and for the objects, because the painter's own scale already does the
        // reduction; passing the scale again would apply it twice.
        if (m_liveVideo.load() && renderType == kRenderNormal)
            PlaceOnStage(1.0, placement);
        if (drawObjects)
            DrawObjectManagers(painter, 1.0, placement, renderType);
    }
    return target;
}
