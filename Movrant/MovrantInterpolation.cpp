// Circular and arc program instructions over two or three steps, and the
// point at which such a move starts to decelerate.

#include "Movrant/ProgramMemory.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace Movrant {
namespace {

// A step of both axes counts this much more path than a step of the major
// axis alone; and a whole octant of radius R has R times this of minor travel.
constexpr double kDiagonalExtra = 0.41421356;
// The same share appears as R - R / sqrt(2): for R = 1000 the minor axis moves about 292.9 while
// the major axis makes about 707.1 pulses.
constexpr double kOctantMinorShare = 0.29289322;
constexpr int kOctantCount = 8;
// Deceleration never spans more than the circle: a walk back further than
// this has lost its way (a point off the circle, a rate of 0).
constexpr int kMaxWalkBack = 2 * kOctantCount;
constexpr int kMaxRadius = 8388607;
constexpr int kMin24 = -8388608;
constexpr int kMax24 = 8388607;

// All 24 data bits set, for the one record of a circular instruction that carries no value.
constexpr uint32_t kEmptyData = 0xFFFFFF;

// Speed parameter registers of the X axis.
constexpr uint16_t kSpeedMultiplier = 0x044E;
// Only bit kDecValueBit of this word is used here: it decides whether the deceleration rate has a
// register of its own or equals the acceleration rate.
constexpr uint16_t kSettings = 0x03E8;
constexpr int kDecValueBit = 4;
constexpr uint16_t kAccelerationRate = 0x044F;
constexpr uint16_t kDecelerationRate = 0x0450;
constexpr uint16_t kStartSpeed = 0x0451; // drive speed n at kStartSpeed + n
constexpr int64_t kRateScale = 125;

// Not a number gives 0; anything else is cut toward zero into the int range.
int TruncToInt(double value)
{
    // This test has to come first: every ordered comparison with a NaN is false, so it would
    // otherwise fall through to the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // Both int limits are exact in a double, so these comparisons keep the cast below inside its
    // defined range, infinities included.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// The octant of a point relative to the centre, decided on whole numbers.
int Octant(int64_t x, int64_t y)
{
    const int64_t ax = std::llabs(x);
    const int64_t ay = std::llabs(y);
    // Octants are numbered counterclockwise from the positive X axis, and each boundary belongs to
    // the octant that begins there: (10, 0) is 0, (10, 10) is 1, (0, 10) is 2 and (-10, 10) is 3.
    // Changing one comparison between strict and non-strict would leave a boundary point without
    // an octant or move it into its neighbour.
    if (x > 0 && y >= 0 && ax > ay) return 0;
    if (x > 0 && y > 0 && ax <= ay) return 1;
    if (x <= 0 && y > 0 && ax < ay) return 2;
    if (x < 0 && y > 0 && ax >= ay) return 3;
    if (x < 0 && y <= 0 && ax > ay) return 4;
    if (x < 0 && y < 0 && ax <= ay) return 5;
    if (x >= 0 && y < 0 && ax < ay) return 6;
    if (x > 0 && y < 0 && ax >= ay) return 7;
    return 0; // the centre itself
}

// Next to the X axis the circle runs mostly along Y, so Y makes a pulse at each step there; in the
// other four octants X does.
bool MajorAxisIsY(int octant) { return octant == 0 || octant == 3 || octant == 4 || octant == 7; }

// Major-axis pulses from the start to where the motion leaves its octant
// (start part), and from where it enters the end octant to the end (end part).
void OctantParts(bool clockwise, int startOctant, int endOctant, double sx, double sy, double ex, double ey, double h,
    double& startPart, double& endPart)
{
    // An octant outside 0 to 7 would index past the tables below, so both parts become 0 instead.
    // Exported callers can pass such a value directly.
    const bool known = startOctant >= 0 && startOctant < kOctantCount && endOctant >= 0 && endOctant < kOctantCount;
    if (!known) {
        startPart = endPart = 0;
        return;
    }
    // Each entry is the distance on the octant's major axis to its boundary, an axis or the
    // diagonal where both coordinates measure h. For R = 1000 and a start at (800, 600) in octant
    // 0, counterclockwise motion leaves at y = h, so the part is 707.1 - 600 = 107.1; clockwise
    // motion leaves at y = 0, so it is 600. The sign is dropped afterwards.
    if (!clockwise) {
        const double starts[] = {h - sy, sx, h + sx, sy, h + sy, sx, h - sx, sy};
        const double ends[] = {ey, ex - h, ex, ey - h, ey, ex + h, ex, ey + h};
        startPart = std::fabs(starts[startOctant]);
        endPart = std::fabs(ends[endOctant]);
    } else {
        const double starts[] = {sy, h - sx, sx, h - sy, sy, h + sx, sx, h + sy};
        const double ends[] = {ey - h, ex, ex + h, ey, ey + h, ex, ex - h, ey};
        startPart = std::fabs(starts[startOctant]);
        endPart = std::fabs(ends[endOctant]);
    }
}

// Whether the end lies ahead of the start (or level with it) on the major
// axis of their common octant, in the direction of motion.
bool EndAhead(bool clockwise, int octant, int64_t sx, int64_t sy, int64_t ex, int64_t ey)
{
    // Counterclockwise motion raises y on the right side, lowers x at the top, lowers y on the
    // left and raises x at the bottom; clockwise motion reverses each. Octants 5 and 6 take the
    // default branch.
    switch (octant) {
    case 0:
    case 7: return clockwise ? ey <= sy : ey >= sy;
    case 1:
    case 2: return clockwise ? ex >= sx : ex <= sx;
    case 3:
    case 4: return clockwise ? ey >= sy : ey <= sy;
    default: return clockwise ? ex <= sx : ex >= sx;
    }
}

// Products of the speed scaling, refused beyond the 32-bit range in which
// the computation is defined.
bool Scaled(int64_t a, int64_t b, int64_t& product)
{
    // The builtin returns true on a 64-bit overflow, so the range is tested only on a true
    // product. Keeping factors within 32 bits also means that later squares such as V * V, and the
    // product A * D, fit in 64 bits.
    return !__builtin_mul_overflow(a, b, &product) && product <= INT_MAX && product >= INT_MIN;
}

// Raw register values before scaling; CalculateManualDecelPoint applies the multiplier and the
// rate scale. The deceleration field is always filled, if need be with the acceleration rate.
struct SpeedParameters
{
    int multiplier = 0;
    int acceleration = 0;
    int deceleration = 0;
    int start = 0;
    int drive = 0;
};

// The value is taken from the reply even when the read failed, so callers must test the result
// before they use it.
int ReadWord(int port, char slave, uint16_t reg, int& value)
{
    const int result = ReadRegisters(port, slave, kReadHoldingRegisters, reg, 1);
    value = ReplyRegister();
    return result;
}

// The X axis's speed parameters; a failed read stops the writer before the
// program is touched.
int ReadSpeedParameters(int port, char slave, int speed, SpeedParameters& p)
{
    int multiplier = 0;
    int settings = 0;
    int result = ReadWord(port, slave, kSpeedMultiplier, multiplier);
    if (Failed(result))
        return result;
    // Only the low byte counts: a word of 0x0102 gives a multiplier of 2.
    p.multiplier = multiplier & 0xFF;
    if (Failed(result = ReadWord(port, slave, kSettings, settings)))
        return result;
    if (Failed(result = ReadWord(port, slave, kAccelerationRate, p.acceleration)))
        return result;
    // Deceleration starts out equal to acceleration and is replaced only if the settings bit is 1,
    // so its register is not read at all otherwise.
    p.deceleration = p.acceleration;
    if (Bit(static_cast<uint16_t>(settings), kDecValueBit) == 1 && Failed(result = ReadWord(port, slave, kDecelerationRate, p.deceleration)))
        return result;
    if (Failed(result = ReadWord(port, slave, kStartSpeed, p.start)))
        return result;
    // The speed number must already be checked: 1 to 4 select registers 0x0452 to 0x0455, while 0
    // would read the start speed again.
    return ReadWord(port, slave, static_cast<uint16_t>(kStartSpeed + speed), p.drive);
}

// Packs the choices into the low six bits above kContinuationCode: speed in bits 0 and 1, option
// in bits 2 and 3, then the two flags. With bit5 1, bit4 0, option 2 and speed 3 it adds 32 + 0 +
// 8 + 2 = 42. Nothing is masked, so a value out of range would spill into its neighbour's bits.
uint8_t FirstCode(int bit5, int bit4, int option, int speed)
{
    const unsigned code = kContinuationCode + static_cast<unsigned>(bit5) * 32 + static_cast<unsigned>(bit4) * 16
        + static_cast<unsigned>(option) * 4 + static_cast<unsigned>(speed - 1);
    return static_cast<uint8_t>(code);
}

bool IsFlag(int value) { return InRange(value, 0, 1); }
bool IsSpeedNumber(int value) { return InRange(value, 1, 4); }
bool IsOption(int value) { return InRange(value, 0, 3); }
bool Is24(int value) { return InRange(value, kMin24, kMax24); }

// A leaf writes step n plus an offset of an instruction that starts at n.
bool Fits(int step, int offset) { return IsStep(step) && IsStep(step + offset); }

// Common path of the single-record functions. It checks the steps but neither the slave nor the
// data; the functions that write a whole instruction check those beforehand.
int WriteAt(int port, int slave, Area area, int step, int offset, uint8_t code, uint32_t data)
{
    if (!Fits(step, offset))
        return MOVRANT_ERR_RANGE;
    return WriteStep(port, static_cast<char>(slave), area, step + offset, code, data);
}

// The low 24 bits of the deceleration point in the X area, its top byte at
// the head of the Y record's data.
uint32_t DecelLow(int decel) { return static_cast<uint32_t>(decel) & 0xFFFFFF; }
// A point of 0x12345678 is split into 0x345678 for the X area and 0x120000 for the Y area. The
// unsigned cast makes the shift fill with zeros, so a negative point is split by its bit pattern
// too.
uint32_t DecelHigh(int decel) { return (static_cast<uint32_t>(decel) >> 24) << 16; }

// Writes the records in order and stops at the first that fails: half an
// instruction is no success.
template <typename... Writes>
int WriteInstruction(Writes... writes)
{
    // Starting from success lets the first write run. The comma fold goes strictly left to right,
    // and once a result has failed the remaining callables are skipped; records already written
    // are not undone.
    int result = MOVRANT_OK;
    ((result = Failed(result) ? result : writes()), ...);
    return DispatchResult(result);
}

} // namespace
} // namespace Movrant

