#pragma once
// CompositionWorker: the worker thread of a composition dialog (reflected
// light, tile combination, focus stacking). One job at a time runs on a
// std::thread that the dialog owns and joins, never detaches. The job computes
// and never touches a widget: every step that does (disabling controls, the
// busy animation, showing the output, messages, enabling) it hands to the
// dialog's thread with Post, and the worker posts the done call last, which
// joins the thread and clears the busy flag. Close, OK, Cancel and Stop call
// WaitUntilDone, which runs a local event loop, so the posted steps still run,
// until the done call has.
//
// Threads: Start, IsBusy and WaitUntilDone are for the dialog's thread; Post
// is for the job. The job reads what the dialog owns while the dialog keeps
// the controls that change it disabled and refuses those changes while busy.
// A job waits for nothing, so every wait for it ends when its work does. The
// owner waits in its destructor, before anything the job uses goes. Posted
// calls wait in a queue under the worker's own lock; the dialog's thread is
// woken by a queued call of a slot by name, so that nothing the job made is
// handed over behind the back of the lock.

#include "Engine/Foundation/EngineExport.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class ENGINE_API CompositionWorker : public QObject
{
    Q_OBJECT

public:
    // Posted calls run on the context's thread, with the context alive.
    explicit CompositionWorker(QObject* context);
    CompositionWorker(const CompositionWorker&) = delete;
    CompositionWorker& operator=(const CompositionWorker&) = delete;
    // Waits for a job still running.
    ~CompositionWorker();

    // Starts the job on a new thread; false (nothing started) while one runs
    // or when no thread can be had. done, when given, runs on the dialog's
    // thread once the job has ended, right before the busy flag clears.
    bool Start(std::function<void()> job, std::function<void()> done = {});
    // From the job: runs the call on the context's thread, in the order posted.
    void Post(std::function<void()> call);
    bool IsBusy() const { return m_busy; }
    // Runs the events of the dialog's thread until the done call has run;
    // at once when no job runs.
    void WaitUntilDone();

private slots:
    // Runs the calls posted so far, in order.
    void RunPosted();

private:
    void Finish();

    QPointer<QObject> m_context;
    std::thread m_thread;
    std::mutex m_postedLock;
    std::deque<std::function<void()>> m_posted;
    std::function<void()> m_done;
    bool m_busy = false;
};
