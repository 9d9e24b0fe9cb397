#pragma once
// CEngineMeasureMacroManagerDlg: the modal dialog that lists the macros of the
// macro folder (grid 1000) and deletes, edits, exports and imports them. The
// caller sets the folder before showing it. Failed deletes, copies and writes
// are reported, and a macro whose file stays keeps its row.

#include "Engine/Foundation/EngineExport.h"

#include <QDialog>

#include <string>

class QTableWidget;

class ENGINE_API CEngineMeasureMacroManagerDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8010;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    explicit CEngineMeasureMacroManagerDlg(QWidget* parent = nullptr);
    ~CEngineMeasureMacroManagerDlg() override;

    // Fills the grid and runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

    void OnDelete();
    void OnEdit();
    void OnExport();
    void OnImport();

    std::wstring m_strFolder;

private:
    void Fill();
    // Message 8096 when no row is selected; true when one is.
    bool AnySelected();

    QTableWidget* m_grid = nullptr;
};
