#pragma once
// The pixel rasters behind CEngineArithmeticGeometry::GetLinePoints and
// GetCirclePoints, reachable by index. Internal to the engine (exported for
// the tests).
//
// Scans and bands that reach far beyond a picture must cost in proportion to
// the picture, not to their own length: a caller asks for the run of indices
// that can matter and walks only those, getting exactly the pixels that the
// whole raster has at those indices. Each walk starts from the closed form of
// the raster's state at its first index and then steps as the plain algorithm
// does.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace KyGeometry {

// A run of indices [first, last).
using IndexRun = std::pair<int64_t, int64_t>;

// A closed rectangle, left <= right and top <= bottom.
struct Bounds
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// Bresenham from trunc(a) towards trunc(b), b's own pixel excluded: max(|dx|,
// |dy|) pixels. No pixels for ends that do not truncate to an int.
class ENGINE_API LineRaster
{
public:
    LineRaster(const CKyPoint3D& a, const CKyPoint3D& b);

    int64_t Count() const { return m_steps; }
    // The pixel at the index (z 0); the index must lie in 0 .. Count() - 1.
    CKyPoint3D At(int64_t index) const;
    // Calls visit(index, x, y) for every index of the run, in order.
    void Walk(IndexRun run, const std::function<void(int64_t index, int64_t x, int64_t y)>& visit) const;

    // The indices of the pixels with 0 <= x < width and 0 <= y < height; they
    // come in one run, since both coordinates are monotone along the raster.
    IndexRun RunInside(double width, double height) const;
    // The indices whose key lies in [low, high), for a key that does not
    // decrease along the raster.
    IndexRun RunWhere(const std::function<double(int64_t index)>& key, double low, double high) const;

private:
    int64_t m_x0 = 0;
    int64_t m_y0 = 0;
    int64_t m_major = 0; // |d| along the axis that steps every pixel
    int64_t m_minor = 0;
    int m_sx = 1;
    int m_sy = 1;
    bool m_xMajor = true;
    int64_t m_steps = 0;
};

// The mid-point circle of radius trunc(radius) about the centre: eight axis
// points (indices 0 .. 7: (0, +r) twice, (0, -r) twice, (+r, 0), (-r, 0),
// (+r, 0), (-r, 0)), then for each step s eight points at the offsets of
// (X, Y) = (s + 1, height of column s + 1), in the order (+X, +Y), (-X, +Y),
// (+X, -Y), (-X, -Y), (+Y, +X), (-Y, +X), (+Y, -X), (-Y, -X) (indices
// 8 + 8 s + member). No points for a radius that is not finite or beyond the
// int range.
class ENGINE_API CircleRaster
{
public:
    static constexpr int kAxisPoints = 8;
    static constexpr int kMembers = 8;

    CircleRaster(const CKyPoint3D& center, double radius);

    bool IsValid() const { return m_valid; }
    int64_t Radius() const { return m_radius; }
    int64_t Steps() const { return m_steps; }
    int64_t Count() const { return m_valid ? kAxisPoints + kMembers * m_steps : 0; }
    // The offset from the centre of the point at the index (0 .. Count() - 1).
    std::pair<int64_t, int64_t> OffsetAt(int64_t index) const;
    CKyPoint3D At(int64_t index) const;
    // The offset of a member at (X, Y).
    static std::pair<int64_t, int64_t> MemberOffset(int member, int64_t x, int64_t y);
    // (X, Y) of a step (0 .. Steps() - 1).
    std::pair<int64_t, int64_t> StepPoint(int64_t step) const;
    // The steps at which a radial segment of the member can meet the bounds:
    // the segment runs from the centre at distances near .. far (0 <= near <=
    // far) in the direction of the member's offset (sign +1) or against it
    // (-1). It can only meet them when its bounding box does, and that box
    // moves monotonically over the steps (the member's direction turns one
    // way through its octant), so the steps come in one run.
    IndexRun MemberStepsReaching(int member, double nearDistance, double farDistance, int sign,
                                 const Bounds& bounds) const;
    // Calls visit(s, X, Y) for every step of the run [first, last), in order.
    void WalkSteps(IndexRun steps,
                   const std::function<void(int64_t step, int64_t x, int64_t y)>& visit) const;

private:
    // The height of column x (x >= 1) as the mid-point steps leave it.
    int64_t ColumnHeight(int64_t x) const;

    CKyPoint3D m_center;
    int64_t m_radius = 0;
    int64_t m_steps = 0;
    bool m_valid = false;
};

} // namespace KyGeometry
