#pragma once
// A stage panel of our own on a pseudo-terminal pair, for the tests of the
// stage-panel libraries (a PseudoTerminalPeer: the library opens the slave
// through the port number, the simulator serves the master on a thread of its
// own). It answers each request frame from one
// byte-addressed memory per area (16-bit words little-endian, so a 32-bit
// value is its low word followed by its high word, and points overlap the
// command and status words they share addresses with), and can be told to
// answer the next frames with faults.

#include "tests/Platform/Serial/PseudoTerminalPeer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class StagePanelSimulator : public PseudoTerminalPeer
{
public:
    enum class Area { F, Z };

    enum class Fault {
        None,
        NoReply,           // the frame is not answered
        BadChecksum,       // the checksum digits are wrong
        LowerCaseChecksum, // the checksum digits in lower case
        Nak,               // NAK, the echoed letter, checksum, EOT
        NakNoLetter,       // NAK, "?", checksum, EOT
        Late,              // the normal reply, delayMs late
        NoEot,             // the normal reply without its EOT
        Flood,             // ACK and floodBytes of "A", no EOT
        WrongLetter,       // the normal reply echoing letter instead
        StrayPrefix,       // a stray "A" before the normal reply
        ShortData,         // a read reply missing its last four data digits
        Split,             // the normal reply in two pieces, delayMs apart
        Raw,               // exactly raw
    };

    struct Script
    {
        Fault fault = Fault::None;
        int delayMs = 0;
        size_t floodBytes = 0;
        char letter = 0;
        std::string raw;

        static Script Of(Fault fault, int delayMs = 0)
        {
            Script script;
            script.fault = fault;
            script.delayMs = delayMs;
            return script;
        }
        static Script Letter(char letter)
        {
            Script script = Of(Fault::WrongLetter);
            script.letter = letter;
            return script;
        }
        static Script FloodOf(size_t bytes)
        {
            Script script = Of(Fault::Flood);
            script.floodBytes = bytes;
            return script;
        }
        static Script RawReply(std::string bytes)
        {
            Script script = Of(Fault::Raw);
            script.raw = std::move(bytes);
            return script;
        }
    };

    // One request as the panel read it.
    struct Request
    {
        std::string bytes; // STX to ETX
        char operation = 0;
        char area = 0;
        uint32_t address = 0;
        int byteCount = 0;
        std::string data;  // data digits of a write, as sent
        bool valid = false;
        std::chrono::steady_clock::time_point received;
    };

    // Opens the pair and sets COM<portNumber> to the slave's path.
    explicit StagePanelSimulator(int portNumber);
    ~StagePanelSimulator() override;

    void SetWord(Area area, uint32_t address, uint16_t value);
    uint16_t Word(Area area, uint32_t address) const;
    void SetLong(Area area, uint32_t address, uint32_t value);
    uint32_t Long(Area area, uint32_t address) const;

    // Each queued script answers one frame, in order; then frames are
    // answered normally again.
    void Queue(Script script);
    void Queue(Fault fault, int count = 1);
    // Drops the scripts that have not been used.
    void ClearScripts();
    // A silent panel answers nothing until it is switched back.
    void SetSilent(bool silent);

    std::vector<Request> Requests() const;
    size_t RequestCount() const;
    // Waits until at least count requests have come; false on time-out.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    void ClearRequests();

    // The request frame of text (operation letter to last data digit):
    // STX, text, checksum, ETX.
    static std::string FrameOf(const std::string& text);

private:
    void TakeInput(const char* bytes, size_t count) override;
    void Answer(Request request);
    std::string NormalReply(const Request& request);
    std::vector<uint8_t>& Memory(Area area);
    const std::vector<uint8_t>& Memory(Area area) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<uint8_t> m_f;
    std::vector<uint8_t> m_z;
    std::deque<Script> m_scripts;
    bool m_silent = false;
    std::vector<Request> m_requests;

    std::string m_input; // simulator thread only
};
