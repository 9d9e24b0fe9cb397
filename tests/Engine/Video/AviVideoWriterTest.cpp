// The AVI writer: files read back by Debian's ffprobe and decoded by its ffmpeg.

#include "Engine/Video/AviVideoWriter.h"

#include "tests/Engine/Video/VideoOracle.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using KyTest::Rgb;

// On POSIX systems path.string() hands back the stored bytes unchanged, so the Korean names below
// reach Open exactly as they are spelled in the literals.
std::string Utf8(const fs::path& path)
{
    return path.string();
}

Rgb Grey(int value)
{
    // The cast keeps the low eight bits, so callers may pass any int: 300 becomes 44. Wide
    // gradients such as x * 3 + y therefore wrap into a sawtooth instead of saturating at white.
    const auto v = static_cast<uint8_t>(value);
    return {v, v, v};
}

// Writes the frame count times and closes; the writer's results must all be 0.
void Record(const fs::path& file, int width, int height, int frameRate, int bitsPerPixel,
            const std::vector<unsigned char>& frame, int count)
{
    AviVideoWriter writer;
    // The last argument is the bit rate, four bits a pixel each second: 64 x 48 gives 12288. A
    // failing ASSERT returns from this helper but not from the test that called it, so the caller
    // goes on to probe whatever file is there.
    ASSERT_EQ(writer.Open(Utf8(file), width, height, frameRate, width * height * 4), AviVideoWriter::kSuccess);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(writer.InputFrame(bitsPerPixel, frame.data(), width, height), AviVideoWriter::kSuccess);
    // Read while the file is still open, so that it is the running count of this recording.
    EXPECT_EQ(writer.GetFrameCount(), count);
    ASSERT_EQ(writer.Close(), AviVideoWriter::kSuccess);
    EXPECT_FALSE(writer.IsOpen());
}

