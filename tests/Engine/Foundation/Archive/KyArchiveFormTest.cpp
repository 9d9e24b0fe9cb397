// The token forms of the settings archives, checked byte for byte.

#include "Engine/Foundation/Archive/KyArchiveColor.h"
#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Foundation/Archive/KyArchivePoint3D.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"

#include <boost/serialization/version.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using KyArchive::kCameraFormat;
using KyArchive::kEngineFormat;
using KyArchive::kSerialFormat;

// Four ints under class version 3, like the application manager's own settings.
struct FourSettings
{
    // The defaults are four values whose sequence 3 1 7 0 can be recognised in the expected text.
    int decimalPoint = 3;
    int angleDirection = 1;
    int deleteFileDays = 7;
    int angleType = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        // The version comes from the archive when reading. An older record leaves the members at
        // their defaults and consumes no tokens.
        if (version < 3)
            return;
        ar & decimalPoint & angleDirection & deleteFileDays & angleType;
    }
};

// Two members of one type, so that the second shows which tokens are written only once.
struct TwoPointArrays
{
    CKyPoint3DArray first;
    CKyPoint3DArray second;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar & first & second;
    }
};

// Holds one member for each basic token form: signed, unsigned, double, float and text.
struct Scalars
{
    int integer = 0;
    unsigned int count = 0;
    double real = 0.0;
    float single = 0.0f;
    std::wstring text;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar & integer & count & real & single;
        KyArchive::SerializeString(ar, text);
    }
};

// The first and third map have the same type and the second a different one, which separates
// preambles per type from preambles per map.
struct Maps
{
    std::map<int, int> flags;
    std::map<int, double> values;
    std::map<int, int> moreFlags;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        KyArchive::SerializeMap(ar, flags);
        KyArchive::SerializeMap(ar, values);
        KyArchive::SerializeMap(ar, moreFlags);
    }
};

struct NamedValues
{
    std::map<std::wstring, double> values;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        KyArchive::SerializeMap(ar, values);
    }
};

struct Colours
{
    D3DCOLORVALUE first{};
    D3DCOLORVALUE second{};
    std::vector<double> table;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar & first & second;
        KyArchive::SerializeArray(ar, table);
    }
};

template <class T>
std::wstring Written(const T& object, const KyArchive::Format& format = kEngineFormat)
{
    // Finish closes the archive and returns its text with \n as the line end; bytes and \r\n come
    // later, from ToFileBytes.
    KyArchive::TextWriter writer(format);
    writer << object;
    return writer.Finish();
}

template <class T>
T ReadBack(const std::wstring& text, const KyArchive::Format& format = kEngineFormat)
{
    KyArchive::TextReader reader(text, format);
    // Members that the archive does not carry keep their initial values. Errors from the reader
    // pass through to the caller, which the tests for malformed input rely on.
    T object;
    reader >> object;
    return object;
}

CKyPoint3DArray Points(std::initializer_list<CKyPoint3D> points)
{
    CKyPoint3DArray array;
    for (const CKyPoint3D& point : points)
        array.Add(point);
    return array;
}

} // namespace

// The macro specialises a Boost template, so it stands outside the unnamed namespace and before
// the first use of the type in an archive. Without it the class version would be 0, and serialize
// would return without writing a field.
BOOST_CLASS_VERSION(FourSettings, 3)

TEST(KyArchiveFormTest, FourIntsUnderVersionThreeMatchTheStoredExample)
{
    // After the library version 12 come the tracking flag 0 and the class version 3, then the
    // fields 3 1 7 0.
    EXPECT_EQ(Written(FourSettings{}), L"22 serialization::archive 12 0 3 3 1 7 0\n");
    const std::string bytes = KyArchive::ToFileBytes(Written(FourSettings{}), kEngineFormat);
    EXPECT_EQ(bytes, "22 serialization::archive 12 0 3 3 1 7 0\r\n");
}

TEST(KyArchiveFormTest, PointArraysCarryPreamblesOnlyOnTheirTypesFirstOccurrence)
{
    TwoPointArrays arrays;
    arrays.first = Points({{1.0, 2.0, 0.0}, {3.0, 4.0, 0.0}});
    arrays.second = Points({{-0.25, 1.5, 0.0}});
    // The first "0 0" belongs to the outer struct, and "0 1" is the point array's preamble with
    // version 1. In "2 1 0 1" the count is 2, the element version 1, and "0 1" the preamble of the
    // point type. The second array needs no preambles: it starts directly with count 1 and element
    // version 1.
    const std::wstring expected = L"22 serialization::archive 12 0 0 "
                                  L"0 1 0 0 0 0 2 1 0 1 "
                                  L"1.00000000000000000e+000 2.00000000000000000e+000 0.00000000000000000e+000 "
                                  L"3.00000000000000000e+000 4.00000000000000000e+000 0.00000000000000000e+000 "
                                  L"1 1 -2.50000000000000000e-001 1.50000000000000000e+000 "
                                  L"0.00000000000000000e+000\n";
    EXPECT_EQ(Written(arrays), expected);

    // Reading starts from the literal text, not from the writer's output, so an error made alike
    // in both directions would still show.
    const auto read = ReadBack<TwoPointArrays>(expected);
    EXPECT_EQ(read.first, arrays.first);
    EXPECT_EQ(read.second, arrays.second);
}

