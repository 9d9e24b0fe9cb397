// The frequency-domain object of the multi-focus combiner: transforms against
// a direct transform in double precision, masks at their named points, the
// input, accumulation and output operations.

#include "Engine/ImageProcess/EngineImageProcessCombineDFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;

// Pictures are stored row by row, while a transform array holds its columns one after another. A
// column has h real values and then two more floats, because the half spectrum of h real values is
// h / 2 + 1 complex numbers, so the same memory serves before and after a transform in place.
struct Geometry
{
    int w;
    int h;
    // In floats this is twice Mask(), one complex value for one mask value: for 8 x 12 the array
    // has 8 * 14 = 112 floats and the mask 8 * 7 = 56.
    int64_t Array() const { return int64_t(w) * (h + 2); }
    int64_t Mask() const { return int64_t(w) * (h / 2 + 1); }
    // Work buffers reach beyond the padded height, as slots do.
    int64_t Pixels() const { return int64_t(w) * (h + 16); }
    // The arguments are in picture order, row first, though the column is the slow index here. In
    // a 6 x 4 area, row 5 of column 2 is float 2 * 6 + 5 = 17. Rows h and h + 1 are valid and
    // address the two extra floats.
    int64_t At(int row, int column) const { return int64_t(column) * (h + 2) + row; }
};

// X(k1, k2) = sum over x < W, y < H of a(x, y) e^(-2 pi i (k1 x / W + k2 y / H)),
// for k2 up to H / 2, with a(x, y) at x * (H + 2) + y.
std::vector<std::complex<double>> DirectTransform(const Geometry& g, const Floats& array)
{
    // The input is real, so the values for k2 above H / 2 are conjugates of ones already present
    // and are left out.
    const int columns = g.h / 2 + 1;
    std::vector<std::complex<double>> spectrum(size_t(g.w) * columns);
    const double pi = std::acos(-1.0);
    for (int k1 = 0; k1 < g.w; ++k1)
        for (int k2 = 0; k2 < columns; ++k2) {
            std::complex<double> sum;
            for (int x = 0; x < g.w; ++x)
                for (int y = 0; y < g.h; ++y)
                    sum += double(array[g.At(y, x)]) *
                           std::polar(1.0, -2.0 * pi * (double(k1) * x / g.w + double(k2) * y / g.h));
            // This order matches the packed array: complex value k has its real part at float 2 *
            // k and its imaginary part at 2 * k + 1, which lets the test compare with one running
            // index.
            spectrum[size_t(k1) * columns + k2] = sum;
        }
    return spectrum;
}

TEST(EngineImageProcessCombineDFTTest, TransformsAgreeWithADirectTransform)
{
    // The sizes are wider than high, higher than wide and square, so that swapped dimensions show,
    // and they bring in the factors 3, 5 and 7 besides 2. The heights are even, since Reset makes
    // no plans for an odd one.
    const Geometry sizes[] = {{8, 12}, {12, 8}, {20, 28}, {36, 20}, {4, 4}};
    std::mt19937 random(3);
    for (const Geometry& g : sizes) {
        CEngineImageProcessCombineDFT dft(1);
        dft.Reset(g.w, g.h);
        ASSERT_TRUE(dft.m_plansPresent) << g.w << "x" << g.h;
        Words depth(size_t(g.Pixels()));
        // The upper 16 bits are noise that In1 must drop; the depth is in the lower 16. The order
        // of the two random() calls is unspecified, so the words can differ between compilers.
        // That does no harm, because the reference is computed from what In1 delivered.
        for (uint32_t& word : depth)
            word = (static_cast<uint32_t>(random()) & 0xFFFF0000u) | (random() % 1000);
        Floats array(size_t(g.Array()));
        dft.In1(depth.data(), array.data());
        // The transforms work in place, so the input has to be copied before it is overwritten.
        const Floats spatial = array;
        const auto expected = DirectTransform(g, spatial);
        // The sum of the magnitudes is an upper bound for the magnitude of a coefficient, which
        // makes it the right scale for a single precision error. For 8 x 12 and depths up to 999
        // it is at most 95904, a tolerance of about 0.19. The two extra rows take no part.
        double total = 0;
        for (int x = 0; x < g.w; ++x)
            for (int y = 0; y < g.h; ++y)
                total += std::fabs(spatial[g.At(y, x)]);

        dft.TransformIn1(array.data());
        EXPECT_TRUE(dft.m_singleSpectrum);
        EXPECT_FALSE(dft.m_singleSpatial);
        for (size_t k = 0; k < expected.size(); ++k) {
            ASSERT_NEAR(array[2 * k], expected[k].real(), 2e-6 * total) << g.w << "x" << g.h << " k " << k;
            ASSERT_NEAR(array[2 * k + 1], expected[k].imag(), 2e-6 * total) << g.w << "x" << g.h << " k " << k;
        }
        // A spectrum is not transformed forward again.
        const Floats spectrum = array;
        // The flags tell the object what the array holds. With m_singleSpectrum set the call must
        // return without touching the data, hence the exact comparison.
        dft.TransformIn1(array.data());
        EXPECT_EQ(array, spectrum);

        dft.TransformOut1(array.data());
        EXPECT_TRUE(dft.m_singleSpatial);
        // Forward and back without scaling multiplies the values by w * h, 96 for 8 x 12. The
        // output operations divide by the area, so here the test has to do it.
        const double area = double(g.w) * g.h;
        for (int x = 0; x < g.w; ++x)
            for (int y = 0; y < g.h; ++y)
                ASSERT_NEAR(array[g.At(y, x)] / area, spatial[g.At(y, x)], 1e-3) << x << "," << y;
    }
}

