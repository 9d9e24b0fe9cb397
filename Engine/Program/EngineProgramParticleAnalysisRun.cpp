// CEngineProgramParticleAnalysis::DoRun: cleaning, labelling, the particle
// objects and their classification.

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/FrameWorkers.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineClusteringKMean.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessFloodFiller.h"
#include "Engine/ImageProcess/EngineImageProcessMaximumFinder.h"
#include "Engine/ImageProcess/LabelMask.h"
#include "Engine/Program/EngineMeasureProgramObjectParticleAnalysis.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"
#include "Engine/Program/EngineProgramParticleAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <random>

namespace {

using Particle = CEngineMeasureProgramObjectParticleAnalysis;

// Turns a byte picture with 0 as background into measured particle objects in the object manager.
// DoRun rewrites the caller's buffer in place, labels what is left, and AddParticles cuts out and
// measures the labels that pass its tests. Measuring is shared among worker threads; adding
// follows in label order. The values of the classified result come back to DoRun in a vector, from
// which Classify derives thresholds for giving particles their groups. Labelling has to come after
// the buffer changes, because AddParticles works from the label map and not from the buffer.
constexpr int kGroupNameString = 8177;
// Particles are measured in groups of this many, each group by one thread
// with one hole labeller.
constexpr std::size_t kParticlesPerPart = 8;

// Both factors are widened first, so a large picture does not overflow int. With a row number as
// height it gives that row's offset: width 100 and y 3 give 300.
std::size_t PixelCount(int width, int height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// The raw value of a result of the particle; 0 when it holds none.
double ResultOf(const Particle& particle, int resultType)
{
    CEngineMeasureValueSet value;
    if (!particle.GetResultValue(resultType, value))
        return 0.0;
    return value.GetDoubleValue(0, nullptr);
}

// Packs as 0x00BBGGRR with red in the lowest byte: 255, 128, 0 gives 0x000080FF. Each channel must
// lie in 0 to 255, or it spills into its neighbour.
uint32_t ColorRef(int red, int green, int blue)
{
    return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) |
           (static_cast<uint32_t>(blue) << 16);
}

// A label that may become a particle, and what measuring it gave.
struct Candidate
{
    int label = 0;
    int pixels = 0;
    CKyRect bound;
    std::unique_ptr<Particle> particle;
    // Carries an exception from the measuring thread to the loop that concludes, where it is
    // rethrown; particle stays null in that case.
    std::exception_ptr failure;
};

} // namespace

int CEngineProgramParticleAnalysis::DoRun(CKyImage* source, unsigned char* buffer, int width, int height,
                                          int separate, double tolerance, double blurRadius, double aoiArea,
                                          CKyPoint3DArray& borderPoints, CEngineObjectManager* manager)
{
    // The particles read their colours from the source at the buffer's pixels.
    if (source == nullptr || buffer == nullptr || manager == nullptr || width <= 0 || height <= 0 ||
        !source->IsValid() || source->GetWidth() != static_cast<uint32_t>(width) ||
        source->GetHeight() != static_cast<uint32_t>(height))
        return 0;

    if (separate != 0)
        SeparateTouching(buffer, width, height, tolerance, blurRadius);
    if (m_settings.fillHoles != 0)
        FillHoles(buffer, width, height);
    if (m_settings.cleanBorder != 0 && borderPoints.GetCount() > 0)
        EraseUnderBorderPoints(buffer, width, height, borderPoints);
    const int connectivity = m_settings.eightNeighbors != 0 ? CEngineImageProcessLabeling::kEightNeighbours
                                                            : CEngineImageProcessLabeling::kFourNeighbours;
    m_labeling.DoLabeling(buffer, width, height, connectivity, 0);

    std::vector<double> runValues = AddParticles(source, width, aoiArea, *manager);
    // The object count covers whatever the manager already held, not just this run's particles.
    if (m_settings.classificationItem > 0 && manager->GetObjectsCount() > 1 &&
        m_settings.classificationCount > 1)
        Classify(*manager, runValues);
    return 1;
}

// Runs the maximum finder on an 8-bit copy of the buffer and clears the buffer pixels that come
// out black in its segmentation. It adds no foreground, and a segmentation of another size or
// depth leaves the buffer as it was.
void CEngineProgramParticleAnalysis::SeparateTouching(unsigned char* buffer, int width, int height,
                                                      double tolerance, double blurRadius)
{
    CKyImage picture;
    if (picture.Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, 0) == nullptr)
        throw std::bad_alloc();
    picture.SetGrayPalette();
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.GetBits(static_cast<uint32_t>(y)), buffer + PixelCount(width, y),
                    static_cast<std::size_t>(width));

    CEngineImageProcessMaximumFinder finder;
    CKyPoint3DArray maxima;
    CKyImage segmentation;
    finder.Run(picture, tolerance, blurRadius, 0, maxima, segmentation);
    if (!segmentation.IsValid() || segmentation.GetBpp() != 24 ||
        segmentation.GetWidth() != static_cast<uint32_t>(width) ||
        segmentation.GetHeight() != static_cast<uint32_t>(height))
        return;
    // Dividing lines and background are black in the segmentation.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = segmentation.GetBits(static_cast<uint32_t>(y));
        unsigned char* out = buffer + PixelCount(width, y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = row + 3 * static_cast<std::size_t>(x);
            // Pixels are stored blue, green, red. The weights add up to 1024, so the shift by 10
            // keeps white at 255; a very dark pixel such as blue 8 alone gives 936 >> 10 = 0 and
            // counts as black too.
            const int grey = (pixel[2] * 306 + pixel[1] * 601 + pixel[0] * 117) >> 10;
            if (grey == 0)
                out[x] = 0;
        }
    }
}

