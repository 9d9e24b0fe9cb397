// The Hough-line calibration tool on rendered graduations of known pitch,
// laid level and turned, and its band handling through real events.

#include "Engine/Input/EngineInputCalibrationObjectLineHough.h"
#include "tests/Engine/Input/CalibrationTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using CalibrationTest::Graduations;
using CalibrationTest::kRadians;
using CalibrationTest::Owner;
using Tool = CEngineInputCalibrationObjectLineHough;

constexpr int kWidth = 480;
constexpr int kHeight = 360;

CKyPoint3D Turned(double x, double y, double degrees, int height)
{
    const double cx = kWidth / 2.0, cy = height / 2.0;
    const double c = std::cos(degrees * kRadians), s = std::sin(degrees * kRadians);
    return CKyPoint3D(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c, 0);
}

// The dialog's band across the middle of a picture of the height, turned about
// the picture's centre.
void PlaceBand(Tool& tool, double degrees, double halfLength = kWidth / 3.0, int height = kHeight)
{
    const double cx = kWidth / 2.0, cy = height / 2.0;
    CKyPoint3D corners[4] = {Turned(cx - halfLength, cy - 30, degrees, height),
                             Turned(cx + halfLength, cy - 30, degrees, height),
                             Turned(cx + halfLength, cy + 30, degrees, height),
                             Turned(cx - halfLength, cy + 30, degrees, height)};
    for (int i = 0; i < 4; ++i)
        tool.SetPoint(i, corners[i]);
}

template <class Inside> void Render(CKyImage& image, Inside inside, int height = kHeight)
{
    EdgePictures::Render(image, kWidth, height, 8, inside, EdgePictures::Tones{50, 200});
}

double Detect(Tool& tool, CKyImage& image)
{
    Owner owner(tool, &image);
    const int before = owner.Ends();
    tool.RunTransfer();
    EXPECT_TRUE(owner.WaitForEnds(before + 1));
    EXPECT_TRUE(owner.AllOnThisThread());
    return tool.GetAvgDist();
}

struct PitchCase
{
    double pitch;
    double degrees;
};

TEST(EngineInputCalibrationHoughLineTest, MeasuresThePitchOfGraduationsLevelAndTurned)
{
    // Only the band's length matters here: the pictures are just high enough
    // for the band turned by 10 degrees (57 px either side of the middle).
    constexpr int kBandHeight = 150;
    const PitchCase cases[] = {{25, 0}, {25.4, 0}, {31.3, 0}, {40, 0}, {25, 10}, {25.4, 10}, {31.3, 10}, {40, 10}};
    for (const PitchCase& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + " at " + std::to_string(c.degrees));
        CKyImage image;
        Render(image, Graduations{kWidth / 2.0 + 3.3, kBandHeight / 2.0, c.degrees, c.pitch}, kBandHeight);
        Tool tool;
        PlaceBand(tool, c.degrees, kWidth / 3.0, kBandHeight);
        const double spacing = Detect(tool, image);
        EXPECT_NEAR(spacing, c.pitch, 0.1);
        // The comb: the line nearest corner 0, then a tooth every spacing
        // towards the far end, parallel to it.
        const auto& lines = tool.GetResultLines();
        ASSERT_GE(lines.size(), 3u);
        const CKyPoint3D corner0 = tool.GetPoints()->GetAt(0);
        auto midOf = [](const HoughLineItem& l) {
            return CKyPoint3D((l.first.x + l.second.x) / 2, (l.first.y + l.second.y) / 2, 0);
        };
        EXPECT_LT(std::hypot(midOf(lines[0]).x - corner0.x, midOf(lines[0]).y - corner0.y), c.pitch + 30);
        for (std::size_t k = 1; k < lines.size(); ++k) {
            const CKyPoint3D a = midOf(lines[0]), b = midOf(lines[k]);
            EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), double(k) * spacing, 1e-6);
            EXPECT_NEAR(lines[k].first.x - lines[0].first.x, lines[k].second.x - lines[0].second.x, 1e-6);
        }
        // The comb reaches the last detected line: the band holds about
        // (length / pitch) gaps.
        EXPECT_NEAR(double(lines.size() - 1), std::floor(2 * kWidth / 3.0 / c.pitch), 1.0);
    }
}

} // namespace

namespace {

// Lines 2 px wide with the normal at the angle (degrees), through the points
// at the offsets (along the normal) from (x0, y0). The normal is worked out
// once, as for the graduations.
struct LineSet
{
    LineSet(double x0, double y0, double degrees, std::vector<double> offsets)
        : x0(x0), y0(y0), nx(std::cos(degrees * kRadians)), ny(std::sin(degrees * kRadians)),
          offsets(std::move(offsets))
    {
    }
    bool operator()(double x, double y) const
    {
        const double t = (x - x0) * nx + (y - y0) * ny;
        for (double o : offsets)
            if (std::abs(t - o) <= 1.0)
                return true;
        return false;
    }

