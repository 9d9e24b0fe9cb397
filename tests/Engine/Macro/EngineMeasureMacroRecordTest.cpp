// The macro value classes and their archive: value semantics, round trips,
// the stored bytes of a small macro, keys that must never become paths, older
// class versions, and hostile files refused with nothing changed.

#include "Engine/Macro/EngineMeasureMacroRecord.h"

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "tests/Engine/Macro/MacroTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <boost/uuid/nil_generator.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

using MacroTest::ExpectSameStored;
using MacroTest::FilledRecord;
using MacroTest::FilledStep;
using MacroTest::MacroFolder;

namespace {

// Checks macro records, their steps and their match objects, largely by writing and reading files
// in a temporary macro folder. The file tests share one key and one small expected file: one test
// proves that the writer produces exactly those bytes, and others edit them into older or damaged
// files. Refused reads start from a filled record and compare it afterwards, so a half-finished
// load would show. MacroFolder has to run first in a test that touches files, because it also
// redirects the application data.
constexpr const char* kKey = "0123abcd-4567-4890-a1b2-c3d4e5f60789";
// The same key as kKey: the record takes wide text, while the tests build paths and file bytes
// from the narrow one. Both must change together, and with them the expected file, which stores
// this key as the record's file name.
constexpr const wchar_t* kWideKey = L"0123abcd-4567-4890-a1b2-c3d4e5f60789";

std::string SmallMacroBytes()
{
    return KyTest::ReadFile(KyTest::TestDataDir() / "Engine" / "Measure" / "macro_small.expected");
}

// Replaces the first occurrence only. A missing pattern fails the test but returns the text
// unchanged, so an edit that no longer fits the expected file is reported instead of quietly
// testing the wrong bytes.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Every file below the temporary home, with its bytes.
std::map<std::filesystem::path, std::string> FilesUnderHome()
{
    // Keyed by path, so comparing two of these maps shows a new, a removed and a changed file
    // alike. Folders are not recorded.
    std::map<std::filesystem::path, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KyTest::TemporaryHome()))
        if (entry.is_regular_file())
            files[entry.path()] = KyTest::ReadFile(entry.path());
    return files;
}

} // namespace

