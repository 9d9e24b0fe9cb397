/*
 * Keeps a picture's scroll offset and its two scroll bars in step, in both directions.
 * UpdateScrollSizes goes from content size and stored offset to bar ranges and positions;
 * OffsetsFromScrollBars goes back from bar positions to the offset. ContentLength turns a pixel
 * count and a zoom into a content length.
 */
#include "Engine/Draw/EngineScrollArea.h"

#include "Engine/Draw/EngineOffsetManager.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

void SetScrollBar(QScrollBar* bar, int content, int client)
{
    bar->setRange(0, std::max(0, content - client));
    bar->setPageStep(std::max(1, client));
    bar->setSingleStep(std::max(1, content / 100));
}

double ClampOffset(double offset, int content, int client)
{
    // Returning early also keeps the bounds below in order: a negative half would give clamp a low
    // bound above the high one, which is undefined.
    if (client >= content)
        return 0.0;
    const int half = (content - client) / 2;
    return std::clamp(offset, static_cast<double>(-half), static_cast<double>(half));
}

// Inverse of the placement in UpdateScrollSizes: with content 1000 and client 400 the range is
// 600, so offset 100 puts the bar at 200, and 300 - 200 gives 100 back.
double OffsetOf(const QScrollBar* bar)
{
    return (bar->maximum() - bar->minimum()) * 0.5 - bar->value();
}

} // namespace

namespace EngineScrollArea {

int ContentLength(uint32_t pixels, double zoom)
{
    const double length = std::trunc(pixels * zoom);
    // The cap is tested on the double, since converting a value beyond int's range is undefined.
    return length >= INT_MAX / 2 ? INT_MAX / 2 : std::max(0, static_cast<int>(length));
}

void UpdateScrollSizes(QAbstractScrollArea& area, CEngineOffsetManager& offsets, int contentWidth, int contentHeight)
{
    QScrollBar* horizontal = area.horizontalScrollBar();
    QScrollBar* vertical = area.verticalScrollBar();
    QWidget* viewport = area.viewport();
    // A bar that appears or goes changes the client size; settle it.
    for (int pass = 0; pass < 3; ++pass) {
        const QSize client = viewport->size();
        SetScrollBar(horizontal, contentWidth, client.width());
        SetScrollBar(vertical, contentHeight, client.height());
        if (viewport->size() == client)
            break;
    }
    const int clientWidth = viewport->width();
    const int clientHeight = viewport->height();
    const double offsetX = ClampOffset(offsets.GetScrollOffsetX(), contentWidth, clientWidth);
    const double offsetY = ClampOffset(offsets.GetScrollOffsetY(), contentHeight, clientHeight);
    // Stored before the bars move, so code that runs on their value changes already reads the
    // clamped offsets.
    offsets.SetScrollOffsetX(offsetX);
    offsets.SetScrollOffsetY(offsetY);
    if (clientHeight < contentHeight)
        vertical->setValue(static_cast<int>((vertical->maximum() - vertical->minimum()) / 2 - offsetY));
    if (clientWidth < contentWidth)
        horizontal->setValue(static_cast<int>((horizontal->maximum() - horizontal->minimum()) / 2 - offsetX));
}

void OffsetsFromScrollBars(const QAbstractScrollArea& area, CEngineOffsetManager& offsets, int dx, int dy)
{
    if (dx != 0)
        offsets.SetScrollOffsetX(OffsetOf(area.horizontalScrollBar()));
    if (dy != 0)
        offsets.SetScrollOffsetY(OffsetOf(area.verticalScrollBar()));
}

} // namespace EngineScrollArea
