/*
 * Watches the host's Z readings and takes a frame into the parent when one lands on a wanted
 * position. The positions live twice: as numbers in m_arrZPos, which UpdateZ searches, and as
 * texts in m_zList, which the user edits. OnInitDialog fills both from the registry, edits touch
 * the texts alone, and the grab button copies the texts back into the numbers, stores them and
 * locks the controls. UpdateZ takes positions out of both by the same index until none is left,
 * which closes the dialog.
 */
#include "Engine/Composition/EngineProgramMultiFocusAcquireAutoZPositionDlg.h"

#include "Engine/Composition/CustomZEditListBox.h"
#include "Engine/Construct/CombineOptionDialog.h"
#include "Engine/Draw/RegistryDouble.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineDoubleUtils.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLCDNumber>
#include <QPushButton>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr const wchar_t* kValueAutoSend = L"ZPosAutoSend";
constexpr const wchar_t* kValueCount = L"ZPosCnt";

std::wstring PositionValue(size_t index)
{
    return L"ZPos" + std::to_wstring(index);
}

// The indicator's light-blue colours: face, light edge, segments.
const QColor kIndicatorFace(240, 248, 255);
const QColor kIndicatorLight(173, 216, 230);
const QColor kIndicatorSegments(70, 130, 180);

} // namespace

CEngineProgramMultiFocusAcquireAutoZPositionDlg::CEngineProgramMultiFocusAcquireAutoZPositionDlg(QWidget* parent)
    : MultiFocusAcquireAutoDialog(IDD, parent)
{
    auto* layout = new QGridLayout(this);

    m_zFrame = new QFrame(this);
    m_zFrame->setFrameShape(QFrame::Box);
    m_zFrame->setAutoFillBackground(true);
    QPalette white = m_zFrame->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::white);
    m_zFrame->setPalette(white);
    m_zFrame->setMinimumHeight(48);
    // The indicator is in no layout, so the frame's resize events are what keeps it fitted; see
    // eventFilter.
    m_zFrame->installEventFilter(this);
    layout->addWidget(m_zFrame, 0, 0, 1, 3);
    m_indicator = new QLCDNumber(m_zFrame);
    m_indicator->setSegmentStyle(QLCDNumber::Flat);
    m_indicator->setFrameShape(QFrame::NoFrame);
    m_indicator->setSmallDecimalPoint(true);
    m_indicator->setAutoFillBackground(true);
    QPalette blue = m_indicator->palette();
    blue.setColor(QPalette::Window, kIndicatorFace);
    blue.setColor(QPalette::Light, kIndicatorLight);
    blue.setColor(QPalette::WindowText, kIndicatorSegments);
    m_indicator->setPalette(blue);

    m_zList = new CCustomZEditListBox(this);
    m_zList->SetEditedCallBack([this](int, int item) { OnZPositionEdited(item); });
    layout->addWidget(m_zList, 1, 0, 1, 3);
    layout->setRowStretch(1, 1);

    m_autoSendCheck = new QCheckBox(this);
    layout->addWidget(m_autoSendCheck, 2, 0);
    auto* label = new QLabel(Text(std::to_wstring(IDC_STATIC_AUTO_SEND)), this);
    label->setBuddy(m_autoSendCheck);
    layout->addWidget(label, 2, 1);
    m_grabButton = new QPushButton(Text(std::to_wstring(IDC_BUTTON_GRAB)), this);
    // A push button in a QDialog is auto-default, so without this Enter could press it and lock
    // the list.
    m_grabButton->setAutoDefault(false);
    layout->addWidget(m_grabButton, 2, 2);
    layout->setColumnStretch(2, 1);
    connect(m_grabButton, &QPushButton::clicked, this, [this] { OnBnClickedButtonGrab(); });

    AddControl(IDC_Z_FRAME, m_zFrame);
    AddControl(IDC_Z_LIST, m_zList);
    AddControl(IDC_CHECK_AUTO_SEND, m_autoSendCheck);
    AddControl(IDC_STATIC_AUTO_SEND, label);
    AddControl(IDC_BUTTON_GRAB, m_grabButton);
}

