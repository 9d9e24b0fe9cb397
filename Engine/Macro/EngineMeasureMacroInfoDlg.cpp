/*
 * Builds a small form in code and exchanges its texts with the caller through public string
 * members. DoModal runs the dialog, showEvent copies the members into the edits, and accept copies
 * the edits back. Cancelling skips that last step, so the members keep what the caller set.
 */
#include "Engine/Macro/EngineMeasureMacroInfoDlg.h"

#include "Engine/Macro/MacroDialogSupport.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using MacroDialogs::Text;

CEngineMeasureMacroInfoDlg::CEngineMeasureMacroInfoDlg(QWidget* parent) : QDialog(parent)
{
    // The widgets carry their numeric control IDs as object names, by which findChild can reach
    // them.
    setObjectName(QString::number(IDD));
    setWindowTitle(Text(L"dlg8008"));
    setModal(true);

    m_group = new QGroupBox(Text(L"dlg8008.8027"), this);
    m_group->setObjectName(QStringLiteral("8027"));
    m_nameEdit = new QLineEdit(m_group);
    m_nameEdit->setObjectName(QStringLiteral("8028"));
    m_descriptionEdit = new QLineEdit(m_group);
    m_descriptionEdit->setObjectName(QStringLiteral("8026"));
    auto* form = new QFormLayout(m_group);
    form->addRow(Text(L"dlg8008.label8028"), m_nameEdit);
    form->addRow(Text(L"dlg8008.label8026"), m_descriptionEdit);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Text(L"dlg8008.1"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Text(L"dlg8008.2"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CEngineMeasureMacroInfoDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEngineMeasureMacroInfoDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_group);
    layout->addWidget(buttons);
    resize(420, 160);
}

CEngineMeasureMacroInfoDlg::~CEngineMeasureMacroInfoDlg() = default;

int CEngineMeasureMacroInfoDlg::DoModal()
{
    // Escape and the window's close button also end in a rejected result, so they return IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CEngineMeasureMacroInfoDlg::showEvent(QShowEvent* event)
{
    // The members are read here because the caller sets them after construction. Passing both
    // texts to one arg call keeps a "%1" inside a file name from being replaced.
    if (!m_strFileName.empty())
        m_group->setTitle(QStringLiteral("%1(%2)").arg(Text(8093), QString::fromStdWString(m_strFileName)));
    m_nameEdit->setText(QString::fromStdWString(m_strName));
    m_descriptionEdit->setText(QString::fromStdWString(m_strDescription));
    m_nameEdit->setFocus();
    QDialog::showEvent(event);
}

void CEngineMeasureMacroInfoDlg::accept()
{
    // The edits are copied before the base call ends exec, so the members are ready when DoModal
    // returns.
    m_strName = m_nameEdit->text().toStdWString();
    m_strDescription = m_descriptionEdit->text().toStdWString();
    QDialog::accept();
}
