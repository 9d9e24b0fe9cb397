#pragma once
// What the metafile codec and its renderer process agree on. libwmf is not safe
// on hostile files (it can divide by zero, loop for ever or ask for gigabytes),
// so metafiles are rendered by a program of their own, KyWmfRenderer, beside the
// engine library: the codec hands it the file on its standard input, bounds its
// time, and reads the pixels from its standard output.
//
// Reply on success (exit code Rendered): a header of three little-endian 32-bit
// words (kReplyKey, width, height), then height rows from the top, each width
// pixels of blue, green, red bytes.

#include <cstdint>

namespace KyImaging::WmfRendering {

inline constexpr const char* kProgramName = "KyWmfRenderer";

inline constexpr uint32_t kReplyKey = 0x464D574B; // "KWMF"
inline constexpr uint32_t kReplyHeaderBytes = 12;

// Rendering is at 96 pixels per inch, the longer side at most 4096 pixels.
inline constexpr double kDotsPerInch = 96.0;
inline constexpr uint32_t kMaxSide = 4096;

// Bounds of one rendering: processor time of the renderer (it is killed at
// once past it), time the codec waits in all, and the renderer's memory. The
// largest picture needs some 70 MB and a tenth of a second; files larger than
// half the memory bound are not handed over.
inline constexpr int kCpuSeconds = 5;
inline constexpr int kWaitSeconds = 10;
inline constexpr uint64_t kMemoryBytes = uint64_t(1) << 30;
inline constexpr uint64_t kLargestFile = kMemoryBytes / 2;

// The renderer's exit codes; a renderer killed by a signal has none.
enum ExitCode : int
{
    Rendered = 0,
    Unreadable = 2,  // standard input could not be read
    Invalid = 3,     // libwmf refused the file
    NoSize = 4,      // the picture has no size
    NotDrawn = 5,    // libwmf could not draw it
    NoMemory = 6,    // an allocation failed
    NotWritten = 7,  // the pixels could not be written out
};

} // namespace KyImaging::WmfRendering
