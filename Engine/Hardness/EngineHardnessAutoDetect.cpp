#include "Engine/Hardness/EngineHardnessAutoDetect.h"

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessLabeling.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// 3 x 3 kernels with their divisors.
constexpr int32_t kSharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
constexpr int32_t kSharpenDivisor = 7;
constexpr int32_t kLaplacian[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
constexpr int32_t kBox[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int32_t kBoxDivisor = 9;
// The imaging layer's automatic level: the mean of its threshold methods.
constexpr int32_t kMeanOfThresholdMethods = 0;

// Smaller dark blobs are dust, not prints.
constexpr int kSmallestPrint = 12;
// A third point nearer the centre than this share of the first half diagonal
// is taken as the end of the second diagonal.
constexpr double kShorterSecondDiagonal = 0.8;
// A candidate third point may be this much shorter than the best so far.
constexpr double kCandidateSlack = 0.1;

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

bool IsDetectableForm(const CKyImage& image)
{
    return image.GetBpp() == 24 || (image.GetBpp() == 8 && image.IsGrayScale());
}

// Steps 2 to 5: the picture upright in memory (row 0 the top row, as points
// count y), sharpened, and two-level at the automatic level of the pixels
// near edges. False when a step fails or the picture has no edge at all.
bool MakeTwoLevel(CKyImage& image)
{
    if (!image.Flip(0, 1) || !image.Filter(kSharpen, 3, kSharpenDivisor, 0))
        return false;
    CKyImage edges;
    edges.Copy(image, 1, 0, 0);
    if (!edges.IsValid() || !edges.GrayScale() || !edges.Filter(kLaplacian, 3, 1, 0) ||
        !edges.Filter(kBox, 3, kBoxDivisor, 0))
        return false;
    if (!image.GrayScale())
        return false;
    const int32_t level = image.OptimalThreshold(kMeanOfThresholdMethods, nullptr, &edges);
    return level >= 0 && image.Threshold(static_cast<uint8_t>(level));
}

// Step 6: 255 where the two-level pixel is dark (palette index 0), row y of the
// mask being stored row y.
std::vector<unsigned char> DarkMask(CKyImage& image)
{
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    std::vector<unsigned char> mask(std::size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        unsigned char* out = mask.data() + std::size_t(y) * width;
        if (image.GetBpp() != 1) {
            for (uint32_t x = 0; x < width; ++x)
                out[x] = image.GetPixelIndex(int32_t(x), int32_t(y)) == 0 ? 255 : 0;
            continue;
        }
        const uint8_t* bits = image.GetBits(y);
        for (uint32_t x = 0; x < width; ++x)
            out[x] = (bits[x >> 3] & (0x80u >> (x & 7))) ? 0 : 255;
    }
    return mask;
}

// Step 8: the largest label of at least kSmallestPrint pixels that keeps off
// the border; the earlier label wins a tie.
std::optional<int> LargestInnerLabel(CEngineImageProcessLabeling& labeling, int count)
{
    std::optional<int> kept;
    int keptPixels = 0;
    for (int label = 1; label <= count; ++label) {
        const int pixels = labeling.GetPixelCount(label);
        if (pixels < kSmallestPrint || labeling.IsTouchBorder(label))
            continue;
        if (!kept || pixels > keptPixels) {
            kept = label;
            keptPixels = pixels;
        }
    }
    return kept;
}

// Step 10: the label's pixels on the four sides of its box: per row the left
// then the right side, then per column the top then the bottom side.
std::vector<CKyPoint3D> SidePixels(const int* labels, int width, int label, int left, int top, int right,
                                   int bottom)
{
    std::vector<CKyPoint3D> sides;
    auto take = [&](int x, int y) {
        if (labels[std::size_t(y) * std::size_t(width) + std::size_t(x)] == label)
            sides.emplace_back(double(x), double(y), 0.0);
    };
    for (int y = top; y <= bottom; ++y) {
        take(left, y);
        take(right, y);
    }
    for (int x = left; x <= right; ++x) {
        take(x, top);
        take(x, bottom);
    }
    return sides;
}

// Steps 11 and 12: the index of the listed point farthest from `from`, other
// than `skip`; only a strictly larger distance takes over, from index 0 and
// distance 0.
std::size_t FarthestFrom(const std::vector<CKyPoint3D>& sides, const CKyPoint3D& from,
                         std::optional<std::size_t> skip)
{
    const CEngineArithmeticGeometry geometry;
    std::size_t chosen = 0;
    double best = 0.0;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        if (skip && i == *skip)
            continue;
        const double distance = geometry.GetDistance(sides[i], from, 0);
        if (distance > best) {
            best = distance;
            chosen = i;
        }
    }
    return chosen;
}

// Steps 15 to 18: the ends of the second diagonal.
void AppendSecondDiagonal(const std::vector<CKyPoint3D>& sides, std::size_t firstIndex, std::size_t secondIndex,
                          CKyPoint3DArray& points)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3D& first = sides[firstIndex];
    const CKyPoint3D& second = sides[secondIndex];
    const CKyPoint3D center = geometry.GetMidPoint(first, second);
    const double a1 = geometry.GetLineAngle(center, first) * kDegreesPerRadian;
    std::optional<std::size_t> third;
    double best = 0.0;
    double smallestTurn = a1 + 360.0;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        if (i == firstIndex || i == secondIndex)
            continue;
        const double d = geometry.GetDistance(center, sides[i], 0);
        const double turn = std::fabs(geometry.GetLineAngle(center, sides[i]) * kDegreesPerRadian - a1);
        if (best <= d + kCandidateSlack * best && turn < smallestTurn) {
            third = i;
            best = d;
            smallestTurn = turn;
        }
    }
    if (third && kShorterSecondDiagonal * geometry.GetDistance(center, first, 0) >
                     geometry.GetDistance(center, sides[*third], 0)) {
        points.Add(sides[*third]);
        points.Add(sides[*third].RotatePointDuplicate(center, 180.0));
        return;
    }
    points.Add(first.RotatePointDuplicate(center, 90.0));
    points.Add(second.RotatePointDuplicate(center, 90.0));
}

} // namespace