TEST(AviVideoWriterTest, RecordingsAreMpeg4InAviWithEveryFrameAtTheirSizeAndRate)
{
    // One table covers even and odd sizes, several rates, unusual file names and a very long path.
    // Each case makes a full recording, which is then checked twice: by its probed header data and
    // by decoding its pictures.
    const fs::path folder = KyTest::MakeTemporaryFolder("recordings");
    // Korean folder names, nested past 1023 bytes of path.
    fs::path deep = folder;
    // Each level adds 143 bytes: 60 + 60 letters, 22 bytes for the Korean part in UTF-8 (4
    // underscores and 6 syllables of 3 bytes) and one digit. Eight levels with their separators
    // come to 1152 bytes, while each single name stays below the usual limit of 255.
    for (int level = 0; level < 8; ++level)
        deep /= std::string(60, 'a') + "_녹화_영상_폴더_" + std::to_string(level) + std::string(60, 'b');
    fs::create_directories(deep);
    // Guards the test itself: if the names were shortened, the last case would still pass but
    // would no longer cover a long path.
    ASSERT_GT(Utf8(deep / "녹화.avi").size(), 1023u);

    struct Case
    {
        // The file comes first so that each row reads as name, width, height, rate and frames. The
        // last row, two frames at one a second, is the slowest rate and must last two seconds.
        fs::path file;
        int width, height, frameRate, frames;
    } cases[] = {
        {folder / "clip.avi", 64, 48, 15, 10},
        {folder / "odd.avi", 641, 481, 7, 9},
        {folder / "clip.qqq", 32, 32, 5, 3},   // an extension FFmpeg does not know
        {folder / "NOEXT", 48, 32, 30, 31},
        {deep / "녹화.avi", 32, 16, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        // At 641 pixels a 24-bit row holds 1923 bytes and is padded to 1924, so the odd case also
        // passes through the row padding.
        const auto frame = KyTest::MakeFrame(c.width, c.height, 24, [](int x, int y) { return Grey(x * 3 + y); });
        Record(c.file, c.width, c.height, c.frameRate, 24, frame, c.frames);
        const KyTest::VideoProbe probe = KyTest::ProbeVideo(c.file);
        EXPECT_EQ(probe.formatName, "avi");
        EXPECT_EQ(probe.codecName, "mpeg4");
        EXPECT_EQ(probe.width, c.width);
        EXPECT_EQ(probe.height, c.height);
        // The probe gives the rate as a fraction in text, so 15 frames a second must read "15/1".
        EXPECT_EQ(probe.frameRate, QString("%1/1").arg(c.frameRate));
        EXPECT_EQ(probe.frames, c.frames);
        // A tolerance is needed because the quotient may not be exact: 9 frames at 7 a second last
        // 1.2857... seconds.
        EXPECT_NEAR(probe.duration, double(c.frames) / c.frameRate, 1e-3);
        // Counts decoded pictures, which shows that the frames can be decoded and are not merely
        // listed in the file.
        EXPECT_EQ(KyTest::DecodeRgb(c.file, c.width, c.height).size(), size_t(c.frames));
    }
}

TEST(AviVideoWriterTest, ASecondOpenReturnsOneAndKeepsTheFirstFile)
{
    // The refused call has to be free of side effects: no second file, no changed rate, and a
    // first recording that still accepts frames of its own size.
    const fs::path folder = KyTest::MakeTemporaryFolder("second");
    const auto frame = KyTest::MakeFrame(32, 32, 24, [](int x, int) { return Grey(x * 8); });
    AviVideoWriter writer;
    ASSERT_EQ(writer.Open(Utf8(folder / "first.avi"), 32, 32, 10, 4096), AviVideoWriter::kSuccess);
    // Every argument differs from the first call, so a setting taken over by mistake would show up
    // in the rate, the size or the file names checked below.
    EXPECT_EQ(writer.Open(Utf8(folder / "second.avi"), 64, 64, 20, 16384), AviVideoWriter::kAlreadyOpen);
    EXPECT_FALSE(fs::exists(folder / "second.avi"));
    EXPECT_EQ(writer.GetFrameRate(), 10);
    // Frames of 32 x 32 are still accepted after the refusal; had the writer adopted 64 x 64, they
    // would be turned away as the wrong size.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(writer.InputFrame(24, frame.data(), 32, 32), AviVideoWriter::kSuccess);
    ASSERT_EQ(writer.Close(), AviVideoWriter::kSuccess);
    const KyTest::VideoProbe probe = KyTest::ProbeVideo(folder / "first.avi");
    EXPECT_EQ(probe.width, 32);
    EXPECT_EQ(probe.frameRate, "10/1");
    EXPECT_EQ(probe.frames, 4);
}

TEST(AviVideoWriterTest, FramesAndCloseWithoutAnOpenFileReturnTen)
{
    // The frame is valid in itself, so the results below come from the missing file and not from
    // bad pixels.
    const auto frame = KyTest::MakeFrame(16, 16, 24, [](int, int) { return Grey(0); });
    // The same writer is tried in both states without a file: before its first Open, and again
    // after a Close.
    AviVideoWriter writer;
    EXPECT_EQ(writer.InputFrame(24, frame.data(), 16, 16), AviVideoWriter::kNotOpen);
    EXPECT_EQ(writer.Encode(), AviVideoWriter::kNotOpen);
    EXPECT_EQ(writer.Close(), AviVideoWriter::kNotOpen);

    const fs::path file = KyTest::MakeTemporaryFolder("closed") / "once.avi";
    ASSERT_EQ(writer.Open(Utf8(file), 16, 16, 5, 1024), AviVideoWriter::kSuccess);
    ASSERT_EQ(writer.Close(), AviVideoWriter::kSuccess);
    // Close is not idempotent: the first call finishes the file, the second finds none open and
    // says so. Callers that close twice must expect this result.
    EXPECT_EQ(writer.Close(), AviVideoWriter::kNotOpen);
    EXPECT_EQ(writer.InputFrame(24, frame.data(), 16, 16), AviVideoWriter::kNotOpen);
    // Opened and closed without frames: a valid, empty recording.
    const KyTest::VideoProbe probe = KyTest::ProbeVideo(file);
    EXPECT_EQ(probe.codecName, "mpeg4");
    EXPECT_EQ(probe.frames, 0);
}

TEST(AviVideoWriterTest, AFailedOpenLeavesNoFileAndTheWriterCanOpenAgain)
{
    // A single writer goes through all the failures in a row and then has to record normally.
    // State left behind by one failed Open would show in the next case or in the good recording at
    // the end.
    const fs::path folder = KyTest::MakeTemporaryFolder("failed");
    struct Case
    {
        // Used as the trace text, because the file name alone would not tell which kind of failure
        // a row stands for.
        const char* what;
        fs::path file;
        int width, height, frameRate;
        // The expected code separates the two stages: kFileNotOpened where the path cannot be
        // created, kEncoderNotOpened where the path is fine but the width or the rate is zero.
        int result;
    } cases[] = {
        {"missing folder", folder / "missing" / "clip.avi", 32, 32, 15, AviVideoWriter::kFileNotOpened},
        {"a folder as the file", folder, 32, 32, 15, AviVideoWriter::kFileNotOpened},
        {"no width", folder / "narrow.avi", 0, 32, 15, AviVideoWriter::kEncoderNotOpened},
        {"no frame rate", folder / "still.avi", 32, 32, 0, AviVideoWriter::kEncoderNotOpened},
    };
    AviVideoWriter writer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(writer.Open(Utf8(c.file), c.width, c.height, c.frameRate, 4096), c.result);
        // A failed Open must leave the writer closed; otherwise the next row would get
        // kAlreadyOpen instead of its own result.
        EXPECT_FALSE(writer.IsOpen());
        // The second row passes the test's own folder as the file. That path exists before the
        // call, so the check for leftovers cannot apply to it.
        if (c.file != folder) {
            EXPECT_FALSE(fs::exists(c.file));
        }
    }
    const auto frame = KyTest::MakeFrame(32, 32, 24, [](int, int y) { return Grey(y * 8); });
    ASSERT_EQ(writer.Open(Utf8(folder / "good.avi"), 32, 32, 15, 4096), AviVideoWriter::kSuccess);
    ASSERT_EQ(writer.InputFrame(24, frame.data(), 32, 32), AviVideoWriter::kSuccess);
    ASSERT_EQ(writer.Close(), AviVideoWriter::kSuccess);
    // One frame, from the successful Open alone.
    EXPECT_EQ(KyTest::ProbeVideo(folder / "good.avi").frames, 1);
}

