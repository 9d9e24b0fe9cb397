/*
 * Exchanges request and reply frames with a panel over a port, one transaction at a time. The read
 * and write methods build a Request and hand it to Transact, which sends it, sleeps on
 * m_replyReady, re-sends after a time-out and lets JudgeReply decode the answer. OnReceive
 * assembles incoming bytes into frames and wakes the waiting thread. The transaction lock
 * serializes requests, while m_replyMutex guards the reply and assembly state; where both are
 * needed, the transaction lock is taken first.
 */
#include "StagePanel/Common/Commessage.h"

#include "StagePanel/Common/comm.h"

#include <algorithm>

using namespace StagePanelFrame;

namespace {

// The longest range read: 255 bytes of 16-bit values.
constexpr int kMaxValues = kMaxByteCount / kWordBytes;

Request MakeRequest(Operation operation, Area area, uint32_t address, int byteCount, int32_t value = 0)
{
    Request request;
    request.operation = operation;
    request.area = area;
    request.address = address;
    request.byteCount = byteCount;
    request.value = static_cast<uint32_t>(value);
    return request;
}

} // namespace

// Objects given the same lock take turns with their transactions; with null, the object uses a
// lock of its own.
CCommessage::CCommessage(comm* port, Variant variant, CKyFairMutex* transactionLock)
    : m_port(port)
    , m_variant(variant)
    , m_transactionLock(transactionLock ? transactionLock : &m_ownLock)
{
}

int CCommessage::ReadFWord(uint32_t address, int32_t* out)
{
    return Transact(MakeRequest(Operation::Read, Area::F, address, kWordBytes), Decode::Words, out, 1, MCU_OK);
}

int CCommessage::ReadFLong(uint32_t address, int32_t* out)
{
    return Transact(MakeRequest(Operation::Read, Area::F, address, kLongBytes), Decode::Longs, out, 1, MCU_OK);
}

int CCommessage::WriteFLong(uint32_t address, int32_t value)
{
    return Transact(MakeRequest(Operation::Write, Area::F, address, kLongBytes, value), Decode::None, nullptr, 0,
                    MCU_OK);
}

int CCommessage::ReadFLongs(uint32_t address, int byteCount, int32_t* values)
{
    return ReadRange(Area::F, address, byteCount, Decode::Longs, values);
}

int CCommessage::ReadZWord(uint32_t address, int32_t* out)
{
    return Transact(MakeRequest(Operation::Read, Area::Z, address, kWordBytes), Decode::Words, out, 1, MCU_OK);
}

int CCommessage::WriteZWord(uint32_t address, int operation, int32_t value)
{
    Operation letter = Operation::Write;
    switch (operation) {
    case kWordWrite:
        letter = Operation::Write;
        break;
    case kWordAnd:
        letter = Operation::And;
        break;
    case kWordOr:
        letter = Operation::Or;
        break;
    // An unknown operation is refused before anything is sent.
    default:
        return MCU_ERR_INDEX;
    }
    return Transact(MakeRequest(letter, Area::Z, address, kWordBytes, value), Decode::None, nullptr, 0, MCU_OK);
}

int CCommessage::ReadZLong(uint32_t address, int32_t* out)
{
    return Transact(MakeRequest(Operation::Read, Area::Z, address, kLongBytes), Decode::Longs, out, 1, MCU_OK);
}

int CCommessage::WriteZLong(uint32_t address, int32_t value)
{
    return Transact(MakeRequest(Operation::Write, Area::Z, address, kLongBytes, value), Decode::None, nullptr, 0,
                    MCU_OK);
}

int CCommessage::ReadZWords(uint32_t address, int byteCount, int32_t* values)
{
    return ReadRange(Area::Z, address, byteCount, Decode::Words, values);
}

int CCommessage::ReadRange(Area area, uint32_t address, int byteCount, Decode decode, int32_t* values)
{
    const int valueBytes = decode == Decode::Words ? kWordBytes : kLongBytes;
    // The range must hold at least one value and only whole values: as 16-bit words, 10 bytes give
    // 5 values, while 7 bytes are refused.
    if (byteCount < valueBytes || byteCount % valueBytes != 0)
        return MCU_ERR_INDEX;
    return Transact(MakeRequest(Operation::Read, area, address, byteCount), decode, values,
                    byteCount / valueBytes, m_variant.rangeReadResult);
}

