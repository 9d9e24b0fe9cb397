#include "Engine/Link/EngineAsioTcpClient.h"
#include "tests/Engine/Link/TcpPeer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Counts the client's callbacks and lets a test wait for them. Declared
// before the client, so that the client (and its I/O thread) goes first.
class CallbackLog
{
public:
    void Attach(CEngineAsioTcpClient& client)
    {
        client.setReadEndCallback([this] {
            std::lock_guard lock(m_mutex);
            ++m_reads;
            m_changed.notify_all();
        });
        client.setErrorCallback([this, &client](int code) {
            const bool connected = client.IsConnect() == 1;
            std::lock_guard lock(m_mutex);
            ++m_errors[code];
            m_connectedAtErrors += connected ? 1 : 0;
            m_changed.notify_all();
        });
    }

    bool WaitForReads(int count, std::chrono::milliseconds limit = 30s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_reads >= count; });
    }
    bool WaitForError(int code, std::chrono::milliseconds limit = 30s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_errors[code] > 0; });
    }
    int Reads()
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }
    int Errors(int code)
    {
        std::lock_guard lock(m_mutex);
        return m_errors[code];
    }
    int AllErrors()
    {
        std::lock_guard lock(m_mutex);
        int all = 0;
        for (const auto& [code, count] : m_errors)
            all += count;
        return all;
    }
    // Errors reported while IsConnect still gave 1, as the host needs it.
    int ErrorsWhileConnected()
    {
        std::lock_guard lock(m_mutex);
        return m_connectedAtErrors;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_reads = 0;
    std::map<int, int> m_errors;
    int m_connectedAtErrors = 0;
};

// Takes the next message, waiting up to limit for it to be complete.
std::optional<std::string> TakeWithin(CEngineAsioTcpClient& client, const std::string& delimiter,
                                      std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        if (std::optional<std::string> message = client.takeStringUntil(delimiter))
            return message;
        std::this_thread::sleep_for(2ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

// The client reports an error first and closes the link after: a test that
// saw the error waits (bounded) for the close.
bool ClosedWithin(CEngineAsioTcpClient& client, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (client.IsConnect() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    return client.IsConnect() == 0;
}

TEST(EngineAsioTcpClient, MessageInTwoPiecesIsTakenOnceComplete)
{
    KyTest::TcpPeer peer;
    CallbackLog log;
    CEngineAsioTcpClient client;
    log.Attach(client);
    ASSERT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);
    ASSERT_TRUE(peer.WaitForConnections(1));

    ASSERT_TRUE(peer.Send("<MSG><CMD>WAFER"));
    ASSERT_TRUE(log.WaitForReads(1));
    EXPECT_EQ(client.readStringUntil("</MSG>"), "");
    EXPECT_EQ(client.readStringUntil(""), "");

    ASSERT_TRUE(peer.Send("LIST_REP</CMD></MSG>rest"));
    EXPECT_EQ(TakeWithin(client, "</MSG>"), "<MSG><CMD>WAFERLIST_REP</CMD>");
    // What follows the delimiter stays for the next message.
    EXPECT_EQ(client.readStringUntil("</MSG>"), "");
    EXPECT_EQ(client.readStringUntil("st"), "re");
}

TEST(EngineAsioTcpClient, TwoMessagesOfOneWriteAreTakenInOrder)
{
    KyTest::TcpPeer peer;
    CEngineAsioTcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);
    ASSERT_TRUE(peer.WaitForConnections(1));

    ASSERT_TRUE(peer.Send("first</MSG></MSG>third</MSG>"));
    EXPECT_EQ(TakeWithin(client, "</MSG>"), "first");
    // An empty message is a message.
    EXPECT_EQ(client.takeStringUntil("</MSG>"), std::optional<std::string>(""));
    EXPECT_EQ(TakeWithin(client, "</MSG>"), "third");
    EXPECT_EQ(client.takeStringUntil("</MSG>"), std::nullopt);
}

TEST(EngineAsioTcpClient, SecondConnectIsRefusedAndTheLinkStaysUp)
{
    KyTest::TcpPeer peer;
    CEngineAsioTcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);
    EXPECT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 0);
    EXPECT_EQ(client.IsConnect(), 1);

    // Texts go out as UTF-8, with nothing added.
    EXPECT_EQ(client.Send(L"<LOTNO>\uC6E8\uC774\uD37C</LOTNO>"), 1);
    const std::string expected = "<LOTNO>\xEC\x9B\xA8\xEC\x9D\xB4\xED\x8D\xBC</LOTNO>";
    ASSERT_TRUE(peer.WaitForReceived(expected.size()));
    EXPECT_EQ(peer.Received(), expected);
    EXPECT_TRUE(peer.WaitForConnections(1));
}