TEST(AviVideoWriterTest, AFrameOfAnotherSizeOrWithoutPixelsReturnsTwelveUnread)
{
    // The frames refused here are wrong in width, in height or in having no pixels; afterwards the
    // same open file must still take a good one.
    const fs::path file = KyTest::MakeTemporaryFolder("size") / "size.avi";
    AviVideoWriter writer;
    ASSERT_EQ(writer.Open(Utf8(file), 64, 48, 15, 12288), AviVideoWriter::kSuccess);
    // Buffers only as large as their own size: reading them as 64 x 48 would
    // run past their end.
    const auto narrow = KyTest::MakeFrame(32, 48, 24, [](int, int) { return Grey(200); });
    const auto short_ = KyTest::MakeFrame(64, 24, 32, [](int, int) { return Grey(200); });
    // The 24-bit buffer of 32 x 48 holds 4608 bytes, while 64 x 48 would need 9216. The writer has
    // to compare the sizes before it touches the pixels.
    EXPECT_EQ(writer.InputFrame(24, narrow.data(), 32, 48), AviVideoWriter::kEncodeFailed);
    EXPECT_EQ(writer.InputFrame(32, short_.data(), 64, 24), AviVideoWriter::kEncodeFailed);
    // Here the size matches and the pointer is null, so this result comes from the pointer check.
    EXPECT_EQ(writer.InputFrame(24, nullptr, 64, 48), AviVideoWriter::kEncodeFailed);
    // Refused frames are not counted, so the count stays in step with what the file will hold.
    EXPECT_EQ(writer.GetFrameCount(), 0);
    const auto frame = KyTest::MakeFrame(64, 48, 24, [](int, int) { return Grey(90); });
    EXPECT_EQ(writer.InputFrame(24, frame.data(), 64, 48), AviVideoWriter::kSuccess);
    ASSERT_EQ(writer.Close(), AviVideoWriter::kSuccess);
    // Exactly one frame: the three refusals neither wrote a picture nor ended the recording.
    EXPECT_EQ(KyTest::ProbeVideo(file).frames, 1);
}

