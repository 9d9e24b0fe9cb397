/*
 * Shows the live camera picture with a crosshair over it, and saves stills. A grab thread pulls
 * frames from the camera manager and hands them to the renderer under the live-image lock, then
 * queues a repaint; painting, scrolling, zooming and capturing run on the window thread. The two
 * sides share the flags, events and lock of GrabChannel. OnInitialUpdate must run once before
 * frames can flow, and the destructor joins the thread before the members it uses go away.
 */
#include "Velkaro/VelkaroView.h"

#include "Engine/Draw/EngineDrawOverlayObjectCrosshairs.h"
#include "Engine/Draw/EngineScrollArea.h"
#include "Optiren/OptirenManager.h"
#include "Optiren/VideoDeviceBase.h"
#include "Platform/Ui/KyFileChooser.h"
#include "Platform/Ui/KyMessageBox.h"
#include "Velkaro/VelkaroResource.h"
#include "Velkaro/VelkaroSnapshotFile.h"
#include "Velkaro/VelkaroZoom.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace {

// Render's result when the target had to be rebuilt and the frame is gone.
constexpr int32_t kRecreateTarget = static_cast<int32_t>(0x8899000Cu);
// The image type the live and snapshot images are created with (BMP).
constexpr uint32_t kImageTypeBmp = 1;
constexpr uint32_t kImageTypeJpeg = 3;
// Wheel zoom: one step, Shift adds the rest of a tenth.
constexpr double kWheelStep = 0.01;
constexpr double kWheelShiftStep = 0.09;
// Background around the frame: 53, 53, 57 of 255.
constexpr D2D1_COLOR_F kBackground{0.20784314f, 0.20784314f, 0.22352941f, 1.0f};

// Raised before a thread starts and lowered as its last step, or when the start fails.
std::atomic<int> g_runningGrabThreads = 0;

// Counts whole rows as stored: 480 rows of 1920 bytes give 921,600. The cast comes first so that
// the product is computed in size_t.
size_t ImageBytes(const CKyImage& image)
{
    return static_cast<size_t>(image.GetEffWidth()) * image.GetHeight();
}

// Hands the image to the renderer (live-image lock held).
void UploadImage(CEngineDrawManager& renderer, CKyImage& image)
{
    renderer.UpdateBitmap(static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()), image.GetBpp(),
                          image.GetBits(0), 0);
}

} // namespace

// What the view shares with its grab thread.
struct CVelkaroView::GrabChannel
{
    explicit GrabChannel(COptirenManager& manager) : cameras(manager) {}

    // A reference, so the manager must outlive the grab thread.
    COptirenManager& cameras;
    std::atomic<int> live{0};
    std::atomic<int> running{1};
    std::atomic<int> stillRequest{0};
    std::atomic<bool> cameraActive{false};
    std::atomic<bool> mainWindowMinimized{false};
    // True from the moment a repaint is queued until the window thread takes it up.
    std::atomic<bool> repaintPending{false};
    std::atomic<uint64_t> uploadedFrames{0};
    // Set by the grab thread when the live image holds the requested frame.
    CKyEvent stillEvent{false, false};
    // Set at shutdown; cuts the thread's pauses short.
    CKyEvent wake{true, false};
    // The live-image lock.
    std::mutex lock;
};

CVelkaroView::CVelkaroView(COptirenManager& cameras, QWidget* parent)
    : QAbstractScrollArea(parent), m_cameras(cameras), m_channel(std::make_shared<GrabChannel>(cameras))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The renderer paints the whole client area; nothing is erased before.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
}

CVelkaroView::~CVelkaroView()
{
    m_objectManager.RemoveAll(1);
    StopGrabThread();
    m_objectManager.RemoveAll(1);
}

