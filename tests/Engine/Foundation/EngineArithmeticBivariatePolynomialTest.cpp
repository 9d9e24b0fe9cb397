/*
 * Checks polynomials in x and y held as a flat coefficient array: values, gradients, changes of
 * degree, copies and critical points. The coefficients run by falling power of x and, within it,
 * by falling power of y, so degree 2 reads x², xy, x, y², y, 1. Asking for a gradient builds two
 * polynomials of one degree less and keeps them in xGradient and yGradient, and the tests follow
 * when these are rebuilt, copied or dropped. The expected numbers are worked out by hand from the
 * formulas.
 */
#include "Engine/Foundation/EngineArithmeticBivariatePolynomial.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Polynomial = CEngineArithmeticBivariatePolynomial;

// The list may hold at most (n+1)(n+2)/2 entries for degree n, which is 6 for degree 2 and 10 for
// degree 3. The loop doesn't check this and would write past the array.
Polynomial Make(int degree, std::vector<double> coefficients)
{
    Polynomial polynomial(degree);
    for (size_t i = 0; i < coefficients.size(); ++i)
        polynomial.coefficients[i] = coefficients[i];
    return polynomial;
}

std::vector<double> Coefficients(const Polynomial& polynomial)
{
    return std::vector<double>(polynomial.coefficients.get(),
                               polynomial.coefficients.get() + polynomial.getNoOfParameters());
}

} // namespace

TEST(EngineArithmeticBivariatePolynomialTest, ValueAndGradientOfAQuadratic)
{
    // x² + 2xy + 3x + 4y² + 5y + 6
    Polynomial f = Make(2, {1, 2, 3, 4, 5, 6});
    // 1 + 4 + 3 + 16 + 10 + 6 = 40, one term per coefficient.
    EXPECT_DOUBLE_EQ(f.getValue(1, 2), 40);
    EXPECT_DOUBLE_EQ(f.getValue(0, 0), 6);
    double gx = 0, gy = 0;
    f.getValueOfGradient(1, 2, gx, gy);
    // The derivatives are 2x + 2y + 3 and 2x + 8y + 5, which at (1, 2) give 9 and 23. Their
    // coefficients in the order x, y, 1 are the two lists checked below.
    EXPECT_DOUBLE_EQ(gx, 9);
    EXPECT_DOUBLE_EQ(gy, 23);
    ASSERT_TRUE(f.xGradient && f.yGradient);
    EXPECT_EQ(f.xGradient->degree, 1);
    EXPECT_EQ(Coefficients(*f.xGradient), (std::vector<double>{2, 2, 3}));
    EXPECT_EQ(Coefficients(*f.yGradient), (std::vector<double>{2, 8, 5}));

    // The gradient follows coefficient changes made since the last call.
    f.coefficients[0] = 10;
    f.getValueOfGradient(1, 2, gx, gy);
    EXPECT_DOUBLE_EQ(gx, 27);
}

TEST(EngineArithmeticBivariatePolynomialTest, CubicValueAndGradient)
{
    // x³ − 2x²y + xy² + 4y³ + x² − y + 7, in the order x³, x²y, x², xy², xy, x, y³, y², y, 1.
    Polynomial f = Make(3, {1, -2, 1, 1, 0, 0, 4, 0, -1, 7});
    const auto value = [](double x, double y) {
        return x * x * x - 2 * x * x * y + x * y * y + 4 * y * y * y + x * x - y + 7;
    };
    const double points[][2] = {{0, 0}, {1, 2}, {-1.5, 0.5}, {3, -2}};
    // At (1, 2), for example, the value is 1 − 4 + 4 + 32 + 1 − 2 + 7 = 39, and the gradient is
    // (1, 49).
    for (const auto& p : points) {
        EXPECT_NEAR(f.getValue(p[0], p[1]), value(p[0], p[1]), 1e-12);
        double gx = 0, gy = 0;
        f.getValueOfGradient(p[0], p[1], gx, gy);
        const double x = p[0], y = p[1];
        EXPECT_NEAR(gx, 3 * x * x - 4 * x * y + y * y + 2 * x, 1e-12);
        EXPECT_NEAR(gy, -2 * x * x + 2 * x * y + 12 * y * y - 1, 1e-12);
    }
}

TEST(EngineArithmeticBivariatePolynomialTest, GradientOfALinearPolynomialIsItsConstants)
{
    Polynomial f = Make(1, {3, -2, 5});
    EXPECT_DOUBLE_EQ(f.getValue(2, 1), 9);
    double gx = 0, gy = 0;
    // The point is far from the origin on purpose of contrast: the slopes of a plane are 3 and −2
    // wherever they are taken.
    f.getValueOfGradient(100, -7, gx, gy);
    EXPECT_EQ(gx, 3);
    EXPECT_EQ(gy, -2);
    EXPECT_EQ(f.xGradient->getValue(4, 4), 3);
}

TEST(EngineArithmeticBivariatePolynomialTest, EmptyPolynomials)
{
    for (int degree : {0, -5, -1}) {
        // Starting from degree 3 means there are coefficients to give up. Each degree tried here
        // ends as -1 with a null array, and evaluation must cope with that.
        Polynomial f(3);
        f.setDegree(degree);
        EXPECT_EQ(f.degree, -1);
        EXPECT_EQ(f.coefficients, nullptr);
        EXPECT_EQ(f.getNoOfParameters(), 0u);
        EXPECT_EQ(f.getValue(1, 1), 0);
        // Set to 1 so that the zeros below must have been written by the call.
        double gx = 1, gy = 1;
        f.getValueOfGradient(1, 1, gx, gy);
        EXPECT_EQ(gx, 0);
        EXPECT_EQ(gy, 0);
    }
    EXPECT_EQ(Polynomial().degree, -1);
}

