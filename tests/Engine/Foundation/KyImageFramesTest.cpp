// Every-frame loading: multi-page TIFF, animated GIF, MNG and multi-image ICO
// files made by ImageMagick, read with SetRetreiveAllFrames(1); ImageMagick's
// identify gives each frame's size, delay and disposal.

#include "Engine/Foundation/KyImage.h"
#include "Platform/Imaging/Image.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace KyImageTest;

namespace {

// One frame as identify reports it, the reference for the loaded frames. Identify fills a vector
// of these in file order, so index i here, CKyImage::GetFrame(i) and entry i of FrameFile's
// colours and delays all mean the same frame.
struct Identified
{
    int width, height, delay, x, y;
    std::string dispose;
};

// identify's view of every frame of a file.
std::vector<Identified> Identify(const std::filesystem::path& file)
{
    const auto out = file.string() + ".identify";
    // The doubled backslash hands identify a literal \n, which it prints as a line break, so the
    // output has one line per frame. It goes to a file because std::system returns only a status.
    const std::string command = "/usr/bin/identify -format '%w %h %T %X %Y %D\\n' '" + file.string() + "' > '" + out + "'";
    std::vector<Identified> frames;
    // A failed run gives an empty vector; the caller's check against the number of colours then
    // stops the test.
    if (std::system(command.c_str()) != 0)
        return frames;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Identified f{};
        std::string x, y;
        fields >> f.width >> f.height >> f.delay >> x >> y >> f.dispose;
        // %X and %Y come with a sign, such as +3, which std::stoi accepts. On a missing word it
        // throws, so a malformed line can't pass as offset 0.
        f.x = std::stoi(x);
        f.y = std::stoi(y);
        frames.push_back(f);
    }
    return frames;
}

int DisposalCode(const std::string& name)
{
    // The numbers are those stored in a GIF's graphic control block. Any other word, such as
    // Undefined for a frame given no -dispose, becomes 0.
    return name == "None" ? 1 : name == "Background" ? 2 : name == "Previous" ? 3 : 0;
}

// The colour of a frame's pixel counted from the top.
RGBQUAD Seen(KyImaging::Image& frame, int32_t x, int32_t py)
{
    // Rows are stored from the bottom up: in a frame 12 high, row 0 from the top is stored row 11.
    return frame.GetPixelColor(x, int32_t(frame.GetHeight()) - 1 - py, false);
}

// One file to make and what its frames must hold. The length of colours is also the expected
// number of frames; delays stays empty for the formats whose timing is not checked.
struct FrameFile
{
    const char* name;
    const char* ext;
    // The format number given to Load, which every loaded frame must report back through GetType.
    uint32_t type;
    std::vector<std::string> magick; // ImageMagick's arguments before the file name
    std::vector<RGBQUAD> colours;    // of each frame's first pixel
    std::vector<uint32_t> delays;    // hundredths of a second, as given to ImageMagick
};

void PrintTo(const FrameFile& c, std::ostream* os) { *os << c.name; }

class KyImageEveryFrame : public testing::TestWithParam<FrameFile>
{
};