// The high pass with the low parameter 1 is flat, and Filter scales it by
// 1 / mask[0], so forward, filter and back give every byte back; the flag
// byte stays.
TEST(EngineImageProcessCombineDFTTest, AFlatMaskGivesBackEveryColourByte)
{
    const Geometry g{24, 20};
    for (const int monochrome : {0, 1}) {
        CEngineImageProcessCombineDFT dft(1);
        dft.Reset(g.w, g.h);
        std::mt19937 random(9);
        Words pixels(size_t(g.Pixels()));
        for (uint32_t& word : pixels)
            word = static_cast<uint32_t>(random());
        // The copies take over the size of red, so the three channels have equal arrays; the mask
        // has one float for two of theirs.
        Floats red(size_t(g.Array())), green(red), blue(red), mask(size_t(g.Mask()));
        dft.In3(pixels.data(), red.data(), green.data(), blue.data(), monochrome);
        EXPECT_TRUE(dft.m_colourSpatial);
        dft.TransformIn(red.data(), green.data(), blue.data(), monochrome);
        EXPECT_TRUE(dft.m_colourSpectra);
        dft.m_low = 1.0f;
        dft.m_high = 1.0f;
        dft.High(mask.data());
        // The value is a little below 1, because 3.14159 falls short of pi. The comparison is
        // exact, so the expression has to stay in float with the same constant. Filter's division
        // by mask[0] removes the small difference again.
        const float flat = std::sin(-3.14159f) + 1.0f;
        for (const float m : mask)
            ASSERT_EQ(m, flat);
        dft.Filter(mask.data(), red.data(), green.data(), blue.data(), monochrome);
        dft.TransformOut(red.data(), green.data(), blue.data(), monochrome);
        EXPECT_TRUE(dft.m_colourSpatial);
        // The top byte of the output comes from the destination, not from the input picture, whose
        // top bytes are random here. A fixed 0x5A tells the two apart.
        Words out(pixels.size(), 0x5A000000u);
        dft.Out3(out.data(), red.data(), green.data(), blue.data(), monochrome);
        for (int64_t i = 0; i < int64_t(g.w) * g.h; ++i) {
            const uint32_t r = (pixels[i] >> 16) & 0xFF;
            // In monochrome the red channel stands for all three: a red of 0x12 comes out as
            // 0x121212.
            const uint32_t expected =
                monochrome ? 0x5A000000u | r * 0x010101u : 0x5A000000u | (pixels[i] & 0x00FFFFFFu);
            ASSERT_EQ(out[i], expected) << "pixel " << i << " monochrome " << monochrome;
        }
        // The buffer has 16 rows more than the area, words 480 to 863 here, and the output must
        // stop at the area's end.
        for (int64_t i = int64_t(g.w) * g.h; i < int64_t(out.size()); ++i)
            ASSERT_EQ(out[i], 0x5A000000u);
    }
}