CEngineHardnessAutoDetect::~CEngineHardnessAutoDetect() = default;

int CEngineHardnessAutoDetect::Detect(CKyImage* image, CKyRect& box, CKyPoint3DArray& points, int firstDiagonalOnly)
{
    if (!image || !image->IsValid() || image->GetWidth() == 0 || image->GetHeight() == 0 ||
        !IsDetectableForm(*image))
        return 0;
    if (!MakeTwoLevel(*image))
        return 0;
    const int width = int(image->GetWidth());
    const int height = int(image->GetHeight());

    CEngineImageProcessLabeling labeling;
    int count = 0;
    {
        std::vector<unsigned char> mask = DarkMask(*image);
        count = labeling.DoLabeling(mask.data(), width, height, CEngineImageProcessLabeling::kFourNeighbours, 0);
    }
    const std::optional<int> label = LargestInnerLabel(labeling, count);
    if (!label)
        return 0;
    const CKyRect bound = labeling.GetLabelBound(*label);
    box = bound;

    const int left = int(bound.GetLeft()), top = int(bound.GetTop());
    const int right = int(bound.GetRight()), bottom = int(bound.GetBottom());
    const std::vector<CKyPoint3D> sides =
        SidePixels(labeling.GetLabelingMap(), width, *label, left, top, right, bottom);
    if (sides.size() < 2)
        return 0;
    const CKyPoint3D boxCenter((left + right) / 2.0, (top + bottom) / 2.0, 0.0);
    const std::size_t firstIndex = FarthestFrom(sides, boxCenter, std::nullopt);
    const std::size_t secondIndex = FarthestFrom(sides, sides[firstIndex], firstIndex);
    if (secondIndex == firstIndex)
        return 0;
    points.Add(sides[firstIndex]);
    points.Add(sides[secondIndex]);
    if (!firstDiagonalOnly)
        AppendSecondDiagonal(sides, firstIndex, secondIndex, points);
    return 1;
}
