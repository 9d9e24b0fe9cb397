#pragma once
// CEngineAsioTcpClient: the engine's TCP client for line-less text protocols.
// It connects to one server, sends texts (UTF-8, nothing added), and collects
// every byte received in a receive buffer on an I/O thread of its own; the
// owner pulls complete messages out by a delimiter. Two callbacks, both run
// on the I/O thread, tell the owner that data has arrived or that the link
// ended: 0 a write failed or did not finish within 10 s, 1 a read failed, the
// peer closed the link, the receive buffer would pass 1 MiB or the I/O thread
// itself failed. Every link reports its end once, while IsConnect still
// gives 1 (unless Disconnect ended it), and is closed after.
//
// Writes are queued and go out one at a time, in the order of the Send
// calls, so texts sent from several threads never interleave. A text is
// written when the peer's TCP has acknowledged its last byte: the one at the
// head of the queue has 10 s from reaching the head to get there, however
// the bytes trickle out, and at most 1 MiB waits. Connect gives up after
// 10 s; there is no read deadline, since a link may idle between queries.

#include "Engine/Foundation/EngineExport.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace boost::system {
class error_code;
}

class ENGINE_API CEngineAsioTcpClient
{
public:
    static constexpr size_t kReadBufferSize = 4096;
    static constexpr size_t kLargestReceiveBuffer = size_t{1} << 20;
    static constexpr size_t kLargestWriteQueue = size_t{1} << 20;
    static constexpr std::chrono::seconds kConnectTime{10};
    static constexpr std::chrono::seconds kWriteTime{10};
    // How often the progress of the text at the head is looked at while one
    // is waiting.
    static constexpr std::chrono::milliseconds kWritePoll{20};

    // Error callback codes.
    static constexpr int kWriteFailed = 0;
    static constexpr int kReadFailed = 1;

    CEngineAsioTcpClient();
    CEngineAsioTcpClient(const CEngineAsioTcpClient&) = delete;
    CEngineAsioTcpClient& operator=(const CEngineAsioTcpClient&) = delete;
    // Closes the link and joins the I/O thread.
    virtual ~CEngineAsioTcpClient();

    // Connects to host and port (a service name or a number 1 to 65535) and
    // starts the I/O thread; the receive buffer starts empty. 1 when
    // connected; 0 when a link is open, the host or service cannot be
    // resolved, the port is out of range, or no address accepted the
    // connection within 10 s. Must not be called from a callback.
    int Connect(const char* host, const char* port);
    // Shuts the socket down and closes it; errors are ignored. Callable from
    // any thread, the callbacks among them.
    void Disconnect();
    // 1 while the socket is open, else 0.
    int IsConnect() const;

    // Queues the text, as UTF-8, for writing. 1 when queued; 0 when there is
    // no link, the text cannot be converted, or the queue would pass 1 MiB.
    int Send(const wchar_t* text);

    // The bytes before the first occurrence of the delimiter, which are taken
    // out of the receive buffer with the delimiter; empty, with the buffer
    // unchanged, when the delimiter is empty or not there.
    std::string readStringUntil(const std::string& delimiter);
    // The same, telling an empty message from none: no value when the
    // delimiter is empty or not there.
    std::optional<std::string> takeStringUntil(const std::string& delimiter);

    void setReadEndCallback(std::function<void()> callback);
    void setErrorCallback(std::function<void(int)> callback);

protected:
    // Runs the work on the I/O thread of the current link, as its handlers
    // run; 0 when there is no link. For tests of what the thread does when a
    // handler fails.
    int PostToIoThread(std::function<void()> work);

private:
    struct Link;

    // The first position where the bytes of the pattern occur in the buffer,
    // or its size.
    static size_t findStringInVector(const std::vector<char>& buffer, const std::string& pattern);

    // The handlers run on the link's I/O thread, which ends before its link
    // is released, so they hold the link by a plain pointer.
    void _SetupAsyncRead(Link* link);
    void handle_read(Link* link, const boost::system::error_code& error, size_t bytes);
    // The write side, on the write strand: takes the texts the peer has
    // acknowledged, writes what the socket takes now, and waits for the
    // socket or the next look at the head.
    void ServiceWrites(Link* link);
    // Bytes that have left the kernel acknowledged; every byte written when
    // the socket cannot say.
    static uint64_t AcknowledgedBytes(Link* link);
    void WaitForProgress(Link* link, bool waitForSocket);
    // Reports the end of the link, the first time only, and closes it.
    void EndLink(Link* link, int code);
    static void Close(Link* link);
    void CallReadEnd();
    void CallError(int code);
    std::shared_ptr<Link> CurrentLink() const;
    // Ends the I/O thread of the last link; never called on that thread.
    void JoinIoThread();

    std::shared_ptr<Link> m_link; // the link of the last Connect; guarded by m_linkLock
    mutable std::mutex m_linkLock;
    std::thread m_ioThread; // used by Connect and the destructor only

    std::function<void()> m_readEndCallback;
    std::function<void(int)> m_errorCallback;
    std::mutex m_callbackLock;

    std::vector<char> m_receiveBuffer;
    std::mutex m_receiveLock;
};
