#pragma once
// Pictures and an owner for the calibration-tool tests: graduation lines of a
// known pitch across a band, discs of known centre and radius, and an owner
// that records each callback code with the thread it came on and copies its
// frame into the tool on code 3, as the calibration dialogs do.

#include "Engine/Input/EngineInputCalibrationAutoBase.h"
#include "tests/Engine/ImageProcess/EdgePictures.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace CalibrationTest {

constexpr double kRadians = std::numbers::pi / 180.0;

// Lines 2 px wide at right angles to the direction (degrees), every pitch
// pixels from the point (x0, y0). The direction is worked out once: the
// sanitizer builds do not move the sine and cosine out of the rendering loops.
struct Graduations
{
    Graduations(double x0, double y0, double degrees, double pitch, double width = 2.0)
        : x0(x0), y0(y0), pitch(pitch), width(width), c(std::cos(degrees * kRadians)), s(std::sin(degrees * kRadians))
    {
    }

    double x0;
    double y0;
    double pitch;
    double width;
    double c;
    double s;

    bool operator()(double x, double y) const
    {
        const double t = (x - x0) * c + (y - y0) * s;
        const double phase = t - pitch * std::round(t / pitch);
        return std::abs(phase) <= width / 2;
    }
};

// Several discs: inside any of them.
struct Discs
{
    std::vector<EdgePictures::Disc> discs;
    bool operator()(double x, double y) const
    {
        for (const EdgePictures::Disc& d : discs)
            if (d(x, y))
                return true;
        return false;
    }
};

// Rings: inside one ring's band (outer radius, inner radius).
struct Ring
{
    double cx, cy, outer, inner;
    bool operator()(double x, double y) const
    {
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d2 <= outer * outer && d2 >= inner * inner;
    }
};

// The codes without the busy indicator's ticks (the 2s between a 3 and its 4),
// which come as often as the scheduler lets the indicator run.
inline std::vector<int> WithoutTicks(const std::vector<int>& codes)
{
    std::vector<int> kept;
    bool running = false;
    for (int code : codes) {
        if (code == 3)
            running = true;
        if (code == 4)
            running = false;
        if (!(running && code == 2))
            kept.push_back(code);
    }
    return kept;
}

// The owner's part: every code with its thread; the frame copied in on 3.
class Owner
{
public:
    explicit Owner(CEngineInputCalibrationAutoBase& tool, CKyImage* frame = nullptr) : m_frame(frame)
    {
        tool.SetInputDataUpdateCallBack([this, &tool](int code) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_codes.push_back(code);
            m_threads.push_back(std::this_thread::get_id());
            if (code == 3 && m_frame != nullptr)
                tool.CopyImage(*m_frame);
            if (code == 4)
                ++m_ends;
        });
    }

    void SetFrame(CKyImage* frame) { m_frame = frame; }
    int Ends() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ends;
    }
    std::vector<int> Codes() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_codes;
    }
    // true when every callback came on this (the GUI) thread.
    bool AllOnThisThread() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (std::thread::id id : m_threads)
            if (id != std::this_thread::get_id())
                return false;
        return true;
    }
    // Processes events until the count of ends reaches n (bounded).
    bool WaitForEnds(int n, int milliseconds = 60000) const
    {
        return QTest::qWaitFor([&] { return Ends() >= n; }, milliseconds);
    }

private:
    CKyImage* m_frame;
    mutable std::mutex m_lock;
    std::vector<int> m_codes;
    std::vector<std::thread::id> m_threads;
    int m_ends = 0;
};

} // namespace CalibrationTest
