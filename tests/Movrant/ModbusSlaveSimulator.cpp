/*
 * Emulates a Modbus RTU slave on a pseudo-terminal, with one background thread doing the protocol
 * work while callers set up registers and faults and inspect the log. Bytes read by Run are cut
 * into frames, HandleFrame logs each one, picks its fault and carries it out, and SendReply writes
 * the answer, altered by that fault if there is one. The register tables, log, faults and idle
 * counters are shared between threads and guarded by m_mutex; m_idleChanged signals both progress
 * towards idle and the release of held replies.
 */
#include "tests/Movrant/ModbusSlaveSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace {

// One entry for each 16-bit address (65536), so a uint16_t index can never leave a table.
constexpr size_t kRegisterCount = 0x10000;
constexpr uint16_t kProgramMemoryFirst = 50;
constexpr uint16_t kProgramMemoryLast = 849;
constexpr uint16_t kEmptyStep = 0xFFFF;
// Silence that ends a frame the slave cannot size from its function byte.
constexpr int kFrameGapMs = 5;

constexpr uint8_t kExceptionIllegalFunction = 1;
constexpr uint8_t kExceptionIllegalAddress = 2;
constexpr uint8_t kExceptionIllegalValue = 3;

// Reads a big-endian word: bytes 0x01 0x2C give 300. The caller makes sure that at + 1 is inside
// the frame.
uint16_t Word(const ModbusSlaveSimulator::Bytes& frame, size_t at)
{
    return static_cast<uint16_t>((frame[at] << 8) | frame[at + 1]);
}

void PutWord(ModbusSlaveSimulator::Bytes& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
}

// The length of the request at the front of the bytes, 0 while it cannot be
// told yet, SIZE_MAX when the function byte gives no length.
size_t RequestLength(const ModbusSlaveSimulator::Bytes& pending)
{
    // The length depends on the function byte, the second of the frame.
    if (pending.size() < 2)
        return 0;
    // The top bit is masked off here as in Execute, so both see the same function number.
    switch (pending[1] & 0x7F) {
    case 3:
    case 4:
    case 5:
    case 6:
        return 8;
    case 16:
        // Seven fixed bytes (address, function, start, count, byte count) and two of CRC surround
        // the data: two registers make 9 + 4 = 13 bytes. The byte count sits at index 6, hence the
        // wait for seven bytes.
        return pending.size() < 7 ? 0 : 9 + static_cast<size_t>(pending[6]);
    default:
        return SIZE_MAX;
    }
}

} // namespace

ModbusSlaveSimulator::ModbusSlaveSimulator(uint8_t address)
    : m_address(address), m_holding(kRegisterCount, 0), m_input(kRegisterCount, 0), m_coils(kRegisterCount, false)
{
    // The end iterator is exclusive, so the + 1 includes register 849; 800 registers are filled.
    std::fill(m_holding.begin() + kProgramMemoryFirst, m_holding.begin() + kProgramMemoryLast + 1, kEmptyStep);
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("pipe2 failed");
    // Non-blocking, so that WriteAll gets EAGAIN on a full port and can wait in bounded steps.
    fcntl(m_pty.Master(), F_SETFL, fcntl(m_pty.Master(), F_GETFL) | O_NONBLOCK);
    // Started last: the thread uses the tables, the wake pipe and the port at once, so all must be
    // ready by now.
    m_thread = std::thread([this] { Run(); });
}

ModbusSlaveSimulator::~ModbusSlaveSimulator()
{
    // A reply being held would otherwise keep the thread, and with it the join below, waiting for
    // up to 30 seconds.
    ReleaseHeld();
    const char stop = 1;
    if (write(m_wake[1], &stop, 1) != 1) {
        // The thread also ends when the pipe is closed below; join then.
    }
    m_thread.join();
    // Closed only after the join, because the thread polls the read end until it returns.
    close(m_wake[0]);
    close(m_wake[1]);
}

uint16_t ModbusSlaveSimulator::HoldingRegister(uint16_t reg) const
{
    std::lock_guard lock(m_mutex);
    return m_holding[reg];
}

void ModbusSlaveSimulator::SetHoldingRegister(uint16_t reg, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    m_holding[reg] = value;
}

void ModbusSlaveSimulator::SetHoldingRegisters(uint16_t first, std::initializer_list<uint16_t> values)
{
    std::lock_guard lock(m_mutex);
    size_t reg = first;
    // Addresses wrap at the end of the table: two values from 65535 on go to registers 65535 and
    // 0.
    for (uint16_t value : values)
        m_holding[reg++ % kRegisterCount] = value;
}

