// The image store, its constructors, the type tables and the file rules.

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace KyImageTest;

// Checks CKyImage from creating a picture through pixel access to saving, loading and encoding.
// Each test builds its own images, so the order of the tests does not matter, and those that write
// files work in a temporary folder of their own name. In the file tests a picture goes out through
// Save, is read back by a constructor or Load, and is compared with SamePixels. Calls are judged
// by their 1 or 0 result, by IsValid and by the text of GetLastError. Picture types are plain ids,
// for example 1 for BMP, 3 for JPEG and 4 for PNG.
TEST(KyImage, CreateGivesPaddedRowsAndRoundsTheDepth)
{
    struct Case
    {
        uint32_t width, height, bpp;
        uint16_t storedBpp;
        uint32_t rowBytes, colors;
    };
    // Rows are padded to a multiple of four bytes: 641 pixels of 24 bits take 1923 bytes, stored
    // as 1924. Depths without storage of their own move to 1, 4, 8 or 24, so 2 bits becomes 4 with
    // 16 colours, and 32 drops to 24.
    const Case cases[] = {
        {640, 480, 24, 24, 1920, 0}, {641, 480, 24, 24, 1924, 0}, {33, 5, 1, 1, 8, 2},
        {10, 10, 2, 4, 8, 16},       {10, 10, 16, 24, 32, 0},     {10, 10, 32, 24, 32, 0},
        {7, 3, 8, 8, 8, 256},        {5, 2, 0, 1, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
        CKyImage image;
        void* header = image.Create(c.width, c.height, c.bpp, 1);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header, image.GetDIB());
        EXPECT_EQ(image.GetBpp(), c.storedBpp);
        EXPECT_EQ(image.GetEffWidth(), c.rowBytes);
        EXPECT_EQ(image.GetNumColors(), c.colors);
        EXPECT_EQ(image.GetSize(), 40 + 4 * c.colors + c.rowBytes * c.height);
        EXPECT_EQ(image.GetType(), 1u);
        const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
        EXPECT_EQ(info->biSize, 40u);
        EXPECT_EQ(info->biWidth, int32_t(c.width));
        EXPECT_EQ(info->biHeight, int32_t(c.height));
        EXPECT_EQ(image.IsValid(), 1);
        for (uint32_t i = 0; i < c.colors; ++i)
            EXPECT_EQ(image.GetPalette()[i].rgbRed, 0);
    }
}

TEST(KyImage, CreateRefusesEmptyAndOversizedPictures)
{
    CKyImage image;
    // A valid picture has to be there first, otherwise the refused Create below would have no
    // content to drop.
    ASSERT_NE(image.Create(4, 4, 24, 0), nullptr);
    EXPECT_EQ(image.Create(0, 480, 24, 0), nullptr);
    EXPECT_EQ(image.IsValid(), 0) << "the old content is dropped";
    EXPECT_STRNE(image.GetLastError(), "");
    EXPECT_EQ(image.Create(640, 0, 24, 0), nullptr);
    // 1610612736 bytes is the limit: 32768 x 16384 x 24 / 8 exceeds it.
    EXPECT_EQ(image.Create(32768, 16385, 24, 0), nullptr);
    // Modulo 2^32 this product of the sides is 1, so a size worked out in 32 bits would look tiny
    // and pass the limit.
    EXPECT_EQ(image.Create(0xFFFFFFFFu, 0xFFFFFFFFu, 24, 0), nullptr);
}

