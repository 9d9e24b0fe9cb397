#pragma once
// A console reporter that keeps each benchmark's time per iteration and, after
// the run, prints the ratio of every "<case>/Ours" to its "<case>/Direct": our
// code beside the same work done by the library called directly. Wall-clock
// time by default; processor time for single-threaded work on a loaded machine.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace BenchSupport {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(bool processorTime = false) : m_processorTime(processorTime) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median counts, else the single run.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const double time = m_processorTime ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Iteration && !m_medians.count(run.run_name.str())) {
                m_times[run.run_name.str()] = time;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_times[run.run_name.str()] = time;
                m_medians.insert(run.run_name.str());
            }
        }
    }

    // The time kept for a run name (the median with repetitions), 0 when none.
    double Time(const std::string& name) const
    {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0.0 : found->second;
    }

    void PrintRatios() const
    {
        const std::string ours = "/Ours";
        for (const auto& [name, time] : m_times) {
            if (name.size() <= ours.size() || name.compare(name.size() - ours.size(), ours.size(), ours) != 0)
                continue;
            const std::string subject = name.substr(0, name.size() - ours.size());
            const auto direct = m_times.find(subject + "/Direct");
            if (direct != m_times.end() && direct->second > 0)
                std::printf("%-32s ours %10.2f  direct %10.2f  ours / direct = %.3f\n", subject.c_str(), time,
                            direct->second, time / direct->second);
        }
    }

    // Runs the benchmarks the command line chose and prints their ratios.
    static void RunAndPrint(bool processorTime)
    {
        RatioReporter reporter(processorTime);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios();
    }

private:
    bool m_processorTime;
    std::map<std::string, double> m_times;
    std::set<std::string> m_medians;
};

// Initialises Google Benchmark with five runs of each benchmark, interleaved
// so that both sides of a ratio meet the same load; flags on the command line
// come later and win.
inline void InitializeInterleaved(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), {repetitions.data(), interleaving.data()});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
}

} // namespace BenchSupport
