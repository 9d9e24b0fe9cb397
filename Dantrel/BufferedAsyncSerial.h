#pragma once
// BufferedAsyncSerial: an AsyncSerial that keeps what it receives and tells its
// owner whenever bytes arrived. The notification runs on the port's I/O thread
// with the receive buffer locked; the device parsers take delimited lines out
// of the buffer from inside it.
//
// The buffer holds at most kReceiveLimit bytes: an arrival that would overflow
// it discards what it held, and the next TakeLine then drops the cut-off line
// that follows, up to and with its delimiter.

#include "Dantrel/AsyncSerial.h"
#include "Dantrel/DantrelExport.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class DANTREL_API BufferedAsyncSerial : public AsyncSerial
{
public:
    static constexpr size_t kReceiveLimit = 64 * 1024;

    BufferedAsyncSerial();
    // Clears the notification and the read callback, then closes the port.
    ~BufferedAsyncSerial() override;

    void SetReceiveNotify(const std::function<void()>& notify);
    // Once it returns, no notification runs or will run.
    void ClearReceiveNotify();

    // The buffered bytes before the first delimiter, removed from the buffer
    // with the delimiter; empty, and nothing removed, when the delimiter is not
    // there in full (or is empty). Any thread may call it; the notification
    // holds the lock it takes.
    std::string TakeLine(const std::string& delimiter);

private:
    void OnBytesReceived(const char* data, size_t count);

    std::function<void()> m_receiveNotify;
    std::vector<char> m_receiveBuffer;
    // Recursive: TakeLine is called from inside the notification, which holds it.
    std::recursive_mutex m_receiveMutex;
    bool m_dropCutLine = false;
};
