#include "StagePanel/Common/DiagnosticLine.h"

#include <poll.h>
#include <unistd.h>

#include <string>

void WriteDiagnosticLine(const char* text)
{
    std::string line(text);
    if (line.empty() || line.back() != '\n')
        line.push_back('\n');
    pollfd target{STDERR_FILENO, POLLOUT, 0};
    if (poll(&target, 1, 0) != 1 || !(target.revents & POLLOUT))
        return;
    // A line shorter than PIPE_BUF goes into a pipe whole or not at all.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}