FrameWorkers& CEngineProgramParticleAnalysis::Workers()
{
    if (!m_workers) {
        const int cores = EngineApplicationManager()->GetProcessCoresCount();
        m_workers = std::make_unique<FrameWorkers>(cores - 1);
    }
    return *m_workers;
}

void CEngineProgramParticleAnalysis::FillHoles(unsigned char* buffer, int width, int height)
{
    // What flood-filling the background from every border pixel with a mark
    // and turning the mark to 0 and all else to 255 gives, in one pass over the
    // background's runs; a particle byte of the mark's value stays a particle.
    m_holeFiller.Fill(buffer, width, height);
}

void CEngineProgramParticleAnalysis::EraseUnderBorderPoints(unsigned char* buffer, int width, int height,
                                                            const CKyPoint3DArray& points)
{
    CEngineImageProcessFloodFiller filler;
    for (const CKyPoint3D& point : points) {
        // A coordinate that is not finite, or truncates to no pixel of the
        // picture, erases nothing.
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            continue;
        // Truncation goes toward zero before the range test: 10.9 means pixel 10, and -0.5 still
        // means pixel 0, while -1.2 is dropped. The test is done in double, so the casts to int
        // below cannot overflow.
        const double x = std::trunc(point.x);
        const double y = std::trunc(point.y);
        if (x < 0 || y < 0 || x >= width || y >= height)
            continue;
        const int px = static_cast<int>(x);
        const int py = static_cast<int>(y);
        // Several points may lie on one particle; after the first has erased it, the others find 0
        // and skip the fill.
        if (buffer[PixelCount(width, py) + static_cast<std::size_t>(px)] != 0)
            filler.Fill(buffer, width, height, px, py, 0);
    }
}

std::vector<double> CEngineProgramParticleAnalysis::AddParticles(CKyImage* source, int width, double aoiArea,
                                                                 CEngineObjectManager& manager)
{
    // The labels that pass the size and border tests, in label order.
    std::vector<Candidate> candidates;
    const int labels = static_cast<int>(m_labeling.GetLabelSeeds()->size());
    for (int label = 1; label <= labels; ++label) {
        const int pixels = m_labeling.GetPixelCount(label);
        if (pixels < m_settings.minObjectSize)
            continue;
        if (m_settings.cleanBorder != 0 && m_labeling.IsTouchBorder(label))
            continue;
        Candidate& candidate = candidates.emplace_back();
        candidate.label = label;
        candidate.pixels = pixels;
        candidate.bound = m_labeling.GetLabelBound(label);
    }

    // Each particle is cut from the label picture and measured on its own, so
    // threads share them; they are concluded and added in label order below.
    const int* map = m_labeling.GetLabelingMap();
    auto make = [&](Candidate& c, CEngineImageProcessLabeling& holes) {
        const int left = static_cast<int>(c.bound.left);
        const int top = static_cast<int>(c.bound.top);
        // The bounds include their last pixel, hence the + 1: left 10 and right 14 give a width of
        // 5.
        const int boxWidth = static_cast<int>(c.bound.right) - left + 1;
        const int boxHeight = static_cast<int>(c.bound.bottom) - top + 1;
        std::unique_ptr<unsigned char[]> mask(new unsigned char[PixelCount(boxWidth, boxHeight)]);
        LabelMask::Write(map, width, c.label, left, top, left + boxWidth - 1, top + boxHeight - 1, mask.get());
        auto particle = std::make_unique<Particle>();
        particle->SetPixelBuffer(mask.release());
        particle->SetObjectBound(c.bound);
        particle->SetPixelCount(c.pixels);
        particle->SetAoiArea(aoiArea);
        particle->SetSourceImage(source);
        particle->SetProgramParticleAnalysis(this);
        if (particle->CanMeasure())
            particle->Measure(holes);
        c.particle = std::move(particle);
    };
    // Rounded up: 17 candidates give (17 + 7) / 8 = 3 parts, the last with one particle, and no
    // candidates give 0 parts.
    const std::size_t parts = (candidates.size() + kParticlesPerPart - 1) / kParticlesPerPart;
    // Each part writes to its own index range and the vector no longer grows, so the parts need no
    // lock among themselves.
    Workers().Run(static_cast<int>(parts), [&](int part) {
        const std::size_t first = static_cast<std::size_t>(part) * kParticlesPerPart;
        const std::size_t last = std::min(first + kParticlesPerPart, candidates.size());
        // A part must not throw: a failure goes with its particle.
        try {
            CEngineImageProcessLabeling holes;
            for (std::size_t i = first; i < last; ++i) {
                try {
                    make(candidates[i], holes);
                } catch (...) {
                    candidates[i].failure = std::current_exception();
                }
            }
        } catch (...) {
            // Reached when the hole labeller itself cannot be made, which leaves the whole part
            // without particles. The failure goes to the first one because the loop below runs in
            // order and must meet it before it touches a null particle.
            candidates[first].failure = std::current_exception();
        }
    });

    std::vector<double> runValues;
    // classificationItem counts from 1, so item 1 is kFirstResult itself; with item 0 the index is
    // not used.
    const int classified = Particle::kFirstResult - 1 + m_settings.classificationItem;
    for (Candidate& c : candidates) {
        // Tested before c.particle is used, which is null after a failure. Particles of lower
        // labels are already in the manager and stay there; those not yet added are freed with
        // candidates.
        if (c.failure)
            std::rethrow_exception(c.failure);
        if (!c.particle->CanMeasure() || c.particle->Conclude() == 0)
            continue;
        if (m_settings.classificationItem > 0)
            runValues.push_back(ResultOf(*c.particle, classified));
        manager.AddObject(c.particle.release());
    }
    return runValues;
}

