/*
 * Checks two clustering classes that share the same calls but behave differently. DoClustering
 * sorts the caller's values in place; in CEngineClusteringKMean it also replaces the stored
 * boundaries between clusters, while in CEngineClusteringEM it sorts and does nothing else that
 * shows here. The static k_means beneath works on pointers to points, fills centroids that the
 * caller provides and returns an array of labels that the caller has to free.
 */
#include "Engine/Foundation/EngineClusteringEM.h"
#include "Engine/Foundation/EngineClusteringKMean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

TEST(EngineClusteringTest, KMeanBoundaries)
{
    struct Case
    {
        int k;
        std::vector<double> values, sorted, boundaries;
    };
    // A boundary is the smallest value of each cluster after the first: 1, 2 and 5, 8, 9 give 5.
    // So k clusters have at most k - 1 boundaries, and there are none when all values are equal or
    // when there are fewer values than clusters.
    const Case cases[] = {
        {2, {5, 1, 9, 2, 8}, {1, 2, 5, 8, 9}, {5}},
        {3, {1, 2, 3, 10, 11, 12, 20, 21, 22}, {1, 2, 3, 10, 11, 12, 20, 21, 22}, {10, 20}},
        {2, {-10, -9, 5, 6}, {-10, -9, 5, 6}, {5}},
        {1, {3, 1, 2}, {1, 2, 3}, {}},
        {2, {1, 1, 1, 1}, {1, 1, 1, 1}, {}},
        {3, {6, 5}, {5, 6}, {}},
        {2, {7}, {7}, {}},
    };
    for (const auto& c : cases) {
        CEngineClusteringKMean clustering;
        // DoClustering sorts its argument, so it gets a copy and the table stays as written for
        // the failure message.
        std::vector<double> values = c.values;
        EXPECT_EQ(clustering.DoClustering(c.k, values), 1);
        EXPECT_EQ(values, c.sorted);
        EXPECT_EQ(clustering.GetClusterDeviceValueArray(), c.boundaries) << testing::PrintToString(c.values);
    }
}

TEST(EngineClusteringTest, SecondClusteringReplacesTheBoundaries)
{
    CEngineClusteringKMean clustering;
    std::vector<double> first{1, 2, 3, 10, 11, 12, 20, 21, 22};
    clustering.DoClustering(3, first);
    // The first run left two boundaries, 10 and 20. If the second run appended, the array would
    // hold three values instead of just 5.
    std::vector<double> second{-10, -9, 5, 6};
    clustering.DoClustering(2, second);
    EXPECT_EQ(clustering.GetClusterDeviceValueArray(), (std::vector<double>{5}));
}

TEST(EngineClusteringTest, NothingToClusterFails)
{
    CEngineClusteringKMean clustering;
    // The getter hands out the array itself, so the test can plant a stale value. Even a call that
    // fails on empty input has to clear it.
    clustering.GetClusterDeviceValueArray().push_back(42);
    std::vector<double> none;
    EXPECT_EQ(clustering.DoClustering(2, none), 0);
    EXPECT_TRUE(clustering.GetClusterDeviceValueArray().empty());
    std::vector<double> values{3, 1, 2};
    // With k = 0 the call fails, but the values have been sorted all the same. A return value of 0
    // therefore does not mean that the input is unchanged.
    EXPECT_EQ(clustering.DoClustering(0, values), 0);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(clustering.DoClustering(-3, values), 0);
}

