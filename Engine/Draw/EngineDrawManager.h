#pragma once
// CEngineDrawManager: the renderer of one view. Its render target is a
// premultiplied ARGB32 back buffer of the view's client size, which Render draws
// into and the view's paint event shows (PaintRenderTarget). UpdateBitmap
// converts a frame once into a premultiplied image; Render fills the background,
// draws the frame at the view's zoom and scroll offset and then every registered
// object manager's objects. GetRenderBitmap renders the objects off screen for
// report pictures. Uploads may come from a grab thread while the window thread
// paints: one lock serialises upload, paint, off-screen rendering and the
// object-manager list, and is taken before any object manager's lock. The rows
// of large frames are shared out over a few workers the manager keeps; they
// only compute and take none of these locks.
// The host owns the zoom, offset and object managers; this keeps pointers.
// The virtual operations keep a fixed order, since hosts call them through the table.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyRect.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CEngineObjectManager;
class FrameWorkers;
class CEngineOffsetManager;
class CEngineZoomManager;
class CKyImage;
class QPainter;

class ENGINE_API CEngineDrawManager
{
public:
    // Result codes of Render and the device operations.
    static constexpr int32_t kResultOk = 0;
    static constexpr int32_t kResultNothingDone = 1;
    static constexpr int32_t kResultInvalidArgument = static_cast<int32_t>(0x80070057u);
    static constexpr int32_t kResultOutOfMemory = static_cast<int32_t>(0x8007000Eu);
    // The target was rebuilt and the frame is gone: upload it again.
    static constexpr int32_t kResultRecreateTarget = static_cast<int32_t>(0x8899000Cu);
    // Render's flags bit that adds the nine guide rectangles.
    static constexpr uint32_t kFlagGuideRectangles = 0x80000000u;
    // Render types.
    static constexpr int kRenderNormal = 0;
    static constexpr int kRenderDiagram = 1;
    static constexpr int kRenderMacroMap = 2;
    // Off-screen frames longer than this on a side are scaled to kOffscreenScaledSide.
    static constexpr int kOffscreenLargestSide = 10000;
    static constexpr int kOffscreenScaledSide = 8192;

    CEngineDrawManager();
    CEngineDrawManager(const CEngineDrawManager&) = delete;
    CEngineDrawManager& operator=(const CEngineDrawManager&) = delete;
    virtual ~CEngineDrawManager();

    // 1; a second Create keeps the first window.
    virtual int Create(QWidget* window);
    virtual int Release();
    // 1 when nothing was drawn (no target yet, window minimised), 0 when drawn.
    // rect is not used; the kFlagGuideRectangles bit of flags adds the guides.
    virtual int32_t Render(int renderType, int drawObjects, CKyRect* rect, uint32_t flags);
    // The view rendered off screen at zoom 1 at the frame's size (over image when
    // given, its rows bottom-up); a null image without a render target.
    virtual QImage GetRenderBitmap(CKyImage* image, int renderType, int drawObjects);
    // 1 when the frame was uploaded (or there is no window), 0 when it failed.
    // bits may be null: the frame rectangle then shows the empty-image colour.
    virtual int UpdateBitmap(int width, int height, int bitsPerPixel, const unsigned char* bits, int topDown);

    // Resizes the render target to the window's client size (window thread).
    void ResizeRenderSize();
    int32_t CreateDeviceResources(int width, int height, int bitsPerPixel, const unsigned char* bits, int topDown);
    // Converts bits (rows bottom-up) into *bitmap for a view's own use.
    int32_t CreateBitmapForDevice(QImage* bitmap, int width, int height, int bitsPerPixel, const unsigned char* bits);
    void DiscardDeviceResources();

    // Draws the render target at a position of the view's painter (paint event).
    void PaintRenderTarget(QPainter& painter, const QPoint& at = QPoint());
    // A copy of the render target; null before the first upload.
    QImage GetRenderTargetImage();

