/*
 * Plays the panel at the far end of a pseudo-terminal: it cuts frames from the incoming bytes,
 * checks them, applies them to two memories and sends replies. TakeInput gathers the bytes and
 * passes each frame to Answer, which records it, takes the next script and lets NormalReply carry
 * the request out before the script's fault alters what is sent. Memory, scripts, silence and the
 * request list are shared with the tests and used under m_mutex. A script must be queued before
 * the request it is meant for arrives.
 */
#include "tests/StagePanel/Simulator/StagePanelSimulator.h"

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
// One byte for each address from 0 to 0xFFFFF.
constexpr size_t kMemorySize = 0x100000;
// STX, operation, area, six address digits, two count digits, two checksum digits and ETX make 14
// characters, the length of a read, which carries no data.
constexpr size_t kShortestFrame = 14;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Fails on empty text and on a character that is not a hex digit; value is then of no use to the
// caller.
bool ParseHex(const std::string& text, uint32_t& value)
{
    value = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return !text.empty();
}

// Gives exactly the number of digits asked for, filled from the right: zeros pad a small value and
// higher digits are cut off.
std::string Hex(uint32_t value, int digits, bool upper = true)
{
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = alphabet[value & 0xF];
        value >>= 4;
    }
    return text;
}

uint8_t SumOf(const std::string& text)
{
    uint8_t sum = 0;
    for (char c : text)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

// lead, the letter and data, their checksum, EOT.
std::string Reply(char lead, const std::string& body, bool lowerCase = false, int checksumOffset = 0)
{
    // The lead byte is left out of the sum. An offset of 1 turns the correct 5E of r00FF into 5F,
    // and the cast wraps FF to 00.
    const uint8_t sum = static_cast<uint8_t>(SumOf(body) + checksumOffset);
    return std::string(1, lead) + body + Hex(sum, 2, !lowerCase) + EOT;
}

} // namespace

StagePanelSimulator::StagePanelSimulator(int portNumber)
    : PseudoTerminalPeer(portNumber)
    , m_f(kMemorySize, 0)
    , m_z(kMemorySize, 0)
{
    // Comes last, because the memories must have their size when the first request is handled.
    Start();
}

StagePanelSimulator::~StagePanelSimulator()
{
    // Called here rather than left to the base class, whose destructor runs when the memories and
    // the request list are already gone.
    Stop();
}

std::string StagePanelSimulator::FrameOf(const std::string& text)
{
    return std::string(1, STX) + text + Hex(SumOf(text), 2) + ETX;
}

// Takes no lock: the caller must hold m_mutex for as long as it uses the reference.
std::vector<uint8_t>& StagePanelSimulator::Memory(Area area)
{
    return area == Area::F ? m_f : m_z;
}

const std::vector<uint8_t>& StagePanelSimulator::Memory(Area area) const
{
    return area == Area::F ? m_f : m_z;
}

// The low byte goes to the lower address. An address past the end makes at throw.
void StagePanelSimulator::SetWord(Area area, uint32_t address, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    auto& memory = Memory(area);
    memory.at(address) = static_cast<uint8_t>(value & 0xFF);
    memory.at(address + 1) = static_cast<uint8_t>(value >> 8);
}

uint16_t StagePanelSimulator::Word(Area area, uint32_t address) const
{
    std::lock_guard lock(m_mutex);
    const auto& memory = Memory(area);
    return static_cast<uint16_t>(memory.at(address) | (memory.at(address + 1) << 8));
}

// Takes no lock itself, as SetWord does so for each half. 0x00012345 puts 0x2345 at address and
// 0x0001 at address + 2.
void StagePanelSimulator::SetLong(Area area, uint32_t address, uint32_t value)
{
    SetWord(area, address, static_cast<uint16_t>(value & 0xFFFF));
    SetWord(area, address + 2, static_cast<uint16_t>(value >> 16));
}

uint32_t StagePanelSimulator::Long(Area area, uint32_t address) const
{
    return Word(area, address) | (static_cast<uint32_t>(Word(area, address + 2)) << 16);
}

