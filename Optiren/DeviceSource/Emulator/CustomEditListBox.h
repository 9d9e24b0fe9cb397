#pragma once
// CCustomEditListBox: an editable list of image paths with the buttons new,
// delete, move up, move down and browse. Browse picks an image file: with no
// entry selected (the new-item position after the last entry) the path becomes
// a new last entry and is selected, otherwise it replaces the selected entry.

#include "Optiren/OptirenExport.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

class OPTIREN_API CCustomEditListBox : public QWidget
{
    Q_OBJECT

public:
    explicit CCustomEditListBox(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);

    int GetCount() const;
    QString GetItemText(int index) const;
    QStringList GetItems() const;
    // Appends an entry and returns its index.
    int AddItem(const QString& text);
    void SetItemText(int index, const QString& text);
    void RemoveItem(int index);
    // The selected entry, -1 at the new-item position.
    int GetSelItem() const;
    void SelectItem(int index);

    // The file filter of the browse dialog.
    static QString ImageFileFilter();

    QListWidget* List() const { return m_list; }
    QToolButton* NewButton() const { return m_newButton; }
    QToolButton* DeleteButton() const { return m_deleteButton; }
    QToolButton* UpButton() const { return m_upButton; }
    QToolButton* DownButton() const { return m_downButton; }
    QToolButton* BrowseButton() const { return m_browseButton; }

public slots:
    void OnNew();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();
    void OnBrowse();
    // Puts a browsed path at the selected position (see above).
    void OnBrowseResult(const QString& path);

private:
    void MoveSelected(int step);
    void DropEmptyNewItem();
    QToolButton* MakeButton(const QString& text, const QString& tip, const char* name);

    QLabel* m_caption = nullptr;
    QListWidget* m_list = nullptr;
    QToolButton* m_newButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QToolButton* m_upButton = nullptr;
    QToolButton* m_downButton = nullptr;
    QToolButton* m_browseButton = nullptr;
    QListWidgetItem* m_pendingNew = nullptr;
};
