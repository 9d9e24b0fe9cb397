/*
 * Shows a list of image paths that the operator edits in place, reorders or fills from a file
 * dialog. The button slots all end in the same small set of index-based calls, so the list widget
 * itself is the sole store of the entries and their order. A negative index from GetSelItem means
 * that nothing is selected, and the slots use it either to do nothing or to append. One piece of
 * extra state, m_pendingNew, remembers an entry just created by the new button until its editor
 * closes.
 */
#include "Optiren/DeviceSource/Emulator/CustomEditListBox.h"

#include "Optiren/OptirenResource.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QAbstractItemDelegate>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The image types the image class reads, as the browse dialog lists them.
constexpr const char* kImagePatterns[] = {
    "BMP", "JPG", "JPEG", "JPE", "JFI", "GIF", "PNG", "TIF", "TIFF", "TGA", "PCX", "WBMP", "WBM", "WMF",
    "EMF", "JP2", "J2K", "JPC", "J2C", "PGX", "RAS", "PNM", "PGM", "PPM", "MNG", "PSD", "RAW", "NEF",
    "CRW", "DNG", "ARW", "ERF", "3FR", "DCR", "MEF", "X3F", "RAF", "MRW", "PEF", "SR2", "ORF",
};

// An id without a text in the resources gives the built-in English word, so a tooltip does not end
// up blank.
QString TextOr(const wchar_t* id, const char* fallback)
{
    const QString text = OptirenResource::Text(id);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

} // namespace

CCustomEditListBox::CCustomEditListBox(QWidget* parent) : QWidget(parent)
{
    m_caption = new QLabel(this);
    m_newButton = MakeButton(QStringLiteral("+"), TextOr(L"EditListNew", "New"), "NewButton");
    m_deleteButton = MakeButton(QStringLiteral("\u2212"), TextOr(L"EditListDelete", "Delete"), "DeleteButton");
    m_upButton = MakeButton(QStringLiteral("\u2191"), TextOr(L"EditListUp", "Move up"), "UpButton");
    m_downButton = MakeButton(QStringLiteral("\u2193"), TextOr(L"EditListDown", "Move down"), "DownButton");
    m_browseButton = MakeButton(QStringLiteral("..."), TextOr(L"EditListBrowse", "Browse"), "BrowseButton");

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("EditList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click and the edit key open the in-place editor; OnNew opens it by code.
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_caption, 1);
    for (QToolButton* button : {m_newButton, m_deleteButton, m_upButton, m_downButton, m_browseButton})
        header->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(m_list, 1);

    connect(m_newButton, &QToolButton::clicked, this, &CCustomEditListBox::OnNew);
    connect(m_deleteButton, &QToolButton::clicked, this, &CCustomEditListBox::OnDelete);
    connect(m_upButton, &QToolButton::clicked, this, &CCustomEditListBox::OnMoveUp);
    connect(m_downButton, &QToolButton::clicked, this, &CCustomEditListBox::OnMoveDown);
    connect(m_browseButton, &QToolButton::clicked, this, &CCustomEditListBox::OnBrowse);
    // Queued, so that the view has finished with the editor first.
    connect(m_list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            &CCustomEditListBox::DropEmptyNewItem, Qt::QueuedConnection);
}

// The object name is separate from the shown text and tip, so it stays the same in every language.
QToolButton* CCustomEditListBox::MakeButton(const QString& text, const QString& tip, const char* name)
{
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setToolTip(tip);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    return button;
}

void CCustomEditListBox::SetCaption(const QString& caption)
{
    m_caption->setText(caption);
}

int CCustomEditListBox::GetCount() const
{
    return m_list->count();
}

// An index outside the list gives an empty string, which OnBrowse relies on when it passes on -1
// for no selection.
QString CCustomEditListBox::GetItemText(int index) const
{
    const QListWidgetItem* item = m_list->item(index);
    return item ? item->text() : QString();
}

QStringList CCustomEditListBox::GetItems() const
{
    QStringList items;
    for (int i = 0; i < m_list->count(); ++i)
        items << m_list->item(i)->text();
    return items;
}

