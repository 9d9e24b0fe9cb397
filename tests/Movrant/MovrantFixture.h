#pragma once
// A motion controller simulator on a pseudo-terminal that the library opens as
// its port kPort, with short time-outs so that faults are quick to see.

#include "Movrant/Movrant.h"
#include "tests/Movrant/ModbusSlaveSimulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using Bytes = ModbusSlaveSimulator::Bytes;
using Fault = ModbusSlaveSimulator::Fault;

// "01 06 00 00" as bytes.
inline Bytes Hex(const std::string& text)
{
    Bytes bytes;
    std::istringstream in(text);
    std::string item;
    while (in >> item)
        bytes.push_back(static_cast<uint8_t>(std::stoul(item, nullptr, 16)));
    return bytes;
}

inline std::vector<Bytes> HexFrames(std::initializer_list<const char*> frames)
{
    std::vector<Bytes> result;
    for (const char* frame : frames)
        result.push_back(Hex(frame));
    return result;
}

inline std::string ToHex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

inline std::vector<std::string> ToHex(const std::vector<Bytes>& frames)
{
    std::vector<std::string> texts;
    for (const Bytes& frame : frames)
        texts.push_back(ToHex(frame));
    return texts;
}

class MovrantTest : public testing::Test
{
protected:
    static constexpr int kPort = 5;
    static constexpr char kSlave = 1;
    static constexpr char kBroadcast = static_cast<char>(0x80);
    // Read time-outs of the tests: 10 ms between bytes, 100 ms in all.
    static constexpr int kGapMs = 10;
    static constexpr int kTotalMs = 100;

    void SetUp() override
    {
        setenv("COM5", m_slave.DevicePath().c_str(), 1);
        ASSERT_EQ(kelmot_Open(kPort, 115200), MOVRANT_OK);
        ASSERT_EQ(kelmot_Timeout(kPort, kGapMs, 0, kTotalMs, 0, 1000), MOVRANT_OK);
    }

    void TearDown() override
    {
        kelmot_Close(kPort);
        unsetenv("COM5");
    }

    // The request texts the slave received since the last call, without CRC.
    std::vector<std::string> Sent()
    {
        const auto frames = ToHex(m_slave.RequestsWithoutCrc());
        m_slave.ClearRequests();
        return frames;
    }

    ModbusSlaveSimulator m_slave{1};
};

// Program memory of the simulated controller: X step n at register 50 + 2n,
// Y step n at 450 + 2n, four record bytes in two registers.
class MovrantProgramTest : public MovrantTest
{
public:
    enum class Area { X, Y };

protected:
    static uint16_t Register(Area area, int step) { return static_cast<uint16_t>((area == Area::X ? 50 : 450) + 2 * step); }

    void SetStep(Area area, int step, uint32_t record)
    {
        m_slave.SetHoldingRegisters(Register(area, step), {uint16_t(record >> 16), uint16_t(record)});
    }
    uint32_t Step(Area area, int step) const
    {
        const auto words = m_slave.HoldingRegisters(Register(area, step), 2);
        return (uint32_t{words[0]} << 16) | words[1];
    }
    // Both areas, register by register.
    std::vector<uint16_t> Memory() const { return m_slave.HoldingRegisters(50, 800); }

    // Request texts of the one-register read and the clearing of a step.
    static std::string ReadOf(Area area, int step) { return Request(3, area, step, "00 01"); }
    static std::string ClearOf(Area area, int step) { return Request(16, area, step, "00 02 04 FF FF FF FF"); }
    static std::string WriteOf(Area area, int step, const std::string& record)
    {
        return Request(16, area, step, "00 02 04 " + record);
    }

private:
    static std::string Request(int function, Area area, int step, const std::string& rest)
    {
        const uint16_t reg = Register(area, step);
        return ToHex(Bytes{1, uint8_t(function), uint8_t(reg >> 8), uint8_t(reg)}) + " " + rest;
    }
};

constexpr uint32_t kEmptyStep = 0xFFFFFFFF;
