#pragma once
// What the cast-iron tests share: a current calibration of a known
// micrometres per pixel, two-level pictures with discs and thin rotated
// flakes drawn into them, the largest distance between pixel centres found by
// trying every pair, and the cast-iron objects of a manager.

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Calibration/EngineCalibrationNode.h"
#include "Engine/Calibration/EngineCalibrationSet.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Program/EngineMeasureProgramObjectCastiron.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace KyTest {

// Makes the process's calibration current at u micrometres per pixel in x
// and y, for pictures of any size.
inline void UseCalibration(double u)
{
    UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    CEngineCalibrationNode node;
    node.SetMagnification(L"100x");
    node.SetUPPX(u);
    node.SetUPPY(u);
    CEngineCalibrationSet set;
    set.SetName(L"Microscope");
    set.AddNode(node);
    store->RemoveAll();
    store->Add(set);
    ASSERT_EQ(store->SetActiveCablirationSet(L"Microscope"), 1);
    ASSERT_EQ(store->SetActiveCalibrationMagnification(L"100x"), 1);
}

// No current calibration node: the active set has none.
inline void UseNoCalibration()
{
    UseTemporaryAppData();
    CEngineCalibrationManager* store = EngineCalibrationManager();
    CEngineCalibrationSet empty;
    empty.SetName(L"Uncalibrated");
    store->RemoveAll();
    store->Add(empty);
    ASSERT_EQ(store->SetActiveCablirationSet(L"Uncalibrated"), 1);
    ASSERT_EQ(store->GetCurrentCalibrationNode(), nullptr);
}

struct PixelPoint
{
    int x;
    int y;
};

// A width x height picture, rows top-down, 0 background and 255 graphite.
struct Picture
{
    Picture(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * h, 0) {}

    uint8_t& At(int x, int y) { return bytes[static_cast<std::size_t>(y) * width + x]; }

    // The pixels drawn by the last Disc or Flake.
    std::vector<PixelPoint> Disc(int cx, int cy, int r)
    {
        std::vector<PixelPoint> drawn;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    Set(x, y, drawn);
        return drawn;
    }

    // The pixels whose centre lies within halfWidth of the segment of the
    // given length through (cx, cy) at angle degrees (y down).
    std::vector<PixelPoint> Flake(double cx, double cy, double length, double halfWidth, double degrees)
    {
        const double a = degrees * std::numbers::pi / 180.0;
        const double ux = std::cos(a);
        const double uy = std::sin(a);
        const int reach = static_cast<int>(length / 2 + halfWidth) + 1;
        std::vector<PixelPoint> drawn;
        for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
            for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
                const double along = (x - cx) * ux + (y - cy) * uy;
                const double across = -(x - cx) * uy + (y - cy) * ux;
                const double beyond = std::max(std::abs(along) - length / 2, 0.0);
                if (beyond * beyond + across * across <= halfWidth * halfWidth)
                    Set(x, y, drawn);
            }
        }
        return drawn;
    }

    void Set(int x, int y, std::vector<PixelPoint>& drawn)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        At(x, y) = 255;
        drawn.push_back({x, y});
    }

    int width;
    int height;
    std::vector<uint8_t> bytes;
};

// The largest distance between two of the pixel centres, by every pair.
inline double LargestPixelDistance(const std::vector<PixelPoint>& pixels)
{
    double largest = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (std::size_t j = i + 1; j < pixels.size(); ++j)
            largest = std::max(largest, std::hypot(pixels[j].x - pixels[i].x, pixels[j].y - pixels[i].y));
    return largest;
}

inline std::vector<CEngineMeasureProgramObjectCastiron*> CastironObjects(CEngineObjectManager& manager)
{
    std::vector<CEngineMeasureProgramObjectCastiron*> objects;
    for (int i = 0; i < manager.GetObjectsCount(); ++i) {
        CEngineDrawObjectBase* object = nullptr;
        manager.GetObjectW(i, object);
        if (auto* castiron = dynamic_cast<CEngineMeasureProgramObjectCastiron*>(object))
            objects.push_back(castiron);
    }
    return objects;
}

inline double ResultOf(CEngineMeasureProgramObjectCastiron& object, int type)
{
    CEngineMeasureValueSet value;
    EXPECT_EQ(object.GetResultValue(type, value), 1) << type;
    return value.GetDoubleValue(0, nullptr);
}

// A manager that deletes its objects when the test ends.
struct OwningManager
{
    ~OwningManager() { manager.RemoveAll(1); }
    CEngineObjectManager manager;
};

} // namespace KyTest
