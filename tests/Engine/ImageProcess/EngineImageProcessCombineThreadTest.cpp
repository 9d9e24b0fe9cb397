// The multi-focus combiner's worker threads: the split rule, shares whose
// thread is refused, results that do not depend on the worker count, and two
// combiners working at once.

#include "Engine/ImageProcess/CombineWorkers.h"
#include "tests/Engine/ImageProcess/CombineTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <map>
#include <thread>

using CombineTest::FrameWords;
using CombineTest::MakeStack;
using CombineTest::ReadSlot;
using CombineTest::Wide;

namespace {

// Drives the worker split at three levels: the Count and Run functions on plain counters, the
// frequency-domain steps on one frame, and whole combiners. CombineWorkers::Run hands each share a
// start row and a step, so shares interleave and write different rows without a lock. A starter
// callback can refuse a thread, which lets the tests check that a refused share still runs. The
// later tests use one worker, or a combiner running alone, as the reference and require identical
// output from more workers or from two combiners side by side. All inputs come from fixed seeds,
// so a difference can only come from the split.
TEST(EngineImageProcessCombineThreadTest, WorkerCountFollowsTheSplitRule)
{
    struct Case
    {
        unsigned threads;
        int64_t width;
        int64_t height;
        unsigned workers;
    };
    // The limits are hit exactly. 1024 x 512 is 524288 words, 32768 for each of 16 workers, while
    // 511 rows leave 32704 and the count drops straight to 1, not to 15. Likewise 1024 x 96 gives
    // three workers 32768 each, and 1024 x 63 gives two only 32256. In the 100000 x 3 case the
    // words would do, 75000 each, but four workers cannot share three rows.
    const Case cases[] = {
        {4, 960, 512, 1},   // fewer than 1024 columns
        {4, 1024, 512, 4},  {0, 2048, 2048, 1}, {16, 1024, 512, 16},
        {16, 1024, 511, 1}, // fewer than 32768 words a worker
        {4, 100000, 3, 1},  // fewer rows than workers
        {3, 1024, 96, 3},   {2, 1024, 63, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombineWorkers::Count(c.threads, c.width, c.height), c.workers)
            << c.threads << " threads, " << c.width << " x " << c.height;
}

// Refuses the first, third, fifth call and so on. A refusal drops the task unrun, so Run has to do
// that share itself; an accepted task moves into the thread object, which Run must join.
bool RefuseOddThreads(std::thread& thread, std::function<void()> task)
{
    // The counter lives on across runs, so which shares are refused depends on how many calls came
    // before, not only on the share's number.
    static std::atomic<int> calls{0};
    if (calls++ % 2 == 0)
        return false;
    thread = std::thread(std::move(task));
    return true;
}

bool RefuseEveryThread(std::thread&, std::function<void()>)
{
    return false;
}

TEST(EngineImageProcessCombineThreadTest, EveryShareRunsOnceAlsoWhenThreadsAreRefused)
{
    const CombineWorkers::Starter starters[] = {nullptr, &RefuseOddThreads, &RefuseEveryThread};
    for (const CombineWorkers::Starter starter : starters)
        for (const unsigned n : {1u, 2u, 3u, 4u, 16u}) {
            // One counter a row: a skipped share leaves its rows at 0 and a repeated one brings
            // them to 2, so a thousand ones mean that each row was done exactly once. With n = 3
            // and a step of 3, share 1 takes rows 1, 4, 7 and so on.
            std::vector<int> rows(1000, 0);
            std::vector<std::thread::id> shareThreads(n);
            CombineWorkers::Run(
                n,
                [&](int start, int step) {
                    // Each share writes only its own element, so the vector needs no lock.
                    shareThreads[start] = std::this_thread::get_id();
                    for (int row = start; row < int(rows.size()); row += step)
                        ++rows[row];
                },
                starter);
            EXPECT_EQ(std::count(rows.begin(), rows.end(), 1), 1000) << n;
            // Share 0 belongs to the calling thread whatever the starter does.
            EXPECT_EQ(shareThreads[0], std::this_thread::get_id()) << n;
            // A default-constructed id stands for no thread; finding one here means that the share
            // never ran.
            for (const std::thread::id id : shareThreads)
                EXPECT_NE(id, std::thread::id()) << n;
            if (starter == &RefuseEveryThread) {
                // With no thread to be had, the caller works through all the shares itself.
                for (const std::thread::id id : shareThreads)
                    EXPECT_EQ(id, std::this_thread::get_id()) << n;
            }
        }
}

TEST(EngineImageProcessCombineThreadTest, AThrowingShareStillJoinsEveryThread)
{
    std::atomic<int> done{0};
    EXPECT_THROW(CombineWorkers::Run(8,
                                     [&](int start, int) {
                                         // Share 0 runs on the calling thread, so its exception
                                         // can reach EXPECT_THROW. One that left the function of a
                                         // std::thread would end the program.
                                         if (start == 0)
                                             throw std::runtime_error("share 0");
                                         ++done;
                                     }),
                 std::runtime_error);
    // Seven is certain only if Run joined the other shares before it let the exception out. A
    // thread still running would also use done after this test's stack frame is gone, and
    // destroying a joinable std::thread calls std::terminate.
    EXPECT_EQ(done.load(), 7);
}

// Everything one run of the frequency-domain steps gives, byte for byte.
struct TransformRun
{
    std::vector<float> spectra;
    std::vector<uint32_t> filtered;
    std::vector<float> weighted;
    std::vector<float> stacked;

    bool operator==(const TransformRun&) const = default;
};

TransformRun RunTransforms(unsigned threads)
{
    // The smallest size at this width that 16 workers still split: 1024 x 512 / 16 is exactly
    // 32768 words. A smaller frame would quietly fall back to one worker.
    constexpr int kW = 1024, kH = 512;
    // 1024 x 514 floats, twice the mask's 1024 x 257: one mask value for two spectrum floats.
    const int64_t array = int64_t(kW) * (kH + 2);
    const size_t pixels = size_t(kW) * (kH + 16);
    CEngineImageProcessCombineDFT dft(threads);
    dft.Reset(kW, kH);
    std::mt19937 random(77);
    std::vector<uint32_t> frame(pixels);
    for (uint32_t& word : frame)
        word = static_cast<uint32_t>(random());
    std::vector<float> red(static_cast<size_t>(array)), green(red), blue(red);
    std::vector<float> mask(static_cast<size_t>(int64_t(kW) * (kH / 2 + 1)));
    TransformRun run;
    dft.In3(frame.data(), red.data(), green.data(), blue.data(), 0);
    dft.TransformIn(red.data(), green.data(), blue.data(), 0);
    // The spectra are copied now because Filter and TransformOut go on working in the same three
    // arrays.
    for (const auto* channel : {&red, &green, &blue})
        run.spectra.insert(run.spectra.end(), channel->begin(), channel->end());
    // High is given only the mask buffer, so both limits must be in the members before the call.
    dft.m_low = 0.2f;
    dft.m_high = 1.0f;
    dft.High(mask.data());
    dft.Filter(mask.data(), red.data(), green.data(), blue.data(), 0);
    dft.TransformOut(red.data(), green.data(), blue.data(), 0);
    // A known fill makes the whole buffer comparable, including words or bits that Out3 may leave
    // as they were.
    run.filtered.assign(pixels, 0x01000000u);
    dft.Out3(run.filtered.data(), red.data(), green.data(), blue.data(), 0);

    // Two zeroed planes for each channel. The sums build up over three calls, so they must start
    // at 0, and the planes must stay in place while the structs below point into them.
    std::vector<std::vector<uint32_t>> planes(6, std::vector<uint32_t>(pixels, 0));
    const CombineWeightedSum sums[3] = {{planes[0].data(), planes[1].data()},
                                        {planes[2].data(), planes[3].data()},
                                        {planes[4].data(), planes[5].data()}};
    std::vector<int32_t> weights(pixels), weightSums(pixels, 0);
    for (int n = 0; n < 3; ++n) {
        for (size_t i = 0; i < weights.size(); ++i) {
            // Weights run from -1000 to 198999, so negative ones are covered too. The sum of three
            // magnitudes is at most 596997, far inside an int32_t.
            weights[i] = static_cast<int32_t>(random() % 200000) - 1000;
            weightSums[i] += std::abs(weights[i]);
        }
        dft.InWeighted(frame.data(), 1, sums[0], sums[1], sums[2], weights.data(), nullptr, nullptr, nullptr,
                       nullptr, 0);
        dft.InStack(frame.data(), n == 0 ? 0 : 1, red.data(), green.data(), blue.data(), 0);
        // Shifting the frame by one word gives each round different pixels without drawing a new
        // frame.
        std::rotate(frame.begin(), frame.begin() + 1, frame.end());
    }
    // The closing call, marked by -1, takes no frame and no weights; it gets the summed magnitudes
    // and the three output arrays instead.
    dft.InWeighted(nullptr, -1, sums[0], sums[1], sums[2], nullptr, weightSums.data(), red.data(), green.data(),
                   blue.data(), 0);
    // Copied before the closing InStack call, which works on the same arrays.
    run.weighted = red;
    dft.InStack(nullptr, -1, red.data(), green.data(), blue.data(), 0);
    run.stacked = blue;
    return run;
}

TEST(EngineImageProcessCombineThreadTest, TransformsAndAccumulationsGiveTheSameBytesWithAnyWorkerCount)
{
    const TransformRun alone = RunTransforms(1);
    for (const unsigned threads : {2u, 3u, 4u, 16u}) {
        // Guards the comparison: if the rule gave one worker here, the test would compare a
        // single-threaded run with itself.
        ASSERT_EQ(CombineWorkers::Count(threads, 1024, 512), threads);
        const TransformRun run = RunTransforms(threads);
        // Stricter than the == below, which takes 0.0 and -0.0 as equal.
        EXPECT_EQ(std::memcmp(run.spectra.data(), alone.spectra.data(), alone.spectra.size() * sizeof(float)), 0)
            << threads;
        EXPECT_TRUE(run == alone) << threads;
    }
}

TEST(EngineImageProcessCombineThreadTest, SwapFilesAreTheSameBytesWithAnyWorkerCount)
{
    CombineTest::Stack stack = MakeStack(1, 1000, 500, 5);
    std::map<unsigned, std::string> files;
    for (const unsigned threads : {1u, 2u, 3u, 4u, 16u}) {
        const auto folder = KyTest::MakeTemporaryFolder("lanes" + std::to_string(threads));
        CEngineImageProcessCombine combine(int(threads), Wide(folder));
        ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
        std::vector<uint32_t> words = ReadSlot(combine, 0);
        const auto path = folder / "frame.czb";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(combine.writepfile(fd, words.data()), 1);
        close(fd);
        files[threads] = KyTest::ReadFile(path);
        std::vector<uint32_t> back(words.size(), 0);
        // Opened afresh because the first descriptor was write-only; reading also has to begin at
        // the file's first byte.
        fd = open(path.c_str(), O_RDONLY);
        ASSERT_EQ(combine.readpfile(fd, back.data()), 1);
        close(fd);
        EXPECT_EQ(back, words) << threads;
    }
    // The run with one worker is the reference. Its entry exists, since a failed ASSERT above
    // would have left the test.
    for (const auto& [threads, bytes] : files)
        EXPECT_EQ(bytes, files[1]) << threads;
}

// One combination's worth of work on a small budget: load, filter every
// frame in the frequency domain into the result slot, write each result out,
// and read every frame back. The pictures and read-backs are its outcome.
std::vector<std::vector<uint8_t>> FilterEveryFrame(const std::filesystem::path& folder, uint32_t seed)
{
    CombineTest::Stack stack = MakeStack(6, 1000, 500, seed);
    CEngineImageProcessCombine combine(4, Wide(folder));
    // The loop touches eleven slots, six frames and five work slots, and holds six at a time; the
    // 7 asked for here lies between the two.
    combine.SetMemoryBudget(CombineTest::BudgetFor(7, 1000, 500));
    std::vector<std::vector<uint8_t>> outcome;
    // A failure gives an empty outcome, which the caller's check for 12 entries catches.
    if (combine.PrepareImageBuffer(stack.pointers) != 1)
        return outcome;
    CEngineImageProcessCombineDFT& dft = combine.m_dft;
    for (const int frame : combine.GetFrameList()) {
        {
            // The inner block ends all six holds before WriteOutputPicture runs. Only the source
            // frame is held for reading; the work slots are written anew for each frame.
            CombineSlotHold source(combine, frame, CombineSlotHold::Read);
            CombineSlotHold red(combine, CEngineImageProcessCombine::kSlotDftRed, CombineSlotHold::Write);
            CombineSlotHold green(combine, CEngineImageProcessCombine::kSlotDftGreen, CombineSlotHold::Write);
            CombineSlotHold blue(combine, CEngineImageProcessCombine::kSlotDftBlue, CombineSlotHold::Write);
            CombineSlotHold mask(combine, CEngineImageProcessCombine::kSlotDftFilter, CombineSlotHold::Write);
            CombineSlotHold out(combine, CEngineImageProcessCombine::kSlotOut, CombineSlotHold::Write);
            if (!source || !red || !green || !blue || !mask || !out)
                return {};
            dft.In3(source.Words(), red.Floats(), green.Floats(), blue.Floats(), 0);
            dft.TransformIn(red.Floats(), green.Floats(), blue.Floats(), 0);
            // The lower limit cycles through 0, 0.1 and 0.2, so neighbouring frame numbers use
            // different masks.
            dft.m_low = 0.1f * float(frame % 3);
            dft.m_high = 1.0f;
            dft.High(mask.Floats());
            dft.Filter(mask.Floats(), red.Floats(), green.Floats(), blue.Floats(), 0);
            dft.TransformOut(red.Floats(), green.Floats(), blue.Floats(), 0);
            dft.Out3(out.Words(), red.Floats(), green.Floats(), blue.Floats(), 0);
        }
        CKyImage picture;
        if (combine.WriteOutputPicture(&picture) != 1)
            return {};
        std::vector<uint8_t> bytes;
        // Copied row by row at three bytes a pixel, so that any padding at the row ends stays out
        // of the comparison.
        for (uint32_t row = 0; row < picture.GetHeight(); ++row)
            bytes.insert(bytes.end(), picture.GetBits(row), picture.GetBits(row) + 3 * picture.GetWidth());
        outcome.push_back(std::move(bytes));
    }
    for (int frame = 0; frame < combine.GetFrameCount(); ++frame) {
        const std::vector<uint32_t> words = ReadSlot(combine, frame);
        // The frame must still equal the words computed from its source picture after all the
        // filtering. The result is kept as a single byte, 1 or 0.
        const bool same = words == FrameWords(combine, *stack.pictures[frame]);
        outcome.push_back({static_cast<uint8_t>(same)});
    }
    return outcome;
}

TEST(EngineImageProcessCombineThreadTest, TwoCombinersAtOnceMatchTheirRunsAlone)
{
    const auto first = KyTest::MakeTemporaryFolder("first");
    const auto second = KyTest::MakeTemporaryFolder("second");
    const auto firstAlone = FilterEveryFrame(first, 1);
    const auto secondAlone = FilterEveryFrame(second, 50);
    // Six pictures followed by six read-back flags. This has to be an ASSERT, as the loop below
    // indexes up to 11.
    ASSERT_EQ(firstAlone.size(), 12u);
    ASSERT_EQ(secondAlone.size(), 12u);
    for (size_t i = 6; i < 12; ++i) {
        EXPECT_EQ(firstAlone[i], std::vector<uint8_t>{1}) << "frame " << i - 6 << " read back";
        EXPECT_EQ(secondAlone[i], std::vector<uint8_t>{1}) << "frame " << i - 6 << " read back";
    }
    // If both seeds gave the same outcome, data mixed up between the two combiners would go
    // unnoticed.
    EXPECT_NE(firstAlone, secondAlone);

    std::vector<std::vector<uint8_t>> firstTogether, secondTogether;
    // Each thread has its own combiner, folder and result vector; the results are read only after
    // both joins.
    std::thread a([&] { firstTogether = FilterEveryFrame(first, 1); });
    std::thread b([&] { secondTogether = FilterEveryFrame(second, 50); });
    a.join();
    b.join();
    EXPECT_TRUE(firstTogether == firstAlone);
    EXPECT_TRUE(secondTogether == secondAlone);
    // Both combiners were local to FilterEveryFrame and are gone by now, so none of their swap
    // files may remain.
    EXPECT_TRUE(CombineTest::SwapFiles(first).empty());
    EXPECT_TRUE(CombineTest::SwapFiles(second).empty());
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

} // namespace
