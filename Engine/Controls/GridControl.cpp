/*
 * Keeps the column titles, the sort and group columns and two lists of rows beside the
 * QTreeWidget, and rebuilds the tree from them. Changes to sorting or grouping end in
 * AdjustLayout, which sorts the rows with CompareRows, takes them out of the tree and puts them
 * back, under new group rows where needed. AddRow skips that rebuild where it can place one row by
 * itself. Column edits shift the ids in the sort list, the group list and the rows together, so
 * that an id means the same column in each. The tree owns the added rows; the lists hold plain
 * pointers.
 */
#include "Engine/Controls/GridControl.h"

#include <QFont>
#include <QHeaderView>

#include <algorithm>
#include <cmath>

namespace {

// Brings a comparison result to -1, 0 or 1: wstring::compare and overrides of CompareItems may
// return other values, and CompareRows negates the result, which would overflow for the smallest
// int.
int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Not-a-number after every number, so that the order stays strict.
int CompareNumbers(double first, double second)
{
    const bool firstNan = std::isnan(first);
    const bool secondNan = std::isnan(second);
    if (firstNan || secondNan)
        return firstNan == secondNan ? 0 : firstNan ? 1 : -1;
    return first < second ? -1 : first > second ? 1 : 0;
}

// CompareItems calls this after both cells ranked as numbers, so the final 0 is a fallback for
// empty values and text.
double NumberOf(const GridValue& value)
{
    if (const auto* integer = std::get_if<long long>(&value))
        return double(*integer);
    if (const auto* number = std::get_if<double>(&value))
        return *number;
    return 0;
}

// 0 for a missing or empty cell, 1 for a number, 2 for text.
int Rank(const GridItem* item)
{
    if (!item || item->IsEmpty())
        return 0;
    return item->IsString() ? 2 : 1;
}

std::wstring TextOf(const GridItem* item)
{
    return item ? item->FormatItem() : std::wstring();
}

// Takes the rows out of the tree below an item and deletes the group rows.
void ReleaseGroups(QTreeWidgetItem* item)
{
    // Rows stay alive, as m_rows still points to them and AdjustLayout adds them again.
    if (dynamic_cast<GridRow*>(item))
        return;
    // The children must be taken out first, because deleting a QTreeWidgetItem deletes the
    // children it still has, rows included.
    for (QTreeWidgetItem* child : item->takeChildren())
        ReleaseGroups(child);
    delete item;
}

} // namespace

GridControl::GridControl(QWidget* parent) : QTreeWidget(parent)
{
    // A new QTreeWidget has one column, while m_columnTitles starts empty; the two counts must
    // agree.
    setColumnCount(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own sorting would reorder the items behind the two row lists. With it off, the header
    // must be made clickable explicitly, or sectionClicked is not emitted.
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, &GridControl::OnHeaderClicked);
}

GridControl::~GridControl() = default;

// --- columns -----------------------------------------------------------------

void GridControl::ShowColumns()
{
    QStringList titles;
    for (const std::wstring& title : m_columnTitles)
        titles << QString::fromStdWString(title);
    setColumnCount(int(titles.size()));
    setHeaderLabels(titles);
}

int GridControl::InsertColumn(int nPos, const std::wstring& title, int nWidth)
{
    const int count = GetColumnCount();
    // A negative position becomes 0, one beyond the last becomes an append.
    const int position = std::clamp(nPos, 0, count);
    std::vector<int> widths;
    std::vector<bool> hidden;
    for (int i = 0; i < count; ++i) {
        widths.push_back(columnWidth(i));
        hidden.push_back(isColumnHidden(i));
    }
    widths.insert(widths.begin() + position, nWidth);
    hidden.insert(hidden.begin() + position, false);
    m_columnTitles.insert(m_columnTitles.begin() + position, title);
    // Inserting at 1 turns a sort column 1 into 2 and leaves 0 alone, so sorting and grouping stay
    // on the same data. The order of the rows does not change, so no layout is needed.
    for (SortColumn& sort : m_sortColumns)
        sort.column += sort.column >= position ? 1 : 0;
    for (int& group : m_groupColumns)
        group += group >= position ? 1 : 0;
    ShowColumns();
    for (int i = 0; i <= count; ++i) {
        setColumnWidth(i, widths[size_t(i)]);
        setColumnHidden(i, hidden[size_t(i)]);
    }
    // An append leaves the order the user dragged the columns into; an insertion before the end
    // resets it to id order.
    if (position < count) {
        // Ids moved: the display follows the ids again.
        for (int i = 0; i <= count; ++i)
            header()->moveSection(header()->visualIndex(i), i);
    }
    for (GridRow* row : m_rows)
        row->InsertItem(position);
    return position;
}

