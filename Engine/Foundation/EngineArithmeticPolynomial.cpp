#include "Engine/Foundation/EngineArithmeticPolynomial.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

// Resolvent values closer to zero than this are taken as zero, and so are
// values within the rounding that a double root of the resolvent suffers
// (about the square root of the precision, relative to the largest root).
constexpr double kTinyResolvent = 1e-10;
constexpr double kResolventNoise = 1e-7;
// Resolvent roots this close together are one triple root.
constexpr double kSameResolvent = 1e-8;

const double kSqrt3 = std::sqrt(3.0);

bool IsTiny(double value, double largest = 0.0)
{
    const double limit = std::max(kTinyResolvent, kResolventNoise * largest);
    return -limit < value && value < limit;
}

} // namespace

CEngineArithmeticPolynomial::~CEngineArithmeticPolynomial() = default;

void CEngineArithmeticPolynomial::setZeroValue(double z)
{
    m_zeroValue = z;
    m_squaredZeroValue = z * z;
}

void CEngineArithmeticPolynomial::solveLinearEquation(double a, double b, std::vector<double>& roots) const
{
    if (isNearlyZero(b)) {
        // b·0 = 0: the root is 0, once; with a vanishing a as well every x
        // solves it and there is no isolated root to report.
        if (!isNearlyZero(a))
            roots.push_back(0.0);
        return;
    }
    if (isNearlyZero(a / b))
        return;
    roots.push_back(-(b / a));
}

void CEngineArithmeticPolynomial::solveQuadraticEquation(double a, double b, double c,
                                                         std::vector<double>& roots) const
{
    if (isNearlyZero(a)) {
        solveLinearEquation(b, c, roots);
        return;
    }
    if (isNearlyZero(c)) {
        // x·(a·x + b) = 0.
        roots.push_back(0.0);
        std::vector<double> other;
        solveLinearEquation(a, b, other);
        for (double root : other) {
            if (!isNearlyZero(root))
                roots.push_back(root);
        }
        return;
    }
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant > 0.0) {
        // (−b + s)/(2a) first, then (−b − s)/(2a), each computed without
        // cancelling b against s.
        const double s = std::sqrt(discriminant);
        if (b >= 0.0) {
            const double q = -0.5 * (b + s);
            roots.push_back(c / q);
            roots.push_back(q / a);
        } else {
            const double q = 0.5 * (s - b);
            roots.push_back(q / a);
            roots.push_back(c / q);
        }
    } else if (sqrtIsNearlyZero(discriminant)) {
        roots.push_back(-b / (2.0 * a));
    }
}

void CEngineArithmeticPolynomial::solveCubicEquation(double a, double b, double c, double d,
                                                     std::vector<double>& re, std::vector<double>& im) const
{
    if (isNearlyZero(a)) {
        solveQuadraticEquation(b, c, d, re);
        return;
    }
    // x = t − b/(3a) gives t³ + p·t + q = 0.
    const double p = (3.0 * c / a - (b * b) / (a * a)) / 3.0;
    const double q = (2.0 * b * b * b / (a * a * a) - 9.0 * b * c / (a * a) + 27.0 * d / a) / 27.0;
    const double r = p * p * p / 27.0 + q * q / 4.0;
    const double shift = -b / (3.0 * a);

    if (isNearlyZero(p) && isNearlyZero(q) && isNearlyZero(r)) {
        const double root = -std::cbrt(d / a);
        re.insert(re.end(), 3, root);
        return;
    }
    if (r > 0.0) {
        const double u = std::sqrt(r);
        const double s = std::cbrt(u - q / 2.0);
        const double t = std::cbrt(-q / 2.0 - u);
        const double x = s + t;
        re.push_back(x + shift);
        re.push_back(-x / 2.0 + shift);
        re.push_back(-x / 2.0 + shift);
        const double imaginary = kSqrt3 / 2.0 * (s - t);
        im.push_back(imaginary);
        im.push_back(-imaginary);
        return;
    }
    // Three real roots, trigonometric form. The cosine argument is kept inside
    // [−1, 1] against rounding at double roots.
    const double m = std::sqrt(std::max(0.0, q * q / 4.0 - r));
    const double cosine = m > 0.0 ? std::clamp(-q / (2.0 * m), -1.0, 1.0) : 1.0;
    const double psi = std::acos(cosine) / 3.0;
    const double k = std::cbrt(m);
    const double cosPsi = std::cos(psi);
    const double sinPsi = std::sin(psi);
    re.push_back(shift + 2.0 * k * cosPsi);
    re.push_back(shift - k * (cosPsi + kSqrt3 * sinPsi));
    re.push_back(shift - k * (cosPsi - kSqrt3 * sinPsi));
}

