/*
 * Breaks a result text into lines when it is constructed, keeps the widest width and summed
 * height, and later draws that finished layout at a point, with the painter's state restored
 * afterwards.
 */
#include "Engine/Measure/ResultTextLayout.h"

#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <limits>

namespace {

QString WithLineSeparators(const std::wstring& text)
{
    QString laid = QString::fromStdWString(text);
    // The pair goes first: replacing a lone "\n" earlier would leave a stray "\r" at the end of
    // the line.
    laid.replace(QStringLiteral("\r\n"), QChar(QChar::LineSeparator));
    laid.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    return laid;
}

} // namespace

ResultTextLayout::ResultTextLayout(const std::wstring& text, const QFont& font, const QSizeF& limit)
    : m_layout(WithLineSeparators(text), font)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    m_layout.setTextOption(option);
    // A target without width wraps nothing.
    const double lineWidth = limit.width() > 0.0 ? limit.width() : std::numeric_limits<double>::max() / 4;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0.0, m_height));
        m_height += line.height();
        m_width = std::max(m_width, line.naturalTextWidth());
    }
    m_layout.endLayout();
}

void ResultTextLayout::Draw(QPainter& painter, const QPointF& topLeft, const QColor& colour) const
{
    painter.save();
    painter.setPen(colour);
    m_layout.draw(&painter, topLeft);
    painter.restore();
}
