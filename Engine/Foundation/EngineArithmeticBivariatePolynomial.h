#pragma once
// CEngineArithmeticBivariatePolynomial: f(x, y) of total degree N with its two
// partial derivatives. The owner writes the coefficients straight into the
// coefficient array, grouped by descending power of x and, within the group
// of x^i, by descending power of y: for N = 2 the order is x², x·y, x, y², y, 1.
// The coefficient of x^i·y^j sits at (N − i)(N − i + 1)/2 + (N − i − j).
// A degree below 1 gives the empty polynomial (degree −1, no coefficients).

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>
#include <memory>
#include <vector>

class ENGINE_API CEngineArithmeticBivariatePolynomial
{
public:
    explicit CEngineArithmeticBivariatePolynomial(int degree = -1);
    CEngineArithmeticBivariatePolynomial(const CEngineArithmeticBivariatePolynomial& other);
    CEngineArithmeticBivariatePolynomial& operator=(const CEngineArithmeticBivariatePolynomial& other);
    virtual ~CEngineArithmeticBivariatePolynomial();

    // A new degree allocates new coefficients (all 0) and the same degree keeps
    // them; either way the gradients are dropped.
    void setDegree(int degree);
    static unsigned getNoOfParametersFromDegree(int degree);
    unsigned getNoOfParameters() const;
    double getValue(double x, double y) const;
    // Builds both gradient polynomials (the argument is not used). The partial
    // derivatives of a degree-1 polynomial are constants, kept as degree-1
    // polynomials whose x and y coefficients are 0.
    void calculateGradient(int unused);
    // Rebuilds the gradient, then evaluates it at (x, y).
    void getValueOfGradient(double x, double y, double& gx, double& gy);
    // The critical point of a degree-2 polynomial with its type: 0 maximum,
    // 1 minimum, 2 saddle point or degenerate. The arrays are emptied first and
    // stay empty for another degree or when the point is not unique.
    void findCriticalPoints(std::vector<double>& xs, std::vector<double>& ys, std::vector<int>& types) const;

    int32_t degree = -1;
    std::unique_ptr<double[]> coefficients;
    std::unique_ptr<CEngineArithmeticBivariatePolynomial> xGradient;
    std::unique_ptr<CEngineArithmeticBivariatePolynomial> yGradient;

protected:
    void deepCopy(const CEngineArithmeticBivariatePolynomial& other);
    // Releases the coefficients and the gradients; the degree stays.
    void memoryCleanUp();
};
