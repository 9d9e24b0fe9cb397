#include "Engine/Link/EngineAsioTcpClient.h"

#include "Platform/Text/KyText.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace asio = boost::asio;
using asio::ip::tcp;

// One connection: its own I/O service, socket, strands and write queue. A new
// Connect makes a new link, so that nothing of an earlier one can reach it.
struct CEngineAsioTcpClient::Link
{
    asio::io_context io;
    tcp::socket socket{io};
    asio::io_context::strand readStrand{io};
    asio::io_context::strand writeStrand{io};
    std::array<char, kReadBufferSize> readBuffer{};

    // Every call on the socket object, from whichever thread.
    std::mutex socketLock;
    std::atomic<bool> open{false};
    std::atomic<bool> ended{false}; // the end has been reported

    // The texts the peer has not acknowledged yet, oldest (the head) first:
    // Send adds them, the write strand takes them.
    std::mutex writeLock;
    std::deque<std::string> queue;
    size_t queuedBytes = 0;
    bool serviced = false; // the write strand looks after the queue
    std::chrono::steady_clock::time_point headSince; // when the head became the head

    // Used on the write strand only.
    size_t writeIndex = 0;     // the text being written; those before it are written whole
    size_t writeOffset = 0;    // the bytes of it written
    uint64_t writtenBytes = 0; // every byte the kernel has taken on this link
    uint64_t headStart = 0;    // the head's first byte in that count
    bool socketWait = false;   // waiting for the socket to take more
    bool pollWait = false;     // waiting for the next look at the head
    asio::steady_timer writeTimer{io};
};

namespace {

// Numbers must be ports; anything else is a service name for the resolver.
bool IsAcceptablePort(const std::string& port)
{
    if (port.empty())
        return false;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    if (port.size() > 5)
        return false;
    const int value = std::stoi(port);
    return value >= 1 && value <= 65535;
}

} // namespace

CEngineAsioTcpClient::CEngineAsioTcpClient() = default;

CEngineAsioTcpClient::~CEngineAsioTcpClient()
{
    {
        std::lock_guard lock(m_callbackLock);
        m_readEndCallback = nullptr;
        m_errorCallback = nullptr;
    }
    Disconnect();
    JoinIoThread();
}

std::shared_ptr<CEngineAsioTcpClient::Link> CEngineAsioTcpClient::CurrentLink() const
{
    std::lock_guard lock(m_linkLock);
    return m_link;
}

void CEngineAsioTcpClient::JoinIoThread()
{
    if (!m_ioThread.joinable() || m_ioThread.get_id() == std::this_thread::get_id())
        return;
    // Stopping lets the thread end after the handler it runs, if any; what is
    // still queued goes with the link.
    if (const std::shared_ptr<Link> link = CurrentLink())
        link->io.stop();
    m_ioThread.join();
}

int CEngineAsioTcpClient::Connect(const char* host, const char* port)
{
    if (IsConnect() || !host || !*host || !port || !IsAcceptablePort(port))
        return 0;
    // From a callback the I/O thread would wait for itself.
    if (m_ioThread.joinable() && m_ioThread.get_id() == std::this_thread::get_id())
        return 0;
    JoinIoThread();
    {
        std::lock_guard lock(m_linkLock);
        m_link.reset();
    }
    {
        std::lock_guard lock(m_receiveLock);
        m_receiveBuffer.clear();
    }

    auto link = std::make_shared<Link>();
    // Resolve and connect on this thread, bounded by the deadline.
    tcp::resolver resolver(link->io);
    asio::steady_timer deadline(link->io);
    bool connected = false;
    deadline.expires_after(kConnectTime);
    deadline.async_wait([&](const boost::system::error_code& error) {
        if (!error) {
            resolver.cancel();
            boost::system::error_code ignored;
            link->socket.close(ignored);
        }
    });
    resolver.async_resolve(host, port,
                           [&](const boost::system::error_code& error, const tcp::resolver::results_type& results) {
                               if (error) {
                                   deadline.cancel();
                                   return;
                               }
                               asio::async_connect(link->socket, results,
                                                   [&](const boost::system::error_code& connectError,
                                                       const tcp::endpoint&) {
                                                       connected = !connectError;
                                                       deadline.cancel();
                                                   });
                           });
    try {
        link->io.run();
    } catch (const std::exception&) {
        connected = false;
    }
    // Writes take what the socket takes at once and wait for the rest.
    boost::system::error_code modeError;
    if (connected && link->socket.is_open())
        link->socket.non_blocking(true, modeError);
    if (!connected || !link->socket.is_open() || modeError) {
        boost::system::error_code ignored;
        link->socket.close(ignored);
        return 0;
    }
    link->io.restart();
    link->open = true;
    {
        std::lock_guard lock(m_linkLock);
        m_link = link;
    }
    _SetupAsyncRead(link.get());
    m_ioThread = std::thread([this, link] {
        try {
            link->io.run();
        } catch (...) {
            // A handler or the service itself failed: the link ends, and says so.
            try {
                EndLink(link.get(), kReadFailed);
            } catch (...) {
                Close(link.get());
            }
        }
    });
    return 1;
}

