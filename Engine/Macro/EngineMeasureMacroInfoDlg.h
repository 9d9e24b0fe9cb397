#pragma once
// CEngineMeasureMacroInfoDlg: the modal dialog that asks for a macro's name
// and description. The caller sets the three fields first; with a file name
// the group box shows it. After OK the name and description hold the edits.

#include "Engine/Foundation/EngineExport.h"

#include <QDialog>

#include <string>

class QGroupBox;
class QLineEdit;

class ENGINE_API CEngineMeasureMacroInfoDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8008;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    explicit CEngineMeasureMacroInfoDlg(QWidget* parent = nullptr);
    ~CEngineMeasureMacroInfoDlg() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

    std::wstring m_strName;
    std::wstring m_strDescription;
    std::wstring m_strFileName;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    QGroupBox* m_group = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_descriptionEdit = nullptr;
};
