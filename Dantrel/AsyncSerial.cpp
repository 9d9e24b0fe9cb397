#include "Dantrel/AsyncSerial.h"

#include "Platform/Serial/KySerialPort.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>
#include <termios.h>
#include <thread>
#include <vector>

namespace {

using boost::asio::serial_port_base;

constexpr char kOpen[] = "open";
constexpr char kSetOption[] = "set_option";
constexpr char kCloseFailed[] = "Error while closing the device";
// "COM" and at most nine digits: every number fits an int.
constexpr size_t kLongestPortName = 3 + 9;

boost::system::error_code SystemError(int code)
{
    return boost::system::error_code(code, boost::system::system_category());
}

// The number of a port name "COM<n>", n >= 1 without leading zeros.
std::optional<int> PortNumberOf(const std::string& name)
{
    if (name.size() < 4 || name.size() > kLongestPortName)
        return std::nullopt;
    for (size_t i = 0; i < 3; ++i) {
        if ((name[i] & ~0x20) != "COM"[i])
            return std::nullopt;
    }
    if (name[3] == '0')
        return std::nullopt;
    int number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// Sets the line as the options ask; an empty code when every setting stuck.
boost::system::error_code SetLine(int fd, unsigned int baudRate, serial_port_base::parity parity,
                                  serial_port_base::character_size characterSize,
                                  serial_port_base::flow_control flowControl,
                                  serial_port_base::stop_bits stopBits)
{
    KySerial::LineSettings line;
    line.baudRate = baudRate;
    switch (parity.value()) {
    case serial_port_base::parity::none:
        line.parity = KySerial::Parity::None;
        break;
    case serial_port_base::parity::odd:
        line.parity = KySerial::Parity::Odd;
        break;
    case serial_port_base::parity::even:
        line.parity = KySerial::Parity::Even;
        break;
    }
    line.dataBits = static_cast<int>(characterSize.value());
    line.softwareFlowControl = flowControl.value() == serial_port_base::flow_control::software;
    line.hardwareFlowControl = flowControl.value() == serial_port_base::flow_control::hardware;
    switch (stopBits.value()) {
    case serial_port_base::stop_bits::one:
        line.stopBits = KySerial::StopBits::One;
        break;
    case serial_port_base::stop_bits::onepointfive:
        line.stopBits = KySerial::StopBits::OnePointFive;
        break;
    case serial_port_base::stop_bits::two:
        line.stopBits = KySerial::StopBits::Two;
        break;
    }
    // A UART has one and a half stop bits only with five data bits.
    if (line.stopBits == KySerial::StopBits::OnePointFive && line.dataBits != 5)
        return boost::asio::error::operation_not_supported;
    if (!KySerial::SetLine(fd, line))
        return SystemError(errno);
    // Bytes that came while no one had the port open answer nothing of ours.
    if (!KySerial::Purge(fd, true, true))
        return SystemError(errno);
    // A read returns what is there, but never nothing: asio would take an empty
    // read for the end of the file.
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return SystemError(errno);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        return SystemError(errno);
    return {};
}

} // namespace

struct AsyncSerialImpl
{
    // One I/O context and port per opening, so that nothing queued for one
    // opening can reach the next.
    struct Session
    {
        boost::asio::io_context io;
        boost::asio::serial_port port{io};
    };

    // Set while the I/O thread runs; the owner replaces it only after joining.
    std::unique_ptr<Session> session;
    std::thread thread;
    std::atomic<bool> open = false;

    mutable std::mutex errorMutex;
    bool error = false;

    // Guards the members below it.
    std::mutex writeMutex;
    bool accepting = false;    // open and not failed: writes are queued
    bool writePending = false; // a write is posted or in flight
    std::vector<char> writeQueue;
    std::shared_ptr<char[]> writeBuffer; // the bytes of the write in flight
    size_t writeBufferSize = 0;

    char readBuffer[AsyncSerial::kReadSize] = {};

    std::mutex callbackMutex;
    AsyncSerial::ReadCallback readCallback;

