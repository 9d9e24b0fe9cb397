#pragma once
// GridRow: one row of a grid control (GridControl): its cells by column id,
// its index among the control's rows in the order they were added, a data word
// for the caller (the object the row shows) and its selection.

#include "Engine/Controls/GridItem.h"
#include "Engine/Foundation/EngineExport.h"

#include <QTreeWidgetItem>

#include <cstdint>
#include <memory>
#include <vector>

class GridControl;

class ENGINE_API GridRow : public QTreeWidgetItem
{
public:
    // A row of that many empty cells.
    explicit GridRow(int nColumnsNum = 0);
    ~GridRow() override;

    // The row's index among the control's rows in the order they were added
    // (0 first); -1 before the row is added.
    int GetRowId() const { return m_id; }
    uintptr_t GetData() const { return m_data; }
    void SetData(uintptr_t data) { m_data = data; }

    // The cell of a column id; null outside the row.
    GridItem* GetItem(int nColumn) const;
    int GetItemCount() const { return int(m_items.size()); }
    // Appends a cell (a derived kind, for instance) as the next column.
    GridItem* AddItem(std::unique_ptr<GridItem> item);

    bool IsSelected() const { return isSelected(); }
    void Select(bool bSelect = true) { setSelected(bSelect); }
    GridControl* GetOwnerList() const;

private:
    friend class GridControl;
    void InsertItem(int nColumn);
    void RemoveItem(int nColumn);
    void ShowItems();

    std::vector<std::unique_ptr<GridItem>> m_items;
    int m_id = -1;
    uintptr_t m_data = 0;
};
