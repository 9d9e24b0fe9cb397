#pragma once
// CEngineMeasureMacroLoadDlg: the modal dialog in which the operator picks a
// macro to replay, from all macros of the folder (grid 1000) or from the 15
// most recently used ones (grid 1001, kept in the registry). The caller sets
// the selection to the macro folder; after OK it holds the chosen macro key,
// and the chosen macro leads the recently used list.

#include "Engine/Foundation/EngineExport.h"

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

class ENGINE_API CEngineMeasureMacroLoadDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8009;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr int kRecentCount = 15;

    explicit CEngineMeasureMacroLoadDlg(QWidget* parent = nullptr);
    ~CEngineMeasureMacroLoadDlg() override;

    // Fills the grids and runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

    // The recently used list after choosing the key from the list given.
    static std::vector<std::wstring> UpdateRecentList(const std::vector<std::wstring>& list, const std::wstring& chosen);

    std::wstring m_strSelection;

protected:
    void accept() override;

private:
    void Fill();
    void OnSelectionChanged(QTableWidget* grid);
    void OnDoubleClick(QTableWidget* grid, int row);

    QTableWidget* m_allGrid = nullptr;
    QTableWidget* m_recentGrid = nullptr;
    QPushButton* m_okButton = nullptr;
    std::wstring m_folder;
};
