/*
 * Runs Store, Lookup and Clear of KySecret against a secret service that each test starts for
 * itself, and against a bus or service that is absent, locked, silent or stopped. A session has to
 * be up before the first call and lasts until the test ends or stops it. Where the result must not
 * rest on KySecret alone, the SecretTool helper looks at the same items as a separate client.
 */
#include "Platform/Secret/KySecretStore.h"
#include "tests/Platform/Secret/SecretServiceSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

// Part of an item's identity next to its attributes: the same attributes under another schema find
// nothing.
constexpr const char* kSchema = "org.corvane.Test.Password";

// The two sets differ in the server only, so a lookup that ignored that attribute would mix them
// up.
const KySecret::Attributes kFirst{{"server", "10.0.0.1"}, {"port", "21"}, {"user", "bob"}};
const KySecret::Attributes kOtherServer{{"server", "10.0.0.2"}, {"port", "21"}, {"user", "bob"}};

// The files below the test's home that hold the text.
std::vector<std::filesystem::path> FilesHolding(const std::string& text)
{
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KyTest::TemporaryHome())) {
        if (entry.is_regular_file() && KyTest::ReadFile(entry.path()).find(text) != std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

TEST(KySecretStore, StoredSecretIsFoundUnderItsAttributesByAnotherClient)
{
    KyTest::SecretServiceSession session;
    ASSERT_TRUE(session.Started());
    // A two-byte UTF-8 character and a blank, so that a change of encoding or a cut at the blank
    // would show.
    const std::string secret = "p\xC3\xA4ss w0rd";

    ASSERT_EQ(KySecret::Store(kSchema, kFirst, "test item", secret), KySecret::Status::Done);

    // The tool takes attributes as pairs of name and value, and the schema is passed as one more
    // attribute, "xdg:schema".
    const auto tool = KyTest::SecretServiceSession::SecretTool(
        {"lookup", "server", "10.0.0.1", "port", "21", "user", "bob", "xdg:schema", kSchema});
    EXPECT_EQ(tool.exitCode, 0);
    EXPECT_EQ(tool.output, secret);
    const KySecret::LookupResult found = KySecret::Lookup(kSchema, kFirst);
    EXPECT_EQ(found.status, KySecret::Status::Done);
    EXPECT_EQ(found.secret, secret);
    // The keyring file on disk is encrypted.
    EXPECT_TRUE(FilesHolding(secret).empty());
}

TEST(KySecretStore, ItemsAreKeptApartByEveryAttribute)
{
    KyTest::SecretServiceSession session;
    ASSERT_TRUE(session.Started());
    ASSERT_EQ(KySecret::Store(kSchema, kFirst, "first", "one"), KySecret::Status::Done);

    // The server, the port and the schema are changed one at a time, and each change alone has to
    // be enough to miss the item.
    EXPECT_EQ(KySecret::Lookup(kSchema, kOtherServer).status, KySecret::Status::NotFound);
    EXPECT_EQ(KySecret::Lookup(kSchema, {{"server", "10.0.0.1"}, {"port", "2121"}, {"user", "bob"}}).status,
              KySecret::Status::NotFound);
    EXPECT_EQ(KySecret::Lookup("org.corvane.Test.Other", kFirst).status, KySecret::Status::NotFound);

    // Storing again replaces the item rather than adding one.
    ASSERT_EQ(KySecret::Store(kSchema, kFirst, "first", "two"), KySecret::Status::Done);
    EXPECT_EQ(KySecret::Lookup(kSchema, kFirst).secret, "two");
    const auto all = KyTest::SecretServiceSession::SecretTool({"search", "--all", "xdg:schema", kSchema});
    size_t items = 0;
    // Counts the items by the bracketed object path that heads each one in the tool's output. A
    // second item would mean that storing again had added one.
    for (size_t at = all.output.find("[/"); at != std::string::npos; at = all.output.find("[/", at + 1))
        ++items;
    EXPECT_EQ(items, 1u);
}

TEST(KySecretStore, ClearRemovesTheItem)
{
    KyTest::SecretServiceSession session;
    ASSERT_TRUE(session.Started());
    ASSERT_EQ(KySecret::Store(kSchema, kFirst, "first", "one"), KySecret::Status::Done);
    ASSERT_EQ(KySecret::Store(kSchema, kOtherServer, "other", "two"), KySecret::Status::Done);

    EXPECT_EQ(KySecret::Clear(kSchema, kFirst), KySecret::Status::Done);
    EXPECT_EQ(KySecret::Lookup(kSchema, kFirst).status, KySecret::Status::NotFound);
    EXPECT_EQ(KySecret::Lookup(kSchema, kOtherServer).secret, "two");
    // Clearing what is already gone is reported as NotFound and not as Done.
    EXPECT_EQ(KySecret::Clear(kSchema, kFirst), KySecret::Status::NotFound);
    // Searches by server alone, without the schema, so an item left under any other attributes
    // would still be found.
    EXPECT_NE(KyTest::SecretServiceSession::SecretTool({"lookup", "server", "10.0.0.1"}).exitCode, 0);
}

// Each way the service can be unusable: every call gives Unavailable, well
// before D-Bus's own 25 s time-out, and nothing prompts.
enum class Unusable
{
    NoBus,
    Locked,
    Silent,
};

class KySecretStoreUnusable : public testing::TestWithParam<Unusable>
{
};

TEST_P(KySecretStoreUnusable, EveryCallIsUnavailableWithinTheAnswerTime)
{
    // Stays null without a bus. Otherwise it is held out here so that the service outlives the
    // branch and lasts through the calls.
    std::unique_ptr<KyTest::SecretServiceSession> session;
    if (GetParam() == Unusable::NoBus) {
        KyTest::UseMissingSessionBus();
    } else {
        session = std::make_unique<KyTest::SecretServiceSession>(GetParam() == Unusable::Locked
                                                                     ? KyTest::SecretServiceSession::Mode::Locked
                                                                     : KyTest::SecretServiceSession::Mode::Silent);
        ASSERT_TRUE(session->Started());
    }
    const std::chrono::milliseconds answerTime{1000};
    const auto start = std::chrono::steady_clock::now();

    EXPECT_EQ(KySecret::Store(kSchema, kFirst, "first", "one", answerTime), KySecret::Status::Unavailable);
    EXPECT_EQ(KySecret::Lookup(kSchema, kFirst, answerTime).status, KySecret::Status::Unavailable);
    EXPECT_EQ(KySecret::Clear(kSchema, kFirst, answerTime), KySecret::Status::Unavailable);

    // Three calls of one second each need about three seconds. The bound leaves room for a slow
    // machine but is still below a single D-Bus time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

INSTANTIATE_TEST_SUITE_P(Ways, KySecretStoreUnusable, testing::Values(Unusable::NoBus, Unusable::Locked, Unusable::Silent),
                         [](const testing::TestParamInfo<Unusable>& info) {
                             // These texts become part of the test names. Silent leaves the switch
                             // and takes the return below it, so the function returns on each
                             // path.
                             switch (info.param) {
                             case Unusable::NoBus:
                                 return "NoBus";
                             case Unusable::Locked:
                                 return "Locked";
                             case Unusable::Silent:
                                 break;
                             }
                             return "Silent";
                         });

TEST(KySecretStore, BusThatGoesAwayLeavesTheProcessRunning)
{
    KyTest::SecretServiceSession session;
    ASSERT_TRUE(session.Started());
    ASSERT_EQ(KySecret::Store(kSchema, kFirst, "first", "one"), KySecret::Status::Done);

    // The bus goes away after this process has already used it successfully, which is a different
    // case from never having had one.
    session.Stop();

    EXPECT_EQ(KySecret::Lookup(kSchema, kFirst, std::chrono::milliseconds(1000)).status,
              KySecret::Status::Unavailable);
}

} // namespace