TEST(EngineAsioTcpClient, PeerClosingGivesReadErrorOnceAndClosesTheLink)
{
    KyTest::TcpPeer peer;
    CallbackLog log;
    auto client = std::make_unique<CEngineAsioTcpClient>();
    log.Attach(*client);
    ASSERT_EQ(client->Connect("127.0.0.1", peer.PortText().c_str()), 1);
    ASSERT_TRUE(peer.WaitForConnections(1));

    peer.CloseLast();

    ASSERT_TRUE(log.WaitForError(CEngineAsioTcpClient::kReadFailed));
    EXPECT_TRUE(ClosedWithin(*client));
    EXPECT_EQ(client->Send(L"late"), 0);
    // Joining the I/O thread lets every callback that was to come arrive.
    client.reset();
    EXPECT_EQ(log.Errors(CEngineAsioTcpClient::kReadFailed), 1);
    EXPECT_EQ(log.Errors(CEngineAsioTcpClient::kWriteFailed), 0);
}

TEST(EngineAsioTcpClient, RefusedAddressesLeaveTheClientIdle)
{
    KyTest::TcpPeer peer;
    // A port nobody listens on: one the peer held and gave back.
    std::string closedPort;
    {
        KyTest::TcpPeer gone;
        closedPort = gone.PortText();
    }
    const struct
    {
        const char* host;
        std::string port;
    } cases[] = {
        {"127.0.0.1", "no-such-service"},
        {"127.0.0.1", "70000"},
        {"127.0.0.1", "0"},
        {"127.0.0.1", ""},
        {"", peer.PortText()},
        {"127.0.0.1", closedPort},
    };
    CEngineAsioTcpClient client;
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.host) + " " + entry.port);
        EXPECT_EQ(client.Connect(entry.host, entry.port.c_str()), 0);
        EXPECT_EQ(client.IsConnect(), 0);
        EXPECT_EQ(client.Send(L"x"), 0);
    }
    // A client that failed can still connect.
    EXPECT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);
}

TEST(EngineAsioTcpClient, ReconnectAfterDisconnectStartsWithAnEmptyBuffer)
{
    KyTest::TcpPeer peer;
    CallbackLog log;
    CEngineAsioTcpClient client;
    log.Attach(client);
    ASSERT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);
    ASSERT_TRUE(peer.WaitForConnections(1));
    ASSERT_TRUE(peer.Send("half a rep"));
    ASSERT_TRUE(log.WaitForReads(1));

    client.Disconnect();
    EXPECT_EQ(client.IsConnect(), 0);
    EXPECT_EQ(client.Send(L"x"), 0);

    ASSERT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);
    ASSERT_TRUE(peer.WaitForConnections(2));
    ASSERT_TRUE(peer.Send("ly</MSG>"));
    EXPECT_EQ(TakeWithin(client, "</MSG>"), "ly");
}

