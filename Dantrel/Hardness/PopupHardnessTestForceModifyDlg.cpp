/*
 * Collects a new force and a list of forces to delete in one run. The caller fills the force list,
 * the unit and its name before DoModal, because OnInitDialog builds the menu and the label from
 * them. A menu pick travels through m_nMenuResult to OnBnClickedButtonDelete, which moves the
 * force from one list to the other and rebuilds the menu. The entered force is in the unit shown,
 * while both lists stay in grams-force.
 */
#include "Dantrel/Hardness/PopupHardnessTestForceModifyDlg.h"

#include "Dantrel/DantrelResource.h"
#include "Dantrel/DialogDataExchange.h"
#include "Dantrel/Hardness/TestForceText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

CPopupHardnessTestForceModifyDlg::CPopupHardnessTestForceModifyDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CPopupHardnessTestForceModifyDlg"));
}

CPopupHardnessTestForceModifyDlg::~CPopupHardnessTestForceModifyDlg()
{
    // The menu is also a child of the dialog; deleting it here takes it out of the child list, so
    // the base destructor does not delete it again.
    delete m_menu;
}

void CPopupHardnessTestForceModifyDlg::OnInitDialog()
{
    if (!m_edit) {
        setWindowTitle(DantrelResource::Text(L"dlg1024"));
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("ForceEdit"));
        m_edit->setAlignment(Qt::AlignCenter);
        m_unitLabel = new QLabel(DantrelResource::Text(L"dlg1024.1002"), this);
        m_unitLabel->setObjectName(QStringLiteral("UnitLabel"));
        m_btnDelete = new QToolButton(this);
        m_btnDelete->setObjectName(QStringLiteral("DeleteButton"));
        m_btnDelete->setText(DantrelResource::Text(L"dlg1024.1003"));
        // The button opens its menu when clicked.
        m_btnDelete->setPopupMode(QToolButton::InstantPopup);
        m_addButton = new QPushButton(DantrelResource::Text(L"dlg1024.1"), this);
        m_addButton->setObjectName(QStringLiteral("AddButton"));
        m_addButton->setDefault(true);
        connect(m_addButton, &QPushButton::clicked, this, &CPopupHardnessTestForceModifyDlg::accept);

        auto* separator = new QFrame(this);
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Sunken);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(m_btnDelete);
        buttons->addStretch(1);
        buttons->addWidget(m_addButton);
        auto* layout = new QGridLayout(this);
        layout->addWidget(new QLabel(DantrelResource::Text(L"dlg1024.force"), this), 0, 0);
        layout->addWidget(m_edit, 0, 1);
        layout->addWidget(m_unitLabel, 0, 2);
        layout->addWidget(separator, 1, 0, 1, 3);
        layout->addLayout(buttons, 2, 0, 1, 3);
    }
    // Stands outside the block because the forces and the unit may differ from run to run, and
    // after it because the menu is attached to the button created there.
    BuildDeleteMenu();
    m_arrDeletedTestForce.clear();
    m_unitLabel->setText(m_strUnit);
    m_edit->setText(DialogDataExchange::DoubleText(m_dTestForce));
}

int CPopupHardnessTestForceModifyDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? KyUi::IDOK : KyUi::IDCANCEL;
}

void CPopupHardnessTestForceModifyDlg::BuildDeleteMenu()
{
    // Deleting the old menu also ends its connection, so a pick reaches the handler through the
    // new menu alone.
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("DeleteMenu"));
    for (size_t i = 0; i < m_arrTestForce.size(); ++i) {
        // Conversion serves the display only; a pick is found by its index, so rounding in the
        // text cannot select the wrong force.
        const QString text = TestForceText::NumberText(TestForceText::FromGramsForce(m_arrTestForce[i], m_nUnit)) +
                             QLatin1Char(' ') + m_strUnit;
        QAction* item = m_menu->addAction(text);
        // Ids start at 1, which leaves 0 free to mean no pick.
        item->setData(static_cast<int>(i) + 1);
    }
    // The pick is handled once the menu has closed, so that the menu may be
    // rebuilt then.
    connect(m_menu, &QMenu::triggered, this, [this](QAction* item) {
        m_nMenuResult = item->data().toInt();
        QMetaObject::invokeMethod(this, &CPopupHardnessTestForceModifyDlg::OnBnClickedButtonDelete,
                                  Qt::QueuedConnection);
    });
    m_btnDelete->setMenu(m_menu);
}

void CPopupHardnessTestForceModifyDlg::OnBnClickedButtonDelete()
{
    const int k = m_nMenuResult;
    // Cleared before the check, so a further call without a new pick deletes nothing.
    m_nMenuResult = 0;
    // With three forces, ids 1 to 3 pass and id 2 takes the element at index 1.
    if (k < 1 || static_cast<size_t>(k) > m_arrTestForce.size())
        return;
    const double force = m_arrTestForce[static_cast<size_t>(k) - 1];
    m_arrTestForce.erase(m_arrTestForce.begin() + (k - 1));
    m_arrDeletedTestForce.push_back(force);
    // The ids must be renumbered: once the second of three forces is gone, the former third has to
    // carry id 2.
    BuildDeleteMenu();
}

void CPopupHardnessTestForceModifyDlg::accept()
{
    // The limits apply to the number as typed in the shown unit, not to its value in grams-force.
    const auto value = DialogDataExchange::TakeDouble(this, m_edit, kLowest, kHighest);
    if (!value)
        return;
    m_dTestForce = *value;
    QDialog::accept();
}