TEST(KyImage, ClearFillsEveryByteByDepth)
{
    struct Case
    {
        uint32_t bpp;
        uint8_t value, expected;
    };
    // Value 1 at 1 bit sets every bit of the byte; at 4 bits the low nibble fills both halves, so
    // 0x13 becomes 0x33. At 8 and 24 bits the byte is stored as given.
    const Case cases[] = {{1, 1, 255}, {1, 0, 0}, {4, 0x13, 0x33}, {4, 5, 0x55}, {8, 0x13, 0x13}, {24, 200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bpp " << c.bpp << " value " << int(c.value));
        CKyImage image(33, 3, c.bpp, 0);
        image.Clear(c.value);
        const uint8_t* bits = image.GetBits(0);
        // The loop runs over whole stored rows, so the padding must be filled too: 33 pixels of 1
        // bit need 5 bytes, but 8 are checked in each row.
        for (uint32_t i = 0; i < image.GetEffWidth() * image.GetHeight(); ++i)
            ASSERT_EQ(bits[i], c.expected) << "byte " << i;
    }
    CKyImage empty;
    empty.Clear(1); // nothing to fill, nothing happens
    EXPECT_EQ(empty.IsValid(), 0);
}

TEST(KyImage, GetBitsAddressesStoredRows)
{
    CKyImage image(5, 4, 24, 0);
    uint8_t* first = image.GetBits(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(image.GetBits(1), first + image.GetEffWidth());
    EXPECT_EQ(image.GetBits(3), first + 3 * image.GetEffWidth());
    EXPECT_EQ(image.GetBits(4), nullptr);
    CKyImage empty;
    EXPECT_EQ(empty.GetBits(0), nullptr);
    // Stored row 0 is the bottom row of the picture: GetPixelColor's y counts from there.
    first[0] = 11;
    EXPECT_EQ(image.GetPixelColor(0, 0).rgbBlue, 11);
}

TEST(KyImage, TypeNamesAndLookups)
{
    struct ExtCase
    {
        const wchar_t* text;
        uint32_t id;
    };
    // Case and dots are ignored here, wherever the dots stand, so .j.2.k gives 11. Long spellings
    // such as JPEG and TIFF are not accepted as extensions; the name lookup below takes them.
    for (const ExtCase& c : std::initializer_list<ExtCase>{{L"jpg", 3},   {L".JPG", 3},   {L"Jpg", 3},   {L".png", 4},
                                                           {L"JPEG", 0},  {L"TIFF", 0},   {L"", 0},      {L"...", 0},
                                                           {L"wbmp", 9},  {L".j.2.k", 11}, {L"RAW", 19}, {L"ska", 18}}) {
        SCOPED_TRACE(testing::Message() << "ext '" << std::string(c.text, c.text + wcslen(c.text)) << "'");
        EXPECT_EQ(CKyImage::GetImageTypeFromExt(c.text), c.id);
    }
    for (const ExtCase& c : std::initializer_list<ExtCase>{
             {L"JPEG", 3}, {L"Tiff", 6}, {L"jp", 0},   {L"jfif", 3}, {L"cur", 5},  {L"EMF", 10}, {L"jp2", 11},
             {L"jpc", 12}, {L"pgm", 14}, {L"ppm", 14}, {L"ras", 15}, {L"jng", 17}, {L"CR2", 19}, {L"3fr", 19},
             {L"orf", 19}, {L"psd", 20}, {L"xyz", 0},  {L"wbmp", 9}, {L"bmpx", 1}, {L"", 0}}) {
        SCOPED_TRACE(testing::Message() << "name '" << std::string(c.text, c.text + wcslen(c.text)) << "'");
        EXPECT_EQ(CKyImage::GetTypeIdFromName(c.text), c.id);
    }
    EXPECT_EQ(CKyImage::GetNumTypes(), 19u);
    // Index and id differ because id 16 is a gap: index 15 is id 15, index 16 is id 17 and index
    // 19 is id 20. The loop starts at index 0, the unknown type, which the count of 19 leaves out.
    for (uint32_t index = 0; index <= 19; ++index) {
        const uint32_t id = CKyImage::GetTypeIdFromIndex(index);
        EXPECT_EQ(id, index <= 15 ? index : index + 1);
        EXPECT_EQ(CKyImage::GetTypeIndexFromId(id), index);
    }
    EXPECT_EQ(CKyImage::GetTypeIdFromIndex(20), 0u);
    EXPECT_EQ(CKyImage::GetTypeIndexFromId(16), 0u);
    EXPECT_EQ(CKyImage::GetTypeIndexFromId(21), 0u);

    CKyImage image(4);
    EXPECT_EQ(image.GetExt(), L"PNG");
    // A refused SetType does not keep the old type: the PNG image falls back to 0.
    EXPECT_EQ(image.SetType(16), 0);
    EXPECT_EQ(image.GetType(), 0u);
    EXPECT_EQ(image.GetExt(), L"");
    CKyImage gap(16);
    EXPECT_EQ(gap.GetExt(), L"");
    EXPECT_EQ(image.SetType(12), 1);
    EXPECT_EQ(image.GetExt(), L"J2C");
    EXPECT_EQ(image.SetType(21), 0);
}

TEST(KyImage, CopyTakesPixelsAndPlanesByFlag)
{
    CKyImage source;
    FillPattern(source, 9, 7, 8);
    source.SetType(4);
    source.AlphaCreate();
    source.AlphaSet(2, 3, 17);
    source.SelectionAddRect(RECT{1, 1, 4, 4});

    CKyImage exact(source);
    EXPECT_TRUE(SamePixels(exact, source));
    EXPECT_EQ(exact.GetType(), 4u);
    EXPECT_EQ(exact.AlphaGet(2, 3), 17);
    EXPECT_EQ(exact.SelectionIsValid(), 1);
    EXPECT_NE(exact.GetBits(0), source.GetBits(0)) << "never shared";

    CKyImage bare;
    // With the three flags off, size and palette still arrive. The pixel contents are not
    // compared, since they were not asked for.
    bare.Copy(source, 0, 0, 0);
    EXPECT_EQ(bare.GetWidth(), 9u);
    EXPECT_EQ(bare.AlphaIsValid(), 0);
    EXPECT_EQ(bare.SelectionIsValid(), 0);
    EXPECT_EQ(std::memcmp(bare.GetPalette(), source.GetPalette(), source.GetPaletteSize()), 0)
        << "the palette comes along without the pixels";
}

TEST(KyImage, PixelAccessByDepth)
{
    // Grey weights: (306 R + 601 G + 117 B) >> 10.
    CKyImage colour(3, 2, 24, 0);
    colour.SetPixelColor(1, 0, RGBQUAD{30, 20, 200, 0});
    // 61200 + 12020 + 3510 is 76730, and shifted right by 10 this gives 74. RGBQUAD lists blue
    // first, so 200 is the red.
    EXPECT_EQ(colour.GetPixelGray(1, 0), (200 * 306 + 20 * 601 + 30 * 117) >> 10);
    colour.SetPixelColor(2, 1, uint32_t(0x00102030)); // red 0x30, green 0x20, blue 0x10
    const RGBQUAD c = colour.GetPixelColor(2, 1);
    EXPECT_EQ(c.rgbRed, 0x30);
    EXPECT_EQ(c.rgbGreen, 0x20);
    EXPECT_EQ(c.rgbBlue, 0x10);
    colour.SetPixelColor(5, 5, RGBQUAD{1, 2, 3, 0}); // outside: nothing written

    CKyImage gray(4, 4, 8, 0);
    gray.SetGrayPalette();
    EXPECT_EQ(gray.IsGrayScale(), 1);
    gray.SetPixelColor(1, 2, RGBQUAD{77, 77, 77, 0});
    EXPECT_EQ(gray.GetPixelIndex(1, 2), 77);
    // The weights add up to 1024, so a grey colour maps to itself: 77 * 1024 >> 10 is 77.
    EXPECT_EQ(gray.GetPixelGray(1, 2), 77);

    CKyImage palette(4, 4, 4, 0);
    palette.SetPaletteColor(3, 250, 0, 0);
    palette.SetPaletteColor(9, 0, 0, 250);
    // Blue comes first in the braces: the colour is 10 away from entry 9 in blue, but 245 away
    // from entry 3 in red.
    palette.SetPixelColor(0, 0, RGBQUAD{240, 10, 5, 0}); // nearest: entry 9
    EXPECT_EQ(palette.GetPixelIndex(0, 0), 9);
    EXPECT_EQ(palette.GetPixelColor(0, 0).rgbBlue, 250);
    EXPECT_EQ(palette.IsIndexed(), 1);
    EXPECT_EQ(palette.IsGrayScale(), 0);

    CKyImage mono(9, 1, 1, 0);
    mono.Clear(0); // new pixels are undefined
    mono.SetPaletteColor(1, 255, 255, 255);
    mono.SetPixelIndex(8, 0, 1);
    // Bits run from the high end: pixel 8 is the first of byte 1, hence 0x80. The whole byte is
    // compared, which is why the row was cleared first.
    EXPECT_EQ(mono.GetBits(0)[1], 0x80);
    EXPECT_EQ(mono.GetPixelColor(8, 0).rgbGreen, 255);
}

TEST(KyImage, ColorTypeAndVersion)
{
    CKyImage image(2, 2, 8, 0);
    EXPECT_EQ(image.GetColorType(), 1);
    image.Create(2, 2, 24, 0);
    EXPECT_EQ(image.GetColorType(), 2);
    image.AlphaCreate();
    EXPECT_EQ(image.GetColorType(), 4);
    EXPECT_STREQ(CKyImage::GetVersion(), "CxImage 7.0.1");
    EXPECT_FLOAT_EQ(CKyImage::GetVersionNumber(), 7.00001f);
}

TEST(KyImage, ProgressIsAPlainStore)
{
    CKyImage image;
    image.SetProgress(42);
    EXPECT_EQ(image.GetProgress(), 42);
}

TEST(KyImage, UnreadableSourcesGiveEmptyImages)
{
    const auto folder = KyTest::MakeTemporaryFolder("unreadable");
    CKyImage missing(Wide(folder / "missing.png"), 4);
    EXPECT_EQ(missing.IsValid(), 0);
    EXPECT_STRNE(missing.GetLastError(), "");

    const uint8_t junk[] = "this is no picture at all, not even close";
    CKyImage fromBuffer(junk, sizeof(junk), 0);
    EXPECT_EQ(fromBuffer.IsValid(), 0);
    EXPECT_STRNE(fromBuffer.GetLastError(), "");

    KyTest::WriteFile(folder / "folder.png", "");
    // The file is empty and type 0 names no format, so there is neither a hint nor a byte to
    // recognise.
    CKyImage empty(Wide(folder / "folder.png"), 0);
    EXPECT_EQ(empty.IsValid(), 0);
}

TEST(KyImage, SaveRefusesUnwritableTypesWithoutTouchingTheFile)
{
    const auto folder = KyTest::MakeTemporaryFolder("savetypes");
    CKyImage image;
    FillPattern(image, 8, 8, 24);
    for (uint32_t type : {0u, 16u, 10u, 19u, 20u, 21u, 99u}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        const auto path = folder / ("picture" + std::to_string(type));
        // The first try runs while the path does not exist, the second over an old file: a refusal
        // must come before anything is created or truncated.
        EXPECT_EQ(image.Save(Wide(path), type), 0);
        EXPECT_FALSE(std::filesystem::exists(path)) << "no file is made for a type that cannot be written";
        KyTest::WriteFile(path, "old picture");
        EXPECT_EQ(image.Save(Wide(path), type), 0);
        EXPECT_EQ(KyTest::ReadFile(path), "old picture");
    }
}

TEST(KyImage, FailedSaveKeepsTheExistingPicture)
{
    const auto folder = KyTest::MakeTemporaryFolder("failedsave");
    const auto path = folder / "keep.png";
    CKyImage original;
    FillPattern(original, 16, 16, 24);
    ASSERT_EQ(original.Save(Wide(path), 4), 1);
    const auto before = ReadBytes(path);

    CKyImage empty;
    EXPECT_EQ(empty.Save(Wide(path), 4), 0) << "nothing to write";
    CKyImage tooLarge;
    // JPEG stores its sides in 16 bits, and 70000 exceeds 65535. The type argument decides the
    // codec, whatever extension the path has.
    FillPattern(tooLarge, 70000, 1, 24);
    EXPECT_EQ(tooLarge.Save(Wide(path), 3), 0) << "JPEG cannot hold 70000 columns";
    EXPECT_EQ(ReadBytes(path), before);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "keep.png") << "no temporary file is left behind";

    CKyImage reread(Wide(path), 4);
    EXPECT_TRUE(SamePixels(reread, original));
}

TEST(KyImage, SaveReplacesThroughALinkAndKeepsTheMode)
{
    const auto folder = KyTest::MakeTemporaryFolder("savelink");
    const auto real = folder / "real.bmp";
    const auto link = folder / "link.bmp";
    KyTest::WriteFile(real, "old");
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    std::filesystem::create_symlink(real, link);
    CKyImage image;
    FillPattern(image, 5, 5, 24);
    ASSERT_EQ(image.Save(Wide(link), 1), 1);
    // Putting a new file in the place of the link would turn the link into a plain file and lose
    // the mode of its target. Both must survive.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
    CKyImage reread(Wide(real), 1);
    EXPECT_TRUE(SamePixels(reread, image));

    // A file the user may not write is not replaced.
    std::filesystem::permissions(real, std::filesystem::perms(0440));
    // Root bypasses the permission bits, so the refusal can be expected for other users alone.
    if (::geteuid() != 0) {
        EXPECT_EQ(image.Save(Wide(real), 1), 0);
    }
    EXPECT_EQ(image.Save(Wide(folder / "no such folder" / "x.bmp"), 1), 0);
}

TEST(KyImage, WideFileNames)
{
    const auto folder = KyTest::MakeTemporaryFolder("widenames");
    CKyImage image;
    FillPattern(image, 9, 7, 24);
    const std::wstring name = Wide(folder) + L"/\uC0AC\uC9C4 \u00E9t\u00E9.bmp"; // "사진 été.bmp"
    ASSERT_EQ(image.Save(name, 1), 1) << image.GetLastError();
    EXPECT_TRUE(std::filesystem::exists(folder / u8"\uC0AC\uC9C4 \u00E9t\u00E9.bmp"));
    CKyImage reread(name, 0);
    EXPECT_TRUE(SamePixels(reread, image));
}

TEST(KyImage, LoadRecognisesTheContentAfterAWrongType)
{
    const auto folder = KyTest::MakeTemporaryFolder("recognise");
    CKyImage image;
    FillPattern(image, 12, 10, 24);
    ASSERT_EQ(image.Save(Wide(folder / "picture.png"), 4), 1);
    CKyImage reread;
    // PNG data is announced as JPEG: the typed attempt fails, recognition by content takes over,
    // and the type becomes 4 rather than the 3 passed in.
    EXPECT_EQ(reread.Load(Wide(folder / "picture.png"), 3), 1);
    EXPECT_EQ(reread.GetType(), 4u);
    EXPECT_TRUE(SamePixels(reread, image));
    EXPECT_EQ(reread.Load(Wide(folder / "picture.png"), 0), 1);
    EXPECT_EQ(reread.Load(Wide(folder / "picture.png"), 16), 1);

    // Both attempts fail: the typed attempt's error stays.
    KyTest::WriteFile(folder / "broken.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "broken");
    // The bytes begin like a JPEG and then break off. The image still holds the PNG loaded above,
    // so IsValid must turn from 1 to 0.
    EXPECT_EQ(reread.Load(Wide(folder / "broken.jpg"), 3), 0);
    EXPECT_EQ(reread.IsValid(), 0);
    EXPECT_NE(std::string(reread.GetLastError()).find("JPEG"), std::string::npos) << reread.GetLastError();
}

TEST(KyImage, EncodeAndDecodeBuffers)
{
    CKyImage image;
    FillPattern(image, 20, 11, 8);
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    ASSERT_EQ(image.Encode(buffer, size, 4), 1);
    ASSERT_NE(buffer, nullptr);
    EXPECT_GT(size, 0);
    EXPECT_EQ(image.CheckFormat(buffer, uint32_t(size), 4), 1);
    EXPECT_EQ(image.CheckFormat(buffer, uint32_t(size), 0), 1);
    EXPECT_EQ(image.CheckFormat(buffer, uint32_t(size), 3), 0);
    CKyImage decoded(buffer, uint32_t(size), 4);
    EXPECT_TRUE(SamePixels(decoded, image));
    // Encode hands the buffer to the caller, who releases it through FreeMemory.
    CKyImage::FreeMemory(buffer);

    // The variable still holds the released address here; a refused Encode must overwrite it with
    // null.
    EXPECT_EQ(image.Encode(buffer, size, 0), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(image.Encode(buffer, size, 19), 0);
}
