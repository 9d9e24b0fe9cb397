// The sub-pixel refinement of the edge search's whole-pixel samples: edges at
// known positions and angles, scans in both directions, blurred edges, the
// picture's border, and the cases it declines.

#include "Engine/ImageProcess/EdgeRefinement.h"

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"
#include "tests/Engine/ImageProcess/EdgePictures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace {

using EdgePictures::StraightEdge;
using EdgePictures::Tones;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

struct Refined
{
    CKyPoint3D sample;
    CKyPoint3D edge;
};

// The strongest edge of the scan as the search gives it, and refined.
Refined Search(CKyImage& image, const CKyPoint3D& start, const CKyPoint3D& end)
{
    CEngineImageProcessSpatialSpaceBase space;
    Refined result;
    EXPECT_EQ(space.GetMaximumEdgePointFromLine(&image, start, end, 30, result.sample, 0), 1);
    EXPECT_TRUE(EdgeRefinement::AlongScan(image, start, end, result.sample, result.edge));
    return result;
}

// Distance of p from the line through a and b.
double OffLine(const CKyPoint3D& p, const CKyPoint3D& a, const CKyPoint3D& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

TEST(EdgeRefinementTest, ScansAcrossEdgesFindTheEdgeWhicheverWayTheyRun)
{
    for (double degrees : {0.0, 10.0, 30.0, 45.0, 90.0, 135.0})
        for (double offset : {0.0, 0.25, 0.5, 0.75})
            for (int bits : {8, 24}) {
                SCOPED_TRACE("edge at " + std::to_string(degrees) + " deg, offset " + std::to_string(offset) +
                             ", " + std::to_string(bits) + " bits");
                StraightEdge edge{40.0, 30.0, degrees};
                edge.px += offset * edge.Nx();
                edge.py += offset * edge.Ny();
                CKyImage image;
                EdgePictures::Render(image, 80, 60, bits, edge, Tones{200, 50});
                // Scans across the edge at several places along it, turned a little off its normal.
                for (double along : {-9.0, -4.5, 0.0, 3.7, 8.2}) {
                    const double tx = std::cos(degrees * kRadiansPerDegree);
                    const double ty = std::sin(degrees * kRadiansPerDegree);
                    const double turn = (degrees + 90.0 + 12.0) * kRadiansPerDegree;
                    const CKyPoint3D middle(edge.px + along * tx, edge.py + along * ty, 0.0);
                    const CKyPoint3D a(middle.x - 9.0 * std::cos(turn), middle.y - 9.0 * std::sin(turn), 0.0);
                    const CKyPoint3D b(middle.x + 9.0 * std::cos(turn), middle.y + 9.0 * std::sin(turn), 0.0);
                    const Refined forward = Search(image, a, b);
                    const Refined backward = Search(image, b, a);
                    EXPECT_LE(std::fabs(edge.Distance(forward.edge.x, forward.edge.y)), 0.05);
                    EXPECT_LE(std::fabs(edge.Distance(backward.edge.x, backward.edge.y)), 0.05);
                    EXPECT_LE(std::hypot(forward.edge.x - backward.edge.x, forward.edge.y - backward.edge.y),
                              0.03);
                    // On the scan's line.
                    EXPECT_LE(OffLine(forward.edge, a, b), 1e-9);
                    EXPECT_LE(OffLine(backward.edge, a, b), 1e-9);
                }
            }
}

TEST(EdgeRefinementTest, TheRefinedPointDoesNotDependOnWhichNeighbourTheSearchChose)
{
    // A vertical step at x = 100.3: the search's samples fall on 99 or 100 by
    // direction; from either, or from 98 and 101, the edge is 100.3.
    const StraightEdge edge{100.3, 20.0, 90.0};
    CKyImage image;
    EdgePictures::Render(image, 200, 40, 8, edge, Tones{200, 50});
    const CKyPoint3D left(90, 20.5, 0);
    const CKyPoint3D right(110, 20.5, 0);
    const Refined forward = Search(image, left, right);
    const Refined backward = Search(image, right, left);
    EXPECT_NE(forward.sample.x, backward.sample.x) << "the whole-pixel samples depend on the direction";
    // The rendered step: pixel 100 holds 153 of 50 .. 200, so the edge lies at 100.32.
    const double rendered = 100.0 + (200.0 - 153.0) / 150.0;
    for (double x : {98.0, 99.0, 100.0, 101.0}) {
        CKyPoint3D refined;
        ASSERT_TRUE(EdgeRefinement::AlongScan(image, left, right, CKyPoint3D(x, 20, 0), refined));
        EXPECT_NEAR(refined.x, rendered, 1e-9) << x;
        EXPECT_NEAR(refined.y, 20.5, 1e-9);
    }
}

TEST(EdgeRefinementTest, BlurredEdgesKeepTheirCentre)
{
    // Steps blurred by a Gaussian of 0.7 to 2 px (the pixel value is the blur
    // at the pixel centre, averaged over the pixel).
    for (double blur : {0.7, 1.2, 2.0})
        for (double degrees : {0.0, 30.0}) {
            SCOPED_TRACE("blur " + std::to_string(blur) + ", " + std::to_string(degrees) + " deg");
            const StraightEdge edge{40.25, 30.6, degrees};
            CKyImage image;
            ASSERT_NE(image.Create(80, 60, 8, 0), nullptr);
            image.SetGrayPalette();
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 80; ++x) {
                    double sum = 0.0;
                    for (int s = 0; s < 16; ++s)
                        for (int t = 0; t < 16; ++t) {
                            const double d = edge.Distance(x + (s + 0.5) / 16, y + (t + 0.5) / 16);
                            sum += 0.5 * (1.0 + std::erf(d / (blur * std::sqrt(2.0))));
                        }
                    image.GetBits(uint32_t(59 - y))[x] = uint8_t(std::lround(50 + 150 * sum / 256));
                }
            const double nx = edge.Nx();
            const double ny = edge.Ny();
            const CKyPoint3D a(edge.px - 10 * nx, edge.py - 10 * ny, 0.0);
            const CKyPoint3D b(edge.px + 10 * nx, edge.py + 10 * ny, 0.0);
            const Refined found = Search(image, a, b);
            EXPECT_LE(std::fabs(edge.Distance(found.edge.x, found.edge.y)), 0.05);
        }
}

