#include "tests/StagePanel/Simulator/StagePanelSimulator.h"

#include "Platform/Serial/KySerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr size_t kMemorySize = 0x100000;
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
    const uint8_t sum = static_cast<uint8_t>(SumOf(body) + checksumOffset);
    return std::string(1, lead) + body + Hex(sum, 2, !lowerCase) + EOT;
}

} // namespace

StagePanelSimulator::StagePanelSimulator(int portNumber)
    : m_portNumber(portNumber)
    , m_f(kMemorySize, 0)
    , m_z(kMemorySize, 0)
{
    char name[256] = {};
    if (openpty(&m_master, &m_spareSlave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    termios raw{};
    tcgetattr(m_spareSlave, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_spareSlave, TCSANOW, &raw);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = name;
    setenv(("COM" + std::to_string(portNumber)).c_str(), m_slavePath.c_str(), 1);
    m_thread = std::thread(&StagePanelSimulator::Serve, this);
}

StagePanelSimulator::~StagePanelSimulator()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_thread.join();
    if (m_master >= 0)
        close(m_master);
    close(m_spareSlave);
}

std::string StagePanelSimulator::FrameOf(const std::string& text)
{
    return std::string(1, STX) + text + Hex(SumOf(text), 2) + ETX;
}

std::vector<uint8_t>& StagePanelSimulator::Memory(Area area)
{
    return area == Area::F ? m_f : m_z;
}

const std::vector<uint8_t>& StagePanelSimulator::Memory(Area area) const
{
    return area == Area::F ? m_f : m_z;
}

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

void StagePanelSimulator::SetLong(Area area, uint32_t address, uint32_t value)
{
    SetWord(area, address, static_cast<uint16_t>(value & 0xFFFF));
    SetWord(area, address + 2, static_cast<uint16_t>(value >> 16));
}

uint32_t StagePanelSimulator::Long(Area area, uint32_t address) const
{
    return Word(area, address) | (static_cast<uint32_t>(Word(area, address + 2)) << 16);
}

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

bool StagePanelSimulator::WaitUntilSent(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_outgoing.empty() && !m_writing; });
}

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

termios StagePanelSimulator::LineSettings() const
{
    termios settings{};
    tcgetattr(m_spareSlave, &settings);
    return settings;
}

uint32_t StagePanelSimulator::BaudRate() const
{
    KySerial::LineSettings line;
    return KySerial::GetLine(m_spareSlave, line) ? line.baudRate : 0;
}

void StagePanelSimulator::Send(const std::string& bytes)
{
    Schedule(bytes, 0);
}

void StagePanelSimulator::HangUp()
{
    std::unique_lock lock(m_mutex);
    m_hangUp = true;
    m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return !m_hangUp; });
}

void StagePanelSimulator::Schedule(std::string bytes, int delayMs)
{
    std::lock_guard lock(m_mutex);
    Outgoing outgoing{std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(bytes)};
    const auto place = std::upper_bound(m_outgoing.begin(), m_outgoing.end(), outgoing.due,
                                        [](auto due, const Outgoing& item) { return due < item.due; });
    m_outgoing.insert(place, std::move(outgoing));
}