TEST(EngineImageProcessCombineDFTTest, MasksTakeTheirNamedValuesAndMirrorTheirRows)
{
    const Geometry g{64, 48};
    const int columns = g.h / 2 + 1;
    // A mask row belongs to a horizontal frequency and a mask column to a vertical one, so a row
    // has h / 2 + 1 = 25 values and there are w = 64 rows.
    const auto at = [columns](const Floats& mask, int row, int column) { return mask[size_t(row) * columns + column]; };
    struct Case
    {
        const char* what;
        // The builders share one signature, so a member pointer lets one loop run them with their
        // own parameters. The checks refer to g and at by reference and must not outlive this
        // test.
        void (CEngineImageProcessCombineDFT::*build)(float*);
        float low;
        float high;
        std::function<void(const Floats&)> check;
    };
    const Case cases[] = {
        {"low pass 0 .. 0.25", &CEngineImageProcessCombineDFT::Low, 0.0f, 0.25f,
         [&](const Floats& m) {
             EXPECT_EQ(m[0], 1.0f);
             EXPECT_EQ(at(m, g.w / 2, g.h / 2), 0.0f);
             // Everywhere the radius is below 0.75 the mask is 0.
             for (int i = 0; i <= g.w / 2; ++i)
                 for (int j = 0; j < columns; ++j) {
                     // The radius runs backwards: it is 1 at mask[0], the zero frequency, and 0 at
                     // row 32, column 24, the highest one. Row 16, column 12 gives u = v = 0.5 and
                     // radius 0.5, so it must be 0. The limit 0.7499 keeps points on the edge of
                     // 0.75 from being decided by rounding.
                     const double u = 1.0 - 2.0 * i / g.w, v = 1.0 - 2.0 * j / g.h;
                     if (std::sqrt(u * u + v * v) / std::sqrt(2.0) < 0.7499) {
                         ASSERT_EQ(at(m, i, j), 0.0f) << i << "," << j;
                     }
                 }
         }},
        {"high pass 0 .. 1", &CEngineImageProcessCombineDFT::High, 0.0f, 1.0f,
         [&](const Floats& m) {
             EXPECT_NEAR(m[0], 0.0f, 1e-5);
             EXPECT_GT(at(m, g.w / 2, g.h / 2), 0.99999f);
             // The curve comes close to 1 in the middle without reaching it, so the upper bound is
             // strict.
             EXPECT_LT(at(m, g.w / 2, g.h / 2), 1.0f);
         }},
        {"band pass 1 .. 0.5", &CEngineImageProcessCombineDFT::Pass, 1.0f, 0.5f,
         [&](const Floats& m) {
             EXPECT_NEAR(m[0], 1.0f, 1e-4);
             EXPECT_EQ(at(m, g.w / 2, g.h / 2), 0.0f);
         }},
        {"band stop 0 .. 0.25", &CEngineImageProcessCombineDFT::Stop, 0.0f, 0.25f,
         [&](const Floats& m) {
             // The band around radius 0.5 is stopped; the middle and the
             // outside pass.
             EXPECT_EQ(at(m, g.w / 2, g.h / 2), 1.0f);
             // Here u = 1 - 20 / 64 = 0.6875 and v = 0, a radius of about 0.486, inside the
             // stopped band. Row 1, column 1 in the next check has a radius of about 0.964 and
             // lies outside it.
             EXPECT_EQ(at(m, 10, g.h / 2), 0.0f);
             EXPECT_GT(at(m, 1, 1), 0.9f);
         }},
        {"Butterworth", &CEngineImageProcessCombineDFT::Butterworth, 0.0f, 1.0f,
         [&](const Floats& m) {
             // Next to the centre e is about -1, so m = 1 / ((0.25 x 100)^2 + 1).
             EXPECT_NEAR(at(m, g.w / 2, g.h / 2), 1.0 / 626.0, 2e-5);
             EXPECT_GT(m[0], 0.98f);
         }},
    };
    for (const Case& c : cases) {
        CEngineImageProcessCombineDFT dft(1);
        dft.Reset(g.w, g.h);
        dft.m_low = c.low;
        dft.m_high = c.high;
        // The fill value lies outside 0 .. 1, so an element the builder leaves out fails the range
        // check below. That check is written so that a NaN fails it too.
        Floats mask(size_t(g.Mask()), -7.0f);
        (dft.*c.build)(mask.data());
        EXPECT_TRUE(dft.m_maskPresent) << c.what;
        for (const float m : mask)
            ASSERT_TRUE(m >= 0.0f && m <= 1.0f) << c.what << " " << m;
        // The mirror axis lies between rows 31 and 32: row 0 pairs with row 63 and row 31 with row
        // 32.
        for (int i = 0; i < g.w; ++i)
            for (int j = 0; j < columns; ++j)
                ASSERT_EQ(at(mask, i, j), at(mask, g.w - 1 - i, j)) << c.what << " row " << i;
        // The checks don't name their mask, so the trace adds it to their messages. An ASSERT
        // inside a check leaves that check alone, and the loop goes on with the next mask.
        SCOPED_TRACE(c.what);
        c.check(mask);
    }
}

