/*
 * Collects the background runs of the whole mask, marks the sets that reach the border, and only
 * then overwrites the rows from the stored runs, so writing in place cannot disturb the search.
 */
#include "Engine/ImageProcess/HoleFiller.h"

#include <cstring>

namespace {

constexpr uint8_t kBackground = 0;
constexpr uint8_t kForeground = 255;

} // namespace

void HoleFiller::Fill(uint8_t* mask, int width, int height)
{
    if (mask == nullptr || width <= 0 || height <= 0)
        return;
    m_background.Find(mask, width, height, kBackground, MaskRuns::Pixels::EqualTo,
                      MaskRuns::Joining::FourNeighbours);
    const std::vector<MaskRuns::Run>& runs = m_background.Runs();
    m_reachesBorder.assign(runs.size(), 0);
    // One run at the border keeps its whole set, so the mark goes to the set's root.
    for (std::size_t run = 0; run < runs.size(); ++run)
        if (m_background.TouchesBorder(runs[run]))
            m_reachesBorder[static_cast<std::size_t>(m_background.Root(static_cast<int>(run)))] = 1;

    // Everything between the background that stays becomes foreground.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        int x = 0;
        for (int run = m_background.RowStart(y); run < m_background.RowStart(y + 1); ++run) {
            const MaskRuns::Run& r = runs[static_cast<std::size_t>(run)];
            const bool stays = m_reachesBorder[static_cast<std::size_t>(m_background.Root(run))] != 0;
            // With x = 2 and a run 5..7, a staying run gets 2..4 filled, an enclosed one 2..7;
            // both go on at 8.
            const int foregroundEnd = stays ? r.first : r.last + 1;
            std::memset(row + x, kForeground, static_cast<std::size_t>(foregroundEnd - x));
            x = r.last + 1;
        }
        std::memset(row + x, kForeground, static_cast<std::size_t>(width - x));
    }
}
