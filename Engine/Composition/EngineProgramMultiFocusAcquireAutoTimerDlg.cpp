/*
 * Runs a countdown on a one-second timer that takes a frame into the parent each time it reaches
 * 0. OnInitDialog loads the settings into the members and DoDataExchange moves them between
 * members and fields. The grab button checks, locks and stores them and starts the timer; from
 * then on OnTimer carries the run, and after the last frame it closes the dialog through accept.
 * Every way out through done stops the timer.
 */
#include "Engine/Composition/EngineProgramMultiFocusAcquireAutoTimerDlg.h"

#include "Engine/Construct/CombineOptionDialog.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <optional>

namespace {

// Loading and saving share these names; changing one makes values already stored under it fall
// back to the defaults.
constexpr const wchar_t* kValueSecond = L"Second";
constexpr const wchar_t* kValueCount = L"Count";
constexpr const wchar_t* kValueAutoSend = L"AutoSend";

// A field's whole number within the range; nothing for anything else.
std::optional<int> FieldNumber(const QLineEdit& edit)
{
    // The range is tested on 64 bits before narrowing, so 4294967297 is refused rather than cut
    // down to 1.
    const std::optional<int64_t> value = KyText::ParseInteger(edit.text().trimmed().toStdWString());
    if (!value || *value < CEngineProgramMultiFocusAcquireAutoTimerDlg::kLeast ||
        *value > CEngineProgramMultiFocusAcquireAutoTimerDlg::kMost)
        return std::nullopt;
    return static_cast<int>(*value);
}

} // namespace

CEngineProgramMultiFocusAcquireAutoTimerDlg::CEngineProgramMultiFocusAcquireAutoTimerDlg(QWidget* parent)
    : MultiFocusAcquireAutoDialog(IDD, parent)
{
    // Created with the dialog as parent, the grid becomes its layout at once; AddField relies on
    // that when it fetches and casts layout(), so this must come before the first AddField.
    auto* layout = new QGridLayout(this);
    m_secondEdit = AddField(IDC_EDIT_SECOND, IDC_SPIN_SECOND, 0);
    m_countEdit = AddField(IDC_EDIT_COUNT, IDC_SPIN_COUNT, 1);
    m_autoSendCheck = new QCheckBox(Text(std::to_wstring(IDC_CHECK_AUTO_SEND)), this);
    layout->addWidget(m_autoSendCheck, 2, 0, 1, 3);
    m_grabButton = new QPushButton(Text(std::to_wstring(IDC_BUTTON_GRAB)), this);
    // Enter presses no button: the dialog swallows it.
    m_grabButton->setAutoDefault(false);
    layout->addWidget(m_grabButton, 3, 0, 1, 3);
    AddControl(IDC_CHECK_AUTO_SEND, m_autoSendCheck);
    AddControl(IDC_BUTTON_GRAB, m_grabButton);
    // The timer is only prepared here; it starts when the button's handler has accepted the
    // fields.
    connect(m_grabButton, &QPushButton::clicked, this, [this] { OnBnClickedButtonGrab(); });
    m_timer.setInterval(kTimerPeriodMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kTimerId); });
}

CEngineProgramMultiFocusAcquireAutoTimerDlg::~CEngineProgramMultiFocusAcquireAutoTimerDlg() = default;

QLineEdit* CEngineProgramMultiFocusAcquireAutoTimerDlg::AddField(int editId, int upDownId, int row)
{
    auto* layout = static_cast<QGridLayout*>(this->layout());
    layout->addWidget(new QLabel(Text(L"label" + std::to_wstring(editId)), this), row, 0);
    auto* edit = new QLineEdit(this);
    // Digits only, as a number edit takes them; the range is checked at Auto acquire.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    layout->addWidget(edit, row, 1);
    auto* upDown = new CombineUpDown(edit, kLeast, kMost, true, this);
    layout->addWidget(upDown, row, 2);
    AddControl(editId, edit);
    AddControl(upDownId, upDown);
    return edit;
}

int CEngineProgramMultiFocusAcquireAutoTimerDlg::OnInitDialog()
{
    // Defaults go in first, so a missing key or a missing value leaves a usable setting.
    m_nCount = 1;
    m_nSecond = 1;
    m_bAutoSend = 1;
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(false)) {
        // Values outside their range keep the defaults.
        if (const auto second = CombineOptionDialog::ReadInt(*key, kValueSecond, kLeast, kMost))
            m_nSecond = *second;
        if (const auto count = CombineOptionDialog::ReadInt(*key, kValueCount, kLeast, kMost))
            m_nCount = *count;
        // Any stored non-zero number counts as on and is brought to 1.
        if (const auto autoSend = key->ReadInt(kValueAutoSend))
            m_bAutoSend = *autoSend != 0 ? 1 : 0;
    }
    DoDataExchange(false);
    return 1;
}

