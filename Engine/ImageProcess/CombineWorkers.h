#pragma once
// CombineWorkers: how the multi-focus combiner spreads one step over threads.
// A step's rows are interleaved: worker t of n takes rows t, t + n, t + 2n, ...
// so that the result never depends on n. Workers are plain threads that each
// get their share as arguments; they write only their own rows (or lane) of
// buffers the caller holds, so they take no locks, and the caller waits until
// every share is done before it touches the buffers again.

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>
#include <functional>
#include <thread>

namespace CombineWorkers {

// Below these a step runs on the calling thread: starting threads would cost
// more than the work.
constexpr int64_t kLeastColumns = 1024;
constexpr int64_t kLeastWordsPerWorker = 32768;

// The share of one worker: its first row and the distance between its rows.
using Work = std::function<void(int start, int step)>;

// Starts a thread that runs task; false when the system refuses a thread.
using Starter = bool (*)(std::thread& thread, std::function<void()> task);

// The worker count of a step over a width x height buffer: the thread count
// (0 counts as 1), or 1 when width x height / n < 32768, width < 1024 or
// height < n.
ENGINE_API unsigned Count(unsigned threads, int64_t width, int64_t height);

// Runs work(t, workers) for t = 0 .. workers - 1 and returns when all of them
// have ended; with one worker (or none) work(0, 1) runs on the calling thread.
// The calling thread does share 0 itself, and any share whose thread the
// system refuses, so every share is done whatever happens. Every started
// thread is joined before Run returns, also when the caller's share throws.
ENGINE_API void Run(unsigned workers, const Work& work, Starter start = nullptr);

} // namespace CombineWorkers
