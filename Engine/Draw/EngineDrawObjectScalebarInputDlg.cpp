/*
 * Asks for the length, unit and weight of a scale bar and remembers the last confirmed values in
 * the registry. The public fields carry the values both ways: the opener may set them before
 * DoModal, the first show replaces them with valid registry values and fills the controls, and
 * accept writes them back from the controls. Input that fails a check keeps the dialog open and
 * changes neither the fields nor the registry. The same registry key also serves the scale bar
 * object, which opens it through OpenRegistryKey.
 */
#include "Engine/Draw/EngineDrawObjectScalebarInputDlg.h"

#include "Engine/Draw/RegistryDouble.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <optional>

namespace {

constexpr const wchar_t* kValueLastUnit = L"LastUnit";
constexpr const wchar_t* kValueLastLength = L"LastLength";
constexpr const wchar_t* kValueLastWeight = L"LastWeight";

QString Text(const std::wstring& key)
{
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

// Builds the resource key of a text in this dialog: the number alone for the title, or the number,
// a dot and the rest for a control's text.
std::wstring DialogKey(const std::wstring& rest = {})
{
    std::wstring key = L"dlg" + std::to_wstring(CEngineDrawObjectScalebarInputDlg::IDD);
    return rest.empty() ? key : key + L"." + rest;
}

// Used for both typed and stored lengths, so the two obey the same limits. Zero and kLargestLength
// themselves pass; NaN and infinity do not.
bool IsLength(double value)
{
    return std::isfinite(value) && value >= 0.0 && value <= CEngineDrawObjectScalebarInputDlg::kLargestLength;
}

} // namespace

std::wstring CEngineDrawObjectScalebarInputDlg::RegistryKeyPath()
{
    CEngineApplicationManager* application = EngineApplicationManager();
    return L"SOFTWARE\\" + application->GetCompanyName() + L"\\" + application->GetSolutionName() + L"\\Scalebar";
}

std::unique_ptr<CKyRegistryKey> CEngineDrawObjectScalebarInputDlg::OpenRegistryKey(bool create)
{
    const std::wstring path = RegistryKeyPath();
    // An existing key is tried first, and creation follows only if that fails and was asked for.
    // The result can be null either way, so callers have to test it.
    std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(path, false);
    if (!key && create)
        key = CKyRegistryKey::Open(path, true);
    return key;
}

CEngineDrawObjectScalebarInputDlg::CEngineDrawObjectScalebarInputDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(Text(DialogKey()));
    setModal(true);

    m_lengthEdit = new QLineEdit(this);
    m_lengthEdit->setObjectName(QStringLiteral("8089"));
    m_lengthEdit->setAlignment(Qt::AlignCenter);
    m_unitList = new QComboBox(this);
    m_unitList->setObjectName(QStringLiteral("8087"));
    // The entries are added in the order of the unit numbers, so an index in the list is the unit
    // itself and needs no translation later.
    for (int unit = 0; unit <= kLastUnit; ++unit)
        m_unitList->addItem(Text(DialogKey(L"8087." + std::to_wstring(unit))));
    // The edit with its up-down control: digits only, within the weight range.
    m_weightSpin = new QSpinBox(this);
    m_weightSpin->setObjectName(QStringLiteral("8112"));
    m_weightSpin->setAlignment(Qt::AlignCenter);
    m_weightSpin->setRange(kLeastWeight, kGreatestWeight);
    m_okButton = new QPushButton(Text(DialogKey(L"1")), this);
    m_okButton->setObjectName(QStringLiteral("1"));
    m_okButton->setDefault(true);
    // The button goes to this class's accept, so the input is checked before the dialog can close.
    connect(m_okButton, &QPushButton::clicked, this, &CEngineDrawObjectScalebarInputDlg::accept);

