// The edge-marker workers of the mouse and crosshairs tools: each step comes
// from the worker with code 4; a move ends the mouse tool's worker after its
// current step, Stop ends it at once and from the worker only asks for the end,
// destruction joins it, and a new edge after the end starts a new worker. The
// end of a worker is read from the process's task list, not from time.

#include "Engine/Input/EngineInputObjectCrosshairs.h"
#include "Engine/Input/EngineInputObjectMouse.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using InputTest::HostView;
using InputTest::MakeStepFrame;
using InputTest::StepFrame;
using namespace std::chrono_literals;

constexpr auto kBound = 30s;

bool TaskAlive(pid_t task)
{
    return std::filesystem::exists("/proc/self/task/" + std::to_string(task));
}

// The tasks whose thread has ended. A task's entry in /proc can outlive the
// join by a moment, but its thread-local objects are gone before join returns.
std::mutex g_exitedMutex;
std::set<pid_t> g_exitedTasks;

struct ExitNote
{
    ~ExitNote()
    {
        std::lock_guard lock(g_exitedMutex);
        g_exitedTasks.insert(gettid());
    }
};

void NoteExitOfThisThread()
{
    thread_local ExitNote note;
    (void)note;
}

bool TaskEnded(pid_t task)
{
    std::lock_guard lock(g_exitedMutex);
    return g_exitedTasks.count(task) != 0;
}

// Polls the condition (handling queued events meanwhile) until it holds or the bound passes.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What the owner's callback sees of the worker: each step's thread, and a gate
// that holds the worker inside one chosen step until the test opens it.
class StepRecorder
{
public:
    std::function<void(int)> Callback()
    {
        return [this](int code) {
            if (code != 4)
                return;
            NoteExitOfThisThread();
            std::unique_lock lock(m_mutex);
            m_tasks.push_back(gettid());
            m_changed.notify_all();
            if (m_holdNext) {
                m_holdNext = false;
                m_held = true;
                m_changed.notify_all();
                m_changed.wait_for(lock, kBound, [this] { return !m_held; });
            }
            if (m_onStep)
                m_onStep();
        };
    }

    void HoldNextStep()
    {
        std::lock_guard lock(m_mutex);
        m_holdNext = true;
    }
    // Waits until the worker sits in the held step.
    bool WaitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [this] { return m_held; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    bool WaitSteps(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [&] { return m_tasks.size() >= count; });
    }
    std::vector<pid_t> Tasks()
    {
        std::lock_guard lock(m_mutex);
        return m_tasks;
    }
    void OnStep(std::function<void()> action)
    {
        std::lock_guard lock(m_mutex);
        m_onStep = std::move(action);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<pid_t> m_tasks;
    bool m_holdNext = false;
    bool m_held = false;
    std::function<void()> m_onStep;
};

void FeedEdge(CEngineInputObjectMouse& tool, StepFrame& frame)
{
    tool.CheckEdgeDetect(frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel, frame.Size());
}

TEST(EngineInputEdgeMarkerThreadTest, AMoveEndsTheMouseToolsWorkerAfterItsCurrentStep)
{
    HostView view;
    CEngineInputObjectMouse tool;
    StepRecorder steps;
    std::atomic<int> repaints{0};
    auto callback = steps.Callback();
    // The host repaints by a queued call: the worker never waits for the view's thread.
    tool.SetInputDataUpdateCallBack([&, callback](int code) {
        callback(code);
        if (code == 4)
            QMetaObject::invokeMethod(&view, [&] { ++repaints; view.update(); }, Qt::QueuedConnection);
    });
    view.input.SelectInputObject(&tool);
    view.MoveTo(32, 20);
    StepFrame frame = MakeStepFrame(200, 150, 24, 32);
    steps.HoldNextStep();
    FeedEdge(tool, frame);
    ASSERT_TRUE(steps.WaitHeld());
    const pid_t worker = steps.Tasks().at(0);
    EXPECT_NE(worker, gettid()) << "steps come from the worker";
    // The move clears the edge while the worker is inside its step.
    view.MoveTo(33, 21);
    steps.Release();
    ASSERT_TRUE(WaitUntil([&] { return !TaskAlive(worker); })) << "the worker ends by itself";
    EXPECT_EQ(steps.Tasks().size(), 1u) << "no step after the move";
    EXPECT_TRUE(WaitUntil([&] { return repaints.load() == 1; }));
}

TEST(EngineInputEdgeMarkerThreadTest, StopFromTheStepOnlyAsksForTheEnd)
{
    CEngineInputObjectMouse tool;
    StepRecorder steps;
    tool.SetInputDataUpdateCallBack(steps.Callback());
    steps.OnStep([&tool] { tool.Stop(); });
    StepFrame frame = MakeStepFrame(64, 48, 24, 32);
    CKyPoint3D p(32, 20, 0);
    tool.SavePoint(p, 0);
    FeedEdge(tool, frame);
    ASSERT_TRUE(steps.WaitSteps(1));
    const pid_t worker = steps.Tasks().at(0);
    ASSERT_TRUE(WaitUntil([&] { return !TaskAlive(worker); }));
    EXPECT_EQ(steps.Tasks().size(), 1u);
}

TEST(EngineInputEdgeMarkerThreadTest, DestroyingAToolJoinsItsRunningWorker)
{
    for (int round = 0; round < 5; ++round) {
        auto tool = std::make_unique<CEngineInputObjectMouse>();
        StepRecorder steps;
        tool->SetInputDataUpdateCallBack(steps.Callback());
        StepFrame frame = MakeStepFrame(64, 48, 24, 32);
        CKyPoint3D p(32, 20, 0);
        tool->SavePoint(p, 0);
        FeedEdge(*tool, frame);
        ASSERT_TRUE(steps.WaitSteps(2)) << "the worker keeps stepping while the edge is there";
        const std::vector<pid_t> tasks = steps.Tasks();
        EXPECT_EQ(tasks[0], tasks[1]) << "one worker";
        tool.reset();
        EXPECT_TRUE(TaskEnded(tasks[0])) << "joined before the tool went";
    }
}

TEST(EngineInputEdgeMarkerThreadTest, ANewEdgeAfterTheEndStartsANewWorker)
{
    HostView view;
    CEngineInputObjectMouse tool;
    StepRecorder steps;
    tool.SetInputDataUpdateCallBack(steps.Callback());
    view.input.SelectInputObject(&tool);
    StepFrame frame = MakeStepFrame(200, 150, 24, 32);
    std::vector<pid_t> workers;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        view.MoveTo(32, 20 + round % 2);
        const std::size_t before = steps.Tasks().size();
        steps.HoldNextStep();
        FeedEdge(tool, frame);
        // A second test while it runs starts nothing new.
        FeedEdge(tool, frame);
        ASSERT_TRUE(steps.WaitHeld());
        const pid_t worker = steps.Tasks().at(before);
        workers.push_back(worker);
        view.MoveTo(40, 20 + round % 2);
        steps.Release();
        ASSERT_TRUE(WaitUntil([&] { return !TaskAlive(worker); }));
        EXPECT_EQ(steps.Tasks().size(), before + 1);
    }
    for (std::size_t i = 1; i < workers.size(); ++i)
        EXPECT_NE(workers[i], workers[i - 1]);
}