void StagePanelSimulator::Serve()
{
    char chunk[4096];
    for (;;) {
        int waitMs = 5;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            if (m_hangUp) {
                if (m_master >= 0)
                    close(m_master);
                m_master = -1;
                m_hangUp = false;
                m_changed.notify_all();
            }
            if (!m_outgoing.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_outgoing.front().due
                                                                                       - std::chrono::steady_clock::now());
                waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, waitMs));
            }
        }
        if (m_master < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            continue;
        }
        pollfd entry{m_master, POLLIN, 0};
        if (poll(&entry, 1, waitMs) > 0 && (entry.revents & POLLIN)) {
            const ssize_t count = read(m_master, chunk, sizeof chunk);
            if (count > 0)
                TakeInput(chunk, static_cast<size_t>(count));
        }
        WriteDue();
    }
}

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
        if (n >= kShortestFrame) {
            request.operation = frame[1];
            request.area = frame[2];
            // The digit pairs of the address travel in reverse order.
            const std::string address = frame.substr(7, 2) + frame.substr(5, 2) + frame.substr(3, 2);
            uint32_t count32 = 0;
            uint32_t checksum = 0;
            const bool digits = ParseHex(address, request.address) && ParseHex(frame.substr(9, 2), count32)
                && ParseHex(frame.substr(n - 3, 2), checksum);
            request.byteCount = static_cast<int>(count32);
            request.data = frame.substr(11, n - kShortestFrame);
            const bool letters = std::string("rwno").find(request.operation) != std::string::npos
                && (request.area == 'F' || request.area == 'Z');
            const bool dataFits = request.operation == 'r' ? request.data.empty()
                                                           : request.data.size() == 2 * count32;
            request.valid = digits && letters && dataFits && frame.substr(n - 3, 2) == Hex(SumOf(frame.substr(1, n - 4)), 2);
        }
        Answer(std::move(request));
    }
}

std::string StagePanelSimulator::NormalReply(const Request& request)
{
    const char letter = request.operation ? request.operation : '?';
    if (!request.valid)
        return Reply(NAK, std::string(1, letter));
    std::lock_guard lock(m_mutex);
    auto& memory = Memory(request.area == 'F' ? Area::F : Area::Z);
    const size_t end = static_cast<size_t>(request.address) + static_cast<size_t>(request.byteCount);
    if (request.byteCount % 2 != 0 || end > memory.size())
        return Reply(NAK, std::string(1, letter));
    if (request.operation == 'r') {
        std::string data;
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
    switch (script.fault) {
    case Fault::None:
    case Fault::NoReply:
        Schedule(normal, 0);
        break;
    case Fault::BadChecksum:
        Schedule(Reply(normal[0], body, false, 1), 0);
        break;
    case Fault::LowerCaseChecksum:
        Schedule(Reply(normal[0], body, true), 0);
        break;
    case Fault::Nak:
        Schedule(Reply(NAK, body.substr(0, 1)), 0);
        break;
    case Fault::NakNoLetter:
        Schedule(Reply(NAK, "?"), 0);
        break;
    case Fault::Late:
        Schedule(normal, script.delayMs);
        break;
    case Fault::NoEot:
        Schedule(normal.substr(0, normal.size() - 1), 0);
        break;
    case Fault::Flood:
        Schedule(std::string(1, ACK) + std::string(script.floodBytes, 'A'), 0);
        break;
    case Fault::WrongLetter:
        Schedule(Reply(normal[0], std::string(1, script.letter) + body.substr(1)), 0);
        break;
    case Fault::StrayPrefix:
        Schedule("A" + normal, 0);
        break;
    case Fault::ShortData:
        Schedule(Reply(normal[0], body.substr(0, body.size() >= 5 ? body.size() - 4 : 1)), 0);
        break;
    case Fault::Split:
        Schedule(normal.substr(0, normal.size() / 2), 0);
        Schedule(normal.substr(normal.size() / 2), script.delayMs);
        break;
    case Fault::Raw:
        Schedule(script.raw, 0);
        break;
    }
}

void StagePanelSimulator::WriteDue()
{
    for (;;) {
        std::string bytes;
        {
            std::lock_guard lock(m_mutex);
            if (m_outgoing.empty() || m_outgoing.front().due > std::chrono::steady_clock::now())
                return;
            bytes = std::move(m_outgoing.front().bytes);
            m_outgoing.pop_front();
            m_writing = true;
        }
        const bool written = WriteAll(bytes);
        {
            std::lock_guard lock(m_mutex);
            m_writing = false;
            m_changed.notify_all();
        }
        if (!written)
            return;
    }
}

bool StagePanelSimulator::WriteAll(const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        if (m_master < 0)
            return false;
        const ssize_t count = write(m_master, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<size_t>(count);
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return false;
        }
        // The other side is not reading fast enough: wait a little, reading
        // what comes meanwhile is left for later.
        pollfd entry{m_master, POLLOUT, 0};
        poll(&entry, 1, 5);
    }
    return true;
}
