#pragma once
// A Modbus RTU slave on the master side of a pseudo-terminal pair, answering
// on a thread of its own: holding registers, input registers and coils, the
// broadcast address, a log of every request and scripted faults. The library
// under test opens DevicePath() as its serial port.

#include "tests/Platform/Serial/PseudoTerminal.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class ModbusSlaveSimulator
{
public:
    using Bytes = std::vector<uint8_t>;

    // What the slave does instead of its normal reply to one request.
    struct Fault
    {
        enum class Kind { NoReply, Late, Held, BadCrc, Split, Exception, WrongSlave, Raw };
        Kind kind = Kind::NoReply;
        std::chrono::milliseconds delay{0}; // Late: before the reply; Split and Raw: between pieces
        std::vector<size_t> pieces;         // Split and Raw: sizes of the leading pieces
        uint8_t exceptionCode = 0;
        Bytes raw;                          // Raw: sent as they are, no CRC added

        static Fault Of(Kind kind, std::chrono::milliseconds delay = {}, std::vector<size_t> pieces = {})
        {
            Fault fault;
            fault.kind = kind;
            fault.delay = delay;
            fault.pieces = std::move(pieces);
            return fault;
        }
        static Fault NoReply() { return Of(Kind::NoReply); }
        static Fault Late(std::chrono::milliseconds delay) { return Of(Kind::Late, delay); }
        // The reply goes out only at ReleaseHeld: late by as much as a test needs.
        static Fault Held() { return Of(Kind::Held); }
        static Fault BadCrc() { return Of(Kind::BadCrc); }
        static Fault Split(std::vector<size_t> pieces, std::chrono::milliseconds pause)
        {
            return Of(Kind::Split, pause, std::move(pieces));
        }
        static Fault Exception(uint8_t code)
        {
            Fault fault = Of(Kind::Exception);
            fault.exceptionCode = code;
            return fault;
        }
        static Fault WrongSlave() { return Of(Kind::WrongSlave); }
        static Fault Raw(Bytes bytes, std::vector<size_t> pieces = {}, std::chrono::milliseconds pause = {})
        {
            Fault fault = Of(Kind::Raw, pause, std::move(pieces));
            fault.raw = std::move(bytes);
            return fault;
        }
    };

    static constexpr uint8_t kBroadcast = 0x80;

    explicit ModbusSlaveSimulator(uint8_t address = 1);
    ~ModbusSlaveSimulator();
    ModbusSlaveSimulator(const ModbusSlaveSimulator&) = delete;
    ModbusSlaveSimulator& operator=(const ModbusSlaveSimulator&) = delete;

    const std::string& DevicePath() const { return m_pty.SlavePath(); }
    uint8_t Address() const { return m_address; }

    uint16_t HoldingRegister(uint16_t reg) const;
    void SetHoldingRegister(uint16_t reg, uint16_t value);
    void SetHoldingRegisters(uint16_t first, std::initializer_list<uint16_t> values);
    std::vector<uint16_t> HoldingRegisters(uint16_t first, size_t count) const;
    uint16_t InputRegister(uint16_t reg) const;
    void SetInputRegister(uint16_t reg, uint16_t value);
    void SetInputRegisters(uint16_t first, std::initializer_list<uint16_t> values);
    bool Coil(uint16_t coil) const;
    void SetCoil(uint16_t coil, bool on);

    // Every frame received, whole, CRC included, in order.
    std::vector<Bytes> Requests() const;
    // The requests without their CRC, easier to compare with a table.
    std::vector<Bytes> RequestsWithoutCrc() const;
    size_t RequestCount() const;
    // Empties the log and drops the faults, which count from it.
    void ClearRequests();

    // Faults count requests from the next one on (0 = the next request).
    void FaultAt(size_t fromNow, Fault fault);
    void FaultNext(Fault fault) { FaultAt(0, std::move(fault)); }
    // Every request from then on.
    void FaultFrom(size_t fromNow, Fault fault);
    void ClearFaults();

    // Lets a held reply go out (one, now or when it comes).
    void ReleaseHeld();

    // Waits until no request is unread or being handled and no reply is being
    // sent or pending (late, held and split replies included); false when that
    // did not happen within the time-out.
    bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

    // The Modbus CRC of the bytes, low byte first when sent.
    static uint16_t Crc(const uint8_t* data, size_t size);
    static Bytes WithCrc(Bytes frame);

private:
    void Run();
    void HandleFrame(const Bytes& frame);
    // Records how many read bytes still wait to form a frame.
    void MarkHandled(size_t unhandled);
    std::optional<Bytes> Execute(const Bytes& frame);
    Bytes ExceptionReply(uint8_t function, uint8_t code) const;
    std::optional<Fault> FaultFor(size_t index) const;
    void SendReply(Bytes reply, const std::optional<Fault>& fault);
    void WriteAll(const uint8_t* data, size_t size);

    PseudoTerminal m_pty;
    const uint8_t m_address;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_idleChanged;
    std::vector<uint16_t> m_holding;
    std::vector<uint16_t> m_input;
    std::vector<bool> m_coils;
    std::vector<Bytes> m_requests;
    std::map<size_t, Fault> m_faults;           // by request index
    std::optional<std::pair<size_t, Fault>> m_faultFrom;
    bool m_busy = false;
    // Bytes read from the port that are not yet handled as whole frames.
    size_t m_unhandled = 0;
    bool m_heldReleased = false;
};
