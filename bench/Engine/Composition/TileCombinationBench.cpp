// The tiling dialog's combination of a 3 x 3 grid of 2448 x 2048 camera tiles
// with 10 % overlaps, cut from one textured picture at their reported
// positions: every overlap looked up in its neighbour, the positions written
// back and the picture put together. Beside it, the same cv::matchTemplate
// and cv::minMaxLoc calls made directly on cv::Mat views of the tiles (rows
// from the top, prepared once), in the same run.

#include "Engine/Composition/TileCombination.h"

#include "bench/Support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTileWidth = 2448;
constexpr int kTileHeight = 2048;
constexpr int kGrid = 3;
// 10 % overlaps.
constexpr int kStepX = kTileWidth - (kTileWidth + 5) / 10;
constexpr int kStepY = kTileHeight - (kTileHeight + 5) / 10;

struct Setup
{
    std::vector<std::unique_ptr<CKyImage>> tiles;
    std::vector<cv::Mat> rows;   // each tile, rows from the top
    std::vector<CKyPoint3D> positions;

    Setup()
    {
        // Blurred noise, so that every overlap has one best place.
        cv::Mat source((kGrid - 1) * kStepY + kTileHeight, (kGrid - 1) * kStepX + kTileWidth, CV_8UC3);
        cv::RNG random(2448);
        random.fill(source, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(source, source, cv::Size(0, 0), 1.5);
        // Row by row from the top left, where tile 0 lies.
        for (int i = 0; i < kGrid * kGrid; ++i) {
            const int left = (i % kGrid) * kStepX;
            const int top = (i / kGrid) * kStepY;
            const cv::Mat part = source(cv::Rect(left, top, kTileWidth, kTileHeight));
            auto tile = std::make_unique<CKyImage>(kTileWidth, kTileHeight, 24, 0);
            for (int y = 0; y < kTileHeight; ++y)
                std::memcpy(tile->GetBits(uint32_t(kTileHeight - 1 - y)), part.ptr(y), size_t(kTileWidth) * 3);
            tiles.push_back(std::move(tile));
            rows.push_back(part.clone());
            positions.push_back(CKyPoint3D(left + kTileWidth / 2, top + kTileHeight / 2, 0));
        }
    }

    std::vector<CKyImage*> Tiles() const
    {
        std::vector<CKyImage*> pointers;
        for (const auto& tile : tiles)
            pointers.push_back(tile.get());
        return pointers;
    }
};

std::unique_ptr<Setup> g_setup;

void BM_Combine(benchmark::State& state)
{
    Setup& setup = *g_setup;
    const std::vector<CKyImage*> tiles = setup.Tiles();
    CKyImage output(0);
    for (auto _ : state) {
        std::vector<CKyPoint3D> positions = setup.positions;
        benchmark::DoNotOptimize(TileCombination::Combine(tiles, positions, output));
    }
}

// The combination's lookups, in its order: each tile from the last to the
// first, against every other tile its rectangle overlaps.
void BM_MatchTemplate(benchmark::State& state)
{
    Setup& setup = *g_setup;
    const size_t count = setup.tiles.size();
    for (auto _ : state) {
        for (size_t t = count; t-- > 0;) {
            const TileCombination::Rect own = TileCombination::TruncatedRect(*setup.tiles[t], setup.positions[t]);
            for (size_t o = 0; o < count; ++o) {
                if (o == t)
                    continue;
                const TileCombination::Rect part = TileCombination::TemplateRect(
                    own, TileCombination::TruncatedRect(*setup.tiles[o], setup.positions[o]));
                if (part.IsEmpty())
                    continue;
                cv::Mat scores;
                cv::matchTemplate(setup.rows[o], setup.rows[t](cv::Rect(part.left, part.top, part.Width(), part.Height())),
                                  scores, cv::TM_CCOEFF_NORMED);
                double best = 0.0;
                cv::Point place;
                cv::minMaxLoc(scores, nullptr, &best, nullptr, &place);
                benchmark::DoNotOptimize(best);
            }
        }
    }
}

} // namespace

BENCHMARK(BM_Combine)->Name("TileCombination/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchTemplate)->Name("TileCombination/Direct")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchSupport::InitializeInterleaved(argc, argv);
    g_setup = std::make_unique<Setup>();
    // Both sides run on the calling thread: processor time stays fair on a loaded machine.
    BenchSupport::RatioReporter::RunAndPrint(true);
    benchmark::Shutdown();
    g_setup.reset();
    return 0;
}
