#pragma once
// CPopupHardnessTestForceModifyDlg: the small modal dialog (1024) in which
// the hardness settings page asks for a test force its list does not offer,
// and in which the user picks forces to delete: an edit for the force in the
// unit shown (m_nUnit, named m_strUnit), the menu button Delete, whose menu
// lists the page's forces (item i has the command id i + 1), and the default
// button Add (OK). There is no cancel button; Escape and the close box end it
// with Cancel. Add takes the edit's value within 0 to 99999.9; another value
// or text is refused with the framework's message and the dialog stays open.
//
// The page reads m_dTestForce after OK only and m_arrDeletedTestForce (the
// picked forces in grams-force, in the order picked) whatever the end.

#include "Dantrel/DantrelExport.h"

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

class DANTREL_API CPopupHardnessTestForceModifyDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 1024;
    static constexpr int kForceEditId = 1001;
    static constexpr int kUnitLabelId = 1002;
    static constexpr int kDeleteButtonId = 1003;
    static constexpr double kLowest = 0;
    static constexpr double kHighest = 99999.9;

    explicit CPopupHardnessTestForceModifyDlg(QWidget* parent = nullptr);
    ~CPopupHardnessTestForceModifyDlg() override;

    // Builds the controls once, the delete menu, and shows the members; the
    // deletion list starts empty.
    void OnInitDialog();
    // Runs the dialog: 1 (IDOK) after Add, else 2 (IDCANCEL).
    int DoModal();
    // The menu of the forces left: one item per force, in the unit shown.
    void BuildDeleteMenu();
    // The menu's pick (its command id, 0 for none) leaves the forces for the
    // deletion list.
    void OnBnClickedButtonDelete();

    double m_dTestForce = 0;
    QString m_strUnit;
    int m_nUnit = 0;
    std::vector<double> m_arrTestForce;
    std::vector<double> m_arrDeletedTestForce;
    // The command id of the menu item picked last; 0 for none.
    int m_nMenuResult = 0;

    QLineEdit* ForceEdit() const { return m_edit; }
    QLabel* UnitLabel() const { return m_unitLabel; }
    QToolButton* DeleteButton() const { return m_btnDelete; }
    QMenu* DeleteMenu() const { return m_menu; }
    QPushButton* AddButton() const { return m_addButton; }

public slots:
    // Add: the edit's value into the member when it is in range.
    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
    QLabel* m_unitLabel = nullptr;
    QToolButton* m_btnDelete = nullptr;
    QMenu* m_menu = nullptr;
    QPushButton* m_addButton = nullptr;
};
