// 2448 x 2048 frames of a capture device into the frame-buffer form (24-bit
// BGR rows, bottom row first, padded to 4 bytes) by the WDM family's
// converter ("Ours"), beside the library doing the same work directly
// ("Direct"): libswscale's YUYV-to-BGR24 conversion of the same YUYV frame,
// and a plain libjpeg decode of the same MJPEG frame. One thread on both
// sides.

#include "Platform/CameraSdk/WDM/V4l2FrameConverter.h"
#include "bench/Support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <linux/videodev2.h>
#include <opencv2/core.hpp>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdint>
#include <random>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {

// Each of the two formats gets a pair of benchmarks: one calls the converter, the other drives the
// library. The input frame comes from Yuyv or Mjpeg, which use a fixed random seed, so both halves
// of a pair convert identical bytes. Frames, target buffers, the converter and the swscale context
// are made before the timed loop; the libjpeg decompressor is made and destroyed inside it, once
// per frame. main limits OpenCV to one thread before the benchmarks run.
constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
// Row length rounded up to a multiple of 4: (7344 + 3) & ~3 = 7344, so rows of this width carry no
// padding.
constexpr size_t kStride = (3 * kWidth + 3) & ~size_t{3};

// A picture with detail everywhere, so that neither side meets flat areas.
std::vector<uint8_t> Yuyv()
{
    std::vector<uint8_t> bytes(2 * static_cast<size_t>(kWidth) * kHeight);
    std::mt19937 random(24);
    // Every byte falls in 16 to 235: the remainder is at most 219, and 16 is added.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(16 + (i * 7 + (random() & 31)) % 220);
    return bytes;
}

// Encodes a noisy gradient to JPEG in memory with libjpeg and returns a copy of the compressed
// bytes.
std::vector<uint8_t> Mjpeg()
{
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(kWidth) * kHeight);
    std::mt19937 random(24);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* pixel = rgb.data() + (static_cast<size_t>(y) * kWidth + x) * 3;
            // The cast keeps the low 8 bits, so the brightest corner can wrap: red at x 2447, y
            // 2047 can reach 280 + 15 = 295, stored as 39.
            pixel[0] = static_cast<uint8_t>((x + y) / 16 + (random() & 15));
            pixel[1] = static_cast<uint8_t>(x / 10 + (random() & 15));
            pixel[2] = static_cast<uint8_t>(y / 8 + (random() & 15));
        }
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With out null and size 0, libjpeg allocates the output and enlarges it as needed; the caller
    // frees it.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set first; they also set the sampling
    // factors, so the 4:2:2 override has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    // Webcams send 4:2:2.
    info.comp_info[0].h_samp_factor = 2;
    // Luma at 2 x 1 against the chroma default of 1 x 1 halves the chroma across but not down.
    info.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.next_scanline) * kWidth * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // out and size are final only after jpeg_finish_compress, so the copy comes after it and
    // before free.
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    free(out);
    return bytes;
}

void BM_YuyvOurs(benchmark::State& state)
{
    const std::vector<uint8_t> frame = Yuyv();
    const WdmSdk::V4l2Format format{V4L2_PIX_FMT_YUYV, kWidth, kHeight, 2 * kWidth,
                                    static_cast<uint32_t>(frame.size())};
    std::vector<uint8_t> frameBuffer(kStride * kHeight);
    WdmSdk::CV4l2FrameConverter converter;
    for (auto _ : state) {
        if (!converter.Convert(format, frame.data(), frame.size(), frameBuffer.data(), kStride)) {
            state.SkipWithError("not converted");
            break;
        }
        benchmark::DoNotOptimize(frameBuffer.data());
        benchmark::ClobberMemory();
    }
}

void BM_YuyvSwscale(benchmark::State& state)
{
    const std::vector<uint8_t> frame = Yuyv();
    std::vector<uint8_t> target(kStride * kHeight);
    // Source and target sizes are equal, so the context only changes the pixel format.
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUYV422, kWidth, kHeight, AV_PIX_FMT_BGR24,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* planes[4] = {frame.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {2 * kWidth, 0, 0, 0};
    uint8_t* targets[4] = {target.data(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {static_cast<int>(kStride), 0, 0, 0};
    for (auto _ : state) {
        sws_scale(context, planes, strides, 0, kHeight, targets, targetStrides);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    sws_freeContext(context);
}

void BM_MjpegOurs(benchmark::State& state)
{
    const std::vector<uint8_t> frame = Mjpeg();
    // Compressed data has no fixed row length, hence 0 bytes per line; the size is that of the
    // JPEG data.
    const WdmSdk::V4l2Format format{V4L2_PIX_FMT_MJPEG, kWidth, kHeight, 0, static_cast<uint32_t>(frame.size())};
    std::vector<uint8_t> frameBuffer(kStride * kHeight);
    WdmSdk::CV4l2FrameConverter converter;
    for (auto _ : state) {
        if (!converter.Convert(format, frame.data(), frame.size(), frameBuffer.data(), kStride)) {
            state.SkipWithError("not decoded");
            break;
        }
        benchmark::DoNotOptimize(frameBuffer.data());
        benchmark::ClobberMemory();
    }
}

void BM_MjpegLibjpeg(benchmark::State& state)
{
    const std::vector<uint8_t> frame = Mjpeg();
    std::vector<uint8_t> target(kStride * kHeight);
    std::vector<JSAMPROW> rows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        rows[y] = target.data() + static_cast<size_t>(y) * kStride;
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, frame.data(), frame.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        // jpeg_read_scanlines may deliver fewer rows than asked for, so each pass resumes at
        // output_scanline. jpeg_finish_decompress needs all rows to have been read.
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, rows.data() + info.output_scanline, info.output_height - info.output_scanline);
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_YuyvSwscale)->Name("YUYV/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YuyvOurs)->Name("YUYV/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MjpegLibjpeg)->Name("MJPEG/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MjpegOurs)->Name("MJPEG/Ours")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    cv::setNumThreads(1);
    BenchSupport::RatioReporter::RunAndPrint(true);
    benchmark::Shutdown();
    return 0;
}