void CVelkaroView::OnInitialUpdate()
{
    // A second pass would assign a new thread over a joinable std::thread, which terminates the
    // program.
    if (m_initialised)
        return;
    m_initialised = true;

    m_drawManager.Create(viewport());
    m_drawManager.SetOffsetManager(&m_offsetManager);
    m_drawManager.SetZoomManager(&m_zoomManager);
    m_drawManager.AddObjectManager(&m_objectManager);
    m_drawManager.SetBackgroundGradientMode(0);
    m_drawManager.SetBackgroundColor(kBackground);
    m_drawManager.SetLiveVideoView(1);
    m_objectManager.SetLiveVideoView(1);

    CKyPoint3D centre;
    {
        std::lock_guard lock(m_channel->lock);
        // Until a camera delivers, the live image is the logo, or a cleared blank when that cannot
        // be loaded; either way the crosshair and the scroll sizes have dimensions to work from.
        if (!m_liveImage.Load(kLogoFile, kImageTypeJpeg)) {
            m_liveImage.Create(kBlankWidth, kBlankHeight, 24, kImageTypeBmp);
            m_liveImage.Clear(0);
        }
        UploadImage(m_drawManager, m_liveImage);
        centre = CKyPoint3D(m_liveImage.GetWidth() / 2, m_liveImage.GetHeight() / 2, 0.0);
    }
    auto crosshair = std::make_unique<CEngineDrawOverlayObjectCrosshairs>(centre);
    crosshair->SetParentManager(&m_objectManager);
    m_objectManager.AddObject(crosshair.release());

    m_drawManager.ResizeRenderSize();
    UpdateScrollSizes();

    // The thread starts last, when the images and managers it touches are set up. The count goes
    // up first, so it already includes a thread that has not run yet; the handler takes it back if
    // std::thread throws.
    ++g_runningGrabThreads;
    try {
        // The thread holds its own share of the channel but only a plain pointer to the view,
        // which stays valid because the destructor joins.
        m_grabThread = std::thread([view = this, channel = m_channel]() mutable {
            pthread_setname_np(pthread_self(), "VelkaroGrab");
            GrabLoop(view, std::move(channel));
            --g_runningGrabThreads;
        });
    } catch (...) {
        --g_runningGrabThreads;
        throw;
    }
}

void CVelkaroView::GrabLoop(CVelkaroView* view, std::shared_ptr<GrabChannel> channel)
{
    std::vector<uint8_t> buffer;
    int width = 0;
    int height = 0;
    int bpp = 0;
    while (channel->running) {
        // Pauses wait on the wake event instead of sleeping, so that shutdown can end them.
        // SetLive and the other setters only store a flag; the loop notices the change when its
        // current pause is over.
        if (!channel->live) {
            channel->wake.Wait(kLiveOffSleep);
            continue;
        }
        if (!channel->cameraActive || channel->mainWindowMinimized) {
            channel->wake.Wait(kIdleSleep);
            continue;
        }
        int result =
            channel->cameras.GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp);
        // The buffer starts empty and gets its size here: after a negative result it is replaced
        // by one of the size the manager reports, and the frame is fetched in a later round. The
        // old buffer is released first, so the two are never held together. If memory runs out,
        // the buffer stays empty and the loop tries again.
        if (result < 0) {
            buffer = std::vector<uint8_t>();
            const int size = channel->cameras.GetBufferSize();
            if (size >= 1) {
                try {
                    buffer.resize(static_cast<size_t>(size));
                } catch (const std::bad_alloc&) {
                    buffer = std::vector<uint8_t>();
                }
            }
        }
        if (result < 1) {
            channel->wake.Wait(kIdleSleep);
            continue;
        }
        // Locked only after the grab has returned, so the window thread is not kept waiting for
        // the lock while a camera waits for its next frame.
        std::lock_guard lock(channel->lock);
        view->DeliverFrame(*channel, buffer.data(), buffer.size(), width, height, bpp);
    }
}

void CVelkaroView::DeliverFrame(GrabChannel& channel, const uint8_t* frame, size_t size, int width, int height,
                                int bpp)
{
    // Only a frame of a new size, or a requested still, is copied into the live image. Frames of
    // the same size go straight to the renderer, so the live image can be older than the picture
    // on the screen.
    if (width != static_cast<int>(m_liveImage.GetWidth()) || height != static_cast<int>(m_liveImage.GetHeight())) {
        RenewLiveImage(frame, size, width, height, bpp);
        m_objectManager.SetImgWidth(width);
        m_objectManager.SetImgHeight(height);
        // Posted, never sent: the window thread may be waiting for this one.
        KyUi::PostMessage(this, kFormatChangedMessage, 0, 0);
        RequestRepaint(channel);
    }
    if (m_drawManager.UpdateBitmap(width, height, bpp, frame, 0))
        ++channel.uploadedFrames;
    // The exchange takes the request and clears it in one step, so one request costs one copy. The
    // event is set after the copy, so the waiter finds the requested frame in place.
    if (channel.stillRequest.exchange(0)) {
        RenewLiveImage(frame, size, width, height, bpp);
        channel.stillEvent.Set();
    }
    RequestRepaint(channel);
}

void CVelkaroView::RenewLiveImage(const uint8_t* frame, size_t size, int width, int height, int bpp)
{
    m_liveImage.Destroy();
    // The grab buffer and the image may differ in length, and the shorter one limits the copy: a
    // buffer of 1,000,000 bytes and an image of 921,600 copy 921,600.
    if (m_liveImage.Create(width, height, bpp, kImageTypeBmp) != nullptr && frame != nullptr)
        std::memcpy(m_liveImage.GetBits(0), frame, std::min(size, ImageBytes(m_liveImage)));
}

