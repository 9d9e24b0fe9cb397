#pragma once
// CEngineProgramManualCountGroupManagementDlg: the group manager of the manual
// count. A grid of one row per group (name, colour, description; the row's UID
// is the name cell's data, none for a row added here), buttons to add a group
// and to remove the selected one (never the last), and the two closing
// buttons: save and close replaces the program's list by the rows in order,
// cancel (and the window's close button) keeps it. Enter and Escape do
// nothing, so only the buttons close it. The grid's column widths and order
// are kept under the engine's registry key.
//
// Template 8048: 373 x 183 dialog units; the grid grows with the dialog, the
// buttons keep their distance from its right edge, the closing buttons also
// from its bottom edge.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

class ENGINE_API CEngineProgramManualCountGroupManagementDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8048;
    static constexpr int IDC_STATIC_GRID = 8069;
    static constexpr int IDC_BUTTON_ADD = 8070;
    static constexpr int IDC_BUTTON_REMOVE = 8034;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr int kGridId = 1;

    // Grid columns and their widths in pixels.
    static constexpr int kColumnName = 0;
    static constexpr int kColumnColor = 1;
    static constexpr int kColumnDescription = 2;
    static constexpr int kNameWidth = 80;
    static constexpr int kColorWidth = 80;
    static constexpr int kDescriptionWidth = 240;
    static constexpr int kNameTitleString = 8094;
    static constexpr int kColorTitleString = 8134;
    static constexpr int kDescriptionTitleString = 8095;
    // The name of a group added here.
    static constexpr int kNewGroupNameString = 8136;

    // The registry value of the grid's layout.
    static constexpr const wchar_t* kGridStateName = L"EngineProgramManualCountGroupManagementGrid";

    // The list stays the caller's; it is changed only by save and close.
    CEngineProgramManualCountGroupManagementDlg(std::vector<CEngineProgramBaseGroupNode>* groups,
                                                QWidget* parent = nullptr);
    ~CEngineProgramManualCountGroupManagementDlg() override;

    QTableWidget* GetGrid() const { return m_grid; }
    // The colour of a row's colour cell; 0 for a row outside the grid.
    uint32_t GetRowColor(int row) const;

    // "SOFTWARE\<company>\<solution>" of the application manager.
    static std::wstring RegistryKeyPath();

    // Keeps the grid's layout, then closes.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnAdd();
    void OnRemove();
    void OnSave();
    void EnableRemove();
    void AddRow(const CEngineProgramBaseGroupNode& group, bool withUid);
    void RestoreLayout();
    void SaveLayout() const;
    void PlaceControls();

    std::vector<CEngineProgramBaseGroupNode>* m_groups;
    QWidget* m_gridPlace = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};