TEST(AviVideoWriterTest, TheFirstPixelInMemoryIsTheBottomLeftOfThePicture)
{
    constexpr int kWidth = 64, kHeight = 48;
    const fs::path file = KyTest::MakeTemporaryFolder("pixels") / "blue.avi";
    // Bytes 255, 0, 0 (blue, green, red) in a 16 x 16 block at the frame's start.
    auto frame = KyTest::MakeFrame(kWidth, kHeight, 24, [](int, int) { return Grey(128); });
    // At 64 pixels the stride is 192 bytes with no padding, but the offsets below still go through
    // it, so the block stays a block if the width changes.
    const int64_t stride = FrameConverter::RowStride(kWidth, 24);
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 16; ++x) {
            frame[row * stride + 3 * x] = 255;
            frame[row * stride + 3 * x + 1] = 0;
            frame[row * stride + 3 * x + 2] = 0;
        }
    // The block fills rows 0 to 15 in memory. With bottom-up rows these become rows 32 to 47 of
    // the decoded picture, counted from its top.
    Record(file, kWidth, kHeight, 15, 24, frame, 1);
    const auto decoded = KyTest::DecodeRgb(file, kWidth, kHeight);
    ASSERT_EQ(decoded.size(), 1u);
    // Each sample rules out one mistake. (8, 40) is the middle of the block and would be red if
    // the channels were swapped; (8, 8) would be blue if the picture were upside down, and (56,
    // 40) if it were mirrored. The tolerance of 24 allows for lossy coding, and the distance from
    // the block's edges for blurring there.
    EXPECT_PRED3(KyTest::Near, KyTest::PixelAt(decoded[0], kWidth, 8, kHeight - 8), (Rgb{0, 0, 255}), 24);
    EXPECT_PRED3(KyTest::Near, KyTest::PixelAt(decoded[0], kWidth, 8, 8), Grey(128), 24);
    EXPECT_PRED3(KyTest::Near, KyTest::PixelAt(decoded[0], kWidth, kWidth - 8, kHeight - 8), Grey(128), 24);
}

// A picture each depth can hold exactly: grey for 8 bits, multiples of 8
// (whose top five bits expand back to themselves plus their top bits) for 16.
Rgb Pattern(int bitsPerPixel, int x, int y)
{
    // Wraps to eight bits instead of clamping: y * 5 + 40 reaches 275 at y = 47 and is stored as
    // 19.
    const auto level = [](int value) { return static_cast<uint8_t>(value & 0xFF); };
    Rgb c{level(x * 4), level(y * 5 + 40), level(255 - x * 2 - y)};
    // With green and blue set to red, the 8-bit picture is a grey ramp that depends on x alone.
    if (bitsPerPixel == 8)
        c[1] = c[2] = c[0];
    if (bitsPerPixel == 16)
        for (uint8_t& value : c) {
            // Keeps five bits and refills the lower three from the top ones. For 100, top is 12,
            // and 96 | 3 gives 99; 255 stays 255. All three channels are rounded to five bits.
            const unsigned top = value >> 3;
            value = static_cast<uint8_t>((top << 3) | (top >> 2));
        }
    return c;
}

TEST(AviVideoWriterTest, EveryDepthEncodesLikeTheSameColoursIn24Bits)
{
    constexpr int kWidth = 64, kHeight = 48;
    // Each depth is recorded next to a 24-bit reference of the same colours, so a difference
    // points to the conversion of that depth and not to the codec.
    const fs::path folder = KyTest::MakeTemporaryFolder("depths");
    for (const int bits : {8, 16, 32}) {
        SCOPED_TRACE(bits);
        // Both recordings draw from this one function with the depth's own rounding, so the 24-bit
        // reference already holds the reduced colours.
        const auto colourAt = [bits](int x, int y) { return Pattern(bits, x, y); };
        const fs::path depthFile = folder / ("depth" + std::to_string(bits) + ".avi");
        const fs::path trueColourFile = folder / ("like" + std::to_string(bits) + ".avi");
        Record(depthFile, kWidth, kHeight, 15, bits, KyTest::MakeFrame(kWidth, kHeight, bits, colourAt), 2);
        Record(trueColourFile, kWidth, kHeight, 15, 24, KyTest::MakeFrame(kWidth, kHeight, 24, colourAt), 2);
        const auto depth = KyTest::DecodeRgb(depthFile, kWidth, kHeight);
        const auto trueColour = KyTest::DecodeRgb(trueColourFile, kWidth, kHeight);
        ASSERT_EQ(depth.size(), 2u);
        // An exact comparison, with no tolerance: both files come from the same encoder settings,
        // so equal input pictures must decode to equal output.
        EXPECT_EQ(depth, trueColour);
        // And the colours are the picture's, upright.
        for (const auto& [x, y] : {std::pair{8, 8}, std::pair{56, 8}, std::pair{8, 40}, std::pair{40, 24}})
            EXPECT_PRED3(KyTest::Near, KyTest::PixelAt(depth[0], kWidth, x, y), colourAt(x, y), 16)
                << "at " << x << ", " << y;
    }
}

