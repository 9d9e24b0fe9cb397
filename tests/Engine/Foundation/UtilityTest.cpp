/*
 * Tests helpers that turn a picture's alpha into a region, load pictures from resources and files,
 * look up files and module folders, and write a resource to disk. A resource is addressed by
 * number, type and module, where the module may be a Qt resource path or a plain folder; 8143 is
 * expected to exist in the built-in one and 4242 to be absent. Failure is expected as an empty
 * region, a null picture or 0. Tests that write files do so in a temporary folder they request by
 * name.
 */
#include "Engine/Foundation/Utility.h"
#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Controls/TranslucentTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <random>
#include <string>

using TranslucentTest::Filled;
using TranslucentTest::SavePicture;

namespace {

const QString kBuiltin = QStringLiteral(":/Engine/Builtin");

// Every pixel of the picture is in the region exactly when its alpha exceeds
// the threshold.
void ExpectRegionFollowsAlpha(const QImage& picture, const QRegion& region, int threshold)
{
    // One known format makes the alpha readable in the same way for any input; a picture without
    // alpha becomes 255 everywhere.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            ASSERT_EQ(region.contains(QPoint(x, y)), qAlpha(argb.pixel(x, y)) > threshold) << x << "," << y;
    // The loop looks only at points inside the picture, so parts of the region that stick out must
    // be caught by its bounding box.
    EXPECT_TRUE(region.boundingRect().isEmpty() || QRect(0, 0, argb.width(), argb.height()).contains(region.boundingRect()));
}

// The CRC that PNG requires, computed bit by bit from the low end, starting with all ones and
// inverted at the end. A wrong value would have the reader reject the chunk for its checksum
// instead of for its claimed size.
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        // Each of the eight steps below shifts out one bit. 0u - (crc & 1u) is all ones when that
        // bit is set and zero otherwise, so the polynomial is mixed in only for set bits, without
        // a branch.
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores numbers with the high byte first: 100000 is 0x000186A0 and gives the bytes 00 01 86
// A0.
std::string BigEndian32(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A PNG chunk with its length and CRC.
std::string Chunk(const std::string& type, const std::string& data)
{
    // The length counts the data alone, while the CRC also covers the four letters of the type.
    return BigEndian32(uint32_t(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

// The resource files in the source tree, read straight from disk as a reference that does not pass
// through the code under test.
std::filesystem::path SourceResourceFolder()
{
    return KyTest::TestDataDir() / ".." / ".." / "Resource" / "Engine";
}

} // namespace

TEST(UtilityTest, RegionFromAlphaKeepsThePixelsAboveTheThreshold)
{
    EXPECT_EQ(CUtility::CreateRegionFromBitmap(Filled(5, 4, Qt::red)), QRegion(0, 0, 5, 4));
    EXPECT_TRUE(CUtility::CreateRegionFromBitmap(Filled(5, 4, Qt::transparent)).isEmpty());
    EXPECT_TRUE(CUtility::CreateRegionFromBitmap(QImage()).isEmpty());

    // Clearing the middle column in both rows must split the region into two separate strips.
    QImage columns = Filled(3, 2, Qt::red);
    columns.setPixelColor(1, 0, Qt::transparent);
    columns.setPixelColor(1, 1, Qt::transparent);
    EXPECT_EQ(CUtility::CreateRegionFromBitmap(columns), QRegion(0, 0, 1, 2) + QRegion(2, 0, 1, 2));

    // A picture without alpha is opaque everywhere.
    QImage opaque(7, 3, QImage::Format_RGB32);
    opaque.fill(Qt::black);
    EXPECT_EQ(CUtility::CreateRegionFromBitmap(opaque, 200), QRegion(0, 0, 7, 3));

    // The threshold itself is left out.
    QImage levels = Filled(3, 1, QColor(0, 0, 0, 100));
    levels.setPixelColor(2, 0, QColor(0, 0, 0, 101));
    EXPECT_EQ(CUtility::CreateRegionFromBitmap(levels, 100), QRegion(2, 0, 1, 1));
    // With threshold 0 the pixels of alpha 100 count as well, so the whole row is in.
    EXPECT_EQ(CUtility::CreateRegionFromBitmap(levels, 0), QRegion(0, 0, 3, 1));

    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(19);
    std::uniform_int_distribution<int> alpha(0, 255);
    QImage noise(37, 23, QImage::Format_ARGB32);
    // Every fifth row is fully transparent, which puts empty rows between the filled ones.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgba(10, 20, 30, y % 5 == 0 ? 0 : alpha(random)));
    // At 255 no alpha can be greater, so the region must come out empty.
    for (const int threshold : {0, 128, 254, 255})
        ExpectRegionFollowsAlpha(noise, CUtility::CreateRegionFromBitmap(noise, uint8_t(threshold)), threshold);

    // Repeated rows form one band.
    QImage bands = Filled(6, 6, Qt::transparent);
    for (int y = 1; y < 5; ++y)
        for (const int x : {1, 2, 4})
            bands.setPixelColor(x, y, Qt::red);
    const QRegion banded = CUtility::CreateRegionFromBitmap(bands);
    EXPECT_EQ(banded, QRegion(1, 1, 2, 4) + QRegion(4, 1, 1, 4));
    // Rows 1 to 4 each have the runs 1-2 and 4. Merged downwards they make two rectangles; left
    // row by row they would make eight.
    EXPECT_EQ(banded.rectCount(), 2);
}

TEST(UtilityTest, RegionsOfFilesAndResources)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("utility-region");
    QImage picture = Filled(4, 4, Qt::transparent);
    picture.setPixelColor(1, 2, Qt::green);
    const std::wstring file = SavePicture(picture, folder / "dot.png");
    EXPECT_EQ(CUtility::CreateRegion(file.c_str()), QRegion(1, 2, 1, 1));
    EXPECT_TRUE(CUtility::CreateRegion((folder / "missing.png").wstring().c_str()).isEmpty());
    // The cast makes the null a file path, so that the overload taking a path is called.
    EXPECT_TRUE(CUtility::CreateRegion(static_cast<const wchar_t*>(nullptr)).isEmpty());

    const QImage resource(kBuiltin + QStringLiteral("/8143.png"));
    // Fatal, because a null picture has no pixels to compare and would match an empty region
    // without testing anything.
    ASSERT_FALSE(resource.isNull());
    ExpectRegionFollowsAlpha(resource, CUtility::CreateRegion(8143u, L"PNG", kBuiltin, 0), 0);
    EXPECT_TRUE(CUtility::CreateRegion(4242u, L"PNG", kBuiltin, 0).isEmpty());
}

TEST(UtilityTest, IsFileExistOnlyForReadableFiles)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("utility-exist");
    KyTest::WriteFile(folder / "file.txt", "x");
    EXPECT_EQ(CUtility::IsFileExist((folder / "file.txt").wstring().c_str()), 1);
    // A folder exists on disk but is not a file that can be read.
    EXPECT_EQ(CUtility::IsFileExist(folder.wstring().c_str()), 0);
    EXPECT_EQ(CUtility::IsFileExist((folder / "none").wstring().c_str()), 0);
    EXPECT_EQ(CUtility::IsFileExist(L""), 0);
    EXPECT_EQ(CUtility::IsFileExist(nullptr), 0);
}

TEST(UtilityTest, ModulePathIsTheFolderOfTheModuleWithASeparator)
{
    // dladdr finds the loaded module that contains an address and returns 0 if there is none. This
    // yields the expected folder independently of GetModulePath.
    Dl_info engine{};
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&CUtility::IsFileExist), &engine), 0);
    const std::wstring expected = std::filesystem::path(engine.dli_fname).parent_path().wstring() + L"/";
    EXPECT_EQ(CUtility::GetModulePath(reinterpret_cast<const void*>(&CUtility::IsFileExist)), expected);
    // A null address means the running program, whose path Linux exposes as this link.
    const std::wstring executable = std::filesystem::read_symlink("/proc/self/exe").parent_path().wstring() + L"/";
    EXPECT_EQ(CUtility::GetModulePath(nullptr), executable);
}