    auto* lengthLabel = new QLabel(Text(DialogKey(L"label8089")), this);
    lengthLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* weightLabel = new QLabel(Text(DialogKey(L"label8112")), this);
    weightLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QGridLayout(this);
    layout->addWidget(lengthLabel, 0, 0);
    layout->addWidget(m_lengthEdit, 0, 1);
    layout->addWidget(m_unitList, 0, 2);
    layout->addWidget(m_okButton, 0, 3);
    layout->addWidget(weightLabel, 1, 0);
    layout->addWidget(m_weightSpin, 1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CEngineDrawObjectScalebarInputDlg::~CEngineDrawObjectScalebarInputDlg() = default;

int CEngineDrawObjectScalebarInputDlg::DoModal()
{
    // Whatever ends the dialog without acceptance, such as Escape or the close button, comes back
    // as IDCANCEL.
    return exec() == QDialog::Accepted ? KyUi::IDOK : KyUi::IDCANCEL;
}

void CEngineDrawObjectScalebarInputDlg::showEvent(QShowEvent* event)
{
    // Loading waits for the first show so that fields set after construction still count as
    // defaults. Later shows skip it and keep what the controls hold.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CEngineDrawObjectScalebarInputDlg::OnInitDialog()
{
    // The registry's values win over the opener's, when they are in range.
    if (const std::unique_ptr<CKyRegistryKey> key = OpenRegistryKey(false)) {
        // Each stored value is checked by itself, so a missing or invalid one leaves its field
        // alone without discarding the others. The comparison is unsigned, so a stored 0xFFFFFFFF
        // is rejected as too large and not read as -1.
        if (const auto unit = key->ReadInt(kValueLastUnit); unit && *unit <= static_cast<uint32_t>(kLastUnit))
            m_nUnit = static_cast<int>(*unit);
        if (const auto bytes = key->ReadBinary(kValueLastLength)) {
            // The bytes must first decode to a number and then pass the range check; otherwise the
            // opener's length stays.
            if (const auto length = RegistryDouble::FromBytes(*bytes); length && IsLength(*length))
                m_dLength = *length;
        }
        if (const auto weight = key->ReadInt(kValueLastWeight);
            weight && *weight >= static_cast<uint32_t>(kLeastWeight) && *weight <= static_cast<uint32_t>(kGreatestWeight))
            m_nWeight = static_cast<int>(*weight);
    }
    m_lengthEdit->setText(QString::fromStdString(KyText::FormatShortest(m_dLength)));
    // A unit outside the list selects nothing, and accept then reports it as -1.
    m_unitList->setCurrentIndex(m_nUnit >= 0 && m_nUnit <= kLastUnit ? m_nUnit : -1);
    // The spin box limits the value to its range, so a field outside it is shown as the nearest
    // allowed weight.
    m_weightSpin->setValue(m_nWeight);
}

void CEngineDrawObjectScalebarInputDlg::accept()
{
    const std::optional<double> length = KyText::ParseDouble(m_lengthEdit->text().toStdWString());
    // Text that is not a number and a number out of range get the same message. Returning without
    // the base accept keeps the dialog open, with the text selected for retyping.
    if (!length || !IsLength(*length)) {
        KyUi::ShowMessageBox(this, EngineResourceManager()->GetResourceText(DialogKey(L"8089.range")),
                             windowTitle().toStdWString(), KyUi::MB_OK | KyUi::MB_ICONEXCLAMATION);
        m_lengthEdit->setFocus();
        m_lengthEdit->selectAll();
        return;
    }
    // Makes the spin box take in text still being edited before its value is read.
    m_weightSpin->interpretText();
    const int weight = m_weightSpin->value();
    if (weight < kLeastWeight || weight > kGreatestWeight) {
        KyUi::ShowMessageBox(this, EngineResourceManager()->GetResourceText(DialogKey(L"8112.range")),
                             windowTitle().toStdWString(), KyUi::MB_OK | KyUi::MB_ICONEXCLAMATION);
        m_weightSpin->setFocus();
        return;
    }
    // The fields change only after both checks have passed, so a refused entry leaves the earlier
    // values in place.
    m_dLength = *length;
    m_nWeight = weight;
    m_nUnit = m_unitList->currentIndex();
    // Registry failures leave the dialog's result as it is.
    if (const std::unique_ptr<CKyRegistryKey> key = OpenRegistryKey(true)) {
        // With no unit selected the index is -1, which would be stored as 4294967295; skipping the
        // write keeps the last valid unit.
        if (m_nUnit >= 0)
            key->WriteInt(kValueLastUnit, static_cast<uint32_t>(m_nUnit));
        key->WriteBinary(kValueLastLength, RegistryDouble::ToBytes(m_dLength));
        key->WriteInt(kValueLastWeight, static_cast<uint32_t>(m_nWeight));
    }
    // The base accept closes the dialog with Accepted, which DoModal turns into IDOK. It runs even
    // when the registry key could not be opened.
    QDialog::accept();
}