TEST(EngineMeasureMacroRecordTest, MatchObjectsStepsAndRecordsAreValues)
{
    // The shape of a random (version 4) UUID in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    const std::wregex canonical(L"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    CEngineMeasureMacroStepMatchObject match;
    EXPECT_TRUE(std::regex_match(match.GetID(), canonical)) << match.GetID();
    EXPECT_EQ(match.GetObjectID(), boost::uuids::nil_uuid());
    EXPECT_EQ(match.GetObjectPtr(), nullptr);
    const std::wstring first = match.GetID();
    match.CreateID();
    EXPECT_NE(match.GetID(), first);

    CEngineDrawObjectPoint object;
    match.SetObjectPtr(&object);
    EXPECT_EQ(match.GetObjectID(), object.GetUUID());
    match.SetObjectPtr(nullptr);
    EXPECT_EQ(match.GetObjectID(), object.GetUUID()) << "none keeps the object ID";

    CEngineMeasureMacroStepMatchObject same = match;
    EXPECT_TRUE(same == match);
    // match holds no object at this point, so only the pointer differs: equality needs the same ID
    // and the same pointer.
    same.SetObjectPtr(&object);
    EXPECT_TRUE(same != match) << "same ID, other object";
    same = match;
    same.SetObjectID(boost::uuids::uuid{{1}});
    EXPECT_TRUE(same == match) << "the object ID takes no part";
    same.SetID(match.GetID() + L"x");
    EXPECT_TRUE(same != match);

    CEngineMeasureMacroStep step;
    EXPECT_EQ(step.GetMethod(), 0);
    EXPECT_EQ(step.GetObjectType(), 1000);
    EXPECT_EQ(step.GetInputType(), 100);
    EXPECT_EQ(step.GetReferenceValue(7), 0.0);
    EXPECT_EQ(step.GetJudgLowerUse(7), 0);

    CEngineMeasureMacroStep filled = FilledStep(1, 2);
    // Each call makes its own two match objects with IDs of their own, so the equality below also
    // shows that match objects take no part in comparing steps.
    CEngineMeasureMacroStep other = FilledStep(1, 2);
    other.GetPointsPtr()->Add(CKyPoint3D(100, 100, 0));
    EXPECT_TRUE(filled == other) << "points take no part";
    other.SetInputType(7);
    EXPECT_TRUE(filled != other);

    // A copy is deep.
    CEngineMeasureMacroStep copy = filled;
    copy.GetSourceIDsPtr()->clear();
    copy.GetPointsPtr()->RemoveAll();
    copy.SetJudgUpperProperty(4, 9.0);
    // Had the copy shared its lists with the original, clearing them above would have left 0 here
    // instead of 1 source and 2 points.
    EXPECT_EQ(filled.GetSourceIDsPtr()->size(), 1u);
    EXPECT_EQ(filled.GetPointsPtr()->GetCount(), 2);
    EXPECT_EQ(filled.GetJudgUpperProperty(4), 2.0);

    // DuplicateJudg takes the limits only, and an empty set of them too.
    copy.DuplicateJudg(CEngineMeasureMacroStep());
    // The empty step overwrites the limits, -1/3 and 1e300, with 0. The use flag and the reference
    // value stay as FilledStep set them, because they are not part of what is duplicated.
    EXPECT_EQ(copy.GetJudgLowerProperty(4), 0.0);
    EXPECT_EQ(copy.GetJudgUpperProperty(13), 0.0);
    EXPECT_EQ(copy.GetJudgLowerUse(4), 1);
    EXPECT_EQ(copy.GetReferenceValue(1), 12.5);
    copy.DuplicateJudg(filled);
    // The 2.0 comes from filled and replaces both the 9.0 set on the copy earlier and the 0 from
    // the empty step.
    EXPECT_EQ(copy.GetJudgUpperProperty(4), 2.0);
    EXPECT_EQ(copy.GetJudgUpperProperty(13), 1e300);

    CEngineMeasureMacroRecord record = FilledRecord();
    CEngineMeasureMacroRecord recordCopy = record;
    EXPECT_TRUE(recordCopy == record);
    (*recordCopy.GetStepsPtr())[1].SetMethod(9);
    EXPECT_TRUE(recordCopy != record);
    // The copy is restored before each change, so every inequality here has a single cause: a
    // step's method, the number of steps, or the file name.
    recordCopy = record;
    recordCopy.GetStepsPtr()->pop_back();
    EXPECT_TRUE(recordCopy != record);
    recordCopy = record;
    recordCopy.NewFileName();
    EXPECT_TRUE(recordCopy != record);
    EXPECT_TRUE(std::regex_match(recordCopy.GetFileName(), canonical));
    recordCopy.Initialize();
    // The file name takes part in equality, so this holds only if a default record has no freshly
    // generated name; NewFileName must be called for one.
    EXPECT_TRUE(recordCopy == CEngineMeasureMacroRecord());
}

TEST(EngineMeasureMacroRecordTest, WrittenRecordReadsBackWithoutObjects)
{
    // Must come before the first write or read, since it switches to the temporary application
    // data before asking for the macro folder.
    const auto folder = MacroFolder();
    CEngineMeasureMacroRecord record = FilledRecord(4);
    CEngineDrawObjectPoint object;
    (*record.GetStepsPtr())[0].GetMatchObjectsPtr()->front().SetObjectPtr(&object);
    ASSERT_EQ(record.WriteProperty(record.GetFileName().c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / KyFolders::ToPath(record.GetFileName())));

    CEngineMeasureMacroRecord read;
    ASSERT_EQ(read.ReadProperty(record.GetFileName().c_str()), 1);
    ExpectSameStored(read, record);
    for (const CEngineMeasureMacroStep& step : *read.GetStepsPtr())
        for (const CEngineMeasureMacroStepMatchObject& match : *step.GetMatchObjectsPtr()) {
            EXPECT_EQ(match.GetObjectPtr(), nullptr);
            // SetObjectPtr above also set the object's ID in the written record. A nil ID after
            // reading shows that neither the pointer nor the object ID reaches the file.
            EXPECT_EQ(match.GetObjectID(), boost::uuids::nil_uuid());
        }
    EXPECT_TRUE(read.GetStepsPtr()->front().GetMatchObjectsPtr()->front() !=
                record.GetStepsPtr()->front().GetMatchObjectsPtr()->front())
        << "the object pointer is not stored";

    // A macro without steps is a macro too.
    CEngineMeasureMacroRecord empty;
    empty.NewFileName();
    ASSERT_EQ(empty.WriteProperty(empty.GetFileName().c_str()), 1);
    // Starts with the four steps of the other record, so the read has to replace the old steps;
    // appending or keeping them would break the comparison below.
    CEngineMeasureMacroRecord emptyRead = record;
    ASSERT_EQ(emptyRead.ReadProperty(empty.GetFileName().c_str()), 1);
    EXPECT_TRUE(emptyRead == empty);
}

