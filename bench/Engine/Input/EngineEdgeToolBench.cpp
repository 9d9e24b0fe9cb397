// The line and circle edge fits on a 2448 x 2048 grey picture beside OpenCV
// doing the same job on one thread: Canny over the bounding box of the band or
// ring, then fitLine or a least-squares circle through the edge pixels inside
// it (OpenCV counts pixel centres on whole numbers: 0.5 is added). Each reports
// its error against the rendered truth as the counter "error_px": for lines the
// larger distance of the fitted line from the true edge at the two band ends,
// for circles the larger of the centre's distance and the radius error.

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EngineInputExtendObjectCircle.h"
#include "Engine/Input/EngineInputExtendObjectLine.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
constexpr double kPi = 3.141592653589793;
constexpr int kInside = 200;
constexpr int kOutside = 50;
constexpr double kNoise = 5.0;
// The tools' default band and ring width.
constexpr double kHalfWidth = 10.0;
// Canny's hysteresis thresholds on the 3 x 3 Sobel gradient.
constexpr double kCannyLow = 100.0;
constexpr double kCannyHigh = 300.0;

// A picture of a region with area coverage (16 x 16 samples, only where the
// boundary crosses a pixel) and seeded noise; distance(x, y) is signed,
// positive inside. The grey picture and the same bytes as an OpenCV matrix.
struct Picture
{
    CKyImage image;
    cv::Mat mat;

    template <class Distance> explicit Picture(Distance distance)
    {
        image.Create(kWidth, kHeight, 8, 0);
        image.SetGrayPalette();
        mat.create(kHeight, kWidth, CV_8UC1);
        std::mt19937 generator(7);
        std::normal_distribution<double> noise(0.0, kNoise);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = image.GetBits(static_cast<uint32_t>(kHeight - 1 - y));
            for (int x = 0; x < kWidth; ++x) {
                double covered = 0.0;
                const double centre = distance(x + 0.5, y + 0.5);
                if (centre > 1.0) {
                    covered = 1.0;
                } else if (centre >= -1.0) {
                    int in = 0;
                    for (int sy = 0; sy < 16; ++sy)
                        for (int sx = 0; sx < 16; ++sx)
                            in += distance(x + (sx + 0.5) / 16, y + (sy + 0.5) / 16) >= 0.0 ? 1 : 0;
                    covered = in / 256.0;
                }
                const double value = kOutside + (kInside - kOutside) * covered + noise(generator);
                const auto grey = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
                row[x] = grey;
                mat.at<uint8_t>(y, x) = grey;
            }
        }
    }
};

// The straight edge through the picture's centre (plus a fraction) at 30
// degrees, and a band of 1,000 px along it.
struct LineCase
{
    double px = 1224.3;
    double py = 1023.6;
    double degrees = 30.0;
    double ux = std::cos(degrees * kPi / 180.0);
    double uy = std::sin(degrees * kPi / 180.0);

    double Distance(double x, double y) const { return -(x - px) * uy + (y - py) * ux; }
    CKyPoint3D BandEnd(double t) const { return CKyPoint3D(std::round(px + t * ux), std::round(py + t * uy), 0); }
    // The larger distance of the fitted line (a, b) from the truth at the band ends.
    double Error(double ax, double ay, double bx, double by) const
    {
        double worst = 0.0;
        for (double t : {-500.0, 500.0}) {
            // The truth's point at t and the fitted line's crossing of its normal there.
            const double tx = px + t * ux;
            const double ty = py + t * uy;
            const double dx = bx - ax;
            const double dy = by - ay;
            const double nx = -uy;
            const double ny = ux;
            // a + s (b - a) on the normal through (tx, ty): (p - t) . u = 0.
            const double s = ((tx - ax) * ux + (ty - ay) * uy) / (dx * ux + dy * uy);
            const double fx = ax + s * dx;
            const double fy = ay + s * dy;
            worst = std::max(worst, std::fabs((fx - tx) * nx + (fy - ty) * ny));
        }
        return worst;
    }
};

