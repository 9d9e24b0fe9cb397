#include "Engine/Link/MesLinkProtocol.h"
#include "Engine/Link/MesLinkSettings.h"
#include "Platform/Text/KyText.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(MesLinkProtocol, EntitiesRoundTripAndUnknownOnesStay)
{
    const std::wstring text = L"a&b<c>\"d'</LOTNO>&amp;";
    EXPECT_EQ(MesLinkProtocol::EscapeXml(text), L"a&amp;b&lt;c&gt;&quot;d&apos;&lt;/LOTNO&gt;&amp;amp;");
    EXPECT_EQ(MesLinkProtocol::DecodeXml(MesLinkProtocol::EscapeXml(text)), text);
    for (const wchar_t* unchanged : {L"&", L"&amp", L"&nbsp;", L"&#60;", L"a & b"})
        EXPECT_EQ(MesLinkProtocol::DecodeXml(unchanged), unchanged) << std::wstring(unchanged);
}

TEST(MesLinkProtocol, FolderGetsASlashAtEachEnd)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L"/"}, {L"/", L"/"}, {L"uploads", L"/uploads/"}, {L"/a/b", L"/a/b/"}, {L"a/", L"/a/"},
    };
    for (const auto& [folder, normalised] : cases)
        EXPECT_EQ(MesLinkProtocol::NormaliseFolder(folder), normalised) << std::wstring(folder);
}

TEST(MesLinkProtocol, RepliesOfNeitherKindAndListsWithoutTheirTags)
{
    using Kind = MesLinkProtocol::Reply::Kind;
    EXPECT_EQ(MesLinkProtocol::ParseReply(L"<MSG><CMD>OTHER</CMD>").kind, Kind::Other);
    EXPECT_EQ(MesLinkProtocol::ParseReply(L"").kind, Kind::Other);

    // Without the list's tags the rest of the reply is the list; empty parts stay.
    const MesLinkProtocol::Reply bare = MesLinkProtocol::ParseReply(L"<MSG><CMD>WAFERLIST_REP</CMD>W1,,W3");
    EXPECT_EQ(bare.kind, Kind::WaferList);
    EXPECT_EQ(bare.wafers, (std::vector<std::wstring>{L"W1", L"", L"W3"}));

    const MesLinkProtocol::Reply check = MesLinkProtocol::ParseReply(L"<CMD>CHECKWAFER_REP</CMD>\r\n OK");
    EXPECT_EQ(check.kind, Kind::CheckWafer);
    EXPECT_TRUE(check.accepted);
}

// Each removal works on what the one before left: line ends go first, so a
// tag split by one is still a tag.
TEST(MesLinkProtocol, TagsSplitByLineEndsAndNestedInEachOtherAreRemoved)
{
    using Kind = MesLinkProtocol::Reply::Kind;
    const MesLinkProtocol::Reply split =
        MesLinkProtocol::ParseReply(L"<MS\r\nG><CMD>WAFERLIST\r_REP</CMD><WAFER\nLIST>A, B</WAFERLIST></MSG>");
    EXPECT_EQ(split.kind, Kind::WaferList);
    EXPECT_EQ(split.wafers, (std::vector<std::wstring>{L"A", L"B"}));
    // A tag that only appears once an inner one is gone stays: one pass per tag.
    const MesLinkProtocol::Reply nested =
        MesLinkProtocol::ParseReply(L"<CMD>WAFERLIST_REP</CMD><WAFERLIST>A<MS<MSG>G>,B</WAFERLIST>");
    EXPECT_EQ(nested.wafers, (std::vector<std::wstring>{L"A<MSG>", L"B"}));
}

// Replies as large as the receive buffer admits, made of nothing but what the
// parser removes: each is parsed in one pass over the text.
TEST(MesLinkProtocol, RepliesOfAMebibyteOfTagsOrLineEndsParse)
{
    using Kind = MesLinkProtocol::Reply::Kind;
    const struct
    {
        const char* file;
        Kind kind;
    } cases[] = {
        {"mes_cr_1MiB_minus_6.gz", Kind::Other},
        {"mes_msg_1m.gz", Kind::Other},
        {"mes_wl_1m.gz", Kind::WaferList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = KyTest::ReadGzipFile(KyTest::TestDataDir() / "Engine" / "Link" / c.file);
        ASSERT_GT(bytes.size(), size_t{1000000});
        const MesLinkProtocol::Reply reply = MesLinkProtocol::ParseReply(KyText::FromUtf8(bytes));
        EXPECT_EQ(reply.kind, c.kind);
        EXPECT_TRUE(reply.wafers.empty());
    }
    // Four mebibytes of line ends around a list: removing one match at a time,
    // each moving the rest of the text, would run for hours.
    const std::wstring list = L"<MSG><CMD>WAFERLIST_REP</CMD><WAFERLIST>A, B</WAFERLIST></MSG>";
    const MesLinkProtocol::Reply large =
        MesLinkProtocol::ParseReply(std::wstring(size_t{2} << 20, L'\r') + list + std::wstring(size_t{2} << 20, L'\n'));
    EXPECT_EQ(large.kind, Kind::WaferList);
    EXPECT_EQ(large.wafers, (std::vector<std::wstring>{L"A", L"B"}));
}

TEST(MesLinkProtocol, ReportNamesAtMidnightAndTheLastSecondOfTheYear)
{
    const QDateTime midnight(QDate(2025, 1, 1), QTime(0, 0, 0));
    EXPECT_EQ(MesLinkProtocol::ReportName(MesLinkSettings::kFirstInspection, L"", L"L", L"W", L"1", midnight),
              L"/C_L_L_W_20250101_000000_1.xlsx");
    const QDateTime last(QDate(2024, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(MesLinkProtocol::ReportName(MesLinkSettings::kSecondInspection, L"/r", L"..", L"W", L"1", last),
              L"/r/L_W_20241231_235959_1.xlsx");
}

} // namespace
