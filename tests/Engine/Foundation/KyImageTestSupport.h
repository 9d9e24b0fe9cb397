/*
 * Makes repeatable pictures, compares images, and checks them against other programs. The Fill
 * functions put known pixels into a CKyImage; after a codec or an operation, SamePixels,
 * DifferentPixels, Compare or a pair of Snapshots tell what changed. To check against another
 * reader, RunProgram starts it, its raw output is loaded into a Decoded, and Matches compares that
 * with the image. CKyImage counts rows from the bottom and Decoded from the top, so Matches and
 * RgbBytes turn the rows over. GreenRectangleMetafile and SyntheticNegative assemble whole files
 * in memory, with sizes and offsets that must agree with the bytes.
 */
#pragma once
// Helpers of the image tests: pictures made by the test, pixel comparison, and
// the independent readers and writers (Pillow, ImageMagick) run as programs.

#include "Engine/Foundation/KyImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace KyImageTest {

inline std::wstring Wide(const std::filesystem::path& path)
{
    const std::string s = path.string();
    return std::wstring(s.begin(), s.end()); // test paths are ASCII
}

// A picture with distinct colours in every row and column. Palette pictures
// get a palette of distinct colours (a grey ramp at 8 bits when gray is set).
inline void FillPattern(CKyImage& image, uint32_t width, uint32_t height, uint32_t bpp, bool gray = false)
{
    // A failed ASSERT leaves this function, not the test that called it, and it compiles only in
    // functions that return void.
    ASSERT_NE(image.Create(width, height, bpp, 0), nullptr);
    if (bpp <= 8) {
        const uint32_t colors = 1u << bpp;
        if (gray) {
            image.SetGrayPalette();
        } else {
            // The factors 97, 57 and 31 are odd, so modulo 256 each channel takes a different
            // value for each of up to 256 entries. Entry 3 gets red 304 & 255 = 48, green 272 &
            // 255 = 16 and blue 100.
            for (uint32_t i = 0; i < colors; ++i)
                image.SetPaletteColor(uint8_t(i), uint8_t((i * 97 + 13) & 255), uint8_t((i * 57 + 101) & 255),
                                      uint8_t((i * 31 + 7) & 255));
            if (bpp == 1) {
                image.SetPaletteColor(0, 0, 0, 0);
                image.SetPaletteColor(1, 255, 255, 255);
            }
        }
        // The (x * y) % 7 term breaks up the plain diagonal pattern of the other two. Pixel (2, 3)
        // gives 6 + 15 + 6 = 27, which is index 27 at 256 colours and 11 at 16.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                image.SetPixelIndex(int32_t(x), int32_t(y), uint8_t((x * 3 + y * 5 + (x * y) % 7) % colors));
        return;
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image.GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
            // Bytes are stored blue, green, red. The max keeps a picture one pixel wide from
            // dividing by zero; at 9 columns, column 4 gets 4 * 255 / 8 = 127.
            row[3 * x] = uint8_t(x * 255 / std::max(1u, width - 1));
            row[3 * x + 1] = uint8_t(y * 255 / std::max(1u, height - 1));
            row[3 * x + 2] = uint8_t((x * 7 + y * 3) & 255);
        }
    }
}

// A smooth picture that lossy codecs keep close.
inline void FillSmooth(CKyImage& image, uint32_t width, uint32_t height, bool gray = false)
{
    ASSERT_NE(image.Create(width, height, gray ? 8 : 24, 0), nullptr);
    if (gray)
        image.SetGrayPalette();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image.GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t a = uint8_t(x * 255 / std::max(1u, width - 1));
            const uint8_t b = uint8_t(y * 255 / std::max(1u, height - 1));
            if (gray) {
                row[x] = uint8_t((a + b) / 2);
            } else {
                row[3 * x] = a;
                row[3 * x + 1] = b;
                row[3 * x + 2] = uint8_t(255 - (a + b) / 2);
            }
        }
    }
}

