/*
 * Runs automatic detections off the GUI thread and supplies the picture steps and drawing for
 * them. Start hands the work to a new thread; the function that work returns is queued to the GUI
 * thread and runs there if the owner's gate is still open. The gate and the completion record are
 * shared with the thread, so it can outlive its owner. GreyTopFirst feeds HoughCircles, whose
 * circles RefineCircle can then fit more closely.
 */
#include "Engine/Input/CalibrationDetection.h"

#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/EngineDoubleUtils.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EdgeToolMechanics.h"
#include "Engine/Input/InputApplication.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace CalibrationDetection {

namespace {

// Guards the two settings below, which all workers share. Both are read as copies, so a change
// reaches the next wait or Start.
std::mutex g_settingsLock;
std::chrono::milliseconds g_bound{5000};
std::function<void(int)> g_workerHook;

std::chrono::milliseconds Bound()
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    return g_bound;
}

std::function<void(int)> WorkerHook()
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    return g_workerHook;
}

// The ring searched about a Hough circle: its centre and radius sit on a 2 px
// grid, so the true edge lies within a few pixels.
constexpr double kRingHalfWidth = 6.0;
constexpr int kOutlierDeviations = 3;
constexpr int kMinimumContrast = 30;

} // namespace

// open is written and read on the GUI thread only; the worker only carries it.
struct DetectionWorker::Gate
{
    // Nothing sets this back to true, so Close is final: a Start after it still runs its work, but
    // the result is dropped.
    std::atomic<bool> open{true};
};

// One record for each started worker. Worker and owner both hold it by shared pointer, so a
// detached worker still has a valid lock to take after the owner is gone.
struct DetectionWorker::Done
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = true;
};

DetectionWorker::DetectionWorker() : m_gate(std::make_shared<Gate>()), m_done(std::make_shared<Done>()) {}

DetectionWorker::~DetectionWorker()
{
    Close();
}

void DetectionWorker::SetWaitBound(std::chrono::milliseconds bound)
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_bound = bound;
}

void DetectionWorker::SetWorkerHook(std::function<void(int)> hook)
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_workerHook = std::move(hook);
}

void DetectionWorker::PostThrough(const std::shared_ptr<Gate>& gate, std::function<void()> f)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    QMetaObject::invokeMethod(
        application,
        [gate, f = std::move(f)] {
            // The gate is tested when the queued call runs, not when it is posted, so Close also
            // drops calls already waiting in the event queue.
            if (gate->open.load())
                f();
        },
        Qt::QueuedConnection);
}

void DetectionWorker::Post(std::function<void()> f) const
{
    PostThrough(m_gate, std::move(f));
}

void DetectionWorker::Finish()
{
    if (!m_thread.joinable())
        return;
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(m_done->lock);
        done = m_done->changed.wait_for(lock, Bound(), [this] { return m_done->done; });
    }
    // A finished worker only leaves its body; one past the bound ends alone
    // with nothing of the tool.
    if (done)
        m_thread.join();
    else
        m_thread.detach();
}

void DetectionWorker::Start(std::function<std::function<void()>()> work)
{
    // Assigning to a joinable std::thread would end the process, so the previous worker is joined
    // or detached first.
    Finish();
    // A fresh record keeps a detached earlier worker, which still signals its own, from marking
    // the new one as done.
    m_done = std::make_shared<Done>();
    m_done->done = false;
    // The captures leave out this, as the owner may be gone before the worker ends. An exception
    // must not leave work, since that would end the process.
    m_thread = std::thread([gate = m_gate, done = m_done, work = std::move(work), hook = WorkerHook()] {
        if (hook)
            hook(0);
        std::function<void()> publish = work();
        // The result is queued before done is set, so once Finish has seen the end it is already
        // in the event queue. An empty function queues nothing.
        if (publish)
            PostThrough(gate, std::move(publish));
        {
            std::lock_guard<std::mutex> lock(done->lock);
            done->done = true;
        }
        done->changed.notify_all();
        if (hook)
            hook(1);
    });
}

void DetectionWorker::Close()
{
    // Closed before the wait, so that a result queued while Finish waits is dropped as well.
    m_gate->open.store(false);
    Finish();
}

cv::Mat GreyTopFirst(const CKyImage& source)
{
    const int width = int(source.GetWidth());
    const int height = int(source.GetHeight());
    if (width <= 0 || height <= 0)
        return cv::Mat();
    CKyImage grey;
    const CKyImage* picture = &source;
    if (source.GetBpp() != 8 || !source.IsGrayScale()) {
        grey.Copy(source, 1, 0, 0);
        if (!grey.GrayScale())
            return cv::Mat();
        picture = &grey;
    }
    cv::Mat mat(height, width, CV_8UC1);
    auto* bits = const_cast<CKyImage*>(picture);
    // Rows are stored bottom first, so the order is reversed: with 480 rows, row 0 of the matrix
    // comes from stored row 479. Copying width bytes leaves out any row padding.
    for (int y = 0; y < height; ++y)
        std::memcpy(mat.ptr(y), bits->GetBits(uint32_t(height - 1 - y)), std::size_t(width));
    return mat;
}

std::vector<Circle> HoughCircles(const CKyImage& image)
{
    std::vector<Circle> circles;
    cv::Mat grey = GreyTopFirst(image);
    if (grey.empty())
        return circles;
    cv::GaussianBlur(grey, grey, cv::Size(9, 9), 0, 0, cv::BORDER_REPLICATE);
    const double minimumDistance = std::min(grey.cols, grey.rows) / 10.0;
    std::vector<cv::Vec3f> found;
    cv::HoughCircles(grey, found, cv::HOUGH_GRADIENT, 2, minimumDistance, 100, 100, 0, 0);
    circles.reserve(found.size());
    for (const cv::Vec3f& c : found)
        circles.push_back({double(c[0]), double(c[1]), double(c[2])});
    return circles;
}

