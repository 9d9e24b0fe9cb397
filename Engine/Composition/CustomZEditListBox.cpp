/*
 * Follows one in-place edit at a time in m_editing and m_editingNew and turns its end into a
 * callback. An edit starts in OnNewItem, in EditItem or by the view's own triggers;
 * Delegate::createEditor then notes the item, and the delegate's closeEditor signal leads to
 * OnEditEnded, which drops the item or reports it. OnNewItem has to fill both fields before it
 * calls editItem, since createEditor marks an item it does not find in m_editing as an existing
 * one.
 */
#include "Engine/Composition/CustomZEditListBox.h"

#include "Engine/Foundation/EngineResourceManager.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

// Tells the list which item an editor opens on.
class CCustomZEditListBox::Delegate : public QStyledItemDelegate
{
public:
    Delegate(CCustomZEditListBox& owner) : QStyledItemDelegate(owner.m_list), m_owner(owner) {}

    // Runs however the edit was started, so double click and F2 need no handler of their own. An
    // item that OnNewItem has already put into m_editing keeps its new mark.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QListWidgetItem* item = m_owner.m_list->item(index.row());
        if (item != m_owner.m_editing) {
            m_owner.m_editing = item;
            m_owner.m_editingNew = false;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    CCustomZEditListBox& m_owner;
};

CCustomZEditListBox::CCustomZEditListBox(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    m_newButton = new QToolButton(this);
    m_newButton->setText(QStringLiteral("+"));
    m_newButton->setToolTip(QString::fromStdWString(EngineResourceManager()->GetResourceText(L"dlg8158.8096.new")));
    m_deleteButton = new QToolButton(this);
    m_deleteButton->setText(QStringLiteral("-"));
    m_deleteButton->setToolTip(QString::fromStdWString(EngineResourceManager()->GetResourceText(L"dlg8158.8096.delete")));
    for (QToolButton* button : {m_newButton, m_deleteButton}) {
        button->setAutoRaise(true);
        // Clicking a button thus takes no focus from an open editor, so Delete can meet an item
        // still under edit; RemoveItem allows for that.
        button->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(button);
    }
    layout->addLayout(bar);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_list->setItemDelegate(new Delegate(*this));
    layout->addWidget(m_list);
    SetStandardButtons(false);

    connect(m_newButton, &QToolButton::clicked, this, [this] { OnNewItem(); });
    connect(m_deleteButton, &QToolButton::clicked, this, [this] { OnDeleteItem(); });
    // After the view's own handling, which lets the editor go.
    connect(m_list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                OnEditEnded(hint != QAbstractItemDelegate::RevertModelCache);
            });
}

CCustomZEditListBox::~CCustomZEditListBox() = default;

void CCustomZEditListBox::SetStandardButtons(bool shown)
{
    m_newButton->setVisible(shown);
    m_deleteButton->setVisible(shown);
}

int CCustomZEditListBox::GetCount() const
{
    return m_list->count();
}

std::wstring CCustomZEditListBox::GetItemText(int index) const
{
    const QListWidgetItem* item = m_list->item(index);
    return item != nullptr ? item->text().toStdWString() : std::wstring();
}

void CCustomZEditListBox::SetItemText(int index, const std::wstring& text)
{
    if (QListWidgetItem* item = m_list->item(index))
        item->setText(QString::fromStdWString(text));
}

int CCustomZEditListBox::AddItem(const std::wstring& text)
{
    auto* item = new QListWidgetItem(QString::fromStdWString(text), m_list);
    // List items are not editable by default; without this flag neither editItem nor the edit
    // triggers open an editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return m_list->row(item);
}

void CCustomZEditListBox::RemoveItem(int index)
{
    QListWidgetItem* item = m_list->item(index);
    if (item == nullptr)
        return;
    // Forgotten before the delete, so that an OnEditEnded still to come finds null and does not
    // touch the freed item.
    if (item == m_editing)
        m_editing = nullptr;
    delete item;
}

void CCustomZEditListBox::ClearSelection()
{
    m_list->clearSelection();
    // Clearing the selection alone would leave the current row, which GetSelItem and OnDeleteItem
    // go by. Without a current item it is -1, and RemoveItem ignores that.
    m_list->setCurrentItem(nullptr, QItemSelectionModel::Clear);
}

int CCustomZEditListBox::GetSelItem() const
{
    return m_list->currentRow();
}

void CCustomZEditListBox::OnNewItem()
{
    QListWidgetItem* item = m_list->item(AddItem(std::wstring()));
    m_list->setCurrentItem(item);
    m_editing = item;
    m_editingNew = true;
    m_list->editItem(item);
}

void CCustomZEditListBox::OnDeleteItem()
{
    RemoveItem(m_list->currentRow());
}

void CCustomZEditListBox::EditItem(int index)
{
    if (QListWidgetItem* item = m_list->item(index)) {
        m_list->setCurrentItem(item);
        m_list->editItem(item);
    }
}

void CCustomZEditListBox::OnEditEnded(bool committed)
{
    // Copied and cleared first: the callback below may start another edit, whose state must not be
    // wiped afterwards.
    QListWidgetItem* item = m_editing;
    const bool added = m_editingNew;
    m_editing = nullptr;
    m_editingNew = false;
    if (item == nullptr)
        return;
    // New, "5" and Enter report kItemAdded with the item's row; New with only blanks removes the
    // item. An existing item that is emptied stays and is reported as kItemEdited.
    if (added && (!committed || item->text().trimmed().isEmpty())) {
        delete item;
        return;
    }
    if (committed && m_edited)
        m_edited(added ? kItemAdded : kItemEdited, m_list->row(item));
}
