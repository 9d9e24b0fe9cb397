#pragma once
// The scroll rule of the picture views (the viewer's live view, the
// composition views): the content is the picture at the zoom, the bars cover
// what it overhangs the client, and the offset manager keeps the picture's
// shift from the centred place (0 centred), which the bars mirror: bar
// position = half the range - offset. For the GUI thread.

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>

class CEngineOffsetManager;
class QAbstractScrollArea;

namespace EngineScrollArea {

// A content length in view pixels, truncated toward zero, kept within int.
ENGINE_API int ContentLength(uint32_t pixels, double zoom);

// Sets the bars' ranges and steps for the content (settling the client size
// that bars coming or going change), clamps the offsets to half of what the
// content overhangs the client (0 when it fits) and places the bars by them.
// The bars' own value changes come back to the area's scrollContentsBy, which
// should ignore them meanwhile.
ENGINE_API void UpdateScrollSizes(QAbstractScrollArea& area, CEngineOffsetManager& offsets, int contentWidth,
                                  int contentHeight);

// The offsets from the bars after the user scrolled by (dx, dy): only the
// axes that moved change.
ENGINE_API void OffsetsFromScrollBars(const QAbstractScrollArea& area, CEngineOffsetManager& offsets, int dx, int dy);

} // namespace EngineScrollArea