// Leaves out rgbReserved, which carries the alpha when it is asked for; SamePixels compares that
// separately.
inline bool SameColor(RGBQUAD a, RGBQUAD b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// Every pixel has the same colour (and alpha, when both have alpha planes).
inline ::testing::AssertionResult SamePixels(const CKyImage& a, const CKyImage& b, bool alpha = true)
{
    if (!a.IsValid() || !b.IsValid())
        return ::testing::AssertionFailure() << "an image is not valid";
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return ::testing::AssertionFailure() << "sizes differ: " << a.GetWidth() << "x" << a.GetHeight() << " and "
                                             << b.GetWidth() << "x" << b.GetHeight();
    for (int32_t y = 0; y < int32_t(a.GetHeight()); ++y)
        for (int32_t x = 0; x < int32_t(a.GetWidth()); ++x) {
            // Colours are compared, not palette indexes, so an 8-bit picture can equal its 24-bit
            // copy. Both sides use the same row order and need no flip.
            const RGBQUAD p = a.GetPixelColor(x, y, 1);
            const RGBQUAD q = b.GetPixelColor(x, y, 1);
            if (!SameColor(p, q))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") differs: " << int(p.rgbRed) << "," << int(p.rgbGreen) << ","
                       << int(p.rgbBlue) << " and " << int(q.rgbRed) << "," << int(q.rgbGreen) << "," << int(q.rgbBlue);
            // A plane on just one side is let through; a test that cares has to ask AlphaIsValid
            // itself.
            if (alpha && a.AlphaIsValid() && b.AlphaIsValid() && p.rgbReserved != q.rgbReserved)
                return ::testing::AssertionFailure() << "alpha of (" << x << ", " << y << ") differs";
        }
    return ::testing::AssertionSuccess();
}

inline RGBQUAD Rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0) { return RGBQUAD{b, g, r, a}; }

// Everything an operation may change: size, depth, palette, pixels, alpha and
// selection, for checking that a refused call left the image as it was.
struct Snapshot
{
    uint32_t width = 0, height = 0, bpp = 0;
    std::vector<uint8_t> palette, pixels, alpha, selection;
    // An absent plane is an empty vector, so gaining or losing alpha or a selection counts as a
    // change. The picture type and the error text are not recorded.
    bool operator==(const Snapshot&) const = default;
};

inline Snapshot Take(CKyImage& image)
{
    Snapshot s;
    s.width = image.GetWidth();
    s.height = image.GetHeight();
    s.bpp = image.GetBpp();
    if (image.GetPalette())
        s.palette.assign(reinterpret_cast<uint8_t*>(image.GetPalette()),
                         reinterpret_cast<uint8_t*>(image.GetPalette()) + image.GetPaletteSize());
    // Whole stored rows are copied, padding included, so a snapshot also notices a write past the
    // last pixel of a row.
    for (uint32_t y = 0; y < s.height; ++y)
        if (image.GetBits(y))
            s.pixels.insert(s.pixels.end(), image.GetBits(y), image.GetBits(y) + image.GetEffWidth());
    if (image.AlphaIsValid())
        s.alpha.assign(image.AlphaGetPointer(), image.AlphaGetPointer() + size_t(s.width) * s.height);
    if (image.SelectionIsValid())
        s.selection.assign(image.SelectionGetPointer(), image.SelectionGetPointer() + size_t(s.width) * s.height);
    return s;
}

// Pixels of two images of the same size whose colours differ by more than
// tolerance in a channel.
inline int DifferentPixels(const CKyImage& a, const CKyImage& b, int tolerance = 0)
{
    // Both images must have the same size, as the loops follow the first. A pixel counts once
    // however many channels differ, and a difference equal to the tolerance is allowed.
    int count = 0;
    for (int32_t y = 0; y < int32_t(a.GetHeight()); ++y)
        for (int32_t x = 0; x < int32_t(a.GetWidth()); ++x) {
            const RGBQUAD p = a.GetPixelColor(x, y, 0), q = b.GetPixelColor(x, y, 0);
            if (std::abs(p.rgbRed - q.rgbRed) > tolerance || std::abs(p.rgbGreen - q.rgbGreen) > tolerance ||
                std::abs(p.rgbBlue - q.rgbBlue) > tolerance)
                ++count;
        }
    return count;
}

