#pragma once
// ResultTextLayout: a result text laid out as the result boxes draw it: lines
// broken at "\r\n" (and a lone "\n"), wrapped at word boundaries to the width
// of the target, left-aligned, measured with their trailing blanks, so that a
// value text ending in a blank keeps its room. Sizes are in target pixels.

#include "Engine/Foundation/EngineExport.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QTextLayout>
#include <string>

class QPainter;

class ENGINE_API ResultTextLayout
{
public:
    // limit: the target's size; lines wrap at its width.
    ResultTextLayout(const std::wstring& text, const QFont& font, const QSizeF& limit);
    ResultTextLayout(const ResultTextLayout&) = delete;
    ResultTextLayout& operator=(const ResultTextLayout&) = delete;

    // The widest line, trailing blanks included.
    double Width() const { return m_width; }
    // All lines.
    double Height() const { return m_height; }
    // The text with its first line's top-left corner at topLeft.
    void Draw(QPainter& painter, const QPointF& topLeft, const QColor& colour) const;

private:
    QTextLayout m_layout;
    double m_width = 0.0;
    double m_height = 0.0;
};