int CEngineAsioTcpClient::PostToIoThread(std::function<void()> work)
{
    const std::shared_ptr<Link> link = CurrentLink();
    if (!link || !link->open)
        return 0;
    asio::post(link->io, std::move(work));
    return 1;
}

void CEngineAsioTcpClient::EndLink(Link* link, int code)
{
    // The owner hears of the end while IsConnect still gives 1.
    if (!link->ended.exchange(true))
        CallError(code);
    Close(link);
}

void CEngineAsioTcpClient::Close(Link* link)
{
    {
        std::lock_guard lock(link->socketLock);
        link->open = false;
        boost::system::error_code ignored;
        link->socket.shutdown(tcp::socket::shutdown_both, ignored);
        link->socket.close(ignored);
    }
    // The look at the head goes too, so the service runs out of work and the
    // I/O thread ends.
    asio::post(link->writeStrand, [link] { link->writeTimer.cancel(); });
}

void CEngineAsioTcpClient::Disconnect()
{
    if (const std::shared_ptr<Link> link = CurrentLink())
        Close(link.get());
}

int CEngineAsioTcpClient::IsConnect() const
{
    const std::shared_ptr<Link> link = CurrentLink();
    return link && link->open ? 1 : 0;
}

void CEngineAsioTcpClient::_SetupAsyncRead(Link* link)
{
    std::lock_guard lock(link->socketLock);
    link->readBuffer.fill(0);
    link->socket.async_read_some(asio::buffer(link->readBuffer),
                                 asio::bind_executor(link->readStrand,
                                                     [this, link](const boost::system::error_code& error, size_t bytes) {
                                                         handle_read(link, error, bytes);
                                                     }));
}

void CEngineAsioTcpClient::handle_read(Link* link, const boost::system::error_code& error, size_t bytes)
{
    if (error == asio::error::operation_aborted) {
        // On a closed socket the new read fails at once and ends below.
        _SetupAsyncRead(link);
        return;
    }
    if (error) {
        EndLink(link, kReadFailed);
        return;
    }
    bool overflow = false;
    {
        std::lock_guard lock(m_receiveLock);
        if (m_receiveBuffer.size() + bytes > kLargestReceiveBuffer)
            overflow = true;
        else
            m_receiveBuffer.insert(m_receiveBuffer.end(), link->readBuffer.begin(), link->readBuffer.begin() + bytes);
    }
    if (overflow) {
        EndLink(link, kReadFailed);
        return;
    }
    CallReadEnd();
    _SetupAsyncRead(link);
}

int CEngineAsioTcpClient::Send(const wchar_t* text)
{
    if (!text)
        return 0;
    std::string bytes;
    try {
        bytes = KyText::ToUtf8(text);
    } catch (const KyText::ConversionError&) {
        return 0;
    }
    const std::shared_ptr<Link> link = CurrentLink();
    if (!link || !link->open)
        return 0;
    if (bytes.empty())
        return 1;
    bool start = false;
    {
        std::lock_guard lock(link->writeLock);
        if (link->queuedBytes + bytes.size() > kLargestWriteQueue)
            return 0;
        if (link->queue.empty())
            link->headSince = std::chrono::steady_clock::now();
        link->queuedBytes += bytes.size();
        link->queue.push_back(std::move(bytes));
        start = !link->serviced;
        link->serviced = true;
    }
    if (start) {
        Link* raw = link.get();
        asio::post(link->writeStrand, [this, raw] { ServiceWrites(raw); });
    }
    return 1;
}