TEST(EngineImageProcessCombineDFTTest, VisualizeFilterShowsAQuarterOfTheMaskInTheMiddle)
{
    const Geometry g{16, 12};
    CEngineImageProcessCombineDFT dft(1);
    dft.Reset(g.w, g.h);
    const int columns = g.h / 2 + 1;
    Floats mask(size_t(g.Mask()));
    // The values cycle through about -0.1, 0.2, 0.5, 0.8 and 1.1, so both limits and the range
    // between them occur. Rows of 7 values against a cycle of 5 shift the pattern from row to row,
    // which makes a transposed picture visible.
    for (size_t k = 0; k < mask.size(); ++k)
        mask[k] = float(k % 5) * 0.3f - 0.1f;
    Words pixels(size_t(g.Pixels()), 0x01ABCDEFu);
    dft.VisualizeFilter(pixels.data(), mask.data());
    // The quarter starts at row 3, column 4 for 16 x 12.
    const int top = (g.h - g.h / 2) / 2, left = (g.w - g.w / 2) / 2;
    for (int row = 0; row < g.h; ++row)
        for (int column = 0; column < g.w; ++column) {
            const int i = row - top, j = column - left;
            uint32_t expected = 0x01ABCDEFu;
            // The bounds differ: 6 picture rows leave out the last mask column, while 9 picture
            // columns include mask row w / 2.
            if (i >= 0 && i < g.h / 2 && j >= 0 && j <= g.w / 2) {
                // The mask is shown transposed, a picture column being a mask row. Greys are cut
                // off, not rounded: 0.5 gives 127. The whole word is replaced, so the background's
                // top byte 0x01 becomes 0 inside the quarter.
                const float m = mask[size_t(j) * columns + i];
                const uint32_t grey = m < 0.001f ? 0 : m > 1.0f ? 255 : uint32_t(m * 255.0f);
                expected = grey * 0x010101u;
            }
            ASSERT_EQ(pixels[size_t(row) * g.w + column], expected) << row << "," << column;
        }
}

TEST(EngineImageProcessCombineDFTTest, FilterScalesByTheFirstMaskValueUnlessItIsTiny)
{
    const Geometry g{8, 8};
    CEngineImageProcessCombineDFT dft(1);
    dft.Reset(g.w, g.h);
    Floats mask(size_t(g.Mask()), 0.5f);
    Floats spectrum(size_t(g.Array()), 1.0f);
    // The flags are set by hand in this test, in place of a transform and a mask builder. With the
    // spectrum flagged but no mask present, Filter must leave the data as it is.
    dft.m_singleSpectrum = 1;
    dft.Filter(mask.data(), spectrum.data(), nullptr, nullptr, 1);
    EXPECT_EQ(spectrum, Floats(spectrum.size(), 1.0f)) << "no mask yet";

    dft.m_maskPresent = 1;
    dft.Filter(mask.data(), spectrum.data(), nullptr, nullptr, 1);
    EXPECT_EQ(spectrum, Floats(spectrum.size(), 1.0f)) << "scaled by 1 / 0.5";

    // Dividing by a value this small would blow the spectrum up by 2000. Without the scaling the
    // factors apply as they are: the first complex value, floats 0 and 1, gets 0.0005 and the
    // others 0.5.
    mask[0] = 0.0005f;
    dft.Filter(mask.data(), spectrum.data(), nullptr, nullptr, 1);
    EXPECT_FLOAT_EQ(spectrum[0], 0.0005f);
    EXPECT_FLOAT_EQ(spectrum[1], 0.0005f);
    for (size_t k = 2; k < spectrum.size(); ++k)
        ASSERT_EQ(spectrum[k], 0.5f) << k;
}

