/*
 * Checks the solvers for linear up to quartic equations on polynomials whose roots are known.
 * Coefficients go in from the highest power down, and roots are appended to a vector that belongs
 * to the caller. The only state of a solver is its zero value, which decides when a coefficient or
 * a discriminant counts as zero. Linear, quadratic and cubic roots are compared in the order in
 * which they are returned; for most quartics only the set of values counts.
 */
#include "Engine/Foundation/EngineArithmeticPolynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Roots = std::vector<double>;

// Compares position by position, so the order of the roots matters. The size check protects the
// indexing below; when it fails it leaves only this helper, and the calling test goes on with its
// next case.
void ExpectRoots(const Roots& actual, const Roots& expected, double tolerance = 1e-9)
{
    ASSERT_EQ(actual.size(), expected.size()) << testing::PrintToString(actual);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "root " << i << " of " << testing::PrintToString(actual);
}

// Evaluates by Horner's rule, highest power first. Taking the array by reference fixes its length
// at five when compiling.
double Quartic(const double (&c)[5], double x)
{
    return (((c[0] * x + c[1]) * x + c[2]) * x + c[3]) * x + c[4];
}

} // namespace

TEST(EngineArithmeticPolynomialTest, LinearEquations)
{
    struct Case
    {
        double a, b;
        Roots roots;
    };
    // The equation is ax + b = 0. With a = 0 there is no root, not even for 0 = 0, which every x
    // solves. An a of 1e-9 counts as zero under the default zero value, so the root -1 of the case
    // before last is not reported.
    const Case cases[] = {
        {2, -4, {2}}, {0, 5, {}}, {3, 0, {0}}, {-0.5, 1, {2}}, {0, 0, {}}, {1e-9, 1e-9, {}}, {1e-9, 5, {}},
    };
    const CEngineArithmeticPolynomial solver;
    for (const auto& c : cases) {
        Roots roots;
        solver.solveLinearEquation(c.a, c.b, roots);
        SCOPED_TRACE(testing::Message() << c.a << "x + " << c.b);
        ExpectRoots(roots, c.roots);
    }
}

TEST(EngineArithmeticPolynomialTest, QuadraticEquations)
{
    struct Case
    {
        double a, b, c;
        Roots roots;
    };
    // The root with the plus sign before the square root comes first: 2 before 1, but -2 before 2
    // when a is -1. The case without a constant term is different and gives 0 before 4. A double
    // root is returned once, and a = 0 leaves the linear equation.
    const Case cases[] = {
        {1, -3, 2, {2, 1}},       {1, -2, 1, {1}},          {1, 0, 1, {}},         {1, -4, 0, {0, 4}},
        {0, 2, -4, {2}},          {1, 0, 0, {0}},           {1, 3, 2, {-1, -2}},   {-1, 0, 4, {-2, 2}},
        {2, 0, -8, {2, -2}},      {1, 1e8, 1, {-1e-8, -1e8}}, {0, 0, 0, {}},
    };
    const CEngineArithmeticPolynomial solver;
    for (const auto& c : cases) {
        Roots roots;
        solver.solveQuadraticEquation(c.a, c.b, c.c, roots);
        SCOPED_TRACE(testing::Message() << c.a << "x² + " << c.b << "x + " << c.c);
        // The tolerance grows with b: for 1e8 it is about 1e-4, which leaves room for the root
        // near -1e8, where neighbouring doubles are already about 1.5e-8 apart.
        ExpectRoots(roots, c.roots, 1e-12 * (1 + std::fabs(c.b)));
    }
}

TEST(EngineArithmeticPolynomialTest, QuadraticDiscriminantFollowsTheZeroValue)
{
    CEngineArithmeticPolynomial solver;
    Roots roots;
    // The discriminant is 4 - 4.00004 = -0.00004. By default that is negative and there is no
    // root; with a zero value of 0.01 it counts as zero and gives the double root 1.
    solver.solveQuadraticEquation(1, -2, 1.00001, roots);
    EXPECT_TRUE(roots.empty());
    solver.setZeroValue(0.01);
    solver.solveQuadraticEquation(1, -2, 1.00001, roots);
    ExpectRoots(roots, {1});

    // A copy has to take the zero value along, or it would find no root here.
    const CEngineArithmeticPolynomial copy(solver);
    Roots again;
    copy.solveQuadraticEquation(1, -2, 1.00001, again);
    ExpectRoots(again, {1});
}

TEST(EngineArithmeticPolynomialTest, SolversAppendToTheCallersArray)
{
    const CEngineArithmeticPolynomial solver;
    // The 42 shows that earlier content stays. Roots found again are added again, so a caller that
    // reuses the vector must clear it.
    Roots roots{42};
    solver.solveQuadraticEquation(1, -3, 2, roots);
    solver.solveQuadraticEquation(1, -3, 2, roots);
    solver.solveLinearEquation(2, -4, roots);
    ExpectRoots(roots, {42, 2, 1, 2, 1, 2});
}

