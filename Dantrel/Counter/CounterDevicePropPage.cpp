/*
 * Shows a counter's unit and update period and takes them back on OK. The values travel through
 * two public members: LoadControls writes them into the controls, and OnOK reads the controls into
 * them, so the device is not touched on that path. OnRestoreDefaults goes the other way round,
 * changing the device first and then copying its values into the members and controls. The period
 * is an integer of milliseconds in the members and text in seconds in the edit.
 */
#include "Dantrel/Counter/CounterDevicePropPage.h"

#include "Dantrel/CounterDeviceBase.h"
#include "Dantrel/DantrelResource.h"
#include "Dantrel/ReplyText.h"
#include "Dantrel/SpinButton.h"
#include "Platform/Text/KyText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The string ids of the unit names, nm to mile.
constexpr int kFirstUnitString = 1013;
// The units' string ids must follow one another without a gap: 1013 to 1023 become list indexes 0
// to 10, and the index is the stored unit code.
constexpr int kUnitCount = 11;

QString PeriodText(int milliseconds)
{
    // Three decimals keep the leading and trailing zeros that the edit's mask expects: 50 becomes
    // "0.050".
    return QString::fromStdString(KyText::Format("%.3f", milliseconds / 1000.0));
}

} // namespace

CCounterDevicePropPage::CCounterDevicePropPage(const QString& title, CCounterDeviceBase* device)
    : DantrelPropertyPage(title.isEmpty() ? DantrelResource::Text(L"dlg1000") : title), m_pDevice(device)
{
    setObjectName(QStringLiteral("CCounterDevicePropPage"));
}

void CCounterDevicePropPage::OnInitDialog()
{
    m_unitCombo = new QComboBox(this);
    m_unitCombo->setObjectName(QStringLiteral("UnitCombo"));
    for (int i = 0; i < kUnitCount; ++i)
        m_unitCombo->addItem(DantrelResource::Text(std::to_wstring(kFirstUnitString + i)));
    m_periodEdit = new QLineEdit(this);
    m_periodEdit->setObjectName(QStringLiteral("PeriodEdit"));
    m_periodEdit->setInputMask(QStringLiteral("9.999"));
    m_periodEdit->setText(QStringLiteral("0.000"));
    m_periodSpin = new SpinButton(this);
    m_periodSpin->setObjectName(QStringLiteral("PeriodSpin"));
    m_periodSpin->SetBuddy(m_periodEdit, false);
    m_periodSpin->SetDeltaPosHandler([this](int, int delta) { return OnPeriodStep(delta); });

    auto* counterGroup = new QGroupBox(DantrelResource::Text(L"dlg1000.counterGroup"), this);
    auto* counterLayout = new QHBoxLayout(counterGroup);
    counterLayout->addWidget(new QLabel(DantrelResource::Text(L"dlg1000.unit"), counterGroup));
    counterLayout->addWidget(m_unitCombo, 1);
    auto* updateGroup = new QGroupBox(DantrelResource::Text(L"dlg1000.updateGroup"), this);
    auto* updateLayout = new QHBoxLayout(updateGroup);
    updateLayout->addWidget(new QLabel(DantrelResource::Text(L"dlg1000.period"), updateGroup));
    updateLayout->addWidget(m_periodEdit, 1);
    updateLayout->setSpacing(0);
    updateLayout->addWidget(m_periodSpin);
    auto* layout = new QGridLayout(this);
    layout->addWidget(counterGroup, 0, 0);
    layout->addWidget(updateGroup, 1, 0);
    layout->setRowStretch(2, 1);

    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // LoadControls does not mark the page as modified.
    connect(m_unitCombo, &QComboBox::activated, this, [this] { SetModified(); });
    LoadControls();
}

void CCounterDevicePropPage::LoadControls()
{
    // Before the controls exist the values simply stay in the members; OnInitDialog shows them at
    // its end.
    if (!HasWindow())
        return;
    m_periodEdit->setText(PeriodText(m_nPeriod));
    // A unit code outside the list shows as no selection, and OnOK then keeps that code.
    m_unitCombo->setCurrentIndex(m_nUnit >= 0 && m_nUnit < kUnitCount ? m_nUnit : -1);
}

int CCounterDevicePropPage::TypedPeriod() const
{
    // Rounding comes before the cast, which cuts off decimals: a product just under a whole number
    // would otherwise lose a millisecond. The clamp keeps the value within what an int can hold.
    const double milliseconds = std::round(ReplyText::ReadNumber(m_periodEdit->text().toStdWString()) * 1000.0);
    return static_cast<int>(std::clamp(milliseconds, 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}

bool CCounterDevicePropPage::OnPeriodStep(int delta)
{
    const int period = TypedPeriod();
    // Only the sign of the step counts, not its size. The limits act on the result: from a typed
    // 0.020 a step up gives 0.021, but a step down gives 0.050.
    m_periodEdit->setText(PeriodText(delta < 0 ? std::min(period + 1, kStepHighest) : std::max(period - 1, kStepLowest)));
    SetModified();
    return true;
}

void CCounterDevicePropPage::OnOK()
{
    if (!HasWindow())
        return;
    m_nPeriod = TypedPeriod();
    if (m_unitCombo->currentIndex() >= 0)
        m_nUnit = m_unitCombo->currentIndex();
}

void CCounterDevicePropPage::OnRestoreDefaults()
{
    if (!m_pDevice)
        return;
    // The model's properties change at once, whatever the sheet's end.
    m_pDevice->SetDefaultProperties();
    // Read after the reset, so the page shows what the model has just set.
    const CCounterDevicePropertiesBase* p = m_pDevice->GetCounterProperties();
    m_nUnit = p->GetUnit();
    m_nPeriod = p->GetUpdatePeriod();
    // The device already holds these values, so nothing is left to apply.
    SetModified(false);
    LoadControls();
}
