// The option record of constructed measurements and alignments: its value
// semantics, its stored form byte for byte, round trips and damaged records,
// and the option the combine base keeps.

#include "Engine/Construct/EngineMeasureCombineOption.h"

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Construct/EngineMeasureCombineObjectDistance.h"
#include "Engine/Construct/EngineMeasureCombineOptionArchive.h"
#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "tests/Engine/Construct/CombineTestSupport.h"

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <string>

using CombineTest::Option;
using CombineTest::P;
using KyArchive::kEngineFormat;

namespace {

// Each call opens an archive of its own, so the class preambles stand in full in the result.
// Finish closes the text with the newline that the expected strings below end in.
std::wstring Written(const CEngineMeasureCombineOption& option)
{
    KyArchive::TextWriter writer(kEngineFormat);
    writer << option;
    return writer.Finish();
}

// Starts from an empty record, so whatever the result holds beyond the defaults came from the
// text. A refusal by the reader passes through to the caller as an exception.
CEngineMeasureCombineOption ReadBack(const std::wstring& text)
{
    KyArchive::TextReader reader(text, kEngineFormat);
    CEngineMeasureCombineOption option;
    reader >> option;
    return option;
}

// Two records in one archive, as a macro step with a recorded option and its copy keeps them.
struct TwoOptions
{
    CEngineMeasureCombineOption first;
    CEngineMeasureCombineOption second;

    // One function serves both directions, since & writes with a writer and reads with a reader.
    // The order is part of the stored form: first comes first and so carries the class preambles
    // for both.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar & first & second;
    }
};

// The coordinates and 12.5 are exact in binary, so both the stored digits and the comparisons are
// exact. The first point gives no z, which is stored as 0.
CEngineMeasureCombineOption Recorded()
{
    CEngineMeasureCombineOption option = Option(10003, 2, 2);
    option.GetPointArray()->Add(P(1.0, 2.0));
    option.GetPointArray()->Add(P(-0.25, 1.5, 3.0));
    option.SetDoubleValue(12.5);
    return option;
}

TEST(EngineMeasureCombineOptionTest, NewRecordIsEmptyAndCopiesAreIndependent)
{
    const CEngineMeasureCombineOption empty;
    EXPECT_EQ(empty.GetType(), 0);
    EXPECT_EQ(empty.GetOption(), 0u);
    EXPECT_EQ(empty.GetObjectsTypeCombine(), 0u);
    EXPECT_EQ(empty.GetPointArray()->GetCount(), 0);
    EXPECT_EQ(empty.GetDoubleValue(), 0.0);

    CEngineMeasureCombineOption many = Option(10005, 1, 0);
    many.SetDoubleValue(4.0);
    // Point i is (i, -i, i/2), so the point at index 500 can be told from its neighbours: (500,
    // -500, 250).
    for (int i = 0; i < 1000; ++i)
        many.GetPointArray()->Add(P(i, -i, 0.5 * i));
    CEngineMeasureCombineOption copy(many);
    EXPECT_EQ(copy, many);
    // Compares addresses: equal contents must sit in two separate arrays. With a shared array the
    // SetAt and Add below would change the source too.
    EXPECT_NE(copy.GetPointArray(), many.GetPointArray());
    copy.GetPointArray()->SetAt(500, P(0.0, 0.0));
    copy.GetPointArray()->Add(P(1.0, 1.0));
    EXPECT_EQ(many.GetPointArray()->GetCount(), 1000);
    EXPECT_EQ(many.GetPointArray()->GetAt(500), P(500.0, -500.0, 250.0));

    CEngineMeasureCombineOption assigned;
    assigned = many;
    EXPECT_EQ(assigned, many);
    // The point arrays still agree here, so the inequality shows that the number takes part in the
    // comparison.
    assigned.SetDoubleValue(5.0);
    EXPECT_NE(assigned, many);
}

