#pragma once
// CalibrationLensList: the calibration dialog's list of lenses, an edit list
// with Delete, Up and Down buttons and in-place renaming (no New button). It
// tells its owner window of each change with the item index as wParam:
// WM_USER+5 before an item is removed, WM_USER+6 after an item was renamed,
// WM_USER+7 and WM_USER+8 after an item moved up or down (the new index).
// Kept inside the engine: the camera library exports an edit list of the
// same name, and two exported classes of one name clash in the viewer.

#include "Platform/Ui/KyWindowMessage.h"

#include <QString>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QToolButton;

class CalibrationLensList : public QWidget
{
public:
    static constexpr uint32_t kRemoveMessage = KyUi::kUserMessage + 5;
    static constexpr uint32_t kRenameMessage = KyUi::kUserMessage + 6;
    static constexpr uint32_t kMoveUpMessage = KyUi::kUserMessage + 7;
    static constexpr uint32_t kMoveDownMessage = KyUi::kUserMessage + 8;

    CalibrationLensList(QWidget* owner, const QString& caption);

    int GetCount() const;
    QString GetItemText(int index) const;
    // Sets a text without telling the owner (a refused rename).
    void SetItemText(int index, const QString& text);
    void AddItem(const QString& text);
    void RemoveAll();
    int GetSelItem() const;
    void SelectItem(int index);
    // The three edits, as the buttons run them.
    void RemoveSelected();
    void MoveSelected(int step);
    QListWidget* GetList() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnItemChanged(QListWidgetItem* item);
    QListWidgetItem* NewItem(const QString& text);

    QWidget* m_owner;
    QListWidget* m_list;
    QToolButton* m_delete;
    QToolButton* m_up;
    QToolButton* m_down;
    // Changes made here are not renames.
    bool m_quiet = false;
};