TEST(EngineAsioTcpClient, TextsFromSeveralThreadsNeverInterleave)
{
    KyTest::TcpPeer peer;
    CEngineAsioTcpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);
    constexpr int kThreads = 8;
    constexpr int kTexts = 200;
    // Long enough that one text takes several writes of the socket.
    const std::wstring payload(3000, L'x');
    std::atomic<int> refused{0};
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
        writers.emplace_back([&, thread] {
            for (int text = 0; text < kTexts; ++text) {
                const std::wstring message = L"<" + std::to_wstring(thread) + L":" + std::to_wstring(text) + L">" +
                                             payload + L"|";
                // The queue may be full for a moment; a refused text is sent again.
                while (client.Send(message.c_str()) == 0) {
                    if (!client.IsConnect()) {
                        ++refused;
                        return;
                    }
                    std::this_thread::sleep_for(1ms);
                }
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    ASSERT_EQ(refused, 0);
    const size_t textSize = payload.size() + 1 + 2;
    size_t total = 0;
    for (int thread = 0; thread < kThreads; ++thread) {
        for (int text = 0; text < kTexts; ++text)
            total += textSize + std::to_string(thread).size() + 1 + std::to_string(text).size();
    }
    ASSERT_TRUE(peer.WaitForReceived(total, 60s));

    const std::string received = peer.Received();
    std::map<int, int> next;
    size_t at = 0;
    const std::string expectedPayload(payload.size(), 'x');
    while (at < received.size()) {
        ASSERT_EQ(received[at], '<');
        const size_t colon = received.find(':', at);
        const size_t close = received.find('>', at);
        ASSERT_NE(close, std::string::npos);
        const int thread = std::stoi(received.substr(at + 1, colon - at - 1));
        const int text = std::stoi(received.substr(colon + 1, close - colon - 1));
        EXPECT_EQ(text, next[thread]) << "thread " << thread;
        next[thread] = text + 1;
        ASSERT_EQ(received.compare(close + 1, payload.size(), expectedPayload), 0);
        ASSERT_EQ(received[close + 1 + payload.size()], '|');
        at = close + payload.size() + 2;
    }
    for (int thread = 0; thread < kThreads; ++thread)
        EXPECT_EQ(next[thread], kTexts);
}

TEST(EngineAsioTcpClient, ReceiveBufferHoldsOneMebibyteAndNoMore)
{
    KyTest::TcpPeer peer;
    CallbackLog log;
    CEngineAsioTcpClient client;
    log.Attach(client);
    ASSERT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);
    ASSERT_TRUE(peer.WaitForConnections(1));

    ASSERT_TRUE(peer.Send(std::string(CEngineAsioTcpClient::kLargestReceiveBuffer - 1, 'a') + "#"));
    // The whole mebibyte is kept: its last byte is the delimiter.
    const std::optional<std::string> whole = TakeWithin(client, "#");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), CEngineAsioTcpClient::kLargestReceiveBuffer - 1);
    EXPECT_EQ(client.IsConnect(), 1);

    // A flood that is never taken passes the cap.
    ASSERT_TRUE(peer.Send(std::string(CEngineAsioTcpClient::kLargestReceiveBuffer, 'b')));
    ASSERT_TRUE(peer.Send("c"));
    ASSERT_TRUE(log.WaitForError(CEngineAsioTcpClient::kReadFailed));
    EXPECT_TRUE(ClosedWithin(client));
    EXPECT_TRUE(peer.WaitForClientsGone());
}

