#pragma once
// CompositionView: what the image views of the composition dialogs share. A
// scroll area whose viewport shows the back buffer of the view's own draw
// manager: the view's copy of a picture, centred and moved by the scroll
// offsets (0 is centred) at the zoom ratio, and over it the object manager's
// objects, which hold only the busy animation while it runs. The view zooms in
// steps (tenths below 1, whole ratios above, 0.1 to 10), by the wheel (0.01,
// 0.1 with Shift, clamped) and to fit the window (remembering the zoom that
// the fit replaced). Derived views say how a picture is uploaded and what
// follows it, and add their own mouse handling.
//
// Threads: the view lives on the GUI thread and every operation here is for
// that thread alone. The busy animation's thread only asks for a repaint,
// which reaches the view as one queued update at a time.

#include "Engine/Composition/EngineProgramMultiFocusCombineAnimateDraw.h"
#include "Engine/Draw/EngineDrawManager.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/EngineOffsetManager.h"
#include "Engine/Draw/EngineZoomManager.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyImage.h"

#include <QAbstractScrollArea>

#include <atomic>
#include <memory>

class ENGINE_API CompositionView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 10.0;
    static constexpr double kWheelStep = 0.01;
    static constexpr double kWheelShiftStep = 0.1;
    // How often an upload is tried when a view repeats it.
    static constexpr int kUploadAttempts = 20;

    explicit CompositionView(QWidget* parent = nullptr);
    CompositionView(const CompositionView&) = delete;
    CompositionView& operator=(const CompositionView&) = delete;
    // Stops and drops the busy animation and releases the draw manager.
    ~CompositionView() override;

    // Creates the draw manager on the viewport (white background, an empty
    // frame) and computes the scroll sizes; once.
    virtual void OnInitialUpdate();

    // Shows an exact copy of the picture, or nothing for null.
    void ShowPicture(CKyImage* picture);
    void ZoomIn();
    void ZoomOut();
    void ToggleFit();
    // The busy animation over the picture, and its end (the object manager is
    // emptied without deleting its objects).
    void StartBusyAnimation();
    void StopBusyAnimation();

    // Scroll sizes from the picture and the zoom; clamps the offsets.
    void UpdateScrollSizes();
    // Computes the fit of the picture to the window (fit mode's own step).
    void ComputeFit();

    // The zoom rule: the results of one button or wheel step from a ratio.
    // Buttons give the ratio unchanged when the step would leave 0.1 to 10.
    static double ZoomInRatio(double ratio);
    static double ZoomOutRatio(double ratio);
    static double WheelRatio(double ratio, bool up, bool shift);
    // Ratios stepped in tenths and hundredths keep their decimal values.
    static double RoundRatio(double ratio);

    double GetZoom() const { return m_zoomManager.GetZoomRatio(); }
    int GetFitMode() const { return m_fitMode; }
    double GetSavedZoom() const { return m_savedZoom; }
    const CKyImage& GetPicture() const { return m_picture; }
    CEngineDrawManager& GetDrawManager() { return m_drawManager; }
    CEngineObjectManager& GetObjectManager() { return m_objectManager; }
    CEngineZoomManager& GetZoomManager() { return m_zoomManager; }
    CEngineOffsetManager& GetOffsetManager() { return m_offsetManager; }
    CEngineProgramMultiFocusCombineAnimateDraw& GetBusyAnimation() { return *m_busyAnimation; }
    // Repaints the view now and returns what it shows (the render target).
    QImage RenderImage();
    // Paints seen since the view was made.
    int GetPaintCount() const { return m_paintCount; }

protected:
    // How many times an upload of a picture is tried (1 or kUploadAttempts).
    virtual int UploadAttempts() const = 0;
    // What follows the upload: refit, target, scroll sizes, repaint. The
    // default refits in fit mode, resizes the target, computes the scroll
    // sizes and repaints.
    virtual void AfterShowPicture();
    // Adds the object managers to the draw manager, in drawing order.
    virtual void RegisterObjectManagers();
    // Asks for one repaint from any thread; more asks before it is done are one.
    void RequestRepaint();
    void Repaint();
    // The client area that the fit fills: the viewport without scroll bars.
    QSize FitClientSize() const;
    void UploadPicture(int attempts);
    // The picture itself when the draw manager takes its pixels (24-bit colour,
    // grey), else its colours copied into colours; null when they cannot be.
    static CKyImage* DrawablePicture(CKyImage& picture, CKyImage& colours);
    // A zoom step of a button or the wheel: the ratio, fit mode off, scroll sizes, repaint.
    void ApplySteppedZoom(double ratio);

    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    CKyImage m_picture{0};
    CEngineDrawManager m_drawManager;
    CEngineZoomManager m_zoomManager;
    CEngineOffsetManager m_offsetManager;
    CEngineObjectManager m_objectManager;
    int m_fitMode = 1;
    double m_savedZoom = 1.0;

private slots:
    void OnRepaintRequested();

private:
    std::unique_ptr<CEngineProgramMultiFocusCombineAnimateDraw> m_busyAnimation;
    std::atomic<bool> m_repaintPending{false};
    bool m_initialised = false;
    bool m_updatingScrollBars = false;
    int m_paintCount = 0;
};