TEST(EngineMeasureMacroRecordTest, SmallMacroIsWrittenInTheSettingsFormat)
{
    const auto folder = MacroFolder();
    CEngineMeasureMacroRecord record;
    record.SetFileName(kWideKey);
    record.SetName(L"A");
    CEngineMeasureMacroStep step;
    step.SetMethod(1);
    step.SetObjectType(1001);
    step.SetInputType(101);
    step.GetPointsPtr()->Add(CKyPoint3D(1, 2, 0));
    step.GetSourceIDsPtr()->push_back(L"s");
    step.GetMatchObjectsPtr()->resize(1);
    // A new match object gets a generated ID, which would make the stored bytes differ on every
    // run. A fixed ID here and a fixed file name above keep them comparable.
    step.GetMatchObjectsPtr()->front().SetID(L"fedcba98-7654-4321-8fed-cba987654321");
    step.SetReferenceUse(3, 1);
    step.SetReferenceValue(3, 2.5);
    record.GetStepsPtr()->push_back(step);
    ASSERT_EQ(record.WriteProperty(kWideKey), 1);
    EXPECT_EQ(KyTest::ReadFile(folder / kKey), SmallMacroBytes());

    CEngineMeasureMacroRecord read;
    ASSERT_EQ(read.ReadProperty(kWideKey), 1);
    ExpectSameStored(read, record);
}

TEST(EngineMeasureMacroRecordTest, OnlyCanonicalUuidKeysNameFiles)
{
    const auto folder = MacroFolder();
    std::filesystem::create_directories(folder);
    const std::string bytes = SmallMacroBytes();
    const auto outside = KyTest::MakeTemporaryFolder("outside");
    // Files a key that became a path would reach.
    KyTest::WriteFile(outside / kKey, bytes);
    // These decoys are valid macros, so a key that reached one would load it and return 1. A
    // refusal therefore cannot be mistaken for a missing or unreadable file.
    KyTest::WriteFile(folder / "macro", bytes);

    CEngineMeasureMacroRecord record = FilledRecord(1);
    // The record's own name is a valid key, so it cannot be the reason why the writes in the loop
    // are refused.
    record.SetFileName(kWideKey);
    const std::wstring outsideText = KyFolders::FromPath(outside);
    // Several keys have exactly 36 characters, so a length check alone would let them through:
    // "slash" differs from the valid key only in its last separator, and "no hyphens" has other
    // characters in the separator places and ends in x.
    const struct
    {
        const char* what;
        std::wstring key;
    } refused[] = {
        {"upper case", L"0123ABCD-4567-4890-A1B2-C3D4E5F60789"},
        {"35 characters", std::wstring(kWideKey).substr(1)},
        {"37 characters", std::wstring(kWideKey) + L"0"},
        {"no hyphens", L"0123abcd045674890aa1b20c3d4e5f60789x"},
        {"slash", L"0123abcd-4567-4890-a1b2/c3d4e5f60789"},
        {"dot dot", L"../123abcd-4567-4890-a1b2-c3d4e5f60789"},
        {"colon", L"c:0123abcd-4567-4890-a1b2-c3d4e5f6078"},
        {"two backslashes", L"\\\\0123abcd-4567-4890-a1b2-c3d4e5f607"},
        {"absolute path", outsideText + L"/" + kWideKey},
        {"plain name", L"macro"},
        {"empty", L""},
    };
    // Taken after the decoys are written, so that any later difference comes from the refused
    // calls.
    const auto before = FilesUnderHome();
    for (const auto& c : refused) {
        CEngineMeasureMacroRecord read = record;
        EXPECT_EQ(read.ReadProperty(c.key.c_str()), 0) << c.what;
        EXPECT_TRUE(read == record) << c.what;
        EXPECT_EQ(record.WriteProperty(c.key.c_str()), 0) << c.what;
        EXPECT_FALSE(CEngineMeasureMacroRecord::IsMacroKey(c.key)) << c.what;
    }
    EXPECT_EQ(record.WriteProperty(nullptr), 0);
    EXPECT_EQ(record.ReadProperty(nullptr), 0);
    EXPECT_EQ(FilesUnderHome(), before) << "nothing written anywhere";

    // A bare uuid names that file of the macro folder.
    EXPECT_TRUE(CEngineMeasureMacroRecord::IsMacroKey(kWideKey));
    ASSERT_EQ(record.WriteProperty(kWideKey), 1);
    EXPECT_EQ(CEngineMeasureMacroRecord::MacroFile(kWideKey), folder / kKey);
    EXPECT_NE(KyTest::ReadFile(folder / kKey), bytes);
    // The file outside has the same name as the key, yet the write went to the macro folder and
    // left this one alone.
    EXPECT_EQ(KyTest::ReadFile(outside / kKey), bytes);

    // A record whose own file name is no key is not written either.
    CEngineMeasureMacroRecord unnamed = record;
    unnamed.SetFileName(L"../escape");
    // The argument is a valid key, so both names are checked. The record's name is stored inside
    // the file, and a read refuses a stored name that is no key, so such a file could not be
    // loaded again.
    EXPECT_EQ(unnamed.WriteProperty(kWideKey), 0);
}

