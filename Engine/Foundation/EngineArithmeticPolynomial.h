#pragma once
// CEngineArithmeticPolynomial: real roots of polynomials of degree one to four
// in closed form. Coefficients come highest power first. Every solver appends
// its roots to the caller's array and never empties it, so several calls
// accumulate. A coefficient, root or intermediate below the zero value (1e-6
// by default) counts as zero; quantities under a square root use its square.

#include "Engine/Foundation/EngineExport.h"

#include <vector>

class ENGINE_API CEngineArithmeticPolynomial
{
public:
    CEngineArithmeticPolynomial() = default;
    CEngineArithmeticPolynomial(const CEngineArithmeticPolynomial&) = default;
    CEngineArithmeticPolynomial& operator=(const CEngineArithmeticPolynomial&) = default;
    virtual ~CEngineArithmeticPolynomial();

    // a·x + b = 0. A vanishing a (relative to b) has no root; 0 = 0 has no
    // isolated root and appends nothing.
    void solveLinearEquation(double a, double b, std::vector<double>& roots) const;
    // a·x² + b·x + c = 0; a double root is appended once.
    void solveQuadraticEquation(double a, double b, double c, std::vector<double>& roots) const;
    // a·x³ + b·x² + c·x + d = 0: three real parts go to re (a triple root three
    // times) and, for a complex pair, its two imaginary parts to im. With a
    // vanishing a the quadratic's real roots go to re and im is not touched.
    void solveCubicEquation(double a, double b, double c, double d, std::vector<double>& re,
                            std::vector<double>& im) const;
    // a·x⁴ + b·x³ + c·x² + d·x + e = 0: candidate real roots, among them every
    // real root (a double root may come twice).
    void solveQuarticEquation(double a, double b, double c, double d, double e, std::vector<double>& roots) const;

    // Sets the zero value to z and the squared zero value to z·z.
    void setZeroValue(double z);

protected:
    bool isNearlyZero(double x) const { return x < 0 ? -x < m_zeroValue : x < m_zeroValue; }
    bool sqrtIsNearlyZero(double x) const { return x < 0 ? -x < m_squaredZeroValue : x < m_squaredZeroValue; }

private:
    double m_zeroValue = 1e-6;
    double m_squaredZeroValue = 1e-12;
};