TEST(EngineImageProcessCombineDFTTest, ResetKeepsPlansOfTheSameSize)
{
    CEngineImageProcessCombineDFT dft(2);
    Floats mask(16 * 7);
    dft.Reset(16, 12);
    ASSERT_TRUE(dft.m_plansPresent);
    dft.Low(mask.data());
    // The flag is set by hand to show that a second Reset to the same size keeps the state of the
    // data as well as the plans and the mask. A new size drops both the flag and the mask, which
    // no longer fit.
    dft.m_singleSpatial = 1;
    dft.Reset(16, 12);
    EXPECT_TRUE(dft.m_maskPresent) << "created once";
    EXPECT_TRUE(dft.m_singleSpatial);
    dft.Reset(20, 12);
    EXPECT_TRUE(dft.m_plansPresent);
    EXPECT_FALSE(dft.m_maskPresent);
    EXPECT_FALSE(dft.m_singleSpatial);
    EXPECT_EQ(dft.GetWidth(), 20);
    dft.Reset(16, 13);
    EXPECT_FALSE(dft.m_plansPresent) << "rows of an odd length";
    // Without plans the transforms leave the data alone.
    Floats array(16 * 15, 3.0f);
    // With the flag set, the missing plans are the one thing left that can stop the transform.
    dft.m_singleSpatial = 1;
    dft.TransformIn1(array.data());
    EXPECT_EQ(array, Floats(array.size(), 3.0f));
}

TEST(EngineImageProcessCombineDFTTest, InputsFillTheTransformLayoutIncludingTheTwoRowsBelow)
{
    const Geometry g{6, 4};
    CEngineImageProcessCombineDFT dft(1);
    dft.Reset(g.w, g.h);
    Words pixels(size_t(g.Pixels()));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0x7F000000u | uint32_t(i % 251) << 16 | uint32_t(i % 241) << 8 | uint32_t(i % 239);
    Floats red(size_t(g.Array()), -1.0f), green(red), blue(red), single(red);
    // A stale offset would be added to the next output, so loading a new picture has to clear it.
    dft.m_redOffset = 4.0f;
    dft.In3(pixels.data(), red.data(), green.data(), blue.data(), 0);
    dft.In1(pixels.data(), single.data());
    EXPECT_EQ(dft.m_redOffset, 0.0f);
    // The loop goes two rows past the area: the inputs read picture rows h and h + 1 as well, so a
    // pixel buffer needs at least h + 2 rows. Word 5 * 6 + 2 = 32 lands at float 17.
    for (int row = 0; row < g.h + 2; ++row)
        for (int column = 0; column < g.w; ++column) {
            const uint32_t word = pixels[size_t(row) * g.w + column];
            const int64_t at = g.At(row, column);
            EXPECT_EQ(red[at], float((word >> 16) & 0xFF));
            EXPECT_EQ(green[at], float((word >> 8) & 0xFF));
            EXPECT_EQ(blue[at], float(word & 0xFF));
            EXPECT_EQ(single[at], float(word & 0xFFFF));
        }
    // In monochrome the green and blue arguments must not be written, so one buffer can stand for
    // both.
    Floats mono(size_t(g.Array()), -1.0f), untouched(mono);
    dft.In3(pixels.data(), mono.data(), untouched.data(), untouched.data(), 1);
    EXPECT_EQ(untouched, Floats(untouched.size(), -1.0f));
}