// Gives the class limits from one of three sources: clustering of the run's values, the absolute
// limits as set, or percentages of the mean. An empty result puts each classified particle into
// the first group.
std::vector<double> CEngineProgramParticleAnalysis::Thresholds(std::vector<double>& runValues) const
{
    if (m_settings.manualRange == 0) {
        if (runValues.empty())
            return {};
        CEngineClusteringKMean clustering;
        clustering.DoClustering(m_settings.classificationCount, runValues);
        return clustering.GetClusterDeviceValueArray();
    }
    if (m_settings.manualRangeType == kAbsoluteRange)
        return m_settings.absoluteThresholds;
    // Percentages of the run's mean; a run that found nothing has no mean.
    if (runValues.empty())
        return {};
    double sum = 0.0;
    for (const double value : runValues)
        sum += value;
    const double mean = sum / static_cast<double>(runValues.size());
    std::vector<double> thresholds;
    thresholds.reserve(m_settings.percentThresholds.size());
    // With values 30 and 50 the mean is 40, so percentages 50 and 150 give 20 and 60.
    for (const double percent : m_settings.percentThresholds)
        thresholds.push_back(percent * mean * 0.01);
    return thresholds;
}

// Makes one group per class, then gives each particle object in the manager the group its value
// falls into. That includes particles from before this run, though clustered and percentage limits
// come from runValues alone.
void CEngineProgramParticleAnalysis::Classify(CEngineObjectManager& manager,
                                              std::vector<double>& runValues) const
{
    const std::vector<double> thresholds = Thresholds(runValues);

    const std::wstring word = EngineResourceManager()->GetResourceString(kGroupNameString);
    const std::vector<D3DCOLORVALUE>& colours = m_settings.classColors;
    const bool manualColours = m_settings.manualColor != 0 && !colours.empty();
    std::mt19937& random = EngineApplicationManager()->GetRandomEngineMT19937();
    std::uniform_int_distribution<int> channel(0, 255);
    std::vector<CEngineProgramBaseGroupNode> groups;
    groups.reserve(static_cast<std::size_t>(m_settings.classificationCount));
    for (int m = 1; m <= m_settings.classificationCount; ++m) {
        uint32_t colour = 0;
        if (manualColours) {
            // The colours repeat when there are more classes than colours: with 3 colours class 4
            // takes (4 - 1) % 3 = 0, the first again.
            const D3DCOLORVALUE& c = colours[static_cast<std::size_t>(m - 1) % colours.size()];
            colour = ColorRef(ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b));
        } else {
            // Three statements fix the draw order as red, green, blue; as arguments of one call
            // the order would be open.
            const int red = channel(random);
            const int green = channel(random);
            const int blue = channel(random);
            colour = ColorRef(red, green, blue);
        }
        groups.emplace_back(word + L" " + std::to_wstring(m), L"", colour, 0.0, 0.0);
    }

    const int classified = Particle::kFirstResult - 1 + m_settings.classificationItem;
    const int count = manager.GetObjectsCount();
    for (int i = 0; i < count; ++i) {
        CEngineDrawObjectBase* object = nullptr;
        if (!manager.GetObjectW(i, object) || object == nullptr || object->GetType() != Particle::kType)
            continue;
        auto* particle = dynamic_cast<Particle*>(object);
        if (particle == nullptr)
            continue;
        const double value = ResultOf(*particle, classified);
        std::size_t index = 0;
        // Needs ascending thresholds, since it stops at the first one above the value. A value
        // equal to a limit goes to the upper class: with 20 and 60, 10 gives index 0, 20 gives 1
        // and 75 gives 2.
        while (index < thresholds.size() && value >= thresholds[index])
            ++index;
        // Each particle gets its own copy, as groups ends with this method. An index past the last
        // group leaves the particle's group as it was.
        if (index < groups.size())
            particle->SetGroup(new CEngineProgramBaseGroupNode(groups[index]));
    }
}
