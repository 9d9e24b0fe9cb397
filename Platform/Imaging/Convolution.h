#pragma once
// One output row of Image::Filter's convolution with a square kernel of
// integer weights: each byte is sum / factor + offset clamped to 0..255, the
// division truncated towards zero, with the edge pixels repeated sideways. The
// caller picks the source rows, so that it repeats the edge rows as well.
// 3 x 3 kernels whose sums fit 16 bits run 16 bytes a step where the
// processor has AVX2; every path gives the same bytes.

#include <cstdint>

namespace KyImaging {

struct ConvolutionKernel
{
    // size x size weights, row by row.
    const int32_t* weights;
    int32_t size;
    // Not 0.
    int32_t factor;
    int32_t offset;
};

// rows[j] is the source row that kernel row j weighs; width pixels of
// `channels` bytes each, channels filtered apart.
void ConvolveRow(const uint8_t* const* rows, uint8_t* out, int32_t width, int channels,
                 const ConvolutionKernel& kernel);

} // namespace KyImaging
