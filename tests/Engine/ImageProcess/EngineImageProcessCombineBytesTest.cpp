// The bytes each combining method gives on a few fixed stacks, pinned by a
// hash of the output picture: a change to the store, the workers or the
// memory use must leave every result as it was. The hashes are the same for
// one thread and for several, and under a budget that forces swap files.

#include "tests/Engine/ImageProcess/FocusStackTestSupport.h"

#include <map>
#include <tuple>

using FocusTest::Methods;
using FocusTest::RunMethod;

namespace {

// FNV-1a over the rows of a 24-bit picture, with its size.
uint64_t PictureHash(CKyImage& picture)
{
    uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const uint32_t side : {picture.GetWidth(), picture.GetHeight()})
        for (int shift = 0; shift < 32; shift += 8)
            add(static_cast<uint8_t>(side >> shift));
    for (uint32_t y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* row = picture.GetBits(y);
        for (uint32_t i = 0; i < 3 * picture.GetWidth(); ++i)
            add(row[i]);
    }
    return hash;
}

struct FixedStack
{
    const char* name;
    CombineTest::Stack (*make)();
};

void PrintTo(const FixedStack& stack, std::ostream* out)
{
    *out << stack.name;
}

CombineTest::Stack Halves()
{
    return std::move(FocusTest::MakeHalves(160, 120, 3.0, 7).stack);
}

CombineTest::Stack Bands()
{
    return std::move(FocusTest::MakeBands(150, 120, 3, 3.0, 11).stack);
}

// Wide enough (1152 padded columns) for every step to run on several workers.
CombineTest::Stack Wide()
{
    return std::move(FocusTest::MakeBands(1040, 160, 3, 2.0, 5).stack);
}

const FixedStack kStacks[] = {{"halves", &Halves}, {"bands", &Bands}, {"wide", &Wide}};

// method / stack -> hash of the output picture.
const std::map<std::string, uint64_t> kExpected = {
    {"DoStackMultiFocus / halves", 0x0a283cfeff85d360ull},
    {"DoSoftStackMultiFocus / halves", 0xbf9f1f1e49e7ce98ull},
    {"DoWeightedAverageMultiFocus / halves", 0x6d89b18e34454c2aull},
    {"PyramidWeightedAverageMultiFocus / halves", 0x17ec454479c3e60aull},
    {"PyramidMaximumContrastMultiFocus / halves", 0x060c6f9e024b74bdull},
    {"PyramidDoStackMultiFocus / halves", 0x2ab7aebb742494beull},
    {"DoStackMultiFocus / bands", 0xddad25cc090bf51full},
    {"DoSoftStackMultiFocus / bands", 0x2311a5c469cf66f8ull},
    {"DoWeightedAverageMultiFocus / bands", 0x662f7018223d9077ull},
    {"PyramidWeightedAverageMultiFocus / bands", 0x80fcf4d777055c20ull},
    {"PyramidMaximumContrastMultiFocus / bands", 0x3740bf9f06b07f1full},
    {"PyramidDoStackMultiFocus / bands", 0xdacda31fe39e2dfcull},
    {"DoStackMultiFocus / wide", 0x28024137bf86fad2ull},
    {"DoSoftStackMultiFocus / wide", 0x6894fe936bfbf07bull},
    {"DoWeightedAverageMultiFocus / wide", 0x769964ea2679275dull},
    {"PyramidWeightedAverageMultiFocus / wide", 0x750e654ed9a1bab0ull},
    {"PyramidMaximumContrastMultiFocus / wide", 0x4a0f122841fa5a16ull},
    {"PyramidDoStackMultiFocus / wide", 0xd95de6af19cbb28full},
};

class EngineImageProcessCombineBytesTest
    : public ::testing::TestWithParam<std::tuple<FocusTest::NamedMethod, FixedStack>>
{
};

TEST_P(EngineImageProcessCombineBytesTest, MethodGivesItsPinnedBytes)
{
    const auto& [method, fixed] = GetParam();
    const auto folder = KyTest::MakeTemporaryFolder("bytes");
    CombineTest::Stack stack = fixed.make();
    const int width = static_cast<int>(stack.pictures[0]->GetWidth());
    const int height = static_cast<int>(stack.pictures[0]->GetHeight());
    const std::string key = std::string(method.name) + " / " + fixed.name;
    const auto expected = kExpected.find(key);
    ASSERT_NE(expected, kExpected.end()) << key;
    FocusTest::Run run = RunMethod(method, stack, 4, folder);
    ASSERT_EQ(run.result, 1) << key;
    EXPECT_EQ(PictureHash(*run.output), expected->second) << key;
    // One thread, and a budget of ten blocks that sends slots to swap files.
    if (std::string(fixed.name) != "wide") {
        EXPECT_EQ(PictureHash(*RunMethod(method, stack, 1, folder).output), expected->second) << key;
        EXPECT_EQ(
            PictureHash(*RunMethod(method, stack, 3, folder, CombineTest::BudgetFor(10, width, height)).output),
            expected->second)
            << key << " in ten blocks";
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<FocusTest::NamedMethod, FixedStack>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Stacks, EngineImageProcessCombineBytesTest,
                         ::testing::Combine(::testing::ValuesIn(Methods()), ::testing::ValuesIn(kStacks)), CaseName);

} // namespace