TEST(AviVideoWriterTest, PaddedRowsAreNotSheared)
{
    // The band is 32 pixels wide, so that a small error in each row adds up to a visible shift
    // over 96 rows.
    constexpr int kHeight = 96, kBandLeft = 320, kBandRight = 352;
    const fs::path folder = KyTest::MakeTemporaryFolder("padded");
    // A bright vertical band on a dark ground looks the same in every row; any slant comes from
    // the row length being misread.
    const auto band = [](int x, int) { return x >= kBandLeft && x < kBandRight ? Rgb{240, 240, 240} : Rgb{16, 16, 16}; };
    struct Case
    {
        // Widths chosen for their padding: 24 bits at 642 and 641 pad by 2 and 1 bytes, 8 bits at
        // 641 by 3, 16 bits by 2. 32 bits need none. Ignoring a single byte a row shifts the far
        // end by 95 bytes, about 31 pixels, nearly the width of the band.
        int bits, width;
    } cases[] = {{24, 642}, {24, 641}, {8, 641}, {16, 641}, {32, 641}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, width " + std::to_string(c.width));
        ASSERT_EQ(FrameConverter::RowStride(c.width, c.bits) % 4, 0);
        const fs::path file = folder / ("band" + std::to_string(c.bits) + "_" + std::to_string(c.width) + ".avi");
        Record(file, c.width, kHeight, 15, c.bits, KyTest::MakeFrame(c.width, kHeight, c.bits, band), 1);
        const auto decoded = KyTest::DecodeRgb(file, c.width, kHeight);
        ASSERT_EQ(decoded.size(), 1u);
        // Rows near the top, in the middle and near the bottom: a shear grows from one end to the
        // other, so one row alone could still look right.
        for (const int y : {2, kHeight / 2, kHeight - 3}) {
            // x = 336 is the middle of the band; 300 and 372 lie about 20 pixels outside its
            // edges, one on each side.
            EXPECT_PRED3(KyTest::Near, KyTest::PixelAt(decoded[0], c.width, 336, y), band(336, y), 24) << "row " << y;
            EXPECT_PRED3(KyTest::Near, KyTest::PixelAt(decoded[0], c.width, 300, y), band(300, y), 24) << "row " << y;
            EXPECT_PRED3(KyTest::Near, KyTest::PixelAt(decoded[0], c.width, 372, y), band(372, y), 24) << "row " << y;
            // The last column has to be background too, which checks the final pixel of an odd
            // width.
            EXPECT_PRED3(KyTest::Near, KyTest::PixelAt(decoded[0], c.width, c.width - 1, y), band(0, y), 24)
                << "row " << y;
        }
    }
}

TEST(AviVideoWriterTest, PacketsThatCannotBeWrittenGiveThirteen)
{
    constexpr int kWidth = 320, kHeight = 240;
    const fs::path file = KyTest::MakeTemporaryFolder("full") / "full.avi";
    // Noise, so that every packet is large.
    unsigned seed = 1;
    // A generator with a fixed seed, so every run encodes the same noise. The unsigned arithmetic
    // wraps by definition, and Grey keeps the low byte of the shifted value.
    const auto noise = [&seed](int, int) {
        seed = seed * 1103515245u + 12345u;
        return Grey(static_cast<int>(seed >> 16));
    };
    const auto frame = KyTest::MakeFrame(kWidth, kHeight, 24, noise);
    AviVideoWriter writer;
    ASSERT_EQ(writer.Open(Utf8(file), kWidth, kHeight, 15, kWidth * kHeight * 4), AviVideoWriter::kSuccess);
    // Kept outside the loop because the failure need not come with the first frame: output may be
    // buffered for a while before the disk refuses it.
    int result = AviVideoWriter::kSuccess;
    {
        // The limit leaves one byte beyond what Open has already written, so no packet fits. It
        // covers this block alone, so that the Open further down can write again.
        KyTest::ScopedFileSizeLimit limit(fs::file_size(file) + 1);
        for (int i = 0; i < 40 && result == AviVideoWriter::kSuccess; ++i)
            result = writer.InputFrame(24, frame.data(), kWidth, kHeight);
        EXPECT_EQ(result, AviVideoWriter::kPacketNotWritten);
        // Close reports the failed write as well, so a caller that looks at this result alone
        // still learns that the file is incomplete.
        EXPECT_EQ(writer.Close(), AviVideoWriter::kPacketNotWritten);
    }
    EXPECT_FALSE(writer.IsOpen());
    // The same path opens again, which shows that the failed recording was fully let go.
    EXPECT_EQ(writer.Open(Utf8(file), kWidth, kHeight, 15, 4096), AviVideoWriter::kSuccess);
    EXPECT_EQ(writer.Close(), AviVideoWriter::kSuccess);
}