CEngineProgramMultiFocusAcquireAutoZPositionDlg::~CEngineProgramMultiFocusAcquireAutoZPositionDlg() = default;

int CEngineProgramMultiFocusAcquireAutoZPositionDlg::OnInitDialog()
{
    m_zList->SetStandardButtons(true);
    m_decimals = std::max(0, EngineApplicationManager()->GetDecimalPoint());
    // Seven cells are left for the sign and the integer part: with 3 decimals there are 10 cells,
    // and the small decimal point takes none of its own.
    m_indicator->setDigitCount(m_decimals + kIndicatorIntegerDigits);
    m_indicator->display(QString::fromStdString(KyText::FormatFixed(0.0, m_decimals)));
    FitIndicator();

    // Sending is on unless the registry holds a 0; a missing key leaves this and an empty list.
    m_bAutoSend = 1;
    m_arrZPos.clear();
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(false)) {
        if (const auto autoSend = key->ReadInt(kValueAutoSend))
            m_bAutoSend = *autoSend != 0 ? 1 : 0;
        // A missing count loads nothing, and a stored 5000 is cut to 1000, which bounds the loop.
        const uint32_t count = std::min<uint32_t>(key->ReadInt(kValueCount).value_or(0), kMostPositions);
        // A value missing, of another size or not finite repeats the one before it.
        double z = 0.0;
        for (uint32_t i = 0; i < count; ++i) {
            // lowest, not min: min is the smallest positive double and would shut out negative
            // positions. Stored 10, a missing value and 30 load as 10, 10, 30.
            z = CombineOptionDialog::ReadDouble(*key, PositionValue(i), std::numeric_limits<double>::lowest(),
                                                std::numeric_limits<double>::max())
                    .value_or(z);
            // Number and text are appended together, so both hold this position at the same index.
            m_arrZPos.push_back(z);
            AddZText(z);
        }
    }
    m_autoSendCheck->setChecked(m_bAutoSend != 0);
    return 1;
}

void CEngineProgramMultiFocusAcquireAutoZPositionDlg::FitIndicator()
{
    // The event filter is installed before the indicator is made, so a resize may find none.
    if (m_indicator == nullptr || m_zFrame == nullptr)
        return;
    m_indicator->setGeometry(1, 1, m_zFrame->width() - 2, m_zFrame->height() - 2);
    update();
}

bool CEngineProgramMultiFocusAcquireAutoZPositionDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_zFrame && event->type() == QEvent::Resize)
        FitIndicator();
    return QDialog::eventFilter(watched, event);
}

std::wstring CEngineProgramMultiFocusAcquireAutoZPositionDlg::ZText(double z)
{
    return CEngineDoubleUtils(z).GetStringRemoveZero(0);
}

double CEngineProgramMultiFocusAcquireAutoZPositionDlg::ReadZ(std::wstring_view text)
{
    std::string ascii;
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    // Stopping at the first non-ASCII character keeps the cast to char lossless.
    for (; i < text.size() && text[i] < 0x80; ++i)
        ascii.push_back(static_cast<char>(text[i]));
    // from_chars takes no '+', and reads the longest number at the start.
    const size_t start = !ascii.empty() && ascii[0] == '+' ? 1 : 0;
    double z = 0.0;
    // from_chars ignores the locale: "12.5 um" gives 12.5 and "12,5" gives 12.
    const auto [end, error] = std::from_chars(ascii.data() + start, ascii.data() + ascii.size(), z);
    // Text without a number and an overflow such as 1e999 come back as an error; inf and nan parse
    // and need the finite test. The last test refuses "+-3", which would read as -3 once the plus
    // is skipped.
    if (error != std::errc() || !std::isfinite(z) || (start == 1 && end > ascii.data() + 1 && ascii[1] == '-'))
        return 0.0;
    return z;
}

void CEngineProgramMultiFocusAcquireAutoZPositionDlg::AddZText(double z)
{
    m_zList->AddItem(ZText(z));
}

