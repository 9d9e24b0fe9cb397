/*
 * Asks for a coordinate triple and an angle, starting from the values last stored in the registry
 * and storing them again on OK. The order in which the fields are added is the contract between
 * the methods: coordinates take indexes 0 to 2 and the angle index 3.
 */
#include "Engine/Measure/EngineMeasureCombineUIAlignKeyDlg.h"

#include "Engine/Draw/RegistryDouble.h"
#include "Platform/Registry/KyRegistry.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr const wchar_t* kAlignKeyOptionKey = L"AlignKeyOption";
constexpr const wchar_t* kAngleValue = L"ANGLE";
} // namespace

CEngineMeasureCombineUIAlignKeyDlg::CEngineMeasureCombineUIAlignKeyDlg(QWidget* parent)
    : CombineOptionDialog(IDD, parent)
{
    QGridLayout* layout = LayOutNoteAndCoordinates(m_unitCombo);
    auto* angleGroup = new QGroupBox(Text(L"groupAngle"), this);
    auto* row = new QHBoxLayout(angleGroup);
    row->addWidget(new QLabel(QStringLiteral("Angle :"), angleGroup));
    const NumberField angle = AddNumberField(8088, 8089, -kLargestAngle, kLargestAngle, false);
    row->addWidget(angle.edit);
    row->addWidget(angle.upDown);
    row->addStretch();
    layout->addWidget(angleGroup, 2, 0);
    AddOkButton(layout, 3, 1);
}

void CEngineMeasureCombineUIAlignKeyDlg::OnInitDialog()
{
    ReadCoordinates(kAlignKeyOptionKey, m_dX, m_dY, m_dZ);
    // A missing key, or an angle that ReadDouble does not return, leaves m_dAngle as it was. The
    // limits match those of the field.
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(kAlignKeyOptionKey, false))
        if (const auto stored = ReadDouble(*key, kAngleValue, -kLargestAngle, kLargestAngle))
            m_dAngle = *stored;
    ShowNumber(m_fields[3], m_dAngle);
}

bool CEngineMeasureCombineUIAlignKeyDlg::OnOK(const std::vector<double>& values)
{
    m_dX = values[0];
    m_dY = values[1];
    m_dZ = values[2];
    m_dAngle = values[3];
    // The unit goes to the member only; it is not written to the registry.
    m_nUnit = m_unitCombo->currentIndex();
    // The members are already set, so the dialog still accepts when the key cannot be opened.
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(kAlignKeyOptionKey, true)) {
        WriteCoordinates(*key, m_dX, m_dY, m_dZ);
        key->WriteBinary(kAngleValue, RegistryDouble::ToBytes(m_dAngle));
    }
    return true;
}
