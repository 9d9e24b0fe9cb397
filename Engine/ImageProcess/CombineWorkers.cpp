/*
 * Splits a step into interleaved shares, runs them on threads and the caller, and joins before
 * returning.
 */
#include "Engine/ImageProcess/CombineWorkers.h"

#include <exception>
#include <system_error>
#include <vector>

namespace CombineWorkers {

namespace {

bool StartThread(std::thread& thread, std::function<void()> task)
{
    try {
        thread = std::thread(std::move(task));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

unsigned Count(unsigned threads, int64_t width, int64_t height)
{
    const unsigned n = threads == 0 ? 1 : threads;
    // Too little work drops straight to 1, not to a smaller count: 2048 x 64 with 8 threads gives
    // 16384 words each, below 32768.
    if (width < kLeastColumns || height < static_cast<int64_t>(n) || width * height / n < kLeastWordsPerWorker)
        return 1;
    return n;
}

void Run(unsigned workers, const Work& work, Starter start)
{
    if (workers <= 1) {
        work(0, 1);
        return;
    }
    if (!start)
        start = &StartThread;
    const int step = static_cast<int>(workers);
    // Entry 0 stays empty because the caller does that share; the joinable test skips it and
    // refused ones.
    std::vector<std::thread> threads(workers);
    std::vector<int> refused;
    for (int t = 1; t < step; ++t)
        if (!start(threads[t], [&work, t, step] { work(t, step); }))
            refused.push_back(t);
    std::exception_ptr failure;
    try {
        work(0, step);
        for (const int t : refused)
            work(t, step);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure waits until here because destroying a joinable thread terminates the program, and
    // running workers still use work by reference.
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace CombineWorkers