TEST(EngineMeasureCombineOptionTest, StoredFormByteForByte)
{
    // Type, variant, mask, the point array object (the array, its wrapper and
    // its vector, each with its preamble, then count, point version, points),
    // the number.
    EXPECT_EQ(Written(CEngineMeasureCombineOption()),
              L"22 serialization::archive 12 0 1 0 0 0 0 1 0 0 0 0 0 1 0.00000000000000000e+000\n");
    // After 10003 2 2 and the array's preambles come count 2 and point version 1. The following 0
    // 1 is the point's own preamble, written once before the first point, which is why the empty
    // array above has none. Six coordinates and 12.5 end the record.
    const std::wstring recorded = L"22 serialization::archive 12 0 1 10003 2 2 0 1 0 0 0 0 2 1 0 1 "
                                  L"1.00000000000000000e+000 2.00000000000000000e+000 0.00000000000000000e+000 "
                                  L"-2.50000000000000000e-001 1.50000000000000000e+000 3.00000000000000000e+000 "
                                  L"1.25000000000000000e+001\n";
    EXPECT_EQ(Written(Recorded()), recorded);
    // The file form ends in CR LF where the text has a single newline, so the last character is
    // dropped before the pair is added.
    EXPECT_EQ(KyArchive::ToFileBytes(Written(Recorded()), kEngineFormat),
              std::string(recorded.begin(), recorded.end() - 1) + "\r\n");

    // The class preambles come once per type: the second record carries none.
    TwoOptions two{Recorded(), Option(11007, 0)};
    KyArchive::TextWriter writer(kEngineFormat);
    writer << two;
    EXPECT_EQ(writer.Finish(), L"22 serialization::archive 12 0 0 0 1 10003 2 2 0 1 0 0 0 0 2 1 0 1 "
                               L"1.00000000000000000e+000 2.00000000000000000e+000 0.00000000000000000e+000 "
                               L"-2.50000000000000000e-001 1.50000000000000000e+000 3.00000000000000000e+000 "
                               L"1.25000000000000000e+001 11007 0 0 0 1 0.00000000000000000e+000\n");
}

TEST(EngineMeasureCombineOptionTest, RecordsReadBackEqual)
{
    // Takes the type to the lowest int and the variant to the highest 32-bit value, which must not
    // come back as negative. Thirds and sevenths have no finite decimal form, so they return
    // unchanged because 18 significant digits are stored and 17 are enough for a double.
    CEngineMeasureCombineOption extremes = Option(std::numeric_limits<int>::min(), 0xFFFFFFFFu, 255);
    extremes.SetDoubleValue(1.0 / 3.0);
    for (int i = 0; i < 50; ++i)
        extremes.GetPointArray()->Add(P(i / 7.0, -i * 1e-3, 1e12));
    for (const CEngineMeasureCombineOption& option : {CEngineMeasureCombineOption(), Recorded(), extremes}) {
        const CEngineMeasureCombineOption read = ReadBack(Written(option));
        EXPECT_EQ(read, option);
        EXPECT_EQ(read.GetDoubleValue(), option.GetDoubleValue());
    }

    // The reader has to keep track of preambles as the writer does. If it expected another one
    // before the second record, the fields of that record would be taken for it.
    TwoOptions two{Recorded(), extremes};
    KyArchive::TextWriter writer(kEngineFormat);
    writer << two;
    KyArchive::TextReader reader(writer.Finish(), kEngineFormat);
    TwoOptions read;
    reader >> read;
    EXPECT_EQ(read.first, two.first);
    EXPECT_EQ(read.second, two.second);

    // The class version is not looked at.
    EXPECT_EQ(ReadBack(L"22 serialization::archive 12 0 0 10004 1 0 0 1 0 0 0 0 0 1 2.5\n"), [] {
        // The text has 0 0 where the writer puts 0 1, and 2.5 without an exponent. Both are
        // accepted and give this record.
        CEngineMeasureCombineOption option = Option(10004, 1, 0);
        option.SetDoubleValue(2.5);
        return option;
    }());
}