bool CEngineProgramMultiFocusAcquireAutoTimerDlg::DoDataExchange(bool save)
{
    if (!save) {
        m_secondEdit->setText(QString::number(m_nSecond));
        m_countEdit->setText(QString::number(m_nCount));
        m_autoSendCheck->setChecked(m_bAutoSend != 0);
        return true;
    }
    // The fields are taken in order and the first bad one ends the exchange. With 5 seconds and a
    // count of 200, m_nSecond is already 5 when false is returned, while m_nCount and m_bAutoSend
    // keep their old values.
    for (const auto& [edit, member] : {std::pair{m_secondEdit, &m_nSecond}, std::pair{m_countEdit, &m_nCount}}) {
        const std::optional<int> value = FieldNumber(*edit);
        if (!value) {
            const int id = edit == m_secondEdit ? IDC_EDIT_SECOND : IDC_EDIT_COUNT;
            KyUi::ShowMessageBox(this, Text(std::to_wstring(id) + L".range").toStdWString(),
                                 windowTitle().toStdWString(), KyUi::MB_OK | KyUi::MB_ICONEXCLAMATION);
            // Focus and selection let the user type the replacement straight away.
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        *member = *value;
    }
    m_bAutoSend = m_autoSendCheck->isChecked() ? 1 : 0;
    return true;
}

void CEngineProgramMultiFocusAcquireAutoTimerDlg::OnBnClickedButtonGrab()
{
    if (!DoDataExchange(true))
        return;
    // The fields stay as checked during the run, so accept reads the same valid values at its end.
    // The disabled button also cannot start a second run, and serves as the countdown display.
    for (const int id : {IDC_EDIT_SECOND, IDC_SPIN_SECOND, IDC_EDIT_COUNT, IDC_SPIN_COUNT, IDC_CHECK_AUTO_SEND,
                         IDC_BUTTON_GRAB})
        GetDlgItem(id)->setEnabled(false);
    // A registry failure does not stop the run.
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(true)) {
        key->WriteInt(kValueSecond, static_cast<uint32_t>(m_nSecond));
        key->WriteInt(kValueCount, static_cast<uint32_t>(m_nCount));
        key->WriteInt(kValueAutoSend, static_cast<uint32_t>(m_bAutoSend));
    }
    // The countdown starts full, so the first frame comes m_nSecond seconds after the press, not
    // at once.
    m_nRemainSecond = m_nSecond;
    m_nAcquiredCount = 0;
    ShowRemainSecond();
    m_timer.start();
}

void CEngineProgramMultiFocusAcquireAutoTimerDlg::ShowRemainSecond()
{
    m_grabButton->setText(QString::number(m_nRemainSecond));
}

void CEngineProgramMultiFocusAcquireAutoTimerDlg::OnTimer(int id)
{
    if (id != kTimerId)
        return;
    // With 2 seconds and a count of 3 the button shows 2, then 1, then 0 and a frame is taken.
    // That repeats after ticks 4 and 6, and the dialog closes on tick 6.
    m_nRemainSecond -= 1;
    ShowRemainSecond();
    if (m_nRemainSecond > 0)
        return;
    AcquireIntoParent();
    m_nAcquiredCount += 1;
    // The countdown is refilled only after the frame has been taken, so the button goes back to
    // the full period at that point.
    m_nRemainSecond = m_nSecond;
    ShowRemainSecond();
    if (m_nAcquiredCount >= m_nCount) {
        // Stopped before accept, so no further tick can take an extra frame while the dialog is
        // closing.
        m_timer.stop();
        accept();
    }
}

void CEngineProgramMultiFocusAcquireAutoTimerDlg::accept()
{
    // A field that fails the check keeps the dialog open. On success QDialog::accept goes on to
    // done, which is virtual and so reaches the override below.
    if (DoDataExchange(true))
        QDialog::accept();
}

void CEngineProgramMultiFocusAcquireAutoTimerDlg::done(int result)
{
    // Cancel from the close box ends a run too.
    m_timer.stop();
    QDialog::done(result);
}