int GridControl::DeleteColumn(int nColumn)
{
    const int count = GetColumnCount();
    if (nColumn < 0 || nColumn >= count)
        return 0;
    std::vector<int> widths;
    std::vector<bool> hidden;
    for (int i = 0; i < count; ++i) {
        widths.push_back(columnWidth(i));
        hidden.push_back(isColumnHidden(i));
    }
    widths.erase(widths.begin() + nColumn);
    hidden.erase(hidden.begin() + nColumn);
    m_columnTitles.erase(m_columnTitles.begin() + nColumn);
    // Entries for the deleted column must go before the others shift. Deleting 2 with sort columns
    // 2 and 3 drops the 2, then turns the 3 into 2; shifting first would make the two look alike.
    std::erase_if(m_sortColumns, [nColumn](const SortColumn& sort) { return sort.column == nColumn; });
    std::erase(m_groupColumns, nColumn);
    for (SortColumn& sort : m_sortColumns)
        sort.column -= sort.column > nColumn ? 1 : 0;
    for (int& group : m_groupColumns)
        group -= group > nColumn ? 1 : 0;
    for (GridRow* row : m_rows)
        row->RemoveItem(nColumn);
    ShowColumns();
    // The count was taken before the title was erased, so count - 1 columns remain. Going upwards,
    // each section moves to its own id's place without disturbing those already placed; an order
    // the user dragged is lost.
    for (int i = 0; i < count - 1; ++i) {
        setColumnWidth(i, widths[size_t(i)]);
        setColumnHidden(i, hidden[size_t(i)]);
        header()->moveSection(header()->visualIndex(i), i);
    }
    // The deleted column may have been a sort or group column, so the rows may need another order
    // or other group rows.
    AdjustLayout();
    return 1;
}

void GridControl::DeleteAllColumns()
{
    // Going from the last column down means that no remaining id has to shift.
    while (GetColumnCount() > 0)
        DeleteColumn(GetColumnCount() - 1);
}

std::wstring GridControl::GetColumnName(int nColumn) const
{
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return {};
    return m_columnTitles[size_t(nColumn)];
}

void GridControl::SetColumnName(int nColumn, const std::wstring& title)
{
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return;
    m_columnTitles[size_t(nColumn)] = title;
    headerItem()->setText(nColumn, QString::fromStdWString(title));
}

int GridControl::GetColumnWidth(int nColumn) const
{
    return nColumn >= 0 && nColumn < GetColumnCount() ? columnWidth(nColumn) : 0;
}

void GridControl::SetColumnWidth(int nColumn, int nWidth)
{
    if (nColumn >= 0 && nColumn < GetColumnCount())
        setColumnWidth(nColumn, nWidth);
}

void GridControl::SetColumnVisible(int nColumn, bool bShow)
{
    if (nColumn >= 0 && nColumn < GetColumnCount())
        setColumnHidden(nColumn, !bShow);
}

bool GridControl::GetColumnVisible(int nColumn) const
{
    return nColumn >= 0 && nColumn < GetColumnCount() && !isColumnHidden(nColumn);
}

// With display order 2, 0, 1 and column 1 hidden, a null array returns 2, and an array with room
// for one gets just the 2 and returns 1. A negative iCount writes nothing.
int GridControl::GetColumnOrderArray(int* piArray, int iCount) const
{
    std::vector<int> order;
    for (int visual = 0; visual < GetColumnCount(); ++visual) {
        const int column = header()->logicalIndex(visual);
        if (column >= 0 && !isColumnHidden(column))
            order.push_back(column);
    }
    if (!piArray)
        return int(order.size());
    const int written = std::clamp(iCount, 0, int(order.size()));
    std::copy_n(order.begin(), written, piArray);
    return written;
}

