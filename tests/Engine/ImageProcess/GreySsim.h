#pragma once
// Structural similarity of two grey pictures over 7 x 7 windows: the mean
// over every window that lies wholly inside the compared area of
// (2 mx my + C1)(2 sxy + C2) / ((mx^2 + my^2 + C1)(sx^2 + sy^2 + C2)), with
// plain window means and sample variances, C1 = (0.01 x 255)^2 and
// C2 = (0.03 x 255)^2. Used by the focus-stacking tests and benchmark; no
// dependency but the standard library.

#include <cmath>
#include <cstdint>
#include <vector>

namespace GreySsim {

constexpr int kWindow = 7;

// A grey picture: row-major values 0 .. 255.
struct Grey
{
    int width = 0;
    int height = 0;
    std::vector<double> values;

    double At(int x, int y) const { return values[size_t(y) * width + x]; }
};

// The grey of 24-bit BGR rows: (blue + green + red) / 3.
template <class RowOf>
Grey FromBgr(int width, int height, RowOf rowOf)
{
    Grey grey;
    grey.width = width;
    grey.height = height;
    grey.values.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rowOf(y);
        for (int x = 0; x < width; ++x)
            grey.values[size_t(y) * width + x] = (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3.0;
    }
    return grey;
}

// SSIM of a against b over the windows within columns [x0, x1) and rows
// [y0, y1); 0 when no window fits.
inline double Ssim(const Grey& a, const Grey& b, int x0, int x1, int y0, int y1)
{
    constexpr double C1 = (0.01 * 255) * (0.01 * 255);
    constexpr double C2 = (0.03 * 255) * (0.03 * 255);
    constexpr double n = kWindow * kWindow;
    const int columns = x1 - x0;
    if (columns < kWindow || y1 - y0 < kWindow)
        return 0;
    // Running column sums of a, b, a^2, b^2 and ab over the window's rows.
    const size_t count = static_cast<size_t>(columns);
    std::vector<double> sa(count), sb(count), saa(count), sbb(count), sab(count);
    const auto addRow = [&](int y, double sign) {
        for (int i = 0; i < columns; ++i) {
            const double va = a.At(x0 + i, y);
            const double vb = b.At(x0 + i, y);
            sa[i] += sign * va;
            sb[i] += sign * vb;
            saa[i] += sign * va * va;
            sbb[i] += sign * vb * vb;
            sab[i] += sign * va * vb;
        }
    };
    for (int y = y0; y < y0 + kWindow - 1; ++y)
        addRow(y, 1);
    double total = 0;
    int64_t windows = 0;
    for (int y = y0 + kWindow - 1; y < y1; ++y) {
        addRow(y, 1);
        for (int i = 0; i + kWindow <= columns; ++i) {
            double ma = 0, mb = 0, maa = 0, mbb = 0, mab = 0;
            for (int k = i; k < i + kWindow; ++k) {
                ma += sa[k];
                mb += sb[k];
                maa += saa[k];
                mbb += sbb[k];
                mab += sab[k];
            }
            const double va = (maa - ma * ma / n) / (n - 1);
            const double vb = (mbb - mb * mb / n) / (n - 1);
            const double cab = (mab - ma * mb / n) / (n - 1);
            ma /= n;
            mb /= n;
            total += (2 * ma * mb + C1) * (2 * cab + C2) / ((ma * ma + mb * mb + C1) * (va + vb + C2));
            ++windows;
        }
        addRow(y - kWindow + 1, -1);
    }
    return total / double(windows);
}

inline double Ssim(const Grey& a, const Grey& b)
{
    return Ssim(a, b, 0, a.width, 0, a.height);
}

// Root mean square difference of the grey values over the same area.
inline double Rmse(const Grey& a, const Grey& b, int x0, int x1, int y0, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double d = a.At(x, y) - b.At(x, y);
            sum += d * d;
        }
    return std::sqrt(sum / (double(x1 - x0) * (y1 - y0)));
}

} // namespace GreySsim
