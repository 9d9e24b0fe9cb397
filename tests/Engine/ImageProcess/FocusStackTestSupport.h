#pragma once
// Helpers of the focus-stacking tests: a sharp textured picture, its blurred
// copies, stacks built from them, the six combining methods as a table, and
// distances between pictures.

#include "tests/Engine/ImageProcess/CombineTestSupport.h"
#include "tests/Engine/ImageProcess/FocusStackMethods.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

namespace FocusTest {

// For test names and messages.
inline void PrintTo(const NamedMethod& method, std::ostream* out)
{
    *out << method.name;
}

// The methods that build the picture from a depth map, and the weighted
// average: they keep their result as a hidden extra frame.
inline bool KeepsResultFrame(const NamedMethod& method)
{
    const std::string name = method.name;
    return name == "DoStackMultiFocus" || name == "DoSoftStackMultiFocus" || name == "DoWeightedAverageMultiFocus" ||
           name == "PyramidDoStackMultiFocus";
}

// A picture with detail at several scales: stripes, blobs and fine noise in
// every channel, spanning the whole byte range.
inline std::unique_ptr<CKyImage> MakeTexture(int width, int height, uint32_t seed)
{
    auto picture = std::make_unique<CKyImage>(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, 1);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0.0, 6.283);
    std::uniform_int_distribution<int> noise(-40, 40);
    double phases[3][4];
    for (auto& channel : phases)
        for (double& p : channel)
            p = phase(random);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture->GetBits(static_cast<uint32_t>(y));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double* p = phases[c];
                const double v = 128 + 55 * std::sin(x / 2.1 + p[0]) * std::sin(y / 2.7 + p[1]) +
                                 45 * std::sin(x / 9.0 + y / 13.0 + p[2]) + 35 * std::cos(y / 31.0 - x / 23.0 + p[3]) +
                                 noise(random);
                row[3 * x + c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            }
    }
    return picture;
}

// A Gaussian blur with edges repeated.
inline std::unique_ptr<CKyImage> Blur(CKyImage& source, double sigma)
{
    const int width = static_cast<int>(source.GetWidth());
    const int height = static_cast<int>(source.GetHeight());
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<double> kernel(2 * radius + 1);
    double total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += kernel[k + radius] = std::exp(-k * k / (2 * sigma * sigma));
    for (double& k : kernel)
        k /= total;
    std::vector<double> across(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source.GetBits(static_cast<uint32_t>(y));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += kernel[k + radius] * row[3 * std::clamp(x + k, 0, width - 1) + c];
                across[(size_t(y) * width + x) * 3 + c] = sum;
            }
    }
    auto blurred = std::make_unique<CKyImage>(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, 1);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = blurred->GetBits(static_cast<uint32_t>(y));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += kernel[k + radius] * across[(size_t(std::clamp(y + k, 0, height - 1)) * width + x) * 3 + c];
                row[3 * x + c] = static_cast<uint8_t>(std::lround(std::clamp(sum, 0.0, 255.0)));
            }
    }
    return blurred;
}

// Columns below split from first, the rest from second.
inline std::unique_ptr<CKyImage> Join(CKyImage& first, CKyImage& second, int split)
{
    const int width = static_cast<int>(first.GetWidth());
    const int height = static_cast<int>(first.GetHeight());
    auto joined = std::make_unique<CKyImage>(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, 1);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = joined->GetBits(static_cast<uint32_t>(y));
        const uint8_t* a = first.GetBits(static_cast<uint32_t>(y));
        const uint8_t* b = second.GetBits(static_cast<uint32_t>(y));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = x < split ? a[3 * x + c] : b[3 * x + c];
    }
    return joined;
}

inline std::unique_ptr<CKyImage> Flat(int width, int height, uint8_t blue, uint8_t green, uint8_t red)
{
    auto picture = std::make_unique<CKyImage>(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, 1);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture->GetBits(static_cast<uint32_t>(y));
        for (int x = 0; x < width; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    return picture;
}

inline CombineTest::Stack StackOf(std::vector<std::unique_ptr<CKyImage>> pictures)
{
    CombineTest::Stack stack;
    stack.pictures = std::move(pictures);
    for (const auto& picture : stack.pictures)
        stack.pointers.push_back(picture.get());
    return stack;
}

// Frames of one sharp picture, frame k sharp in the columns from edges[k] to
// edges[k + 1] (equal bands over the width) and blurred everywhere else.
struct BandsStack
{
    std::unique_ptr<CKyImage> sharp;
    CombineTest::Stack stack;
    std::vector<int> edges;
};

inline BandsStack MakeBands(int width, int height, int frames, double sigma, uint32_t seed)
{
    BandsStack bands;
    bands.sharp = MakeTexture(width, height, seed);
    auto blurred = Blur(*bands.sharp, sigma);
    for (int k = 0; k <= frames; ++k)
        bands.edges.push_back(k * width / frames);
    std::vector<std::unique_ptr<CKyImage>> pictures;
    for (int k = 0; k < frames; ++k) {
        auto left = Join(*blurred, *bands.sharp, bands.edges[k]);
        pictures.push_back(Join(*left, *blurred, bands.edges[k + 1]));
    }
    bands.stack = StackOf(std::move(pictures));
    return bands;
}

// Two frames of one sharp picture, each sharp in one half and blurred in the
// other: the first sharp on the left.
struct HalvesStack
{
    std::unique_ptr<CKyImage> sharp;
    CombineTest::Stack stack;
    int split = 0;
};

inline HalvesStack MakeHalves(int width, int height, double sigma, uint32_t seed)
{
    BandsStack bands = MakeBands(width, height, 2, sigma, seed);
    HalvesStack halves;
    halves.sharp = std::move(bands.sharp);
    halves.stack = std::move(bands.stack);
    halves.split = bands.edges[1];
    return halves;
}

// Mean absolute difference of two pictures over columns [x0, x1) and rows
// [y0, y1), all channels.
inline double Distance(CKyImage& a, CKyImage& b, int x0, int x1, int y0, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* ra = a.GetBits(static_cast<uint32_t>(y));
        const uint8_t* rb = b.GetBits(static_cast<uint32_t>(y));
        for (int i = 3 * x0; i < 3 * x1; ++i)
            sum += std::abs(int(ra[i]) - int(rb[i]));
    }
    return sum / (3.0 * (x1 - x0) * (y1 - y0));
}

inline bool SamePixels(CKyImage& a, CKyImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetBits(y), b.GetBits(y), 3 * size_t(a.GetWidth())) != 0)
            return false;
    return true;
}

// One run of a method on a fresh combiner.
struct Run
{
    int result = 0;
    std::unique_ptr<CKyImage> output = std::make_unique<CKyImage>();
};

inline Run RunMethod(const NamedMethod& method, CombineTest::Stack& stack, int threads,
                     const std::filesystem::path& folder, uint64_t budget = 0,
                     const std::function<void(CEngineImageProcessCombine&)>& inspect = nullptr)
{
    CEngineImageProcessCombine combine(threads, CombineTest::Wide(folder));
    combine.SetMemoryBudget(budget);
    Run run;
    run.result = (combine.*method.method)(stack.pointers, run.output.get());
    if (inspect)
        inspect(combine);
    return run;
}

} // namespace FocusTest