// A picture of random colours (a fixed seed), 24-bit or 8-bit grey.
inline void FillRandom(CKyImage& image, uint32_t width, uint32_t height, bool gray = false, uint32_t seed = 7)
{
    ASSERT_NE(image.Create(width, height, gray ? 8 : 24, 0), nullptr);
    if (gray)
        image.SetGrayPalette();
    uint32_t state = seed;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image.GetBits(y);
        for (uint32_t x = 0; x < (gray ? width : 3 * width); ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same picture everywhere.
            // Bits 16 to 23 are used because the low bits of such a generator repeat quickly. Seed
            // 7 first gives the state 3429651764 and from it the byte 108.
            state = state * 1103515245u + 12345u;
            row[x] = uint8_t(state >> 16);
        }
    }
}

// The mean and the largest absolute difference of the colour channels.
struct Difference
{
    double mean = 0;
    int largest = 0;
};

inline Difference Compare(const CKyImage& a, const CKyImage& b)
{
    Difference d;
    // The mean is taken over channels, not pixels: a single pixel that is 6 off in red alone gives
    // a mean of 2 and a largest difference of 6.
    uint64_t sum = 0, count = 0;
    for (int32_t y = 0; y < int32_t(a.GetHeight()); ++y)
        for (int32_t x = 0; x < int32_t(a.GetWidth()); ++x) {
            const RGBQUAD p = a.GetPixelColor(x, y, 0);
            const RGBQUAD q = b.GetPixelColor(x, y, 0);
            for (int v : {p.rgbRed - q.rgbRed, p.rgbGreen - q.rgbGreen, p.rgbBlue - q.rgbBlue}) {
                sum += uint64_t(std::abs(v));
                d.largest = std::max(d.largest, std::abs(v));
                ++count;
            }
        }
    d.mean = count ? double(sum) / double(count) : 0;
    return d;
}

// Runs a program with its arguments; its exit code, or -1.
inline int RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument has to be a full path. No shell is
    // involved: spaces, quotes and line breaks in an argument arrive unchanged.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // Waiting makes sure the program has finished its output files before the caller reads them,
    // and leaves no zombie process.
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // A program killed by a signal has no exit code and gives -1 as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A picture read by an independent reader: RGBA bytes, rows from the top.
struct Decoded
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

inline Decoded ReadRaw(const std::filesystem::path& raw, int width, int height)
{
    Decoded d;
    d.width = width;
    d.height = height;
    d.rgba = ReadBytes(raw);
    return d;
}

// Pillow reads the file and writes its size and RGBA bytes.
inline bool ReadWithPillow(const std::filesystem::path& file, Decoded& out)
{
    const std::filesystem::path raw = file.string() + ".pillow.rgba";
    const std::filesystem::path size = file.string() + ".pillow.size";
    // The paths travel in sys.argv rather than inside the script, so they need no quoting.
    // Converting to RGBA gives four bytes a pixel whatever mode the picture had.
    const std::string script = "import sys\n"
                               "from PIL import Image\n"
                               "im = Image.open(sys.argv[1])\n"
                               "im.load()\n"
                               "im = im.convert('RGBA')\n"
                               "open(sys.argv[2], 'wb').write(im.tobytes())\n"
                               "open(sys.argv[3], 'w').write('%d %d' % im.size)\n";
    if (RunProgram({"/usr/bin/python3", "-c", script, file.string(), raw.string(), size.string()}) != 0)
        return false;
    std::ifstream in(size);
    int w = 0, h = 0;
    in >> w >> h;
    out = ReadRaw(raw, w, h);
    return out.rgba.size() == size_t(w) * size_t(h) * 4;
}