TEST_P(KyImageEveryFrame, KeepsEachFrameAsIdentifySeesIt)
{
    const FrameFile& c = GetParam();
    const auto folder = KyTest::MakeTemporaryFolder("frames");
    const auto file = folder / (std::string("frames.") + c.ext);
    std::vector<std::string> command = {"/usr/bin/convert"};
    command.insert(command.end(), c.magick.begin(), c.magick.end());
    command.push_back(file.string());
    ASSERT_EQ(RunProgram(command), 0);
    const std::vector<Identified> frames = Identify(file);
    // Fatal, because the loop below indexes colours with the frame number.
    ASSERT_EQ(frames.size(), c.colours.size());

    CKyImage image;
    image.SetRetreiveAllFrames(1);
    ASSERT_EQ(image.Load(Wide(file), c.type), 1) << image.GetLastError();
    ASSERT_EQ(image.GetNumFrames(), int32_t(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        KyImaging::Image* frame = image.GetFrame(int32_t(i));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetType(), c.type);
        EXPECT_EQ(frame->GetFrame(), int32_t(i));
        if (c.type == 2) {
            // A GIF frame lies on the logical screen at its offset.
            int32_t x = 0, y = 0;
            frame->GetOffset(&x, &y);
            EXPECT_EQ(x, frames[i].x);
            EXPECT_EQ(y, frames[i].y);
            EXPECT_EQ(frame->GetDisposalMethod(), DisposalCode(frames[i].dispose));
            // The pixel is read at the frame's own offset: the blue GIF frame placed at +3+2 is
            // checked at column 3, row 2 from the top.
            EXPECT_TRUE(SameColor(Seen(*frame, frames[i].x, frames[i].y), c.colours[i]));
        } else {
            EXPECT_EQ(frame->GetWidth(), uint32_t(frames[i].width));
            EXPECT_EQ(frame->GetHeight(), uint32_t(frames[i].height));
            EXPECT_TRUE(SameColor(Seen(*frame, 0, 0), c.colours[i]));
        }
        if (!c.delays.empty()) {
            EXPECT_EQ(frame->GetFrameDelay(), c.delays[i]);
        }
    }
    EXPECT_EQ(image.GetFrame(int32_t(frames.size())), nullptr);
    // The image itself holds the frame asked for.
    CKyImage second;
    second.SetRetreiveAllFrames(1);
    // Frame 1 differs in colour from frame 0 in the table, so showing the wrong one is noticed.
    // For the MNG, type 17, frame 0 is asked for.
    second.SetFrame(c.type == 17 ? 0 : 1);
    ASSERT_EQ(second.Load(Wide(file), c.type), 1);
    ASSERT_EQ(second.GetNumFrames(), int32_t(frames.size()));
    const int32_t shown = c.type == 17 ? 0 : 1;
    EXPECT_TRUE(SameColor(second.GetPixelColor(frames[size_t(shown)].x, int32_t(second.GetHeight()) - 1 - frames[size_t(shown)].y, 0),
                          c.colours[size_t(shown)]));
    // Without the option only the frame asked for is read.
    CKyImage one;
    ASSERT_EQ(one.Load(Wide(file), c.type), 1);
    // The count still covers the whole file, although no frame objects are kept.
    EXPECT_EQ(one.GetNumFrames(), int32_t(frames.size()));
    EXPECT_EQ(one.GetFrame(0), nullptr);
}

// ImageMagick's settings hold until changed, so the second MNG frame inherits the delay of 20 and
// the list reads 20, 20, 30.
const FrameFile kFrameFiles[] = {
    {"tiff", "tif", 6, {"-size", "20x10", "xc:red", "-size", "12x7", "xc:lime", "-size", "5x5", "xc:blue"},
     {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)},
     {}},
    {"gif", "gif", 2, {"-delay", "10", "-size", "16x12", "xc:red", "-delay", "25", "-dispose", "Background", "xc:lime",
                       "-delay", "40", "-dispose", "Previous", "-page", "+3+2", "-size", "8x6", "xc:blue"},
     {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)},
     {10, 25, 40}},
    {"mng", "mng", 17, {"-delay", "20", "-size", "16x12", "xc:red", "xc:lime", "-delay", "30", "xc:blue"},
     {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)},
     {20, 20, 30}},
    {"ico", "ico", 5, {"-size", "16x16", "xc:red", "-size", "32x32", "xc:blue", "-size", "48x48", "xc:lime"},
     {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0, 255, 0)},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Formats, KyImageEveryFrame, testing::ValuesIn(kFrameFiles),
                         [](const testing::TestParamInfo<FrameFile>& info) { return std::string(info.param.name); });

// Plasma compresses far worse than flat red, so the missing last quarter falls in the later
// frames. The intact first frame must not survive the failure either.
TEST(KyImageEveryFrame, ATruncatedLaterFrameFailsTheWholeRead)
{
    const auto folder = KyTest::MakeTemporaryFolder("framescut");
    const auto file = folder / "anim.gif";
    ASSERT_EQ(RunProgram({"/usr/bin/convert", "-size", "40x30", "xc:red", "plasma:fractal", "plasma:fractal",
                          "-colors", "64", file.string()}),
              0);
    std::vector<uint8_t> bytes = ReadBytes(file);
    bytes.resize(bytes.size() - bytes.size() / 4);
    CKyImage image;
    image.SetRetreiveAllFrames(1);
    EXPECT_EQ(image.Decode(bytes.data(), uint32_t(bytes.size()), 2), 0);
    EXPECT_EQ(image.IsValid(), 0);
    EXPECT_EQ(image.GetFrame(0), nullptr);
}

} // namespace
