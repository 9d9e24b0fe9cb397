/*
 * Shows a private copy of one picture through a draw manager and turns zoom, fit, scrolling and
 * resizing into new ratios, offsets and repaints. ShowPicture copies and uploads the pixels, then
 * AfterShowPicture refits and sizes the scroll bars; paintEvent later renders the target and
 * paints it on the viewport. The zoom manager's ratio is shared state: each path that sets it goes
 * on to UpdateScrollSizes and Repaint. OnInitialUpdate comes before any drawing, since it connects
 * the managers to the draw manager.
 */
#include "Engine/Composition/CompositionView.h"

#include "Engine/Draw/EngineScrollArea.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr D2D1_COLOR_F kWhite{1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

CompositionView::CompositionView(QWidget* parent)
    : QAbstractScrollArea(parent), m_busyAnimation(std::make_unique<CEngineProgramMultiFocusCombineAnimateDraw>())
{
    // The view's first update takes its edge away.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The draw manager paints the whole client area; nothing is erased before.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    m_busyAnimation->SetCallBackInvalidate([this](int) { RequestRepaint(); });
}

CompositionView::~CompositionView()
{
    // The callback goes first, so that the animation no longer asks a view under destruction for
    // repaints. The object manager is emptied before the animation it points to is deleted.
    m_busyAnimation->SetCallBackInvalidate({});
    StopBusyAnimation();
    m_busyAnimation.reset();
    m_drawManager.Release();
}

void CompositionView::OnInitialUpdate()
{
    if (m_initialised)
        return;
    m_initialised = true;
    m_drawManager.Create(viewport());
    m_drawManager.SetOffsetManager(&m_offsetManager);
    m_drawManager.SetZoomManager(&m_zoomManager);
    RegisterObjectManagers();
    m_objectManager.SetParentView(this);
    m_drawManager.SetBackgroundColor(kWhite);
    m_drawManager.SetBackgroundGradientMode(0);
    m_drawManager.UpdateBitmap(0, 0, 24, nullptr, 0);
    m_drawManager.ResizeRenderSize();
    UpdateScrollSizes();
}

void CompositionView::RegisterObjectManagers()
{
    m_drawManager.AddObjectManager(&m_objectManager);
}

double CompositionView::RoundRatio(double ratio)
{
    // Nine decimals drop the binary drift of repeated steps: 0.1 added ten times to 0 gives
    // 0.9999999999999999, which ZoomInRatio would take as below 1 and step to 1.1 instead of 2.
    return std::round(ratio * 1e9) / 1e9;
}

double CompositionView::ZoomInRatio(double ratio)
{
    // At exactly 1 the step up is a whole ratio, so 1.0 gives 2.0 while 0.95 gives 1.05. From 9.5
    // the next would be 10.5, so the ratio stays at 9.5 rather than stopping at 10.
    const double next = RoundRatio(ratio < 1.0 ? ratio + 0.1 : ratio + 1.0);
    return next <= kMaxZoom ? next : ratio;
}

double CompositionView::ZoomOutRatio(double ratio)
{
    // Here 1.0 belongs to the tenths and gives 0.9, whereas 1.5 gives 0.5.
    const double next = RoundRatio(ratio <= 1.0 ? ratio - 0.1 : ratio - 1.0);
    return next >= kMinZoom ? next : ratio;
}

double CompositionView::WheelRatio(double ratio, bool up, bool shift)
{
    const double step = shift ? kWheelShiftStep : kWheelStep;
    // Unlike the buttons, the wheel lands on the limit: 9.95 with Shift goes to 10.05 and is
    // clamped to 10. A fit ratio outside the range is brought back too, as 0.05 stepped down gives
    // 0.1.
    return std::clamp(RoundRatio(up ? ratio + step : ratio - step), kMinZoom, kMaxZoom);
}

void CompositionView::ShowPicture(CKyImage* picture)
{
    if (picture != nullptr) {
        if (picture != &m_picture)
            m_picture.Copy(*picture, 1, 1, 1);
        UploadPicture(UploadAttempts());
    } else {
        m_picture.Destroy();
        m_drawManager.UpdateBitmap(0, 0, 24, nullptr, 0);
    }
    AfterShowPicture();
}

void CompositionView::UploadPicture(int attempts)
{
    if (!m_picture.IsValid()) {
        m_drawManager.UpdateBitmap(0, 0, 24, nullptr, 0);
        return;
    }
    // Converted pixels live in this local, which must outlast the upload loop because upload may
    // point to it.
    CKyImage colours(0);
    CKyImage* upload = DrawablePicture(m_picture, colours);
    if (upload == nullptr)
        return;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (m_drawManager.UpdateBitmap(static_cast<int>(upload->GetWidth()), static_cast<int>(upload->GetHeight()),
                                       upload->GetBpp(), upload->GetBits(0), 0))
            return;
    }
}

CKyImage* CompositionView::DrawablePicture(CKyImage& picture, CKyImage& colours)
{
    // The draw manager takes 24-bit colour and grey; other pictures go through their colours.
    if (picture.GetBpp() == 24 || (picture.GetBpp() == 8 && picture.IsGrayScale()))
        return &picture;
    colours.Copy(picture, 1, 0, 0);
    return colours.IncreaseBpp(24) ? &colours : nullptr;
}

void CompositionView::AfterShowPicture()
{
    if (m_fitMode)
        ComputeFit();
    m_drawManager.ResizeRenderSize();
    UpdateScrollSizes();
    Repaint();
}