TEST(EngineMeasureMacroRecordTest, OlderClassVersionsKeepTheirDefaults)
{
    const auto folder = MacroFolder();
    const std::string small = SmallMacroBytes();

    // A step of version 1 holds no fields.
    const std::string oldStep = small.substr(0, small.find(" 0 2 1 1001")) + " 0 1\r\n";
    // The cut drops everything from the step's class preamble on, and " 0 1" puts back a preamble
    // with tracking 0 and version 1. In the list header "1 2" is the step count and the item
    // version, so the latter is lowered from 2 to 1 to agree.
    KyTest::WriteFile(folder / kKey, Replaced(oldStep, " 0 0 0 0 1 2", " 0 0 0 0 1 1"));
    CEngineMeasureMacroRecord read;
    ASSERT_EQ(read.ReadProperty(kWideKey), 1);
    ASSERT_EQ(read.GetStepsPtr()->size(), 1u);
    // Refers into the step list of read, so it must not be used after the next ReadProperty, which
    // fills that list anew.
    const CEngineMeasureMacroStep& step = read.GetStepsPtr()->front();
    EXPECT_EQ(step.GetMethod(), 0);
    EXPECT_EQ(step.GetObjectType(), 1000);
    EXPECT_EQ(step.GetInputType(), 100);
    EXPECT_EQ(step.GetPointsPtr()->GetCount(), 0);
    EXPECT_EQ(read.GetName(), L"A");

    // A match object of version 0 keeps the ID it was made with.
    KyTest::WriteFile(folder / kKey,
                      Replaced(small, " 1 1 0 1 36 fedcba98-7654-4321-8fed-cba987654321", " 1 0 0 0"));
    // The edited text is count 1, item version 0, tracking 0 and class version 0, with the ID left
    // out. A result of 1 shows that the reader did not take the tokens that follow for an ID.
    ASSERT_EQ(read.ReadProperty(kWideKey), 1);
    const auto& matches = *read.GetStepsPtr()->front().GetMatchObjectsPtr();
    ASSERT_EQ(matches.size(), 1u);
    // The ID is generated, so only its shape can be checked, and that it is not the one from the
    // expected file.
    EXPECT_TRUE(CEngineMeasureMacroRecord::IsMacroKey(matches.front().GetID()));
    EXPECT_NE(matches.front().GetID(), L"fedcba98-7654-4321-8fed-cba987654321");
    EXPECT_EQ(read.GetStepsPtr()->front().GetMethod(), 1);
}