void CCommessage::SetTimeout(int timeoutMs, int retryCount)
{
    // Transact loads both values afresh in each attempt, so a change also reaches a transaction
    // that is already running.
    m_timeoutMs.store(timeoutMs);
    m_retryCount.store(retryCount);
}

int CCommessage::CheckLink()
{
    if (!m_linkLost.load())
        return MCU_OK;
    // With the link lost, a half-assembled frame is dropped so that its bytes can't join a later
    // one.
    std::lock_guard lock(m_replyMutex);
    ResetAssembly();
    return MCU_ERR_LINK_LOST;
}

void CCommessage::Close()
{
    {
        // The flags change under the mutex so that a waiter can't test them, miss the notification
        // and then sleep on.
        std::lock_guard lock(m_replyMutex);
        m_closed.store(true);
        m_linkLost.store(true);
    }
    m_replyReady.notify_all();
}

void CCommessage::Reconnect()
{
    // Clears only the lost-link state; m_closed stays set, so requests after Close are still
    // refused.
    m_linkLost.store(false);
    std::lock_guard lock(m_replyMutex);
    m_receiving = false;
}

int CCommessage::Transact(const Request& request, Decode decode, int32_t* values, int valueCount, int successResult)
{
    // The count limit also protects the fixed array into which JudgeReply decodes.
    if (!IsValid(request) || valueCount > kMaxValues)
        return MCU_ERR_INDEX;
    // Held across the reply wait: the panel answers one request at a time and
    // its frames carry no sequence number, so no other request may go out
    // before this one ends. The receive thread never takes this lock, and the
    // wait is bounded by the time-out and the re-sends.
    std::lock_guard transaction(*m_transactionLock);
    // Tested once the lock is held, because an earlier transaction may have lost the link while
    // this one waited.
    if (m_linkLost.load() || m_closed.load())
        return MCU_ERR_LINK_LOST;
    const Frame frame = BuildRequest(request);

    std::unique_lock reply(m_replyMutex);
    // Late answers to earlier sends must arrive or expire first, or one could be taken for the
    // answer to this request.
    WaitForOwedReplies(reply);
    for (int attempt = 0;; ++attempt) {
        if (m_closed.load())
            break;
        const auto timeout = std::chrono::milliseconds(m_timeoutMs.load());
        // The attempt is set up and counted before the write, so a reply that arrives while Write
        // is still running is recognized.
        BeginAttempt();
        ++m_owedReplies;
        // Released during the write so that OnReceive can work meanwhile.
        reply.unlock();
        const size_t written = m_port ? m_port->Write(frame.bytes.data(), frame.length) : 0;
        reply.lock();
        // Nothing went out, so no reply is owed. The test for zero is needed because OnReceive may
        // have lowered the count during the write.
        if (written == 0 && m_owedReplies > 0)
            --m_owedReplies;
        // The predicate catches a reply that came before the wait began and ignores wake-ups that
        // brought none.
        if (m_replyReady.wait_for(reply, timeout, [this] { return m_replyTaken || m_closed.load(); }))
            break;
        // Limits how long the next attempt's successor transaction waits for late replies: one
        // more time-out from now.
        m_quietUntil = std::chrono::steady_clock::now() + timeout;
        // A retry count of 2 allows attempts 0, 1 and 2, so three sends. With 0 the single send
        // may fail without marking the link as lost.
        if (attempt >= m_retryCount.load()) {
            // The last re-send went unanswered too.
            if (attempt >= 1)
                m_linkLost.store(true);
            break;
        }
    }
    // A reply that completed after the last time-out still counts.
    m_waiting = false;
    // A reply already taken is still judged even if Close came in the meantime.
    if (m_closed.load() && !m_replyTaken)
        return MCU_ERR_LINK_LOST;
    const int result = m_replyTaken ? JudgeReply(request, decode, values, valueCount, successResult) : MCU_ERR_REPLY;
    m_replyTaken = false;
    return result;
}