TEST(KyArchiveFormTest, NumberAndTextTokens)
{
    Scalars scalars;
    scalars.integer = -42;
    // Above the largest signed 32-bit value, so a signed conversion would print a negative number.
    scalars.count = 4000000000u;
    scalars.real = 1.5;
    scalars.single = 1.5f;
    scalars.text = L"two words";
    // Doubles have 17 decimals and floats 8, both with three exponent digits. The text has its
    // wrapper's preamble "0 0", then its length 9 and the characters as they are.
    EXPECT_EQ(Written(scalars), L"22 serialization::archive 12 0 0 -42 4000000000 1.50000000000000000e+000 "
                                L"1.50000000e+000 0 0 9 two words\n");

    // An empty text is stored as length 0 followed by the separating space, which is why a space
    // stands before the line end.
    scalars.text.clear();
    scalars.real = -0.25;
    scalars.single = 0.596078455f;
    EXPECT_EQ(Written(scalars), L"22 serialization::archive 12 0 0 -42 4000000000 -2.50000000000000000e-001 "
                                L"5.96078455e-001 0 0 0 \n");
}

TEST(KyArchiveFormTest, DoublesReadBackBitForBit)
{
    const double values[] = {0.1,
                             1.0 / 3.0,
                             -2.0 / 7.0,
                             6.02214076e23,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             1e-300,
                             0.0};
    for (const double value : values) {
        Scalars scalars;
        scalars.real = value;
        // The reciprocal gives the float a different value from the double, for example 10 for
        // 0.1. Zero is kept as it is to avoid dividing by it.
        scalars.single = static_cast<float>(value == 0.0 ? 0.0 : 1.0 / value);
        const auto read = ReadBack<Scalars>(Written(scalars));
        // Comparing the bytes is stricter than ==, which would accept -0.0 for 0.0.
        EXPECT_EQ(std::memcmp(&read.real, &value, sizeof value), 0) << value;
        EXPECT_EQ(read.single, scalars.single) << value;
    }
}

TEST(KyArchiveFormTest, TextsKeepSpacesLineEndsAndKoreanCharacters)
{
    // The stored length, not white space, must end a text: these have spaces at the ends, nothing
    // but a space, or content that looks like two number tokens. The mix of \n and \r\n must come
    // back unchanged although line ends are converted for the file.
    const std::wstring texts[] = {L"", L" ", L"a b  c ", L"first\nsecond\r\nthird", L"측정 결과", L"12 34"};
    for (const std::wstring& text : texts) {
        Scalars scalars;
        scalars.text = text;
        // The round trip goes through the file bytes, since line ends and characters are converted
        // there and not in the writer.
        const std::string bytes = KyArchive::ToFileBytes(Written(scalars), kEngineFormat);
        const auto read = ReadBack<Scalars>(KyArchive::FromFileBytes(bytes, kEngineFormat));
        EXPECT_EQ(read.text, text);
    }
}

TEST(KyArchiveFormTest, KoreanTextIsStoredInCodePage949)
{
    Scalars scalars;
    scalars.text = L"한글";
    const std::string bytes = KyArchive::ToFileBytes(Written(scalars), kEngineFormat);
    // The length 2 counts characters, not bytes. The two syllables take four bytes here and six in
    // the UTF-8 of the serial format below, yet the number stays the same.
    EXPECT_NE(bytes.find("2 \xC7\xD1\xB1\xDB\r\n"), std::string::npos);
    const std::string utf8 = KyArchive::ToFileBytes(Written(scalars, kSerialFormat), kSerialFormat);
    EXPECT_NE(utf8.find("2 \xED\x95\x9C\xEA\xB8\x80\r\n"), std::string::npos);
}

