/*
 * Keeps a font, a text layout and a colour, and paints a control's text with them. The constructor
 * sets usable defaults through the same setters callers use, and DrawCaption reads whatever is set
 * at that moment. Nothing here asks for a repaint, so a change is seen at the control's next
 * drawing.
 */
#include "Engine/Controls/TranslucentCaption.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

Qt::Alignment Horizontal(TranslucentCaption::StringAlignment alignment)
{
    switch (alignment) {
    case TranslucentCaption::StringAlignmentCenter: return Qt::AlignHCenter;
    case TranslucentCaption::StringAlignmentFar: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

Qt::Alignment Vertical(TranslucentCaption::StringAlignment alignment)
{
    switch (alignment) {
    case TranslucentCaption::StringAlignmentCenter: return Qt::AlignVCenter;
    case TranslucentCaption::StringAlignmentFar: return Qt::AlignBottom;
    default: return Qt::AlignTop;
    }
}

constexpr double kPointsPerInch = 72.0;

} // namespace

TranslucentCaption::TranslucentCaption() : m_brush(QColor(0, 0, 0, 255))
{
    SetFont(L"Arial", 12.0f, FontStyleRegular, UnitPoint);
    SetFormat(StringAlignmentCenter, StringAlignmentCenter);
}

void TranslucentCaption::SetFont(const wchar_t* family, float emSize, int style, Unit unit)
{
    QFont font(family ? QString::fromWCharArray(family) : QString());
    // A size that is not finite or not above 0 becomes 12 in the given unit, so 12 pixels with
    // UnitPixel.
    const double size = std::isfinite(emSize) && emSize > 0 ? emSize : 12.0;
    // Physical units are converted to points at 72 to the inch: 50 document units give 50 * 72 /
    // 300 = 12 pt, and 25.4 mm give 72 pt. The rest are whole pixels, at least 1 because Qt
    // refuses a pixel size of 0; 0.4 rounds to 0 and becomes 1.
    switch (unit) {
    case UnitPoint: font.setPointSizeF(size); break;
    case UnitInch: font.setPointSizeF(size * kPointsPerInch); break;
    case UnitDocument: font.setPointSizeF(size * kPointsPerInch / 300.0); break;
    case UnitMillimeter: font.setPointSizeF(size * kPointsPerInch / 25.4); break;
    default: font.setPixelSize(std::max(1, int(std::lround(size)))); break;
    }
    font.setBold((style & FontStyleBold) != 0);
    font.setItalic((style & FontStyleItalic) != 0);
    font.setUnderline((style & FontStyleUnderline) != 0);
    font.setStrikeOut((style & FontStyleStrikeout) != 0);
    m_font = font;
}

void TranslucentCaption::SetFormat(StringAlignment alignment, StringAlignment lineAlignment)
{
    m_format.setAlignment(Horizontal(alignment) | Vertical(lineAlignment));
}

void TranslucentCaption::SetColor(const QColor& color)
{
    m_brush.setColor(color);
}

void TranslucentCaption::DrawCaption(QPainter& graphics, const QRectF& rect, const std::wstring& text) const
{
    if (text.empty())
        return;
    graphics.save();
    graphics.setFont(m_font);
    // Only the brush's colour reaches the text; a pattern set through GetBrush has no effect.
    graphics.setPen(QPen(m_brush.color()));
    graphics.drawText(rect, QString::fromStdWString(text), m_format);
    graphics.restore();
}