// Scripts are used up in order, one for each request that arrives while the panel is not silent.
void StagePanelSimulator::Queue(Script script)
{
    std::lock_guard lock(m_mutex);
    m_scripts.push_back(std::move(script));
}

void StagePanelSimulator::Queue(Fault fault, int count)
{
    for (int i = 0; i < count; ++i) {
        Script script;
        script.fault = fault;
        Queue(script);
    }
}

void StagePanelSimulator::ClearScripts()
{
    std::lock_guard lock(m_mutex);
    m_scripts.clear();
}

// A silent panel still records requests but leaves the queued scripts untouched.
void StagePanelSimulator::SetSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

std::vector<StagePanelSimulator::Request> StagePanelSimulator::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t StagePanelSimulator::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

// Returns true at once if enough requests are already recorded, and false on a timeout. Requests
// removed by ClearRequests no longer count.
bool StagePanelSimulator::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

void StagePanelSimulator::ClearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

// Input may bring half a frame or several at once, so m_input keeps an unfinished frame until the
// next call. Bytes in front of an STX are dropped.
void StagePanelSimulator::TakeInput(const char* bytes, size_t count)
{
    m_input.append(bytes, count);
    for (;;) {
        const size_t start = m_input.find(STX);
        if (start == std::string::npos) {
            m_input.clear();
            return;
        }
        const size_t end = m_input.find(ETX, start);
        if (end == std::string::npos) {
            m_input.erase(0, start);
            return;
        }
        Request request;
        request.bytes = m_input.substr(start, end - start + 1);
        request.received = std::chrono::steady_clock::now();
        m_input.erase(0, end + 1);
        const std::string& frame = request.bytes;
        const size_t n = frame.size();
        // A shorter frame is still recorded and answered, but its fields are not read, since the
        // offsets below would reach past its end.
        if (n >= kShortestFrame) {
            request.operation = frame[1];
            request.area = frame[2];
            // The digit pairs of the address travel in reverse order.
            const std::string address = frame.substr(7, 2) + frame.substr(5, 2) + frame.substr(3, 2);
            // The digits 160600 have become 000616 by now, which is 1558.
            uint32_t count32 = 0;
            uint32_t checksum = 0;
            const bool digits = ParseHex(address, request.address) && ParseHex(frame.substr(9, 2), count32)
                && ParseHex(frame.substr(n - 3, 2), checksum);
            request.byteCount = static_cast<int>(count32);
            // Data follows the first 11 characters and ends 3 before the end of the frame, and 11
            // + 3 is the length of the shortest frame.
            request.data = frame.substr(11, n - kShortestFrame);
            const bool letters = std::string("rwno").find(request.operation) != std::string::npos
                && (request.area == 'F' || request.area == 'Z');
            const bool dataFits = request.operation == 'r' ? request.data.empty()
                                                           : request.data.size() == 2 * count32;
            // The checksum is compared as text, so a correct sum in lower-case digits still makes
            // the frame invalid. The summed part leaves out STX, the two checksum digits and ETX,
            // 4 characters in all.
            request.valid = digits && letters && dataFits && frame.substr(n - 3, 2) == Hex(SumOf(frame.substr(1, n - 4)), 2);
        }
        Answer(std::move(request));
    }
}

