#pragma once
// The one-axis panel on the simulator, connected through the library's
// process-wide connection (each test runs in a process of its own).

#include "StagePanel/Tavrel1/Tavrel1.h"
#include "tests/StagePanel/Simulator/StagePanelSimulator.h"
#include "tests/StagePanel/Simulator/StagePanelTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace Tavrel1Test {

using Area = StagePanelSimulator::Area;
using Fault = StagePanelSimulator::Fault;
using Script = StagePanelSimulator::Script;
using Request = StagePanelSimulator::Request;

inline constexpr int kPort = 71;
inline constexpr int kTimeoutMs = 150;
inline constexpr int kRetries = 3;
inline constexpr auto kTransactionBound = std::chrono::milliseconds(kTimeoutMs * (kRetries + 1) + 600);
inline constexpr uint32_t kCommandWord = 1362;

// A request as the tests expect it: letter, area, address and data digits.
struct Expected
{
    char operation;
    char area;
    uint32_t address;
    std::string data;
};

inline void ExpectRequests(const std::vector<Request>& requests, const std::vector<Expected>& expected)
{
    ASSERT_EQ(requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(requests[i].operation, expected[i].operation) << i;
        EXPECT_EQ(requests[i].area, expected[i].area) << i;
        EXPECT_EQ(requests[i].address, expected[i].address) << i;
        EXPECT_EQ(requests[i].data, expected[i].data) << i;
    }
}

class OneAxisPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(mcu1_initialization(), 0);
        ASSERT_EQ(mcu1_timeout_set(kTimeoutMs, kRetries), kRetries);
        ASSERT_EQ(mcu1_serial_connect(kPort), MCU_OK);
    }
    void TearDown() override { EXPECT_EQ(mcu1_terminate(), MCU_OK); }

    // The only request the panel got since the last call.
    Request OnlyRequest()
    {
        const auto requests = m_panel.Requests();
        m_panel.ClearRequests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? Request{} : requests.front();
    }

    StagePanelSimulator m_panel{kPort};
};

} // namespace Tavrel1Test
