// Files we write are read by independent readers (Pillow, ImageMagick), and
// files those libraries write are read by us to the same pixels.

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace KyImageTest;

namespace {

// One type serves both directions: in Written it picks the library that decodes our file, in
// Foreign the library that produces the file and, unless pillowReads is set, also decodes it.
enum class Reader { Pillow, Magick };

// One picture for us to save and another library to decode. The type number goes to Save and ext
// only names the file, so the two have to agree in each row; one type may go with several
// extensions, as 14 does with ppm and pgm.
struct Written
{
    uint32_t type;
    const char* ext;
    // Shapes the picture only where tolerance is 0. Rows with a tolerance use FillSmooth, which is
    // not given a depth, so there the number appears only in the test name and the printed
    // parameter.
    uint32_t bpp;
    bool gray;
    Reader reader;
    // Decides two things: 0 selects the pattern picture and an exact comparison, and a positive
    // value selects the smooth picture and is multiplied by 8 for Matches, so 1 allows a
    // difference of 8.
    int tolerance;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Written. Without it a failing row would be printed as raw bytes.
void PrintTo(const Written& c, std::ostream* os) { *os << c.ext << " " << c.bpp; }

class KyImageReadByOthers : public testing::TestWithParam<Written>
{
};

// Fills a picture, saves it, lets the row's reader decode the file and compares that result with
// the picture still in memory. Our own loader takes no part, so a mistake shared by our writer and
// our reader cannot cancel itself out.
TEST_P(KyImageReadByOthers, SamePicture)
{
    const Written& c = GetParam();
    const auto folder = KyTest::MakeTemporaryFolder("readbyothers");
    // Lossy compression keeps gradual changes far better than hard edges, so the rows with a
    // tolerance start from a smooth picture; the others use a pattern at the exact depth under
    // test.
    CKyImage image;
    if (c.tolerance > 0)
        FillSmooth(image, 45, 29, c.gray);
    else
        FillPattern(image, 45, 29, c.bpp, c.gray);
    const auto path = folder / (std::string("ours.") + c.ext);
    // An assertion rather than an expectation, because without a saved file the external reader
    // has nothing to decode. The error text is fetched only if the save fails.
    ASSERT_EQ(image.Save(Wide(path), c.type), 1) << image.GetLastError();
    Decoded other;
    // ReadWithMagick is told the size, so its 45 and 29 must change together with the fill calls
    // above. The assertion macros are built to work as unbraced branches of an if and else.
    if (c.reader == Reader::Pillow)
        ASSERT_TRUE(ReadWithPillow(path, other));
    else
        ASSERT_TRUE(ReadWithMagick(path, 45, 29, other));
    EXPECT_TRUE(Matches(image, other, c.tolerance * 8));
}

// Extension, depth, gray flag and reader together form the test name, so no two rows may agree in
// all four. The two 24-bit ras rows, for instance, differ only in their reader.
const Written kWritten[] = {
    {1, "bmp", 1, false, Reader::Pillow, 0}, {1, "bmp", 4, false, Reader::Pillow, 0},
    {1, "bmp", 8, false, Reader::Pillow, 0}, {1, "bmp", 24, false, Reader::Pillow, 0},
    {1, "bmp", 8, false, Reader::Magick, 0}, {4, "png", 1, false, Reader::Pillow, 0},
    {4, "png", 4, false, Reader::Pillow, 0}, {4, "png", 8, true, Reader::Pillow, 0},
    {4, "png", 24, false, Reader::Pillow, 0}, {3, "jpg", 24, false, Reader::Pillow, 1},
    {3, "jpg", 8, true, Reader::Magick, 1},   {6, "tif", 1, false, Reader::Pillow, 0},
    {6, "tif", 4, false, Reader::Pillow, 0}, {6, "tif", 8, true, Reader::Pillow, 0},
    {6, "tif", 8, false, Reader::Magick, 0}, {6, "tif", 24, false, Reader::Pillow, 0},
    {2, "gif", 8, false, Reader::Pillow, 0}, {2, "gif", 4, false, Reader::Magick, 0},
    {2, "gif", 1, false, Reader::Pillow, 0}, {5, "ico", 24, false, Reader::Pillow, 0},
    {5, "ico", 8, false, Reader::Magick, 0}, {7, "tga", 8, false, Reader::Pillow, 0},
    {7, "tga", 8, true, Reader::Pillow, 0},  {7, "tga", 24, false, Reader::Pillow, 0},
    {8, "pcx", 1, false, Reader::Pillow, 0},
    {8, "pcx", 4, false, Reader::Magick, 0}, {8, "pcx", 8, false, Reader::Pillow, 0},
    {8, "pcx", 24, false, Reader::Pillow, 0}, {9, "wbmp", 1, false, Reader::Magick, 0},
    {14, "ppm", 1, false, Reader::Pillow, 0}, {14, "pgm", 8, true, Reader::Pillow, 0},
    {14, "ppm", 24, false, Reader::Pillow, 0}, {14, "ppm", 4, false, Reader::Magick, 0},
    {15, "ras", 1, false, Reader::Magick, 0}, {15, "ras", 8, false, Reader::Pillow, 0},
    {15, "ras", 24, false, Reader::Pillow, 0}, {15, "ras", 24, false, Reader::Magick, 0},
    {13, "pgx", 8, true, Reader::Magick, 0},  {11, "jp2", 24, false, Reader::Pillow, 1},
    {11, "jp2", 8, true, Reader::Magick, 1},  {12, "j2k", 24, false, Reader::Pillow, 1},
    {12, "j2c", 8, true, Reader::Magick, 1},  {17, "mng", 24, false, Reader::Magick, 0},
};

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(Formats, KyImageReadByOthers, testing::ValuesIn(kWritten),
                         [](const testing::TestParamInfo<Written>& info) {
                             // For example, {4, "png", 8, true, Reader::Pillow, 0} becomes
                             // png_8gray_Pillow.
                             return std::string(info.param.ext) + "_" + std::to_string(info.param.bpp) +
                                    (info.param.gray ? "gray" : "") + (info.param.reader == Reader::Pillow ? "_Pillow" : "_Magick");
                         });

// A file written by another library from our pattern picture; we read it and
// compare with that library's own reading of it.
struct Foreign
{
    // Used unchanged as the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Passed to Load and then expected back from GetType. The jng row uses 17, the same number as
    // the mng rows.
    uint32_t type;
    // Also settles who decodes the file for the comparison, unless pillowReads overrides it.
    Reader writer;
    // Pillow: Python that converts im and sets the save options opts;
    // ImageMagick: options before the output name.
    const char* how;
    // Chooses the format that gets written: neither the Pillow script nor the convert command
    // names one, so both libraries infer it from the file name.
    const char* ext;
    // Goes to Matches as it stands, without the factor of 8 that the Written rows get.
    int tolerance;
    // The other library shows the rows as stored, where the file's orientation
    // says they run from the bottom.
    bool flipped = false;
    // Read back with Pillow whoever wrote it (ImageMagick blends the merged
    // picture of a Photoshop document with its alpha).
    bool pillowReads = false;
};

void PrintTo(const Foreign& c, std::ostream* os) { *os << c.name; }

// Separate from the other fixture because the parameter type differs; that also lets both suites
// be instantiated under the prefix Formats.
class KyImageReadsOthers : public testing::TestWithParam<Foreign>
{
};

// Returns true only if Python exits with 0. An exception in the script, such as an unknown option
// or a raw file of the wrong length, ends Python with another code and so gives false.
bool WriteWithPillow(const std::filesystem::path& raw, int width, int height, const std::string& how,
                     const std::filesystem::path& out)
{
    // The raw file has no header, so frombytes needs the size and exactly width * height * 3
    // bytes: 39 * 27 * 3 = 3159 here. The exec runs at module level, so a snippet that rebinds im
    // or opts changes what the last line saves.
    const std::string script = "import sys\n"
                               "from PIL import Image\n"
                               "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
                               "im = Image.frombytes('RGB', (w, h), open(sys.argv[1], 'rb').read())\n"
                               "opts = {}\n"
                               "exec(sys.argv[4])\n"
                               "im.save(sys.argv[5], **opts)\n";
    // With -c, Python sets sys.argv[0] to "-c", so the values after the script start at
    // sys.argv[1]. Their order here must match the indexes used in the script.
    return RunProgram({"/usr/bin/python3", "-c", script, raw.string(), std::to_string(width), std::to_string(height), how,
                out.string()}) == 0;
}

// Gives the same raw pixels to either library, has it write the file, then loads that file with
// our code and with the other library. The comparison is between the two readings, not with the
// pattern, so what the writer lost through palettes or compression does not count against us.
TEST_P(KyImageReadsOthers, SamePicture)
{
    const Foreign& c = GetParam();
    const auto folder = KyTest::MakeTemporaryFolder("readsothers");
    CKyImage pattern;
    // Filled at 24 bits; reductions to gray, palette or one bit are left to the other library
    // through the row's how.
    FillPattern(pattern, 39, 27, 24);
    const auto raw = folder / "pattern.rgb";
    WriteBytes(raw, RgbBytes(pattern));
    const auto path = folder / (std::string("theirs.") + c.ext);
    if (c.writer == Reader::Pillow) {
        ASSERT_TRUE(WriteWithPillow(raw, 39, 27, c.how, path));
    } else {
        // The size and depth have to come before the rgb: input, because ImageMagick needs them to
        // interpret headerless samples.
        std::vector<std::string> args = {"/usr/bin/convert", "-size", "39x27", "-depth", "8", "rgb:" + raw.string()};
        // In Python "pass" is a statement that does nothing; for convert the same word has to
        // become an empty option list, or it would be taken as an input file name.
        const std::string options = std::string(c.how) == "pass" ? "" : c.how;
        // Splits at single spaces without any quoting, so an option cannot itself contain a space.
        // "-colors 64 -interlace GIF" gives four arguments.
        for (size_t start = 0; start < options.size();) {
            const size_t end = options.find(' ', start);
            args.push_back(options.substr(start, end - start));
            // After the last word find returns npos, and moving start to the end of the string
            // stops the loop; npos + 1 would wrap to 0 and begin again.
            start = end == std::string::npos ? options.size() : end + 1;
        }
        args.push_back(path.string());
        ASSERT_EQ(RunProgram(args), 0);
    }
    CKyImage ours;
    ASSERT_EQ(ours.Load(Wide(path), c.type), 1) << ours.GetLastError();
    // Checks the recorded format as well as the pixels; a mismatch here still lets the pixel
    // comparison run.
    EXPECT_EQ(ours.GetType(), c.type);
    Decoded theirs;
    if (c.writer == Reader::Pillow || c.pillowReads)
        ASSERT_TRUE(ReadWithPillow(path, theirs));
    else
        ASSERT_TRUE(ReadWithMagick(path, 39, 27, theirs));
    // Our copy is turned to the other library's row order, since Decoded holds the rows as that
    // library returned them. This has to happen before Matches.
    if (c.flipped)
        ours.Flip();
    EXPECT_TRUE(Matches(ours, theirs, c.tolerance));
}

// Rows that leave out the last two fields get false for both. A lossy file can still demand
// equality, as jp2_pillow_lossy does with 0, because both sides decode the same compressed data;
// the rows with 16-bit samples allow 1.
const Foreign kForeign[] = {
    {"bmp_pillow_rgb", 1, Reader::Pillow, "pass", "bmp", 0},
    {"bmp_pillow_palette", 1, Reader::Pillow, "im = im.convert('P', palette=Image.ADAPTIVE, colors=200)", "bmp", 0},
    {"bmp_pillow_mono", 1, Reader::Pillow, "im = im.convert('1')", "bmp", 0},
    {"bmp_magick_rle", 1, Reader::Magick, "-colors 200 -type Palette -compress RLE", "bmp", 0},
    {"bmp_magick_v5_alpha", 1, Reader::Magick, "-alpha set -define bmp:format=bmp4", "bmp", 0},
    {"bmp_magick_rgb565", 1, Reader::Magick, "-define bmp:subtype=RGB565", "bmp", 1},
    {"png_pillow_rgb", 4, Reader::Pillow, "pass", "png", 0},
    {"png_pillow_rgba", 4, Reader::Pillow, "im = im.convert('RGBA'); im.putalpha(128)", "png", 0},
    {"png_pillow_gray", 4, Reader::Pillow, "im = im.convert('L')", "png", 0},
    {"png_pillow_palette", 4, Reader::Pillow, "im = im.convert('P', palette=Image.ADAPTIVE, colors=7)", "png", 0},
    {"png_pillow_interlaced", 4, Reader::Pillow, "opts = {'interlace': 1}", "png", 0},
    {"png_magick_16bit", 4, Reader::Magick, "-depth 16", "png", 1},
    {"png_magick_gray2", 4, Reader::Magick, "-colorspace Gray -depth 2", "png", 0},
    {"png_magick_graya16", 4, Reader::Magick, "-colorspace Gray -alpha set -depth 16", "png", 1},
    {"jpg_pillow_rgb", 3, Reader::Pillow, "pass", "jpg", 2},
    {"jpg_pillow_progressive", 3, Reader::Pillow, "opts = {'progressive': True, 'quality': 80}", "jpg", 2},
    {"jpg_pillow_gray", 3, Reader::Pillow, "im = im.convert('L')", "jpg", 2},
    {"jpg_pillow_cmyk", 3, Reader::Pillow, "im = im.convert('CMYK')", "jpg", 3},
    {"tif_pillow_raw", 6, Reader::Pillow, "pass", "tif", 0},
    {"tif_pillow_lzw", 6, Reader::Pillow, "opts = {'compression': 'tiff_lzw'}", "tif", 0},
    {"tif_pillow_deflate_gray", 6, Reader::Pillow, "im = im.convert('L'); opts = {'compression': 'tiff_adobe_deflate'}", "tif", 0},
    {"tif_pillow_group4", 6, Reader::Pillow, "im = im.convert('1'); opts = {'compression': 'group4'}", "tif", 0},
    {"tif_pillow_palette", 6, Reader::Pillow, "im = im.convert('P', palette=Image.ADAPTIVE, colors=50)", "tif", 0},
    {"tif_pillow_jpeg", 6, Reader::Pillow, "opts = {'compression': 'jpeg'}", "tif", 3},
    {"tif_pillow_rgba", 6, Reader::Pillow, "im = im.convert('RGBA'); im.putalpha(200)", "tif", 0},
    {"tif_magick_tiled", 6, Reader::Magick, "-define tiff:tile-geometry=16x16", "tif", 0},
    {"tif_magick_planar", 6, Reader::Magick, "-interlace plane", "tif", 0},
    {"tif_magick_16bit", 6, Reader::Magick, "-depth 16", "tif", 1},
    {"tif_magick_cmyk", 6, Reader::Magick, "-colorspace CMYK", "tif", 2},
    {"tif_magick_bottom_up", 6, Reader::Magick, "-orient bottom-left", "tif", 0, true},
    {"gif_pillow", 2, Reader::Pillow, "im = im.convert('P', palette=Image.ADAPTIVE, colors=100)", "gif", 0},
    {"gif_pillow_transparent", 2, Reader::Pillow, "im = im.convert('P', palette=Image.ADAPTIVE, colors=30); opts = {'transparency': 3}", "gif", 0},
    {"gif_magick_interlaced", 2, Reader::Magick, "-colors 64 -interlace GIF", "gif", 0},
    {"ico_pillow_png", 5, Reader::Pillow, "opts = {'sizes': [(39, 27)]}", "ico", 0},
    {"ico_magick_bmp", 5, Reader::Magick, "-colors 16 -type Palette", "ico", 0},
    {"ico_magick_alpha", 5, Reader::Magick, "-alpha set -channel A -evaluate set 60% +channel", "ico", 0},
    {"tga_pillow_raw", 7, Reader::Pillow, "pass", "tga", 0},
    {"tga_pillow_rle", 7, Reader::Pillow, "opts = {'compression': 'tga_rle'}", "tga", 0},
    {"tga_pillow_gray_rle", 7, Reader::Pillow, "im = im.convert('L'); opts = {'compression': 'tga_rle'}", "tga", 0},
    {"tga_pillow_palette", 7, Reader::Pillow, "im = im.convert('P', palette=Image.ADAPTIVE, colors=40)", "tga", 0},
    {"tga_pillow_rgba_rle", 7, Reader::Pillow, "im = im.convert('RGBA'); im.putalpha(99); opts = {'compression': 'tga_rle'}", "tga", 0},
    {"pcx_pillow_rgb", 8, Reader::Pillow, "pass", "pcx", 0},
    {"pcx_pillow_palette", 8, Reader::Pillow, "im = im.convert('P', palette=Image.ADAPTIVE, colors=90)", "pcx", 0},
    {"pcx_pillow_mono", 8, Reader::Pillow, "im = im.convert('1')", "pcx", 0},
    {"pcx_magick_16", 8, Reader::Magick, "-colors 16 -type Palette", "pcx", 0},
    {"pnm_pillow_ppm", 14, Reader::Pillow, "pass", "ppm", 0},
    {"pnm_pillow_pgm", 14, Reader::Pillow, "im = im.convert('L')", "pgm", 0},
    {"pnm_pillow_pbm", 14, Reader::Pillow, "im = im.convert('1')", "pbm", 0},
    {"pnm_magick_text_ppm", 14, Reader::Magick, "-compress none", "ppm", 0},
    {"pnm_magick_text_pbm", 14, Reader::Magick, "-monochrome -compress none", "pbm", 0},
    {"pnm_magick_16bit", 14, Reader::Magick, "-depth 16", "ppm", 1},
    {"ras_magick_rgb", 15, Reader::Magick, "pass", "ras", 0},
    {"ras_magick_palette", 15, Reader::Magick, "-colors 30 -type Palette", "ras", 0},
    {"ras_magick_mono", 15, Reader::Magick, "-monochrome", "ras", 0},
    {"ras_magick_rle", 15, Reader::Magick, "-compress RLE", "ras", 0},
    {"wbmp_magick", 9, Reader::Magick, "-monochrome", "wbmp", 0},
    {"pgx_magick", 13, Reader::Magick, "-colorspace Gray", "pgx", 0},
    {"psd_magick_rgb", 20, Reader::Magick, "pass", "psd", 0, false, true},
    {"psd_magick_raw", 20, Reader::Magick, "-compress none", "psd", 0, false, true},
    {"psd_magick_gray", 20, Reader::Magick, "-colorspace Gray", "psd", 0, false, true},
    {"psd_magick_rgba", 20, Reader::Magick, "-alpha set -channel A -evaluate set 40% +channel", "psd", 0, false, true},
    {"psd_magick_palette", 20, Reader::Magick, "-colors 20 -type Palette", "psd", 0, false, true},
    {"psd_magick_16bit", 20, Reader::Magick, "-depth 16", "psd", 1},
    {"psd_magick_cmyk", 20, Reader::Magick, "-colorspace CMYK", "psd", 2, false, true},
    {"psd_magick_mono", 20, Reader::Magick, "-monochrome", "psd", 0, false, true},
    {"jp2_pillow_lossless", 11, Reader::Pillow, "pass", "jp2", 0},
    {"jp2_pillow_lossy", 11, Reader::Pillow, "opts = {'quality_mode': 'rates', 'quality_layers': [20]}", "jp2", 0},
    {"j2k_pillow_gray", 12, Reader::Pillow, "im = im.convert('L')", "j2k", 0},
    {"jp2_pillow_rgba", 11, Reader::Pillow, "im = im.convert('RGBA'); im.putalpha(170)", "jp2", 0},
    {"j2k_magick", 12, Reader::Magick, "-quality 40", "j2k", 0},
    {"mng_magick", 17, Reader::Magick, "pass", "mng", 0},
    {"mng_magick_palette", 17, Reader::Magick, "-colors 40 -type Palette", "mng", 0},
    {"jng_magick", 17, Reader::Magick, "-quality 90", "jng", 3},
};

INSTANTIATE_TEST_SUITE_P(Formats, KyImageReadsOthers, testing::ValuesIn(kForeign),
                         [](const testing::TestParamInfo<Foreign>& info) { return std::string(info.param.name); });

} // namespace