TEST(EngineMeasureCombineOptionTest, DamagedRecordsAreRefusedAndLeaveTheRecordAsItWas)
{
    // A sound record, then the same with one fault each.
    const std::wstring head = L"22 serialization::archive 12 0 1 10003 2 2 0 1 0 0 0 0 ";
    const std::wstring sound = head + L"2 1 0 1 1 2 3 4 5 6 0.5\n";
    EXPECT_EQ(ReadBack(sound).GetPointArray()->GetCount(), 2);
    // A count of 3 asks for nine coordinates and the number, but seven values are left. The huge
    // count must end in the same archive exception, not in a failed attempt to reserve memory. -2
    // does not fit the unsigned variant, nor 99999999999 the int type.
    const std::wstring cases[] = {
        // Point counts beyond the end of the text.
        head + L"4000000000000 1 0 1 1 2 3 0.5\n",
        head + L"3 1 0 1 1 2 3 4 5 6 0.5\n",
        // Cut short: in the points, before the number, in the first fields.
        head + L"2 1 0 1 1 2 3 4\n",
        head + L"2 1 0 1 1 2 3 4 5 6\n",
        L"22 serialization::archive 12 0 1 10003 2\n",
        // Out of range or no number at all.
        L"22 serialization::archive 12 0 1 10003 -2 2 0 1 0 0 0 0 2 1 0 1 1 2 3 4 5 6 0.5\n",
        L"22 serialization::archive 12 0 1 99999999999 2 2 0 1 0 0 0 0 2 1 0 1 1 2 3 4 5 6 0.5\n",
        head + L"2 1 0 1 1 2 3 4 5 6 half\n",
    };
    for (const std::wstring& text : cases) {
        KyArchive::TextReader reader(text, kEngineFormat);
        // The record is filled beforehand with points and a number that differ from those in the
        // texts. In the last case all points are read before the number fails, and still none may
        // have reached the record.
        CEngineMeasureCombineOption held = Recorded();
        EXPECT_THROW(reader >> held, boost::archive::archive_exception) << text;
        EXPECT_EQ(held, Recorded()) << text;
    }
}

TEST(EngineMeasureCombineOptionTest, CombineBaseKeepsTheOptionItself)
{
    CEngineMeasureCombineObjectDistance distance;
    CEngineMeasureCombineObjectBase& base = distance;
    CEngineMeasureCombineOption given = Recorded();
    base.SetCombineOption(given);
    EXPECT_EQ(*base.GetCombineOption(), Recorded());
    // The base holds a copy, so a later change to the caller's record does not reach it.
    given.SetDoubleValue(99.0);
    EXPECT_EQ(base.GetCombineOption()->GetDoubleValue(), 12.5);

    // Changes through the returned address are what a clone copies.
    base.GetCombineOption()->GetPointArray()->Add(P(7.0, 8.0));
    // With 1 the new object takes over the option, here two recorded points and the one just
    // added; with 0, further down, it starts with an empty one. The caller owns the returned
    // object.
    std::unique_ptr<CEngineDrawObjectBase> clone(distance.AllocateObject(1));
    auto* cloned = dynamic_cast<CEngineMeasureCombineObjectDistance*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetCombineOption()->GetPointArray()->GetCount(), 3);
    EXPECT_EQ(*cloned->GetCombineOption(), *base.GetCombineOption());
    std::unique_ptr<CEngineDrawObjectBase> fresh(distance.AllocateObject(0));
    EXPECT_EQ(*dynamic_cast<CEngineMeasureCombineObjectDistance&>(*fresh).GetCombineOption(),
              CEngineMeasureCombineOption());

    CEngineMeasureCombineObjectDistance other;
    // The qualified name bypasses any override in the distance class, so this shows that the
    // base's own CloneFrom carries the option.
    other.CEngineMeasureCombineObjectBase::CloneFrom(distance);
    EXPECT_EQ(*other.GetCombineOption(), *base.GetCombineOption());
}

} // namespace