using namespace Movrant;

extern "C" {

// Adds whole octants of h pulses each to the start and end parts, then cuts the sum to an int: two
// octants with h = 707.1 and parts of 600 and 100 give 2114. Only the low byte of direction
// counts, 0 being counterclockwise. Each pointer may be null; count is an input that is never
// written, and a null count means no whole octants.
MOVRANT_API int CalTotShortPulse(int direction, int startOctant, double sx, double sy, double ex, double ey, double h,
    int endOctant, int* total, double* startPart, double* endPart, int* count)
{
    const bool clockwise = (direction & 0xFF) != 0;
    double ps = 0;
    double pe = 0;
    OctantParts(clockwise, startOctant, endOctant, sx, sy, ex, ey, h, ps, pe);
    const int octants = count ? *count : 0;
    const int sum = TruncToInt(octants * h + ps + pe);
    if (startPart)
        *startPart = ps;
    if (endPart)
        *endPart = pe;
    if (total)
        *total = sum;
    return sum;
}

// Returns the major-axis pulse count, measured from the start of the move, at which deceleration
// begins. The start is the origin, so centre and end are relative to it. It finds the total path,
// lowers the top speed if the path is short, and then works back from the end. A result of 0 is
// also how out-of-range or unusable input is reported, so callers cannot tell the two apart.
MOVRANT_API int CalculateManualDecelPoint(int multiplier, int accelerationRate, int decelerationRate, int startSpeed,
    int driveSpeed, int centreX, int centreY, int endX, int endY, int direction, int correction)
{
    // 1. Speeds scaled by the multiplier.
    int64_t A = 0, D = 0, S = 0, V = 0;
    // Any product outside the 32-bit range ends the computation with 0 before a speed is squared.
    if (!Scaled(int64_t{multiplier} * kRateScale, accelerationRate, A) || !Scaled(int64_t{multiplier} * kRateScale, decelerationRate, D)
        || !Scaled(multiplier, startSpeed, S) || !Scaled(multiplier, driveSpeed, V))
        return 0;
    const bool clockwise = (direction & 0xFF) != 0;

    // 2. Points relative to the centre, their octants, the radius.
    const int64_t sx = -int64_t{centreX};
    const int64_t sy = -int64_t{centreY};
    const int64_t ex = int64_t{endX} - centreX;
    const int64_t ey = int64_t{endY} - centreY;
    const int os = Octant(sx, sy);
    const int oe = Octant(ex, ey);
    // The radius comes from the start point alone; the end is taken to lie on the same circle.
    // With R = 1000, h is about 707.1, the major-axis pulses of a whole octant, and k about 292.9.
    const double R = std::sqrt(static_cast<double>(sx) * static_cast<double>(sx) + static_cast<double>(sy) * static_cast<double>(sy));
    const double h = R / std::sqrt(2.0);
    const double k = R * kOctantMinorShare;

    // 3. Start and end parts; how the motion enters the end octant.
    double ps = 0;
    double pe = 0;
    OctantParts(clockwise, os, oe, static_cast<double>(sx), static_cast<double>(sy), static_cast<double>(ex), static_cast<double>(ey), h, ps, pe);
    // True if the end octant is entered at a coordinate axis, false if at a 45 degree diagonal.
    // Counterclockwise motion enters even octants at an axis, clockwise motion odd ones. This
    // selects the formula for minor-axis travel in the later steps.
    const bool axisEntered = clockwise ? (oe % 2 == 1) : (oe % 2 == 0);

    // 4. Total pulse count.
    int T = 0;
    bool singleOctant = false;
    // An end equal to the start means a full circle of eight octants. It must be tested first,
    // because EndAhead accepts level points and would give a length of 0.
    if (endX == 0 && endY == 0) {
        T = TruncToInt(8.0 * h);
    } else if (os == oe && EndAhead(clockwise, os, sx, sy, ex, ey)) {
        singleOctant = true;
        T = TruncToInt(static_cast<double>(MajorAxisIsY(os) ? std::llabs(ey - sy) : std::llabs(ex - sx)));
    } else if (os == oe) {
        // The end lies behind the start in the same octant, so the motion goes nearly all the way
        // round: the rest of this octant, seven whole ones, and the part up to the end.
        int almostRound = kOctantCount - 1;
        CalTotShortPulse(direction, os, static_cast<double>(sx), static_cast<double>(sy), static_cast<double>(ex),
            static_cast<double>(ey), h, oe, &T, &ps, &pe, &almostRound);
    } else {
        int between = 0;
        // Counts the octants strictly between start and end, with wraparound: counterclockwise
        // from 6 to 1 gives 1 - 6 + 7 = 2, namely 7 and 0.
        if (!clockwise)
            between = os < oe ? oe - os - 1 : oe - os + 7;
        else
            between = os > oe ? os - oe - 1 : os - oe + 7;
        T = TruncToInt(between * h + pe + ps);
    }

    // 5. No acceleration at all.
    if (V == S)
        return T;
    // Both rates become divisors below.
    if (A == 0 || D == 0)
        return 0;

    // 6. A path too short for the drive speed lowers the top speed.
    const double Td = T;
    const int64_t dv = V * V - S * S;
    // If the two ramps together take half the path or more, the top speed drops until they take
    // about half. With A = D = 50000, S = 1000, V = 30000 and Td = 5656, each ramp needs 8990
    // pulses; q is 141400000, the root about 11933.1, and V becomes 11933 for a multiplier of 1.
    // Each ramp then takes about 1414 pulses.
    if (2.0 * (static_cast<double>(dv / (2 * A)) + static_cast<double>(dv / (2 * D))) >= Td) {
        const double q = Td / static_cast<double>(A + D) * static_cast<double>(A * D);
        // Converting a double beyond the 64-bit range is undefined, so q must stay below a limit
        // just under 2^63. A sum A + D of 0 yields an infinity or a NaN and is caught here as
        // well.
        if (!std::isfinite(q) || std::fabs(q) >= 9.0e18)
            return 0;
        int64_t square = 0;
        if (__builtin_add_overflow(S * S, static_cast<int64_t>(q), &square) || square < 0)
            return 0;
        const double root = std::sqrt(static_cast<double>(square));
        // Rounds the speed down to a multiple of the multiplier: 11933 with a multiplier of 10
        // gives 11930. The divisor is not 0 here, since a multiplier of 0 makes V and S both 0 and
        // has already returned.
        V = multiplier * (static_cast<int64_t>(root) / multiplier);
    }

    // 7 and 8. Deceleration length, and the corrected length where the
    // deceleration reaches back over whole octants.
    double Ld = 0;
    double Lc = 0;
    bool insideEndOctant = true;
    if (singleOctant) {
        // Integer division, so a move within one octant has a whole number of deceleration pulses,
        // while the other branch keeps the fraction. It then always goes on to step 9.
        Ld = static_cast<double>((V * V - S * S) / (2 * D));
    } else {
        Ld = static_cast<double>(V * V - S * S) / static_cast<double>(2 * D);
        // Minor-axis travel over the end part. Entered at an axis with R = 1000 and pe = 600, it
        // is 1000 - 800 = 200.
        const double x = axisEntered ? R - std::sqrt(R * R - pe * pe) : std::sqrt(R * R - (h - pe) * (h - pe)) - h;
        const double Sd = static_cast<double>(S);
        const double Dd = static_cast<double>(D);
        const double Vd = static_cast<double>(V);
        // Works back from the start speed at the end point to the speed at the entry of the end
        // octant, using v^2 = S^2 + 2 * D * path. In the example above the path is 600 + 0.414 *
        // 200, about 682.8. If this speed reaches V, the whole deceleration fits in the end
        // octant.
        const double ve = std::sqrt(Sd * Sd + 2 * Dd * (pe + kDiagonalExtra * x));
        // Written as a negation so that a ve that is not a number comes here too; the loop below
        // then ends at once.
        if (!(ve >= Vd)) {
            insideEndOctant = false;
            // Path of one whole octant with its diagonal steps weighted: about 828.4 for R = 1000.
            const double Lo = h + kDiagonalExtra * k;
            double v = std::sqrt(ve * ve + 2 * Dd * Lo);
            // Deceleration pulses left over before the end octant. The loop takes h off for each
            // further whole octant that it covers, and c counts these.
            double w = Ld - pe;
            int c = 0;
            // With R = 1000, pe = h and Ld = 2000, the end octant and the one before it cover a
            // path of about 1657, which is not enough, so c becomes 1; one more gives about 2485
            // and the loop ends with w = 2000 - 707.1 - 707.1, about 585.8.
            while (v < Vd) {
                if (++c > kMaxWalkBack)
                    return 0;
                v = std::sqrt(v * v + 2 * Dd * Lo);
                w -= h;
            }
            const double m = axisEntered ? R - std::sqrt(R * R - w * w) : std::sqrt(R * R - (h - w) * (h - w)) - h;
            // Only the partly covered stretch w is converted from path length to major-axis
            // pulses; the whole octants and the end part are added as pulse counts.
            Lc = w / (1 + kDiagonalExtra * m / w) + c * h + pe;
        }
    }

    // 9. Deceleration within the end octant.
    if (insideEndOctant) {
        // For a diagonal entry, u is the major-axis coordinate at which deceleration begins and h
        // - pe the one at the end; for an axis entry these are pe - Ld and pe. Their two minor
        // coordinates give m. With R = 1000, pe = 600, Ld = 300 and an axis entry, m is about
        // 153.9 and Lc about 247.4.
        const double u = h + Ld - pe;
        const double m = axisEntered ? std::sqrt(R * R - (pe - Ld) * (pe - Ld)) - std::sqrt(R * R - pe * pe)
                                     : std::sqrt(R * R - (h - pe) * (h - pe)) - std::sqrt(R * R - u * u);
        Lc = Ld / (1 + kDiagonalExtra * m / Ld);
    }

    // 10. The point: total less the deceleration length.
    const double L = correction != 0 ? Lc : Ld;
    // In the example of step 6 without correction this is 5656 - 1413.96, cut to 4242. A length
    // that is not a number ends as 0 in TruncToInt.
    return TruncToInt(Td - L);
}

// Circular interpolation over steps n and n+1.
MOVRANT_API int kelmot_PgmCID_1(int port, int slave, int step, int radius, int bit4, int speed, int option, int bit5)
{
    // Callable on its own, with only the step checked: radius and the code fields must already be
    // in range.
    return WriteAt(port, slave, Area::X, step, 0, FirstCode(bit5, bit4, option, speed), static_cast<uint32_t>(radius));
}

// The unnamed parameters are accepted and ignored; only the deceleration point reaches the record.
MOVRANT_API int kelmot_PgmCID_2(int port, int slave, int step, int, int, int, int, int, int decel)
{
    return WriteAt(port, slave, Area::X, step, 1, kContinuationCode, DecelLow(decel));
}

// The Y record of the first step holds just the marker of a circular instruction.
MOVRANT_API int kelmot_PgmCID_3(int port, int slave, int step)
{
    return WriteAt(port, slave, Area::Y, step, 0, kCircularFirst, kEmptyData);
}

// Completes the deceleration point begun by kelmot_PgmCID_2, so both must be given the same decel.
MOVRANT_API int kelmot_PgmCID_4(int port, int slave, int step, int, int, int, int, int, int decel)
{
    return WriteAt(port, slave, Area::Y, step, 1, kCircularSecond, DecelHigh(decel));
}

// Checks its arguments, reads the speeds, computes the deceleration point, checks both areas and
// only then writes: the two X records first, then the two Y records. A failure before the writes
// leaves the program as it was; one during them leaves the earlier records in place.
MOVRANT_API int kelmot_PgmCID(int port, int slave, int step, int radius, int bit4, int speed, int option, int bit5)
{
    // The instruction's second step must lie within the program too.
    if (!Fits(step, 1) || !InRange(radius, 0, kMaxRadius) || !IsFlag(bit4) || !IsSpeedNumber(speed) || !IsOption(option) || !IsFlag(bit5))
        return MOVRANT_ERR_RANGE;
    const char slaveByte = static_cast<char>(slave);
    if (!IsSlave(slaveByte))
        return MOVRANT_ERR_SLAVE;
    SpeedParameters p;
    int result = ReadSpeedParameters(port, slaveByte, speed, p);
    if (Failed(result))
        return DispatchResult(result);
    // The centre is at (0, radius) and the end equals the start, so this is a full clockwise
    // circle; a radius of 1000 gives a total of 5656 pulses. bit4 does double duty: it goes into
    // the first code and also selects the corrected deceleration length.
    const int decel = CalculateManualDecelPoint(p.multiplier, p.acceleration, p.deceleration, p.start, p.drive, 0, radius, 0, 0, 1, bit4);
    if (Failed(result = CheckBothAreas(port, slaveByte, step)))
        return DispatchResult(result);
    return WriteInstruction(
        [&] { return kelmot_PgmCID_1(port, slave, step, radius, bit4, speed, option, bit5); },
        [&] { return kelmot_PgmCID_2(port, slave, step, radius, bit4, speed, option, bit5, decel); },
        [&] { return kelmot_PgmCID_3(port, slave, step); },
        [&] { return kelmot_PgmCID_4(port, slave, step, radius, bit4, speed, option, bit5, decel); });
}

// F and R interpolation over steps n to n+2; the X records are the same.
MOVRANT_API int kelmot_PgmFID1(int port, int slave, int step, int centreX, int, int, int, int bit4, int speed, int option, int bit5)
{
    return WriteAt(port, slave, Area::X, step, 0, FirstCode(bit5, bit4, option, speed), static_cast<uint32_t>(centreX));
}

// Forwards to the F version, so a change to the first X record applies to both kinds of arc.
MOVRANT_API int kelmot_PgmRID1(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4, int speed, int option, int bit5)
{
    return kelmot_PgmFID1(port, slave, step, centreX, endX, centreY, endY, bit4, speed, option, bit5);
}

MOVRANT_API int kelmot_PgmFID2(int port, int slave, int step, int, int endX, int, int, int, int, int, int)
{
    return WriteAt(port, slave, Area::X, step, 1, kContinuationCode, static_cast<uint32_t>(endX));
}

// The third step carries no coordinate, only the low part of the deceleration point; its top byte
// goes into the Y record of the same step.
MOVRANT_API int kelmot_PgmFID3(int port, int slave, int step, int, int, int, int, int, int, int, int, int decel)
{
    return WriteAt(port, slave, Area::X, step, 2, kContinuationCode, DecelLow(decel));
}

// An alias is a second name for the same function, not a copy. Its target must be defined in this
// translation unit under exactly this unmangled name, and the parameter lists must stay identical.
MOVRANT_API int kelmot_PgmRID2(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4, int speed, int option, int bit5)
    __attribute__((alias("kelmot_PgmFID2")));
MOVRANT_API int kelmot_PgmRID3(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4, int speed, int option,
    int bit5, int decel) __attribute__((alias("kelmot_PgmFID3")));

// Generates the three Y records of an arc: centre, end and the top byte of the deceleration point.
// The markers are the only difference between the F and R sets.
#define MOVRANT_ARC_Y_LEAVES(Prefix, FirstMarker, SecondMarker, ThirdMarker)                                              \
    MOVRANT_API int kelmot_Pgm##Prefix##4(int port, int slave, int step, int, int, int centreY, int, int, int, int, int)    \
    {                                                                                                                     \
        return WriteAt(port, slave, Area::Y, step, 0, FirstMarker, static_cast<uint32_t>(centreY));                        \
    }                                                                                                                     \
    MOVRANT_API int kelmot_Pgm##Prefix##5(int port, int slave, int step, int, int, int, int endY, int, int, int, int)       \
    {                                                                                                                     \
        return WriteAt(port, slave, Area::Y, step, 1, SecondMarker, static_cast<uint32_t>(endY));                          \
    }                                                                                                                     \
    MOVRANT_API int kelmot_Pgm##Prefix##6(int port, int slave, int step, int, int, int, int, int, int, int, int, int decel) \
    {                                                                                                                     \
        return WriteAt(port, slave, Area::Y, step, 2, ThirdMarker, DecelHigh(decel));                                      \
    }

// These must come before the whole-instruction writers, which call them by pasted name. Those
// writers pass direction 1 for FID, clockwise, and 0 for RID, counterclockwise.
MOVRANT_ARC_Y_LEAVES(FID, kFFirst, kFSecond, kFThird)
MOVRANT_ARC_Y_LEAVES(RID, kRFirst, kRSecond, kRThird)

#define MOVRANT_ARC_WRITER(Prefix, Clockwise)                                                                                       \
    MOVRANT_API int kelmot_Pgm##Prefix(int port, int slave, int step, int centreX, int endX, int centreY, int endY, int bit4,         \
        int speed, int option, int bit5)                                                                                            \
    {                                                                                                                               \
        if (!Fits(step, 2) || !Is24(centreX) || !Is24(endX) || !Is24(centreY) || !Is24(endY) || !IsFlag(bit4)                       \
            || !IsSpeedNumber(speed) || !IsOption(option) || !IsFlag(bit5))                                                         \
            return MOVRANT_ERR_RANGE;                                                                                               \
        const char slaveByte = static_cast<char>(slave);                                                                            \
        if (!IsSlave(slaveByte))                                                                                                    \
            return MOVRANT_ERR_SLAVE;                                                                                               \
        SpeedParameters p;                                                                                                          \
        int result = ReadSpeedParameters(port, slaveByte, speed, p);                                                                \
        if (Failed(result))                                                                                                         \
            return DispatchResult(result);                                                                                          \
        const int decel = CalculateManualDecelPoint(p.multiplier, p.acceleration, p.deceleration, p.start, p.drive, centreX,        \
            centreY, endX, endY, Clockwise, bit4);                                                                                  \
        if (Failed(result = CheckBothAreas(port, slaveByte, step)))                                                                 \
            return DispatchResult(result);                                                                                          \
        return WriteInstruction(                                                                                                    \
            [&] { return kelmot_Pgm##Prefix##1(port, slave, step, centreX, endX, centreY, endY, bit4, speed, option, bit5); },      \
            [&] { return kelmot_Pgm##Prefix##2(port, slave, step, centreX, endX, centreY, endY, bit4, speed, option, bit5); },      \
            [&] { return kelmot_Pgm##Prefix##3(port, slave, step, centreX, endX, centreY, endY, bit4, speed, option, bit5, decel); }, \
            [&] { return kelmot_Pgm##Prefix##4(port, slave, step, centreX, endX, centreY, endY, bit4, speed, option, bit5); },      \
            [&] { return kelmot_Pgm##Prefix##5(port, slave, step, centreX, endX, centreY, endY, bit4, speed, option, bit5); },      \
            [&] { return kelmot_Pgm##Prefix##6(port, slave, step, centreX, endX, centreY, endY, bit4, speed, option, bit5, decel); }); \
    }

MOVRANT_ARC_WRITER(FID, 1)
MOVRANT_ARC_WRITER(RID, 0)

} // extern "C"