TEST(UtilityTest, PicturesOfResourcesAndFiles)
{
    const QImage expected(kBuiltin + QStringLiteral("/8143.png"));
    const QImage loaded = CUtility::LoadImageW(8143u, L"PNG", kBuiltin);
    // Both sides are brought to one format because QImage's == also compares the format.
    EXPECT_EQ(loaded.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(CUtility::LoadImageW(4242u, L"PNG", kBuiltin).isNull());
    EXPECT_TRUE(CUtility::LoadImageW(8143u, nullptr, kBuiltin).isNull());
    // The type is part of the address: a number stored as PNG is not found as a bitmap.
    EXPECT_TRUE(CUtility::LoadImageW(8143u, CUtility::RT_BITMAP, kBuiltin).isNull());
    // An empty module is the engine's current language library.
    const QImage current = CUtility::LoadImageW(8143u, L"PNG");
    EXPECT_FALSE(current.isNull());

    // A bitmap resource loses its alpha.
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("utility-pictures");
    // Here the module is a folder on disk, and resource 7 of bitmap type is its file 7.bmp.
    ASSERT_TRUE(Filled(3, 2, QColor(10, 20, 30, 40)).save(QString::fromStdString((folder / "7.bmp").string()), "BMP"));
    const QImage bitmap = CUtility::LoadImageW(7u, CUtility::RT_BITMAP, QString::fromStdString(folder.string()));
    // Fatal, because a null picture also reports no alpha channel and would pass the next check.
    ASSERT_EQ(bitmap.size(), QSize(3, 2));
    EXPECT_FALSE(bitmap.hasAlphaChannel());
}

TEST(UtilityTest, BrokenHugeAndMissingPictureFilesGiveNoPicture)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("utility-broken");
    KyTest::WriteFile(folder / "garbage.png", "not a picture at all");
    // A PNG whose header claims 100000 x 100000 pixels: refused by the
    // reader's allocation limit before any pixel is allocated.
    const std::string huge =
        std::string("\x89PNG\r\n\x1a\n", 8) +
        Chunk("IHDR", BigEndian32(100000) + BigEndian32(100000) + std::string("\x08\x06\x00\x00\x00", 5)) +
        Chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + Chunk("IEND", "");
    KyTest::WriteFile(folder / "huge.png", huge);
    const QImage good = Filled(2, 2, Qt::red);
    const std::wstring goodFile = SavePicture(good, folder / "good.png");
    // Half of a real PNG keeps the correct signature, so only the missing rest can give it away. A
    // partly decoded picture must not be returned.
    const std::string bytes = KyTest::ReadFile(folder / "good.png");
    KyTest::WriteFile(folder / "cut.png", bytes.substr(0, bytes.size() / 2));

    for (const char* name : {"garbage.png", "huge.png", "cut.png", "missing.png"})
        EXPECT_TRUE(CUtility::LoadImageFile((folder / name).wstring().c_str()).isNull()) << name;
    EXPECT_TRUE(CUtility::LoadImageFile(folder.wstring().c_str()).isNull());
    // The intact file in the same folder loads, so the refusals above are not caused by the path.
    EXPECT_EQ(CUtility::LoadImageFile(goodFile.c_str()).size(), QSize(2, 2));
}

