#include "Engine/Link/EngineFTPClient.h"
#include "tests/Platform/Ftp/FtpTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

class EngineFTPClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_root = KyTest::MakeTemporaryFolder("ftproot");
        // Uploads do not create folders, so the target folder has to be there before a test
        // uploads into it.
        std::filesystem::create_directories(m_root / "uploads");
        m_server = std::make_unique<KyTest::FtpTestServer>(m_root, std::vector<KyTest::FtpTestServer::User>{{"bob", "s3cret"}},
                                                            true);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(m_server->Started());
    }

    int LogOnAsBob(CEngineFTPClient& client)
    {
        return client.Connect(L"127.0.0.1", m_server->Port(), L"bob", L"s3cret");
    }

    // Matches the command as a prefix of what follows the first space of a log line, so "TYPE I"
    // is found in a line such as "3 TYPE I". In a line without a space, find gives npos, npos + 1
    // wraps to 0, and the compare starts at the line's beginning.
    size_t Count(const std::string& command) const
    {
        const std::vector<std::string> lines = m_server->Commands();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            const size_t space = line.find(' ');
            return line.compare(space + 1, command.size(), command) == 0;
        }));
    }

    std::filesystem::path m_root;
    std::unique_ptr<KyTest::FtpTestServer> m_server;
};

TEST_F(EngineFTPClientTest, LogOnsAreAcceptedOrRefusedAsTheServerSays)
{
    const struct
    {
        const wchar_t* user;
        const wchar_t* password;
        int result;
    } cases[] = {
        {L"bob", L"s3cret", 1},
        {L"bob", L"wrong", 0},
        {L"bob", L"", 0},
        {L"eve", L"s3cret", 0},
        {L"anonymous", L"", 1},
        {L"anonymous", L"guest@", 1},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::wstring(entry.user) + L"/" + entry.password);
        CEngineFTPClient client;
        EXPECT_EQ(client.Connect(L"127.0.0.1", m_server->Port(), entry.user, entry.password), entry.result);
        // A refused log-on leaves nothing to end, so Disconnect is expected to return the same
        // value as Connect.
        EXPECT_EQ(client.Disconnect(), entry.result);
    }
}

TEST_F(EngineFTPClientTest, AnonymousLogOnIsRefusedByAServerWithoutIt)
{
    const std::filesystem::path root = KyTest::MakeTemporaryFolder("closed");
    // Differs from the fixture's server in the last argument, false instead of true; the same
    // empty-password anonymous log-on succeeds there and must fail here.
    KyTest::FtpTestServer closed(root, {{"bob", "s3cret"}}, false);
    ASSERT_TRUE(closed.Started());
    CEngineFTPClient client;
    EXPECT_EQ(client.Connect(L"127.0.0.1", closed.Port(), L"anonymous", L""), 0);
}

TEST_F(EngineFTPClientTest, UploadsArriveByteForByteOverTheLogOnConnection)
{
    // Line ends of both kinds, NUL and high bytes, over many transfer buffers.
    std::string bytes = "first\r\nsecond\nthird\r";
    // The explicit length 5 keeps the leading NUL; without it the string would end there and
    // nothing would be appended.
    bytes += std::string("\0\xFF\x1A\r\n", 5);
    // 7919 is odd, so each run of 256 steps yields every byte value once, starting 0, 239, 222.
    // The largest product stays below 2^32.
    for (uint32_t i = 0; i < 300000; ++i)
        bytes += static_cast<char>((i * 7919u) % 256u);
    const std::filesystem::path local = KyTest::TemporaryHome() / "report.xlsx";
    KyTest::WriteFile(local, bytes);

    CEngineFTPClient client;
    ASSERT_EQ(LogOnAsBob(client), 1);
    EXPECT_EQ(client.UploadFile(local.wstring().c_str(), L"/uploads/C_L1_L_W1_20240305_140709_3.xlsx"), 1);
    // A blank, a '#' and a non-ASCII letter must all reach the server as part of the name; U+C6E8
    // is read back below as its UTF-8 bytes EC 9B A8.
    EXPECT_EQ(client.UploadFile(local.wstring().c_str(), L"/uploads/a b#\uC6E8.xlsx"), 1);
    EXPECT_EQ(client.Disconnect(), 1);

    EXPECT_EQ(KyTest::ReadFile(m_root / "uploads/C_L1_L_W1_20240305_140709_3.xlsx"), bytes);
    EXPECT_EQ(KyTest::ReadFile(m_root / "uploads/a b#\xEC\x9B\xA8.xlsx"), bytes);
    // One control connection, binary type, passive data connections, and QUIT.
    EXPECT_EQ(Count("CONNECT"), 1u);
    EXPECT_GE(Count("TYPE I"), 1u);
    EXPECT_EQ(Count("TYPE A"), 0u);
    // Two uploads make one passive data connection each; either passive command will do.
    EXPECT_EQ(Count("EPSV") + Count("PASV"), 2u);
    EXPECT_EQ(Count("PORT") + Count("EPRT"), 0u);
    EXPECT_EQ(Count("QUIT"), 1u);
}