TEST(EngineMeasureMacroRecordTest, HostileFilesAreRefusedAndChangeNothing)
{
    const auto folder = MacroFolder();
    const std::string small = SmallMacroBytes();
    const std::string match = "36 fedcba98-7654-4321-8fed-cba987654321";
    // Text is stored as its length, a space and the characters. The 35 and 37 character names
    // below change the length along with the text, so they are well-formed text and fail only as
    // keys.
    const std::string name = std::string("36 ") + kKey;
    // Each Replaced entry damages one aspect of a file that otherwise loads, so a refusal points
    // to the check it is meant for. The oversized file, for instance, is the valid macro followed
    // by 16 MiB of spaces, and the count cases claim far more elements than the text holds.
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"larger than 16 MiB", small + std::string(16 * 1024 * 1024, ' ')},
        {"other signature", Replaced(small, "22 serialization::archive", "22 serialization::archivf")},
        {"library version 13", Replaced(small, "archive 12 ", "archive 13 ")},
        {"damaged token", Replaced(small, "1 1001 101", "1 1x01 101")},
        {"newer record", Replaced(small, "archive 12 0 1 ", "archive 12 0 2 ")},
        {"newer step", Replaced(small, " 0 2 1 1001", " 0 3 1 1001")},
        {"newer match object", Replaced(small, " 1 1 0 1 " + match, " 1 2 0 2 " + match)},
        {"huge step count", Replaced(small, " 0 0 0 0 1 2 0 2", " 0 0 0 0 4000000000 2 0 2")},
        {"huge source count", Replaced(small, " 1 0 1 s ", " 99999999999 0 1 s ")},
        {"huge map count", Replaced(small, " 1 0 0 0 3 1 ", " 2000000000 0 0 0 3 1 ")},
        {"huge text length", Replaced(small, " 1 A ", " 1000000 A ")},
        {"other layout", "22 serialization::archive 12 0 3 3 1 7 0\r\n"},
        {"stored name empty", Replaced(small, name, "0 ")},
        {"stored name 35", Replaced(small, name, std::string("35 ") + (kKey + 1))},
        {"stored name 37", Replaced(small, name, std::string("37 ") + kKey + "0")},
        {"stored name upper case", Replaced(small, name, "36 0123ABCD-4567-4890-A1B2-C3D4E5F60789")},
        {"stored name a path", Replaced(small, name, "36 ../../../../../../../../../../../xyz")},
    };
    // The length goes into the name, so a failure tells at which byte the file was cut.
    for (const std::string& cut : KyTest::TruncatedCopies(small))
        files.emplace_back("cut at " + std::to_string(cut.size()), cut);

    // Has two steps where the small macro has one, so a partly applied read would show in the step
    // count as well as in the fields.
    const CEngineMeasureMacroRecord before = FilledRecord(2);
    for (const auto& [what, bytes] : files) {
        KyTest::WriteFile(folder / kKey, bytes);
        CEngineMeasureMacroRecord read = before;
        EXPECT_EQ(read.ReadProperty(kWideKey), 0) << what;
        // Compares field by field because operator== of steps ignores points, sources and limits;
        // a read that failed after changing only those would pass a plain comparison.
        ExpectSameStored(read, before);
        EXPECT_EQ(read.ReadPropertyFile(folder / kKey), 0) << what;
        EXPECT_TRUE(read == before) << what;
        EXPECT_EQ(KyTest::ReadFile(folder / kKey), bytes) << what << ": the file stays as it was";
    }

    // A folder or a missing file in the key's place.
    std::filesystem::remove(folder / kKey);
    CEngineMeasureMacroRecord read;
    EXPECT_EQ(read.ReadProperty(kWideKey), 0);
    // The inner folder keeps the key's folder from being empty, and the last check makes sure the
    // failed write did not clear it away to make room.
    std::filesystem::create_directories(folder / kKey / "inner");
    EXPECT_EQ(read.ReadProperty(kWideKey), 0);
    EXPECT_EQ(FilledRecord(1).WriteProperty(kWideKey), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder / kKey / "inner"));
}