TEST(KyArchiveFormTest, EngineMapsHaveNoBucketCount)
{
    Maps maps;
    // Given out of order on purpose: std::map sorts its keys, so key 1 is written before key 4.
    maps.flags = {{4, 1}, {1, 0}};
    maps.values = {{7, 0.5}};
    maps.moreFlags = {{2, 1}};
    // Each wrapper and hash map type has its preamble once; pairs of one key and
    // value type share theirs.
    EXPECT_EQ(Written(maps), L"22 serialization::archive 12 0 0 "
                             L"0 0 0 0 2 0 0 0 1 0 4 1 "
                             L"0 0 0 0 1 0 0 0 7 5.00000000000000000e-001 "
                             L"1 0 2 1\n");
    // In the first map's tokens, "0 0 0 0" are the preambles of the wrapper and the hash map, "2
    // 0" the count and element version, and "0 0" the preamble of the pair. The third map has the
    // first one's type and shrinks to "1 0 2 1": count, element version, key and value.
    const auto read = ReadBack<Maps>(Written(maps));
    EXPECT_EQ(read.flags, maps.flags);
    EXPECT_EQ(read.values, maps.values);
    EXPECT_EQ(read.moreFlags, maps.moreFlags);
}

TEST(KyArchiveFormTest, LibraryMapsCarryABucketCountThatReadersSkip)
{
    NamedValues named;
    named.values = {{L"Width", 1280.0}, {L"Height", 1024.0}};
    const std::wstring text = Written(named, kCameraFormat);
    // Three preambles of "0 0", for the struct, the wrapper and the map, and then the count 2. The
    // bucket count that follows is left out of the comparison.
    const std::wstring start = L"22 serialization::archive 12 0 0 0 0 0 0 2 ";
    ASSERT_EQ(text.substr(0, start.size()), start);
    // After the bucket count: element version 0, then the pairs in key order.
    const std::wstring rest = L" 0 0 0 6 Height 1.02400000000000000e+003 5 Width 1.28000000000000000e+003\n";
    // Strictly greater, because at least one digit of the bucket count must lie between the two
    // parts. It also keeps the subtraction in the next line from wrapping around.
    ASSERT_GT(text.size(), start.size() + rest.size());
    EXPECT_EQ(text.substr(text.size() - rest.size()), rest);

    EXPECT_EQ(ReadBack<NamedValues>(text, kCameraFormat).values, named.values);
    // A bucket count of 977 for two pairs must have no effect on the values read.
    EXPECT_EQ(ReadBack<NamedValues>(L"22 serialization::archive 12 0 0 0 0 0 0 2 977 0 0 0 "
                                    L"1 A 1.5 1 B -2\n",
                                    kCameraFormat)
                  .values,
              (std::map<std::wstring, double>{{L"A", 1.5}, {L"B", -2.0}}));
}

TEST(KyArchiveFormTest, SerialLibraryWritesVersionElevenAndRefusesNewerFiles)
{
    // An empty map is enough here, since only the 29-character header is compared.
    EXPECT_EQ(Written(NamedValues{}, kSerialFormat).substr(0, 29), L"22 serialization::archive 11 ");
    EXPECT_NO_THROW(ReadBack<NamedValues>(L"22 serialization::archive 11 0 0 0 0 0 0 0 1 0\n", kSerialFormat));
    // The same archive as in the line before except for the library version, so the version alone
    // causes the refusal.
    EXPECT_THROW(ReadBack<NamedValues>(L"22 serialization::archive 12 0 0 0 0 0 0 0 1 0\n", kSerialFormat),
                 boost::archive::archive_exception);
}

TEST(KyArchiveFormTest, ColoursAndNonClassVectors)
{
    Colours colours;
    // The two colours differ in every component, so swapped or shifted fields would be noticed.
    colours.first = {1.0f, 0.5f, 0.0f, 1.0f};
    colours.second = {0.0f, 0.0f, 0.0f, 0.25f};
    colours.table = {1.0, 2.0};
    // The colour type's preamble comes once; a vector of doubles has none of its own.
    EXPECT_EQ(Written(colours), L"22 serialization::archive 12 0 0 "
                                L"0 0 1.00000000e+000 5.00000000e-001 0.00000000e+000 1.00000000e+000 "
                                L"0.00000000e+000 0.00000000e+000 0.00000000e+000 2.50000000e-001 "
                                L"0 0 2 0 1.00000000000000000e+000 2.00000000000000000e+000\n");
    // The table's tokens are the wrapper's preamble "0 0", the count 2 and the element version 0,
    // followed by the two values.
    const auto read = ReadBack<Colours>(Written(colours));
    EXPECT_EQ(read.first, colours.first);
    EXPECT_EQ(read.second, colours.second);
    EXPECT_EQ(read.table, colours.table);
}

TEST(KyArchiveFormTest, ReaderAcceptsAnyWhiteSpaceAndNumberForm)
{
    // Tabs, \r\n and double spaces separate tokens as well as one space does, and a plus sign or a
    // short exponent is accepted. Inside the text white space counts: length 3 covers a, the line
    // feed and b.
    const auto read = ReadBack<Scalars>(L"22 serialization::archive\t12\r\n0  0 +7 12 1.5e0 -2.5E-1 0 0 3 a\nb\n");
    EXPECT_EQ(read.integer, 7);
    EXPECT_EQ(read.count, 12u);
    EXPECT_EQ(read.real, 1.5);
    EXPECT_EQ(read.single, -0.25f);
    EXPECT_EQ(read.text, L"a\nb");
    // An older library version is read as well.
    EXPECT_NO_THROW(ReadBack<FourSettings>(L"22 serialization::archive 9 0 3 3 1 7 0\n"));
}

