/*
 * Evaluates and differentiates a polynomial held as one triangular coefficient array. The partial
 * derivatives are child objects of the same class, built on demand and dropped by setDegree. Since
 * coefficients are written from outside, existing gradients do not follow such a write until
 * calculateGradient runs again; getValueOfGradient does that on each call. Evaluation,
 * differentiation and the critical point all rely on the same storage order.
 */
#include "Engine/Foundation/EngineArithmeticBivariatePolynomial.h"

#include <cmath>

namespace {

size_t ParameterCount(int degree)
{
    // Degree 2 gives 3·4/2 = 6 coefficients. Degrees below 1 give 0 here, whereas
    // getNoOfParametersFromDegree applies the bare formula and gives 1 for degree 0.
    return degree < 1 ? 0 : static_cast<size_t>(degree + 1) * static_cast<size_t>(degree + 2) / 2;
}

} // namespace

CEngineArithmeticBivariatePolynomial::CEngineArithmeticBivariatePolynomial(int degree)
{
    setDegree(degree);
}

CEngineArithmeticBivariatePolynomial::CEngineArithmeticBivariatePolynomial(
    const CEngineArithmeticBivariatePolynomial& other)
{
    deepCopy(other);
}

CEngineArithmeticBivariatePolynomial&
CEngineArithmeticBivariatePolynomial::operator=(const CEngineArithmeticBivariatePolynomial& other)
{
    deepCopy(other);
    return *this;
}

CEngineArithmeticBivariatePolynomial::~CEngineArithmeticBivariatePolynomial() = default;

void CEngineArithmeticBivariatePolynomial::setDegree(int newDegree)
{
    // Degree 0 is also turned into the empty polynomial, so a constant cannot be held at degree 0.
    if (newDegree <= 0) {
        degree = -1;
        memoryCleanUp();
        return;
    }
    if (newDegree != degree) {
        degree = newDegree;
        coefficients = std::make_unique<double[]>(ParameterCount(newDegree));
    }
    xGradient.reset();
    yGradient.reset();
}

unsigned CEngineArithmeticBivariatePolynomial::getNoOfParametersFromDegree(int degree)
{
    // Widened first so that the product does not overflow int for large degrees.
    const long long d = degree;
    return static_cast<unsigned>((d + 2) * (d + 1) / 2);
}

unsigned CEngineArithmeticBivariatePolynomial::getNoOfParameters() const
{
    return static_cast<unsigned>(ParameterCount(degree));
}

double CEngineArithmeticBivariatePolynomial::getValue(double x, double y) const
{
    if (degree < 1 || !coefficients)
        return 0.0;
    // From the constant term backwards: the group of x^i, and in it y^j.
    const int n = degree;
    double sum = 0.0;
    double xPower = 1.0;
    for (int i = 0; i <= n; ++i) {
        // Start of the group of x^i. For n = 2 and i = 1 it is 1·2/2 = 1, so j = 1 reads slot 1
        // (x·y) and j = 0 reads slot 2 (x).
        const size_t group = static_cast<size_t>(n - i) * static_cast<size_t>(n - i + 1) / 2;
        double yPower = 1.0;
        for (int j = 0; j <= n - i; ++j) {
            sum += yPower * (xPower * coefficients[group + static_cast<size_t>(n - i - j)]);
            yPower *= y;
        }
        xPower *= x;
    }
    return sum;
}