namespace {

// The step count of the hostile file, with the item version and the step's
// class preamble (version 1: no fields) after it.
constexpr const char* kMillionEmptySteps = " 1000000 1 0 1 ";

std::string EmptyStepsFile()
{
    return KyTest::ReadGzipFile(KyTest::TestDataDir() / "Engine" / "Macro" / "macro_steps_1m.gz");
}

// Two steps of a written macro, each with `count` match objects of version 0,
// which hold no field; padded so that the counts are below the tokens left.
std::string EmptyMatchObjectsFile(const std::string& written, std::size_t count)
{
    const std::string uuid = "36 [0-9a-f-]{36}";
    // The first list carries the class preamble (tracking 0, version 1).
    std::string bytes = std::regex_replace(written, std::regex(" 2 1 0 1 " + uuid + " " + uuid + " "),
                                           " " + std::to_string(count) + " 0 0 0 ",
                                           std::regex_constants::format_first_only);
    // The archive stores a class preamble only once, so the second list has just count and item
    // version before its IDs. The first list no longer holds IDs and cannot match again.
    bytes = std::regex_replace(bytes, std::regex(" 2 1 " + uuid + " " + uuid + " "),
                               " " + std::to_string(count) + " 0 ", std::regex_constants::format_first_only);
    // regex_replace returns the text unchanged when nothing matches, so two IDs still in a row are
    // the sign that one of the lists was missed.
    EXPECT_EQ(std::regex_search(bytes, std::regex(uuid + " " + uuid)), false) << "both lists replaced";
    // Takes off the closing line end, adds the spaces and puts the line end back, so the file
    // still ends like a written one.
    return bytes.substr(0, bytes.size() - 2) + std::string(4 * count, ' ') + "\r\n";
}

} // namespace

// Steps of class version 1 and match objects of version 0 take no token of the
// file, so a count "below the tokens left" could still make millions of them;
// the objects read from nothing are bounded over the whole file instead.
TEST(EngineMeasureMacroRecordTest, ObjectsStoredWithoutFieldsAreBoundedOverTheWholeFile)
{
    const auto folder = MacroFolder();
    const std::string million = EmptyStepsFile();
    // The cases below are made by replacing this text; without it they would all be the same file,
    // so the test stops here.
    ASSERT_NE(million.find(kMillionEmptySteps), std::string::npos);
    const std::size_t limit = KyArchive::TextReader::kLargestEmptyElementCount;
    auto steps = [&](std::size_t count) {
        return Replaced(million, kMillionEmptySteps, " " + std::to_string(count) + " 1 0 1 ");
    };
    // Both steps' match objects count together, less the first one, which has the preamble. With a
    // limit of 10, 5 in each step give 10 - 1 = 9 and are accepted; 6 in each give 12 - 1 = 11 and
    // are refused, although neither list alone passes the limit. This needs an even limit: with
    // 11, the refused case would count exactly 11.
    const CEngineMeasureMacroRecord written = FilledRecord(2);
    ASSERT_EQ(written.WriteProperty(written.GetFileName().c_str()), 1);
    const std::string twoSteps = KyTest::ReadFile(folder / KyFolders::ToPath(written.GetFileName()));

    // The first element of a class holds its preamble, so it is read from
    // something; each later one counts.
    const struct
    {
        const char* what;
        std::string bytes;
        bool accepted;
        // Compared only for accepted files; refused ones are checked against the record from
        // before the read.
        std::size_t steps;
    } cases[] = {
        {"a million empty steps", million, false, 0},
        {"empty steps up to the limit", steps(limit + 1), true, limit + 1},
        {"one empty step more", steps(limit + 2), false, 0},
        {"empty match objects in two steps up to the limit", EmptyMatchObjectsFile(twoSteps, limit / 2), true, 2},
        {"one empty match object more", EmptyMatchObjectsFile(twoSteps, limit / 2 + 1), false, 0},
    };
    const CEngineMeasureMacroRecord before = FilledRecord(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KyTest::WriteFile(folder / kKey, c.bytes);
        CEngineMeasureMacroRecord read = before;
        // Taken after the file is written and the record copied, so that the growth measured below
        // belongs to the read.
        const KyTest::ResourceUse start = KyTest::CurrentResourceUse();
        EXPECT_EQ(read.ReadPropertyFile(folder / kKey), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(read.GetStepsPtr()->size(), c.steps);
        } else {
            ExpectSameStored(read, before);
            // A refused file costs its text (84 MB for 16 MiB), not its steps
            // (862 bytes each); the address sanitizer adds its own.
            EXPECT_LT(KyTest::CurrentResourceUse().peakBytes - start.peakBytes, uint64_t{256} << 20);
        }
    }
}