TEST(EngineInputEdgeMarkerThreadTest, TheCrosshairsWorkerRunsUntilATestFindsNoEdgeOrStop)
{
    CEngineInputObjectCrosshairs tool;
    StepRecorder steps;
    tool.SetInputDataUpdateCallBack(steps.Callback());
    CKyPoint3D p(32, 20, 0);
    tool.SetPoint(0, p);
    StepFrame edge = MakeStepFrame(64, 48, 24, 32);
    StepFrame flat = MakeStepFrame(64, 48, 24, 0);
    steps.HoldNextStep();
    tool.CheckEdgeDetect(edge.bytes.data(), 64, 48, 24, edge.Size());
    ASSERT_TRUE(steps.WaitHeld());
    const pid_t first = steps.Tasks().at(0);
    tool.CheckEdgeDetect(flat.bytes.data(), 64, 48, 24, flat.Size());
    steps.Release();
    ASSERT_TRUE(WaitUntil([&] { return !TaskAlive(first); }));
    EXPECT_EQ(steps.Tasks().size(), 1u);

    tool.CheckEdgeDetect(edge.bytes.data(), 64, 48, 24, edge.Size());
    ASSERT_TRUE(steps.WaitSteps(3));
    const pid_t second = steps.Tasks().at(1);
    EXPECT_NE(second, first);
    tool.Stop();
    EXPECT_TRUE(TaskEnded(second)) << "joined by Stop";
    const std::size_t stopped = steps.Tasks().size();
    tool.Stop();
    tool.Run();
    // Run after Stop starts again while the edge is still there.
    ASSERT_TRUE(steps.WaitSteps(stopped + 1));
}

TEST(EngineInputEdgeMarkerThreadTest, FramesFedFromAnotherThreadMeetMovesOnTheViewsThread)
{
    HostView view;
    CEngineInputObjectMouse tool;
    std::atomic<int> steps{0};
    tool.SetInputDataUpdateCallBack([&steps](int code) {
        if (code == 4)
            ++steps;
    });
    view.input.SelectInputObject(&tool);
    std::atomic<bool> done{false};
    // The host's grab thread tests every frame while the user moves the mouse.
    std::thread grab([&] {
        StepFrame frame = MakeStepFrame(200, 150, 24, 32);
        for (int i = 0; i < 400 && !done.load(); ++i)
            FeedEdge(tool, frame);
    });
    for (int i = 0; i < 400; ++i) {
        QPoint at(100 + 30 + i % 5, 75 + 20);
        view.input.OnMouseMove(0, at);
    }
    done.store(true);
    grab.join();
    tool.Stop();
    SUCCEED() << steps.load() << " steps";
}

} // namespace