// Outputs of a 4 x 4 area: array values are 16 times the wanted level.
TEST(EngineImageProcessCombineDFTTest, OutputsClampEveryValueAndKeepTheFlagByte)
{
    const Geometry g{4, 4};
    CEngineImageProcessCombineDFT dft(1);
    dft.Reset(g.w, g.h);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The levels cover both sides of the range, NaN, which becomes 0, rounding to the nearest
    // value on either side of a half, and a number far too large for an integer conversion before
    // clamping.
    const float levels[] = {-100.0f, 300.0f, nan, 127.4f, 127.6f, 0.0f, 254.6f, 1e30f};
    const uint32_t plain[] = {0, 255, 0, 127, 128, 0, 255, 255};
    Floats red(size_t(g.Array()), 0.0f), green(red), blue(red);
    for (int i = 0; i < 8; ++i) {
        // Level i goes to row i / 4, column i % 4. Level 5 is at float 1 * 6 + 1 = 7 and comes out
        // in pixel 1 * 4 + 1 = 5.
        red[g.At(0, i % 4) + (i / 4)] = levels[i] * 16.0f;
        green[g.At(0, i % 4) + (i / 4)] = levels[i] * 16.0f;
        // Blue is stored 10 levels low and m_blueOffset makes up for it. The offset has to be
        // added before clamping, or the level 254.6 would come out too dark in blue.
        blue[g.At(0, i % 4) + (i / 4)] = levels[i] * 16.0f - 16.0f * 10.0f;
    }
    dft.m_blueOffset = 10.0f;
    Words pixels(size_t(g.Pixels()), 0x07000000u);
    dft.Out3(pixels.data(), red.data(), green.data(), blue.data(), 0);
    for (int i = 0; i < 8; ++i) {
        const uint32_t word = pixels[size_t(i / 4) * g.w + i % 4];
        EXPECT_EQ(word, 0x07000000u | plain[i] * 0x010101u) << "level " << levels[i];
    }

    // The factor applies before rounding: 127.4 * 2 = 254.8 gives 255, while rounding first would
    // give 254.
    dft.m_outputMode = CEngineImageProcessCombineDFT::kBrightnessOutput;
    dft.m_brightness = 2.0f;
    dft.Out3(pixels.data(), red.data(), red.data(), red.data(), 0);
    EXPECT_EQ(pixels[3], 0x07000000u | 255u * 0x010101u) << "127.4 doubled";
    EXPECT_EQ(pixels[0], 0x07000000u);

    // Threshold: the summed magnitude of the channels decides for all three.
    dft.m_outputMode = CEngineImageProcessCombineDFT::kThresholdOutput;
    dft.m_threshold = 230.0f;
    Floats r(size_t(g.Array()), 0.0f), gr(r), b(r);
    // The signs matter: the magnitudes add up to 250 and pass the threshold of 230, while the
    // plain sum would be 50 and fail.
    r[g.At(0, 0)] = 100 * 16;
    gr[g.At(0, 0)] = -100 * 16;
    b[g.At(0, 0)] = 50 * 16;
    r[g.At(0, 1)] = 250 * 16;
    b[g.At(0, 2)] = 200 * 16;
    b[g.At(0, 3)] = 240 * 16;
    dft.Out3(pixels.data(), r.data(), gr.data(), b.data(), 0);
    EXPECT_EQ(pixels[0], 0x07FFFFFFu);
    EXPECT_EQ(pixels[1], 0x07FFFFFFu);
    EXPECT_EQ(pixels[2], 0x07000000u);
    EXPECT_EQ(pixels[3], 0x07FFFFFFu);
    // Pixel 0 passed with three channels, but its red alone is 100 and stays below 230. The unused
    // channels may be null.
    dft.Out3(pixels.data(), r.data(), nullptr, nullptr, 1);
    EXPECT_EQ(pixels[0], 0x07000000u) << "monochrome: red alone";
    EXPECT_EQ(pixels[1], 0x07FFFFFFu);
}

TEST(EngineImageProcessCombineDFTTest, DepthOutputsScaleAndLimitTheFilteredDepth)
{
    const Geometry g{4, 4};
    CEngineImageProcessCombineDFT dft(1);
    dft.Reset(g.w, g.h);
    Floats array(size_t(g.Array()), 0.0f);
    const float levels[] = {300.0f, -5.0f, 1e9f, 100.9f};
    for (int i = 0; i < 4; ++i)
        array[g.At(0, i)] = levels[i] * 16.0f;

    Words preview(size_t(g.Pixels()), 0x12345678u);
    // The second argument is the largest depth. The low byte is the depth scaled to 255, 300 * 255
    // / 510 = 150, and the upper half is the nearest multiple of 256: 300 gives 1, 510 gives 2 and
    // 100 gives 0. Out of range depths are limited first, so 1e9 counts as 510. The old word is
    // replaced completely.
    dft.Out1(preview.data(), 510, array.data());
    EXPECT_EQ(preview[0], (1u << 16) | 150u);
    EXPECT_EQ(preview[1], 0u);
    EXPECT_EQ(preview[2], (2u << 16) | 255u);
    EXPECT_EQ(preview[3], 50u);
    dft.Out1(preview.data(), 0, array.data());
    EXPECT_EQ(preview[0], 0u) << "no scale, no division";

    dft.m_outputMode = CEngineImageProcessCombineDFT::kThresholdOutput;
    dft.m_threshold = 230.0f;
    std::fill(preview.begin(), preview.end(), 0x09000000u);
    dft.Out1(preview.data(), 255, array.data());
    EXPECT_EQ(preview[0], 0x09FFFFFFu);
    EXPECT_EQ(preview[3], 0x09000000u);

    // OutToDM writes depths although the threshold mode is still set. It cuts off the fraction,
    // 100.9 to 100, and replaces the mark 0x10000 by 0x20000. The bit 0x40000 protects a word,
    // here against a value of 1e9.
    Words depth(size_t(g.Pixels()), 0x00010000u);
    depth[2] = 0x00040123u;
    dft.OutToDM(depth.data(), 510, array.data());
    EXPECT_EQ(depth[0], 300u | 0x20000u);
    EXPECT_EQ(depth[1], 0u | 0x20000u);
    EXPECT_EQ(depth[2], 0x00040123u) << "a fixed depth stays";
    EXPECT_EQ(depth[3], 100u | 0x20000u);
}

