#pragma once
// CVelkaroView: the live picture of the main dialog. The engine's renderer
// shows the live image zoomed and scrolled, with the crosshair overlay at its
// centre. A grab thread of the view pulls frames from the camera manager and
// uploads them to the renderer; the window thread only paints.
//
// Threads: the grab thread never touches a widget and never waits for the
// window thread (which waits for it at shutdown): it posts the format-changed
// message and queues repaints. The live image, the renderer's uploads from the
// grab thread and the object manager's image size are used under the view's
// live-image lock; the grab thread takes it only after GrabSource returned.

#include "Engine/Draw/EngineDrawManager.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/EngineOffsetManager.h"
#include "Engine/Draw/EngineZoomManager.h"
#include "Engine/Foundation/KyImage.h"
#include "Platform/Sync/KyEvent.h"
#include "Platform/Ui/KyWindowMessage.h"

#include <QAbstractScrollArea>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class COptirenManager;
class CVideoDeviceBase;

class CVelkaroView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Posted by the grab thread when the frame size changed.
    static constexpr uint32_t kFormatChangedMessage = KyUi::kUserMessage + 1;
    // The start-up picture, from the current folder, and its stand-in.
    static constexpr wchar_t kLogoFile[] = L"Logo.jpg";
    static constexpr int kBlankWidth = 640;
    static constexpr int kBlankHeight = 480;
    // Grab thread pauses.
    static constexpr std::chrono::milliseconds kLiveOffSleep{100};
    static constexpr std::chrono::milliseconds kIdleSleep{1};
    // The hand-off of a live frame to a capture: rounds and their length.
    static constexpr int kHandOffRounds = 10;
    static constexpr std::chrono::milliseconds kHandOffRound{300};

    // The camera manager is borrowed; it outlives the view.
    explicit CVelkaroView(COptirenManager& cameras, QWidget* parent = nullptr);
    CVelkaroView(const CVelkaroView&) = delete;
    CVelkaroView& operator=(const CVelkaroView&) = delete;
    // Removes the overlay objects, stops the grab thread and joins it.
    ~CVelkaroView() override;

    // Sets up the renderer, the start-up picture and the crosshair and starts
    // the grab thread; called once, right after the view is created.
    void OnInitialUpdate();
    // Scroll sizes from the live image and the zoom ratio; clamps the offsets.
    void UpdateScrollSizes();
    // Saves one picture of the active camera to a file the user chooses.
    void CaptureToFile();

    int GetLive() const;
    void SetLive(int live);
    // What the grab thread needs to know of the window thread's state.
    void SetCameraActive(bool active);
    void SetMainWindowMinimized(bool minimized);

    CEngineZoomManager* GetZoomManager() { return &m_zoomManager; }
    CEngineOffsetManager* GetOffsetManager() { return &m_offsetManager; }
    CEngineDrawManager* GetDrawManager() { return &m_drawManager; }
    CEngineObjectManager* GetObjectManager() { return &m_objectManager; }
    // Copies of the two images, taken under the live-image lock.
    void CopyLiveImage(CKyImage& target);
    const CKyImage& GetSnapshotImage() const { return m_snapshotImage; }

    // Frames uploaded by the grab thread, and paints that showed a new one.
    uint64_t GetUploadedFrameCount() const;
    uint64_t GetShownFrameCount() const { return m_shownFrames; }
    // Grab threads of all views that have not ended yet.
    static int RunningGrabThreads();

protected:
    bool event(QEvent* event) override;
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

private:
    struct GrabChannel;

    // The grab thread's body; it reaches the view only under the channel's lock.
    static void GrabLoop(CVelkaroView* view, std::shared_ptr<GrabChannel> channel);
    // One delivered frame (lock held): renewal, upload, still hand-off, repaint.
    void DeliverFrame(GrabChannel& channel, const uint8_t* frame, size_t size, int width, int height, int bpp);
    // Makes the live image a copy of the frame (lock held).
    void RenewLiveImage(const uint8_t* frame, size_t size, int width, int height, int bpp);
    void RequestRepaint(GrabChannel& channel);

    int OnFormatChanged();
    void StopGrabThread();

    // The two capture paths; true when the snapshot image holds the picture.
    bool SnapStillImage(CVideoDeviceBase& device);
    bool TakeLiveFrame();
    std::optional<std::wstring> AskSnapshotPath();
    void ShowCaptureFailed();

    COptirenManager& m_cameras;
    CEngineDrawManager m_drawManager;
    CEngineZoomManager m_zoomManager;
    CEngineOffsetManager m_offsetManager;
    CEngineObjectManager m_objectManager;
    CKyImage m_liveImage{0};
    CKyImage m_snapshotImage{0};
    std::shared_ptr<GrabChannel> m_channel;
    std::thread m_grabThread;
    bool m_initialised = false;
    bool m_updatingScrollBars = false;
    uint64_t m_lastShownUpload = 0;
    uint64_t m_shownFrames = 0;
};
