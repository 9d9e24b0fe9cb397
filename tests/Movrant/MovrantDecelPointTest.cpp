// The deceleration point of circles and arcs, and the total of an arc that
// goes almost round, computed without a controller.

#include "Movrant/Movrant.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// Centre and end are relative to the start point, so an end of 0, 0 means a full circle. Direction
// 0 is counter-clockwise, 1 clockwise.
struct DecelCase
{
    const char* name;
    int multiplier, acceleration, deceleration, start, drive;
    int centreX, centreY, endX, endY, direction, correction;
    int expected;
};

// The call takes eleven ints in a row, so two swapped arguments would still compile.
int Decel(const DecelCase& c)
{
    return CalculateManualDecelPoint(c.multiplier, c.acceleration, c.deceleration, c.start, c.drive, c.centreX, c.centreY,
        c.endX, c.endY, c.direction, c.correction);
}

} // namespace

// Each octant counts radius / sqrt(2) pulses: a circle of radius 1000 has 8 x 707.1, cut to 5656,
// and a quarter circle of radius 10000 has 14142. With equal start and drive speeds there is
// nothing to slow down, so the point is the total. Slowing from 1000 to 100 takes 40 pulses and
// gives 5616; from 2000 it takes 160 and gives 13982.
TEST(MovrantDecelPointTest, WorkedExamples)
{
    // Mirroring the arc in the X axis and reversing its direction must not move the point. The
    // correction moves it by 186 pulses here.
    const DecelCase cases[] = {
        {"no acceleration: the total of a circle of radius 1000", 1, 100, 100, 1000, 1000, 0, 1000, 0, 0, 1, 1, 5656},
        {"circle of radius 1000", 1, 100, 100, 100, 1000, 0, 1000, 0, 0, 1, 1, 5616},
        {"quarter circle counter-clockwise: its total", 1, 100, 100, 2000, 2000, -10000, 0, -10000, 10000, 0, 1, 14142},
        {"quarter circle counter-clockwise", 1, 100, 100, 100, 2000, -10000, 0, -10000, 10000, 0, 1, 13982},
        {"quarter circle clockwise", 1, 100, 100, 100, 2000, -10000, 0, -10000, -10000, 1, 1, 13982},
        {"arc clockwise, corrected", 1, 100, 100, 100, 8000, -86603, -50000, 11878, -32635, 1, 1, 30262},
        {"its mirror image", 1, 100, 100, 100, 8000, -86603, 50000, 11878, 32635, 0, 1, 30262},
        {"arc clockwise, uncorrected", 1, 100, 100, 100, 8000, -86603, -50000, 11878, -32635, 1, 0, 30076},
        {"its mirror image, uncorrected", 1, 100, 100, 100, 8000, -86603, 50000, 11878, 32635, 0, 0, 30076},
        {"the circle step of the program example", 2, 100, 50, 100, 2000, 0, 100000, 0, 0, 1, 1, 565047},
        {"circle of radius 0", 1, 100, 100, 100, 2000, 0, 0, 0, 0, 1, 1, 0},
        {"circle of radius 0, uncorrected", 1, 100, 100, 100, 2000, 0, 0, 0, 0, 1, 0, 0},
        {"multiplier 0: the total", 0, 100, 100, 100, 2000, 0, 1000, 0, 0, 1, 1, 5656},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decel(c), c.expected) << c.name;
}

TEST(MovrantDecelPointTest, ValuesWithoutAResultGiveZeroAndEveryCallEnds)
{
    const DecelCase cases[] = {
        {"deceleration rate 0", 1, 100, 0, 100, 2000, 0, 1000, 0, 0, 1, 1, 0},
        {"acceleration rate 0", 1, 0, 100, 100, 2000, 0, 1000, 0, 0, 1, 1, 0},
        {"deceleration rate 0 on an arc", 1, 100, 0, 100, 8000, -86603, -50000, 11878, -32635, 1, 1, 0},
        {"single octant with deceleration rate 0", 1, 100, 0, 100, 2000, -10000, 0, 100, 500, 0, 1, 0},
        {"speeds past the 32-bit range", INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1, 0, 1000, 0, 0, 1, 1, 0},
        {"an end far off the circle", 1, 1, 1, 1, 8000, -100, 0, 5000000, 5000000, 0, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decel(c), c.expected) << c.name;
    // Extreme coordinates neither overflow nor hang.
    CalculateManualDecelPoint(1, 100, 100, 100, 2000, INT_MIN, INT_MAX, INT_MAX, INT_MIN, 1, 1);
    // The result is not compared: with a negative multiplier, rate and start speed the call has
    // only to return.
    CalculateManualDecelPoint(-5, -100, 100, -100, 2000, 3, -7, 11, 5, 0, 1);
}

TEST(MovrantDecelPointTest, LargeControllerValuesAreComputedWithoutOverflow)
{
    // 255 x 65535 squared is far past 32 bits.
    const int point = CalculateManualDecelPoint(255, 65535, 65535, 1, 65535, 0, 8388607, 0, 0, 1, 1);
    // Equal speeds make this the full length, about 47.45 million pulses, which bounds the point
    // above.
    const int total = CalculateManualDecelPoint(255, 65535, 65535, 65535, 65535, 0, 8388607, 0, 0, 1, 1);
    EXPECT_EQ(total, static_cast<int>(8.0 * (8388607 / std::sqrt(2.0))));
    EXPECT_GT(point, 0);
    EXPECT_LT(point, total);
}

// Start and end share an octant and the arc goes the long way round: seven whole octants and two
// parts. Counter-clockwise the parts are 707.1068 - 342 = 365.1068 and 174, and 7 x 707.1068 +
// 365.1068 + 174 = 5488.85 is cut to 5488.
TEST(MovrantDecelPointTest, ShortArcTotalWritesItsParts)
{
    const double h = 1000 / std::sqrt(2.0);
    // No real total or part is -1, so a value that was not written shows up.
    int total = -1;
    double startPart = -1;
    double endPart = -1;
    int count = 7;
    EXPECT_EQ(CalTotShortPulse(0, 0, 940, 342, 985, 174, h, 0, &total, &startPart, &endPart, &count), 5488);
    EXPECT_EQ(total, 5488);
    EXPECT_NEAR(startPart, 365.1068, 1e-4);
    EXPECT_NEAR(endPart, 174, 1e-9);
    // Clockwise the start part runs down to the axis, 342, and the end part is 707.1068 - 500 =
    // 207.1068.
    EXPECT_EQ(CalTotShortPulse(1, 0, 940, 342, 866, 500, h, 0, &total, &startPart, &endPart, &count), 5498);
    EXPECT_NEAR(startPart, 342, 1e-9);
    EXPECT_NEAR(endPart, 207.1068, 1e-4);
    EXPECT_EQ(total, 5498);
    // Only the low byte of the direction counts: 0x100 is counter-clockwise.
    EXPECT_EQ(CalTotShortPulse(0x100, 0, 940, 342, 985, 174, h, 0, &total, &startPart, &endPart, &count), 5488);
    // Octants that do not exist have no parts.
    EXPECT_EQ(CalTotShortPulse(0, 9, 940, 342, 985, 174, h, 0, &total, &startPart, &endPart, &count), static_cast<int>(7 * h));
    EXPECT_EQ(startPart, 0);
}
