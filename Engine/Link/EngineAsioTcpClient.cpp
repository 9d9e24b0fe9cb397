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
    asio::steady_timer writeTimer{io}; // used on the write strand only

    // Every call on the socket object, from whichever thread.
    std::mutex socketLock;
    std::atomic<bool> open{false};

    std::mutex writeLock;
    std::deque<std::string> queue; // the front is being written
    size_t queuedBytes = 0;
    bool writing = false;
    uint64_t writeCount = 0;  // number of the write in progress
    uint64_t timedOutWrite = 0; // the write the deadline ended, already reported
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
    if (!connected || !link->socket.is_open()) {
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
    m_ioThread = std::thread([link] {
        // Handlers do not throw; a failure of the service itself ends the link.
        try {
            link->io.run();
        } catch (const std::exception&) {
            Close(link.get());
        }
    });
    return 1;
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
    // The deadline of a write in progress goes too, so the service runs out
    // of work and the I/O thread ends.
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
        CallError(kReadFailed);
        Close(link);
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
        CallError(kReadFailed);
        Close(link);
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
        link->queuedBytes += bytes.size();
        link->queue.push_back(std::move(bytes));
        start = !link->writing;
        link->writing = true;
    }
    if (start) {
        Link* raw = link.get();
        asio::post(link->writeStrand, [this, raw] { StartNextWrite(raw); });
    }
    return 1;
}

void CEngineAsioTcpClient::StartNextWrite(Link* link)
{
    const std::string* next = nullptr;
    uint64_t write = 0;
    {
        std::lock_guard lock(link->writeLock);
        if (link->queue.empty()) {
            link->writing = false;
            return;
        }
        // Elements of a deque stay where they are while others are added.
        next = &link->queue.front();
        write = ++link->writeCount;
    }
    {
        std::lock_guard lock(link->socketLock);
        asio::async_write(link->socket, asio::buffer(*next),
                          asio::bind_executor(link->writeStrand,
                                              [this, link, write](const boost::system::error_code& error, size_t) {
                                                  handle_write(link, error, write);
                                              }));
    }
    link->writeTimer.expires_after(kWriteTime);
    link->writeTimer.async_wait(asio::bind_executor(
        link->writeStrand, [this, link, write](const boost::system::error_code& error) { OnWriteTime(link, error, write); }));
}

void CEngineAsioTcpClient::OnWriteTime(Link* link, const boost::system::error_code& error, uint64_t write)
{
    if (error)
        return;
    {
        std::lock_guard lock(link->writeLock);
        if (write != link->writeCount || !link->writing)
            return;
        link->timedOutWrite = write;
    }
    CallError(kWriteFailed);
    Close(link);
}

void CEngineAsioTcpClient::handle_write(Link* link, const boost::system::error_code& error, uint64_t write)
{
    link->writeTimer.cancel();
    if (error) {
        bool reported = false;
        {
            std::lock_guard lock(link->writeLock);
            reported = link->timedOutWrite == write;
            link->queue.clear();
            link->queuedBytes = 0;
            link->writing = false;
        }
        if (!reported)
            CallError(kWriteFailed);
        Close(link);
        return;
    }
    {
        std::lock_guard lock(link->writeLock);
        link->queuedBytes -= link->queue.front().size();
        link->queue.pop_front();
    }
    StartNextWrite(link);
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
