#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include "Engine/Foundation/EngineArithmeticPolynomial.h"
#include "Engine/Foundation/GeometryLineFit.h"

#include <opencv2/imgproc.hpp>

#include <climits>
#include <cmath>
#include <ctime>
#include <vector>

using KyGeometry::kTolerance;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDoubleEpsilon = 2.220446049250313e-16;
// A fitted ellipse this much narrower than long may be a line in disguise.
constexpr double kSliver = 0.01;

double DegreesToRadians(double degrees)
{
    return degrees * kPi / 180.0;
}

bool IsZero(double value)
{
    return std::fabs(value) <= kTolerance;
}

// The fitted segment of a line argument, or nothing.
bool FitSegment(const CEngineArithmeticGeometry& geometry, const CKyPoint3DArray& line, CKyPoint3D& first,
                CKyPoint3D& second)
{
    return geometry.GetFitLine(line, first, second, CEngineArithmeticGeometry::FL_L2, 0.0) != 0;
}

// A segment whose ends differ only in z has no direction in the plane.
bool HasPlanarLength(const CKyPoint3D& first, const CKyPoint3D& second)
{
    return !(IsZero(first.x - second.x) && IsZero(first.y - second.y));
}

// Doubles that truncate to an int without overflow.
bool FitsInt(double value)
{
    return value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0;
}

// Three-point circle from the perpendicular bisectors of the chords a–b and
// b–c, for the first order of the points whose chords have usable slopes.
int CircleThroughThreePoints(const CKyPoint3DArray& points, CKyPoint3D& center, double& radius)
{
    const CKyPoint3D& p0 = points[0];
    const CKyPoint3D& p1 = points[1];
    const CKyPoint3D& p2 = points[2];
    if (p0 == p1 || p0 == p2 || p1 == p2)
        return 0;
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : kOrders) {
        const CKyPoint3D& a = points[order[0]];
        const CKyPoint3D& b = points[order[1]];
        const CKyPoint3D& c = points[order[2]];
        const double dxa = b.x - a.x;
        const double dya = b.y - a.y;
        const double dxb = c.x - b.x;
        const double dyb = c.y - b.y;
        const bool rightAngle = std::fabs(dxa) <= kDoubleEpsilon && std::fabs(dyb) <= kDoubleEpsilon;
        if (rightAngle) {
            center.SetPoint((b.x + c.x) / 2.0, (a.y + b.y) / 2.0, 0.0);
        } else {
            if (std::fabs(dya) <= kDoubleEpsilon || std::fabs(dyb) <= kDoubleEpsilon ||
                std::fabs(dxa) <= kDoubleEpsilon || std::fabs(dxb) <= kDoubleEpsilon)
                continue;
            const double m1 = dya / dxa;
            const double m2 = dyb / dxb;
            if (std::fabs(m1 - m2) <= kDoubleEpsilon)
                return 0;
            const double cx =
                (m1 * m2 * (a.y - c.y) + m2 * (a.x + b.x) - m1 * (b.x + c.x)) / (2.0 * (m2 - m1));
            center.x = cx;
            center.y = (a.y + b.y) / 2.0 - (cx - (a.x + b.x) / 2.0) / m1;
        }
        radius = std::hypot(center.x - a.x, center.y - a.y);
        return 1;
    }
    return 0;
}

// Solves the 3 × 3 system by an LU factorisation with partial pivoting; false
// when a pivot is zero.
bool SolveThreeByThree(double m[3][3], double rhs[3], double solution[3])
{
    int order[3] = {0, 1, 2};
    for (int column = 0; column < 3; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 3; ++row) {
            if (std::fabs(m[row][column]) > std::fabs(m[pivot][column]))
                pivot = row;
        }
        if (m[pivot][column] == 0.0)
            return false;
        if (pivot != column) {
            std::swap(m[pivot], m[column]);
            std::swap(rhs[pivot], rhs[column]);
            std::swap(order[pivot], order[column]);
        }
        for (int row = column + 1; row < 3; ++row) {
            const double factor = m[row][column] / m[column][column];
            for (int k = column; k < 3; ++k)
                m[row][k] -= factor * m[column][k];
            rhs[row] -= factor * rhs[column];
        }
    }
    for (int row = 2; row >= 0; --row) {
        double value = rhs[row];
        for (int k = row + 1; k < 3; ++k)
            value -= m[row][k] * solution[k];
        solution[row] = value / m[row][row];
    }
    return true;
}