void CompositionView::ZoomIn()
{
    const double next = ZoomInRatio(GetZoom());
    // At a limit the ratio comes back unchanged, and fit mode then stays as it was.
    if (next != GetZoom())
        ApplySteppedZoom(next);
}

void CompositionView::ZoomOut()
{
    const double next = ZoomOutRatio(GetZoom());
    if (next != GetZoom())
        ApplySteppedZoom(next);
}

void CompositionView::ApplySteppedZoom(double ratio)
{
    m_zoomManager.SetZoomRatio(ratio);
    m_fitMode = 0;
    UpdateScrollSizes();
    Repaint();
}

void CompositionView::ToggleFit()
{
    m_fitMode = m_fitMode ? 0 : 1;
    if (m_fitMode) {
        ComputeFit();
        return;
    }
    // The saved ratio is the one that the last fit of a valid picture replaced, or 1.0 if there
    // was none.
    m_zoomManager.SetZoomRatio(m_savedZoom);
    UpdateScrollSizes();
    Repaint();
}

QSize CompositionView::FitClientSize() const
{
    // Measuring without scroll bars keeps the fit from depending on bars that the fit itself makes
    // appear or vanish.
    return maximumViewportSize();
}

void CompositionView::ComputeFit()
{
    const QSize client = FitClientSize();
    if (m_picture.IsValid() && !client.isEmpty()) {
        m_savedZoom = GetZoom();
        // The smaller ratio makes both sides fit: a 1600 x 900 picture in an 800 x 600 client
        // gives min(0.667, 0.5) = 0.5, drawn as 800 x 450.
        m_zoomManager.SetZoomRatio(std::min(static_cast<double>(client.height()) / m_picture.GetHeight(),
                                            static_cast<double>(client.width()) / m_picture.GetWidth()));
    }
    UpdateScrollSizes();
    Repaint();
}

void CompositionView::UpdateScrollSizes()
{
    const double zoom = GetZoom();
    const bool valid = m_picture.IsValid();
    // Changing the bars can call resizeEvent and scrollContentsBy before this returns. The flag
    // makes them leave zoom and offsets alone; otherwise they could recurse or overwrite the
    // offsets being set.
    m_updatingScrollBars = true;
    EngineScrollArea::UpdateScrollSizes(*this, m_offsetManager,
                                        EngineScrollArea::ContentLength(valid ? m_picture.GetWidth() : 0, zoom),
                                        EngineScrollArea::ContentLength(valid ? m_picture.GetHeight() : 0, zoom));
    m_updatingScrollBars = false;
}

void CompositionView::StartBusyAnimation()
{
    if (m_objectManager.GetObjectsCount() == 0)
        m_objectManager.AddObject(m_busyAnimation.get());
    m_busyAnimation->GetOrb().Run();
    Repaint();
}

void CompositionView::StopBusyAnimation()
{
    if (m_busyAnimation)
        m_busyAnimation->GetOrb().Stop();
    // Only the pointer leaves the list; m_busyAnimation still owns the object, which can be
    // started again.
    m_objectManager.RemoveAll(0);
    Repaint();
}

void CompositionView::RequestRepaint()
{
    // One queued repaint at a time, so that a busy window thread is not
    // flooded. The slot is called by name: the thread that asks hands over
    // nothing but the flag.
    if (!m_repaintPending.exchange(true))
        QMetaObject::invokeMethod(this, "OnRepaintRequested", Qt::QueuedConnection);
}

void CompositionView::OnRepaintRequested()
{
    // Cleared before the repaint, so that a request arriving from now on queues a new one and is
    // not lost.
    m_repaintPending = false;
    Repaint();
}

void CompositionView::Repaint()
{
    viewport()->update();
}

QImage CompositionView::RenderImage()
{
    m_drawManager.Render(0, 1, nullptr, 0);
    return m_drawManager.GetRenderTargetImage();
}

bool CompositionView::viewportEvent(QEvent* event)
{
    // The render target follows the client area, also when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize)
        m_drawManager.ResizeRenderSize();
    return QAbstractScrollArea::viewportEvent(event);
}

void CompositionView::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    // When the target has to be recreated the picture is uploaded again from m_picture, with one
    // try whatever UploadAttempts says.
    if (m_drawManager.Render(0, 1, nullptr, 0) == CEngineDrawManager::kResultRecreateTarget && m_picture.IsValid())
        UploadPicture(1);
    QPainter painter(viewport());
    m_drawManager.PaintRenderTarget(painter);
}

void CompositionView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_drawManager.ResizeRenderSize();
    if (m_updatingScrollBars)
        return;
    if (m_fitMode) {
        ComputeFit();
        return;
    }
    UpdateScrollSizes();
    Repaint();
}

void CompositionView::scrollContentsBy(int dx, int dy)
{
    if (m_updatingScrollBars)
        return;
    EngineScrollArea::OffsetsFromScrollBars(*this, m_offsetManager, dx, dy);
    Repaint();
}

void CompositionView::wheelEvent(QWheelEvent* event)
{
    // Every vertical wheel message is one step, whatever its size.
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel message has no vertical delta and changes nothing. Any other step
    // ends fit mode, even one clamped to the ratio already set.
    if (delta != 0)
        ApplySteppedZoom(WheelRatio(GetZoom(), delta > 0, (event->modifiers() & Qt::ShiftModifier) != 0));
    event->accept();
}

// The mouse is captured between press and release (Qt grabs it implicitly);
// the rest of the mouse input is taken and ignored.
void CompositionView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CompositionView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CompositionView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CompositionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void CompositionView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

// Keys are not the view's: they go on to the dialog (Escape, Enter).
void CompositionView::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

void CompositionView::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}
