#include "Engine/Input/EngineInputExtendObjectContour.h"

#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessContour.h"
#include "Engine/ImageProcess/GreyValues.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// A run of region pixels [left, right] in one row, whose neighbours in the
// rows above and below are still to be looked at.
struct Run
{
    int y;
    int left;
    int right;
};

// The picture as rows of byte codes, row y (from the top) at first + y * step,
// and whether each code lies within the tolerance.
struct Codes
{
    const uint8_t* first;
    std::ptrdiff_t step;
    std::array<uint8_t, 256> within;

    const uint8_t* Row(int y) const { return first + y * step; }
};

// The last of the marked pixels that follow x (marked) up to last.
int SkipMarked(const uint8_t* marks, int x, int last)
{
    constexpr uint64_t kAllMarked = ~uint64_t(0);
    while (x + 8 <= last) {
        uint64_t word;
        std::memcpy(&word, marks + x + 1, sizeof word);
        if (word != kAllMarked)
            break;
        x += 8;
    }
    while (x + 1 <= last && marks[x + 1] != 0)
        ++x;
    return x;
}

// The 8-connected set of pixels within the tolerance that holds the seed,
// marked 255 in the mask. Grown by whole runs: a run is marked as soon as it
// is found and stacked once, so the stack holds each pixel at most once.
void GrowRegion(const Codes& codes, std::vector<uint8_t>& mask, int width, int height, int sx, int sy)
{
    const auto marksOf = [&](int y) { return mask.data() + static_cast<std::size_t>(y) * width; };
    const uint8_t* within = codes.within.data();
    std::vector<Run> stack;
    // Marks the whole run through (x, y), stacks it and gives its right end.
    const auto take = [&](int x, int y) {
        const uint8_t* row = codes.Row(y);
        uint8_t* marks = marksOf(y);
        int left = x;
        while (left > 0 && within[row[left - 1]] != 0)
            --left;
        int right = x;
        while (right + 1 < width && within[row[right + 1]] != 0)
            ++right;
        std::fill(marks + left, marks + right + 1, uint8_t(255));
        stack.push_back({y, left, right});
        return right;
    };
    take(sx, sy);
    while (!stack.empty()) {
        const Run run = stack.back();
        stack.pop_back();
        for (const int y : {run.y - 1, run.y + 1}) {
            if (y < 0 || y >= height)
                continue;
            const uint8_t* row = codes.Row(y);
            const uint8_t* marks = marksOf(y);
            const int last = std::min(run.right + 1, width - 1);
            for (int x = std::max(run.left - 1, 0); x <= last; ++x) {
                if (within[row[x]] == 0)
                    continue;
                // A marked pixel's whole run is marked: skip past it, eight
                // marks at a time.
                if (marks[x] != 0) {
                    x = SkipMarked(marks, x, last);
                    continue;
                }
                x = take(x, y) + 1;
            }
        }
    }
}

} // namespace

CEngineInputExtendObjectContour::CEngineInputExtendObjectContour()
{
    m_type = kType;
}

CEngineInputExtendObjectContour::~CEngineInputExtendObjectContour() = default;

CEngineDrawObjectBase* CEngineInputExtendObjectContour::AllocateObject(int)
{
    return new CEngineInputExtendObjectContour();
}

void CEngineInputExtendObjectContour::OnMouseMove(uint32_t, CKyPoint3D&, double)
{
    ShowArrowCursor();
}

void CEngineInputExtendObjectContour::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    ShowArrowCursor();
    PlaceClick(point, 1);
    CallInputDataUpdate(kCodeClicked);
}

void CEngineInputExtendObjectContour::FindEdge()
{
    if (GetPointCount() == 0)
        return;
    CallInputDataUpdate(kCodeSearching);
    // An old contour must never pass for the result of this search.
    m_detected.RemoveAll();
    m_outliers.RemoveAll();
    if (m_image == nullptr || m_image->GetBits(0) == nullptr)
        return;
    const CKyImage& image = *m_image;
    const EdgeToolMechanics::ImageMapping mapping = MappingFor(image);
    const CKyPoint3D seed = mapping.ToImage(m_points[0]);
    const double width = image.GetWidth();
    const double height = image.GetHeight();
    const double fx = std::trunc(seed.x);
    const double fy = std::trunc(seed.y);
    if (!(fx >= 0.0 && fx < width && fy >= 0.0 && fy < height))
        return;
    // The tracer indexes the mask with int.
    if (width * height > static_cast<double>(INT_MAX))
        return;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const int sx = static_cast<int>(fx);
    const int sy = static_cast<int>(fy);
    const int tolerance = EdgeToolMechanics::Properties().GetContourTolerance();

    try {
        // Grey levels, read straight from the palette indices of an 8-bit
        // picture; else the search's own grey copy, rows from the top.
        const GreyValues grey(image, GreyValues::Palette::Tabled);
        const int g0 = grey.At(sx, h - 1 - sy);
        const auto admits = [&](int g) { return g >= g0 - tolerance && g <= g0 + tolerance ? 1 : 0; };
        Codes codes{};
        std::vector<uint8_t> copy;
        if (const uint8_t* top = grey.IndexRow(h - 1)) {
            codes.first = top;
            // Stored rows run bottom-up.
            codes.step = -static_cast<std::ptrdiff_t>(image.GetEffWidth());
            for (int i = 0; i < 256; ++i)
                codes.within[i] = admits(grey.IndexGrey(static_cast<uint8_t>(i)));
        } else {
            copy.resize(static_cast<std::size_t>(w) * h);
            for (int y = 0; y < h; ++y) {
                uint8_t* row = copy.data() + static_cast<std::size_t>(y) * w;
                for (int x = 0; x < w; ++x)
                    row[x] = static_cast<uint8_t>(grey.At(x, h - 1 - y));
            }
            codes.first = copy.data();
            codes.step = w;
            for (int i = 0; i < 256; ++i)
                codes.within[i] = admits(i);
        }
        // A negative tolerance admits not even the seed.
        if (codes.within[codes.Row(sy)[sx]] == 0)
            return;
        std::vector<uint8_t> mask(static_cast<std::size_t>(w) * h, 0);
        GrowRegion(codes, mask, w, h, sx, sy);

        // The leftmost region pixel of the seed's row lies on the outer
        // boundary: everything left of it in the row is outside.
        const uint8_t* seedRow = mask.data() + static_cast<std::size_t>(sy) * w;
        int start = 0;
        while (seedRow[start] == 0)
            ++start;
        CKyPoint3DArray boundary;
        EngineImageProcessContour::ContourTrace(mask.data(), w, h, start, sy, boundary, nullptr, nullptr, nullptr,
                                                nullptr);
        if (mapping.IsLive())
            for (int i = 0; i < boundary.GetCount(); ++i)
                boundary[i] = mapping.ToTool(boundary[i]);
        m_detected = std::move(boundary);
    } catch (const std::bad_alloc&) {
        m_detected.RemoveAll();
    } catch (const std::length_error&) {
        m_detected.RemoveAll();
    }
}