// Algebraic least-squares circle: P, Q, R minimising Σ(P·x + Q·y + R − (x² + y²))².
// Coordinates are taken relative to the first point, which changes nothing in
// the fit but keeps the sums accurate far from the origin.
int LeastSquaresCircle(const CKyPoint3DArray& points, CKyPoint3D& center, double& radius)
{
    const int n = points.GetCount();
    const CKyPoint3D* data = points.GetData();
    const double ox = data[0].x;
    const double oy = data[0].y;
    double su = 0, sv = 0, suu = 0, suv = 0, svv = 0, sus = 0, svs = 0, ss = 0;
    for (int i = 0; i < n; ++i) {
        const double u = data[i].x - ox;
        const double v = data[i].y - oy;
        const double s = u * u + v * v;
        su += u;
        sv += v;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        sus += u * s;
        svs += v * s;
        ss += s;
    }
    // Points on one line (or at one place) have no circle.
    const double mu = su / n;
    const double mv = sv / n;
    if (KyGeometry::SpreadsOnOneLine(suu / n - mu * mu, svv / n - mv * mv, suv / n - mu * mv))
        return 0;

    double m[3][3] = {{suu, suv, su}, {suv, svv, sv}, {su, sv, static_cast<double>(n)}};
    double rhs[3] = {sus, svs, ss};
    double pqr[3] = {0, 0, 0};
    if (!SolveThreeByThree(m, rhs, pqr))
        return 0;
    const double cx = pqr[0] / 2.0;
    const double cy = pqr[1] / 2.0;
    const double squared = cx * cx + cy * cy + pqr[2];
    if (!(squared >= 0.0) || !std::isfinite(squared))
        return 0;
    center.x = ox + cx;
    center.y = oy + cy;
    radius = std::sqrt(squared);
    return 1;
}

} // namespace

CEngineArithmeticGeometry::~CEngineArithmeticGeometry() = default;

// Distances and points.

double CEngineArithmeticGeometry::GetDistance(const CKyPoint3D& a, const CKyPoint3D& b, int mode) const
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    if (mode != 0) {
        const double dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return std::sqrt(dx * dx + dy * dy);
}

double CEngineArithmeticGeometry::GetDistanceX(const CKyPoint3D& a, const CKyPoint3D& b) const
{
    return std::fabs(a.x - b.x);
}

double CEngineArithmeticGeometry::GetDistanceY(const CKyPoint3D& a, const CKyPoint3D& b) const
{
    return std::fabs(a.y - b.y);
}

double CEngineArithmeticGeometry::GetDistanceZ(const CKyPoint3D& a, const CKyPoint3D& b) const
{
    return std::fabs(a.z - b.z);
}

