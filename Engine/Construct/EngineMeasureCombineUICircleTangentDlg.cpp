/*
 * Offers two radio buttons and carries the choice as 0 or 1 in m_nTangentOption, which is loaded
 * from the registry on opening and written back on OK. The caller reads the member after the
 * dialog is accepted.
 */
#include "Engine/Construct/EngineMeasureCombineUICircleTangentDlg.h"

#include "Platform/Registry/KyRegistry.h"

#include <QFrame>
#include <QGridLayout>
#include <QRadioButton>

namespace {
constexpr const wchar_t* kCombineOptionKey = L"CombineOption";
constexpr const wchar_t* kTangentValue = L"LineCircleTangentOption";
} // namespace

CEngineMeasureCombineUICircleTangentDlg::CEngineMeasureCombineUICircleTangentDlg(QWidget* parent)
    : CombineOptionDialog(IDD, parent)
{
    auto* layout = new QGridLayout(this);
    // Both buttons share this dialog as parent, so Qt makes them exclusive: checking one clears
    // the other, and OnOK needs to ask only m_outer.
    m_inner = new QRadioButton(Text(L"8114"), this);
    m_inner->setObjectName(QStringLiteral("8114"));
    m_outer = new QRadioButton(Text(L"8115"), this);
    m_outer->setObjectName(QStringLiteral("8115"));
    layout->addWidget(m_inner, 0, 0);
    layout->addWidget(m_outer, 0, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line, 1, 0, 1, 2);
    AddOkButton(layout, 2, 2);
}

void CEngineMeasureCombineUICircleTangentDlg::OnInitDialog()
{
    // The key is opened for reading only; if it or the value is absent, the member's present
    // choice is shown.
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(kCombineOptionKey, false))
        if (const auto stored = ReadInt(*key, kTangentValue, 0, 1))
            m_nTangentOption = *stored;
    (m_nTangentOption == 1 ? m_outer : m_inner)->setChecked(true);
}

bool CEngineMeasureCombineUICircleTangentDlg::OnOK(const std::vector<double>& /*values*/)
{
    m_nTangentOption = m_outer->isChecked() ? 1 : 0;
    // If the key cannot be opened, the choice still holds for this use but is not remembered.
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(kCombineOptionKey, true))
        key->WriteInt(kTangentValue, static_cast<uint32_t>(m_nTangentOption));
    return true;
}
