#pragma once
// Frames pulled through COptirenManager::GrabSource the way a host pulls
// them, with the colour of a picture pixel read in the frame buffer form
// (24-bit BGR, rows padded to 4 bytes) for the family's row order.

#include "Optiren/OptirenManager.h"
#include "tests/Optiren/TestImages.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace OptirenTest {

enum class RowOrder
{
    BottomUp, // the emulator, DirectShow and Quilla families
    TopDown,  // the Basler family
};

struct Frame
{
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
    int bpp = 0;
    RowOrder order = RowOrder::BottomUp;

    size_t Stride() const { return (3 * static_cast<size_t>(width) + 3) & ~size_t{3}; }
    // The colour of picture pixel (x, y), y from the top of the picture.
    Rgb At(int x, int y) const
    {
        const size_t row = order == RowOrder::BottomUp ? height - 1 - y : y;
        const size_t offset = row * Stride() + 3 * x;
        return {bytes[offset + 2], bytes[offset + 1], bytes[offset]};
    }
};

// Grabs until a frame is copied (re-sizing on -1), for at most the time-out.
inline std::optional<Frame> GrabFrame(COptirenManager& manager,
                                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000),
                                      RowOrder order = RowOrder::BottomUp)
{
    Frame frame;
    frame.order = order;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const int size = manager.GetBufferSize();
        if (size < 0)
            return std::nullopt;
        frame.bytes.resize(size);
        const int result = manager.GrabSource(frame.bytes.data(), size, &frame.width, &frame.height, &frame.bpp);
        if (result == 1)
            return frame;
    }
    return std::nullopt;
}

// Grabs until the frame satisfies the condition, for at most the time-out.
inline std::optional<Frame> GrabFrameWhere(COptirenManager& manager, const std::function<bool(const Frame&)>& condition,
                                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000),
                                           RowOrder order = RowOrder::BottomUp)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto frame = GrabFrame(manager, timeout, order);
        if (frame && condition(*frame))
            return frame;
    }
    return std::nullopt;
}

} // namespace OptirenTest
