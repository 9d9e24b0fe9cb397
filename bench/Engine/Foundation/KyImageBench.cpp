// Saving and loading a 2448 x 2048 colour picture through CKyImage, beside the
// same work done by calling each codec library directly (JPEG, PNG, TIFF) and,
// for BMP, a plain write and read of the same bytes. After the run the ratio of
// our time to the direct time is printed for each format.

#include "Engine/Foundation/KyImage.h"
#include "bench/Engine/Foundation/CameraLikePicture.h"
#include "bench/Support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// These must equal the size MakeCameraLikePicture uses, because the direct writers take their row
// count and row length from here and not from the picture.
constexpr uint32_t kWidth = 2448;
constexpr uint32_t kHeight = 2048;
constexpr int kJpegQuality = 90;

// The folder is created on the first call and its path is then reused. The process id in the name
// keeps runs going on at the same time from overwriting each other's files.
std::filesystem::path Folder()
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("kyimage-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

std::wstring Wide(const std::filesystem::path& path)
{
    const std::string s = path.string();
    // Each byte becomes one wide character with no decoding, which leaves an ASCII path unchanged.
    return std::wstring(s.begin(), s.end());
}

// A camera-like picture: smooth shading with fine texture.
const CKyImage& Picture()
{
    static const std::unique_ptr<CKyImage> image = BenchSupport::MakeCameraLikePicture(false);
    return *image;
}

// The picture's rows, top first, as the direct calls take them.
std::vector<const uint8_t*> TopDownRows(const CKyImage& image)
{
    // The pointers refer to the image's own memory, so the image must outlive the vector. Row 0 of
    // the image is the bottom one: rows[0] is GetBits(2047) and rows[2047] is GetBits(0). The
    // const_cast is there to call GetBits on a const image; the rows are handed on as read-only.
    std::vector<const uint8_t*> rows(kHeight);
    auto& mutableImage = const_cast<CKyImage&>(image);
    for (uint32_t y = 0; y < kHeight; ++y)
        rows[y] = mutableImage.GetBits(kHeight - 1 - y);
    return rows;
}

// Times a full save and load as one unit. The type number goes to both Save and Load, so it has to
// fit the extension given with it in the registrations below.
void OursSaveLoad(benchmark::State& state, uint32_t type, const char* ext)
{
    CKyImage image(Picture());
    // The same quality as in DirectJpeg, so both sides compress to the same setting.
    image.SetJpegQuality(kJpegQuality);
    const auto path = Folder() / (std::string("ours.") + ext);
    for (auto _ : state) {
        if (!image.Save(Wide(path), type))
            state.SkipWithError(image.GetLastError());
        CKyImage loaded;
        if (!loaded.Load(Wide(path), type))
            state.SkipWithError(loaded.GetLastError());
        benchmark::DoNotOptimize(loaded.GetBits(0));
    }
}

// --- direct libjpeg ----------------------------------------------------------

void DirectJpeg(benchmark::State& state)
{
    const auto rows = TopDownRows(Picture());
    const auto path = Folder() / "direct.jpg";
    for (auto _ : state) {
        {
            FILE* file = std::fopen(path.c_str(), "wb");
            jpeg_compress_struct cinfo{};
            jpeg_error_mgr jerr{};
            // The error manager must be in place before the compressor is created, since creation
            // can already report errors. The standard one ends the process on a fatal error, so no
            // return codes are tested here.
            cinfo.err = jpeg_std_error(&jerr);
            jpeg_create_compress(&cinfo);
            jpeg_stdio_dest(&cinfo, file);
            cinfo.image_width = kWidth;
            cinfo.image_height = kHeight;
            cinfo.input_components = 3;
            // The rows hold blue first. This libjpeg-turbo colour space takes them as they are,
            // with no swapping pass of our own.
            cinfo.in_color_space = JCS_EXT_BGR;
            // The defaults depend on in_color_space, so that is set first. They also reset the
            // quality, so jpeg_set_quality has to come after them.
            jpeg_set_defaults(&cinfo);
            jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
            jpeg_start_compress(&cinfo, TRUE);
            for (uint32_t y = 0; y < kHeight; ++y) {
                JSAMPROW row = const_cast<JSAMPROW>(rows[y]);
                jpeg_write_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_compress(&cinfo);
            jpeg_destroy_compress(&cinfo);
            std::fclose(file);
        }
        {
            FILE* file = std::fopen(path.c_str(), "rb");
            jpeg_decompress_struct cinfo{};
            jpeg_error_mgr jerr{};
            cinfo.err = jpeg_std_error(&jerr);
            jpeg_create_decompress(&cinfo);
            jpeg_stdio_src(&cinfo, file);
            jpeg_read_header(&cinfo, TRUE);
            // Reading the header picks a default output colour space, so the choice of BGR must
            // follow it, and it must precede jpeg_start_decompress, which settles the output
            // format.
            cinfo.out_color_space = JCS_EXT_BGR;
            jpeg_start_decompress(&cinfo);
            // Rounds the row length up to a multiple of 4 bytes. A width of 2448 gives 7344,
            // already a multiple; a width of 2447 would give 7341 and be padded to 7344.
            const size_t stride = (size_t(cinfo.output_width) * 3 + 3) & ~size_t(3);
            std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * cinfo.output_height]);
            while (cinfo.output_scanline < cinfo.output_height) {
                // The file's first scanline goes into the last row of the buffer, giving the
                // bottom-up order CKyImage uses. jpeg_read_scanlines advances output_scanline,
                // which both moves the target row and ends the loop.
                JSAMPROW row = pixels.get() + stride * (cinfo.output_height - 1 - cinfo.output_scanline);
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_decompress(&cinfo);
            jpeg_destroy_decompress(&cinfo);
            std::fclose(file);
            benchmark::DoNotOptimize(pixels.get());
        }
    }
}

// --- direct libpng -----------------------------------------------------------

void DirectPng(benchmark::State& state)
{
    const auto rows = TopDownRows(Picture());
    const auto path = Folder() / "direct.png";
    for (auto _ : state) {
        {
            FILE* file = std::fopen(path.c_str(), "wb");
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            png_init_io(png, file);
            png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            // The header declares RGB while the rows are BGR; this makes libpng swap the channels
            // as it writes each row.
            png_set_bgr(png);
            for (uint32_t y = 0; y < kHeight; ++y)
                png_write_row(png, rows[y]);
            png_write_end(png, info);
            png_destroy_write_struct(&png, &info);
            std::fclose(file);
        }
        {
            FILE* file = std::fopen(path.c_str(), "rb");
            png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            png_init_io(png, file);
            png_read_info(png, info);
            png_set_bgr(png);
            // Applies the requested transformations to info, so that png_get_rowbytes below
            // describes the rows as they will be delivered. It must run before the buffer is sized
            // and the first row is read.
            png_read_update_info(png, info);
            const uint32_t height = png_get_image_height(png, info);
            const size_t stride = (png_get_rowbytes(png, info) + 3) & ~size_t(3);
            std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * height]);
            for (uint32_t y = 0; y < height; ++y)
                png_read_row(png, pixels.get() + stride * (height - 1 - y), nullptr);
            png_read_end(png, nullptr);
            png_destroy_read_struct(&png, &info, nullptr);
            std::fclose(file);
            benchmark::DoNotOptimize(pixels.get());
        }
    }
}

