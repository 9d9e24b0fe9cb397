// The edge-level curve of a profile and the edge test of a pixel. The focus
// value and the edge points along lines and circles live in the files beside.

#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EdgeLevelCrossings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFirstSmoothingPasses = 5;
// Smoothing strengths of the two differences, per unit of the noise estimate.
constexpr double kFirstDifferenceSmoothing = 0.4;
constexpr double kSecondDifferenceSmoothing = 0.2;
// An edge of the edge test jumps by more than this part of the line's greatest step.
constexpr double kEdgeTestStepPart = 0.2;

// Differences and squares wrap in 32 bits, as the curve's int arithmetic did;
// grey-value profiles never come near that.
int Wrapped(int64_t value) { return static_cast<int>(value); }

int64_t Distance(int a, int b) { return std::llabs(static_cast<int64_t>(a) - b); }

int SmoothingPasses(double strength, int64_t noise)
{
    const long passes = std::lround(strength * static_cast<double>(noise));
    return passes > 1 ? static_cast<int>(passes) : 1;
}

// The mean local variation of the samples below the overall mean variation.
int64_t NoiseOf(const int* profile, int n)
{
    std::vector<int64_t> variation(static_cast<std::size_t>(n));
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        int64_t local = 0;
        int count = 0;
        for (int k = std::max(0, i - 1); k <= std::min(n - 1, i + 1); ++k) {
            local += Distance(profile[i], profile[k]);
            ++count;
        }
        variation[static_cast<std::size_t>(i)] = local / count;
        sum += variation[static_cast<std::size_t>(i)];
    }
    const int64_t mean = sum / n;
    int64_t below = 0;
    int64_t count = 0;
    for (const int64_t v : variation)
        if (v < mean) {
            below += v;
            ++count;
        }
    return count > 0 ? below / count : mean;
}

} // namespace

CEngineImageProcessSpatialSpaceBase::CEngineImageProcessSpatialSpaceBase() = default;

CEngineImageProcessSpatialSpaceBase::~CEngineImageProcessSpatialSpaceBase() = default;

void CEngineImageProcessSpatialSpaceBase::ArrayDataSmoothing(int* dst, int* src, int n, int passes, int start,
                                                             int end)
{
    if (n <= 0)
        return;
    std::vector<int> work(src, src + n);
    start = std::max(start, 0);
    end = std::min(end, n);
    // The rounds alternate between the work array and the destination.
    int* read = work.data();
    int* write = dst;
    for (int pass = 0; pass < passes; ++pass) {
        // The ends of the range have one neighbour inside it, a range of one
        // value none; the division truncates toward zero throughout.
        if (end - start == 1) {
            write[start] = read[start];
        } else if (end - start > 1) {
            write[start] = static_cast<int>((int64_t{read[start]} + read[start + 1]) / 2);
            for (int i = start + 1; i < end - 1; ++i)
                write[i] = static_cast<int>((int64_t{read[i - 1]} + read[i] + read[i + 1]) / 3);
            write[end - 1] = static_cast<int>((int64_t{read[end - 2]} + read[end - 1]) / 2);
        }
        std::swap(read, write);
    }
    if (read != dst)
        std::copy(read, read + n, dst);
}

void CEngineImageProcessSpatialSpaceBase::ArrayDataSquare(int* values, int n, int start, int end)
{
    start = std::max(start, 0);
    end = std::min(end, n);
    for (int i = start; i < end; ++i) {
        const int64_t v = values[i];
        values[i] = Wrapped(v < 0 ? -(v * v) : v * v);
    }
}

int CEngineImageProcessSpatialSpaceBase::GetArrayEdgeLevel(int* dst, int* profile, int n, int minimumContrast)
{
    if (n <= 4)
        return 0;
    const auto [least, most] = std::minmax_element(profile, profile + n);
    if (static_cast<int64_t>(*most) - *least < minimumContrast)
        return 0;

    const int64_t noise = NoiseOf(profile, n);
    const int firstPasses = SmoothingPasses(kFirstDifferenceSmoothing, noise);
    const int secondPasses = SmoothingPasses(kSecondDifferenceSmoothing, noise);

    const auto size = static_cast<std::size_t>(n);
    std::vector<int> smooth(size, 0);
    std::vector<int> first(size, 0);
    std::vector<int> firstLevel(size, 0);
    std::vector<int> second(size, 0);
    std::vector<int> secondLevel(size, 0);
    ArrayDataSmoothing(smooth.data(), profile, n, kFirstSmoothingPasses, 0, n);
    for (int i = 0; i + 1 < n; ++i)
        first[i] = Wrapped(static_cast<int64_t>(smooth[i + 1]) - smooth[i]);
    ArrayDataSmoothing(firstLevel.data(), first.data(), n, firstPasses, 0, n - 1);
    ArrayDataSquare(firstLevel.data(), n, 0, n - 1);
    for (int i = 1; i + 1 < n; ++i)
        second[i] = Wrapped(static_cast<int64_t>(firstLevel[i]) - firstLevel[i - 1]);
    ArrayDataSmoothing(secondLevel.data(), second.data(), n, secondPasses, 1, n - 1);
    ArrayDataSquare(secondLevel.data(), n, 1, n - 1);
    std::copy(secondLevel.begin(), secondLevel.end(), dst);
    return 1;
}

namespace {

// Whether the edge test of one line of grey values records an edge at index.
bool LineHasEdgeAt(CEngineImageProcessSpatialSpaceBase& space, std::vector<int>& profile, int level, int index)
{
    const int n = static_cast<int>(profile.size());
    std::vector<int> curve(profile.size(), 0);
    if (!space.GetArrayEdgeLevel(curve.data(), profile.data(), n, level))
        return false;
    const double threshold =
        kEdgeTestStepPart * static_cast<double>(EdgeLevelCrossings::GreatestStep(curve.data(), n));
    const std::vector<EdgeLevelCrossings::Crossing> crossings =
        EdgeLevelCrossings::Find(curve.data(), n, threshold);
    return std::any_of(crossings.begin(), crossings.end(),
                       [index](const EdgeLevelCrossings::Crossing& c) { return c.index == index; });
}

} // namespace

int CEngineImageProcessSpatialSpaceBase::IsEdgePoint(CKyImage* image, CKyPoint3D point, int level)
{
    if (!image || !image->IsValid())
        return 0;
    const int width = static_cast<int>(image->GetWidth());
    const int height = static_cast<int>(image->GetHeight());
    if (!(point.x >= 0 && point.y >= 0 && point.x < width && point.y < height))
        return 0;
    // The pixel's count of edges comes only from its own row and column.
    const int x = static_cast<int>(point.x);
    const int y = static_cast<int>(point.y);
    std::vector<int> row(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i)
        row[static_cast<std::size_t>(i)] = image->GetPixelGray(i, height - 1 - y);
    if (LineHasEdgeAt(*this, row, level, x))
        return 1;
    std::vector<int> column(static_cast<std::size_t>(height));
    for (int i = 0; i < height; ++i)
        column[static_cast<std::size_t>(i)] = image->GetPixelGray(x, height - 1 - i);
    return LineHasEdgeAt(*this, column, level, y) ? 1 : 0;
}
