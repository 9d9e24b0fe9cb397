// Group nodes: their identity, comparison, copies and stored form.

#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Program/EngineProgramArchive.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>

namespace {

CEngineProgramBaseGroupNode SampleNode()
{
    CEngineProgramBaseGroupNode node(L"Ferrite", L"soft phase", 0x0000FF, 0.5, 12.25);
    node.SetUID(L"0f8fad5b-d9cb-469f-a165-70867728950e");
    return node;
}

bool IsVersion4Uuid(const std::wstring& uid)
{
    // The third block starts with the version, 4, and the fourth with 8, 9, a or b for the
    // variant. Capital letters do not match. The expression is static because building it is slow
    // and one test calls this 10000 times.
    static const std::wregex form(L"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(uid, form);
}

std::filesystem::path NodeFile(const std::string& name)
{
    // The folder is made at the first call and shared by the calls after it.
    static const auto folder = KyTest::MakeTemporaryFolder("group-node");
    return folder / name;
}

} // namespace

// An empty node has a UID as well: identity comes from construction and does not depend on the
// fields.
TEST(EngineProgramBaseGroupNodeTest, ConstructorsGiveANewUidAndTheFields)
{
    const CEngineProgramBaseGroupNode empty;
    EXPECT_TRUE(IsVersion4Uuid(empty.GetUID())) << empty.GetUID().c_str();
    EXPECT_EQ(empty.GetName(), L"");
    EXPECT_EQ(empty.GetDescription(), L"");
    EXPECT_EQ(empty.GetColor(), 0u);
    EXPECT_EQ(empty.GetLower(), 0.0);
    EXPECT_EQ(empty.GetUpper(), 0.0);

    const CEngineProgramBaseGroupNode node(L"그룹 1", L"a\nb", 0x00336699, -1.5, 2.5);
    EXPECT_TRUE(IsVersion4Uuid(node.GetUID()));
    EXPECT_NE(node.GetUID(), empty.GetUID());
    EXPECT_EQ(node.GetName(), L"그룹 1");
    EXPECT_EQ(node.GetDescription(), L"a\nb");
    EXPECT_EQ(node.GetColor(), 0x00336699u);
    EXPECT_EQ(node.GetLower(), -1.5);
    EXPECT_EQ(node.GetUpper(), 2.5);
}

TEST(EngineProgramBaseGroupNodeTest, NodesAreEqualOnlyWhenEverySixFieldsAre)
{
    // Each entry changes one field by as little as possible, so a comparison that skips a field or
    // is too lenient fails. The UID differs in letter case alone and the description in one
    // trailing space. 0.5000000000000001 is the next double above 0.5, which rules out a
    // tolerance.
    const std::pair<const char*, std::function<void(CEngineProgramBaseGroupNode&)>> changes[] = {
        {"UID", [](CEngineProgramBaseGroupNode& n) { n.SetUID(L"0F8FAD5B-D9CB-469F-A165-70867728950E"); }},
        {"no UID", [](CEngineProgramBaseGroupNode& n) { n.DeleteUID(); }},
        {"name case", [](CEngineProgramBaseGroupNode& n) { n.SetName(L"ferrite"); }},
        {"description", [](CEngineProgramBaseGroupNode& n) { n.SetDescription(L"soft phase "); }},
        {"colour", [](CEngineProgramBaseGroupNode& n) { n.SetColor(0x0000FE); }},
        {"lower", [](CEngineProgramBaseGroupNode& n) { n.SetLower(0.5000000000000001); }},
        {"upper", [](CEngineProgramBaseGroupNode& n) { n.SetUpper(-12.25); }},
    };
    EXPECT_EQ(SampleNode() == SampleNode(), 1);
    EXPECT_EQ(SampleNode() != SampleNode(), 0);
    for (const auto& [what, change] : changes) {
        CEngineProgramBaseGroupNode changed = SampleNode();
        change(changed);
        // Both operators and both orders are checked, as each operator could miss a field on its
        // own.
        EXPECT_EQ(changed == SampleNode(), 0) << what;
        EXPECT_EQ(changed != SampleNode(), 1) << what;
        EXPECT_EQ(SampleNode() == changed, 0) << what;
    }
}

TEST(EngineProgramBaseGroupNodeTest, CopiesKeepTheUidAndCreateUidGivesANewOne)
{
    const CEngineProgramBaseGroupNode source(L"Pearlite", L"", 0x00FF0000, 1, 2);
    // A copy is the same group, so it takes the UID along; with a new one it could not equal its
    // source.
    CEngineProgramBaseGroupNode copy(source);
    EXPECT_EQ(copy.GetUID(), source.GetUID());
    EXPECT_TRUE(copy == source);

    CEngineProgramBaseGroupNode assigned;
    assigned = source;
    EXPECT_TRUE(assigned == source);

    // Replaces the UID and nothing else: the name stays, yet the nodes differ from now on.
    copy.CreateUID();
    EXPECT_TRUE(IsVersion4Uuid(copy.GetUID()));
    EXPECT_NE(copy.GetUID(), source.GetUID());
    EXPECT_TRUE(copy != source);
    EXPECT_EQ(copy.GetName(), L"Pearlite");

    // Leaves an empty text, not a new UID.
    copy.DeleteUID();
    EXPECT_EQ(copy.GetUID(), L"");
}

TEST(EngineProgramBaseGroupNodeTest, UidsAreDistinctVersion4Texts)
{
    std::set<std::wstring> uids;
    for (int i = 0; i < 10000; ++i) {
        // The text is copied into a variable because the node is gone at the end of this line.
        const std::wstring uid = CEngineProgramBaseGroupNode().GetUID();
        ASSERT_TRUE(IsVersion4Uuid(uid)) << i;
        uids.insert(uid);
    }
    // A set drops duplicates, so its size equals the number of nodes only if no UID came twice.
    EXPECT_EQ(uids.size(), 10000u);
}

TEST(EngineProgramBaseGroupNodeTest, ANodeIsStoredByteForByteAndReadBack)
{
    const auto file = NodeFile("one");
    // The text form writes a length before each string, as in "10 soft phase", so the space inside
    // it does not end the value.
    ASSERT_TRUE(KyArchive::SaveObject(file, SampleNode(), KyArchive::kEngineFormat));
    // Class version 1; the string wrapper's preamble before the first text.
    EXPECT_EQ(KyTest::ReadFile(file), "22 serialization::archive 12 0 1 0 0 "
                                      "36 0f8fad5b-d9cb-469f-a165-70867728950e 7 Ferrite 10 soft phase 255 "
                                      "5.00000000000000000e-001 1.22500000000000000e+001\r\n");
    CEngineProgramBaseGroupNode read;
    ASSERT_TRUE(KyArchive::LoadObject(file, read, KyArchive::kEngineFormat));
    EXPECT_TRUE(read == SampleNode());

    // Texts with spaces, line ends and Korean, and the largest colour.
    CEngineProgramBaseGroupNode awkward(L"구상 흑연", L"line one\r\nline two ", 0xFFFFFFFF, -0.1, 1e300);
    ASSERT_TRUE(KyArchive::SaveObject(file, awkward, KyArchive::kEngineFormat));
    // Loads into the node that already holds the first sample, so each field has to be replaced.
    ASSERT_TRUE(KyArchive::LoadObject(file, read, KyArchive::kEngineFormat));
    EXPECT_TRUE(read == awkward);
}