// List items are not editable by default, so the flag is added here; without it neither a double
// click nor OnNew could open an editor. The new entry is last, hence its index is the count less
// one.
int CCustomEditListBox::AddItem(const QString& text)
{
    auto* item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_list->addItem(item);
    return m_list->count() - 1;
}

void CCustomEditListBox::SetItemText(int index, const QString& text)
{
    if (QListWidgetItem* item = m_list->item(index))
        item->setText(text);
}

// Deleting a QListWidgetItem also takes it out of its list. The pending pointer is cleared first
// if it names this item, otherwise DropEmptyNewItem would later touch freed memory. An index
// outside the list deletes a null pointer, which does nothing.
void CCustomEditListBox::RemoveItem(int index)
{
    QListWidgetItem* item = m_list->item(index);
    if (item == m_pendingNew)
        m_pendingNew = nullptr;
    delete item;
}

// Reads the selection and not the current row, because Qt keeps these apart and a row can be
// current without being selected.
int CCustomEditListBox::GetSelItem() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->row(selected.front());
}

// An index outside the list, such as -1, is the way to ask for no selection. Both the selection
// and the current row are then cleared.
void CCustomEditListBox::SelectItem(int index)
{
    if (index < 0 || index >= m_list->count()) {
        m_list->clearSelection();
        m_list->setCurrentRow(-1);
        return;
    }
    m_list->setCurrentRow(index);
}

QString CCustomEditListBox::ImageFileFilter()
{
    QStringList patterns;
    for (const char* type : kImagePatterns)
        patterns << QStringLiteral("*.") + QString::fromLatin1(type);
    // Windows matches the patterns without regard to case; here both cases are listed.
    QStringList lower;
    for (const QString& pattern : patterns)
        lower << pattern.toLower();
    return QStringLiteral("All support format (") + (patterns + lower).join(QLatin1Char(' ')) + QStringLiteral(")");
}

// The pending pointer is set before the editor opens, so that closing the editor, by whatever key,
// leads DropEmptyNewItem to this entry.
void CCustomEditListBox::OnNew()
{
    const int index = AddItem(QString());
    m_pendingNew = m_list->item(index);
    SelectItem(index);
    m_list->editItem(m_pendingNew);
}

void CCustomEditListBox::DropEmptyNewItem()
{
    // A new entry left empty is dropped: the operator never filled it in.
    QListWidgetItem* item = m_pendingNew;
    // Cleared whether or not the entry is dropped: once filled in, it is an ordinary entry, and
    // emptying it in a later edit does not remove it.
    m_pendingNew = nullptr;
    if (item && item->text().isEmpty())
        delete item;
}

void CCustomEditListBox::OnDelete()
{
    const int index = GetSelItem();
    if (index >= 0)
        RemoveItem(index);
}

void CCustomEditListBox::OnMoveUp()
{
    MoveSelected(-1);
}

void CCustomEditListBox::OnMoveDown()
{
    MoveSelected(1);
}

// With three entries and index 2, a step of 1 gives target 3, which is outside the list, so
// nothing moves. No selection is tested separately, since -1 plus 1 would give the valid target 0.
void CCustomEditListBox::MoveSelected(int step)
{
    const int index = GetSelItem();
    const int target = index + step;
    if (index < 0 || target < 0 || target >= m_list->count())
        return;
    // takeItem hands the item over to the caller and insertItem gives it back to the list, so text
    // and flags travel along. Taking it out disturbs the selection, which is why the target is
    // selected again.
    QListWidgetItem* item = m_list->takeItem(index);
    m_list->insertItem(target, item);
    SelectItem(target);
}

void CCustomEditListBox::OnBrowse()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("EmulatorBrowseDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setNameFilter(ImageFileFilter());
    // The dialog starts at the selected entry's file, if there is one.
    const QString current = GetItemText(GetSelItem());
    if (!current.isEmpty())
        dialog.selectFile(current);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OnBrowseResult(dialog.selectedFiles().front());
}

void CCustomEditListBox::OnBrowseResult(const QString& path)
{
    const int index = GetSelItem();
    if (index < 0 || index >= GetCount()) {
        SelectItem(AddItem(path));
        return;
    }
    SetItemText(index, path);
}