CKyPoint3D CEngineArithmeticGeometry::GetMidPoint(const CKyPoint3D& a, const CKyPoint3D& b) const
{
    return CKyPoint3D((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0);
}

int CEngineArithmeticGeometry::GetAveragePoint(const CKyPoint3DArray& points, CKyPoint3D& average) const
{
    const int n = points.GetCount();
    if (n <= 0)
        return 0;
    if (n == 1) {
        average = points[0];
        return 1;
    }
    double sx = 0, sy = 0, sz = 0;
    for (const CKyPoint3D& point : points) {
        sx += point.x;
        sy += point.y;
        sz += point.z;
    }
    average.SetPoint(sx / n, sy / n, sz / n);
    return 1;
}

CKyPoint3D CEngineArithmeticGeometry::GetRadialMovementPoint(const CKyPoint3D& point, const double& angle,
                                                             const double& distance) const
{
    const double theta = DegreesToRadians(angle);
    return CKyPoint3D(point.x + distance * std::cos(theta), point.y + distance * std::sin(theta), point.z);
}

// Directions.

double CEngineArithmeticGeometry::GetLineAngle(const CKyPoint3DArray& line) const
{
    CKyPoint3D first;
    CKyPoint3D second;
    if (!FitSegment(*this, line, first, second) || first == second)
        return 0.0;
    return std::atan2(first.y - second.y, first.x - second.x);
}

double CEngineArithmeticGeometry::GetLineAngle(const CKyPoint3D& a, const CKyPoint3D& b) const
{
    CKyPoint3DArray line;
    line.Add(a);
    line.Add(b);
    return GetLineAngle(line);
}

double CEngineArithmeticGeometry::GetLineToPointPerpendicularDistance(const CKyPoint3DArray& line,
                                                                      const CKyPoint3D& point) const
{
    CKyPoint3D p1;
    CKyPoint3D p2;
    if (!FitSegment(*this, line, p1, p2) || !HasPlanarLength(p1, p2))
        return 0.0;
    const double cross = (p1.y - point.y) * (p2.x - p1.x) - (p2.y - p1.y) * (p1.x - point.x);
    return std::fabs(cross) / std::hypot(p2.x - p1.x, p2.y - p1.y);
}

// Point tests.

int CEngineArithmeticGeometry::PtInLine(const CKyPoint3DArray& line, const CKyPoint3D& point,
                                        const double& tolerance) const
{
    CKyPoint3D p1;
    CKyPoint3D p2;
    if (!FitSegment(*this, line, p1, p2))
        return 0;
    const double tx = tolerance * std::fmax(std::fabs(p1.x), std::fabs(p2.x));
    const double ty = tolerance * std::fmax(std::fabs(p1.y), std::fabs(p2.y));
    const bool inX = (p1.x - point.x <= tx && point.x - p2.x <= tx) || (p2.x - point.x <= tx && point.x - p1.x <= tx);
    const bool inY = (p1.y - point.y <= ty && point.y - p2.y <= ty) || (p2.y - point.y <= ty && point.y - p1.y <= ty);
    return inX && inY;
}

int CEngineArithmeticGeometry::PtInCircle(const CKyPoint3D& center, const double& radius,
                                          const CKyPoint3D& point) const
{
    return GetDistance(center, point, 0) <= radius;
}

// Points on lines and circles.

CKyPoint3D CEngineArithmeticGeometry::GetPointFromLine(const CKyPoint3DArray& line, double percent) const
{
    CKyPoint3D p1;
    CKyPoint3D p2;
    if (!FitSegment(*this, line, p1, p2))
        return CKyPoint3D();
    const CKyPoint3D& start = p1.x < p2.x ? p1 : p2;
    const CKyPoint3D& end = p1.x < p2.x ? p2 : p1;
    const double f = percent / 100.0;
    return CKyPoint3D(start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f, 0.0);
}

int CEngineArithmeticGeometry::GetLinePoints(const double& slope, const CKyPoint3D& point, const double& distance,
                                             CKyPoint3D& first, CKyPoint3D& second) const
{
    double dx = distance;
    double dy = 0.0;
    if (!IsZero(slope)) {
        const double phi = std::atan(slope);
        dx = distance * std::cos(phi);
        dy = distance * std::sin(phi);
    }
    first.x = point.x + dx;
    first.y = point.y + dy;
    second.x = point.x - dx;
    second.y = point.y - dy;
    return 1;
}

CKyPoint3DArray CEngineArithmeticGeometry::GetLinePoints(CKyPoint3D a, CKyPoint3D b) const
{
    CKyPoint3DArray pixels;
    if (!FitsInt(a.x) || !FitsInt(a.y) || !FitsInt(b.x) || !FitsInt(b.y))
        return pixels;
    // 64-bit steps, so that ends far apart cannot overflow.
    long long x = static_cast<int>(a.x);
    long long y = static_cast<int>(a.y);
    const long long x1 = static_cast<int>(b.x);
    const long long y1 = static_cast<int>(b.y);
    const long long dx = std::llabs(x1 - x);
    const long long dy = std::llabs(y1 - y);
    const long long sx = x1 < x ? -1 : 1;
    const long long sy = y1 < y ? -1 : 1;
    const long long steps = std::max(dx, dy);
    pixels.Reserve(static_cast<int>(std::min<long long>(steps, INT_MAX)));
    if (dx >= dy) {
        long long error = dx / 2;
        for (long long i = 0; i < steps; ++i) {
            pixels.Add(CKyPoint3D(static_cast<double>(x), static_cast<double>(y), 0.0));
            x += sx;
            error += dy;
            if (error >= dx) {
                error -= dx;
                y += sy;
            }
        }
    } else {
        long long error = dy / 2;
        for (long long i = 0; i < steps; ++i) {
            pixels.Add(CKyPoint3D(static_cast<double>(x), static_cast<double>(y), 0.0));
            y += sy;
            error += dx;
            if (error >= dy) {
                error -= dy;
                x += sx;
            }
        }
    }
    return pixels;
}

CKyPoint3D CEngineArithmeticGeometry::GetPointFromCircle(const CKyPoint3D& center, const double& radius,
                                                         const double& angle) const
{
    return GetRadialMovementPoint(center, angle, radius);
}

CKyPoint3DArray CEngineArithmeticGeometry::GetPointsFromCircle(const CKyPoint3D& center, const double& radius,
                                                               const double& x) const
{
    CKyPoint3DArray points;
    const double dx = x - center.x;
    const double squared = radius * radius - dx * dx;
    if (squared >= 0.0) {
        const double s = std::sqrt(squared);
        points.Add(CKyPoint3D(x, center.y + s, 0.0));
        points.Add(CKyPoint3D(x, center.y - s, 0.0));
    }
    return points;
}

CKyPoint3DArray CEngineArithmeticGeometry::GetCirclePoints(CKyPoint3D center, const double& radius) const
{
    CKyPoint3DArray points;
    if (!FitsInt(radius) || !FitsInt(1.0 - radius))
        return points;
    const double cx = center.x;
    const double cy = center.y;
    const long long r = static_cast<int>(radius);
    long long decision = static_cast<int>(1.0 - radius);
    const auto add = [&points](double px, double py) { points.Add(CKyPoint3D(px, py, 0.0)); };
    const double rd = static_cast<double>(r);
    add(cx, cy + rd);
    add(cx, cy + rd);
    add(cx, cy - rd);
    add(cx, cy - rd);
    add(cx + rd, cy);
    add(cx - rd, cy);
    add(cx + rd, cy);
    add(cx - rd, cy);
    long long x = 0;
    long long y = r;
    while (x < y) {
        const long long nextY = decision >= 0 ? y - 1 : y;
        const long long nextX = x + 1;
        const double px = static_cast<double>(nextX);
        const double py = static_cast<double>(nextY);
        add(cx + px, cy + py);
        add(cx - px, cy + py);
        add(cx + px, cy - py);
        add(cx - px, cy - py);
        add(cx + py, cy + px);
        add(cx - py, cy + px);
        add(cx + py, cy - px);
        add(cx - py, cy - px);
        if (decision < 0)
            decision += 2 * x + 3;
        else
            decision += 2 * x + 5 - 2 * y;
        x = nextX;
        y = nextY;
    }
    return points;
}

CKyPoint3DArray CEngineArithmeticGeometry::GetPointsFromEllipse(const CKyPoint3D& center, const double& a,
                                                                const double& b, const double& angle,
                                                                const double& x) const
{
    CKyPoint3DArray points;
    if (IsZero(center.x) && IsZero(center.y) && IsZero(angle)) {
        const double squared = b * b - x * x * b * b / (a * a);
        if (squared >= 0.0) {
            const double s = std::sqrt(squared);
            points.Add(CKyPoint3D(x, s, 0.0));
            if (s != 0.0)
                points.Add(CKyPoint3D(x, -s, 0.0));
        }
        return points;
    }
    double A, C, B, D, E, F;
    if (!GetEllipseEquation(center, a, b, angle, A, C, B, D, E, F))
        return points;
    std::vector<double> ys;
    CEngineArithmeticPolynomial().solveQuadraticEquation(C, B * x + E, A * x * x + D * x + F, ys);
    for (double y : ys)
        points.Add(CKyPoint3D(x, y, 0.0));
    return points;
}

// Line fitting.

int CEngineArithmeticGeometry::FitLine_wods(const CKyPoint3DArray& points, const double* weights,
                                            double* line) const
{
    KyGeometry::FittedLine fitted;
    if (!KyGeometry::FitWeightedLine(points.GetData(), points.GetCount(), weights, fitted))
        return 0;
    line[0] = fitted.vx;
    line[1] = fitted.vy;
    line[2] = fitted.x0;
    line[3] = fitted.y0;
    return 1;
}

int CEngineArithmeticGeometry::GetFitLine(const CKyPoint3DArray& points, CKyPoint3D& first, CKyPoint3D& second,
                                          FL_PARAM mode, double constant) const
{
    return GetFitLine(points, first, second, mode, constant, static_cast<uint32_t>(std::time(nullptr)));
}

int CEngineArithmeticGeometry::GetFitLine(const CKyPoint3DArray& points, CKyPoint3D& first, CKyPoint3D& second,
                                          FL_PARAM mode, double constant, uint32_t seed) const
{
    const int n = points.GetCount();
    if (n < 2)
        return 0;
    if (n == 2) {
        if (points[0] == points[1])
            return 0;
        first = points[0];
        second = points[1];
        return 1;
    }
    KyGeometry::Extent extent;
    KyGeometry::FittedLine line;
    if (mode == FL_L2)
        line = KyGeometry::FitLeastSquaresLine(points.GetData(), n, extent);
    else
        line = KyGeometry::FitRobustLine(points.GetData(), n, static_cast<int>(mode), constant, seed, extent);
    KyGeometry::CutToExtent(line, extent, first, second);
    return first != second;
}

int CEngineArithmeticGeometry::GetLineGradient(const CKyPoint3DArray& points, double& slope) const
{
    CKyPoint3D p1;
    CKyPoint3D p2;
    if (!FitSegment(*this, points, p1, p2) || p1 == p2 || !HasPlanarLength(p1, p2))
        return 0;
    slope = (p2.y - p1.y) / (p2.x - p1.x);
    return 1;
}

int CEngineArithmeticGeometry::GetLineEquationByGradient(const CKyPoint3DArray& points, double& m,
                                                         double& k) const
{
    CKyPoint3D p1;
    CKyPoint3D p2;
    if (!FitSegment(*this, points, p1, p2) || !HasPlanarLength(p1, p2))
        return 0;
    const double dx = p1.x - p2.x;
    const double dy = p1.y - p2.y;
    if (IsZero(dx) && !IsZero(dy)) {
        m = p1.x;
        k = 0.0;
        return 2;
    }
    m = dy / dx;
    k = p1.y - p1.x * m;
    return 1;
}

int CEngineArithmeticGeometry::GetLineEquation(const CKyPoint3DArray& points, double& a, double& b,
                                               double& c) const
{
    double m = 0.0;
    double k = 0.0;
    switch (GetLineEquationByGradient(points, m, k)) {
    case 1:
        a = m;
        b = -1.0;
        c = k;
        return 1;
    case 2:
        a = 1.0;
        b = 0.0;
        c = -m;
        return 1;
    default:
        return 0;
    }
}

// Circle and ellipse fitting.

int CEngineArithmeticGeometry::GetFitCircle(const CKyPoint3DArray& points, CKyPoint3D& center, double& radius,
                                            FC_PARAM mode) const
{
    const int n = points.GetCount();
    if (n < 2)
        return 0;
    if (n == 2) {
        if (points[0] == points[1])
            return 0;
        center = GetMidPoint(points[0], points[1]);
        radius = GetDistance(points[0], points[1], 0) / 2.0;
        return 1;
    }
    if (n == 3)
        return CircleThroughThreePoints(points, center, radius);
    if (mode != FC_LEASTSQUARES)
        return 0;
    return LeastSquaresCircle(points, center, radius);
}

int CEngineArithmeticGeometry::GetFitEllipse(const CKyPoint3DArray& points, CKyPoint3D& center, double& a,
                                             double& b, double& angle) const
{
    const int n = points.GetCount();
    // The fit needs five points for the five parameters of an ellipse.
    if (n < 5)
        return 0;
    // The fit takes single-precision points.
    std::vector<cv::Point2f> single;
    single.resize(static_cast<size_t>(n));
    const CKyPoint3D* data = points.GetData();
    for (int i = 0; i < n; ++i)
        single[static_cast<size_t>(i)] = cv::Point2f(static_cast<float>(data[i].x), static_cast<float>(data[i].y));
    cv::RotatedRect box;
    try {
        box = cv::fitEllipse(single);
    } catch (const cv::Exception&) {
        return 0;
    }
    const double width = box.size.width;
    const double height = box.size.height;
    if (!std::isfinite(box.center.x) || !std::isfinite(box.center.y) || !std::isfinite(width) ||
        !std::isfinite(height) || !std::isfinite(box.angle))
        return 0;
    // The box angle turns the width side clockwise on the screen. The a axis
    // is the longer side; the angle formula takes the direction of the other
    // side in [0, 180), whichever side the fit called the width.
    double minorDirection = height >= width ? box.angle : box.angle - 90.0;
    minorDirection = std::fmod(minorDirection, 180.0);
    if (minorDirection < 0.0)
        minorDirection += 180.0;
    double result = 360.0 - (minorDirection - 90.0);
    if (result < 0.0)
        result += 360.0;
    if (result > 360.0)
        result -= 360.0;
    center.SetPoint(box.center.x, box.center.y, 0.0);
    a = std::fmax(width, height) / 2.0;
    b = std::fmin(width, height) / 2.0;
    angle = result;
    // Points on one line have no ellipse; the fit returns a sliver of rounding
    // noise for them. Only slivers are checked, so round ellipses cost nothing.
    if (b < kSliver * a && KyGeometry::PointsOnOneLine(data, n))
        return 0;
    return !(IsZero(a) && IsZero(b));
}

int CEngineArithmeticGeometry::GetEllipseEquation(const CKyPoint3D& center, const double& a, const double& b,
                                                  const double& angle, double& A, double& C, double& B, double& D,
                                                  double& E, double& F) const
{
    const double theta = DegreesToRadians(angle);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double u = c * center.x - s * center.y;
    const double v = c * center.y + s * center.x;
    const double a2 = a * a;
    const double b2 = b * b;
    A = c * c * b2 + s * s * a2;
    C = s * s * b2 + c * c * a2;
    B = 2.0 * s * c * (a2 - b2);
    D = -2.0 * (u * c * b2 + v * s * a2);
    E = -2.0 * (v * c * a2 - u * s * b2);
    F = b2 * u * u + a2 * v * v - a2 * b2;
    return !(IsZero(A) || IsZero(C));
}

int CEngineArithmeticGeometry::GetEllipseEquationStd(const double& A, const double& B, const double& C,
                                                     const double& D, const double& E, const double& F,
                                                     double& cx, double& cy, double& a, double& b,
                                                     double& angle) const
{
    const double t = std::atan2(B, A - C) / 2.0;
    angle = t * 180.0 / kPi;
    const double ct = std::cos(t);
    const double st = std::sin(t);
    const double rotatedA = A * ct * ct + B * st * ct + C * st * st;
    const double rotatedC = A * st * st - B * st * ct + C * ct * ct;
    const double denominator = B * B - 4.0 * A * C;
    // A parabola (or worse) has no centre.
    if (denominator == 0.0)
        return 0;
    cx = (2.0 * C * D - B * E) / denominator;
    cy = (2.0 * A * E - B * D) / denominator;
    const double k = A * cx * cx + B * cx * cy + C * cy * cy - F;
    const double alongA = k / rotatedA;
    const double alongC = k / rotatedC;
    if (!(alongA > 0.0 && alongC > 0.0) || !std::isfinite(alongA) || !std::isfinite(alongC))
        return 0;
    a = std::sqrt(alongA);
    b = std::sqrt(alongC);
    return 1;
}