TEST(UtilityTest, ExtractResourceToFileWritesTheBytesAndKeepsTheOldFileOnFailure)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("utility-extract");
    const std::filesystem::path target = folder / "out.png";
    const std::string source = KyTest::ReadFile(SourceResourceFolder() / "8143.png");
    // An empty or tiny reference would make the byte comparison and the halved size limit below
    // meaningless.
    ASSERT_GT(source.size(), 64u);

    EXPECT_EQ(CUtility::ExtractResourceToFile(L"PNG", 8143u, target.wstring().c_str(), kBuiltin), 1);
    EXPECT_EQ(KyTest::ReadFile(target), source);

    // A missing resource leaves the file as it was.
    KyTest::WriteFile(target, "old");
    EXPECT_EQ(CUtility::ExtractResourceToFile(L"PNG", 4242u, target.wstring().c_str(), kBuiltin), 0);
    EXPECT_EQ(KyTest::ReadFile(target), "old");
    EXPECT_EQ(CUtility::ExtractResourceToFile(L"PNG", 8143u, nullptr, kBuiltin), 0);
    // The folder "no" does not exist, and the call fails instead of reporting success.
    EXPECT_EQ(CUtility::ExtractResourceToFile(L"PNG", 8143u, (folder / "no" / "x.png").wstring().c_str(), kBuiltin),
              0);

    // A write cut short, as on a full disk, keeps the old file whole.
    {
        // Writing more than half of the resource fails while this object lives. The inner block
        // ends the limit before the checks that follow.
        KyTest::ScopedFileSizeLimit limit(source.size() / 2);
        EXPECT_EQ(CUtility::ExtractResourceToFile(L"PNG", 8143u, target.wstring().c_str(), kBuiltin), 0);
    }
    EXPECT_EQ(KyTest::ReadFile(target), "old");
    // The folder must hold out.png and nothing else, even after the write that failed midway.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left";
}
