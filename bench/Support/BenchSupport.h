#pragma once
// What the benchmark programs share: a temporary home for the run, so that no
// user settings are touched, and the 24-bit BMP frame files they hand the
// camera emulator.

#include <cstdint>
#include <cstdlib>
#include <sched.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace BenchSupport {

// The processors this process may run on (the bits of its affinity mask),
// 1 when they cannot be read.
inline unsigned ProcessThreads()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0)
        return 1;
    const int count = CPU_COUNT(&mask);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

// A new folder in the temporary directory as HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME for the program's lifetime; removed with everything in it at
// the end. Nothing is set when the folder cannot be made.
class TemporaryHome
{
public:
    explicit TemporaryHome(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            setenv(variable, m_path.c_str(), 1);
    }
    ~TemporaryHome()
    {
        if (IsMade())
            std::filesystem::remove_all(m_path);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    bool IsMade() const { return !m_path.empty(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void PutLittleEndian(std::ofstream& out, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 24-bit BMP of width x height. fillRow sets the bytes of each row in file
// order (the bottom row first); the row buffer, of the padded row length, is
// the same for every row.
inline void WriteBmp24(const std::filesystem::path& path, int width, int height,
                       const std::function<void(int row, std::vector<char>& bytes)>& fillRow)
{
    const uint32_t stride = (3 * width + 3) & ~3u;
    std::ofstream out(path, std::ios::binary);
    out << "BM";
    PutLittleEndian(out, 54 + stride * height, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 54, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, width, 4);
    PutLittleEndian(out, height, 4);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 24, 2);
    for (int i = 0; i < 6; ++i)
        PutLittleEndian(out, 0, 4);
    std::vector<char> row(stride);
    for (int y = 0; y < height; ++y) {
        fillRow(y, row);
        out.write(row.data(), row.size());
    }
}

} // namespace BenchSupport
