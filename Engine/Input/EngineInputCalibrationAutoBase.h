#pragma once
// CEngineInputCalibrationAutoBase: what the four automatic calibration tools
// share (the Hough-line tool 302, the circle tools 303 and 305, the
// camera-angle tool 304): the working image, the busy indicator, the running
// flag and one worker per detection.
//
// A detection runs on its own copy of the frame and never touches the tool.
// Its result is published by a queued call on the GUI thread, which also
// stops the busy indicator, clears the running flag and sends code 4, in that
// order; the indicator's ticks (code 2) are queued the same way, so every
// callback runs on the GUI thread. A start while running is ignored. The
// destructor waits a bounded time for a running worker; one still running
// after that finishes alone and its result is dropped.

#include "Engine/Draw/EngineDrawAnimateCircularOrb.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/CalibrationDetection.h"
#include "Engine/Input/EngineInputObjectBase.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ENGINE_API CEngineInputCalibrationAutoBase : public CEngineInputObjectBase
{
public:
    static constexpr int kCodeReleased = 0;
    static constexpr int kCodeChanged = 2;
    static constexpr int kCodeStarting = 3;
    static constexpr int kCodeEnded = 4;

    CEngineInputCalibrationAutoBase(const CEngineInputCalibrationAutoBase&) = delete;
    CEngineInputCalibrationAutoBase& operator=(const CEngineInputCalibrationAutoBase&) = delete;
    ~CEngineInputCalibrationAutoBase() override;

    // Copies pixels, selection and alpha into the working image (under the
    // image lock, so a grab thread may call it).
    void CopyImage(CKyImage& image);
    // The working image, for an owner that fills it directly on code 3 (on the
    // GUI thread, before the detection copies it).
    CKyImage& GetWorkingImage() { return m_image; }
    // The busy indicator's repaint request: callback code 2.
    void OnCallBackInvalidate(int);
    bool IsRunning() const { return m_running.load() != 0; }
    // Whether the last detection that ended published a result; one that
    // found nothing leaves the tool's results as they were. Set on the GUI
    // thread before code 4.
    bool LastDetectionFound() const { return m_lastFound; }

protected:
    explicit CEngineInputCalibrationAutoBase(int type);

    // A detection is to start: false while one runs; otherwise code 3, the
    // running flag set, and true.
    bool BeginTransfer();
    // The working image's copy for a worker, taken under the image lock.
    std::shared_ptr<CKyImage> CopyOfWorkingImage();
    // Starts the busy indicator and the worker; the worker's work returns the
    // step that publishes its result on the GUI thread. A work that throws
    // publishes nothing but still ends the detection.
    void Launch(std::function<std::function<void()>()> work);
    // A release: the pressed part clears (-1); a drag ends and starts the
    // detection; then code 0.
    void EndDrag(int& dragging, int& pressed, const std::function<void()>& start);
    // Draws the busy indicator while a detection runs.
    void DrawBusy(QPainter& painter);
    // Shows message 8099 (the stage did not move).
    static void ShowNoStageMove();
    std::mutex& ImageLock() { return m_imageLock; }

private:
    // On the GUI thread: the indicator stops, the result is published, the
    // flag clears and code 4 goes out.
    void EndTransfer(const std::function<void()>& publish);

    CEngineDrawAnimateCircularOrb m_busy;
    std::atomic<int> m_running{0};
    bool m_lastFound = false;
    std::mutex m_imageLock;
    CKyImage m_image;
    CalibrationDetection::DetectionWorker m_worker;
};
