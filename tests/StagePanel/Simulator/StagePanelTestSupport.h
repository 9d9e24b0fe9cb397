#pragma once
// Small helpers of the stage-panel tests.

#include <stdio.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

namespace StagePanelTest {

// Milliseconds since a start point.
class Stopwatch
{
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
    std::chrono::milliseconds Elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

// CPU time used by every thread of this process.
inline std::chrono::milliseconds ProcessCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::milliseconds(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The data digits of a 16-bit and a 32-bit write as the libraries send them.
inline std::string WordDigits(uint32_t value)
{
    static const char* digits = "0123456789abcdef";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = digits[value & 0xF];
    return text;
}

inline std::string LongDigits(uint32_t value)
{
    return WordDigits(value & 0xFFFF) + WordDigits(value >> 16);
}

// The names a shared library exports, as nm lists its defined dynamic
// symbols, without the sanitizers' own.
inline std::set<std::string> ExportedNames(const std::string& library)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const size_t space = text.rfind(' ');
        std::string name = space == std::string::npos ? text : text.substr(space + 1);
        if (const size_t at = name.find('@'); at != std::string::npos)
            name.erase(at);
        const bool sanitizer = name.rfind("__asan", 0) == 0 || name.rfind("___asan", 0) == 0
            || name.rfind("__ubsan", 0) == 0 || name.rfind("__tsan", 0) == 0 || name.rfind("__lsan", 0) == 0
            || name.rfind("__sanitizer", 0) == 0 || name.rfind("__odr_asan", 0) == 0;
        if (!name.empty() && !sanitizer)
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

} // namespace StagePanelTest