void CEngineArithmeticBivariatePolynomial::calculateGradient(int)
{
    if (degree < 1 || !coefficients)
        return;
    const int n = degree;
    if (n == 1) {
        // f = a·x + b·y + c: the constants a and b as degree-1 polynomials.
        xGradient = std::make_unique<CEngineArithmeticBivariatePolynomial>(1);
        yGradient = std::make_unique<CEngineArithmeticBivariatePolynomial>(1);
        // Slot 2 is the constant term of degree 1. The objects are made anew each time, which
        // leaves slots 0 and 1 at zero.
        xGradient->coefficients[2] = coefficients[0];
        yGradient->coefficients[2] = coefficients[1];
        return;
    }
    if (!xGradient || xGradient->degree != n - 1)
        xGradient = std::make_unique<CEngineArithmeticBivariatePolynomial>(n - 1);
    if (!yGradient || yGradient->degree != n - 1)
        yGradient = std::make_unique<CEngineArithmeticBivariatePolynomial>(n - 1);
    // Terms in storage order; those with x (or y) land, in the same order, in
    // the layout of degree N − 1.
    size_t index = 0;
    size_t xNext = 0;
    size_t yNext = 0;
    // For n = 2 the x gradient receives 2·c0, c1, c2 and the y gradient c1, 2·c3, c4, each in the
    // order x, y, 1. Every slot is overwritten, so reused gradient objects keep no old values.
    for (int i = n; i >= 0; --i) {
        for (int j = n - i; j >= 0; --j, ++index) {
            const double c = coefficients[index];
            if (i >= 1)
                xGradient->coefficients[xNext++] = i * c;
            if (j >= 1)
                yGradient->coefficients[yNext++] = j * c;
        }
    }
}

void CEngineArithmeticBivariatePolynomial::getValueOfGradient(double x, double y, double& gx, double& gy)
{
    calculateGradient(0);
    gx = xGradient ? xGradient->getValue(x, y) : 0.0;
    gy = yGradient ? yGradient->getValue(x, y) : 0.0;
}

void CEngineArithmeticBivariatePolynomial::findCriticalPoints(std::vector<double>& xs, std::vector<double>& ys,
                                                              std::vector<int>& types) const
{
    std::vector<double>().swap(xs);
    std::vector<double>().swap(ys);
    std::vector<int>().swap(types);
    if (degree != 2 || !coefficients)
        return;
    const double a20 = coefficients[0];
    const double a11 = coefficients[1];
    const double a10 = coefficients[2];
    const double a02 = coefficients[3];
    const double a01 = coefficients[4];
    // Both partial derivatives vanish: 2·a20·x + a11·y = −a10 and
    // a11·x + 2·a02·y = −a01. Solved as a pair, so that a polynomial without
    // an x·y term has its point too.
    const double det = 4.0 * a20 * a02 - a11 * a11;
    // For x² + y² − 2x − 4y, det is 4 and the point is (4/4, 8/4) = (1, 2). A zero det yields
    // infinity or NaN, which the test below rejects.
    const double x0 = (a11 * a01 - 2.0 * a02 * a10) / det;
    const double y0 = (a11 * a10 - 2.0 * a20 * a01) / det;
    if (!std::isfinite(x0) || !std::isfinite(y0))
        return;
    int type = 2;
    // A positive det means a20 and a02 share a sign, so their sum shows it: x² + y² gives 2 and a
    // minimum.
    if (det > 0.0)
        type = a20 + a02 < 0.0 ? 0 : 1;
    xs.push_back(x0);
    ys.push_back(y0);
    types.push_back(type);
}

void CEngineArithmeticBivariatePolynomial::deepCopy(const CEngineArithmeticBivariatePolynomial& other)
{
    if (&other == this)
        return;
    // With equal degrees the existing array is reused and only its values are replaced.
    if (other.degree != degree || !coefficients) {
        memoryCleanUp();
        degree = other.degree;
        if (degree >= 1)
            coefficients = std::make_unique<double[]>(ParameterCount(degree));
    }
    if (degree >= 1 && other.coefficients) {
        for (size_t i = 0; i < ParameterCount(degree); ++i)
            coefficients[i] = other.coefficients[i];
    }
    // Gradients are copied only as a pair; otherwise those held are dropped, since they belong to
    // the previous coefficients.
    if (other.xGradient && other.yGradient) {
        if (!xGradient)
            xGradient = std::make_unique<CEngineArithmeticBivariatePolynomial>();
        if (!yGradient)
            yGradient = std::make_unique<CEngineArithmeticBivariatePolynomial>();
        xGradient->deepCopy(*other.xGradient);
        yGradient->deepCopy(*other.yGradient);
    } else {
        xGradient.reset();
        yGradient.reset();
    }
}

void CEngineArithmeticBivariatePolynomial::memoryCleanUp()
{
    // The degree is left to the caller: setDegree sets it to −1 beforehand, and deepCopy assigns
    // the new one right afterwards.
    coefficients.reset();
    xGradient.reset();
    yGradient.reset();
}
