// EXIF: JPEGs tagged by exiftool, whose tags the camera record reads back;
// RotateExif against ImageMagick's -auto-orient; the thumbnail written out;
// damaged blocks that leave the picture loaded and the record empty; the
// record of camera raw files.

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

using namespace KyImageTest;

namespace {

// -n makes exiftool take values as plain numbers, so Orientation=6 is the stored code and not a
// description. -overwrite_original keeps it from leaving a backup copy beside the file, and the
// doubled -q silences messages and warnings.
int ExifTool(const std::vector<std::string>& arguments, const std::filesystem::path& file)
{
    std::vector<std::string> command = {"/usr/bin/exiftool", "-q", "-q", "-overwrite_original", "-n"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(file.string());
    return RunProgram(command);
}

// A JPEG whose corners differ, so that every turn and mirror shows.
std::filesystem::path WriteJpeg(const std::filesystem::path& folder, const std::string& name, uint32_t width = 64,
                                uint32_t height = 40)
{
    CKyImage image;
    FillSmooth(image, width, height);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 12; ++x)
            image.SetPixelColor(x, int32_t(height) - 1 - y, Rgb(255, 0, 0)); // top left, as seen
    // High quality keeps the red corner distinct and the losses small, which the comparison with
    // another decoder's output relies on.
    image.SetJpegQuality(95);
    const auto path = folder / name;
    // EXPECT and not ASSERT, because ASSERT returns without a value and works only in functions
    // returning void. After a failure the path is still returned, and the caller fails on it next.
    EXPECT_EQ(image.Save(Wide(path), 3), 1);
    return path;
}

// A small JPEG to put into a file as its EXIF thumbnail.
std::filesystem::path WriteThumbnail(const std::filesystem::path& folder, uint32_t width, uint32_t height)
{
    CKyImage small;
    FillPattern(small, width, height, 24);
    // The name is fixed, so a second call in the same folder replaces the first thumbnail.
    const auto path = folder / "thumb.jpg";
    EXPECT_EQ(small.Save(Wide(path), 3), 1);
    return path;
}

// The EXIF: prefix forces the tags into the EXIF block; without it exiftool may choose another
// group. The image size and the focal plane resolution are needed together, as the sensor width is
// worked out from them.
const std::vector<std::string> kCameraTags = {
    "-EXIF:Make=KyCam",          "-EXIF:Model=Ky 100",          "-EXIF:DateTimeOriginal=2023:04:05 06:07:08",
    "-EXIF:ExposureTime=0.004",  "-EXIF:FNumber=2.8",           "-EXIF:ISO=400",
    "-EXIF:FocalLength=35",      "-EXIF:Flash=1",               "-EXIF:ExposureCompensation=-0.7",
    "-EXIF:WhiteBalance=1",      "-EXIF:MeteringMode=5",        "-EXIF:ExposureProgram=2",
    "-EXIF:UserComment=hello there", "-EXIF:ExifImageWidth=64", "-EXIF:ExifImageHeight=40",
    "-EXIF:FocalPlaneXResolution=4000", "-EXIF:FocalPlaneYResolution=4000", "-EXIF:FocalPlaneResolutionUnit=2",
    "-EXIF:XResolution=300",     "-EXIF:YResolution=300",       "-EXIF:ResolutionUnit=2",
    "-EXIF:SubjectDistance=1.5", "-EXIF:DigitalZoomRatio=2",    "-EXIF:Orientation=6",
};

TEST(KyImageExif, ReadsTheTagsExiftoolWrote)
{
    const auto folder = KyTest::MakeTemporaryFolder("exif");
    const auto file = WriteJpeg(folder, "tagged.jpg");
    ASSERT_EQ(ExifTool(kCameraTags, file), 0);
    CKyImage image;
    ASSERT_EQ(image.Load(Wide(file), 3), 1) << image.GetLastError();
    const EXIFINFO* info = image.GetExifInfo();
    ASSERT_TRUE(info->IsExif);
    EXPECT_STREQ(info->CameraMake, "KyCam");
    EXPECT_STREQ(info->CameraModel, "Ky 100");
    EXPECT_STREQ(info->DateTime, "2023:04:05 06:07:08");
    // EXIF stores such values as fractions of two integers, so they are compared with a small
    // tolerance.
    EXPECT_NEAR(info->ExposureTime, 0.004, 1e-6);
    EXPECT_NEAR(info->ApertureFNumber, 2.8, 1e-3);
    EXPECT_EQ(info->ISOequivalent, 400);
    EXPECT_NEAR(info->FocalLength, 35, 1e-3);
    EXPECT_EQ(info->FlashUsed, 1);
    EXPECT_NEAR(info->ExposureBias, -0.7, 1e-3);
    EXPECT_EQ(info->Whitebalance, 1);
    EXPECT_EQ(info->MeteringMode, 5);
    EXPECT_EQ(info->ExposureProgram, 2);
    EXPECT_STREQ(info->Comments, "hello there");
    EXPECT_EQ(info->Width, 64);
    EXPECT_EQ(info->Height, 40);
    EXPECT_NEAR(info->FocalplaneXRes, 4000, 1e-3);
    // Resolution unit 2 means inches, and the record keeps the unit's length in millimetres.
    EXPECT_NEAR(info->FocalplaneUnits, 25.4, 1e-4);
    // A derived value, not a tag: 64 pixels at 4000 per inch are 0.016 inch, or 0.4064 mm.
    EXPECT_NEAR(info->CCDWidth, 64 * 25.4 / 4000, 1e-4);
    EXPECT_NEAR(info->Xresolution, 300, 1e-3);
    EXPECT_NEAR(info->ResolutionUnit, 2, 1e-6);
    EXPECT_NEAR(info->Distance, 1.5, 1e-4);
    EXPECT_NEAR(info->DigitalZoomRatio, 2, 1e-4);
    EXPECT_EQ(info->Orientation, 6);
    EXPECT_EQ(info->IsColor, 1);
    EXPECT_EQ(std::strlen(info->Version), 4u);
    // The picture stays as stored until RotateExif turns it.
    EXPECT_EQ(image.GetWidth(), 64u);

    // A picture without EXIF empties the record.
    const auto plain = WriteJpeg(folder, "plain.jpg");
    // Loads into the same object on purpose: values left over from the tagged picture would show
    // here.
    ASSERT_EQ(image.Load(Wide(plain), 3), 1);
    EXPECT_FALSE(image.GetExifInfo()->IsExif);
    EXPECT_STREQ(image.GetExifInfo()->CameraMake, "");
    EXPECT_EQ(image.GetExifInfo()->Orientation, 0);
}

// The parameter is the EXIF orientation, 1 to 8.
class KyImageRotateExif : public testing::TestWithParam<int>
{
};

TEST_P(KyImageRotateExif, MatchesImageMagickAutoOrient)
{
    const int orientation = GetParam();
    const auto folder = KyTest::MakeTemporaryFolder("rotateexif");
    const auto file = WriteJpeg(folder, "oriented.jpg");
    ASSERT_EQ(ExifTool({"-Orientation=" + std::to_string(orientation)}, file), 0);
    CKyImage image;
    // Type 0 leaves it to Load to recognise the format.
    ASSERT_EQ(image.Load(Wide(file), 0), 1);
    ASSERT_EQ(image.GetExifInfo()->Orientation, orientation);
    ASSERT_EQ(image.RotateExif(), 1);
    // RotateExif must reset the orientation after turning; otherwise the second call below would
    // turn the picture again.
    EXPECT_EQ(image.GetExifInfo()->Orientation, 1);
    // Orientations 5 to 8 include a quarter turn and so swap the sides, 64 x 40 becoming 40 x 64;
    // 1 to 4 only mirror or turn by half.
    const bool turned = orientation >= 5;
    ASSERT_EQ(image.GetWidth(), turned ? 40u : 64u);
    const auto raw = folder / "magick.rgba";
    // ImageMagick starts from the same tagged file and writes headerless 8-bit RGBA, which is why
    // the reader is told the size. The two may decode a JPEG slightly differently, hence the
    // tolerance of 2.
    ASSERT_EQ(RunProgram({"/usr/bin/convert", file.string(), "-auto-orient", "-depth", "8", "rgba:" + raw.string()}), 0);
    const Decoded theirs = ReadRaw(raw, int(image.GetWidth()), int(image.GetHeight()));
    EXPECT_TRUE(Matches(image, theirs, 2));
    // Once upright, a second call changes nothing.
    CKyImage again(image);
    ASSERT_EQ(again.RotateExif(), 1);
    EXPECT_TRUE(SamePixels(again, image));
}

// The end of testing::Range is exclusive, so this runs 1 to 8.
INSTANTIATE_TEST_SUITE_P(Orientations, KyImageRotateExif, testing::Range(1, 9));

TEST(KyImageRotateExif, AnOrientationGivenInTheCall)
{
    CKyImage image;
    FillPattern(image, 6, 4, 24);
    CKyImage expected(image);
    ASSERT_EQ(expected.RotateLeft(), 1);
    // This picture has no EXIF at all; the orientation passed in decides alone, and 8 amounts to
    // one turn to the left.
    ASSERT_EQ(image.RotateExif(8), 1);
    EXPECT_TRUE(SamePixels(image, expected));
    EXPECT_EQ(image.RotateExif(9), 1); // nothing known to do
    EXPECT_TRUE(SamePixels(image, expected));
}

TEST(KyImageExifThumbnail, IsWrittenOutThroughATemporaryFile)
{
    const auto folder = KyTest::MakeTemporaryFolder("exifthumb");
    const auto file = WriteJpeg(folder, "withthumb.jpg");
    const auto thumb = WriteThumbnail(folder, 32, 24);
    // The form with <= makes exiftool read the tag's value from the named file.
    ASSERT_EQ(ExifTool({"-Make=KyCam", "-ThumbnailImage<=" + thumb.string()}, file), 0);
    CKyImage image;
    ASSERT_EQ(image.Load(Wide(file), 3), 1);
    EXPECT_EQ(image.GetExifInfo()->ThumbnailSize, ReadBytes(thumb).size());
    const auto out = folder / "out.jpg";
    // A file already stands at the destination, so success has to replace it and not merely create
    // one.
    WriteBytes(out, {'o', 'l', 'd'});
    ASSERT_EQ(image.GetExifThumbnail(Wide(file), Wide(out), 3), 1) << image.GetLastError();
    // Equal bytes mean that the embedded JPEG is copied out as it is and not decoded and
    // compressed again.
    EXPECT_EQ(ReadBytes(out), ReadBytes(thumb));
    const auto recognised = folder / "recognised.jpg";
    ASSERT_EQ(image.GetExifThumbnail(Wide(file), Wide(recognised), 0), 1);
    EXPECT_EQ(ReadBytes(recognised), ReadBytes(thumb));
    // A file without a thumbnail fails and leaves the file there as it was.
    ASSERT_EQ(ExifTool({"-ThumbnailImage="}, file), 0);
    EXPECT_EQ(image.GetExifThumbnail(Wide(file), Wide(out), 3), 0);
    EXPECT_EQ(ReadBytes(out), ReadBytes(thumb));
    EXPECT_EQ(image.GetExifThumbnail(Wide(folder / "missing.jpg"), Wide(out), 3), 0);
    EXPECT_EQ(image.GetExifThumbnail(Wide(thumb), Wide(folder / "x.jpg"), 6), 0);
    // A call that fails must not leave an empty or partial file at the destination.
    EXPECT_FALSE(std::filesystem::exists(folder / "x.jpg"));
}

// Where the TIFF data of a JPEG's EXIF block starts, and its byte order.
struct ExifPlace
{
    // The offsets stored inside the block count from here. 0 means that no block was found, since
    // a real one starts at 12 or later.
    size_t tiff = 0;
    // One past the last byte of the segment.
    size_t end = 0;
    bool big = false;
};

ExifPlace FindExif(const std::vector<uint8_t>& file)
{
    ExifPlace place;
    // Starts behind the two bytes of the JPEG start marker. The bound keeps the byte order mark at
    // i + 10 within the file.
    for (size_t i = 2; i + 10 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xE1 && std::memcmp(&file[i + 4], "Exif\0\0", 6) == 0) {
            place.tiff = i + 10;
            // The segment length is big-endian whatever order the TIFF data uses, and it counts
            // its own two bytes but not the marker. With the marker at 2 and a length of 256, the
            // TIFF data starts at 12 and the block ends at 260.
            place.end = i + 2 + (size_t(file[i + 2]) << 8 | file[i + 3]);
            place.big = file[place.tiff] == 'M';
            break;
        }
    return place;
}

// Collects the value from its lowest byte up: in big-endian order the bytes 01 0F give 0F first,
// then 01 shifted by 8, so 0x010F. There is no range check; the caller must stay within the data.
uint32_t Get(const std::vector<uint8_t>& f, size_t at, int bytes, bool big)
{
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k)
        v |= uint32_t(f[at + size_t(big ? bytes - 1 - k : k)]) << (8 * k);
    return v;
}