bool RefineCircle(CKyImage& image, Circle& circle)
{
    // Written as a negation so that a NaN radius fails too. A radius above the half-width keeps
    // the ring's inner radius above 0.
    if (!(circle.r > kRingHalfWidth) || image.GetWidth() == 0 || image.GetHeight() == 0)
        return false;
    const CKyPoint3D centre(circle.x, circle.y, 0.0);
    const std::vector<EdgeToolMechanics::Scan> scans = EdgeToolMechanics::RingScans(
        centre, circle.r, kRingHalfWidth, EdgeToolMechanics::RingSide::Opposite, image);
    const EdgeToolMechanics::ScanSearch search(&image);
    const EdgeToolMechanics::EdgeSettings settings{kMinimumContrast, 0};
    CKyPoint3DArray points;
    for (const EdgeToolMechanics::Scan& scan : scans) {
        CKyPoint3D found;
        if (search(scan.start, scan.end, EdgeToolMechanics::EdgeChoice::Strongest, settings, found))
            points.Add(found);
    }
    std::vector<double> distances;
    if (points.GetCount() < 3 || !EdgeToolMechanics::CircleDistances(points, distances))
        return false;
    CKyPoint3DArray outliers;
    EdgeToolMechanics::RejectOutliers(points, distances, kOutlierDeviations, outliers);
    CKyPoint3D fitted;
    double radius = 0.0;
    if (points.GetCount() < 3 ||
        CEngineArithmeticGeometry().GetFitCircle(points, fitted, radius, CEngineArithmeticGeometry::FC_LEASTSQUARES) ==
            0)
        return false;
    // Radius and centre may each move at most 6 pixels: from radius 50, a fit of 57 is refused.
    // circle is written only after this test.
    if (!std::isfinite(radius) || std::abs(radius - circle.r) > kRingHalfWidth ||
        std::hypot(fitted.x - circle.x, fitted.y - circle.y) > kRingHalfWidth)
        return false;
    circle = {fitted.x, fitted.y, radius};
    return true;
}

double HitHalfWidth(double zoom)
{
    constexpr double kReach = 5.0;
    // At zoom 0.5 the half-width is 10 image pixels, which is 5 on the screen. A zoom of 0 or less
    // falls back to 5, which avoids dividing by 0.
    return zoom < 1.0 && zoom > 0.0 ? kReach / zoom : kReach;
}

bool InHitBox(const CKyPoint3D& pointer, const CKyPoint3D& point, double h)
{
    return point.x >= pointer.x - h && point.x < pointer.x + h && point.y >= pointer.y - h && point.y < pointer.y + h;
}

std::wstring Number(double value)
{
    return CEngineDoubleUtils(value).GetString(InputApplication().GetDecimalPoint(), 0);
}

std::wstring PixelText(double value)
{
    if (value == 0.0)
        return L"Detected none";
    return Number(value) + L" px";
}

D3DCOLORVALUE Colour(int r, int g, int b, float alpha)
{
    return D3DCOLORVALUE{r / 255.0f, g / 255.0f, b / 255.0f, alpha};
}

void DrawTextBox(QPainter& painter, const std::wstring& text)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    font.setWeight(QFont::Normal);
    const QString shown = QString::fromStdWString(text);
    const QFontMetricsF metrics(font);
    // Measured in a rectangle far larger than the text needs. The box adds 5 pixels on each side:
    // text 60 wide gives a box from 10 to 80 with the text starting at 15.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, shown);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath box;
    box.addRoundedRect(QRectF(10, 10, bounds.width() + 10, bounds.height() + 10), 4, 4);
    ShapePainting::Fill(painter, box, Colour(0, 0, 0, 0.5f));
    painter.setFont(font);
    painter.setPen(ToQColor(Colour(124, 252, 0, 0.9f)));
    painter.drawText(QRectF(15, 15, bounds.width() + 1, bounds.height() + 1), Qt::AlignLeft | Qt::AlignTop, shown);
    painter.restore();
}

void DrawFoundCircle(QPainter& painter, const QPointF& centre, double radius)
{
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    // The wide stroke goes first; the narrow one on top leaves a pale rim on each side.
    ShapePainting::Stroke(painter, circle, Colour(255, 255, 255, 0.3f), 3);
    ShapePainting::Stroke(painter, circle, Colour(255, 20, 147), 1);
}

void DrawFoundLine(QPainter& painter, const QPointF& a, const QPointF& b)
{
    QPainterPath line;
    line.moveTo(a);
    line.lineTo(b);
    ShapePainting::Stroke(painter, line, Colour(255, 255, 255, 0.3f), 3);
    ShapePainting::Stroke(painter, line, Colour(255, 20, 147), 1);
}

void DrawHandle(QPainter& painter, const QPointF& at, bool hovered)
{
    // The gradient spans the disc's height exactly. Hovering changes its end colour only, not the
    // rings.
    QLinearGradient gradient(QPointF(at.x(), at.y() - 5), QPointF(at.x(), at.y() + 5));
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, hovered ? QColor(255, 69, 0) : QColor(70, 130, 180));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(at, 5.0, 5.0);
    painter.restore();
    for (double radius : {5.0, 7.0}) {
        QPainterPath ring;
        ring.addEllipse(at, radius, radius);
        ShapePainting::Stroke(painter, ring, Colour(70, 130, 180), 1);
    }
}

} // namespace CalibrationDetection
