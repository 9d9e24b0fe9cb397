/*
 * Checks a stopwatch that turns two counter readings and a frequency into seconds: zero before a
 * start, later stops measured from one start, and a message box showing the result. The last test
 * sets the counters directly, so its figure doesn't depend on real time.
 */
#include "Engine/Foundation/EngineTimeUtils.h"
#include "tests/Support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

TEST(EngineTimeUtilsTest, DurationBeforeTheFirstStartIsZero)
{
    const CEngineTimeUtils watch;
    EXPECT_EQ(watch.GetDuringTime(), 0.0);
}

TEST(EngineTimeUtilsTest, EndTimesMeasureFromTheSameStart)
{
    CEngineTimeUtils watch;
    watch.StartTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    watch.EndTime();
    const double first = watch.GetDuringTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    watch.EndTime();
    const double second = watch.GetDuringTime();
    // sleep_for waits at least the time asked, so only lower bounds hold; an upper one would
    // depend on the machine's load.
    EXPECT_GE(first, 0.005);
    EXPECT_GE(second, first + 0.005);
    EXPECT_EQ(watch.m_frequency, 1000000000);

    const CEngineTimeUtils copy(watch);
    EXPECT_EQ(copy.GetDuringTime(), second);
}

TEST(EngineTimeUtilsTest, ShowTimeShowsTheSecondsInAnOkBox)
{
    QCoreApplication::setApplicationName(QStringLiteral("Velkaro"));
    KyTest::ClearMessageBoxes();
    CEngineTimeUtils watch;
    // (15 - 10) / 4 is 1.25 seconds, exact in binary, so the printed decimals are predictable.
    watch.m_frequency = 4;
    watch.m_startCount = 10;
    watch.m_endCount = 15;
    watch.ShowTime();
    const auto boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"총 경과시간 : 1.250000초");
    EXPECT_EQ(boxes[0].caption, L"Velkaro");
    EXPECT_EQ(boxes[0].type, KyUi::MB_OK);
}