TEST(EdgeRefinementTest, EdgesNearTheBorderAreRefined)
{
    // 1.4 px from the left border; the strip and the samples reach outside.
    const StraightEdge edge{1.4, 20.0, 90.0};
    CKyImage image;
    EdgePictures::Render(image, 40, 40, 8, edge, Tones{50, 200});
    const Refined found = Search(image, CKyPoint3D(0, 39, 0), CKyPoint3D(12, 39, 0));
    EXPECT_NEAR(found.edge.x, 1.4, 0.05);
}

TEST(EdgeRefinementTest, DeclinesWhereThereIsNothingToRefine)
{
    CKyImage flat;
    EdgePictures::Render(
        flat, 40, 40, 8, [](double, double) { return false; }, Tones{});
    CKyImage step;
    EdgePictures::Render(step, 40, 40, 8, StraightEdge{20.3, 20, 90}, Tones{});
    CKyImage empty;
    const CKyPoint3D untouched(-7, -7, -7);
    struct Case
    {
        const char* what;
        CKyImage* image;
        CKyPoint3D start;
        CKyPoint3D end;
        CKyPoint3D sample;
    };
    const Case cases[] = {
        {"flat picture", &flat, {5, 20, 0}, {35, 20, 0}, {20, 20, 0}},
        {"no gradient near the sample", &step, {0, 20, 0}, {39, 20, 0}, {5, 20, 0}},
        {"scan without length", &step, {20, 20, 0}, {20, 20, 0}, {20, 20, 0}},
        {"scan not finite", &step, {std::nan(""), 20, 0}, {35, 20, 0}, {20, 20, 0}},
        {"sample not finite", &step, {5, 20, 0}, {35, 20, 0}, {INFINITY, 20, 0}},
        {"picture without pixels", &empty, {5, 20, 0}, {35, 20, 0}, {20, 20, 0}},
    };
    for (const Case& c : cases) {
        CKyPoint3D refined = untouched;
        EXPECT_FALSE(EdgeRefinement::AlongScan(*c.image, c.start, c.end, c.sample, refined)) << c.what;
        EXPECT_EQ(refined, untouched) << c.what;
    }
}

} // namespace
