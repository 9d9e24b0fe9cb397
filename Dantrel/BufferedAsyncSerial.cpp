/*
 * Keeps received bytes in a bounded buffer and cuts them into delimited lines. The constructor
 * hooks OnBytesReceived into the base class's read callback, so bytes are stored and announced
 * under one lock, which TakeLine takes again to remove a line.
 */
#include "Dantrel/BufferedAsyncSerial.h"

#include <algorithm>

BufferedAsyncSerial::BufferedAsyncSerial()
{
    SetReadCallback([this](const char* data, size_t count) { OnBytesReceived(data, count); });
}

BufferedAsyncSerial::~BufferedAsyncSerial()
{
    ClearReceiveNotify();
    // The I/O thread runs until the base destructor closes the port, by which time this class's
    // members are gone, so the callback must be detached here.
    ClearReadCallback();
}

void BufferedAsyncSerial::SetReceiveNotify(const std::function<void()>& notify)
{
    std::lock_guard lock(m_receiveMutex);
    m_receiveNotify = notify;
}

void BufferedAsyncSerial::ClearReceiveNotify()
{
    std::lock_guard lock(m_receiveMutex);
    m_receiveNotify = nullptr;
}

void BufferedAsyncSerial::OnBytesReceived(const char* data, size_t count)
{
    std::lock_guard lock(m_receiveMutex);
    if (m_receiveBuffer.size() + count > kReceiveLimit) {
        m_receiveBuffer.clear();
        m_dropCutLine = true;
    }
    m_receiveBuffer.insert(m_receiveBuffer.end(), data, data + count);
    if (m_receiveNotify)
        m_receiveNotify();
}

std::string BufferedAsyncSerial::TakeLine(const std::string& delimiter)
{
    if (delimiter.empty())
        return {};
    std::lock_guard lock(m_receiveMutex);
    for (;;) {
        const auto found =
            std::search(m_receiveBuffer.begin(), m_receiveBuffer.end(), delimiter.begin(), delimiter.end());
        if (found == m_receiveBuffer.end())
            return {};
        std::string line(m_receiveBuffer.begin(), found);
        m_receiveBuffer.erase(m_receiveBuffer.begin(), found + static_cast<std::ptrdiff_t>(delimiter.size()));
        if (!m_dropCutLine)
            return line;
        // This line was only the tail of a cut one, so the loop looks for the next.
        m_dropCutLine = false;
    }
}
