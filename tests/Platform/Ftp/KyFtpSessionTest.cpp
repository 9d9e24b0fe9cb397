/*
 * Drives KyFtp::Session from pure name conversion up to transfers against child processes on the
 * loopback address. The conversion test needs no server. The test of refused arguments uses a
 * logging server to show that nothing was sent, and the stall tests use a peer that stops
 * answering, with short time-outs and a clock around the calls.
 */
#include "Platform/Ftp/KyFtpSession.h"
#include "tests/Platform/Ftp/FtpTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace {

TEST(KyFtpSession, RemoteNamesBecomeAbsoluteEscapedUrlPaths)
{
    // An empty optional marks a name that must be refused: one without a file part, or with a
    // control character, where CR LF would begin another FTP command. In the others the leading
    // slash becomes %2F, which makes an FTP URL path absolute; "//a//b.xlsx" gives "%2Fa/b.xlsx".
    // A literal percent sign is escaped too, so "%41" cannot turn into "A".
    const struct
    {
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {"/uploads/C_L1.xlsx", "%2Fuploads/C_L1.xlsx"},
        {"report.xlsx", "%2Freport.xlsx"},
        {"/a b/\xEC\x9B\xA8.xlsx", "%2Fa%20b/%EC%9B%A8.xlsx"},
        {"//a//b.xlsx", "%2Fa/b.xlsx"},
        {"/a/%41.x", "%2Fa/%2541.x"},
        {"/a?b#c;type=a", "%2Fa%3Fb%23c%3Btype%3Da"},
        {"/../up/x", "%2F../up/x"},
        {"/dir/", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"/a\r\nDELE b", std::nullopt},
        {std::string("/a\0b", 4), std::nullopt},
        {"/a\x7F", std::nullopt},
        {"/a\tb", std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(KyFtp::Session::RemoteUrlPath(entry.name), entry.path);
    }
}

TEST(KyFtpSession, RefusedArgumentsNeverReachTheServer)
{
    const std::filesystem::path root = KyTest::MakeTemporaryFolder("root");
    KyTest::FtpTestServer server(root, {{"bob", "secret"}}, false);
    ASSERT_TRUE(server.Started());
    // The ports lie just outside 1 to 65535. A slash or @ in the host would change how a URL is
    // split, and a line break in the user or password would end the FTP command early.
    const struct
    {
        std::string host;
        int port;
        std::string user;
        std::string password;
    } cases[] = {
        {"127.0.0.1", 0, "bob", "secret"},
        {"127.0.0.1", 65536, "bob", "secret"},
        {"", server.Port(), "bob", "secret"},
        {"127.0.0.1\r\n", server.Port(), "bob", "secret"},
        {"127.0.0.1/x", server.Port(), "bob", "secret"},
        {"eve@127.0.0.1", server.Port(), "bob", "secret"},
        {"127.0.0.1", server.Port(), "bob\r\nDELE x", "secret"},
        {"127.0.0.1", server.Port(), "bob", "secret\r\nQUIT"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.host + " " + std::to_string(entry.port) + " " + entry.user);
        KyFtp::Session session;
        EXPECT_FALSE(session.LogOn(entry.host, entry.port, entry.user, entry.password));
        EXPECT_FALSE(session.IsLoggedOn());
    }
    // The log has a CONNECT line for each control connection, so an empty list means that not even
    // a connection was opened.
    EXPECT_TRUE(server.Commands().empty());
}

// A peer that stops at one step: every call ends within the (here shortened)
// time-outs, with a failure.
class KyFtpSessionStall : public testing::TestWithParam<std::string>
{
};

TEST_P(KyFtpSessionStall, EndsWithinTheTimeouts)
{
    KyTest::FtpStallPeer peer(GetParam());
    ASSERT_TRUE(peer.Started());
    const std::filesystem::path local = KyTest::TemporaryHome() / "large.bin";
    {
        // More than the socket buffers on both sides can hold.
        std::ofstream file(local, std::ios::binary);
        // 96 blocks of 1 MiB make 96 MiB, so the upload cannot finish by merely filling buffers
        // that the peer never reads.
        const std::string block(1 << 20, 'q');
        for (int i = 0; i < 96; ++i)
            file << block;
    }
    KyFtp::Timeouts timeouts;
    timeouts.connectSeconds = 2;
    timeouts.replySeconds = 2;
    timeouts.lowSpeedSeconds = 2;
    // The time-outs are handed over at construction, so they are set before this.
    KyFtp::Session session(timeouts);
    const auto start = std::chrono::steady_clock::now();

    const bool loggedOn = session.LogOn("127.0.0.1", peer.Port(), "bob", "secret");
    // Only the "data" peer lets the logon succeed, so there the upload itself must time out. With
    // the other peers the upload is tried on a session that is not logged on and must fail as
    // well.
    if (GetParam() == "data") {
        ASSERT_TRUE(loggedOn);
        EXPECT_FALSE(session.Upload(local, "/large.bin"));
    } else {
        EXPECT_FALSE(loggedOn);
        EXPECT_FALSE(session.Upload(local, "/large.bin"));
    }
    session.LogOff();

    // The span covers logon, upload and LogOff, but not the writing of the large file, since the
    // clock starts after it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// The parameter becomes part of the test name, so a new value may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Steps, KyFtpSessionStall, testing::Values("greet", "reply", "data"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