bool GridControl::SetColumnOrderArray(int iCount, const int* piArray)
{
    if (iCount < 0 || (iCount > 0 && !piArray))
        return false;
    // The whole list is checked before the header is touched, so a false return leaves the display
    // as it was. A list longer than the column count must repeat an id or hold an unknown one, so
    // it fails here too.
    std::vector<bool> listed(size_t(GetColumnCount()), false);
    for (int i = 0; i < iCount; ++i) {
        const int column = piArray[i];
        if (column < 0 || column >= GetColumnCount() || listed[size_t(column)])
            return false;
        listed[size_t(column)] = true;
    }
    // For the list 2, 0 in three columns, 2 moves to the front, 0 then already stands second, and
    // 1 ends up last and is hidden below. An empty list hides all columns.
    for (int i = 0; i < iCount; ++i) {
        header()->moveSection(header()->visualIndex(piArray[i]), i);
        setColumnHidden(piArray[i], false);
    }
    for (int column = 0; column < GetColumnCount(); ++column) {
        if (!listed[size_t(column)])
            setColumnHidden(column, true);
    }
    return true;
}

// --- rows ----------------------------------------------------------------------

std::unique_ptr<GridRow> GridControl::CreateRow(int nColumns) const
{
    return std::make_unique<GridRow>(nColumns < 0 ? GetColumnCount() : nColumns);
}

GridRow* GridControl::AddRow(std::unique_ptr<GridRow> row, int bRecalcLayout)
{
    if (!row)
        return nullptr;
    // Ownership passes to the tree once the item is inserted below. The id is the count before the
    // push, which is the row's index in m_rows.
    GridRow* added = row.release();
    added->m_id = GetRowCount();
    m_rows.push_back(added);
    // The binary search below needs m_displayRows to be in sorted order and its indexes to match
    // the top-level items. Pending rows break the first and group rows the second, so both cases
    // take the full layout.
    if (bRecalcLayout && (!m_groupColumns.empty() || m_layoutPending)) {
        AdjustLayout();
    } else if (bRecalcLayout && !m_sortColumns.empty()) {
        // After the rows it equals, as a stable sort would place it.
        const auto place = std::upper_bound(m_displayRows.begin(), m_displayRows.end(), added,
                                            [this](const GridRow* a, const GridRow* b) { return CompareRows(a, b) < 0; });
        insertTopLevelItem(int(std::distance(m_displayRows.begin(), place)), added);
        m_displayRows.insert(place, added);
    } else {
        // The row goes to the end unsorted. If sort or group columns exist, the flag makes the
        // next AddRow with bRecalcLayout lay out all rows, so many rows can be added for the cost
        // of one sort.
        m_displayRows.push_back(added);
        addTopLevelItem(added);
        m_layoutPending = !m_sortColumns.empty() || !m_groupColumns.empty();
    }
    return added;
}

int GridControl::RemoveRow(int nPos, int bRedraw)
{
    GridRow* row = GetRow(nPos);
    if (!row)
        return 0;
    // Both lists drop the pointer before the delete; the destructor of QTreeWidgetItem then takes
    // the row out of the tree.
    m_rows.remove(row);
    m_displayRows.remove(row);
    delete row;
    Renumber();
    // A group left without rows goes with the next layout.
    if (!m_groupColumns.empty() && bRedraw)
        AdjustLayout();
    return 1;
}

void GridControl::RemoveAll()
{
    // clear() deletes the rows and group rows, so the lists are emptied first to leave no dangling
    // pointers.
    m_rows.clear();
    m_displayRows.clear();
    clear();
}

GridRow* GridControl::GetRow(int nPos) const
{
    if (nPos < 0 || nPos >= GetRowCount())
        return nullptr;
    // The list has no random access, so this walks nPos nodes; a loop over all ids costs quadratic
    // time.
    return *std::next(m_rows.begin(), nPos);
}

GridRow* GridControl::GetCurSel() const
{
    // The cast gives null for a group row as well as for no current item.
    return dynamic_cast<GridRow*>(currentItem());
}

void GridControl::SetCurSel(GridRow* row)
{
    // A row that is not in this control's tree is ignored, as is null.
    if (row && row->treeWidget() == this)
        setCurrentItem(row);
}

