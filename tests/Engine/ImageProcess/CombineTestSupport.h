#pragma once
// Helpers of the multi-focus combiner's tests: pictures with known pixels,
// slot contents written and read back through checked holds, and the swap
// folder's files.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessCombine.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace CombineTest {

// A 24-bit picture whose pixels come from the seed.
inline std::unique_ptr<CKyImage> MakePicture(int width, int height, uint32_t seed)
{
    auto picture = std::make_unique<CKyImage>(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, 1);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture->GetBits(static_cast<uint32_t>(y));
        for (int i = 0; i < 3 * width; ++i)
            row[i] = static_cast<uint8_t>(random());
    }
    return picture;
}

struct Stack
{
    std::vector<std::unique_ptr<CKyImage>> pictures;
    std::vector<CKyImage*> pointers;
};

inline Stack MakeStack(int count, int width, int height, uint32_t seed)
{
    Stack stack;
    for (int i = 0; i < count; ++i) {
        stack.pictures.push_back(MakePicture(width, height, seed + static_cast<uint32_t>(i)));
        stack.pointers.push_back(stack.pictures.back().get());
    }
    return stack;
}

// A budget that gives exactly `blocks` memory blocks for pictures of this size.
inline uint64_t BudgetFor(int blocks, int width, int height)
{
    return static_cast<uint64_t>(blocks) * CEngineImageProcessCombine::SlotSizeFor(width, height) + 1;
}

inline std::vector<uint32_t> ReadSlot(CEngineImageProcessCombine& combine, int slot)
{
    CombineSlotHold hold(combine, slot, CombineSlotHold::Read);
    if (!hold)
        return {};
    return std::vector<uint32_t>(hold.Words(), hold.Words() + combine.GetSlotSize() / 4);
}

// Fills the whole slot with words from the seed and returns them.
inline std::vector<uint32_t> FillSlot(CEngineImageProcessCombine& combine, int slot, uint32_t seed)
{
    CombineSlotHold hold(combine, slot, CombineSlotHold::Write);
    if (!hold)
        return {};
    std::mt19937 random(seed);
    const int64_t words = combine.GetSlotSize() / 4;
    std::generate(hold.Words(), hold.Words() + words, [&random] { return static_cast<uint32_t>(random()); });
    return std::vector<uint32_t>(hold.Words(), hold.Words() + words);
}

// The words a picture gives in its frame slot: its pixels at the image offset
// with the flag of a real pixel, 0 everywhere else.
inline std::vector<uint32_t> FrameWords(const CEngineImageProcessCombine& combine, CKyImage& picture)
{
    std::vector<uint32_t> words(static_cast<size_t>(combine.GetSlotSize() / 4), 0u);
    const int offset = combine.GetImageOffset();
    for (int y = 0; y < combine.GetHeight(); ++y)
        for (int x = 0; x < combine.GetWidth(); ++x) {
            const RGBQUAD c = picture.GetPixelColor(x, y);
            words[size_t(y + offset) * combine.GetPaddedWidth() + offset + x] =
                uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbRed) << 16 | 0x01000000u;
        }
    return words;
}

inline std::filesystem::path SwapFolder(const std::filesystem::path& workFolder)
{
    return workFolder / "CombineWork";
}

// Names of the files in the swap folder, sorted.
inline std::vector<std::string> SwapFiles(const std::filesystem::path& workFolder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(SwapFolder(workFolder), error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::wstring Wide(const std::filesystem::path& path)
{
    return path.wstring();
}

} // namespace CombineTest
