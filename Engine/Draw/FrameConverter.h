#pragma once
// FrameConverter: turns one frame in memory (8-bit grey, 16-bit BGR 5-5-5,
// 24-bit BGR or 32-bit BGRA with straight alpha; rows top-down or bottom-up)
// into a premultiplied ARGB32 image in a single pass. The draw manager converts
// every uploaded frame once this way, so painting only draws a prepared image.
//
// The row loops have a plain form and vector forms for SSSE3 and AVX2, chosen
// by what the processor runs; every form gives the same bytes. Large frames
// share their rows out over a draw manager's workers, and large targets are
// written past the cache, since only a later paint reads them again.

#include "Engine/Foundation/EngineExport.h"

#include <QImage>

#include <cstdint>

class FrameWorkers;

class ENGINE_API FrameConverter
{
public:
    enum class SourceFormat
    {
        Grey8,
        Bgr555,
        Bgr24,
        Bgra32,
    };

    // The instruction sets the row loops are written for, plainest first.
    enum class Instructions
    {
        Plain,
        Ssse3,
        Avx2,
    };

    // Frames of fewer pixels stay on the calling thread: waking workers would
    // cost more than they save.
    static constexpr int64_t kSharedFromPixels = 512 * 1024;
    // Pixels of one part of a shared frame: small enough that a loaded worker
    // holds up little, large enough that claiming a part costs nothing.
    static constexpr int64_t kPartPixels = 128 * 1024;
    // Targets of this many bytes or more are written past the cache.
    static constexpr int64_t kStreamedFromBytes = 4 * 1024 * 1024;

    // How Convert goes about a frame. The defaults suit every caller; tests
    // choose each road themselves.
    struct Options
    {
        // Rows are shared out over these workers and the calling thread; with
        // none the calling thread converts alone.
        FrameWorkers* workers = nullptr;
        int64_t sharedFromPixels = kSharedFromPixels;
        // Target pixels of one part of the rows shared out (at least one row).
        int64_t partPixels = kPartPixels;
        int64_t streamedFromBytes = kStreamedFromBytes;
        // At most these instructions; never more than the processor runs.
        Instructions instructions = Instructions::Avx2;
    };

    // The best instructions this processor runs.
    static Instructions BestInstructions();

    // 16, 24 and 32 bits per pixel have their own format; any other value is grey.
    static SourceFormat FormatOf(int bitsPerPixel);
    static int BytesPerPixel(SourceFormat format);
    // Bytes per source row: width × (bits per pixel / 8, whole bytes), rounded up
    // to a multiple of 4. Below 8 bits per pixel this is 0, which no frame fits.
    static int64_t RowStride(int width, int bitsPerPixel);
    // Whether rows stride bytes apart hold width pixels of the format.
    static bool StrideHoldsRow(int width, SourceFormat format, int64_t stride);

    // Converts width × height pixels of the given format, rows stride bytes apart,
    // into target (premultiplied ARGB32; its storage is reused when it already has
    // that size). With bottomUp the first row in memory is the picture's bottom row.
    // Returns false, leaving target as it was, for a non-positive size, a stride too
    // small for a row, a null buffer or an image that cannot be allocated.
    static bool Convert(int width, int height, SourceFormat format, const unsigned char* bits, int64_t stride,
                        bool bottomUp, QImage& target);
    static bool Convert(int width, int height, SourceFormat format, const unsigned char* bits, int64_t stride,
                        bool bottomUp, QImage& target, const Options& options);
};