void GridControl::Renumber()
{
    int id = 0;
    for (GridRow* row : m_rows)
        row->m_id = id++;
}

// --- sorting and grouping ---------------------------------------------------------

void GridControl::SetSortColumn(int nColumn, bool bAscending, bool bAdd)
{
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return;
    if (!bAdd)
        m_sortColumns.clear();
    // A column already in the list keeps its precedence and changes direction only, so no column
    // is listed twice.
    const auto found = std::find_if(m_sortColumns.begin(), m_sortColumns.end(),
                                    [nColumn](const SortColumn& sort) { return sort.column == nColumn; });
    if (found != m_sortColumns.end())
        found->ascending = bAscending;
    else
        m_sortColumns.push_back({nColumn, bAscending});
    AdjustLayout();
}

void GridControl::RemoveSortColumn(int nColumn)
{
    std::erase_if(m_sortColumns, [nColumn](const SortColumn& sort) { return sort.column == nColumn; });
    AdjustLayout();
}

void GridControl::RemoveAllSortColumns()
{
    m_sortColumns.clear();
    AdjustLayout();
}

std::vector<int> GridControl::GetSortColumns() const
{
    std::vector<int> columns;
    for (const SortColumn& sort : m_sortColumns)
        columns.push_back(sort.column);
    return columns;
}

bool GridControl::IsSortAscending(int nColumn) const
{
    for (const SortColumn& sort : m_sortColumns) {
        if (sort.column == nColumn)
            return sort.ascending;
    }
    // This default makes a group column without a sort entry ascend in CompareRows.
    return true;
}

void GridControl::InsertGroupColumn(int nPos, int nColumn)
{
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return;
    // The column is removed before the position is clamped, so nPos counts the levels without it.
    // With groups 0, 2, 3, inserting column 0 at 2 gives 2, 3, 0.
    std::erase(m_groupColumns, nColumn);
    const int position = std::clamp(nPos, 0, int(m_groupColumns.size()));
    m_groupColumns.insert(m_groupColumns.begin() + position, nColumn);
    AdjustLayout();
}

void GridControl::RemoveGroupColumn(int nPos)
{
    if (nPos < 0 || nPos >= GetGroupColumnCount())
        return;
    m_groupColumns.erase(m_groupColumns.begin() + nPos);
    AdjustLayout();
}

void GridControl::RemoveAllGroupColumns()
{
    m_groupColumns.clear();
    AdjustLayout();
}

void GridControl::OnHeaderClicked(int logicalIndex)
{
    // The direction flips only when this is the sole sort column. With several, a click drops the
    // others and sorts by this column ascending.
    const bool sortedByIt = m_sortColumns.size() == 1 && m_sortColumns.front().column == logicalIndex;
    SetSortColumn(logicalIndex, sortedByIt ? !m_sortColumns.front().ascending : true);
}

int GridControl::CompareItems(const GridItem* pItem1, const GridItem* pItem2) const
{
    const int rank1 = Rank(pItem1);
    const int rank2 = Rank(pItem2);
    // Different ranks settle the order without looking at the values, and equal ranks guarantee
    // below that both pointers are set and both values are of the expected kind, so std::get does
    // not throw.
    if (rank1 != rank2)
        return rank1 < rank2 ? -1 : 1;
    if (rank1 == 0)
        return 0;
    if (rank1 == 2)
        return Sign(std::get<std::wstring>(pItem1->GetValue()).compare(std::get<std::wstring>(pItem2->GetValue())));
    const auto* integer1 = std::get_if<long long>(&pItem1->GetValue());
    const auto* integer2 = std::get_if<long long>(&pItem2->GetValue());
    // Integers are compared as such, since as doubles 9007199254740992 and 9007199254740993 would
    // come out equal.
    if (integer1 && integer2)
        return *integer1 < *integer2 ? -1 : *integer1 > *integer2 ? 1 : 0;
    return CompareNumbers(NumberOf(pItem1->GetValue()), NumberOf(pItem2->GetValue()));
}

