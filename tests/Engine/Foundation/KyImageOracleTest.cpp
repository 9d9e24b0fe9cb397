// Files we write are read by independent readers (Pillow, ImageMagick), and
// files those libraries write are read by us to the same pixels.

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace KyImageTest;

namespace {

enum class Reader { Pillow, Magick };

struct Written
{
    uint32_t type;
    const char* ext;
    uint32_t bpp;
    bool gray;
    Reader reader;
    int tolerance;
};

void PrintTo(const Written& c, std::ostream* os) { *os << c.ext << " " << c.bpp; }

class KyImageReadByOthers : public testing::TestWithParam<Written>
{
};

TEST_P(KyImageReadByOthers, SamePicture)
{
    const Written& c = GetParam();
    const auto folder = KyTest::MakeTemporaryFolder("readbyothers");
    CKyImage image;
    if (c.tolerance > 0)
        FillSmooth(image, 45, 29, c.gray);
    else
        FillPattern(image, 45, 29, c.bpp, c.gray);
    const auto path = folder / (std::string("ours.") + c.ext);
    ASSERT_EQ(image.Save(Wide(path), c.type), 1) << image.GetLastError();
    Decoded other;
    if (c.reader == Reader::Pillow)
        ASSERT_TRUE(ReadWithPillow(path, other));
    else
        ASSERT_TRUE(ReadWithMagick(path, 45, 29, other));
    EXPECT_TRUE(Matches(image, other, c.tolerance * 8));
}

const Written kWritten[] = {
    {1, "bmp", 1, false, Reader::Pillow, 0}, {1, "bmp", 4, false, Reader::Pillow, 0},
    {1, "bmp", 8, false, Reader::Pillow, 0}, {1, "bmp", 24, false, Reader::Pillow, 0},
    {1, "bmp", 8, false, Reader::Magick, 0}, {4, "png", 1, false, Reader::Pillow, 0},
    {4, "png", 4, false, Reader::Pillow, 0}, {4, "png", 8, true, Reader::Pillow, 0},
    {4, "png", 24, false, Reader::Pillow, 0}, {3, "jpg", 24, false, Reader::Pillow, 1},
    {3, "jpg", 8, true, Reader::Magick, 1},
};

INSTANTIATE_TEST_SUITE_P(Formats, KyImageReadByOthers, testing::ValuesIn(kWritten),
                         [](const testing::TestParamInfo<Written>& info) {
                             return std::string(info.param.ext) + "_" + std::to_string(info.param.bpp) +
                                    (info.param.reader == Reader::Pillow ? "_Pillow" : "_Magick");
                         });

// A file written by another library from our pattern picture; we read it and
// compare with that library's own reading of it.
struct Foreign
{
    const char* name;
    uint32_t type;
    Reader writer;
    // Pillow: Python that converts im and sets the save options opts;
    // ImageMagick: options before the output name.
    const char* how;
    const char* ext;
    int tolerance;
};

void PrintTo(const Foreign& c, std::ostream* os) { *os << c.name; }

class KyImageReadsOthers : public testing::TestWithParam<Foreign>
{
};

bool WriteWithPillow(const std::filesystem::path& raw, int width, int height, const std::string& how,
                     const std::filesystem::path& out)
{
    const std::string script = "import sys\n"
                               "from PIL import Image\n"
                               "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
                               "im = Image.frombytes('RGB', (w, h), open(sys.argv[1], 'rb').read())\n"
                               "opts = {}\n"
                               "exec(sys.argv[4])\n"
                               "im.save(sys.argv[5], **opts)\n";
    return RunProgram({"/usr/bin/python3", "-c", script, raw.string(), std::to_string(width), std::to_string(height), how,
                out.string()}) == 0;
}

TEST_P(KyImageReadsOthers, SamePicture)
{
    const Foreign& c = GetParam();
    const auto folder = KyTest::MakeTemporaryFolder("readsothers");
    CKyImage pattern;
    FillPattern(pattern, 39, 27, 24);
    const auto raw = folder / "pattern.rgb";
    WriteBytes(raw, RgbBytes(pattern));
    const auto path = folder / (std::string("theirs.") + c.ext);
    if (c.writer == Reader::Pillow) {
        ASSERT_TRUE(WriteWithPillow(raw, 39, 27, c.how, path));
    } else {
        std::vector<std::string> args = {"/usr/bin/convert", "-size", "39x27", "-depth", "8", "rgb:" + raw.string()};
        std::string options = c.how;
        for (size_t start = 0; start < options.size();) {
            const size_t end = options.find(' ', start);
            args.push_back(options.substr(start, end - start));
            start = end == std::string::npos ? options.size() : end + 1;
        }
        args.push_back(path.string());
        ASSERT_EQ(RunProgram(args), 0);
    }
    CKyImage ours;
    ASSERT_EQ(ours.Load(Wide(path), c.type), 1) << ours.GetLastError();
    EXPECT_EQ(ours.GetType(), c.type);
    Decoded theirs;
    if (c.writer == Reader::Pillow)
        ASSERT_TRUE(ReadWithPillow(path, theirs));
    else
        ASSERT_TRUE(ReadWithMagick(path, 39, 27, theirs));
    EXPECT_TRUE(Matches(ours, theirs, c.tolerance));
}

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
};

INSTANTIATE_TEST_SUITE_P(Formats, KyImageReadsOthers, testing::ValuesIn(kForeign),
                         [](const testing::TestParamInfo<Foreign>& info) { return std::string(info.param.name); });

} // namespace
