#pragma once
// CEngineDrawObjectTextboxInputDlg: the resizable modal dialog in which the
// text of a text box is typed (several lines; Enter starts a new one). The
// caller sets m_strText before showing it; OK copies the edited text back,
// any other way of closing leaves it unchanged.

#include "Engine/Foundation/EngineExport.h"

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

class ENGINE_API CEngineDrawObjectTextboxInputDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8142;

    explicit CEngineDrawObjectTextboxInputDlg(QWidget* parent = nullptr);
    ~CEngineDrawObjectTextboxInputDlg() override;

    // Runs the dialog modally: IDOK (1) or IDCANCEL (2).
    int DoModal();

    std::wstring m_strText;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    QPlainTextEdit* m_textEdit = nullptr;
    QPushButton* m_okButton = nullptr;
};
