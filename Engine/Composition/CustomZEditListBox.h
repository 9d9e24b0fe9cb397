#pragma once
// CCustomZEditListBox: the Z-position list of the Z-position dialog, an edit
// list: texts that the user adds with New (a new item whose label is edited at
// once), edits in place (double click or F2) and removes with Delete. After an
// item has been added, or an existing item's text edited, the list tells its
// owner with the item's index, at once (the Windows list sent its parent
// WM_USER+1 or WM_USER+2). A new item left empty, or whose editing is
// cancelled, is taken away again without a word.

#include "Engine/Foundation/EngineExport.h"

#include <QWidget>

#include <functional>
#include <string>

class QListWidget;
class QListWidgetItem;
class QToolButton;

class ENGINE_API CCustomZEditListBox : public QWidget
{
    Q_OBJECT

public:
    // What the owner is told, with the item's index.
    static constexpr int kItemAdded = 0x0400 + 1;
    static constexpr int kItemEdited = 0x0400 + 2;

    explicit CCustomZEditListBox(QWidget* parent = nullptr);
    ~CCustomZEditListBox() override;

    // (kItemAdded or kItemEdited, index) after the user's change.
    void SetEditedCallBack(std::function<void(int, int)> callback) { m_edited = std::move(callback); }
    // New and Delete shown (or hidden).
    void SetStandardButtons(bool shown);

    int GetCount() const;
    std::wstring GetItemText(int index) const;
    void SetItemText(int index, const std::wstring& text);
    int AddItem(const std::wstring& text);
    // Nothing for an index outside the list.
    void RemoveItem(int index);
    void ClearSelection();
    int GetSelItem() const;

    // The user's commands: a new item under edit, the selected item removed.
    void OnNewItem();
    void OnDeleteItem();
    // The item's text edited in place.
    void EditItem(int index);

    QListWidget* GetList() const { return m_list; }
    QToolButton* GetNewButton() const { return m_newButton; }
    QToolButton* GetDeleteButton() const { return m_deleteButton; }

private:
    class Delegate;

    void OnEditEnded(bool committed);

    QListWidget* m_list = nullptr;
    QToolButton* m_newButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    std::function<void(int, int)> m_edited;
    // The item under edit and whether it is a new one.
    QListWidgetItem* m_editing = nullptr;
    bool m_editingNew = false;
};
