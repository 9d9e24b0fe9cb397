/*
 * Builds the settings form in code, fills it on the first show and writes it back on Apply. The
 * constructor creates the controls; OnInitDialog then reads the stored values into m_settings,
 * keeps a copy in m_settingsAtOpen and fills the edits. accept validates through TakePort and
 * CheckAddress before it touches m_settings, so a refused entry leaves the values as they were
 * read. m_passwordKnown, set while filling, decides in accept whether an empty password edit means
 * no change.
 */
#include "Engine/Link/EngineSturvoPandrMesConfigureDlg.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int kStringWrongAddress = 8260;

// Builds a resource key: DialogKey() gives "dlg8161", used for the title, and DialogKey(L"port")
// gives "dlg8161.port".
std::wstring DialogKey(const std::wstring& rest = {})
{
    const std::wstring key = L"dlg" + std::to_wstring(CEngineSturvoPandrMesConfigureDlg::IDD);
    return rest.empty() ? key : key + L"." + rest;
}

QString Text(const std::wstring& key)
{
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

QLineEdit* MakeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

// Digits only, as many as the largest port has.
QLineEdit* MakePortEdit(QWidget* parent, int id)
{
    QLineEdit* edit = MakeEdit(parent, id);
    // The pattern only limits typing: it also lets through an empty text, 0 and 99999, so TakePort
    // checks the range on Apply. The edit owns the validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edit));
    return edit;
}

void AddRow(QGridLayout* layout, int row, const std::wstring& label, QWidget* field)
{
    // The label goes under the field's own parent, so the field must already have been made inside
    // its group box.
    auto* text = new QLabel(Text(DialogKey(label)), field->parentWidget());
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(text, row, 0);
    layout->addWidget(field, row, 1);
}

} // namespace

// The object names carry the numeric control ids. The controls have the dialog or a group box as
// their parent, which deletes them, so the member pointers own nothing.
CEngineSturvoPandrMesConfigureDlg::CEngineSturvoPandrMesConfigureDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(Text(DialogKey()));
    setModal(true);

    auto* serverGroup = new QGroupBox(Text(DialogKey(L"yorn")), this);
    m_serverAddressEdit = MakeEdit(serverGroup, 8104);
    m_serverPortEdit = MakePortEdit(serverGroup, 8105);
    auto* serverLayout = new QGridLayout(serverGroup);
    AddRow(serverLayout, 0, L"ip", m_serverAddressEdit);
    AddRow(serverLayout, 1, L"port", m_serverPortEdit);

    auto* ftpGroup = new QGroupBox(Text(DialogKey(L"ftp")), this);
    m_ftpAddressEdit = MakeEdit(ftpGroup, 8106);
    m_ftpPortEdit = MakePortEdit(ftpGroup, 8107);
    m_ftpUserEdit = MakeEdit(ftpGroup, 8108);
    m_ftpPasswordEdit = MakeEdit(ftpGroup, 8109);
    m_ftpPasswordEdit->setEchoMode(QLineEdit::Password);
    m_ftpFolderEdit = MakeEdit(ftpGroup, 8110);
    auto* ftpLayout = new QGridLayout(ftpGroup);
    AddRow(ftpLayout, 0, L"ip", m_ftpAddressEdit);
    AddRow(ftpLayout, 1, L"port", m_ftpPortEdit);
    AddRow(ftpLayout, 2, L"id", m_ftpUserEdit);
    AddRow(ftpLayout, 3, L"pwd", m_ftpPasswordEdit);
    AddRow(ftpLayout, 4, L"dir", m_ftpFolderEdit);

    auto* gateGroup = new QGroupBox(Text(DialogKey(L"gate")), this);
    // Radio buttons with the same parent exclude each other, so the two stages need no further
    // code for that.
    m_firstInspectionRadio = new QRadioButton(Text(DialogKey(L"8111")), gateGroup);
    m_firstInspectionRadio->setObjectName(QStringLiteral("8111"));
    m_secondInspectionRadio = new QRadioButton(Text(DialogKey(L"8112")), gateGroup);
    m_secondInspectionRadio->setObjectName(QStringLiteral("8112"));
    auto* gateLayout = new QVBoxLayout(gateGroup);
    gateLayout->addWidget(m_firstInspectionRadio);
    gateLayout->addWidget(m_secondInspectionRadio);

    m_applyButton = new QPushButton(Text(DialogKey(L"1")), this);
    m_applyButton->setObjectName(QStringLiteral("1"));
    m_applyButton->setDefault(true);
    connect(m_applyButton, &QPushButton::clicked, this, &CEngineSturvoPandrMesConfigureDlg::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serverGroup);
    layout->addWidget(ftpGroup);
    layout->addWidget(gateGroup);
    layout->addWidget(m_applyButton, 0, Qt::AlignRight);
}

CEngineSturvoPandrMesConfigureDlg::~CEngineSturvoPandrMesConfigureDlg() = default;

int CEngineSturvoPandrMesConfigureDlg::DoModal()
{
    // Escape or closing the window rejects the dialog and so gives IDCANCEL.
    return exec() == QDialog::Accepted ? KyUi::IDOK : KyUi::IDCANCEL;
}

