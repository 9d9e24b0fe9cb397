#pragma once
// GridControl: the grid of the engine's report and grid controls, a
// QTreeWidget of rows (GridRow) with cells (GridItem) addressed by column id,
// the column's index in the order the columns were made; the user may move
// and hide columns, so the display order is a list of column ids.
//
// Rows can be sorted by several columns and grouped by several columns (group
// rows, holding the rows of one value, head each group). The order comes from
// CompareItems, which derived controls override; rows that compare equal keep
// the order they were added in. The control keeps two lists of its rows: all
// rows in the order they were added, and the rows in the order shown while it
// is sorted or grouped (group rows are not in either). Clicking a column's
// header sorts by that column, and again in the other direction.

#include "Engine/Controls/GridRow.h"
#include "Engine/Foundation/EngineExport.h"

#include <QTreeWidget>

#include <list>
#include <memory>
#include <string>
#include <vector>

class ENGINE_API GridControl : public QTreeWidget
{
    Q_OBJECT

public:
    explicit GridControl(QWidget* parent = nullptr);
    ~GridControl() override;

    // --- columns -------------------------------------------------------------
    // Inserts a column at nPos (appends for a position beyond the last); the
    // ids from nPos on move up by one, and every row gets an empty cell there.
    // The new column's id.
    int InsertColumn(int nPos, const std::wstring& title, int nWidth);
    // 0 for an id outside the columns.
    int DeleteColumn(int nColumn);
    void DeleteAllColumns();
    int GetColumnCount() const { return int(m_columnTitles.size()); }
    // Empty for an id outside the columns.
    std::wstring GetColumnName(int nColumn) const;
    void SetColumnName(int nColumn, const std::wstring& title);
    int GetColumnWidth(int nColumn) const;
    void SetColumnWidth(int nColumn, int nWidth);
    void SetColumnVisible(int nColumn, bool bShow = true);
    bool GetColumnVisible(int nColumn) const;
    // Writes the ids of the shown columns in display order, at most iCount
    // (all of them for a null array), and returns how many there are.
    int GetColumnOrderArray(int* piArray, int iCount) const;
    // Shows these columns in this order, the others after them, hidden; false
    // for an unknown or repeated id.
    bool SetColumnOrderArray(int iCount, const int* piArray);

    // --- rows ----------------------------------------------------------------
    // A new row with one empty cell per column (nColumns, or the control's
    // columns for -1); it is the caller's until AddRow.
    std::unique_ptr<GridRow> CreateRow(int nColumns = -1) const;
    // Adds the row after the others and keeps it; null for a null row. With
    // bRecalcLayout a sorted or grouped control puts it in its place at once,
    // otherwise at the next AdjustLayout.
    GridRow* AddRow(std::unique_ptr<GridRow> row, int bRecalcLayout = 1);
    // Removes and deletes the row of that id; the later ids move down by one.
    // 0 for an id outside the rows.
    int RemoveRow(int nPos, int bRedraw = 1);
    void RemoveAll();
    int GetRowCount() const { return int(m_rows.size()); }
    // The row of an id; null outside the rows.
    GridRow* GetRow(int nPos) const;
    // The current row; null when there is none.
    GridRow* GetCurSel() const;
    void SetCurSel(GridRow* row);

    // --- sorting and grouping -------------------------------------------------
    // Sorts by the column (replacing the sort columns, or after them with bAdd).
    void SetSortColumn(int nColumn, bool bAscending = true, bool bAdd = false);
    void RemoveSortColumn(int nColumn);
    void RemoveAllSortColumns();
    int GetSortColumnCount() const { return int(m_sortColumns.size()); }
    // The sort columns' ids, and their directions, in their order of precedence.
    std::vector<int> GetSortColumns() const;
    bool IsSortAscending(int nColumn) const;
    // Groups by the column, as group level nPos (appended beyond the last).
    void InsertGroupColumn(int nPos, int nColumn);
    void RemoveGroupColumn(int nPos);
    void RemoveAllGroupColumns();
    int GetGroupColumnCount() const { return int(m_groupColumns.size()); }
    // Puts the rows in the order that sorting and grouping give.
    void AdjustLayout();

    // The sort comparison of two cells: -1, 0 or 1. Here a missing or empty cell
    // comes first, numbers before text, numbers by value and text by character.
    virtual int CompareItems(const GridItem* pItem1, const GridItem* pItem2) const;

protected:
    // All rows in the order they were added.
    std::list<GridRow*> m_rows;
    // The rows in the order shown while the control is sorted or grouped.
    std::list<GridRow*> m_displayRows;

private:
    struct SortColumn
    {
        int column;
        bool ascending;
    };

    void OnHeaderClicked(int logicalIndex);
    // -1, 0 or 1 for the two rows by the group columns (their text breaking
    // ties, so one group holds one text) and then the sort columns.
    int CompareRows(const GridRow* first, const GridRow* second) const;
    void Renumber();
    void DetachAll();
    void ShowSortIndicator();
    void ShowColumns();

    std::vector<std::wstring> m_columnTitles;
    std::vector<SortColumn> m_sortColumns;
    std::vector<int> m_groupColumns;
    // Rows were added out of order since the last layout.
    bool m_layoutPending = false;
};
