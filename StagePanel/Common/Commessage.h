#pragma once
// CCommessage: the transactions of one stage-panel connection. A request is
// framed, sent through the connection's comm and waited for up to the
// time-out; after each time-out it is sent again, up to the retry count, and
// the transaction that uses up its re-sends marks the link lost: from then on
// every transaction returns MCU_ERR_LINK_LOST at once until Reconnect. The
// receive thread hands each burst to OnReceive, which assembles the replies.
//
// A reply is taken only for the request that waits for it: bytes of a burst
// that began before the request went out are dropped, the reply buffer never
// grows past its size (an overflow fails the request and resets the buffer),
// and after a request went unanswered the next one first waits, up to one
// more time-out, for the replies still owed, because the panel answers in
// order and its frames carry no sequence number.

#include "Platform/Sync/KyFairMutex.h"
#include "StagePanel/Common/McuResult.h"
#include "StagePanel/Common/ReceiveRing.h"
#include "StagePanel/Common/StagePanelFrame.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

class comm;

class CCommessage
{
public:
    static constexpr size_t kReplySize = 8192;
    static constexpr int kDefaultTimeoutMs = 300;
    static constexpr int kDefaultRetryCount = 3;

    // Operations of WriteZWord.
    enum WordOperation : int { kWordWrite = 1, kWordAnd = 2, kWordOr = 3 };

    // How the two panel libraries differ in their transactions.
    struct Variant
    {
        // Received bytes are dropped until a reply's STX, ACK or NAK.
        bool waitForStartByte = false;
        // What a successful range read returns.
        int rangeReadResult = 1;
    };
    static constexpr Variant kTwoAxis{false, 1};
    static constexpr Variant kOneAxis{true, MCU_OK};

    // port is borrowed. A transactionLock given here serialises the
    // transactions of every object that shares it; without one each object
    // has its own. Transactions take it in the order they come, so a thread
    // that polls in a loop cannot hold out another thread's request.
    CCommessage(comm* port, Variant variant, CKyFairMutex* transactionLock = nullptr);
    CCommessage(const CCommessage&) = delete;
    CCommessage& operator=(const CCommessage&) = delete;

    // Called by the receive thread with each burst; takes every held byte.
    // burstStart is when the thread began to read the burst.
    void OnReceive(ReceiveRing& ring, std::chrono::steady_clock::time_point burstStart);

    // Transactions: MCU_OK (a range read: the variant's range result),
    // MCU_ERR_REPLY, MCU_ERR_NAK, MCU_ERR_ANSWER, MCU_ERR_LINK_LOST, or
    // MCU_ERR_INDEX for a request that cannot be framed. Reads store into out
    // only on success; a range read stores byteCount / 4 (longs) or
    // byteCount / 2 (words) values.
    int ReadFWord(uint32_t address, int32_t* out);
    int ReadFLong(uint32_t address, int32_t* out);
    int WriteFLong(uint32_t address, int32_t value);
    int ReadFLongs(uint32_t address, int byteCount, int32_t* values);
    int ReadZWord(uint32_t address, int32_t* out);
    int WriteZWord(uint32_t address, int operation, int32_t value);
    int ReadZLong(uint32_t address, int32_t* out);
    int WriteZLong(uint32_t address, int32_t value);
    int ReadZWords(uint32_t address, int byteCount, int32_t* values);

    // Read anew by every step of a transaction; no checks.
    void SetTimeout(int timeoutMs, int retryCount);
    int TimeoutMs() const { return m_timeoutMs.load(); }
    int RetryCount() const { return m_retryCount.load(); }

    bool IsLinkLost() const { return m_linkLost.load(); }
    // MCU_ERR_LINK_LOST (and the half-received reply dropped) when the link is
    // marked lost, else MCU_OK.
    int CheckLink();
    // Clears the link-lost mark; the port is not touched.
    void Reconnect();
    // Marks the link lost without a transaction (a connection that has no port).
    void MarkLinkLost() { m_linkLost.store(true); }
    // Ends the connection for good, before its port goes: a transaction that
    // waits for a reply wakes and fails with MCU_ERR_LINK_LOST, and every later
    // one fails so at once without touching the port, Reconnect or not. The
    // owner then takes the transaction lock to wait out the one in flight.
    void Close();

private:
    enum class Decode { None, Words, Longs };

    // A range read of whole words or longs (by decode); MCU_ERR_INDEX for any
    // other byte count.
    int ReadRange(StagePanelFrame::Area area, uint32_t address, int byteCount, Decode decode,
                  int32_t* values);
    int Transact(const StagePanelFrame::Request& request, Decode decode, int32_t* values, int valueCount,
                 int successResult);
    // The steps below run with m_replyMutex held.
    void WaitForOwedReplies(std::unique_lock<std::mutex>& replyLock);
    void BeginAttempt();
    int JudgeReply(const StagePanelFrame::Request& request, Decode decode, int32_t* values, int valueCount,
                   int successResult) const;
    void TakeReply();
    void ResetAssembly();

    comm* const m_port;
    const Variant m_variant;
    CKyFairMutex m_ownLock;
    CKyFairMutex* const m_transactionLock;

    std::atomic<int> m_timeoutMs{kDefaultTimeoutMs};
    std::atomic<int> m_retryCount{kDefaultRetryCount};
    std::atomic<bool> m_linkLost{false};
    // Set under m_replyMutex, so that a waiting transaction sees it.
    std::atomic<bool> m_closed{false};

    // Shared with the receive thread, under m_replyMutex.
    std::mutex m_replyMutex;
    std::condition_variable m_replyReady;
    std::array<uint8_t, kReplySize> m_assembly{};
    size_t m_assemblyLength = 0;
    bool m_receiving = false;
    std::array<uint8_t, kReplySize> m_reply{};
    size_t m_replyLength = 0;
    bool m_replyTaken = false;
    bool m_waiting = false;
    std::chrono::steady_clock::time_point m_attemptStart{};
    // Frames sent whose reply has not come, and how long one may still come.
    int m_owedReplies = 0;
    std::chrono::steady_clock::time_point m_quietUntil{};
};
