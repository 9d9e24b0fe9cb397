#pragma once
// What the cast-iron tests share: a current calibration of a known
// micrometres per pixel, two-level pictures with discs and thin rotated
// flakes drawn into them (tests/Support/GraphitePicture.h), the largest
// distance between pixel centres found by trying every pair, and the
// cast-iron objects of a manager.

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Program/EngineMeasureProgramObjectCastiron.h"
#include "tests/Engine/EngineSettingsTestSupport.h"
#include "tests/Support/CurrentCalibration.h"
#include "tests/Support/GraphitePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace KyTest {

// The current calibration at u micrometres per pixel, or none.
inline void UseCalibration(double u)
{
    UseTemporaryAppData();
    ASSERT_TRUE(UseCurrentCalibration(u));
}

inline void UseNoCalibration()
{
    UseTemporaryAppData();
    ASSERT_TRUE(UseNoCurrentCalibration());
}

using GraphitePicture::Picture;
using GraphitePicture::PixelPoint;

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
