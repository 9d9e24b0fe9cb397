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