const LineCase kLine;

const Picture& LinePicture()
{
    static const Picture picture([](double x, double y) { return kLine.Distance(x, y); });
    return picture;
}

struct CircleCase
{
    double cx = 1224.3;
    double cy = 1023.6;
    double radius = 500.4;

    double Distance(double x, double y) const { return radius - std::hypot(x - cx, y - cy); }
    double Error(double x, double y, double r) const
    {
        return std::max(std::hypot(x - cx, y - cy), std::fabs(r - radius));
    }
};

const CircleCase kCircle;

const Picture& CirclePicture()
{
    static const Picture picture([](double x, double y) { return kCircle.Distance(x, y); });
    return picture;
}

// Canny over the box of the picture, then the edge pixels whose centres (whole
// numbers + 0.5) keep(x, y) accepts.
template <class Point, class Keep>
void CannyPixels(const cv::Mat& picture, const cv::Rect& box, cv::Mat& edges, std::vector<Point>& pixels, Keep keep)
{
    cv::Canny(picture(box), edges, kCannyLow, kCannyHigh);
    pixels.clear();
    for (int y = 0; y < edges.rows; ++y) {
        const uint8_t* row = edges.ptr<uint8_t>(y);
        for (int x = 0; x < edges.cols; ++x) {
            const double px = box.x + x + 0.5;
            const double py = box.y + y + 0.5;
            if (row[x] != 0 && keep(px, py))
                pixels.emplace_back(px, py);
        }
    }
}

void EngineLineEdgeFit(benchmark::State& state)
{
    const Picture& picture = LinePicture();
    CEngineInputExtendObjectLine tool;
    tool.SetImage(const_cast<CKyImage*>(&picture.image));
    CKyPoint3D a = kLine.BandEnd(-500);
    CKyPoint3D b = kLine.BandEnd(500);
    tool.OnLButtonDown(0, a, 1.0);
    tool.OnLButtonDown(0, b, 1.0);
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D first;
    CKyPoint3D second;
    for (auto _ : state) {
        tool.FindEdge();
        geometry.GetFitLine(*tool.GetDetectedPoints(), first, second, CEngineArithmeticGeometry::FL_L2, 0.0);
        benchmark::DoNotOptimize(first);
    }
    state.counters["points"] = tool.GetDetectedPoints()->GetCount();
    state.counters["error_px"] = kLine.Error(first.x, first.y, second.x, second.y);
}

void OpenCvLineEdgeFit(benchmark::State& state)
{
    cv::setNumThreads(1);
    const Picture& picture = LinePicture();
    const CKyPoint3D a = kLine.BandEnd(-500);
    const CKyPoint3D b = kLine.BandEnd(500);
    // The band's bounding box.
    const int left = static_cast<int>(std::floor(std::min(a.x, b.x) - kHalfWidth));
    const int top = static_cast<int>(std::floor(std::min(a.y, b.y) - kHalfWidth));
    const int right = static_cast<int>(std::ceil(std::max(a.x, b.x) + kHalfWidth));
    const int bottom = static_cast<int>(std::ceil(std::max(a.y, b.y) + kHalfWidth));
    const cv::Rect box(left, top, right - left, bottom - top);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double ux = (b.x - a.x) / length;
    const double uy = (b.y - a.y) / length;
    cv::Mat edges;
    std::vector<cv::Point2f> inside;
    cv::Vec4f line;
    const auto inBand = [&](double px, double py) {
        const double along = (px - a.x) * ux + (py - a.y) * uy;
        const double across = -(px - a.x) * uy + (py - a.y) * ux;
        return along >= 0 && along <= length && std::fabs(across) <= kHalfWidth;
    };
    for (auto _ : state) {
        CannyPixels(picture.mat, box, edges, inside, inBand);
        cv::fitLine(inside, line, cv::DIST_L2, 0, 0.01, 0.01);
        benchmark::DoNotOptimize(line);
    }
    state.counters["points"] = static_cast<double>(inside.size());
    state.counters["error_px"] = kLine.Error(line[2], line[3], line[2] + line[0], line[3] + line[1]);
}

