#pragma once
// CPopupHardnessLensModifyDlg: the small modal dialog (1025) in which the
// hardness settings page asks for a lens magnification its list does not
// offer: an edit for the magnification between its label and the unit label
// "times", and the default button Add (OK). There is no cancel button;
// Escape and the close box end it with Cancel. Add takes the edit's value
// within 0.000001 to 99999.9; another value or text is refused with the
// framework's message and the dialog stays open.

#include "Dantrel/DantrelExport.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class DANTREL_API CPopupHardnessLensModifyDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 1025;
    static constexpr int kUnitLabelId = 1002;
    static constexpr int kMagnificationEditId = 1004;
    static constexpr double kLowest = 0.000001;
    static constexpr double kHighest = 99999.9;

    explicit CPopupHardnessLensModifyDlg(QWidget* parent = nullptr);

    // Builds the controls once and shows the member.
    void OnInitDialog();
    // Runs the dialog: 1 (IDOK) after Add, else 2 (IDCANCEL).
    int DoModal();

    double m_dMagnification = 1.0;

    QLineEdit* MagnificationEdit() const { return m_edit; }
    QPushButton* AddButton() const { return m_addButton; }

public slots:
    // Add: the edit's value into the member when it is in range.
    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
    QPushButton* m_addButton = nullptr;
};