TEST(EngineArithmeticPolynomialTest, CubicEquations)
{
    struct Case
    {
        double a, b, c, d;
        Roots re, im;
    };
    const double half = std::sqrt(3.0) / 2;
    // Three real roots fill re and leave im empty. With a complex pair, re holds the real root and
    // then the real part of the pair twice, while im holds only the two imaginary parts, so im[0]
    // belongs to re[1]. A triple root appears three times, unlike the double root of a quadratic.
    const Case cases[] = {
        {1, -6, 11, -6, {3, 1, 2}, {}},
        {2, -4, -22, 24, {4, -3, 1}, {}},
        {1, 0, 0, -1, {1, -0.5, -0.5}, {half, -half}},
        {1, -3, 3, -1, {1, 1, 1}, {}},
        // (x − 1)²(x + 2): a double root through the trigonometric branch.
        {1, 0, -3, 2, {2 * 1 - 2 + 1, -2, 1}, {}},
        // x (x² + 1): 0 and ±i.
        {1, 0, 1, 0, {0, 0, 0}, {1, -1}},
        // Vanishing a: the quadratic's roots, im untouched.
        {0, 1, -3, 2, {2, 1}, {}},
    };
    const CEngineArithmeticPolynomial solver;
    for (const auto& c : cases) {
        Roots re, im;
        solver.solveCubicEquation(c.a, c.b, c.c, c.d, re, im);
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        // Repeated roots need the wider tolerance: an error of 1e-16 in a coefficient can move a
        // double root by about its square root, 1e-8.
        ExpectRoots(re, c.re, 1e-7);
        ExpectRoots(im, c.im, 1e-7);
    }
}

TEST(EngineArithmeticPolynomialTest, QuarticEquationsWithDistinctRoots)
{
    struct Case
    {
        double a, b, c, d, e;
        Roots roots;
    };
    const Case cases[] = {
        {1, -10, 35, -50, 24, {4, 3, 2, 1}},
        {1, 0, -5, 0, 4, {2, 1, -1, -2}},
        {1, 0, 0, 0, -1, {1, -1}},
        // 2 (x − 0.5)(x + 3)(x² + 1).
        {2, 5, -1, 5, -3, {0.5, -3}},
    };
    const CEngineArithmeticPolynomial solver;
    for (const auto& c : cases) {
        Roots roots;
        solver.solveQuarticEquation(c.a, c.b, c.c, c.d, c.e, roots);
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d << " " << c.e);
        // Sorted copies make the comparison independent of the order of the roots; the order is
        // checked once, after the loop.
        Roots sortedActual = roots;
        Roots sortedExpected = c.roots;
        std::sort(sortedActual.begin(), sortedActual.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        ExpectRoots(sortedActual, sortedExpected, 1e-7);
    }
    Roots roots;
    solver.solveQuarticEquation(1, -10, 35, -50, 24, roots);
    ExpectRoots(roots, {4, 3, 2, 1}, 1e-9);
}

// The degenerate quartics: every real root must be among the values, and
// every value must be a root.
TEST(EngineArithmeticPolynomialTest, QuarticEquationsWithRepeatedOrMissingRoots)
{
    struct Case
    {
        const char* name;
        double coefficients[5];
        Roots realRoots;
    };
    // Each real root is listed once, however often the solver returns it. In the case (x-3)(x^2+1)
    // the complex pair has real part 0, which must not come back as a root: the polynomial is -3
    // there.
    const Case cases[] = {
        {"(x-1)^2 (x+1)^2", {1, 0, -2, 0, 1}, {1, -1}},
        {"(x-2)^4", {1, -8, 24, -32, 16}, {2}},
        {"x^4", {1, 0, 0, 0, 0}, {0}},
        {"(x-1)^3 (x+3)", {1, 0, -6, 8, -3}, {1, -3}},
        {"(x-1)^2 (x^2+1)", {1, -2, 2, -2, 1}, {1}},
        {"(x^2+1)(x^2+4)", {1, 0, 5, 0, 4}, {}},
        {"(x-3)(x^2+1), no x^4", {0, 1, -3, 1, -3}, {3}},
        {"(x-1)(x-2)(x-3), no x^4", {0, 1, -6, 11, -6}, {1, 2, 3}},
        {"(x-1)(x+2)(x^2+x+5)", {1, 2, 4, 3, -10}, {1, -2}},
        // Double roots whose resolvent comes out with rounding noise.
        {"225 (x^2-3.2)^2", {225, 0, -1440, 0, 2304}, {std::sqrt(3.2), -std::sqrt(3.2)}},
        {"0.5625 (x^2-20/3)^2", {0.5625, 0, -7.5, 0, 25}, {std::sqrt(20.0 / 3), -std::sqrt(20.0 / 3)}},
    };
    const CEngineArithmeticPolynomial solver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& k = c.coefficients;
        Roots roots;
        solver.solveQuarticEquation(k[0], k[1], k[2], k[3], k[4], roots);
        for (double expected : c.realRoots) {
            // A fourfold root reacts to rounding with about the fourth root of the error, and
            // 1e-16 becomes 1e-4, hence the wide margin.
            const bool found = std::any_of(roots.begin(), roots.end(),
                                           [&](double root) { return std::fabs(root - expected) < 1e-4; });
            EXPECT_TRUE(found) << expected << " missing from " << testing::PrintToString(roots);
        }
        // This loop also covers the case without real roots: (x^2+1)(x^2+4) is never below 4, so
        // any value returned for it would fail.
        for (double root : roots) {
            EXPECT_TRUE(std::isfinite(root));
            EXPECT_NEAR(Quartic(k, root), 0.0, 1e-6) << root;
        }
    }
}