    void SetLiveVideoView(int live) { m_liveVideo.store(live); }
    int IsLiveVideoView() const { return m_liveVideo.load(); }
    void SetCounterDRO(double x, double y, double z, int unit);
    void SetBackgroundColor(D2D1_COLOR_F colour) { m_backgroundColour = colour; }
    D2D1_COLOR_F GetBackgroundColor() const { return m_backgroundColour; }
    void SetBackgroundGradientMode(int mode) { m_gradientMode = mode; }
    int GetBackgroundGradientMode() const { return m_gradientMode; }
    // The colour of the frame rectangle while there is no frame.
    void SetBackgroundBitmap(D2D1_COLOR_F colour) { m_emptyImageColour = colour; }
    void SetOffsetManager(CEngineOffsetManager* manager) { m_offsetManager = manager; }
    CEngineOffsetManager* GetOffsetManager() const { return m_offsetManager; }
    void SetZoomManager(CEngineZoomManager* manager) { m_zoomManager = manager; }
    CEngineZoomManager* GetZoomManager() const { return m_zoomManager; }
    // The same manager may be added twice and is then drawn twice.
    void AddObjectManager(CEngineObjectManager* manager);
    // Removes the first entry of the manager.
    void RemoveObjectManager(CEngineObjectManager* manager);
    void SetShowOriginByBgImage(int show) { m_showOriginByBgImage = show; }
    int GetShowOriginByBgImage() const { return m_showOriginByBgImage; }
    void SetOriginByBgImage(CKyPoint3D origin) { m_originByBgImage = origin; }
    void SetShowCounterPos(int show) { m_showCounterPos = show; }
    int GetShowCounterPos() const { return m_showCounterPos; }
    void SetCounterPos(CKyPoint3D position) { m_counterPos = position; }

    // The pixel size of the last successful upload.
    QSizeF GetFrameSize();
    // Worker threads that share the rows of large frames with the caller.
    int GetWorkerThreads() const;

private:
    // How the frame reaches the target: none (the empty-image colour), copied
    // pixel for pixel, through the bilinear scaler (opaque frames), or blended by
    // the painter (frames with alpha, frames too small to scale).
    enum class FramePath
    {
        Empty,
        Copied,
        Scaled,
        Blended,
    };

    struct Placement
    {
        CKyPoint3D origin;
        double angle = 0.0;
    };

    // Under the lock.
    int32_t BuildRenderTarget();
    void RefreshClientSize();
    bool IsOccluded() const;
    // The background, outside the pixels that an opaque frame covers.
    void FillBackground(QPainter& painter, const QSizeF& size, const QRect& covered) const;
    QRect FrameCover(const QRectF& frame) const;
    // The frame rectangle in target pixels goes to pixels.
    FramePath ChooseFramePath(const QRectF& frame, QRectF& pixels) const;
    // The frame, or the empty-image colour, into the frame rectangle.
    void DrawFrame(QPainter& painter, const QRectF& frame);
    // Origin moved so that the frame centre lies at the stage position, and the
    // active camera angle (live-video view, normal render type).
    void PlaceOnStage(double zoom, Placement& placement) const;
    void DrawObjectManagers(QPainter& painter, double zoom, const Placement& placement, int renderType);
    void DrawDiagramMarks(QPainter& painter, double zoom, const CKyPoint3D& origin, const QRectF& frame) const;
    static void DrawGuideRectangles(QPainter& painter, const QRectF& frame);

    mutable std::recursive_mutex m_lock;
    QPointer<QWidget> m_window;
    bool m_created = false;
    // The window's client size in device-independent pixels and its pixel ratio,
    // read on the window's thread so that uploads from other threads can use them.
    QSize m_clientSize;
    double m_pixelRatio = 1.0;
    bool m_hasRenderTarget = false;
    QImage m_renderTarget;
    bool m_hasFrame = false;
    // Every alpha of the frame is 255 (all formats but 32-bit).
    bool m_frameOpaque = true;
    QImage m_frame;
    std::atomic<int> m_liveVideo{0};
    std::atomic<double> m_counterX{0.0};
    std::atomic<double> m_counterY{0.0};
    std::atomic<double> m_counterZ{0.0};
    std::atomic<int> m_counterUnit{2};
    float m_frameWidth = 0.0f;
    float m_frameHeight = 0.0f;
    D2D1_COLOR_F m_emptyImageColour{1.0f, 1.0f, 1.0f, 1.0f};
    D2D1_COLOR_F m_backgroundColour = KyColorFromRgb(186, 192, 202);
    int m_gradientMode = 0;
    int m_showOriginByBgImage = 0;
    CKyPoint3D m_originByBgImage;
    int m_showCounterPos = 0;
    CKyPoint3D m_counterPos;
    std::vector<CEngineObjectManager*> m_objectManagers;
    CEngineZoomManager* m_zoomManager = nullptr;
    CEngineOffsetManager* m_offsetManager = nullptr;
    // Used under m_lock only, by one upload or paint at a time.
    std::unique_ptr<FrameWorkers> m_workers;
};
