/*
 * Holds a cell's value and colours and copies them into the tree item of its row. Each setter
 * stores its value and then calls Show, which writes text and both brushes to the cell's column.
 * GridRow sets the row and column that Show needs.
 */
#include "Engine/Controls/GridItem.h"

#include "Engine/Controls/GridRow.h"
#include "Engine/Foundation/KyDrawTypes.h"

#include <QBrush>
#include <QString>

#include <charconv>

namespace {

// Significant digits of a floating-point value shown as text.
constexpr int kShownDigits = 15;

// Widening char by char is enough, as to_chars writes plain ASCII.
std::wstring Widened(const char* first, const char* last)
{
    return std::wstring(first, last);
}

QBrush BrushOf(uint32_t color)
{
    // An empty brush lets the view use its own colour.
    return color == GridItem::kDefaultColor ? QBrush() : QBrush(ColorRefToQColor(color));
}

} // namespace

GridItem::~GridItem() = default;

void GridItem::SetValue(GridValue value)
{
    m_value = std::move(value);
    Show();
}

std::wstring GridItem::FormatItem() const
{
    char buffer[64];
    if (const auto* text = std::get_if<std::wstring>(&m_value))
        return *text;
    if (const auto* integer = std::get_if<long long>(&m_value)) {
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), *integer);
        return Widened(buffer, result.ptr);
    }
    // Fifteen digits hide rounding noise: 0.1 + 0.2 shows as "0.3". The buffer holds the longest
    // result.
    if (const auto* number = std::get_if<double>(&m_value)) {
        const auto result =
            std::to_chars(buffer, buffer + sizeof(buffer), *number, std::chars_format::general, kShownDigits);
        return Widened(buffer, result.ptr);
    }
    return {};
}

void GridItem::SetBackgroundColor(uint32_t color)
{
    m_backgroundColor = color;
    Show();
}

void GridItem::SetTextColor(uint32_t color)
{
    m_textColor = color;
    Show();
}

void GridItem::Show() const
{
    // A cell outside a row just keeps its state until the row shows it.
    if (!m_row || m_column < 0)
        return;
    m_row->setText(m_column, QString::fromStdWString(FormatItem()));
    m_row->setBackground(m_column, BrushOf(m_backgroundColor));
    m_row->setForeground(m_column, BrushOf(m_textColor));
}