void CEngineAsioTcpClient::ServiceWrites(Link* link)
{
    if (!link->open)
        return;
    bool full = false;
    while (!link->socketWait) {
        const std::string* text = nullptr;
        {
            // Elements of a deque stay where they are while others are added.
            std::lock_guard lock(link->writeLock);
            if (link->writeIndex < link->queue.size())
                text = &link->queue[link->writeIndex];
        }
        if (!text)
            break;
        boost::system::error_code error;
        size_t written = 0;
        {
            std::lock_guard lock(link->socketLock);
            written = link->socket.write_some(
                asio::buffer(text->data() + link->writeOffset, text->size() - link->writeOffset), error);
        }
        if (error == asio::error::would_block || error == asio::error::try_again) {
            full = true;
            break;
        }
        if (error) {
            EndLink(link, kWriteFailed);
            return;
        }
        link->writtenBytes += written;
        link->writeOffset += written;
        if (link->writeOffset == text->size()) {
            ++link->writeIndex;
            link->writeOffset = 0;
        }
    }

    const uint64_t acknowledged = AcknowledgedBytes(link);
    const auto now = std::chrono::steady_clock::now();
    bool overdue = false;
    {
        std::lock_guard lock(link->writeLock);
        while (link->writeIndex > 0 && link->headStart + link->queue.front().size() <= acknowledged) {
            link->headStart += link->queue.front().size();
            link->queuedBytes -= link->queue.front().size();
            link->queue.pop_front();
            --link->writeIndex;
            link->headSince = now;
        }
        if (link->queue.empty()) {
            link->serviced = false;
            return;
        }
        overdue = now - link->headSince >= kWriteTime;
    }
    if (overdue) {
        EndLink(link, kWriteFailed);
        return;
    }
    WaitForProgress(link, full);
}

uint64_t CEngineAsioTcpClient::AcknowledgedBytes(Link* link)
{
    // The kernel counts the bytes it holds that the peer has not acknowledged.
    int held = 0;
    {
        std::lock_guard lock(link->socketLock);
        if (!link->socket.is_open() || ::ioctl(link->socket.native_handle(), SIOCOUTQ, &held) != 0 || held < 0)
            return link->writtenBytes;
    }
    return link->writtenBytes - std::min<uint64_t>(static_cast<uint64_t>(held), link->writtenBytes);
}

void CEngineAsioTcpClient::WaitForProgress(Link* link, bool waitForSocket)
{
    if (waitForSocket && !link->socketWait) {
        link->socketWait = true;
        std::lock_guard lock(link->socketLock);
        link->socket.async_wait(tcp::socket::wait_write,
                                asio::bind_executor(link->writeStrand, [this, link](const boost::system::error_code& error) {
                                    link->socketWait = false;
                                    // Aborted: the link was closed.
                                    if (error != asio::error::operation_aborted)
                                        ServiceWrites(link);
                                }));
    }
    if (!link->pollWait) {
        link->pollWait = true;
        link->writeTimer.expires_after(kWritePoll);
        link->writeTimer.async_wait(
            asio::bind_executor(link->writeStrand, [this, link](const boost::system::error_code& error) {
                link->pollWait = false;
                if (!error)
                    ServiceWrites(link);
            }));
    }
}

size_t CEngineAsioTcpClient::findStringInVector(const std::vector<char>& buffer, const std::string& pattern)
{
    return static_cast<size_t>(std::search(buffer.begin(), buffer.end(), pattern.begin(), pattern.end()) -
                               buffer.begin());
}

std::optional<std::string> CEngineAsioTcpClient::takeStringUntil(const std::string& delimiter)
{
    if (delimiter.empty())
        return std::nullopt;
    std::lock_guard lock(m_receiveLock);
    const size_t at = findStringInVector(m_receiveBuffer, delimiter);
    if (at == m_receiveBuffer.size())
        return std::nullopt;
    std::string message(m_receiveBuffer.begin(), m_receiveBuffer.begin() + static_cast<ptrdiff_t>(at));
    m_receiveBuffer.erase(m_receiveBuffer.begin(),
                          m_receiveBuffer.begin() + static_cast<ptrdiff_t>(at + delimiter.size()));
    return message;
}

std::string CEngineAsioTcpClient::readStringUntil(const std::string& delimiter)
{
    return takeStringUntil(delimiter).value_or(std::string());
}

void CEngineAsioTcpClient::setReadEndCallback(std::function<void()> callback)
{
    std::lock_guard lock(m_callbackLock);
    m_readEndCallback = std::move(callback);
}

void CEngineAsioTcpClient::setErrorCallback(std::function<void(int)> callback)
{
    std::lock_guard lock(m_callbackLock);
    m_errorCallback = std::move(callback);
}

void CEngineAsioTcpClient::CallReadEnd()
{
    std::function<void()> callback;
    {
        std::lock_guard lock(m_callbackLock);
        callback = m_readEndCallback;
    }
    if (callback)
        callback();
}

void CEngineAsioTcpClient::CallError(int code)
{
    std::function<void(int)> callback;
    {
        std::lock_guard lock(m_callbackLock);
        callback = m_errorCallback;
    }
    if (callback)
        callback(code);
}
