/*
 * Extends the coordinate dialog with an angle, which goes through the base's number fields and
 * comes back to OnOK in the same value list as the coordinates. Opening loads the angle from the
 * registry into m_dAngle and shows it; accepting does the reverse.
 */
#include "Engine/Construct/EngineMeasureCombineUIAlignKeyDlg.h"

#include "Engine/Draw/RegistryDouble.h"
#include "Platform/Registry/KyRegistry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr const wchar_t* kAlignKeyOptionKey = L"AlignKeyOption";
constexpr const wchar_t* kAngleValue = L"ANGLE";
// X, Y and Z take indices 0 to 2 in the base, so the angle field added by this constructor is
// number 3.
constexpr std::size_t kAngleField = 3;
} // namespace

CEngineMeasureCombineUIAlignKeyDlg::CEngineMeasureCombineUIAlignKeyDlg(QWidget* parent)
    : CombineCoordinateDialog(IDD, kAlignKeyOptionKey, parent)
{
    auto* angleGroup = new QGroupBox(Text(L"groupAngle"), this);
    auto* row = new QHBoxLayout(angleGroup);
    row->addWidget(new QLabel(QStringLiteral("Angle :"), angleGroup));
    const NumberField angle = AddNumberField(8088, 8089, -kLargestAngle, kLargestAngle, false);
    row->addWidget(angle.edit);
    row->addWidget(angle.upDown);
    row->addStretch();
    m_layout->addWidget(angleGroup, 2, 0);
    AddOkButton(m_layout, 3, 1);
}

void CEngineMeasureCombineUIAlignKeyDlg::OnInitDialog()
{
    CombineCoordinateDialog::OnInitDialog();
    // Without a key or a usable stored value, m_dAngle keeps what it held before.
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(kAlignKeyOptionKey, false))
        if (const auto stored = ReadDouble(*key, kAngleValue, -kLargestAngle, kLargestAngle))
            m_dAngle = *stored;
    ShowNumber(m_fields[kAngleField], m_dAngle);
}

bool CEngineMeasureCombineUIAlignKeyDlg::OnOK(const std::vector<double>& values)
{
    m_dAngle = values[kAngleField];
    // A null key means only that the angle is not remembered; the entry is still accepted.
    if (const std::unique_ptr<CKyRegistryKey> key = StoreCoordinates(values))
        key->WriteBinary(kAngleValue, RegistryDouble::ToBytes(m_dAngle));
    return true;
}
