#pragma once
// MaskRuns: the runs of a byte mask's rows, the horizontal stretches of
// pixels that are (or are not) of one value, joined into connected sets: a run
// joins every run of the row above that shares a column with it (4-neighbour)
// or touches it at a corner too (8-neighbour). Each set is known by its first
// run in row-major order, which also holds the set's first pixel. The
// labeller and the hole filler work on runs, so that each reads the mask once
// and never visits the wide background pixel by pixel.
//
// The mask is width x height bytes, rows packed without padding; pixel (x, y)
// is byte x + y * width. Internal to the engine.

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>
#include <vector>

class ENGINE_API MaskRuns
{
public:
    enum class Pixels
    {
        EqualTo,
        OtherThan,
    };
    enum class Joining
    {
        FourNeighbours,
        EightNeighbours,
        // Every pixel is a run and a set of its own.
        None,
    };

    struct Run
    {
        int first;
        int last;
        int y;
        // The run this one was joined to, itself for a set's first run.
        int parent;
    };

    // Finds the runs of the pixels that are (EqualTo) or are not (OtherThan)
    // of value, row by row, and joins them. No run for a null mask or a size
    // not above 0.
    void Find(const uint8_t* mask, int width, int height, uint8_t value, Pixels pixels, Joining joining);

    // The first run of the run's set.
    int Root(int run);
    // All runs in row-major order, and the index of each row's first run;
    // RowStart(height) is the number of runs.
    const std::vector<Run>& Runs() const { return m_runs; }
    int RowStart(int y) const { return m_rowStarts[static_cast<std::size_t>(y)]; }
    // Whether the run has a pixel in the first or last row or column.
    bool TouchesBorder(const Run& run) const
    {
        return run.y == 0 || run.y == m_height - 1 || run.first == 0 || run.last == m_width - 1;
    }

private:
    void Join(int a, int b);

    std::vector<Run> m_runs;
    std::vector<int> m_rowStarts;
    int m_width = 0;
    int m_height = 0;
};
