// Round trips of one register read (function 3) and one register write
// (function 6) to a simulated controller on a pseudo-terminal: Movrant beside
// libmodbus, each on its own pair and simulator.

#include "Movrant/Movrant.h"
#include "tests/Movrant/ModbusSlaveSimulator.h"

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// Each benchmark builds a link that owns a simulator and an open connection to it, then times one
// request and its answer per iteration. The link constructors preset the register to 3000, the
// read benchmarks check for that value, and the write benchmarks send it again. Setup and teardown
// stay outside the timed loop. Results use wall time, since waiting on the port costs no CPU time.
constexpr int kPort = 7;
constexpr char kSlave = 1;
constexpr uint16_t kStartSpeedX = 0x0451;

class MovrantLink
{
public:
    MovrantLink()
    {
        // The port is opened by number, so COM7, the name that goes with kPort, must hold the
        // pseudo-terminal's path before kelmot_Open runs.
        setenv("COM7", m_slave.DevicePath().c_str(), 1);
        if (kelmot_Open(kPort, 115200) != MOVRANT_OK)
            throw std::runtime_error("kelmot_Open failed");
        kelmot_Timeout(kPort, 20, 0, 500, 0, 500);
        m_slave.SetHoldingRegister(kStartSpeedX, 3000);
    }
    // The body runs before m_slave is destroyed, so the port closes while its simulator still
    // exists.
    ~MovrantLink() { kelmot_Close(kPort); }

private:
    ModbusSlaveSimulator m_slave{1};
};

class LibmodbusLink
{
public:
    LibmodbusLink() : m_context(nullptr, &modbus_free)
    {
        m_slave.SetHoldingRegister(kStartSpeedX, 3000);
        m_context.reset(modbus_new_rtu(m_slave.DevicePath().c_str(), 115200, 'N', 8, 1));
        if (!m_context || modbus_set_slave(m_context.get(), 1) != 0 || modbus_connect(m_context.get()) != 0)
            throw std::runtime_error("libmodbus cannot open the pseudo-terminal");
        // libmodbus counts in microseconds: 500000 is 500 ms and 20000 is 20 ms, the same figures
        // kelmot_Timeout gets.
        modbus_set_response_timeout(m_context.get(), 0, 500000);
        modbus_set_byte_timeout(m_context.get(), 0, 20000);
    }
    ~LibmodbusLink() { modbus_close(m_context.get()); }
    modbus_t* Context() const { return m_context.get(); }

private:
    ModbusSlaveSimulator m_slave{1};
    // Declared after m_slave, so it is freed first. A throwing constructor skips the destructor,
    // but this member still frees the context.
    std::unique_ptr<modbus_t, void (*)(modbus_t*)> m_context;
};

void MovrantReadRegister(benchmark::State& state)
{
    MovrantLink link;
    int value = 0;
    for (auto _ : state) {
        if (kelmot_GetStrSpd_X(kPort, kSlave, &value) != MOVRANT_OK || value != 3000)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
}

void LibmodbusReadRegister(benchmark::State& state)
{
    LibmodbusLink link;
    uint16_t value = 0;
    for (auto _ : state) {
        // The return value is the number of registers read, so 1 is success.
        if (modbus_read_registers(link.Context(), kStartSpeedX, 1, &value) != 1 || value != 3000)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
}

void MovrantWriteRegister(benchmark::State& state)
{
    MovrantLink link;
    for (auto _ : state) {
        if (kelmot_SetStrSpd_X(kPort, kSlave, 3000) != MOVRANT_OK)
            state.SkipWithError("write failed");
    }
}

void LibmodbusWriteRegister(benchmark::State& state)
{
    LibmodbusLink link;
    for (auto _ : state) {
        if (modbus_write_register(link.Context(), kStartSpeedX, 3000) != 1)
            state.SkipWithError("write failed");
    }
}

} // namespace

BENCHMARK(MovrantReadRegister)->UseRealTime();
BENCHMARK(LibmodbusReadRegister)->UseRealTime();
BENCHMARK(MovrantWriteRegister)->UseRealTime();
BENCHMARK(LibmodbusWriteRegister)->UseRealTime();

BENCHMARK_MAIN();
