#pragma once
// ImageJ (Debian's imagej) as an independent oracle and as the peer of the
// benchmarks. It runs a macro under a virtual X display, since headless Java
// refuses the image commands, and always within a time-out: a macro error
// opens a dialog that would wait for ever. Tests that use it live in files
// whose name contains "ImageJ"; CTest runs those one at a time, because
// displays are handed out by a search that can race.

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ImageJ {

inline const char* const kJar = "/usr/share/java/ij.jar";
inline const char* const kJava = "/usr/bin/java";
inline const char* const kXvfbRun = "/usr/bin/xvfb-run";
inline const char* const kTimeout = "/usr/bin/timeout";

inline bool Available()
{
    return access(kJar, R_OK) == 0 && access(kJava, X_OK) == 0 && access(kXvfbRun, X_OK) == 0 &&
           access(kTimeout, X_OK) == 0;
}

struct MacroRun
{
    // The macro ran to its end and ImageJ exited with 0 within the time-out.
    bool finished = false;
    // What the macro printed, and ImageJ's own messages.
    std::string output;
};

// Runs the macro text, kept as macro.ijm in folder, with its output in macro.out.
inline MacroRun RunMacro(const std::filesystem::path& folder, const std::string& macro, int timeoutSeconds = 120)
{
    MacroRun run;
    const std::filesystem::path script = folder / "macro.ijm";
    const std::filesystem::path output = folder / "macro.out";
    std::ofstream(script) << macro;
    // The display search starts at a number of this process's own, so that
    // programs outside this test run rarely meet it.
    const int firstDisplay = 100 + static_cast<int>(getpid() % 20000);
    const std::vector<std::string> arguments = {kTimeout, "--kill-after=10", std::to_string(timeoutSeconds), kXvfbRun,
                                                "-a", "-n", std::to_string(firstDisplay), kJava, "-jar", kJar,
                                                "-batch", script.string()};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return run;
    std::ifstream in(output);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The number printed after "key=" by the macro; -1 when there is none.
inline double PrintedValue(const std::string& output, const std::string& key)
{
    const std::string marker = key + "=";
    const std::size_t at = output.find(marker);
    if (at == std::string::npos)
        return -1;
    try {
        return std::stod(output.substr(at + marker.size()));
    } catch (...) {
        return -1;
    }
}

// 8-bit pixels as ImageJ's "Raw..." reads and "Raw Data" writes them: rows
// from the first, no padding.
inline void WriteRaw(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadRaw(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The macro lines that open an 8-bit raw file of width x height.
inline std::string OpenRaw(const std::filesystem::path& path, int width, int height)
{
    return "run(\"Raw...\", \"open=[" + path.string() + "] image=8-bit width=" + std::to_string(width) +
           " height=" + std::to_string(height) + "\");\n";
}

} // namespace ImageJ