std::vector<double> CEngineProgramMultiFocusAcquireAutoZPositionDlg::ListNumbers() const
{
    std::vector<double> numbers;
    for (int i = 0; i < m_zList->GetCount(); ++i)
        numbers.push_back(ReadZ(m_zList->GetItemText(i)));
    return numbers;
}

int CEngineProgramMultiFocusAcquireAutoZPositionDlg::OnZPositionEdited(int item)
{
    // Rounds the edited item to what its text can show before it is compared: 5.0000001 becomes 5
    // and then merges with an existing 5.
    m_zList->SetItemText(item, ZText(ReadZ(m_zList->GetItemText(item))));
    std::vector<double> numbers;
    // From the end, since removing a row shifts only the rows after it, which are already read.
    for (int i = m_zList->GetCount() - 1; i >= 0; --i) {
        numbers.push_back(ReadZ(m_zList->GetItemText(i)));
        m_zList->RemoveItem(i);
    }
    std::sort(numbers.begin(), numbers.end());
    for (size_t i = 0; i < numbers.size(); ++i) {
        // After sorting, equal positions are neighbours, so comparing each with the one before
        // finds them: 7, 5, 5 goes back as 5, 7.
        if (i == 0 || std::fabs(numbers[i] - numbers[i - 1]) > kTolerance)
            AddZText(numbers[i]);
    }
    m_zList->ClearSelection();
    return 1;
}

void CEngineProgramMultiFocusAcquireAutoZPositionDlg::OnBnClickedButtonGrab()
{
    m_bAutoSend = m_autoSendCheck->isChecked() ? 1 : 0;
    if (m_zList->GetCount() == 0) {
        KyUi::ShowMessageBox(this, EngineResourceManager()->GetResourceString(kNoPositionString),
                             QCoreApplication::applicationName().toStdWString(), KyUi::MB_OK);
        return;
    }
    m_arrZPos = ListNumbers();
    std::sort(m_arrZPos.begin(), m_arrZPos.end());
    // A registry failure does not stop the watching.
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(true)) {
        key->WriteInt(kValueAutoSend, static_cast<uint32_t>(m_bAutoSend));
        key->WriteInt(kValueCount, static_cast<uint32_t>(m_arrZPos.size()));
        // Values of a longer earlier list stay behind in the key; the count written above keeps
        // them from being loaded.
        for (size_t i = 0; i < m_arrZPos.size(); ++i)
            key->WriteBinary(PositionValue(i), RegistryDouble::ToBytes(m_arrZPos[i]));
    }
    // From here only UpdateZ should change the list, since it removes rows by their index in
    // m_arrZPos.
    for (QWidget* control : {static_cast<QWidget*>(m_zList), static_cast<QWidget*>(m_autoSendCheck),
                             static_cast<QWidget*>(m_grabButton)})
        control->setEnabled(false);
}

void CEngineProgramMultiFocusAcquireAutoZPositionDlg::UpdateZ(double z)
{
    // A stage that stands still and reports the same value causes neither a redraw nor a new
    // search.
    if (z == m_dLastZ)
        return;
    m_dLastZ = z;
    m_indicator->display(QString::fromStdString(KyText::FormatFixed(z, m_decimals)));
    m_zFrame->update();
    // Only the reading itself is compared, not the way to it: going from 9.99 to 10.01 leaves 10
    // armed. One reading takes at most one position.
    const auto reached =
        std::find_if(m_arrZPos.begin(), m_arrZPos.end(), [z](double p) { return std::fabs(p - z) <= kTolerance; });
    if (reached == m_arrZPos.end())
        return;
    const auto index = static_cast<int>(reached - m_arrZPos.begin());
    // The position goes before the frame is taken, so a reading that arrives during the
    // acquisition cannot match it again.
    m_arrZPos.erase(reached);
    m_zList->RemoveItem(index);
    AcquireIntoParent();
    // Only the reading that took the last position ends the watching.
    if (m_arrZPos.empty())
        QDialog::accept();
}

// UpdateZ gets past this override with the qualified QDialog::accept; a plain accept() there would
// land here and leave the dialog open.
void CEngineProgramMultiFocusAcquireAutoZPositionDlg::accept()
{
}