void CVelkaroView::RequestRepaint(GrabChannel& channel)
{
    // One queued repaint at a time: a slow window thread is not flooded.
    if (channel.repaintPending.exchange(true))
        return;
    // Widgets may be touched only on the window thread, so the update is queued to it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update, so a frame that arrives from now on can queue the next
            // repaint.
            m_channel->repaintPending = false;
            viewport()->update();
        },
        Qt::QueuedConnection);
}

void CVelkaroView::StopGrabThread()
{
    // Cleared before the wake event is set, so that a thread roused from a pause finds the loop
    // condition false.
    m_channel->running = 0;
    m_channel->wake.Set();
    // Joined for good, never left behind: the camera manager goes after the
    // view. The thread leaves its loop within one GrabSource (one frame wait,
    // which no lock holds up) or one cut-short pause, and never waits for
    // this thread.
    if (m_grabThread.joinable())
        m_grabThread.join();
}

int CVelkaroView::RunningGrabThreads()
{
    return g_runningGrabThreads;
}

int CVelkaroView::GetLive() const
{
    return m_channel->live;
}

void CVelkaroView::SetLive(int live)
{
    m_channel->live = live;
}

void CVelkaroView::SetCameraActive(bool active)
{
    m_channel->cameraActive = active;
}

void CVelkaroView::SetMainWindowMinimized(bool minimized)
{
    m_channel->mainWindowMinimized = minimized;
}

uint64_t CVelkaroView::GetUploadedFrameCount() const
{
    return m_channel->uploadedFrames;
}

void CVelkaroView::CopyLiveImage(CKyImage& target)
{
    // Without the lock the grab thread could destroy and rebuild the image in the middle of the
    // copy.
    std::lock_guard lock(m_channel->lock);
    target.Copy(m_liveImage, 1, 1, 1);
}