// Carries the request out on the memory and returns the reply, a NAK if it cannot. It takes
// m_mutex, so Answer has to let go of the lock before the call.
std::string StagePanelSimulator::NormalReply(const Request& request)
{
    const char letter = request.operation ? request.operation : '?';
    if (!request.valid)
        return Reply(NAK, std::string(1, letter));
    std::lock_guard lock(m_mutex);
    auto& memory = Memory(request.area == 'F' ? Area::F : Area::Z);
    const size_t end = static_cast<size_t>(request.address) + static_cast<size_t>(request.byteCount);
    // Past this check the plain indexing below stays inside the memory. A count of 4 at 0xFFFFE
    // would end at 0x100002 and gets a NAK.
    if (request.byteCount % 2 != 0 || end > memory.size())
        return Reply(NAK, std::string(1, letter));
    if (request.operation == 'r') {
        std::string data;
        // The word 0x2345 lies in memory as 45 and then 23, and is put together here so that it is
        // sent as 2345.
        for (size_t a = request.address; a < end; a += 2)
            data += Hex(static_cast<uint32_t>(memory[a] | (memory[a + 1] << 8)), 4);
        return Reply(ACK, "r" + data);
    }
    if (request.operation != 'w' && request.byteCount != 2)
        return Reply(NAK, std::string(1, letter));
    for (size_t i = 0; i * 4 < request.data.size(); ++i) {
        uint32_t word = 0;
        if (!ParseHex(request.data.substr(i * 4, 4), word))
            return Reply(NAK, std::string(1, letter));
        const size_t a = request.address + 2 * i;
        uint32_t current = static_cast<uint32_t>(memory[a] | (memory[a + 1] << 8));
        if (request.operation == 'w')
            current = word;
        else if (request.operation == 'n')
            current &= word;
        else
            current |= word;
        memory[a] = static_cast<uint8_t>(current & 0xFF);
        memory[a + 1] = static_cast<uint8_t>(current >> 8);
    }
    return Reply(ACK, std::string(1, letter));
}

// The request is recorded before anything else is decided, so unanswered ones count too. NoReply
// returns before NormalReply, so a write it swallows leaves the memory unchanged; the other faults
// spoil only the reply to a request that has been handled.
void StagePanelSimulator::Answer(Request request)
{
    Script script;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        m_changed.notify_all();
        if (m_silent)
            return;
        if (!m_scripts.empty()) {
            script = m_scripts.front();
            m_scripts.pop_front();
        }
    }
    if (script.fault == Fault::NoReply)
        return;
    const std::string normal = NormalReply(request);
    // The letter and data of the normal reply, between its lead byte and its checksum.
    const std::string body = normal.substr(1, normal.size() - 4);
    // A reply rebuilt with Reply gets a checksum that fits its altered body, so the receiver sees
    // the one intended error; BadChecksum and LowerCaseChecksum change the checksum itself.
    switch (script.fault) {
    case Fault::None:
    case Fault::NoReply:
        Send(normal, 0);
        break;
    case Fault::BadChecksum:
        Send(Reply(normal[0], body, false, 1), 0);
        break;
    case Fault::LowerCaseChecksum:
        Send(Reply(normal[0], body, true), 0);
        break;
    case Fault::Nak:
        Send(Reply(NAK, body.substr(0, 1)), 0);
        break;
    case Fault::NakNoLetter:
        Send(Reply(NAK, "?"), 0);
        break;
    case Fault::Late:
        Send(normal, script.delayMs);
        break;
    case Fault::NoEot:
        Send(normal.substr(0, normal.size() - 1), 0);
        break;
    case Fault::Flood:
        // No EOT follows, so these bytes never make a complete reply.
        Send(std::string(1, ACK) + std::string(script.floodBytes, 'A'), 0);
        break;
    case Fault::WrongLetter:
        Send(Reply(normal[0], std::string(1, script.letter) + body.substr(1)), 0);
        break;
    case Fault::StrayPrefix:
        Send("A" + normal, 0);
        break;
    case Fault::ShortData:
        // Cuts one word, four digits, but keeps the letter: r00FF becomes r, and a body without
        // data stays as it is.
        Send(Reply(normal[0], body.substr(0, body.size() >= 5 ? body.size() - 4 : 1)), 0);
        break;
    case Fault::Split:
        // The 9 bytes of a word reply go out as 4 at once and 5 with the delay.
        Send(normal.substr(0, normal.size() / 2), 0);
        Send(normal.substr(normal.size() / 2), script.delayMs);
        break;
    case Fault::Raw:
        Send(script.raw, 0);
        break;
    }
}