std::vector<uint16_t> ModbusSlaveSimulator::HoldingRegisters(uint16_t first, size_t count) const
{
    std::lock_guard lock(m_mutex);
    std::vector<uint16_t> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(m_holding[(first + i) % kRegisterCount]);
    return values;
}

uint16_t ModbusSlaveSimulator::InputRegister(uint16_t reg) const
{
    std::lock_guard lock(m_mutex);
    return m_input[reg];
}

void ModbusSlaveSimulator::SetInputRegister(uint16_t reg, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    m_input[reg] = value;
}

void ModbusSlaveSimulator::SetInputRegisters(uint16_t first, std::initializer_list<uint16_t> values)
{
    std::lock_guard lock(m_mutex);
    size_t reg = first;
    for (uint16_t value : values)
        m_input[reg++ % kRegisterCount] = value;
}

bool ModbusSlaveSimulator::Coil(uint16_t coil) const
{
    std::lock_guard lock(m_mutex);
    return m_coils[coil];
}

void ModbusSlaveSimulator::SetCoil(uint16_t coil, bool on)
{
    std::lock_guard lock(m_mutex);
    m_coils[coil] = on;
}

std::vector<ModbusSlaveSimulator::Bytes> ModbusSlaveSimulator::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<ModbusSlaveSimulator::Bytes> ModbusSlaveSimulator::RequestsWithoutCrc() const
{
    std::vector<Bytes> requests = Requests();
    // Drops the two CRC bytes; a logged fragment shorter than that becomes empty.
    for (Bytes& request : requests)
        request.resize(request.size() >= 2 ? request.size() - 2 : 0);
    return requests;
}

size_t ModbusSlaveSimulator::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void ModbusSlaveSimulator::ClearRequests()
{
    std::lock_guard lock(m_mutex);
    // Faults are keyed by position in the log, so old keys would hit unrelated requests once the
    // log restarts at 0.
    m_faults.clear();
    m_faultFrom.reset();
    m_requests.clear();
}

void ModbusSlaveSimulator::FaultAt(size_t fromNow, Fault fault)
{
    std::lock_guard lock(m_mutex);
    // Turns the relative count into a log index: with three requests logged, fromNow 0 gives key
    // 3. A second fault for the same index replaces the first.
    m_faults[m_requests.size() + fromNow] = std::move(fault);
}

void ModbusSlaveSimulator::FaultFrom(size_t fromNow, Fault fault)
{
    std::lock_guard lock(m_mutex);
    // There is one open-ended fault at a time; a later call replaces it.
    m_faultFrom = std::make_pair(m_requests.size() + fromNow, std::move(fault));
}

void ModbusSlaveSimulator::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_faultFrom.reset();
}

void ModbusSlaveSimulator::ReleaseHeld()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag stays set until a held reply consumes it, so a release may come before the
        // reply it lets go. Several releases before that count as one.
        m_heldReleased = true;
    }
    m_idleChanged.notify_all();
}

bool ModbusSlaveSimulator::WaitUntilIdle(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The port is read under the lock, so a request is either still unread
    // or already counted as unhandled.
    auto idle = [this] {
        int unread = 0;
        // Asks how many bytes wait in the port without consuming them.
        ioctl(m_pty.Master(), FIONREAD, &unread);
        return !m_busy && m_unhandled == 0 && unread == 0;
    };
    std::unique_lock lock(m_mutex);
    // Idleness is tested before the deadline, so a zero time-out still returns true when nothing
    // is going on.
    while (!idle()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Bytes that arrive are seen by polling; the rest is signalled.
        m_idleChanged.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(2)));
    }
    return true;
}

