// GreyValues against GetPixelGray on every pixel of pictures of each kind:
// 8-bit with a grey and with a coloured palette, tabled or not, 24-bit colour,
// and kinds it leaves to GetPixelGray (4-bit, 32-bit).

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/GreyValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

struct Case
{
    const char* what;
    uint32_t bits;
    // Read for palette kinds only, so the 24-bit and 32-bit cases leave it false.
    bool colouredPalette;
};

// Returns void because ASSERT_NE can only be used in such a function, so the image comes in by
// reference.
void Fill(CKyImage& image, const Case& c, uint32_t seed)
{
    ASSERT_NE(image.Create(37, 23, c.bits, 0), nullptr);
    std::mt19937 generator(seed);
    if (c.bits <= 8) {
        image.SetGrayPalette();
        // Three unrelated channel values per entry make the grey depend on the palette colour, not
        // on the index alone. The compiler may make the three draws in any order; this does no
        // harm, as both readings compared come from the same image.
        if (c.colouredPalette)
            for (uint32_t i = 0; i < image.GetNumColors(); ++i)
                image.SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(generator()),
                                      static_cast<uint8_t>(generator()), static_cast<uint8_t>(generator()));
    }
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            // The remainder keeps the index inside the palette, also for kinds with fewer than 256
            // colours.
            if (c.bits <= 8)
                image.SetPixelIndex(x, y, static_cast<uint8_t>(generator() % image.GetNumColors()));
            else
                image.SetPixelColor(x, y, RGBQUAD{static_cast<uint8_t>(generator()), static_cast<uint8_t>(generator()),
                                                  static_cast<uint8_t>(generator()), 0},
                                    0);
        }
}

TEST(GreyValuesTest, EveryPixelReadsAsGetPixelGrayGivesIt)
{
    const Case cases[] = {
        {"8-bit grey", 8, false},
        {"8-bit coloured palette", 8, true},
        {"24-bit", 24, false},
        {"4-bit", 4, true},
        {"32-bit", 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKyImage image;
        Fill(image, c, 11);
        // Both palette modes run on every kind, so the mode must not change a value even where
        // there is no palette.
        for (const GreyValues::Palette palette : {GreyValues::Palette::Direct, GreyValues::Palette::Tabled}) {
            const GreyValues grey(image, palette);
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                    ASSERT_EQ(grey.At(x, y), image.GetPixelGray(x, y)) << x << ", " << y;
            // Quad reads the pixel, its right neighbour and the same two in row y - 1. So y starts
            // at 1 and x ends at 35, whose right neighbour is the last column, 36.
            for (int y = 1; y < 23; ++y)
                for (int x = 0; x + 1 < 37; ++x) {
                    double g00 = 0, g10 = 0, g01 = 0, g11 = 0;
                    grey.Quad(x, y, g00, g10, g01, g11);
                    ASSERT_EQ(g00, image.GetPixelGray(x, y));
                    ASSERT_EQ(g10, image.GetPixelGray(x + 1, y));
                    ASSERT_EQ(g01, image.GetPixelGray(x, y - 1));
                    ASSERT_EQ(g11, image.GetPixelGray(x + 1, y - 1));
                }
        }
    }
}

} // namespace
