#pragma once
// A two-axis panel on the simulator, connected through the library's exports.

#include "StagePanel/Tavrel2/Tavrel2.h"
#include "tests/StagePanel/Simulator/StagePanelSimulator.h"
#include "tests/StagePanel/Simulator/StagePanelTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace Tavrel2Test {

using Area = StagePanelSimulator::Area;
using Fault = StagePanelSimulator::Fault;
using Script = StagePanelSimulator::Script;
using Request = StagePanelSimulator::Request;

inline constexpr int kPort = 61;
inline constexpr int kTimeoutMs = 150;
inline constexpr int kRetries = 3;
// Every wait a transaction may make, and room for scheduling and sanitizers.
inline constexpr auto kTransactionBound = std::chrono::milliseconds(kTimeoutMs * (kRetries + 1) + 600);

class PanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_handle = OpenMCUstd();
        ASSERT_NE(m_handle, nullptr);
        ASSERT_EQ(initialization(m_handle), 0);
        ASSERT_EQ(serial_connect(m_handle, kPort), MCU_OK);
        ASSERT_EQ(mcu_timeout_set(m_handle, kTimeoutMs, kRetries), kRetries);
    }
    void TearDown() override
    {
        if (m_handle) {
            EXPECT_EQ(mcu_terminate(m_handle), MCU_OK);
        }
    }

    // The only request the panel got since the last call.
    Request OnlyRequest()
    {
        const auto requests = m_panel.Requests();
        m_panel.ClearRequests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? Request{} : requests.front();
    }

    StagePanelSimulator m_panel{kPort};
    MCU_HANDLE m_handle = nullptr;
};

} // namespace Tavrel2Test