// Bitwise CRC-16 with the reflected polynomial 0xA001 and start value 0xFFFF; an empty input
// returns 0xFFFF.
uint16_t ModbusSlaveSimulator::Crc(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

ModbusSlaveSimulator::Bytes ModbusSlaveSimulator::WithCrc(Bytes frame)
{
    const uint16_t crc = Crc(frame.data(), frame.size());
    // Low byte first, unlike the big-endian words of the body. This order also makes the CRC over
    // a whole intact frame come out as 0, which HandleFrame relies on.
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// The thread's loop: waits for port bytes or the wake pipe, collects bytes in pending and hands on
// each complete frame. With nothing pending it waits without limit, otherwise for 20 ms of
// silence.
void ModbusSlaveSimulator::Run()
{
    Bytes pending;
    for (;;) {
        pollfd entries[2] = {{m_pty.Master(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A frame the slave cannot size ends with a short silence; so does a
        // broken one.
        const int timeout = pending.empty() ? -1 : kFrameGapMs * 4;
        const int ready = poll(entries, 2, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        // A byte in the wake pipe is the destructor's stop signal; it takes precedence over port
        // data that is ready too.
        if (ready < 0 || (entries[1].revents & (POLLIN | POLLHUP | POLLERR)))
            return;
        if (ready == 0) {
            // Silence: whatever is pending is one (unsizable or truncated) frame.
            HandleFrame(pending);
            pending.clear();
            MarkHandled(pending.size());
            continue;
        }
        if (entries[0].revents & POLLIN) {
            uint8_t chunk[512];
            // Reading and updating m_unhandled happen under one lock, so WaitUntilIdle cannot look
            // in between, when the bytes have left the port but are not counted yet.
            std::lock_guard lock(m_mutex);
            const ssize_t n = read(m_pty.Master(), chunk, sizeof chunk);
            if (n > 0)
                pending.insert(pending.end(), chunk, chunk + n);
            m_unhandled = pending.size();
        } else if (entries[0].revents & (POLLHUP | POLLERR)) {
            // No slave side open: wait for the next open without spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // One read may bring several requests, or the end of one and the start of the next; an
        // incomplete rest stays pending for the next round.
        for (;;) {
            const size_t length = RequestLength(pending);
            if (length == 0 || length == SIZE_MAX || pending.size() < length)
                break;
            const Bytes frame(pending.begin(), pending.begin() + static_cast<long>(length));
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(length));
            HandleFrame(frame);
        }
        // Lowered only after the replies are sent, so the slave does not look idle while frames
        // from this read are still being worked on.
        MarkHandled(pending.size());
    }
}

void ModbusSlaveSimulator::MarkHandled(size_t unhandled)
{
    {
        std::lock_guard lock(m_mutex);
        m_unhandled = unhandled;
    }
    m_idleChanged.notify_all();
}

// Takes no lock itself; the caller must hold m_mutex. A fault set for this exact index wins over
// the open-ended one.
std::optional<ModbusSlaveSimulator::Fault> ModbusSlaveSimulator::FaultFor(size_t index) const
{
    if (const auto found = m_faults.find(index); found != m_faults.end())
        return found->second;
    if (m_faultFrom && index >= m_faultFrom->first)
        return m_faultFrom->second;
    return std::nullopt;
}

void ModbusSlaveSimulator::HandleFrame(const Bytes& frame)
{
    std::optional<Bytes> reply;
    std::optional<Fault> fault;
    {
        std::lock_guard lock(m_mutex);
        // The index is taken before the frame is appended, matching the keys made by FaultAt.
        // Damaged frames and those for other addresses are logged too, so they also use up an
        // index.
        const size_t index = m_requests.size();
        m_requests.push_back(frame);
        fault = FaultFor(index);
        // Four bytes are the minimum: address, function and CRC. Running the CRC over its own two
        // bytes leaves 0 if the frame is undamaged.
        const bool intact = frame.size() >= 4 && Crc(frame.data(), frame.size()) == 0;
        const bool addressed = !frame.empty() && (frame[0] == m_address || frame[0] == kBroadcast);
        if (!intact || !addressed)
            return;
        // Carried out before the fault is applied: a register write takes effect even when its
        // reply is dropped or falsified.
        reply = Execute(frame);
        // A broadcast is carried out without an answer.
        if (frame[0] == kBroadcast || !reply)
            return;
        m_busy = true;
    }
    // Called without the lock, since it may sleep and a held reply locks m_mutex itself, which
    // would deadlock here.
    SendReply(std::move(*reply), fault);
    {
        std::lock_guard lock(m_mutex);
        m_busy = false;
    }
    m_idleChanged.notify_all();
}

// Carries out a request under the lock; the normal reply, or none.
std::optional<ModbusSlaveSimulator::Bytes> ModbusSlaveSimulator::Execute(const Bytes& frame)
{
    const uint8_t function = frame[1] & 0x7F;
    // Length without the CRC: 6 for the fixed-size requests.
    const size_t body = frame.size() - 2;
    Bytes reply{m_address, function};
    switch (function) {
    case 3:
    case 4: {
        if (body != 6)
            return ExceptionReply(function, kExceptionIllegalValue);
        const uint16_t start = Word(frame, 2);
        const uint16_t count = Word(frame, 4);
        // 125 registers make 250 data bytes, which still fit the one-byte count in the reply.
        if (count < 1 || count > 125)
            return ExceptionReply(function, kExceptionIllegalValue);
        // Added as size_t so that the sum cannot wrap: start 65535 with count 2 gives 65537 and is
        // refused, with count 1 it is accepted.
        if (size_t{start} + count > kRegisterCount)
            return ExceptionReply(function, kExceptionIllegalAddress);
        const std::vector<uint16_t>& table = function == 3 ? m_holding : m_input;
        reply.push_back(static_cast<uint8_t>(2 * count));
        for (uint16_t i = 0; i < count; ++i)
            PutWord(reply, table[start + i]);
        return WithCrc(reply);
    }
    case 5: {
        const uint16_t value = Word(frame, 4);
        if (body != 6 || (value != 0xFF00 && value != 0x0000))
            return ExceptionReply(function, kExceptionIllegalValue);
        m_coils[Word(frame, 2)] = value == 0xFF00;
        // The reply to a write repeats the address and value of the request.
        return WithCrc(Bytes{m_address, function, frame[2], frame[3], frame[4], frame[5]});
    }
    case 6:
        if (body != 6)
            return ExceptionReply(function, kExceptionIllegalValue);
        m_holding[Word(frame, 2)] = Word(frame, 4);
        return WithCrc(Bytes{m_address, function, frame[2], frame[3], frame[4], frame[5]});
    case 16: {
        const uint16_t start = Word(frame, 2);
        const uint16_t count = Word(frame, 4);
        if (count < 1 || count > 123 || frame[6] != 2 * count || body != 7u + 2 * count)
            return ExceptionReply(function, kExceptionIllegalValue);
        if (size_t{start} + count > kRegisterCount)
            return ExceptionReply(function, kExceptionIllegalAddress);
        for (uint16_t i = 0; i < count; ++i)
            m_holding[start + i] = Word(frame, 7 + 2 * i);
        // Only start and count are repeated, not the written data.
        return WithCrc(Bytes{m_address, function, frame[2], frame[3], frame[4], frame[5]});
    }
    default:
        return ExceptionReply(function, kExceptionIllegalFunction);
    }
}

ModbusSlaveSimulator::Bytes ModbusSlaveSimulator::ExceptionReply(uint8_t function, uint8_t code) const
{
    // The top bit marks an exception: a refused function 3 is answered with 0x83 and the code.
    return WithCrc(Bytes{m_address, static_cast<uint8_t>(function | 0x80), code});
}

void ModbusSlaveSimulator::SendReply(Bytes reply, const std::optional<Fault>& fault)
{
    using Kind = Fault::Kind;
    std::vector<size_t> pieces;
    std::chrono::milliseconds pause{0};
    if (fault) {
        switch (fault->kind) {
        case Kind::NoReply:
            return;
        case Kind::Late:
            std::this_thread::sleep_for(fault->delay);
            break;
        case Kind::Held: {
            // Bounded, so that a test that never releases it cannot hang.
            std::unique_lock lock(m_mutex);
            // The wait gives up m_mutex, so other threads can use the simulator meanwhile; the
            // predicate ignores the notifications meant for WaitUntilIdle.
            m_idleChanged.wait_for(lock, std::chrono::seconds(30), [this] { return m_heldReleased; });
            // Reset so that one release lets one reply go; the next held reply waits again.
            m_heldReleased = false;
            break;
        }
        case Kind::BadCrc:
            // Flipping one bit in the last byte spoils the CRC and leaves the rest of the reply
            // intact.
            reply.back() ^= 0x01;
            break;
        case Kind::Split:
            pieces = fault->pieces;
            pause = fault->delay;
            break;
        case Kind::Exception:
            reply = ExceptionReply(reply[1], fault->exceptionCode);
            break;
        case Kind::WrongSlave:
            // The old CRC is cut off and a new one computed, so the address is the one thing wrong
            // with the frame.
            reply.resize(reply.size() - 2);
            reply[0] = static_cast<uint8_t>(reply[0] + 1);
            reply = WithCrc(reply);
            break;
        case Kind::Raw:
            reply = fault->raw;
            pieces = fault->pieces;
            pause = fault->delay;
            break;
        }
    }
    size_t sent = 0;
    for (size_t piece : pieces) {
        // Clamped to what is left, so oversized pieces cannot run past the reply. A 7-byte reply
        // with pieces 2 and 3 goes out as 2, 3 and, after the last pause, the remaining 2.
        const size_t size = std::min(piece, reply.size() - sent);
        WriteAll(reply.data() + sent, size);
        sent += size;
        std::this_thread::sleep_for(pause);
    }
    WriteAll(reply.data() + sent, reply.size() - sent);
}

void ModbusSlaveSimulator::WriteAll(const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(m_pty.Master(), data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        // Lasting errors abandon the rest of the reply; a full port or an interrupted call is
        // retried after waiting up to 10 ms for room.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd entry{m_pty.Master(), POLLOUT, 0};
        poll(&entry, 1, 10);
    }
}
