#pragma once
// A TCP peer for the tests, on boost.asio's blocking calls: it listens on
// 127.0.0.1 on an ephemeral port and serves each connection on a thread of its
// own, collecting what arrives. A responder, when set, answers every complete
// request (ending with its delimiter); the test may also write to or close the
// last connection, stop reading or read slowly, or never accept at all. Every
// wait is bounded.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace KyTest {

class TcpPeer
{
public:
    struct Options
    {
        bool accept = true;     // false: connections only queue in the backlog
        int backlog = 16;
        bool read = true;       // false: accepted connections are never read
        int receiveBuffer = 0;  // bytes of SO_RCVBUF, 0 for the system's
        size_t readSize = 65536; // the most bytes taken by one read
        std::chrono::milliseconds readPause{0}; // between two reads
    };

    // Answers one request (without the delimiter) with the bytes to send back,
    // or nothing.
    using Responder = std::function<std::optional<std::string>(const std::string& request)>;

    TcpPeer() : TcpPeer(Options{}) {}
    explicit TcpPeer(const Options& options) : m_options(options), m_acceptor(m_io)
    {
        using boost::asio::ip::tcp;
        const tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), 0);
        m_acceptor.open(endpoint.protocol());
        m_acceptor.set_option(tcp::acceptor::reuse_address(true));
        if (options.receiveBuffer > 0)
            m_acceptor.set_option(boost::asio::socket_base::receive_buffer_size(options.receiveBuffer));
        m_acceptor.bind(endpoint);
        m_acceptor.listen(options.backlog);
        m_port = m_acceptor.local_endpoint().port();
        if (options.accept)
            m_acceptThread = std::thread([this] { AcceptLoop(); });
    }

    ~TcpPeer()
    {
        m_stopping = true;
        // Unblocks accept and every blocking read without touching the asio
        // objects from this thread.
        ::shutdown(m_acceptor.native_handle(), SHUT_RDWR);
        if (m_acceptThread.joinable())
            m_acceptThread.join();
        std::vector<std::shared_ptr<Connection>> connections;
        {
            std::lock_guard lock(m_mutex);
            connections = m_connections;
        }
        for (const auto& connection : connections)
            ::shutdown(connection->socket.native_handle(), SHUT_RDWR);
        for (const auto& connection : connections) {
            if (connection->reader.joinable())
                connection->reader.join();
        }
    }

    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    unsigned short Port() const { return m_port; }
    std::string PortText() const { return std::to_string(m_port); }

    void SetResponder(std::string delimiter, Responder responder)
    {
        std::lock_guard lock(m_mutex);
        m_delimiter = std::move(delimiter);
        m_responder = std::move(responder);
    }

    // Waits for the number of accepted connections to reach count.
    bool WaitForConnections(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_connections.size() >= count; });
    }

    // Everything received, over all connections, in order of arrival.
    std::string Received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    size_t ReceivedSize()
    {
        std::lock_guard lock(m_mutex);
        return m_received.size();
    }

    bool WaitForReceived(size_t bytes, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_received.size() >= bytes; });
    }

    bool WaitForReceivedText(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_received.find(text) != std::string::npos; });
    }

    // Writes to the last accepted connection; false when there is none or the
    // write failed.
    bool Send(const std::string& bytes)
    {
        const std::shared_ptr<Connection> connection = Last();
        if (!connection)
            return false;
        std::lock_guard lock(connection->writeLock);
        boost::system::error_code error;
        boost::asio::write(connection->socket, boost::asio::buffer(bytes), error);
        return !error;
    }

    // Ends the last accepted connection (both directions).
    void CloseLast()
    {
        if (const std::shared_ptr<Connection> connection = Last())
            ::shutdown(connection->socket.native_handle(), SHUT_RDWR);
    }

    // Waits until every accepted connection has been closed by its client.
    bool WaitForClientsGone(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_open == 0; });
    }

private:
    struct Connection
    {
        explicit Connection(boost::asio::io_context& io) : socket(io) {}
        boost::asio::ip::tcp::socket socket;
        std::mutex writeLock;
        std::thread reader;
    };

    std::shared_ptr<Connection> Last()
    {
        std::lock_guard lock(m_mutex);
        return m_connections.empty() ? nullptr : m_connections.back();
    }

    void AcceptLoop()
    {
        while (!m_stopping) {
            auto connection = std::make_shared<Connection>(m_io);
            boost::system::error_code error;
            m_acceptor.accept(connection->socket, error);
            if (error)
                return;
            std::lock_guard lock(m_mutex);
            ++m_open;
            if (m_options.read)
                connection->reader = std::thread([this, connection] { ReadLoop(*connection); });
            m_connections.push_back(connection);
            m_changed.notify_all();
        }
    }

    void ReadLoop(Connection& connection)
    {
        std::string pending;
        std::vector<char> buffer(std::max<size_t>(m_options.readSize, 1));
        for (;;) {
            boost::system::error_code error;
            const size_t bytes = connection.socket.read_some(boost::asio::buffer(buffer), error);
            // A slow reader would go on taking what is buffered after the shutdown.
            if (error || m_stopping)
                break;
            std::vector<std::string> replies;
            {
                std::lock_guard lock(m_mutex);
                m_received.append(buffer.data(), bytes);
                m_changed.notify_all();
                if (m_responder && !m_delimiter.empty()) {
                    pending.append(buffer.data(), bytes);
                    for (size_t at = pending.find(m_delimiter); at != std::string::npos; at = pending.find(m_delimiter)) {
                        if (std::optional<std::string> reply = m_responder(pending.substr(0, at)))
                            replies.push_back(std::move(*reply));
                        pending.erase(0, at + m_delimiter.size());
                    }
                }
            }
            for (const std::string& reply : replies) {
                std::lock_guard lock(connection.writeLock);
                boost::asio::write(connection.socket, boost::asio::buffer(reply), error);
            }
            if (m_options.readPause.count() > 0)
                std::this_thread::sleep_for(m_options.readPause);
        }
        std::lock_guard lock(m_mutex);
        --m_open;
        m_changed.notify_all();
    }

    Options m_options;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    unsigned short m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<Connection>> m_connections;
    size_t m_open = 0;
    std::string m_received;
    std::string m_delimiter;
    Responder m_responder;
};

} // namespace KyTest