// ImageMagick reads the file (its first frame) and writes RGBA bytes.
inline bool ReadWithMagick(const std::filesystem::path& file, int width, int height, Decoded& out)
{
    const std::filesystem::path raw = file.string() + ".magick.rgba";
    // Without the depth of 8, a 16-bit picture could come out with two bytes a channel and fail
    // the size check. The raw output has no header, so width and height must come from the caller.
    if (RunProgram({"/usr/bin/convert", file.string() + "[0]", "-depth", "8", "rgba:" + raw.string()}) != 0)
        return false;
    out = ReadRaw(raw, width, height);
    return out.rgba.size() == size_t(width) * size_t(height) * 4;
}

// The picture of another reader is ours, within a tolerance per channel.
inline ::testing::AssertionResult Matches(const CKyImage& image, const Decoded& other, int tolerance = 0,
                                          bool checkAlpha = false)
{
    if (other.width != int(image.GetWidth()) || other.height != int(image.GetHeight()))
        return ::testing::AssertionFailure() << "sizes differ: " << other.width << "x" << other.height;
    const int32_t height = int32_t(image.GetHeight());
    for (int32_t py = 0; py < height; ++py)
        for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x) {
            // The row py counts from the top while y counts from the bottom: in a picture 7 rows
            // high, row 0 of the other reader is our y of 6.
            const RGBQUAD c = image.GetPixelColor(x, height - 1 - py, 1);
            const uint8_t* p = &other.rgba[(size_t(py) * other.width + size_t(x)) * 4];
            const int dr = std::abs(int(c.rgbRed) - p[0]);
            const int dg = std::abs(int(c.rgbGreen) - p[1]);
            const int db = std::abs(int(c.rgbBlue) - p[2]);
            if (dr > tolerance || dg > tolerance || db > tolerance)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << py << " from the top) differs: ours " << int(c.rgbRed) << ","
                       << int(c.rgbGreen) << "," << int(c.rgbBlue) << ", theirs " << int(p[0]) << "," << int(p[1])
                       << "," << int(p[2]);
            if (checkAlpha && image.AlphaIsValid() && std::abs(int(c.rgbReserved) - p[3]) > tolerance)
                return ::testing::AssertionFailure() << "alpha of (" << x << ", " << py << ") differs";
        }
    return ::testing::AssertionSuccess();
}

// Raw RGB bytes of a picture (rows from the top) for the other writers.
inline std::vector<uint8_t> RgbBytes(const CKyImage& image)
{
    std::vector<uint8_t> bytes;
    const int32_t height = int32_t(image.GetHeight());
    for (int32_t py = 0; py < height; ++py)
        for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x) {
            const RGBQUAD c = image.GetPixelColor(x, height - 1 - py, 0);
            bytes.push_back(c.rgbRed);
            bytes.push_back(c.rgbGreen);
            bytes.push_back(c.rgbBlue);
        }
    return bytes;
}