// Sends texts of 64 KiB until the queue refuses one, then expects the text at
// the head to end the link through its deadline, reported once while the link
// was up. A failure says how far it came.
void ExpectAFullQueueToEndTheLink(const KyTest::TcpPeer::Options& options)
{
    KyTest::TcpPeer peer(options);
    CallbackLog log;
    auto client = std::make_unique<CEngineAsioTcpClient>();
    log.Attach(*client);
    ASSERT_EQ(client->Connect("127.0.0.1", peer.PortText().c_str()), 1);

    const std::wstring tooLarge(CEngineAsioTcpClient::kLargestWriteQueue + 1, L'z');
    EXPECT_EQ(client->Send(tooLarge.c_str()), 0);

    const std::wstring chunk(64 * 1024, L'y');
    size_t accepted = 0;
    while (client->Send(chunk.c_str()) == 1) {
        accepted += chunk.size();
        ASSERT_LT(accepted, size_t{256} << 20) << "the queue never filled";
    }
    auto state = [&] {
        const int connected = client ? client->IsConnect() : 0;
        return "accepted " + std::to_string(accepted) + " bytes, IsConnect " + std::to_string(connected) +
               ", read errors " + std::to_string(log.Errors(CEngineAsioTcpClient::kReadFailed)) + ", peer received " +
               std::to_string(peer.ReceivedSize());
    };
    EXPECT_GE(accepted, CEngineAsioTcpClient::kLargestWriteQueue - chunk.size()) << state();
    EXPECT_EQ(log.Errors(CEngineAsioTcpClient::kWriteFailed), 0) << state();

    // The head cannot be acknowledged whole within its 10 s; the bound is only
    // there so that a fault ends the test.
    ASSERT_TRUE(log.WaitForError(CEngineAsioTcpClient::kWriteFailed, 60s)) << state();
    EXPECT_TRUE(ClosedWithin(*client)) << state();
    EXPECT_EQ(client->Send(L"x"), 0);
    client.reset();
    EXPECT_EQ(log.AllErrors(), 1) << state();
    EXPECT_EQ(log.ErrorsWhileConnected(), 1);
}

TEST(EngineAsioTcpClient, WriteQueueHoldsOneMebibyteAndAStalledWriteEndsTheLink)
{
    // The peer never reads, so the socket's buffers fill and a write stalls.
    KyTest::TcpPeer::Options options;
    options.read = false;
    options.receiveBuffer = 4096;
    ExpectAFullQueueToEndTheLink(options);
}

// One text that the socket takes whole at once, and no more: nothing is left
// to write, yet the peer, which never reads, holds no more than its small
// window of it. The text still counts as waiting until the peer has it.
TEST(EngineAsioTcpClient, ATextTheSocketTookWholeButThePeerNeverTakesEndsTheLink)
{
    KyTest::TcpPeer::Options options;
    options.read = false;
    options.receiveBuffer = 4096;
    KyTest::TcpPeer peer(options);
    CallbackLog log;
    auto client = std::make_unique<CEngineAsioTcpClient>();
    log.Attach(*client);
    ASSERT_EQ(client->Connect("127.0.0.1", peer.PortText().c_str()), 1);
    ASSERT_TRUE(peer.WaitForConnections(1));

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(client->Send(std::wstring(8 * 1024, L't').c_str()), 1);
    ASSERT_TRUE(log.WaitForError(CEngineAsioTcpClient::kWriteFailed, 60s))
        << "IsConnect " << client->IsConnect() << ", read errors " << log.Errors(CEngineAsioTcpClient::kReadFailed);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, CEngineAsioTcpClient::kWriteTime - 100ms);
    EXPECT_TRUE(ClosedWithin(*client));
    client.reset();
    EXPECT_EQ(log.AllErrors(), 1);
    EXPECT_EQ(log.ErrorsWhileConnected(), 1);
}

TEST(EngineAsioTcpClient, APeerThatReadsATrickleEndsTheLinkAsOneThatNeverReads)
{
    // 640 bytes a second: every text moves, none is acknowledged whole in 10 s.
    KyTest::TcpPeer::Options options;
    options.readSize = 64;
    options.readPause = 100ms;
    ExpectAFullQueueToEndTheLink(options);
}