TEST(EngineArithmeticBivariatePolynomialTest, SetDegreeKeepsOrReplacesCoefficients)
{
    Polynomial f = Make(2, {1, 2, 3, 4, 5, 6});
    double gx, gy;
    f.getValueOfGradient(0, 0, gx, gy);
    // Setting the same degree keeps the coefficients but still drops the gradients, which are
    // built again on the next request.
    f.setDegree(2);
    EXPECT_EQ(Coefficients(f), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f.xGradient, nullptr);
    EXPECT_EQ(f.yGradient, nullptr);
    f.setDegree(3);
    EXPECT_EQ(f.getNoOfParameters(), 10u);

    const std::pair<int, unsigned> counts[] = {{1, 3}, {2, 6}, {3, 10}, {4, 15}};
    for (const auto& [degree, count] : counts)
        EXPECT_EQ(Polynomial::getNoOfParametersFromDegree(degree), count);
}

TEST(EngineArithmeticBivariatePolynomialTest, CopiesAreDeepAndIncludeGradients)
{
    Polynomial f = Make(2, {1, 2, 3, 4, 5, 6});
    double gx, gy;
    f.getValueOfGradient(0, 0, gx, gy);
    Polynomial copy(f);
    ASSERT_TRUE(copy.xGradient && copy.yGradient);
    EXPECT_EQ(Coefficients(*copy.yGradient), (std::vector<double>{2, 8, 5}));
    // Both the source and its gradient are changed after the copy. A shared array would turn the
    // copy's 6 into 100.
    f.coefficients[5] = 100;
    f.xGradient->coefficients[0] = 100;
    EXPECT_EQ(copy.getValue(0, 0), 6);
    EXPECT_EQ(copy.xGradient->coefficients[0], 2);

    Polynomial assigned(3);
    assigned = copy;
    EXPECT_EQ(assigned.degree, 2);
    EXPECT_EQ(Coefficients(assigned), Coefficients(copy));
    ASSERT_TRUE(assigned.xGradient);

    // Copying a polynomial without gradients drops the target's.
    assigned = Make(2, {0, 0, 0, 0, 0, 1});
    EXPECT_EQ(assigned.xGradient, nullptr);

    Polynomial& self = assigned;
    // Self-assignment must not release the array before reading it; the constant 1 has to survive.
    assigned = self;
    EXPECT_EQ(assigned.getValue(3, 3), 1);
}

TEST(EngineArithmeticBivariatePolynomialTest, CriticalPoints)
{
    // The type is 0 for a maximum, 1 for a minimum and 2 for a saddle. Position and type are
    // ignored when found is false.
    struct Case
    {
        std::vector<double> coefficients;
        bool found;
        double x, y;
        int type;
    };
    // In the first case 2x + 2y + 3 = 0 and 2x + 8y + 5 = 0 give y = −1/3 and x = −7/6. With a, b,
    // c as the factors of x², xy and y², 4ac − b² = 16 − 4 = 12 is positive and a is positive,
    // hence a minimum. A negative result means a saddle, and 0, as in 4 − 4 for the cylinder,
    // means no unique point.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, true, -7.0 / 6, -1.0 / 3, 1},
        {{1, 1, 0, 1, 0, 0}, true, 0, 0, 1},
        {{-1, 1, 0, -1, 0, 0}, true, 0, 0, 0},
        {{0, 1, 1, 0, 0, 0}, true, 0, -1, 2},
        // Without an x·y term: x² + y² − 2x − 4y has its minimum at (1, 2).
        {{1, 0, -2, 1, -4, 0}, true, 1, 2, 1},
        {{-2, 0, 4, -1, 2, 0}, true, 1, 1, 0},
        {{1, 0, 0, -1, 0, 0}, true, 0, 0, 2},
        // No unique point: a parabolic cylinder, and a plane in degree 2.
        {{1, 2, 0, 1, 1, 0}, false, 0, 0, 0},
        {{0, 0, 1, 0, 1, 0}, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const Polynomial f = Make(2, c.coefficients);
        // The lists start with a stale entry, so the call has to clear them whether or not it
        // finds a point.
        std::vector<double> xs{9}, ys{9};
        std::vector<int> types{9};
        f.findCriticalPoints(xs, ys, types);
        SCOPED_TRACE(testing::PrintToString(c.coefficients));
        if (!c.found) {
            EXPECT_TRUE(xs.empty() && ys.empty() && types.empty());
            continue;
        }
        ASSERT_EQ(xs.size(), 1u);
        ASSERT_EQ(ys.size(), 1u);
        ASSERT_EQ(types.size(), 1u);
        EXPECT_NEAR(xs[0], c.x, 1e-12);
        EXPECT_NEAR(ys[0], c.y, 1e-12);
        EXPECT_EQ(types[0], c.type);
    }
    std::vector<double> xs{1}, ys{1};
    std::vector<int> types{1};
    // x³ + y³ has a critical point at the origin, but for degree 3 the lists are only emptied.
    Make(3, {1, 0, 0, 0, 0, 0, 1, 0, 0, 0}).findCriticalPoints(xs, ys, types);
    EXPECT_TRUE(xs.empty() && ys.empty() && types.empty());
}
