// Stacks whose answer is known: two frames of one textured picture, the left
// half sharp in the first and the right half in the second (the other half
// blurred with sigma 3), and three frames sharp in three bands. Each band of
// a method's result is scored by SSIM over 7 x 7 windows of grey against the
// sharp picture, away from the seams and the edges. The pyramid stackings
// pick the sharp frame at every level; what they lose is their gain on the
// fine levels (a(L) of 145, 141 and 137 % at levels 0 to 2), which the same
// steps with a fine-level weight of 100 do not lose, and which the sharp
// picture alone loses as much.

#include "tests/Engine/ImageProcess/FocusStackTestSupport.h"
#include "tests/Engine/ImageProcess/GreySsim.h"

#include <map>
#include <ostream>

using FocusTest::Methods;
using FocusTest::RunMethod;

namespace {

using Combine = CEngineImageProcessCombine;

constexpr int kMargin = 16;

GreySsim::Grey GreyOf(CKyImage& picture)
{
    return GreySsim::FromBgr(static_cast<int>(picture.GetWidth()), static_cast<int>(picture.GetHeight()),
                             [&picture](int y) { return picture.GetBits(static_cast<uint32_t>(y)); });
}

// The SSIM of the poorest band of picture.
double PoorestBand(CKyImage& picture, const FocusTest::BandsStack& bands)
{
    const GreySsim::Grey a = GreyOf(picture);
    const GreySsim::Grey b = GreyOf(*bands.sharp);
    double poorest = 1;
    for (size_t k = 0; k + 1 < bands.edges.size(); ++k)
        poorest = std::min(poorest, GreySsim::Ssim(a, b, bands.edges[k] + kMargin, bands.edges[k + 1] - kMargin,
                                                   kMargin, a.height - kMargin));
    return poorest;
}

// The steps of a pyramid stacking with the given weights.
std::unique_ptr<CKyImage> PyramidWith(CombineTest::Stack& stack, bool weighted, int p1, int p2, int p3)
{
    const auto folder = KyTest::MakeTemporaryFolder("weights");
    Combine combine(2, CombineTest::Wide(folder));
    auto output = std::make_unique<CKyImage>();
    EXPECT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
    EXPECT_EQ(combine.PyramidClear(), 1);
    for (const int frame : std::vector<int>(combine.GetFrameList()))
        EXPECT_EQ(weighted ? combine.PyramidWeight(frame) : combine.PyramidMax(frame), 1);
    combine.SetPyramidWeights(p1, p2, p3);
    EXPECT_EQ(weighted ? combine.PyramidWToOut() : combine.PyramidToOut(), 1);
    EXPECT_EQ(combine.WriteOutputPicture(output.get()), 1);
    return output;
}

struct KnownCase
{
    const char* name;
    int width;
    int frames;
    uint32_t seed;
};

void PrintTo(const KnownCase& known, std::ostream* out)
{
    *out << known.name;
}

const KnownCase kKnown[] = {{"halves", 320, 2, 7}, {"bands", 360, 3, 9}};

class EngineImageProcessCombineKnownStacksTest : public ::testing::TestWithParam<KnownCase>
{
protected:
    FocusTest::BandsStack m_bands = FocusTest::MakeBands(GetParam().width, 240, GetParam().frames, 3.0, GetParam().seed);
};

// Every method gives every band well above what one frame gives there.
TEST_P(EngineImageProcessCombineKnownStacksTest, EveryBandComesFromTheFrameThatIsSharpThere)
{
    const std::map<std::string, double> least = {
        {"DoStackMultiFocus", 0.93},           {"DoSoftStackMultiFocus", 0.93},
        {"DoWeightedAverageMultiFocus", 0.87}, {"PyramidWeightedAverageMultiFocus", 0.91},
        {"PyramidMaximumContrastMultiFocus", 0.96}, {"PyramidDoStackMultiFocus", 0.93},
    };
    const auto folder = KyTest::MakeTemporaryFolder("known");
    // A frame alone, in a band where it is blurred.
    EXPECT_LT(PoorestBand(*m_bands.stack.pictures[0], m_bands), 0.4);
    for (const auto& method : Methods()) {
        FocusTest::Run run = RunMethod(method, m_bands.stack, 2, folder);
        ASSERT_EQ(run.result, 1) << method.name;
        EXPECT_GT(PoorestBand(*run.output, m_bands), least.at(method.name)) << method.name;
    }
}

// The loss of the pyramid stackings is their fine-level gain: with P1 = 100
// the same steps come close to the sharp picture, and the sharp picture
// alone through the weighted average scores what the stack scores.
TEST_P(EngineImageProcessCombineKnownStacksTest, ThePyramidsLoseOnlyWhatTheirFineLevelGainCosts)
{
    CombineTest::Stack alone;
    alone.pointers = {m_bands.sharp.get()};
    const double weighted = PoorestBand(*PyramidWith(m_bands.stack, true, 150, 110, 90), m_bands);
    const double sharpWeighted = PoorestBand(*PyramidWith(alone, true, 150, 110, 90), m_bands);
    EXPECT_LT(weighted, 0.95);
    EXPECT_LT(sharpWeighted, 0.95);
    EXPECT_NEAR(weighted, sharpWeighted, 0.02);
    EXPECT_GT(PoorestBand(*PyramidWith(m_bands.stack, true, 100, 110, 90), m_bands), 0.985);
    EXPECT_GT(PoorestBand(*PyramidWith(m_bands.stack, true, 100, 100, 100), m_bands), 0.985);
    EXPECT_GT(PoorestBand(*PyramidWith(alone, true, 100, 100, 100), m_bands), 0.99);

    const double maximum = PoorestBand(*PyramidWith(m_bands.stack, false, 125, 107, 93), m_bands);
    EXPECT_LT(maximum, 0.98);
    EXPECT_GT(PoorestBand(*PyramidWith(m_bands.stack, false, 100, 107, 93), m_bands), 0.99);
}

INSTANTIATE_TEST_SUITE_P(Stacks, EngineImageProcessCombineKnownStacksTest, ::testing::ValuesIn(kKnown),
                         [](const ::testing::TestParamInfo<KnownCase>& info) { return info.param.name; });

} // namespace