// --- direct libtiff ----------------------------------------------------------

void DirectTiff(benchmark::State& state)
{
    const auto rows = TopDownRows(Picture());
    const auto path = Folder() / "direct.tif";
    // One row of scratch space, shared by the writing and reading halves. It is sized for kWidth,
    // which fits the reading half because the file read back is the one just written.
    std::vector<uint8_t> rgb(size_t(kWidth) * 3);
    for (auto _ : state) {
        {
            TIFF* tif = TIFFOpen(path.c_str(), "w");
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            // libtiff derives its default strip size from the length of a scanline, so width, bits
            // per sample and samples per pixel must be set before this.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
            for (uint32_t y = 0; y < kHeight; ++y) {
                for (uint32_t x = 0; x < kWidth; ++x) {
                    // The file stores red first and the picture blue first, so channels 0 and 2
                    // change places by hand here, and back again when reading.
                    rgb[3 * x] = rows[y][3 * x + 2];
                    rgb[3 * x + 1] = rows[y][3 * x + 1];
                    rgb[3 * x + 2] = rows[y][3 * x];
                }
                TIFFWriteScanline(tif, rgb.data(), y, 0);
            }
            // Closing writes out the last strip and the directory, which the reading half needs in
            // order to open the file.
            TIFFClose(tif);
        }
        {
            TIFF* tif = TIFFOpen(path.c_str(), "r");
            uint32_t width = 0, height = 0;
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
            const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
            std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * height]);
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t* out = pixels.get() + stride * (height - 1 - y);
                // Rows are read in rising order, as LZW data within a strip can only be decoded
                // from its start onwards. The flip to bottom-up order is done by the choice of out
                // instead.
                TIFFReadScanline(tif, rgb.data(), y, 0);
                for (uint32_t x = 0; x < width; ++x) {
                    out[3 * x] = rgb[3 * x + 2];
                    out[3 * x + 1] = rgb[3 * x + 1];
                    out[3 * x + 2] = rgb[3 * x];
                }
            }
            TIFFClose(tif);
            benchmark::DoNotOptimize(pixels.get());
        }
    }
}

