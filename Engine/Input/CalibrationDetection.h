#pragma once
// CalibrationDetection: what the automatic calibration tools share.
// - DetectionWorker: one worker thread per detection. The worker works on its
//   own copy of the frame and never touches the tool; its result reaches the
//   tool by a queued call on the GUI thread, so every callback runs there. The
//   owner's end waits a bounded time; a worker still running after that
//   finishes alone and its queued result is dropped.
// - The picture steps: the 8-bit grey copy with the top row first, the Hough
//   circles of the smoothed copy, and the sub-pixel refinement of a circle by
//   the edge tools' ring search (Hough circles at dp 2 sit on a 2 px grid).
// - The drawing of the text box at the top left and of the found circles.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace cv {
class Mat;
}

class CKyImage;
class QPainter;
class QPointF;

namespace CalibrationDetection {

class ENGINE_API DetectionWorker
{
public:
    DetectionWorker();
    DetectionWorker(const DetectionWorker&) = delete;
    DetectionWorker& operator=(const DetectionWorker&) = delete;
    // Close().
    ~DetectionWorker();

    // Runs work on a new thread after the previous worker has been joined (or,
    // past the bound, left to finish alone); then publish runs on the GUI
    // thread unless the owner has closed in between. Call on the GUI thread.
    void Start(std::function<std::function<void()>()> work);
    // A queued call of f on the GUI thread, dropped once closed; from any thread.
    void Post(std::function<void()> f) const;
    // Drops every queued call still to come and waits at most the bound for a
    // running worker. Call on the GUI thread.
    void Close();

    // The wait of Close and Start; 5 s unless a test sets it.
    static void SetWaitBound(std::chrono::milliseconds bound);
    // Called by every worker with 0 when it starts and 1 when its result has
    // been queued (tests hold a worker there and see it end).
    static void SetWorkerHook(std::function<void(int)> hook);

private:
    struct Gate;
    struct Done;
    void Finish();
    static void PostThrough(const std::shared_ptr<Gate>& gate, std::function<void()> f);

    std::shared_ptr<Gate> m_gate;
    std::shared_ptr<Done> m_done;
    std::thread m_thread;
};

// The picture as 8-bit grey, one channel, top row first (an empty matrix for
// an empty picture).
ENGINE_API cv::Mat GreyTopFirst(const CKyImage& image);

struct Circle
{
    double x = 0.0;
    double y = 0.0;
    double r = 0.0;
};

// Smooths the grey copy of the picture (Gaussian 9 x 9, replicated border)
// and returns OpenCV's gradient Hough circles of it (dp 2, centres at least
// min(W, H) / 10 apart, parameters 100 and 100, any radius), in its order,
// with y from the top row.
ENGINE_API std::vector<Circle> HoughCircles(const CKyImage& image);

// The circle refined on the picture (rows bottom first, as stored): the
// strongest edge of each radial scan across a ring about the circle, the
// outliers of the circle through them removed, and the least-squares circle
// of the rest. false, with the circle unchanged, when that fails or the fit
// leaves the ring.
ENGINE_API bool RefineCircle(CKyImage& image, Circle& circle);

// The half-width of a handle's hit box: 5 image pixels, or 5 / zoom when
// zoomed out, so it is at least 5 view pixels.
ENGINE_API double HitHalfWidth(double zoom);
// true when the point lies in [pointer - h, pointer + h) on both axes.
ENGINE_API bool InHitBox(const CKyPoint3D& pointer, const CKyPoint3D& point, double h);

// "%s px" with the value at the application's decimals, or "Detected none"
// when the value is 0.
ENGINE_API std::wstring PixelText(double value);
// The value at the application's decimals, no sign.
ENGINE_API std::wstring Number(double value);
// The text in a black rounded box at the top left of the target.
ENGINE_API void DrawTextBox(QPainter& painter, const std::wstring& text);
// A found circle: white at alpha 0.3 width 3 under deep pink width 1.
ENGINE_API void DrawFoundCircle(QPainter& painter, const QPointF& centre, double radius);
// The same for a straight result line.
ENGINE_API void DrawFoundLine(QPainter& painter, const QPointF& a, const QPointF& b);
// The round handle: a disc of radius 5 with a vertical gradient from white to
// the end colour, then rings of radius 5 and 7 in steel blue.
ENGINE_API void DrawHandle(QPainter& painter, const QPointF& at, bool hovered);
// A colour from 8-bit channels and an alpha.
ENGINE_API D3DCOLORVALUE Colour(int r, int g, int b, float alpha = 1.0f);

} // namespace CalibrationDetection