bool CVelkaroView::event(QEvent* event)
{
    if (event->type() == KyUi::KyMessageEvent::EventType()) {
        auto* message = static_cast<KyUi::KyMessageEvent*>(event);
        if (message->Message() == kFormatChangedMessage) {
            message->SetResult(OnFormatChanged());
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

int CVelkaroView::OnFormatChanged()
{
    m_drawManager.ResizeRenderSize();
    UpdateScrollSizes();
    return 1;
}

void CVelkaroView::UpdateScrollSizes()
{
    uint32_t width = 0;
    uint32_t height = 0;
    {
        // Both sizes are read under one lock so that they belong to the same image; it is released
        // before the scroll bars change, so layout work does not hold up the grab thread.
        std::lock_guard lock(m_channel->lock);
        width = m_liveImage.GetWidth();
        height = m_liveImage.GetHeight();
    }
    const double zoom = m_zoomManager.GetZoomRatio();
    // New ranges can move, show or hide the scroll bars, which calls scrollContentsBy and
    // resizeEvent from inside this update. The flag keeps the first from changing the offsets and
    // the second from starting another update.
    m_updatingScrollBars = true;
    EngineScrollArea::UpdateScrollSizes(*this, m_offsetManager, EngineScrollArea::ContentLength(width, zoom),
                                        EngineScrollArea::ContentLength(height, zoom));
    m_updatingScrollBars = false;
    viewport()->update();
}

void CVelkaroView::scrollContentsBy(int dx, int dy)
{
    if (m_updatingScrollBars)
        return;
    EngineScrollArea::OffsetsFromScrollBars(*this, m_offsetManager, dx, dy);
    viewport()->update();
}

void CVelkaroView::paintEvent(QPaintEvent*)
{
    // After a rebuild the renderer no longer has the frame, so the live image is uploaded again;
    // the next grabbed frame replaces it.
    if (m_drawManager.Render(0, 1, nullptr, 0) == kRecreateTarget) {
        std::lock_guard lock(m_channel->lock);
        UploadImage(m_drawManager, m_liveImage);
    }
    QPainter painter(viewport());
    m_drawManager.PaintRenderTarget(painter);
    const uint64_t uploaded = m_channel->uploadedFrames;
    // Counts pictures shown, not paints: three uploads before one paint add 1, and a repaint
    // without a new upload adds nothing.
    if (uploaded != m_lastShownUpload) {
        m_lastShownUpload = uploaded;
        ++m_shownFrames;
    }
}

void CVelkaroView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_drawManager.ResizeRenderSize();
    viewport()->update();
    if (!m_updatingScrollBars)
        UpdateScrollSizes();
}

void CVelkaroView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Only the sign of the delta counts, so a fast turn moves no further than a slow one in a
    // single event. From ratio 1.0, a turn up aims at 1.01, or 1.10 with Shift. Rounding comes
    // before the limit, so the result cannot leave the zoom bounds.
    if (delta != 0) {
        const double step = kWheelStep + ((event->modifiers() & Qt::ShiftModifier) ? kWheelShiftStep : 0.0);
        const double ratio = m_zoomManager.GetZoomRatio();
        m_zoomManager.SetZoomRatio(
            delta < 0 ? std::max(VelkaroZoom::kMinRatio, VelkaroZoom::RoundRatio(ratio - step))
                      : std::min(VelkaroZoom::kMaxRatio, VelkaroZoom::RoundRatio(ratio + step)));
        viewport()->update();
        UpdateScrollSizes();
    }
    event->accept();
}

// The mouse is captured between press and release (Qt grabs it implicitly);
// the other mouse and key input is taken and ignored.
void CVelkaroView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CVelkaroView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CVelkaroView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CVelkaroView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void CVelkaroView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

void CVelkaroView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void CVelkaroView::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

void CVelkaroView::CaptureToFile()
{
    CVideoDeviceBase* device = m_cameras.GetActiveDevice();
    if (device == nullptr)
        return;
    // Kept so that every way out from here puts the user's live setting back. The live picture
    // goes on running while the file dialog is open.
    const int live = GetLive();
    // The grab thread must run for a hand-off.
    SetLive(1);
    // A camera with its own still function takes the picture itself; for the others the next live
    // frame is used.
    const bool captured = device->IsSnapAvailable() ? SnapStillImage(*device) : TakeLiveFrame();
    if (!captured) {
        ShowCaptureFailed();
        SetLive(live);
        return;
    }
    // The snapshot is already in its own image, so frames that arrive during the dialog do not
    // change it. Without a path nothing is saved and no message appears.
    if (const std::optional<std::wstring> path = AskSnapshotPath()) {
        if (!m_snapshotImage.Save(*path, VelkaroSnapshotFile::TypeIdFromPath(*path)))
            ShowCaptureFailed();
    }
    SetLive(live);
}

bool CVelkaroView::SnapStillImage(CVideoDeviceBase& device)
{
    const int width = device.GetSnapWidth();
    const int height = device.GetSnapHeight();
    const int stride = device.GetSnapEffWidth();
    // The previous snapshot goes first, so a failure below cannot leave an old picture behind.
    m_snapshotImage.Destroy();
    if (width <= 0 || height <= 0 || stride <= 0 ||
        m_snapshotImage.Create(width, height, m_cameras.GetBPP(), kImageTypeBmp) == nullptr)
        return false;
    // GetSnapFrame is given no length, so the buffer must hold every row at the device's own
    // stride: 480 rows of 1920 bytes need 921,600.
    const size_t bytes = static_cast<size_t>(height) * static_cast<size_t>(stride);
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    device.Snap();
    if (!device.GetSnapFrame(buffer.data()))
        return false;
    std::memcpy(m_snapshotImage.GetBits(0), buffer.data(), std::min(bytes, ImageBytes(m_snapshotImage)));
    return true;
}

bool CVelkaroView::TakeLiveFrame()
{
    // An earlier request that timed out may have been served since and left the event set. The
    // reset drops that signal, and it must come before the new request, or it could erase the
    // answer to it.
    m_channel->stillEvent.Reset();
    m_channel->stillRequest = 1;
    bool handedOff = false;
    // This blocks the window thread for at most kHandOffRounds waits. The grab thread can still
    // answer, because it posts its messages and never waits for this thread.
    for (int round = 0; round < kHandOffRounds && !handedOff; ++round)
        handedOff = m_channel->stillEvent.Wait(kHandOffRound);
    if (!handedOff)
        return false;
    // The event is set while the grab thread holds the lock, so this waits until that frame is
    // fully delivered.
    std::lock_guard lock(m_channel->lock);
    m_snapshotImage.Copy(m_liveImage, 1, 1, 1);
    return m_snapshotImage.IsValid() != 0;
}

std::optional<std::wstring> CVelkaroView::AskSnapshotPath()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(VelkaroSnapshotFile::NameFilters());
    // A name typed without an extension gets this one, so "shot" becomes "shot.JPG" and the type
    // lookup has something to work with.
    dialog.setDefaultSuffix(QString::fromLatin1(VelkaroSnapshotFile::kDefaultSuffix));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Extensions are matched without regard to case, as the patterns are written.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    return KyUi::RunFileChooser(dialog);
}

void CVelkaroView::ShowCaptureFailed()
{
    KyUi::ShowMessageBox(QApplication::activeWindow(), VelkaroResource::String(VelkaroResource::kCaptureFailed),
                         VelkaroResource::kProgramName, KyUi::MB_OK);
}
