/*
 * Shows an editable list of names and reports the user's edits to the owner widget, which keeps
 * the data behind them. Buttons, the Delete key and in-place editing all end in a message that
 * carries a row index, so the owner must apply each one to keep its own list in step. Changes made
 * by code run with m_quiet set, which stops OnItemChanged from reporting them as renames.
 */
#include "Engine/CalibrationDialogs/CalibrationLensList.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

CalibrationLensList::CalibrationLensList(QWidget* owner, const QString& caption) : QWidget(owner), m_owner(owner)
{
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Key presses go to the list widget, not to this parent, so the Delete key has to be caught by
    // a filter.
    m_list->installEventFilter(this);
    const auto button = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* made = new QToolButton(this);
        made->setObjectName(QString::fromLatin1(name));
        made->setIcon(style()->standardIcon(icon));
        made->setAutoRaise(true);
        return made;
    };
    m_delete = button("delete", QStyle::SP_TrashIcon);
    m_up = button("up", QStyle::SP_ArrowUp);
    m_down = button("down", QStyle::SP_ArrowDown);
    connect(m_delete, &QToolButton::clicked, this, [this] { RemoveSelected(); });
    connect(m_up, &QToolButton::clicked, this, [this] { MoveSelected(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { MoveSelected(1); });
    // QListWidget raises itemChanged for changes made by code as well as by the user; m_quiet
    // tells them apart.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { OnItemChanged(item); });

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new QLabel(caption, this), 1);
    header->addWidget(m_delete);
    header->addWidget(m_up);
    header->addWidget(m_down);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(m_list, 1);
}

QListWidgetItem* CalibrationLensList::NewItem(const QString& text)
{
    auto* item = new QListWidgetItem(text);
    // List items are not editable by default, and without this flag the edit triggers would do
    // nothing.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

int CalibrationLensList::GetCount() const
{
    return m_list->count();
}

QString CalibrationLensList::GetItemText(int index) const
{
    // QListWidget::item returns null for a row outside the list, which gives an empty text here.
    const QListWidgetItem* item = m_list->item(index);
    return item ? item->text() : QString();
}

void CalibrationLensList::SetItemText(int index, const QString& text)
{
    if (QListWidgetItem* item = m_list->item(index)) {
        m_quiet = true;
        item->setText(text);
        m_quiet = false;
    }
}

void CalibrationLensList::AddItem(const QString& text)
{
    m_quiet = true;
    m_list->addItem(NewItem(text));
    m_quiet = false;
}

void CalibrationLensList::RemoveAll()
{
    m_quiet = true;
    m_list->clear();
    m_quiet = false;
}

int CalibrationLensList::GetSelItem() const
{
    return m_list->currentRow();
}

void CalibrationLensList::SelectItem(int index)
{
    m_list->setCurrentRow(index);
}

void CalibrationLensList::RemoveSelected()
{
    const int index = m_list->currentRow();
    if (index < 0)
        return;
    // Sent while the item is still in the list, so the index and its text are still valid for the
    // owner.
    KyUi::SendMessage(m_owner, kRemoveMessage, uintptr_t(index), 0);
    m_quiet = true;
    // takeItem hands ownership to the caller, so the item must be deleted here.
    delete m_list->takeItem(index);
    m_quiet = false;
}

void CalibrationLensList::MoveSelected(int step)
{
    const int index = m_list->currentRow();
    const int target = index + step;
    // Nothing selected, the first row moved up or the last row moved down: no change and no
    // message.
    if (index < 0 || target < 0 || target >= m_list->count())
        return;
    m_quiet = true;
    QListWidgetItem* item = m_list->takeItem(index);
    m_list->insertItem(target, item);
    // Taking the item out moved the selection to another row; selecting the target lets repeated
    // clicks carry the same item on.
    m_list->setCurrentRow(target);
    m_quiet = false;
    // The owner gets the new index: moving row 2 up sends 1, so the item came from index + 1
    // (index - 1 for a move down).
    KyUi::SendMessage(m_owner, step < 0 ? kMoveUpMessage : kMoveDownMessage, uintptr_t(target), 0);
}

void CalibrationLensList::OnItemChanged(QListWidgetItem* item)
{
    if (m_quiet)
        return;
    KyUi::SendMessage(m_owner, kRenameMessage, uintptr_t(m_list->row(item)), 0);
}

bool CalibrationLensList::eventFilter(QObject* watched, QEvent* event)
{
    // The Delete key removes the selected lens, as the Delete button does (an
    // item being renamed has its own editor, which takes the key).
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        RemoveSelected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
