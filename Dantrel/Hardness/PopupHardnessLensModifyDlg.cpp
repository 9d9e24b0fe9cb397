/*
 * Asks for one magnification and hands it back through m_dMagnification. DoModal prepares the
 * controls, shows the member and runs the dialog; accept copies the edit back only when its number
 * is within the limits, so after Cancel the member still holds what the caller set.
 */
#include "Dantrel/Hardness/PopupHardnessLensModifyDlg.h"

#include "Dantrel/DantrelResource.h"
#include "Dantrel/DialogDataExchange.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CPopupHardnessLensModifyDlg::CPopupHardnessLensModifyDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CPopupHardnessLensModifyDlg"));
}

void CPopupHardnessLensModifyDlg::OnInitDialog()
{
    // m_edit doubles as the mark that the controls exist, so running the same dialog again adds no
    // second set or layout.
    if (!m_edit) {
        setWindowTitle(DantrelResource::Text(L"dlg1025"));
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("MagnificationEdit"));
        m_edit->setAlignment(Qt::AlignCenter);
        auto* unit = new QLabel(DantrelResource::Text(L"dlg1025.1002"), this);
        unit->setObjectName(QStringLiteral("UnitLabel"));
        m_addButton = new QPushButton(DantrelResource::Text(L"dlg1025.1"), this);
        m_addButton->setObjectName(QStringLiteral("AddButton"));
        m_addButton->setDefault(true);
        connect(m_addButton, &QPushButton::clicked, this, &CPopupHardnessLensModifyDlg::accept);

        auto* layout = new QGridLayout(this);
        layout->addWidget(new QLabel(DantrelResource::Text(L"dlg1025.lens"), this), 0, 0);
        layout->addWidget(m_edit, 0, 1);
        layout->addWidget(unit, 0, 2);
        layout->addWidget(m_addButton, 1, 2);
    }
    // Done on every run, so that text left over from an earlier cancelled run is replaced by the
    // member's value.
    m_edit->setText(DialogDataExchange::DoubleText(m_dMagnification));
}

int CPopupHardnessLensModifyDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? KyUi::IDOK : KyUi::IDCANCEL;
}

void CPopupHardnessLensModifyDlg::accept()
{
    const auto value = DialogDataExchange::TakeDouble(this, m_edit, kLowest, kHighest);
    // Returning without the base call keeps the dialog open and the member unchanged.
    if (!value)
        return;
    m_dMagnification = *value;
    QDialog::accept();
}
