#pragma once
// FrameConverter: turns one frame in memory (8-bit grey, 16-bit BGR 5-5-5,
// 24-bit BGR or 32-bit BGRA with straight alpha; rows top-down or bottom-up)
// into a premultiplied ARGB32 image in a single pass. The draw manager converts
// every uploaded frame once this way, so painting only draws a prepared image.

#include "Engine/EngineExport.h"

#include <QImage>

#include <cstdint>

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
};