// --- plain bytes of a bitmap file --------------------------------------------

void PlainBmp(benchmark::State& state)
{
    CKyImage image(Picture());
    uint8_t* encoded = nullptr;
    int32_t size = 0;
    image.Encode(encoded, size, 1);
    // The encoded bitmap is copied into a vector so that the buffer from Encode can go back
    // through FreeMemory before timing starts. The loop then measures file traffic alone, with no
    // encoding.
    const std::vector<uint8_t> bytes(encoded, encoded + size);
    CKyImage::FreeMemory(encoded);
    const auto path = Folder() / "plain.bmp";
    for (auto _ : state) {
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // One call has to take all the bytes; a short count is treated as a failure just like -1.
        // The read below follows the same rule.
        if (::write(out, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            state.SkipWithError("write failed");
        ::close(out);
        const int in = ::open(path.c_str(), O_RDONLY);
        std::unique_ptr<uint8_t[]> back(new uint8_t[bytes.size()]);
        if (::read(in, back.get(), bytes.size()) != ssize_t(bytes.size()))
            state.SkipWithError("read failed");
        ::close(in);
        benchmark::DoNotOptimize(back.get());
    }
}

// The two values after the case name are passed on as type and ext. Both sides of a format share
// the part of the name before the slash, with Ours and Direct after it.
BENCHMARK_CAPTURE(OursSaveLoad, Jpeg, 3, "jpg")->Unit(benchmark::kMillisecond)->Name("Jpeg/Ours");
BENCHMARK(DirectJpeg)->Unit(benchmark::kMillisecond)->Name("Jpeg/Direct");
BENCHMARK_CAPTURE(OursSaveLoad, Png, 4, "png")->Unit(benchmark::kMillisecond)->Name("Png/Ours");
BENCHMARK(DirectPng)->Unit(benchmark::kMillisecond)->Name("Png/Direct");
BENCHMARK_CAPTURE(OursSaveLoad, Tiff, 6, "tif")->Unit(benchmark::kMillisecond)->Name("Tiff/Ours");
BENCHMARK(DirectTiff)->Unit(benchmark::kMillisecond)->Name("Tiff/Direct");
BENCHMARK_CAPTURE(OursSaveLoad, Bmp, 1, "bmp")->Unit(benchmark::kMillisecond)->Name("Bmp/Ours");
BENCHMARK(PlainBmp)->Unit(benchmark::kMillisecond)->Name("Bmp/Direct");

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Builds the shared picture up front, so that no benchmark's first call has to pay for it.
    Picture();
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    std::error_code ignored;
    // Runs last, when the benchmarks no longer need their files. The error_code overload keeps a
    // failed clean-up from throwing and spoiling a finished run.
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
