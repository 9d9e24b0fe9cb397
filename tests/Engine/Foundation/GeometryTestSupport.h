/*
 * Builds point arrays from literal lists and compares points or whole arrays within a tolerance.
 * The array comparison checks the counts first, then passes each pair to the point comparison and
 * stops at the first mismatch, putting its index in front of the message. Everything is inline, so
 * several test sources can include the header.
 */
#pragma once
// Helpers of the geometry tests: point arrays from lists and point checks.

#include "Engine/Foundation/KyPoint3DArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace GeometryTest {

inline CKyPoint3DArray Points(std::initializer_list<CKyPoint3D> points)
{
    CKyPoint3DArray array;
    for (const auto& point : points)
        array.Add(point);
    return array;
}

inline testing::AssertionResult Near(const CKyPoint3D& actual, const CKyPoint3D& expected, double tolerance = 1e-9)
{
    // The tolerance is absolute, inclusive and applied to each axis separately. A NaN coordinate
    // fails, since comparisons with it are false.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                       << ") is not (" << expected.x << ", " << expected.y << ", " << expected.z
                                       << ")";
}

inline testing::AssertionResult Near(const CKyPoint3DArray& actual, std::initializer_list<CKyPoint3D> expected,
                                     double tolerance = 1e-9)
{
    // Must come first, because the loop indexes actual by the expected length.
    if (actual.GetCount() != static_cast<int>(expected.size()))
        return testing::AssertionFailure() << actual.GetCount() << " points, not " << expected.size();
    int i = 0;
    for (const auto& point : expected) {
        const auto result = Near(actual[i], point, tolerance);
        if (!result)
            return testing::AssertionFailure() << "point " << i << ": " << result.message();
        ++i;
    }
    return testing::AssertionSuccess();
}

} // namespace GeometryTest