// Counterpart of Get with the same byte order rule. Only the lowest bytes of v are written and the
// size of the file never changes, so the rest of the JPEG stays in place.
void Put(std::vector<uint8_t>& f, size_t at, int bytes, bool big, uint32_t v)
{
    for (int k = 0; k < bytes; ++k)
        f[at + size_t(big ? bytes - 1 - k : k)] = uint8_t(v >> (8 * k));
}

// The file offset of the entry of a tag in the directory at ifd (from the
// TIFF start), or 0.
size_t EntryOf(const std::vector<uint8_t>& f, const ExifPlace& p, uint32_t ifd, uint16_t tag)
{
    // A directory is a two-byte count followed by entries of 12 bytes: tag, type, a count at +4
    // and the value or its offset at +8. With ifd 8 the second entry starts at 8 + 2 + 12 = 22
    // from the TIFF start.
    const uint32_t count = Get(f, p.tiff + ifd, 2, p.big);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = p.tiff + ifd + 2 + 12 * size_t(i);
        if (Get(f, entry, 2, p.big) == tag)
            return entry;
    }
    // The callers add 4 or 8 to the result directly, so the tags they ask for have to be present
    // in the file.
    return 0;
}

TEST(KyImageExifBadInput, DamagedBlocksLeaveThePictureAndAnEmptyRecord)
{
    const auto folder = KyTest::MakeTemporaryFolder("exifdamage");
    const auto file = WriteJpeg(folder, "tagged.jpg");
    const auto thumb = WriteThumbnail(folder, 16, 12);
    std::vector<std::string> tags = kCameraTags;
    tags.push_back("-ThumbnailImage<=" + thumb.string());
    ASSERT_EQ(ExifTool(tags, file), 0);
    const std::vector<uint8_t> good = ReadBytes(file);
    CKyImage reference;
    ASSERT_EQ(reference.Decode(good.data(), uint32_t(good.size()), 3), 1);
    ASSERT_TRUE(reference.GetExifInfo()->IsExif);
    const ExifPlace p = FindExif(good);
    ASSERT_GT(p.tiff, 0u);
    // The offset of the first directory follows the two bytes of byte order and the two of the
    // magic number.
    const uint32_t ifd0 = Get(good, p.tiff + 4, 4, p.big);
    const uint32_t ifd0Count = Get(good, p.tiff + ifd0, 2, p.big);
    // The link to the next directory stands right behind the last entry: with ifd0 at 8 and 10
    // entries, at 8 + 2 + 120 = 130 from the TIFF start.
    const size_t ifd0Next = p.tiff + ifd0 + 2 + 12 * size_t(ifd0Count);
    const uint32_t ifd1 = Get(good, ifd0Next, 4, p.big);
    // The second directory describes the thumbnail. One of the damages edits its length entry, so
    // it has to exist.
    ASSERT_NE(ifd1, 0u);

    struct Damage
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // Each entry breaks one structural rule and leaves the rest of the file intact. The loop links
    // the first directory to itself, so a reader that follows links without keeping count would
    // never finish.
    const Damage damages[] = {
        {"directory count beyond the block", [&](auto& f) { Put(f, p.tiff + ifd0, 2, p.big, 0xFFFF); }},
        {"first directory beyond the block", [&](auto& f) { Put(f, p.tiff + 4, 4, p.big, 0x7FFFFFF0); }},
        {"exif directory beyond the block",
         [&](auto& f) { Put(f, EntryOf(f, p, ifd0, 0x8769) + 8, 4, p.big, 0xFFFFFF00); }},
        {"value beyond the block", [&](auto& f) { Put(f, EntryOf(f, p, ifd0, 0x010F) + 4, 4, p.big, 0x40000000); }},
        {"value count overflowing", [&](auto& f) {
             const size_t entry = EntryOf(f, p, ifd0, 0x011A);
             // In 32 bits 0xFFFFFFFF * 8 wraps to 0xFFFFFFF8, and adding an offset to that can
             // wrap again to a small number, so a bounds check done in 32 bits could pass by
             // mistake.
             Put(f, entry + 4, 4, p.big, 0xFFFFFFFF); // rationals: 8 bytes each
         }},
        {"thumbnail beyond the block", [&](auto& f) { Put(f, EntryOf(f, p, ifd1, 0x0202) + 8, 4, p.big, 0x00FFFFFF); }},
        {"directories in a loop", [&](auto& f) { Put(f, ifd0Next, 4, p.big, ifd0); }},
        {"not a byte order", [&](auto& f) { f[p.tiff] = 'X'; }},
        {"wrong magic number", [&](auto& f) { Put(f, p.tiff + 2, 2, p.big, 43); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        // Guards the test itself: a damage that changed nothing would only test the good file.
        ASSERT_NE(bytes, good);
        CKyImage image;
        ASSERT_EQ(image.Decode(bytes.data(), uint32_t(bytes.size()), 3), 1) << image.GetLastError();
        EXPECT_TRUE(SamePixels(image, reference));
        const EXIFINFO* info = image.GetExifInfo();
        // The record is all or nothing: even when the fault sits in the thumbnail directory, after
        // the camera make could have been read, no field may survive.
        EXPECT_FALSE(info->IsExif);
        EXPECT_STREQ(info->CameraMake, "");
        EXPECT_EQ(info->Orientation, 0);
        EXPECT_EQ(info->ThumbnailSize, 0u);
        const auto damaged = folder / "damaged.jpg";
        WriteBytes(damaged, bytes);
        EXPECT_EQ(image.GetExifThumbnail(Wide(damaged), Wide(folder / "t.jpg"), 3), 0);
        EXPECT_FALSE(std::filesystem::exists(folder / "t.jpg"));
    }
    // Random damage anywhere in the block: the picture always loads whole.
    std::mt19937 random(2024);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> bytes = good;
        const int changes = 1 + int(random() % 8);
        for (int k = 0; k < changes; ++k)
            bytes[p.tiff + random() % (p.end - p.tiff)] = uint8_t(random());
        CKyImage image;
        ASSERT_EQ(image.Decode(bytes.data(), uint32_t(bytes.size()), 3), 1) << round;
        ASSERT_TRUE(SamePixels(image, reference)) << round;
    }
}

TEST(KyImageExif, CameraRawRecordAndOrientation)
{
    const auto folder = KyTest::MakeTemporaryFolder("rawexif");
    for (uint32_t orientation : {1u, 6u, 8u, 3u}) {
        SCOPED_TRACE(orientation);
        const auto file = folder / ("negative" + std::to_string(orientation) + ".dng");
        WriteBytes(file, SyntheticNegative(64, 48, orientation));
        CKyImage image;
        // Type 19 selects the camera raw reader.
        ASSERT_EQ(image.Load(Wide(file), 19), 1) << image.GetLastError();
        const EXIFINFO* info = image.GetExifInfo();
        ASSERT_TRUE(info->IsExif);
        EXPECT_STREQ(info->CameraMake, "KyTest");
        EXPECT_EQ(info->Orientation, int32_t(orientation));
        // As the sensor holds it: the lit half on the left.
        EXPECT_EQ(image.GetWidth(), 64u);
        EXPECT_GT(image.GetPixelGray(5, 24), image.GetPixelGray(58, 24));
        CKyImage upright(image);
        ASSERT_EQ(upright.RotateExif(), 1);
        // Of the four orientations used here only 6 and 8 are quarter turns, which exchange 64 and
        // 48.
        EXPECT_EQ(upright.GetWidth(), orientation >= 5 ? 48u : 64u);
        // The expected picture is built with the plain turning methods: 6 is a turn to the right,
        // 8 to the left, 3 a half turn, and for 1 the copy stays as it is.
        CKyImage expected(image);
        if (orientation == 6) {
            ASSERT_EQ(expected.RotateRight(), 1);
        } else if (orientation == 8) {
            ASSERT_EQ(expected.RotateLeft(), 1);
        } else if (orientation == 3) {
            ASSERT_EQ(expected.Rotate180(), 1);
        }
        EXPECT_TRUE(SamePixels(upright, expected));
        // The synthetic file holds no thumbnail.
        EXPECT_EQ(image.GetExifThumbnail(Wide(file), Wide(folder / "thumb.jpg"), 19), 0);
        EXPECT_FALSE(std::filesystem::exists(folder / "thumb.jpg"));
    }
}

} // namespace