TEST_F(EngineFTPClientTest, UploadFailsForAMissingFolderAndCreatesNone)
{
    const std::filesystem::path local = KyTest::TemporaryHome() / "report.xlsx";
    KyTest::WriteFile(local, "bytes");
    CEngineFTPClient client;
    ASSERT_EQ(LogOnAsBob(client), 1);

    EXPECT_EQ(client.UploadFile(local.wstring().c_str(), L"/missing/report.xlsx"), 0);
    EXPECT_FALSE(std::filesystem::exists(m_root / "missing"));
    // The log-on survives a refused upload.
    EXPECT_EQ(client.UploadFile(local.wstring().c_str(), L"/uploads/report.xlsx"), 1);
    EXPECT_EQ(client.Disconnect(), 1);
}

TEST_F(EngineFTPClientTest, UploadNeedsALogOnAReadableFileAndAFileName)
{
    const std::filesystem::path local = KyTest::TemporaryHome() / "report.xlsx";
    KyTest::WriteFile(local, "bytes");
    CEngineFTPClient client;
    EXPECT_EQ(client.UploadFile(local.wstring().c_str(), L"/uploads/report.xlsx"), 0);
    EXPECT_EQ(client.Disconnect(), 0);

    ASSERT_EQ(LogOnAsBob(client), 1);
    EXPECT_EQ(client.UploadFile((KyTest::TemporaryHome() / "none.xlsx").wstring().c_str(), L"/uploads/a.xlsx"), 0);
    // A folder can be named as the local file but has no bytes to send, so it is refused like a
    // missing file.
    EXPECT_EQ(client.UploadFile(KyTest::TemporaryHome().wstring().c_str(), L"/uploads/a.xlsx"), 0);
    EXPECT_EQ(client.UploadFile(local.wstring().c_str(), L"/uploads/"), 0);
    // CR LF ends an FTP command line, so sent as it stands this name would turn "DELE b.xlsx" into
    // a command of its own.
    EXPECT_EQ(client.UploadFile(local.wstring().c_str(), L"/uploads/a\r\nDELE b.xlsx"), 0);
    EXPECT_EQ(Count("DELE"), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(m_root / "uploads"));

    EXPECT_EQ(client.Disconnect(), 1);
    EXPECT_EQ(client.Disconnect(), 0);
    EXPECT_EQ(client.UploadFile(local.wstring().c_str(), L"/uploads/report.xlsx"), 0);
}

TEST_F(EngineFTPClientTest, CopiesShareOneLogOnUntilTheLastGoes)
{
    const std::filesystem::path local = KyTest::TemporaryHome() / "report.xlsx";
    KyTest::WriteFile(local, "bytes");
    // Held by pointer so that the original can be destroyed at a chosen point, before the final
    // counts.
    auto first = std::make_unique<CEngineFTPClient>();
    ASSERT_EQ(LogOnAsBob(*first), 1);
    {
        CEngineFTPClient copy(*first);
        EXPECT_EQ(copy.UploadFile(local.wstring().c_str(), L"/uploads/by-copy.xlsx"), 1);
        CEngineFTPClient assigned;
        assigned = copy;
        EXPECT_EQ(assigned.UploadFile(local.wstring().c_str(), L"/uploads/by-assigned.xlsx"), 1);
    }
    // Both copies are gone by now, yet the log-on must stay open for the client that remains.
    EXPECT_EQ(Count("QUIT"), 0u);
    EXPECT_EQ(first->UploadFile(local.wstring().c_str(), L"/uploads/by-first.xlsx"), 1);
    first.reset();

    EXPECT_EQ(Count("CONNECT"), 1u);
    // Counted straight after the reset, so QUIT has to be in the server's log by the time the last
    // owner's destructor returns.
    EXPECT_EQ(Count("QUIT"), 1u);
    EXPECT_TRUE(std::filesystem::exists(m_root / "uploads/by-assigned.xlsx"));
}

TEST(EngineFTPClient, ListenerThatNeverGreetsFailsWithinTheTimeout)
{
    KyTest::FtpStallPeer peer("greet");
    ASSERT_TRUE(peer.Started());
    CEngineFTPClient client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Connect(L"127.0.0.1", peer.Port(), L"bob", L"s3cret"), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound tells a real wait from an immediate failure such as a refused connection;
    // the upper one only has to show that the wait ends.
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_LT(waited, std::chrono::seconds(60));
    EXPECT_EQ(client.Disconnect(), 0);
}

} // namespace