TEST(KyArchiveFormTest, MalformedArchivesRaiseArchiveErrors)
{
    // The cases damage one thing at a time. The first number is the signature's length, so 21 goes
    // with a signature one letter shorter: the length fits but the name does not. Others have a
    // newer library version, a missing last field, a letter or a fraction where an integer
    // belongs, a number beyond 32 bits, and a tracking flag of 2 where only 0 or 1 makes sense.
    // The last claims a signature of four billion characters.
    const std::wstring cases[] = {
        L"",
        L"21 serialization::archiv 12 0 3 3 1 7 0\n",
        L"22 serialisation::archive 12 0 3 3 1 7 0\n",
        L"22 serialization::archive 13 0 3 3 1 7 0\n",
        L"22 serialization::archive 12 0 3 3 1 7\n",
        L"22 serialization::archive 12 0 3 3 1 x 0\n",
        L"22 serialization::archive 12 0 3 3 1 99999999999 0\n",
        L"22 serialization::archive 12 0 3 3.5 1 7 0\n",
        L"22 serialization::archive 12 2 3 3 1 7 0\n",
        L"22 serialization::archive",
        L"4000000000 serialization::archive 12 0 3 3 1 7 0\n",
    };
    // Every case must end in Boost's own exception type, so callers need to catch only one kind of
    // error for bad input.
    for (const std::wstring& text : cases)
        EXPECT_THROW(ReadBack<FourSettings>(text), boost::archive::archive_exception) << text;
}

TEST(KyArchiveFormTest, CountsAndLengthsBeyondTheTextAreRefused)
{
    // The second case is the subtle one: 3 points need 9 coordinates, but only 6 follow. The third
    // has a negative count, which must not turn into a huge unsigned one.
    const std::wstring cases[] = {
        // A point array claiming far more points than the file holds.
        L"22 serialization::archive 12 0 0 0 1 0 0 0 0 1000000000000 1 0 1 1 2 3\n",
        L"22 serialization::archive 12 0 0 0 1 0 0 0 0 3 1 0 1 1 2 3 4 5 6\n",
        L"22 serialization::archive 12 0 0 0 1 0 0 0 0 -1 1\n",
    };
    for (const std::wstring& text : cases)
        EXPECT_THROW(ReadBack<TwoPointArrays>(text), boost::archive::archive_exception) << text;
    // The text claims 50 characters while only "short" and the line end remain.
    EXPECT_THROW(ReadBack<Scalars>(L"22 serialization::archive 12 0 0 1 2 1.0 1.0 0 0 50 short\n"),
                 boost::archive::archive_exception);
    // Maps take their count from the file too and need the same check as arrays.
    EXPECT_THROW(ReadBack<Maps>(L"22 serialization::archive 12 0 0 0 0 0 0 99999999 0 1 1\n"),
                 boost::archive::archive_exception);
}

TEST(KyArchiveFormTest, VersionZeroRecordsCarryNoFields)
{
    // A point array of version 0 carries nothing and keeps the array as constructed.
    const auto read = ReadBack<TwoPointArrays>(L"22 serialization::archive 12 0 0 0 0\n");
    // The tokens are the struct's preamble and the array's "0 0". The second array has the same
    // type, so version 0 holds for it without any further token.
    EXPECT_EQ(read.first.GetCount(), 0);
    EXPECT_EQ(read.second.GetCount(), 0);
    // Points of version 0 inside an array carry no coordinates.
    const auto zero = ReadBack<TwoPointArrays>(L"22 serialization::archive 12 0 0 0 1 0 0 0 0 1 0 0 0 0 0\n");
    // Here the array has version 1 and count 1, while the point's preamble is "0 0". The final "0
    // 0" is already the second array's count and element version, so reading coordinates would
    // have eaten tokens that belong to it.
    ASSERT_EQ(zero.first.GetCount(), 1);
    EXPECT_EQ(zero.first.GetAt(0), CKyPoint3D());
    EXPECT_EQ(zero.second.GetCount(), 0);
}

TEST(KyArchiveFormTest, StringWrapperEndsTheTextAtItsFirstNul)
{
    Scalars scalars;
    // The explicit length 5 keeps the NUL and the letters after it in the string; without it the
    // test would start from "ab" and prove nothing.
    scalars.text = std::wstring(L"ab\0cd", 5);
    EXPECT_EQ(ReadBack<Scalars>(Written(scalars)).text, L"ab");
}
