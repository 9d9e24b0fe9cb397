/*
 * Owns the cells of one row in a vector whose index is the column id, and keeps the tree item's
 * columns in step. Inserting or removing a cell shifts the later ones, so ShowItems then renumbers
 * and redraws them all.
 */
#include "Engine/Controls/GridRow.h"

#include "Engine/Controls/GridControl.h"

GridRow::GridRow(int nColumnsNum) : QTreeWidgetItem(QTreeWidgetItem::UserType)
{
    for (int i = 0; i < nColumnsNum; ++i)
        AddItem(std::make_unique<GridItem>());
}

GridRow::~GridRow() = default;

GridItem* GridRow::GetItem(int nColumn) const
{
    if (nColumn < 0 || size_t(nColumn) >= m_items.size())
        return nullptr;
    return m_items[size_t(nColumn)].get();
}

GridItem* GridRow::AddItem(std::unique_ptr<GridItem> item)
{
    if (!item)
        return nullptr;
    // Row and column must be set before Show, which otherwise does nothing.
    item->m_row = this;
    item->m_column = int(m_items.size());
    m_items.push_back(std::move(item));
    m_items.back()->Show();
    return m_items.back().get();
}

void GridRow::InsertItem(int nColumn)
{
    // A position equal to the cell count is allowed and appends.
    if (nColumn < 0 || size_t(nColumn) > m_items.size())
        return;
    auto item = std::make_unique<GridItem>();
    item->m_row = this;
    m_items.insert(m_items.begin() + nColumn, std::move(item));
    ShowItems();
}

void GridRow::RemoveItem(int nColumn)
{
    if (nColumn < 0 || size_t(nColumn) >= m_items.size())
        return;
    m_items.erase(m_items.begin() + nColumn);
    // The former last column shows nothing any more.
    const int last = int(m_items.size());
    // Removing cell 1 of four redraws columns 0 to 2, so column 3 would keep its old text and
    // colours.
    setData(last, Qt::DisplayRole, QVariant());
    setData(last, Qt::BackgroundRole, QVariant());
    setData(last, Qt::ForegroundRole, QVariant());
    ShowItems();
}

void GridRow::ShowItems()
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->m_column = int(i);
        m_items[i]->Show();
    }
}

GridControl* GridRow::GetOwnerList() const
{
    // Null while the row is in no tree.
    return qobject_cast<GridControl*>(treeWidget());
}
