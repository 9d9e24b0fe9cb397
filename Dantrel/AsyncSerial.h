#pragma once
// AsyncSerial: one serial port driven by boost.asio. Open runs an I/O context on
// a thread of the port's own; writes are queued and never wait for the line,
// and every completed read is handed to the read callback on that thread.
//
// A port name is "COM" and a number n >= 1 (any letter case), opened as
// KySerial::DevicePathForPort(n). Errors are boost::system::system_error with
// what() in boost's form ("open: ...", "set_option: ...").
//
// After a read or write error the port is closed on the I/O thread and the
// error flag set, but IsOpen stays true until Close, which then throws "Error
// while closing the device". Bytes written while the port is closed or failed
// are dropped, and so is a write that would grow the queue beyond kWriteQueueLimit.
//
// Open and Close belong to the owner's thread; WriteString may be called from
// any thread. Close joins the I/O thread, so it must never be called from the
// read callback.

#include "Dantrel/DantrelExport.h"

#include <boost/asio/serial_port_base.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct AsyncSerialImpl;

class DANTREL_API AsyncSerial
{
public:
    // Bytes the write queue holds at the most.
    static constexpr size_t kWriteQueueLimit = 64 * 1024;
    // Bytes of one read.
    static constexpr size_t kReadSize = 512;

    using ReadCallback = std::function<void(const char* data, size_t count)>;

    AsyncSerial();
    AsyncSerial(const AsyncSerial&) = delete;
    AsyncSerial& operator=(const AsyncSerial&) = delete;
    // Closes an open port; errors are swallowed.
    virtual ~AsyncSerial();

    // Closes first when open. Throws "open" when the name is no port name or the
    // device cannot be had, "set_option" when the line refuses a setting (the
    // port is then released at once); the error flag stays set after a throw.
    void Open(const std::string& devname, unsigned int baudRate,
              boost::asio::serial_port_base::parity parity = boost::asio::serial_port_base::parity(),
              boost::asio::serial_port_base::character_size characterSize =
                  boost::asio::serial_port_base::character_size(),
              boost::asio::serial_port_base::flow_control flowControl =
                  boost::asio::serial_port_base::flow_control(),
              boost::asio::serial_port_base::stop_bits stopBits = boost::asio::serial_port_base::stop_bits());
    // Returns at once when not open; throws "Error while closing the device"
    // when the error flag is set.
    void Close();

    bool IsOpen() const;
    bool ErrorStatus() const;

    // Queues the bytes and returns at once.
    void WriteString(const std::string& text);

    void SetReadCallback(const ReadCallback& callback);
    // Once it returns, the callback is no longer running and will not be called.
    void ClearReadCallback();

private:
    void DoRead();
    void ReadEnd(const boost::system::error_code& error, size_t count);
    void DoWrite();
    void WriteEnd(const boost::system::error_code& error);
    void DoClose();
    // A read or write error on the I/O thread: the port closes, writes stop.
    void Fail();
    void SetErrorStatus(bool error);
    void RunService();

    std::unique_ptr<AsyncSerialImpl> m_impl;
};