void CCommessage::WaitForOwedReplies(std::unique_lock<std::mutex>& replyLock)
{
    // Releases the mutex while waiting, so OnReceive can count the late frames down.
    if (m_owedReplies > 0)
        m_replyReady.wait_until(replyLock, m_quietUntil, [this] { return m_owedReplies == 0 || m_closed.load(); });
    // Replies still missing after the quiet time are given up, so they don't delay later requests.
    m_owedReplies = 0;
}

void CCommessage::BeginAttempt()
{
    // OnReceive compares burst times with this moment to tell old bytes from new ones.
    m_attemptStart = std::chrono::steady_clock::now();
    m_waiting = true;
    m_replyTaken = false;
    m_replyLength = 0;
    m_reply.fill(0);
    ResetAssembly();
}

void CCommessage::ResetAssembly()
{
    m_assembly.fill(0);
    m_assemblyLength = 0;
    m_receiving = false;
}

int CCommessage::JudgeReply(const Request& request, Decode decode, int32_t* values, int valueCount,
                            int successResult) const
{
    const uint8_t* reply = m_reply.data();
    // The frame check comes before the first bytes are interpreted.
    if (!CheckReply(reply, m_replyLength))
        return MCU_ERR_REPLY;
    // A refusal is a refusal whatever letter it echoes.
    if (reply[0] == NAK)
        return MCU_ERR_NAK;
    if (!IsAcceptedLetter(request, reply[1]))
        return MCU_ERR_ANSWER;
    if (decode == Decode::None)
        return successResult;
    // Decoding goes to a local array first, so an incomplete reply leaves the caller's values
    // untouched.
    int32_t decoded[kMaxValues];
    const bool complete = decode == Decode::Words ? DecodeWords(reply, m_replyLength, decoded, valueCount)
                                                  : DecodeLongs(reply, m_replyLength, decoded, valueCount);
    if (!complete)
        return MCU_ERR_REPLY;
    std::copy(decoded, decoded + valueCount, values);
    return successResult;
}

// The caller must hold m_replyMutex.
void CCommessage::TakeReply()
{
    std::copy(m_assembly.begin(), m_assembly.begin() + m_assemblyLength, m_reply.begin());
    m_replyLength = m_assemblyLength;
    m_replyTaken = true;
}

void CCommessage::OnReceive(ReceiveRing& ring, std::chrono::steady_clock::time_point burstStart)
{
    bool wake = false;
    {
        std::lock_guard lock(m_replyMutex);
        // Bytes that began to arrive before the request went out answer an
        // earlier one.
        const bool fresh = burstStart >= m_attemptStart;
        // Stale bursts are assembled too: their frames lower the owed count but aren't taken as
        // the reply.
        while (ring.Held() > 0) {
            const uint8_t byte = ring.Take();
            if (m_variant.waitForStartByte && (byte == STX || byte == ACK || byte == NAK))
                m_receiving = true;
            // Zero bytes are dropped everywhere, even inside a frame. Variants that wait for a
            // start byte also drop what precedes it.
            if (byte == 0 || (m_variant.waitForStartByte && !m_receiving))
                continue;
            if (m_assemblyLength >= kReplySize - 1) {
                // More than a reply can hold: the request fails and the buffer starts afresh.
                ResetAssembly();
                // An empty reply counts as taken, which ends the wait now and not at the time-out.
                if (fresh && m_waiting && !m_replyTaken) {
                    m_replyLength = 0;
                    m_replyTaken = true;
                    wake = true;
                }
                continue;
            }
            m_assembly[m_assemblyLength++] = byte;
            if (byte != EOT)
                continue;
            // Each completed frame settles one send, whether or not it becomes the reply.
            if (m_owedReplies > 0)
                --m_owedReplies;
            if (fresh && m_waiting && !m_replyTaken)
                TakeReply();
            ResetAssembly();
            // Set even for a frame that wasn't taken, because WaitForOwedReplies sleeps on the
            // same condition.
            wake = true;
        }
    }
    // Notified after the mutex is released, so a woken thread needn't wait for this one to let go.
    if (wake)
        m_replyReady.notify_all();
}