int GridControl::CompareRows(const GridRow* first, const GridRow* second) const
{
    // Group columns come first, so rows of one group stand next to each other, in the direction of
    // the sort entry for that column if there is one.
    for (int column : m_groupColumns) {
        const GridItem* item1 = first->GetItem(column);
        const GridItem* item2 = second->GetItem(column);
        int result = Sign(CompareItems(item1, item2));
        // AdjustLayout starts a new group whenever the text changes. If an override treats "a" and
        // "A" as equal, their rows could alternate and split into many groups without this
        // tie-break.
        if (result == 0)
            result = Sign(TextOf(item1).compare(TextOf(item2)));
        if (!IsSortAscending(column))
            result = -result;
        if (result != 0)
            return result;
    }
    for (const SortColumn& sort : m_sortColumns) {
        int result = Sign(CompareItems(first->GetItem(sort.column), second->GetItem(sort.column)));
        if (!sort.ascending)
            result = -result;
        if (result != 0)
            return result;
    }
    return 0;
}

// An item that is still in a tree cannot be added again, so AdjustLayout calls this before it
// inserts anything.
void GridControl::DetachAll()
{
    for (QTreeWidgetItem* item : invisibleRootItem()->takeChildren())
        ReleaseGroups(item);
}

void GridControl::AdjustLayout()
{
    m_layoutPending = false;
    // Selection and current item live in the view and are lost when the items are taken out, so
    // they are noted here and restored at the end. A current group row is not kept, as it gets
    // deleted.
    std::vector<GridRow*> selected;
    for (GridRow* row : m_rows) {
        if (row->isSelected())
            selected.push_back(row);
    }
    GridRow* current = GetCurSel();

    // Sorting starts from the order of adding, not from the order last shown, so equal rows do not
    // depend on earlier sorts, and without sort and group columns the rows return to the order of
    // adding.
    std::vector<GridRow*> order(m_rows.begin(), m_rows.end());
    if (!m_sortColumns.empty() || !m_groupColumns.empty())
        std::stable_sort(order.begin(), order.end(),
                         [this](const GridRow* a, const GridRow* b) { return CompareRows(a, b) < 0; });
    m_displayRows.assign(order.begin(), order.end());

    DetachAll();
    if (m_groupColumns.empty()) {
        QList<QTreeWidgetItem*> items(order.begin(), order.end());
        addTopLevelItems(items);
    } else {
        const size_t levels = m_groupColumns.size();
        std::vector<QTreeWidgetItem*> groups(levels, nullptr);
        std::vector<std::wstring> keys(levels);
        QFont bold = font();
        bold.setBold(true);
        // One pass is enough because the rows are sorted. For (A, x), (A, y), (B, y) the first row
        // opens A and x, the second keeps A and opens y, and the third opens B and a y of its own.
        for (GridRow* row : order) {
            for (size_t level = 0; level < levels; ++level) {
                const int column = m_groupColumns[level];
                const std::wstring key = TextOf(row->GetItem(column));
                if (groups[level] && keys[level] == key)
                    continue;
                auto* group = new QTreeWidgetItem();
                group->setText(0, QString::fromStdWString(GetColumnName(column) + L": " + key));
                group->setFont(0, bold);
                // Without the selectable flag a group row cannot join the selection.
                group->setFlags(Qt::ItemIsEnabled);
                if (level == 0)
                    addTopLevelItem(group);
                else
                    groups[level - 1]->addChild(group);
                // The view holds the spanning, so the item must already be in the tree.
                group->setFirstColumnSpanned(true);
                groups[level] = group;
                keys[level] = key;
                // Clearing the deeper levels forces new subgroups under the new group even if
                // their text is unchanged.
                for (size_t deeper = level + 1; deeper < levels; ++deeper)
                    groups[deeper] = nullptr;
            }
            groups.back()->addChild(row);
        }
        // The group rows are new and start closed, so groups the user had closed open again after
        // each layout.
        expandAll();
    }
    setRootIsDecorated(!m_groupColumns.empty());
    for (GridRow* row : selected)
        row->setSelected(true);
    // NoUpdate keeps the selection just restored; the default would replace it with the current
    // row.
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    ShowSortIndicator();
}

// The header has one indicator, so it shows the first sort column; further ones and group columns
// are not marked.
void GridControl::ShowSortIndicator()
{
    if (m_sortColumns.empty()) {
        header()->setSortIndicatorShown(false);
        return;
    }
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(m_sortColumns.front().column,
                               m_sortColumns.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}
