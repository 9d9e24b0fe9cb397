// The run measures its particles on several threads: every particle must
// come out exactly as a particle completed alone on the calling thread, in
// label order, whatever the threads did first; programs come and go with
// their workers.

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Program/ParticleScene.h"
#include "tests/Support/ParticleMask.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using ParticleTest::Particle;

// A mask of discs goes through DoRun, and the particles left in the manager are checked against a
// reference. The first test rebuilds each found particle with Alone, completes it on the calling
// thread and compares the two result by result, then checks the order in the manager. The second
// creates and destroys a program per round, runs it twice into one manager and compares the lists
// of areas. Both empty the manager before it goes out of scope.
constexpr int kWidth = 900;
constexpr int kHeight = 700;

// Input shared by the runs of a test. It is held const, so each run works on its own copy of the
// mask.
struct Picture
{
    Picture()
    {
        ParticleMask::Settings settings;
        settings.discs.width = kWidth;
        settings.discs.height = kHeight;
        settings.discs.discs = 400;
        settings.discs.largestRadius = 14;
        mask = ParticleMask::Make(settings);
        ParticleMask::MakeColourPicture(source, kWidth, kHeight);
    }
    std::vector<uint8_t> mask;
    CKyImage source;
};

// The same particle, completed alone.
std::unique_ptr<Particle> Alone(const Particle& found, CEngineProgramParticleAnalysis& program)
{
    auto particle = std::make_unique<Particle>();
    const CKyRect bound = const_cast<Particle&>(found).GetBoundRect();
    // The bounds are inclusive, hence the + 1: left 10 and right 14 make 5 columns. The buffer
    // holds one byte per pixel with no padding between rows.
    const std::size_t size = static_cast<std::size_t>(bound.right - bound.left + 1) *
                             static_cast<std::size_t>(bound.bottom - bound.top + 1);
    // A separate copy of the pixels; the array is handed to the particle and not deleted here.
    auto* mask = new unsigned char[size];
    std::memcpy(mask, found.GetPixelBuffer(), size);
    particle->SetPixelBuffer(mask);
    particle->SetObjectBound(bound);
    particle->SetPixelCount(found.GetPixelCount());
    particle->SetAoiArea(found.GetAoiArea());
    particle->SetSourceImage(found.GetSourceImage());
    // Completion is left to the caller, so the program must still exist when that call is made.
    particle->SetProgramParticleAnalysis(&program);
    return particle;
}

TEST(EngineProgramParticleAnalysisThreadTest, ParticlesMeasuredByTheWorkersEqualParticlesCompletedAlone)
{
    const Picture picture;
    CEngineProgramParticleAnalysis program;
    program.Set8Neighbors(1);
    program.SetFillHoles(1);
    program.SetMinOjbectSize(1);
    // Rejects some particles in the middle of the label order.
    (*program.GetFilterLower())[119] = 6.0;
    CEngineObjectManager manager;
    CKyPoint3DArray none;
    // DoRun takes a writable buffer, so it gets a copy of the mask.
    std::vector<uint8_t> buffer = picture.mask;
    CKyImage source(picture.source);
    // The three zeros are separate, tolerance and blur; 1000.0 is the AOI area, which Alone copies
    // to its particle.
    ASSERT_EQ(program.DoRun(&source, buffer.data(), kWidth, kHeight, 0, 0, 0, 1000.0, none, &manager), 1);
    const int count = manager.GetObjectsCount();
    ASSERT_GT(count, 100);

    // Starts below any row of the picture, so the first particle passes the order check.
    double previousTop = -1;
    double previousX = -1;
    for (int i = 0; i < count; ++i) {
        CEngineDrawObjectBase* object = nullptr;
        ASSERT_TRUE(manager.GetObjectW(i, object));
        auto& found = dynamic_cast<Particle&>(*object);
        std::unique_ptr<Particle> alone = Alone(found, program);
        ASSERT_EQ(alone->Completion(), 1) << i;
        ASSERT_EQ(found.GetResultsCounts(), 39);
        // The ids 101 to 139 are the 39 results counted above. The comparison is exact, without a
        // tolerance.
        for (int id = 101; id <= 139; ++id)
            EXPECT_EQ(MeasureTest::Raw(found, id), MeasureTest::Raw(*alone, id)) << i << " " << id;
        ASSERT_EQ(found.GetPointCount(), alone->GetPointCount());
        EXPECT_EQ(found.GetHoleContours().size(), alone->GetHoleContours().size());
        EXPECT_GE(MeasureTest::Raw(found, 119), 6.0);
        // Label order: raster order of the first pixels, which lie in the
        // top rows of the boxes.
        const CKyRect bound = found.GetBoundRect();
        const unsigned char* top = found.GetPixelBuffer();
        // One past the first row of the box. With left 10 and the first 255 at offset 2, firstX is
        // 12; on an equal top, the next particle must start further right.
        const unsigned char* end = top + static_cast<std::ptrdiff_t>(bound.right - bound.left + 1);
        const double firstX = bound.left + static_cast<double>(std::find(top, end, 255) - top);
        EXPECT_TRUE(bound.top > previousTop || (bound.top == previousTop && firstX > previousX)) << i;
        previousTop = bound.top;
        previousX = firstX;
    }
    // Done while the source image still exists: locals are destroyed in reverse order, so the
    // source would otherwise go before the manager.
    manager.RemoveAll(1);
}

TEST(EngineProgramParticleAnalysisThreadTest, RunsOfManyProgramsGiveTheSameParticles)
{
    const Picture picture;
    // The areas with holes found by the first program of each connectivity.
    std::vector<double> expected[2];
    // Even rounds use 4-neighbours and odd rounds 8-neighbours, three of each, every round with a
    // new program.
    for (int round = 0; round < 6; ++round) {
        const int eight = round % 2;
        CEngineProgramParticleAnalysis program;
        program.Set8Neighbors(eight);
        program.SetMinOjbectSize(1);
        CEngineObjectManager manager;
        CKyPoint3DArray none;
        CKyImage source(picture.source);
        // Two runs into one manager.
        for (int run = 0; run < 2; ++run) {
            std::vector<uint8_t> buffer = picture.mask;
            ASSERT_EQ(program.DoRun(&source, buffer.data(), kWidth, kHeight, 0, 0, 0, 0, none, &manager), 1);
        }
        std::vector<double> areas;
        for (int i = 0; i < manager.GetObjectsCount(); ++i) {
            CEngineDrawObjectBase* object = nullptr;
            manager.GetObjectW(i, object);
            areas.push_back(MeasureTest::Raw(dynamic_cast<Particle&>(*object), 108));
        }
        manager.RemoveAll(1);
        ASSERT_EQ(areas.size() % 2, 0u);
        // The second run appends to the first, so 600 areas would be two lists of 300 that must
        // agree in values and order.
        const std::vector<double> once(areas.begin(), areas.begin() + static_cast<long>(areas.size() / 2));
        EXPECT_EQ(std::vector<double>(areas.begin() + static_cast<long>(areas.size() / 2), areas.end()),
                  once);
        if (expected[eight].empty())
            expected[eight] = once;
        else
            EXPECT_EQ(once, expected[eight]) << round;
    }
    // Pixels that touch only at a corner join under 8-neighbours but not under 4-neighbours, so
    // the first list must be longer.
    EXPECT_GT(expected[0].size(), expected[1].size()) << "4-neighbours split some particles";
}

} // namespace