void CEngineArithmeticPolynomial::solveQuarticEquation(double a, double b, double c, double d, double e,
                                                       std::vector<double>& roots) const
{
    if (isNearlyZero(a)) {
        // Only the real root of a cubic with a complex pair is a root.
        std::vector<double> re;
        std::vector<double> im;
        solveCubicEquation(b, c, d, e, re, im);
        if (!im.empty() && re.size() > 1)
            re.erase(re.begin() + 1, re.end());
        roots.insert(roots.end(), re.begin(), re.end());
        return;
    }
    const double B = b / a;
    const double C = c / a;
    const double D = d / a;
    const double E = e / a;
    // x = y − B/4 gives y⁴ + p·y² + q·y + r = 0.
    const double p = C - 3.0 * B * B / 8.0;
    const double q = D + B * B * B / 8.0 - B * C / 2.0;
    const double r = E - 3.0 * B * B * B * B / 256.0 + C * B * B / 16.0 - B * D / 4.0;
    const double shift = -B / 4.0;

    std::vector<double> z;
    std::vector<double> zi;
    solveCubicEquation(1.0, p / 2.0, (p * p - 4.0 * r) / 16.0, -q * q / 64.0, z, zi);

    using Complex = std::complex<double>;
    // Appends the real candidates ±s1 ±s2 ±t (with s1·s2·t = −q/8) of complex
    // square roots of two resolvent roots.
    const auto appendRealCandidates = [&](Complex s1, Complex s2, Complex t) {
        const Complex candidates[] = {s1 + s2 + t, s1 - s2 - t, -s1 + s2 - t, -s1 - s2 + t};
        for (const Complex& candidate : candidates) {
            if (isNearlyZero(candidate.imag()))
                roots.push_back(candidate.real() + shift);
        }
    };

    // A pair whose imaginary part vanishes is a double real root that
    // rounding pushed off the real line.
    if (!zi.empty() && isNearlyZero(zi[0])) {
        zi.clear();
    }
    if (!zi.empty()) {
        const Complex u = std::sqrt(Complex(z[1], zi[0]));
        const Complex v = std::sqrt(Complex(z[2], zi[1]));
        appendRealCandidates(u, v, -q / (8.0 * u * v));
        return;
    }
    if (z.size() < 3)
        return;

    if (std::fabs(z[0] - z[1]) <= kSameResolvent && std::fabs(z[1] - z[2]) <= kSameResolvent) {
        const double root = z[0];
        if (root > 0.0) {
            const double s = std::sqrt(root);
            const double zz = s * s;
            roots.push_back(2.0 * s - q / (8.0 * zz) + shift);
            roots.push_back(q / (8.0 * zz) + shift);
            roots.push_back(-q / (8.0 * zz) - 2.0 * s + shift);
            return;
        }
        if (IsTiny(root)) {
            // A fourth power: one root of multiplicity four.
            roots.push_back(shift);
            return;
        }
    }

    const double largest = std::max({std::fabs(z[0]), std::fabs(z[1]), std::fabs(z[2])});
    double first = z[0];
    double second = z[1];
    if (IsTiny(z[0], largest)) {
        first = z[1];
        second = z[2];
    } else if (IsTiny(z[1], largest)) {
        second = z[2];
    }
    const bool firstTiny = IsTiny(first, largest);
    const bool secondTiny = IsTiny(second, largest);
    if ((!firstTiny && first < 0.0) || (!secondTiny && second < 0.0)) {
        // A negative resolvent root has an imaginary square root: work in
        // complex numbers and keep the candidates that come out real.
        const Complex s1 = firstTiny ? Complex() : std::sqrt(Complex(first, 0.0));
        const Complex s2 = secondTiny ? Complex() : std::sqrt(Complex(second, 0.0));
        const bool vanishing = std::abs(s1) < m_zeroValue || std::abs(s2) < m_zeroValue;
        appendRealCandidates(s1, s2, vanishing ? Complex() : -q / (8.0 * s1 * s2));
        return;
    }
    const double s1 = firstTiny ? 0.0 : std::sqrt(first);
    const double s2 = secondTiny ? 0.0 : std::sqrt(second);
    const double t = (std::fabs(s1) < m_zeroValue || isNearlyZero(s2)) ? 0.0 : -q / (8.0 * s1 * s2);
    roots.push_back(s1 + s2 + t + shift);
    roots.push_back(s1 - s2 - t + shift);
    roots.push_back(-s1 + s2 - t + shift);
    roots.push_back(-s1 - s2 + t + shift);
}