// A placeable metafile width x height units at 96 units per inch with a green
// rectangle over the middle three fifths of each side, drawn without an
// outline: from (20, 10) to (80, 40) at 100 x 50.
inline std::vector<uint8_t> GreenRectangleMetafile(bool placeable, uint16_t width = 100, uint16_t height = 50)
{
    std::vector<uint8_t> records;
    auto word = [](std::vector<uint8_t>& out, uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto record = [&](uint16_t function, std::vector<uint16_t> params) {
        // A record's size is in 16-bit words and includes its own two size words and the function
        // word: the rectangle with four parameters has 3 + 4 = 7.
        const uint32_t size = 3 + uint32_t(params.size());
        word(records, size & 0xFFFF);
        word(records, size >> 16);
        word(records, function);
        for (uint16_t p : params)
            word(records, p);
    };
    // Parameters are stored in the reverse order of the drawing call, so y comes before x and
    // height before width.
    record(0x020B, {0, 0});                  // window origin
    record(0x020C, {height, width});         // window extent
    record(0x02FC, {0, 0xFF00, 0x0000, 0});  // solid brush of colour 0x0000FF00 (green)
    // Objects are numbered by the order of their creation: the brush is 0 and the pen 1. Swapping
    // the two creating records would break both selections.
    record(0x012D, {0});                     // select it
    record(0x02FA, {5, 0, 0, 0, 0});         // null pen
    record(0x012D, {1});
    record(0x041B, {uint16_t(height * 4 / 5), uint16_t(width * 4 / 5), uint16_t(height / 5),
                    uint16_t(width / 5)}); // rectangle: bottom, right, top, left
    record(0x0000, {});                      // end
    std::vector<uint8_t> file;
    if (placeable) {
        // The 32-bit key 0x9AC6CDD7 is stored low word first. The checksum is the XOR of these ten
        // words, 0x5727 for a 100 x 50 picture, so a change of any field carries through to it.
        const uint16_t head[10] = {0xCDD7, 0x9AC6, 0, 0, 0, width, height, 96, 0, 0};
        uint16_t checksum = 0;
        for (uint16_t w : head)
            checksum ^= w;
        for (uint16_t w : head)
            word(file, w);
        word(file, checksum);
    }
    // The total counts the 9 words of the standard header and the records, but not the placeable
    // header. The records here take 5 + 5 + 7 + 4 + 8 + 4 + 7 + 3 = 43 words, so the total is 52.
    const uint32_t words = uint32_t(9 + records.size() / 2);
    // The 2 is the number of objects, brush and pen, and the 8 is the longest record in words, the
    // null pen with 3 + 5. Both are written by hand and must follow a change of the records.
    for (uint16_t w : {uint16_t(1), uint16_t(9), uint16_t(0x0300), uint16_t(words & 0xFFFF), uint16_t(words >> 16),
                       uint16_t(2), uint16_t(8), uint16_t(0), uint16_t(0)})
        word(file, w);
    file.insert(file.end(), records.begin(), records.end());
    return file;
}

// A small digital negative: a Bayer (RGGB) sensor, 16 bits, its left half lit
// and its right half dark; orientation as in EXIF.
inline std::vector<uint8_t> SyntheticNegative(uint32_t width = 64, uint32_t height = 48, uint32_t orientation = 1)
{
    std::vector<uint8_t> file = {'I', 'I', 42, 0, 8, 0, 0, 0};
    struct Entry
    {
        uint16_t tag, type;
        uint32_t count;
        std::vector<uint8_t> value;
    };
    auto le = [](uint64_t v, int bytes) {
        std::vector<uint8_t> out;
        for (int i = 0; i < bytes; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
        return out;
    };
    auto shorts = [&](std::initializer_list<uint32_t> vs) {
        std::vector<uint8_t> out;
        for (uint32_t v : vs) {
            auto b = le(v, 2);
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    };
    auto text = [](const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s) + 1); };
    auto rationals = [&](std::initializer_list<int32_t> vs) {
        std::vector<uint8_t> out;
        for (int32_t v : vs) {
            auto n = le(uint32_t(v), 4), d = le(1, 4);
            out.insert(out.end(), n.begin(), n.end());
            out.insert(out.end(), d.begin(), d.end());
        }
        return out;
    };
    // Tags stand in ascending order, as TIFF requires, and are written in this order. The third
    // field counts values, not bytes, and must fit the data: KyTest with its closing zero is 7.
    // Tag 273 stays empty until the position of the pixels is known. Tag 279 is the size of the
    // pixels, 64 * 48 * 2 = 6144 bytes by default.
    std::vector<Entry> entries = {
        {254, 4, 1, le(0, 4)},
        {256, 4, 1, le(width, 4)},
        {257, 4, 1, le(height, 4)},
        {258, 3, 1, shorts({16})},
        {259, 3, 1, shorts({1})},
        {262, 3, 1, shorts({32803})},
        {271, 2, 7, text("KyTest")},
        {272, 2, 10, text("Synthetic")},
        {273, 4, 1, {}}, // strip offset, filled below
        {274, 3, 1, shorts({orientation})},
        {277, 3, 1, shorts({1})},
        {278, 4, 1, le(height, 4)},
        {279, 4, 1, le(width * height * 2, 4)},
        {284, 3, 1, shorts({1})},
        {33421, 3, 2, shorts({2, 2})},
        {33422, 1, 4, {0, 1, 1, 2}},
        {50706, 1, 4, {1, 4, 0, 0}},
        {50707, 1, 4, {1, 1, 0, 0}},
        {50708, 2, 17, text("KyTest Synthetic")},
        {50717, 4, 1, le(65535, 4)},
        {50721, 10, 9, rationals({1, 0, 0, 0, 1, 0, 0, 0, 1})},
        {50728, 5, 3, rationals({1, 1, 1})},
        {50778, 3, 1, shorts({21})},
    };
    const uint32_t ifdSize = 2 + 12 * uint32_t(entries.size()) + 4;
    uint32_t extra = 8 + ifdSize; // values longer than four bytes follow the directory
    std::vector<uint8_t> ifd = le(entries.size(), 2), values;
    // The pixels follow the directory and the long values, so their position is found before
    // anything is written. With 23 entries the directory takes 2 + 276 + 4 = 282 bytes and ends at
    // 290; the long values add 8 + 10 + 18 + 72 + 24 = 132, which puts the pixels at 422.
    const uint32_t pixelsAt = [&] {
        uint32_t at = extra;
        for (const Entry& e : entries)
            if (e.value.size() > 4)
                at += uint32_t(e.value.size() + (e.value.size() & 1));
        return at;
    }();
    for (Entry& e : entries) {
        // Four bytes still fit inside the entry, so filling in the offset now does not move the
        // pixels it points to.
        if (e.tag == 273)
            e.value = le(pixelsAt, 4);
        auto head = le(e.tag, 2);
        auto type = le(e.type, 2);
        auto count = le(e.count, 4);
        ifd.insert(ifd.end(), head.begin(), head.end());
        ifd.insert(ifd.end(), type.begin(), type.end());
        ifd.insert(ifd.end(), count.begin(), count.end());
        if (e.value.size() <= 4) {
            std::vector<uint8_t> v = e.value;
            v.resize(4, 0);
            ifd.insert(ifd.end(), v.begin(), v.end());
        } else {
            // Offsets count from the start of the file: the first long value lies at 290 and,
            // after its 7 bytes and one of padding, the next at 298.
            auto offset = le(extra + values.size(), 4);
            ifd.insert(ifd.end(), offset.begin(), offset.end());
            values.insert(values.end(), e.value.begin(), e.value.end());
            // Keeps each long value at an even offset, as TIFF asks. The sum behind pixelsAt
            // rounds up the same way; if the two differed, tag 273 would point beside the pixels.
            if (values.size() & 1)
                values.push_back(0);
        }
    }
    auto next = le(0, 4);
    ifd.insert(ifd.end(), next.begin(), next.end());
    file.insert(file.end(), ifd.begin(), ifd.end());
    file.insert(file.end(), values.begin(), values.end());
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The value depends on the column alone, not on the colour of the sensor cell, so both
            // halves are without a pattern. At a width of 64, columns 0 to 31 hold 50000, written
            // low byte first as 0x50, 0xC3.
            const uint32_t v = x < width / 2 ? 50000 : 2000;
            file.push_back(uint8_t(v));
            file.push_back(uint8_t(v >> 8));
        }
    return file;
}

} // namespace KyImageTest