void EngineCircleEdgeFit(benchmark::State& state)
{
    const Picture& picture = CirclePicture();
    CEngineInputExtendObjectCircle tool;
    tool.SetImage(const_cast<CKyImage*>(&picture.image));
    CKyPoint3D a(std::round(kCircle.cx - kCircle.radius), std::round(kCircle.cy), 0);
    CKyPoint3D b(std::round(kCircle.cx + kCircle.radius), std::round(kCircle.cy), 0);
    tool.OnLButtonDown(0, a, 1.0);
    tool.OnLButtonDown(0, b, 1.0);
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D centre;
    double radius = 0.0;
    for (auto _ : state) {
        tool.FindEdge();
        geometry.GetFitCircle(*tool.GetDetectedPoints(), centre, radius, CEngineArithmeticGeometry::FC_LEASTSQUARES);
        benchmark::DoNotOptimize(radius);
    }
    state.counters["points"] = tool.GetDetectedPoints()->GetCount();
    state.counters["error_px"] = kCircle.Error(centre.x, centre.y, radius);
}

// The algebraic least-squares circle: x² + y² + D x + E y + F = 0.
bool FitCircle(const std::vector<cv::Point2d>& points, double& cx, double& cy, double& r)
{
    if (points.size() < 3)
        return false;
    cv::Mat A(static_cast<int>(points.size()), 3, CV_64F);
    cv::Mat rhs(static_cast<int>(points.size()), 1, CV_64F);
    for (int i = 0; i < A.rows; ++i) {
        const cv::Point2d& p = points[static_cast<std::size_t>(i)];
        A.at<double>(i, 0) = p.x;
        A.at<double>(i, 1) = p.y;
        A.at<double>(i, 2) = 1.0;
        rhs.at<double>(i, 0) = -(p.x * p.x + p.y * p.y);
    }
    cv::Mat solution;
    if (!cv::solve(A, rhs, solution, cv::DECOMP_SVD))
        return false;
    cx = -solution.at<double>(0) / 2;
    cy = -solution.at<double>(1) / 2;
    r = std::sqrt(cx * cx + cy * cy - solution.at<double>(2));
    return true;
}

void OpenCvCircleEdgeFit(benchmark::State& state)
{
    cv::setNumThreads(1);
    const Picture& picture = CirclePicture();
    // The ring the tool's clicks lay: about their midpoint, half their distance.
    const double ax = std::round(kCircle.cx - kCircle.radius);
    const double bx = std::round(kCircle.cx + kCircle.radius);
    const double ringX = (ax + bx) / 2;
    const double ringY = std::round(kCircle.cy);
    const double ringRadius = (bx - ax) / 2;
    const double outer = ringRadius + kHalfWidth;
    const int left = static_cast<int>(std::floor(ringX - outer));
    const int top = static_cast<int>(std::floor(ringY - outer));
    const int size = static_cast<int>(std::ceil(2 * outer)) + 1;
    const cv::Rect box(left, top, size, size);
    cv::Mat edges;
    std::vector<cv::Point2d> inside;
    double cx = 0.0;
    double cy = 0.0;
    double r = 0.0;
    const auto inRing = [&](double px, double py) {
        return std::fabs(std::hypot(px - ringX, py - ringY) - ringRadius) <= kHalfWidth;
    };
    for (auto _ : state) {
        CannyPixels(picture.mat, box, edges, inside, inRing);
        FitCircle(inside, cx, cy, r);
        benchmark::DoNotOptimize(r);
    }
    state.counters["points"] = static_cast<double>(inside.size());
    state.counters["error_px"] = kCircle.Error(cx, cy, r);
}

} // namespace

BENCHMARK(EngineLineEdgeFit)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCvLineEdgeFit)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineCircleEdgeFit)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCvCircleEdgeFit)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
