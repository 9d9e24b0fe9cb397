/*
 * Lets the user edit a multi-line text in a modal window. The constructor builds the controls,
 * DoModal runs the event loop, showEvent loads m_strText into the edit, and accept writes the
 * edit's content back before the loop ends.
 */
#include "Engine/Draw/EngineDrawObjectTextboxInputDlg.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {

QString Text(const std::wstring& key)
{
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

} // namespace

CEngineDrawObjectTextboxInputDlg::CEngineDrawObjectTextboxInputDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(Text(L"dlg8142"));
    setModal(true);
    setSizeGripEnabled(true);

    m_textEdit = new QPlainTextEdit(this);
    m_textEdit->setObjectName(QStringLiteral("8088"));
    // Long lines scroll sideways, so the line breaks seen are those in the text itself.
    m_textEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the OK button instead of typing a tab character.
    m_textEdit->setTabChangesFocus(true);
    m_okButton = new QPushButton(Text(L"dlg8142.1"), this);
    m_okButton->setObjectName(QStringLiteral("1"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &CEngineDrawObjectTextboxInputDlg::accept);

    // The edit grows with the dialog; the button keeps to the lower-right corner.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_textEdit, 1);
    layout->addLayout(buttons);
    resize(520, 340);
}

CEngineDrawObjectTextboxInputDlg::~CEngineDrawObjectTextboxInputDlg() = default;

int CEngineDrawObjectTextboxInputDlg::DoModal()
{
    return exec() == QDialog::Accepted ? KyUi::IDOK : KyUi::IDCANCEL;
}

void CEngineDrawObjectTextboxInputDlg::showEvent(QShowEvent* event)
{
    // Loaded on showing, not in the constructor, because the caller sets m_strText after
    // construction.
    m_textEdit->setPlainText(QString::fromStdWString(m_strText));
    m_textEdit->setFocus();
    QDialog::showEvent(event);
}

void CEngineDrawObjectTextboxInputDlg::accept()
{
    // Must come before the base call, which ends exec and returns control to the caller.
    m_strText = m_textEdit->toPlainText().toStdWString();
    QDialog::accept();
}
