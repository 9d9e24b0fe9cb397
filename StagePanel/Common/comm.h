#pragma once
// comm: the serial port of one stage-panel connection. It opens the port raw
// at the stored baud rate, 8 data bits, no parity, one stop bit, no flow
// control, for this object alone; sends request frames; and runs a receive
// thread that gathers each burst of received bytes in its ring and hands it
// to the transaction object (CCommessage::OnReceive). It does not look at the
// bytes. The destructor closes the port.

#include "StagePanel/Common/ReceiveRing.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CCommessage;

class comm
{
public:
    static constexpr size_t kReadChunk = 2048;

    comm() = default;
    ~comm();
    comm(const comm&) = delete;
    comm& operator=(const comm&) = delete;

    // Set by the owner before Open.
    void SetBaudRate(uint32_t baudRate) { m_baudRate = baudRate; }
    uint32_t BaudRate() const { return m_baudRate; }
    // Not owned; the receive thread hands every burst to it.
    void SetTransaction(CCommessage* transaction) { m_transaction.store(transaction); }

    // Opens the device at path and starts the receive thread: MCU_OK,
    // MCU_ERR_PORT_SETUP, MCU_ERR_PORT_OPEN (no such port, the port is held by
    // another handle, or this object has a port open already) or MCU_ERR_THREAD.
    int Open(const std::string& path);

    // Sends the bytes; the number written, 0 without a port.
    size_t Write(const uint8_t* bytes, size_t length);

    // Reads what the port holds, up to kReadChunk bytes; the count (0 when
    // nothing is there). Called by the receive thread only.
    size_t Read(uint8_t* buffer);

    // Ends the receive thread, then purges and closes the port. Safe to call
    // again.
    void Close();

    bool IsOpen() const { return m_fd.load() >= 0; }

private:
    void ReceiveThread();
    void ReceiveBurst(uint8_t* buffer);
    // An interruptible pause after a hang-up or error of the line.
    void BackOff();

    ReceiveRing m_ring;
    uint32_t m_baudRate = 0;
    std::atomic<int> m_fd{-1};
    std::thread m_thread;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_running{false};
    std::atomic<CCommessage*> m_transaction{nullptr};

    // Wakes the opener when the thread starts and the thread when Close runs.
    std::mutex m_signalMutex;
    std::condition_variable m_signal;
};