TEST(EngineImageProcessCombineDFTTest, WeightedSumsKeepSixtyFourBits)
{
    const Geometry g{4, 4};
    const size_t words = size_t(g.Pixels());
    CEngineImageProcessCombineDFT dft(1);
    dft.Reset(g.w, g.h);
    // A channel has two planes, the lower and the upper 32 bits of its sums.
    std::vector<Words> planes(6, Words(words, 0));
    const CombineWeightedSum sums[3] = {{planes[0].data(), planes[1].data()},
                                        {planes[2].data(), planes[3].data()},
                                        {planes[4].data(), planes[5].data()}};
    std::vector<int32_t> weights(words, 0), weightSums(words, 0);
    Words frame(words, 0x01000000u);
    // Pixel 0: 100 frames of weight 10^6; pixel 1: weight 0; pixel 2: a
    // negative weight hands it to that frame.
    frame[0] = 0x01C8FA0Au; // red 200, green 250, blue 10
    frame[2] = 0x01646464u;
    for (int n = 0; n < 100; ++n) {
        weights[0] = 1000000;
        weights[2] = n == 50 ? -4 : 3;
        weightSums[0] += weights[0];
        dft.InWeighted(frame.data(), 1, sums[0], sums[1], sums[2], weights.data(), nullptr, nullptr, nullptr,
                       nullptr, 0);
    }
    // The caller keeps the weight sums, so it must follow the restart itself: the frames before
    // number 50 no longer count, which leaves 4 + 49 * 3 = 151.
    weightSums[2] = 4 + 49 * 3;
    // The sum is 19,800,000,000, beyond 32 bits, so the upper plane holds 4. A red of 200 counts
    // as 198 because bright values are compressed before they are weighted.
    const uint64_t red = (uint64_t(planes[1][0]) << 32) | planes[0][0];
    EXPECT_EQ(red, uint64_t(100) * 1000000 * 198);

    Floats r(size_t(g.Array()), -1.0f), gr(r), b(r);
    dft.m_greenOffset = 3.0f;
    // The argument -1 ends the accumulation: no frame or weights are needed, and the sums divided
    // by the weight sums go to the arrays. For pixel 0 that is 19,800,000,000 / 100,000,000 = 198.
    dft.InWeighted(nullptr, -1, sums[0], sums[1], sums[2], nullptr, weightSums.data(), r.data(), gr.data(), b.data(),
                   0);
    EXPECT_EQ(r[g.At(0, 0)], 198.0f);
    EXPECT_EQ(gr[g.At(0, 0)], 242.0f) << "the knee above 191";
    EXPECT_EQ(b[g.At(0, 0)], 10.0f);
    EXPECT_EQ(r[g.At(0, 1)], 0.0f) << "no weight, no division";
    // 4 x 100 from frame 50, then 3 x 100 from each of the 49 frames after it.
    EXPECT_EQ(r[g.At(0, 2)], float((400 + 49 * 300) / (4 + 49 * 3)));
    EXPECT_EQ(dft.m_greenOffset, 0.0f);
    EXPECT_TRUE(dft.m_colourSpatial);
}