// A peer that takes about 100 KiB a second keeps the queue busy for longer
// than the deadline, while each text reaches it well within its 10 s.
TEST(EngineAsioTcpClient, APeerThatKeepsUpKeepsTheLinkWhileTheQueueStaysBusy)
{
    KyTest::TcpPeer::Options options;
    options.readSize = 2048;
    options.readPause = 20ms;
    KyTest::TcpPeer peer(options);
    CallbackLog log;
    CEngineAsioTcpClient client;
    log.Attach(client);
    ASSERT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);

    // Up to 256 KiB on the way keeps texts waiting in the queue the whole time.
    constexpr size_t kOnTheWay = 256 * 1024;
    const std::wstring text(16 * 1024, L'k');
    size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + CEngineAsioTcpClient::kWriteTime + 1s;
    while (std::chrono::steady_clock::now() < end) {
        if (sent - peer.ReceivedSize() < kOnTheWay) {
            ASSERT_EQ(client.Send(text.c_str()), 1) << "sent " << sent << ", received " << peer.ReceivedSize();
            sent += text.size();
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    ASSERT_TRUE(peer.WaitForReceived(sent, 60s)) << "sent " << sent << ", received " << peer.ReceivedSize();
    EXPECT_EQ(client.IsConnect(), 1);
    EXPECT_EQ(log.AllErrors(), 0);
    EXPECT_EQ(peer.Received(), std::string(sent, 'k'));
}

// What the tests need of the client's inside: work run on its I/O thread.
class ClientWithIoThreadWork : public CEngineAsioTcpClient
{
public:
    using CEngineAsioTcpClient::PostToIoThread;
};

TEST(EngineAsioTcpClient, AFailureOnTheIoThreadEndsTheLinkWithOneError)
{
    KyTest::TcpPeer peer;
    CallbackLog log;
    auto client = std::make_unique<ClientWithIoThreadWork>();
    log.Attach(*client);
    EXPECT_EQ(client->PostToIoThread([] {}), 0) << "no link yet";
    ASSERT_EQ(client->Connect("127.0.0.1", peer.PortText().c_str()), 1);
    ASSERT_TRUE(peer.WaitForConnections(1));

    ASSERT_EQ(client->PostToIoThread([] { throw std::runtime_error("a handler failed"); }), 1);
    ASSERT_TRUE(log.WaitForError(CEngineAsioTcpClient::kReadFailed));
    EXPECT_TRUE(ClosedWithin(*client));
    EXPECT_EQ(client->Send(L"late"), 0);
    EXPECT_TRUE(peer.WaitForClientsGone());
    client.reset();
    EXPECT_EQ(log.AllErrors(), 1);
    EXPECT_EQ(log.ErrorsWhileConnected(), 1);
}

// Fills the listener's accept queue with connections of our own, so that the
// next connection attempt is never answered; returns their descriptors.
std::vector<int> FillBacklog(unsigned short port)
{
    std::vector<int> sockets;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockets.push_back(fd);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        pollfd wait{fd, POLLOUT, 0};
        if (::poll(&wait, 1, 500) == 0)
            break; // this one hangs: the queue is full
    }
    return sockets;
}

TEST(EngineAsioTcpClient, ConnectGivesUpAfterTenSecondsOnAFullBacklog)
{
    KyTest::TcpPeer::Options options;
    options.accept = false;
    options.backlog = 0;
    KyTest::TcpPeer peer(options);
    const std::vector<int> fillers = FillBacklog(peer.Port());

    CEngineAsioTcpClient client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, CEngineAsioTcpClient::kConnectTime - 100ms);
    EXPECT_LT(waited, 60s);
    EXPECT_EQ(client.IsConnect(), 0);
    for (const int fd : fillers)
        ::close(fd);
}

TEST(EngineAsioTcpClient, DisconnectFromTheErrorCallbackAndDestroyWhileConnected)
{
    KyTest::TcpPeer peer;
    std::atomic<int> errors{0};
    std::atomic<int> reads{0};
    {
        CEngineAsioTcpClient client;
        client.setErrorCallback([&](int) {
            client.Disconnect();
            ++errors;
        });
        client.setReadEndCallback([&] { ++reads; });
        ASSERT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);
        ASSERT_TRUE(peer.WaitForConnections(1));
        peer.CloseLast();
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (errors == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(2ms);
        ASSERT_GT(errors, 0);

        // A new link from the owner's thread, dropped while still up.
        ASSERT_EQ(client.Connect("127.0.0.1", peer.PortText().c_str()), 1);
        ASSERT_TRUE(peer.WaitForConnections(2));
        EXPECT_EQ(client.Send(L"bye"), 1);
        EXPECT_TRUE(peer.WaitForReceivedText("bye"));
    }
    EXPECT_TRUE(peer.WaitForClientsGone());
}

} // namespace