    double x0, y0, nx, ny;
    std::vector<double> offsets;
};

std::vector<double> Steps(int count, double pitch, double from)
{
    std::vector<double> offsets;
    for (int i = 0; i < count; ++i)
        offsets.push_back(from + i * pitch);
    return offsets;
}

struct FamilyCase
{
    const char* name;
    std::vector<LineSet> sets;
    double bandDegrees;
    double spacing; // 0: "Detected none"
};

TEST(EngineInputCalibrationHoughLineTest, KeepsOnlyFamiliesOfParallelLinesAcrossTheBand)
{
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    const FamilyCase cases[] = {
        {"two lines are no family", {{cx, cy, 0, {-15, 15}}}, 0, 0},
        {"lines along the band", {{cx, cy, 90, Steps(4, 12, -18)}}, 0, 0},
        // A band standing upright over nearly level lines: the 5 degree and
        // the 175 degree lines are two families (no wrap-around), each kept.
        {"lines at 5 and 175 degrees", {{cx, cy, 95, Steps(4, 30, -120)}, {cx, cy, 85, Steps(4, 30, 0)}}, 90, 30},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CKyImage image;
        Render(image, [&](double x, double y) {
            for (const LineSet& s : c.sets)
                if (s(x, y))
                    return true;
            return false;
        });
        Tool tool;
        PlaceBand(tool, c.bandDegrees, 150);
        const double spacing = Detect(tool, image);
        if (c.spacing == 0) {
            EXPECT_EQ(spacing, 0.0);
            EXPECT_TRUE(tool.GetResultLines().empty());
        } else {
            EXPECT_NEAR(spacing, c.spacing, 0.5);
        }
    }
}

HoughLineItem Item(double x0, double y0, double x1, double y1)
{
    HoughLineItem item;
    item.first = CKyPoint3D(x0, y0, 0);
    item.second = CKyPoint3D(x1, y1, 0);
    return item;
}

TEST(EngineInputCalibrationHoughLineTest, EveryLineOfAFamilyIsCheckedTheLastOneToo)
{
    struct Case
    {
        const char* name;
        HoughLineItem last;
        bool holds;
    };
    // Three upright lines 30 px apart, then a fourth that differs as named.
    const Case cases[] = {
        {"a fourth like the others", Item(100, 0, 100, 60), true},
        {"a long fourth", Item(100, 0, 100, 101), false},
        {"a fourth crossing the first", Item(0, 0, 10, 60), false},
        {"a fourth crossing the third", Item(75, 0, 55, 60), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<HoughLineItem> group{Item(10, 0, 10, 60), Item(40, 0, 40, 60), Item(70, 0, 70, 60), c.last};
        EXPECT_EQ(Tool::GroupHolds(group), c.holds);
        // The same lines in any order give the same answer.
        const std::vector<HoughLineItem> reversed(group.rbegin(), group.rend());
        EXPECT_EQ(Tool::GroupHolds(reversed), c.holds);
    }
}

TEST(EngineInputCalibrationHoughLineTest, TheTextReadsDetectedNoneWithoutASpacing)
{
    EngineApplicationManager()->SetDecimalPoint(3);
    EXPECT_EQ(CalibrationDetection::PixelText(0.0), L"Detected none");
    EXPECT_EQ(CalibrationDetection::PixelText(25.4), L"25.400 px");
    EngineApplicationManager()->SetDecimalPoint(0);
    EXPECT_EQ(CalibrationDetection::PixelText(25.4), L"25 px");
}

// --- the band through real events ---------------------------------------------

struct BandView
{
    BandView() : view(kWidth, kHeight)
    {
        view.input.SelectInputObject(&tool);
        PlaceBand(tool, 0, 100);
    }
    ~BandView() { view.input.UnSelectInputObject(); }

    CKyPoint3D Corner(int i) { return tool.GetPoints()->GetAt(i); }

    InputTest::HostView view;
    Tool tool;
};

double Length(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

TEST(EngineInputCalibrationHoughLineTest, TheHandleTurnsTheBandAndKeepsItsWidthAndItsLeastHalfDiagonal)
{
    struct Pull
    {
        double x, y;
        double halfDiagonal;
    };
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    const Pull pulls[] = {{cx + 120, cy + 80, std::hypot(120, 80)}, {cx + 20, cy + 10, 70}, {cx - 40, cy + 90, std::hypot(40, 90)}};
    for (const Pull& pull : pulls) {
        BandView b;
        CKyImage image;
        Render(image, Graduations{cx, cy, 0, 30});
        Owner owner(b.tool, &image);
        const CKyPoint3D handle = b.Corner(2);
        b.view.Press(handle.x, handle.y);
        EXPECT_EQ(b.tool.GetPressedPart(), Tool::kPartHandle);
        b.view.MoveTo(pull.x, pull.y);
        const CKyPoint3D c0 = b.Corner(0), c1 = b.Corner(1), c2 = b.Corner(2), c3 = b.Corner(3);
        EXPECT_NEAR(Length(CKyPoint3D(cx, cy, 0), c2), pull.halfDiagonal, 0.75);
        const double theta = std::atan2(pull.y - cy, pull.x - cx);
        EXPECT_NEAR(std::atan2(c2.y - cy, c2.x - cx), theta, 0.02);
        EXPECT_NEAR(Length(c3, c0), 60.0, 1e-6);
        EXPECT_NEAR(Length(c1, c2), 60.0, 1e-6);
        EXPECT_NEAR(Length(c0, c1), Length(c2, c3), 1e-6);
        EXPECT_NEAR((c1.x - c0.x) * (c3.x - c0.x) + (c1.y - c0.y) * (c3.y - c0.y), 0.0, 1e-6);
        b.view.Release(pull.x, pull.y);
        EXPECT_TRUE(owner.WaitForEnds(1));
    }
}

TEST(EngineInputCalibrationHoughLineTest, PressMoveAndReleaseSendTheirCodesAndAMovedBandForgetsItsSpacing)
{
    BandView b;
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    CKyImage image;
    Render(image, Graduations{cx + 3, cy, 0, 30});
    Owner owner(b.tool, &image);

    // A release without a hit starts nothing but still tells code 0.
    b.view.Press(cx, cy);
    b.view.Release(cx, cy);
    EXPECT_EQ(owner.Codes(), (std::vector<int>{2, 0}));

    // Dragging the outline moves all four corners; the release detects.
    const CKyPoint3D top = b.Corner(0);
    b.view.Press(top.x + 50, top.y);
    EXPECT_EQ(b.tool.GetPressedPart(), Tool::kPartOutline);
    b.view.MoveTo(top.x + 52, top.y + 1);
    EXPECT_NEAR(b.Corner(0).x, top.x + 2, 1e-9);
    EXPECT_NEAR(b.Corner(2).y, cy + 31, 1e-9);
    b.view.Release(top.x + 52, top.y + 1);
    EXPECT_TRUE(b.tool.IsRunning());
    // Presses while running are ignored.
    b.view.Press(top.x + 52, top.y + 1);
    ASSERT_TRUE(owner.WaitForEnds(1));
    EXPECT_EQ(CalibrationTest::WithoutTicks(owner.Codes()), (std::vector<int>{2, 0, 2, 2, 3, 0, 4}));
    EXPECT_NEAR(b.tool.GetAvgDist(), 30.0, 0.1);
    EXPECT_FALSE(b.tool.GetResultLines().empty());

    // The comb shows in deep pink once detected, and goes with the first move.
    const QImage shown = b.view.Render();
    const HoughLineItem& first = b.tool.GetResultLines()[0];
    const QPoint at = b.view.ClientPoint((first.first.x + first.second.x) / 2, (first.first.y + first.second.y) / 2);
    EXPECT_GT(qRed(shown.pixel(at)), 200);
    EXPECT_LT(qGreen(shown.pixel(at)), 100);
    b.view.Press(top.x + 52, top.y + 1);
    b.view.MoveTo(top.x + 60, top.y + 1);
    EXPECT_EQ(b.tool.GetAvgDist(), 0.0);
    const QImage moved = b.view.Render();
    EXPECT_LT(qRed(moved.pixel(at)), 200);
    b.view.Release(top.x + 60, top.y + 1);
    EXPECT_TRUE(owner.WaitForEnds(2));
    EXPECT_TRUE(owner.AllOnThisThread());
}

TEST(EngineInputCalibrationHoughLineTest, AnEmptyPictureOrAShortBandEndsAtOnceWithoutAResult)
{
    Tool tool;
    PlaceBand(tool, 0);
    Owner owner(tool);
    tool.RunTransfer();
    ASSERT_TRUE(owner.WaitForEnds(1));
    EXPECT_EQ(tool.GetAvgDist(), 0.0);
    EXPECT_EQ(tool.GetHeight(), 60.0);
    EXPECT_EQ(static_cast<CEngineInputObjectBase&>(tool).GetHeight(), 0.0);
    std::unique_ptr<CEngineDrawObjectBase> fresh(tool.AllocateObject(1));
    EXPECT_EQ(fresh->GetType(), 302);
}

} // namespace