    // Moves the queue into a new buffer and writes it; the write mutex is held.
    template <class Handler> void StartWrite(Handler&& handler)
    {
        writeBufferSize = writeQueue.size();
        writeBuffer.reset(new char[writeBufferSize]);
        std::copy(writeQueue.begin(), writeQueue.end(), writeBuffer.get());
        writeQueue.clear();
        boost::asio::async_write(session->port, boost::asio::buffer(writeBuffer.get(), writeBufferSize),
                                 std::forward<Handler>(handler));
    }
};

AsyncSerial::AsyncSerial() : m_impl(std::make_unique<AsyncSerialImpl>()) {}

AsyncSerial::~AsyncSerial()
{
    if (!IsOpen())
        return;
    try {
        Close();
    } catch (...) {
    }
}

void AsyncSerial::Open(const std::string& devname, unsigned int baudRate, serial_port_base::parity parity,
                       serial_port_base::character_size characterSize,
                       serial_port_base::flow_control flowControl, serial_port_base::stop_bits stopBits)
{
    if (IsOpen())
        Close();
    SetErrorStatus(true);

    const std::optional<int> portNumber = PortNumberOf(devname);
    if (!portNumber)
        throw boost::system::system_error(SystemError(ENOENT), kOpen);
    const int fd = KySerial::OpenDevice(KySerial::DevicePathForPort(*portNumber));
    if (fd < 0)
        throw boost::system::system_error(SystemError(errno), kOpen);
    if (const auto refused = SetLine(fd, baudRate, parity, characterSize, flowControl, stopBits)) {
        KySerial::CloseDevice(fd);
        throw boost::system::system_error(refused, kSetOption);
    }
    auto session = std::make_unique<AsyncSerialImpl::Session>();
    boost::system::error_code assigned;
    session->port.assign(fd, assigned);
    if (assigned) {
        KySerial::CloseDevice(fd);
        throw boost::system::system_error(assigned, kOpen);
    }

    m_impl->session = std::move(session);
    {
        std::lock_guard lock(m_impl->writeMutex);
        m_impl->writeQueue.clear();
        m_impl->writeBuffer.reset();
        m_impl->writePending = false;
        m_impl->accepting = true;
    }
    // Open before the first read is started, so that an error of that read
    // already counts as a failure.
    SetErrorStatus(false);
    m_impl->open = true;
    boost::asio::post(m_impl->session->io, [this] { DoRead(); });
    try {
        m_impl->thread = std::thread(&AsyncSerial::RunService, this);
    } catch (const std::system_error& error) {
        m_impl->open = false;
        {
            std::lock_guard lock(m_impl->writeMutex);
            m_impl->accepting = false;
        }
        m_impl->session.reset();
        SetErrorStatus(true);
        throw boost::system::system_error(SystemError(error.code().value()), kOpen);
    }
}

void AsyncSerial::Close()
{
    if (!IsOpen())
        return;
    {
        std::lock_guard lock(m_impl->writeMutex);
        m_impl->accepting = false;
        m_impl->writeQueue.clear();
    }
    m_impl->open = false;
    // A failed port's thread has already run out of work: its session goes
    // with the handler unrun, closing the port on the way.
    boost::asio::post(m_impl->session->io, [this] { DoClose(); });
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    m_impl->session.reset();
    {
        std::lock_guard lock(m_impl->writeMutex);
        m_impl->writeBuffer.reset();
        m_impl->writePending = false;
    }
    if (ErrorStatus())
        throw boost::system::system_error(boost::system::error_code(), kCloseFailed);
}

bool AsyncSerial::IsOpen() const
{
    return m_impl->open;
}

bool AsyncSerial::ErrorStatus() const
{
    std::lock_guard lock(m_impl->errorMutex);
    return m_impl->error;
}

void AsyncSerial::SetErrorStatus(bool error)
{
    std::lock_guard lock(m_impl->errorMutex);
    m_impl->error = error;
}

void AsyncSerial::WriteString(const std::string& text)
{
    if (text.empty())
        return;
    std::lock_guard lock(m_impl->writeMutex);
    if (!m_impl->accepting || m_impl->writeQueue.size() + text.size() > kWriteQueueLimit)
        return;
    m_impl->writeQueue.insert(m_impl->writeQueue.end(), text.begin(), text.end());
    if (!m_impl->writePending) {
        m_impl->writePending = true;
        boost::asio::post(m_impl->session->io, [this] { DoWrite(); });
    }
}

void AsyncSerial::SetReadCallback(const ReadCallback& callback)
{
    std::lock_guard lock(m_impl->callbackMutex);
    m_impl->readCallback = callback;
}

void AsyncSerial::ClearReadCallback()
{
    std::lock_guard lock(m_impl->callbackMutex);
    m_impl->readCallback = nullptr;
}

void AsyncSerial::RunService()
{
    for (;;) {
        try {
            m_impl->session->io.run();
            return;
        } catch (...) {
            // A read callback threw: the port fails as on a line error, and the
            // cancelled operations still run out.
            Fail();
        }
    }
}

void AsyncSerial::DoRead()
{
    m_impl->session->port.async_read_some(
        boost::asio::buffer(m_impl->readBuffer),
        [this](const boost::system::error_code& error, size_t count) { ReadEnd(error, count); });
}

void AsyncSerial::ReadEnd(const boost::system::error_code& error, size_t count)
{
    if (!error) {
        {
            std::lock_guard lock(m_impl->callbackMutex);
            if (m_impl->readCallback)
                m_impl->readCallback(m_impl->readBuffer, count);
        }
        DoRead();
        return;
    }
    // After Close cleared the open flag this is the cancelled read of a normal close.
    if (m_impl->open)
        Fail();
}

void AsyncSerial::DoWrite()
{
    std::lock_guard lock(m_impl->writeMutex);
    if (!m_impl->accepting || m_impl->writeQueue.empty()) {
        m_impl->writePending = false;
        return;
    }
    m_impl->StartWrite([this](const boost::system::error_code& error, size_t) { WriteEnd(error); });
}

void AsyncSerial::WriteEnd(const boost::system::error_code& error)
{
    {
        std::lock_guard lock(m_impl->writeMutex);
        m_impl->writeBuffer.reset();
        // Everything queued meanwhile goes out as the next single write.
        if (!error && m_impl->accepting && !m_impl->writeQueue.empty()) {
            m_impl->StartWrite([this](const boost::system::error_code& next, size_t) { WriteEnd(next); });
            return;
        }
        m_impl->writePending = false;
    }
    if (error && m_impl->open)
        Fail();
}

void AsyncSerial::DoClose()
{
    boost::system::error_code error;
    m_impl->session->port.close(error);
    if (error)
        SetErrorStatus(true);
}

void AsyncSerial::Fail()
{
    DoClose();
    SetErrorStatus(true);
    std::lock_guard lock(m_impl->writeMutex);
    m_impl->accepting = false;
    m_impl->writeQueue.clear();
}