void CEngineSturvoPandrMesConfigureDlg::showEvent(QShowEvent* event)
{
    // Filling waits for the first show because OnInitDialog is virtual and a call from the
    // constructor would not reach an override. The flag keeps a later show from overwriting what
    // has been typed.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CEngineSturvoPandrMesConfigureDlg::OnInitDialog()
{
    m_settings = MesLinkSettings();
    m_settings.Read();
    // accept changes m_settings in place, while KeepPassword also takes the values as they were
    // read.
    m_settingsAtOpen = m_settings;

    std::wstring password;
    m_passwordKnown = true;
    // Two cases leave the edit empty and the password unknown: the settings say to ask for it, or
    // reading it gives no value. Otherwise the edit starts with the password, masked.
    if (m_settings.PasswordKind() == MesLinkSettings::Password::Ask) {
        m_passwordKnown = false;
    } else if (std::optional<std::wstring> known = m_settings.LogOnPassword()) {
        password = std::move(*known);
    } else {
        m_passwordKnown = false;
    }

    m_serverAddressEdit->setText(QString::fromStdWString(m_settings.serverAddress));
    m_serverPortEdit->setText(QString::number(m_settings.serverPort));
    m_ftpAddressEdit->setText(QString::fromStdWString(m_settings.ftpAddress));
    m_ftpPortEdit->setText(QString::number(m_settings.ftpPort));
    m_ftpUserEdit->setText(QString::fromStdWString(m_settings.ftpUser));
    m_ftpPasswordEdit->setText(QString::fromStdWString(password));
    password.assign(password.size(), L'\0');
    m_ftpFolderEdit->setText(QString::fromStdWString(m_settings.ftpFolder));
    // Any type other than the second stage shows as the first, so one button is checked even for
    // an unexpected stored value.
    m_firstInspectionRadio->setChecked(m_settings.type != MesLinkSettings::kSecondInspection);
    m_secondInspectionRadio->setChecked(m_settings.type == MesLinkSettings::kSecondInspection);
}

void CEngineSturvoPandrMesConfigureDlg::Warn(const std::wstring& text)
{
    KyUi::ShowMessageBox(this, text, windowTitle().toStdWString(), KyUi::MB_OK | KyUi::MB_ICONEXCLAMATION);
}

std::optional<int> CEngineSturvoPandrMesConfigureDlg::TakePort(QLineEdit* edit)
{
    // For example, 70000 passes the edit's validator but not IsPort. The refused text is selected
    // so that typing replaces it.
    const std::optional<int64_t> port = KyText::ParseInteger(edit->text().toStdWString());
    if (port && MesLinkSettings::IsPort(*port))
        return static_cast<int>(*port);
    Warn(EngineResourceManager()->GetResourceText(DialogKey(L"range")));
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}

bool CEngineSturvoPandrMesConfigureDlg::CheckAddress(QLineEdit* edit)
{
    if (MesLinkSettings::IsIPv4Address(edit->text().toStdWString()))
        return true;
    Warn(EngineResourceManager()->GetResourceString(kStringWrongAddress));
    edit->setFocus();
    return false;
}

void CEngineSturvoPandrMesConfigureDlg::accept()
{
    // The checks stop at the first refusal, so the user gets one message at a time, and m_settings
    // changes only after all four have passed.
    const std::optional<int> serverPort = TakePort(m_serverPortEdit);
    if (!serverPort)
        return;
    const std::optional<int> ftpPort = TakePort(m_ftpPortEdit);
    if (!ftpPort || !CheckAddress(m_serverAddressEdit) || !CheckAddress(m_ftpAddressEdit))
        return;

    m_settings.serverAddress = m_serverAddressEdit->text().toStdWString();
    m_settings.serverPort = *serverPort;
    m_settings.ftpAddress = m_ftpAddressEdit->text().toStdWString();
    m_settings.ftpPort = *ftpPort;
    m_settings.ftpUser = m_ftpUserEdit->text().toStdWString();
    m_settings.ftpFolder = m_ftpFolderEdit->text().toStdWString();
    m_settings.type = m_secondInspectionRadio->isChecked() ? MesLinkSettings::kSecondInspection
                                                           : MesLinkSettings::kFirstInspection;

    std::wstring password = m_ftpPasswordEdit->text().toStdWString();
    // A password that could not be read stays as it was unless one is typed.
    const bool keepAsItWas = !m_passwordKnown && password.empty();
    // With an unknown password and an empty edit, KeepPassword is not called. With a known
    // password and an edit that was cleared, it is called with the empty text. A failure only
    // warns: the other values are still written and the dialog still closes with OK.
    if (!keepAsItWas && !m_settings.KeepPassword(password, m_settingsAtOpen))
        Warn(EngineResourceManager()->GetResourceText(DialogKey(L"secret")));
    password.assign(password.size(), L'\0');
    // Registry failures leave the dialog's result as it is.
    m_settings.Write();
    QDialog::accept();
}