TEST(EngineClusteringTest, KMeansReturnsLabelsAndCentroids)
{
    std::vector<double> values{1, 2, 5, 8, 9};
    std::vector<double*> points;
    for (double& v : values)
        points.push_back(&v);
    double first[1] = {-1};
    double second[1] = {-1};
    double* centroids[] = {first, second};
    // The arguments after the points are the number of points, of dimensions and of clusters, then
    // the tolerance and the output for the centroids. The centroids are the means (1 + 2) / 2 =
    // 1.5 and (5 + 8 + 9) / 3 = 22/3.
    int* labels = CEngineClusteringKMean::k_means(points.data(), 5, 1, 2, 1e-4, centroids);
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(std::vector<int>(labels, labels + 5), (std::vector<int>{0, 0, 1, 1, 1}));
    // The labels are released with std::free, not delete[], and before the pointer is used again
    // for the next call.
    std::free(labels);
    EXPECT_DOUBLE_EQ(first[0], 1.5);
    EXPECT_DOUBLE_EQ(second[0], 22.0 / 3);

    // All points at one place: cluster 1 stays empty and its centroid is 0.
    std::vector<double> same{1, 1, 1, 1};
    std::vector<double*> samePoints;
    for (double& v : same)
        samePoints.push_back(&v);
    labels = CEngineClusteringKMean::k_means(samePoints.data(), 4, 1, 2, 1e-4, centroids);
    EXPECT_EQ(std::vector<int>(labels, labels + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(second[0], 0);
    std::free(labels);
}

TEST(EngineClusteringTest, KMeansInTwoDimensions)
{
    const double raw[][2] = {{0, 0}, {10, 10}, {0, 1}, {11, 10}, {1, 0}, {10, 11}};
    std::vector<double*> points;
    // Owns the coordinates and must outlive points, which holds only pointers into it.
    std::vector<std::vector<double>> storage;
    for (const auto& p : raw)
        storage.push_back({p[0], p[1]});
    for (auto& p : storage)
        points.push_back(p.data());
    double a[2], b[2];
    double* centroids[] = {a, b};
    int* labels = CEngineClusteringKMean::k_means(points.data(), 6, 2, 2, 0.0, centroids);
    ASSERT_NE(labels, nullptr);
    // Labels follow the order of the input, which alternates between the two corners. Each
    // coordinate of a centroid is the mean of three values: (0 + 0 + 1) / 3 and (10 + 11 + 10) /
    // 3.
    EXPECT_EQ(std::vector<int>(labels, labels + 6), (std::vector<int>{0, 1, 0, 1, 0, 1}));
    std::free(labels);
    EXPECT_NEAR(a[0], 1.0 / 3, 1e-12);
    EXPECT_NEAR(a[1], 1.0 / 3, 1e-12);
    EXPECT_NEAR(b[0], 31.0 / 3, 1e-12);
    EXPECT_NEAR(b[1], 31.0 / 3, 1e-12);
}

TEST(EngineClusteringTest, KMeansEndsOnInputThatNeverSettles)
{
    // Two values that are not numbers make the error infinite in every round,
    // so that it never settles, and so does a negative tolerance: the rounds
    // are bounded.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values{1, 2, nan, 8, nan};
    std::vector<double*> points;
    for (double& v : values)
        points.push_back(&v);
    // The centroids may be left out by passing null. Only the return is checked, since values that
    // are not numbers have no meaningful cluster.
    int* labels = CEngineClusteringKMean::k_means(points.data(), 5, 1, 2, 1e-4, nullptr);
    ASSERT_NE(labels, nullptr);
    std::free(labels);
    labels = CEngineClusteringKMean::k_means(points.data(), 5, 1, 2, -1.0, nullptr);
    ASSERT_NE(labels, nullptr);
    std::free(labels);

    CEngineClusteringKMean clustering;
    EXPECT_EQ(clustering.DoClustering(2, values), 1);
    // Such values have no place in a sorted order either, so only the count is checked.
    EXPECT_EQ(values.size(), 5u);

    // No points, no clusters or no point array gives null, and there is nothing to free.
    EXPECT_EQ(CEngineClusteringKMean::k_means(points.data(), 0, 1, 2, 1e-4, nullptr), nullptr);
    EXPECT_EQ(CEngineClusteringKMean::k_means(points.data(), 5, 1, 0, 1e-4, nullptr), nullptr);
    EXPECT_EQ(CEngineClusteringKMean::k_means(nullptr, 5, 1, 2, 1e-4, nullptr), nullptr);
}

TEST(EngineClusteringTest, CompareAndSortOnly)
{
    const std::tuple<double, double, int> cases[] = {{1, 2, -1}, {2, 1, 1}, {3, 3, 0}, {-1, -2, 1}};
    for (const auto& [a, b, expected] : cases) {
        EXPECT_EQ(CEngineClusteringKMean::DoubleCompare(&a, &b), expected);
        EXPECT_EQ(CEngineClusteringEM::DoubleCompare(&a, &b), expected);
    }
    CEngineClusteringEM em;
    // Unlike the k-means class, this one leaves the boundaries alone: the 7 is still there after a
    // successful call, and nothing is added for k = 2.
    em.GetClusterDeviceValueArray().push_back(7);
    std::vector<double> values{3, 1, 2};
    EXPECT_EQ(em.DoClustering(2, values), 1);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(em.GetClusterDeviceValueArray(), (std::vector<double>{7}));
    // A new object starts out empty while em still holds its 7, so the array is not shared between
    // objects.
    CEngineClusteringEM fresh;
    EXPECT_TRUE(fresh.GetClusterDeviceValueArray().empty());
}