TEST(AviVideoWriterTest, AFileThatCannotBeFinishedIsReportedByClose)
{
    constexpr int kWidth = 32, kHeight = 32;
    const fs::path file = KyTest::MakeTemporaryFolder("unfinished") / "unfinished.avi";
    const auto frame = KyTest::MakeFrame(kWidth, kHeight, 24, [](int x, int) { return Grey(x * 8); });
    AviVideoWriter writer;
    ASSERT_EQ(writer.Open(Utf8(file), kWidth, kHeight, 15, 4096), AviVideoWriter::kSuccess);
    // These frames all succeed: kSuccess from InputFrame does not yet mean that the bytes are on
    // the disk.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(writer.InputFrame(24, frame.data(), kWidth, kHeight), AviVideoWriter::kSuccess);
    {
        // The frames are still in the writer's buffer; nothing more may reach the disk.
        KyTest::ScopedFileSizeLimit limit(fs::file_size(file));
        // Finishing the file is what has to write here, so this is the first call that can report
        // the full disk.
        EXPECT_EQ(writer.Close(), AviVideoWriter::kPacketNotWritten);
    }
    // The writer is closed even though Close failed; there is nothing left to retry.
    EXPECT_FALSE(writer.IsOpen());
}

TEST(AviVideoWriterTest, TheDestructorFinishesAnOpenFile)
{
    const fs::path file = KyTest::MakeTemporaryFolder("destroyed") / "destroyed.avi";
    const auto frame = KyTest::MakeFrame(48, 32, 24, [](int x, int y) { return Grey(x + y); });
    {
        // The inner block ends the writer's life without a Close. The probe has to come after it,
        // since the file is not finished until the destructor has run.
        AviVideoWriter writer;
        ASSERT_EQ(writer.Open(Utf8(file), 48, 32, 15, 6144), AviVideoWriter::kSuccess);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(writer.InputFrame(24, frame.data(), 48, 32), AviVideoWriter::kSuccess);
    }
    const KyTest::VideoProbe probe = KyTest::ProbeVideo(file);
    EXPECT_EQ(probe.frames, 5);
    // Five frames at 15 a second last a third of a second.
    EXPECT_NEAR(probe.duration, 5.0 / 15, 1e-3);
}

TEST(AviVideoWriterTest, AnUnknownDepthEncodesThePreviousPictureAgain)
{
    constexpr int kWidth = 32, kHeight = 32;
    const fs::path file = KyTest::MakeTemporaryFolder("unknown") / "unknown.avi";
    // A ramp from 0 to 248 across the picture, so that a blank or shifted repeat would differ at
    // the sampled columns.
    const auto frame = KyTest::MakeFrame(kWidth, kHeight, 24, [](int x, int) { return Grey(x * 8); });
    AviVideoWriter writer;
    ASSERT_EQ(writer.Open(Utf8(file), kWidth, kHeight, 15, 4096), AviVideoWriter::kSuccess);
    ASSERT_EQ(writer.InputFrame(24, frame.data(), kWidth, kHeight), AviVideoWriter::kSuccess);
    // The size matches but the depth of 12 is unknown. The null pixels are accepted here, unlike
    // in a 24-bit frame, where they give kEncodeFailed: the call succeeds and repeats the picture
    // already held.
    ASSERT_EQ(writer.InputFrame(12, nullptr, kWidth, kHeight), AviVideoWriter::kSuccess);
    // Called directly, Encode adds the picture held at that moment as one more frame.
    ASSERT_EQ(writer.Encode(), AviVideoWriter::kSuccess);
    ASSERT_EQ(writer.Close(), AviVideoWriter::kSuccess);
    const auto decoded = KyTest::DecodeRgb(file, kWidth, kHeight);
    // One real frame, one from the unknown depth and one from Encode.
    ASSERT_EQ(decoded.size(), 3u);
    // The braces copy both pictures into a temporary list that lives as long as the loop. Each
    // repeat is compared with the first decoded picture, not with the source, so the loss of the
    // first encoding does not count.
    for (const auto& again : {decoded[1], decoded[2]})
        for (const int x : {4, 16, 28})
            EXPECT_PRED3(KyTest::Near, KyTest::PixelAt(again, kWidth, x, 16), KyTest::PixelAt(decoded[0], kWidth, x, 16),
                         12);
}

} // namespace
