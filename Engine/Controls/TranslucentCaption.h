#pragma once
// TranslucentCaption: the caption of a translucent control (button, progress
// bar), a base of those controls: its font, its layout in the control's
// rectangle and its colour, and the drawing of the control's text with them. By
// default Arial 12 pt, centred both ways, opaque black.

#include "Engine/Foundation/EngineExport.h"

#include <QBrush>
#include <QFont>
#include <QTextOption>

#include <string>

class QColor;
class QPainter;
class QRectF;

class ENGINE_API TranslucentCaption
{
public:
    // Placement along a line and across lines.
    enum StringAlignment : int
    {
        StringAlignmentNear = 0,
        StringAlignmentCenter = 1,
        StringAlignmentFar = 2,
    };
    // Style bits of a font.
    enum FontStyle : int
    {
        FontStyleRegular = 0,
        FontStyleBold = 1,
        FontStyleItalic = 2,
        FontStyleBoldItalic = 3,
        FontStyleUnderline = 4,
        FontStyleStrikeout = 8,
    };
    // The unit of a font size: world, display and pixel units are device
    // pixels; a document unit is 1/300 inch.
    enum Unit : int
    {
        UnitWorld = 0,
        UnitDisplay = 1,
        UnitPixel = 2,
        UnitPoint = 3,
        UnitInch = 4,
        UnitDocument = 5,
        UnitMillimeter = 6,
    };

    TranslucentCaption();

    void SetFont(const wchar_t* family, float emSize, int style, Unit unit);
    void SetFormat(StringAlignment alignment, StringAlignment lineAlignment);
    void SetColor(const QColor& color);
    QFont* GetFont() { return &m_font; }
    QTextOption& GetFormat() { return m_format; }
    QBrush& GetBrush() { return m_brush; }

protected:
    // Draws the text laid out in the rectangle; nothing for an empty text.
    void DrawCaption(QPainter& graphics, const QRectF& rect, const std::wstring& text) const;

private:
    QFont m_font;
    QTextOption m_format;
    QBrush m_brush;
};
