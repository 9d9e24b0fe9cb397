#pragma once
// GridItem: one cell of a grid row (GridRow): its value (empty, text, an
// integer or a floating-point number), its background and text colours
// (0x00BBGGRR, kDefaultColor for the control's own) and the column it sits in.
// A change shows at once in the row's control.

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>
#include <string>
#include <variant>

class GridRow;

using GridValue = std::variant<std::monostate, std::wstring, long long, double>;

class ENGINE_API GridItem
{
public:
    static constexpr uint32_t kDefaultColor = 0xFFFFFFFFu;

    GridItem() = default;
    explicit GridItem(GridValue value) : m_value(std::move(value)) {}
    virtual ~GridItem();
    GridItem(const GridItem&) = delete;
    GridItem& operator=(const GridItem&) = delete;

    const GridValue& GetValue() const { return m_value; }
    void SetValue(GridValue value);
    bool IsString() const { return std::holds_alternative<std::wstring>(m_value); }
    bool IsEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    // The value as wide text: text as it stands, numbers in the C locale
    // ("-3", "12.5", up to 15 significant digits), nothing for an empty value.
    std::wstring FormatItem() const;

    uint32_t GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(uint32_t color);
    uint32_t GetTextColor() const { return m_textColor; }
    void SetTextColor(uint32_t color);

    GridRow* GetParentRow() const { return m_row; }
    int GetColumnId() const { return m_column; }

private:
    friend class GridRow;
    void Show() const;

    GridValue m_value;
    uint32_t m_backgroundColor = kDefaultColor;
    uint32_t m_textColor = kDefaultColor;
    GridRow* m_row = nullptr;
    int m_column = -1;
};