// A caller holding the buffers of one channel at a time passes the others
// as null: one channel at a time gives what all at once give.
TEST(EngineImageProcessCombineDFTTest, WeightedSumsOfOneChannelAtATimeMatchAllAtOnce)
{
    const Geometry g{4, 4};
    const size_t words = size_t(g.Pixels());
    CEngineImageProcessCombineDFT dft(1);
    dft.Reset(g.w, g.h);
    std::vector<int32_t> weights(words), weightSums(words, 0);
    Words frame(words);
    for (size_t i = 0; i < words; ++i) {
        // The weights run from -1 to 3, so restarting, ignored and adding pixels all occur. The
        // weight sums are made up but not zero; both ways divide by the same ones, so their size
        // does not matter.
        weights[i] = int32_t(i % 5) - 1;
        frame[i] = 0x01000000u | uint32_t(i * 0x0B1D07u % 0xFFFFFFu);
        weightSums[i] = std::abs(weights[i]) + 1;
    }
    std::vector<Words> together(6, Words(words, 0)), apart(6, Words(words, 0));
    const auto sumsOf = [](std::vector<Words>& planes, int channel) {
        return CombineWeightedSum{planes[2 * channel].data(), planes[2 * channel + 1].data()};
    };
    Floats all[3] = {Floats(size_t(g.Array()), 0.0f), Floats(size_t(g.Array()), 0.0f),
                     Floats(size_t(g.Array()), 0.0f)};
    Floats one[3] = {all[0], all[1], all[2]};
    dft.InWeighted(frame.data(), 1, sumsOf(together, 0), sumsOf(together, 1), sumsOf(together, 2), weights.data(),
                   nullptr, nullptr, nullptr, nullptr, 0);
    dft.InWeighted(nullptr, -1, sumsOf(together, 0), sumsOf(together, 1), sumsOf(together, 2), nullptr,
                   weightSums.data(), all[0].data(), all[1].data(), all[2].data(), 0);
    for (int c = 0; c < 3; ++c) {
        // Null planes and a null output mark the channels to be skipped, in the accumulating call
        // as well as in the final one.
        CombineWeightedSum sums[3] = {};
        sums[c] = sumsOf(apart, c);
        float* outputs[3] = {};
        outputs[c] = one[c].data();
        dft.InWeighted(frame.data(), 1, sums[0], sums[1], sums[2], weights.data(), nullptr, nullptr, nullptr,
                       nullptr, 0);
        dft.InWeighted(nullptr, -1, sums[0], sums[1], sums[2], nullptr, weightSums.data(), outputs[0], outputs[1],
                       outputs[2], 0);
    }
    // The planes are integers and the divisions have equal operands, so both comparisons can be
    // exact.
    EXPECT_EQ(apart, together);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(one[c], all[c]) << c;
}

TEST(EngineImageProcessCombineDFTTest, StackAccumulationTakesTheMeanAndMovesTheMinimumToTheOffsets)
{
    const Geometry g{4, 4};
    const size_t words = size_t(g.Pixels());
    CEngineImageProcessCombineDFT dft(1);
    dft.Reset(g.w, g.h);
    Floats r(size_t(g.Array()), 9.0f), gr(r), b(r);
    // The calls follow a fixed order: 0 clears the arrays, 1 adds a frame and -1 finishes. The
    // clearing covers the two extra rows too, as the fill of 9 shows.
    dft.InStack(nullptr, 0, r.data(), gr.data(), b.data(), 0);
    EXPECT_EQ(r, Floats(r.size(), 0.0f));
    const uint32_t reds[3] = {10, 20, 60};
    for (const uint32_t value : reds) {
        // Everything 150 / 200 / 120 but pixel 0's red.
        Words frame(words, 0x0196C878u);
        frame[0] = 0x0100C878u | value << 16;
        dft.InStack(frame.data(), 1, r.data(), gr.data(), b.data(), 0);
    }
    dft.InStack(nullptr, -1, r.data(), gr.data(), b.data(), 0);
    // Pixel 0 has the mean (10 + 20 + 60) / 3 = 30, the smallest red. It is taken off the array
    // and kept as the offset, which the output adds back: 150 - 30 = 120 for the other pixels.
    // Green and blue stay above the starting value 105, so they lose just that: 200 - 105 = 95 and
    // 120 - 105 = 15.
    EXPECT_EQ(dft.m_redOffset, 30.0f);
    EXPECT_EQ(dft.m_greenOffset, 105.0f) << "the minimum starts at 105";
    EXPECT_EQ(dft.m_blueOffset, 105.0f);
    EXPECT_EQ(r[g.At(0, 0)], 0.0f);
    EXPECT_EQ(r[g.At(0, 1)], 120.0f);
    EXPECT_EQ(gr[g.At(3, 3)], 95.0f);
    // Row 5 lies below the area of 4 rows: the extra rows are accumulated and shifted like the
    // others.
    EXPECT_EQ(b[g.At(5, 1)], 15.0f);
    EXPECT_TRUE(dft.m_colourSpatial);
}

} // namespace
