/*
 * Keeps a spin box and the tuner's frequency in step: a change in the box goes to the device, and
 * ShowFrequency then reads back what the device holds. BuildControls must fill m_tuner first,
 * because both the range and the tuning call use it.
 */
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMTunerPage.h"

#include <QFormLayout>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <climits>

CVideoDeviceWDMTunerPage::CVideoDeviceWDMTunerPage(WdmSdk::CV4l2Device& device, uint32_t tuner, QWidget* parent)
    : CVideoDevicePropertyPage(kDialogId, parent), m_device(device), m_nTuner(tuner)
{
}

void CVideoDeviceWDMTunerPage::BuildControls()
{
    auto* layout = new QFormLayout(this);
    auto* frequency = AddControl(kFrequency, new QSpinBox(this));
    layout->addRow(Text(QStringLiteral("Frequency")), frequency);
    m_device.GetTuner(m_nTuner, m_tuner);
    const auto limit = [](uint32_t value) { return static_cast<int>(std::min<uint32_t>(value, INT_MAX)); };
    // The inner maximum keeps the range valid when rangeHigh lies below rangeLow.
    frequency->setRange(limit(m_tuner.rangeLow), limit(std::max(m_tuner.rangeLow, m_tuner.rangeHigh)));
    // Connected after setRange, which may move the initial value and would otherwise tune the
    // device.
    connect(frequency, &QSpinBox::valueChanged, this, [this](int value) {
        m_device.SetFrequency(m_nTuner, m_tuner.type, static_cast<uint32_t>(value));
        ShowFrequency();
    });
}

void CVideoDeviceWDMTunerPage::OnInitDialog()
{
    ShowFrequency();
}

void CVideoDeviceWDMTunerPage::ShowFrequency()
{
    auto* frequency = ControlAs<QSpinBox>(kFrequency);
    uint32_t value = 0;
    if (m_device.GetFrequency(m_nTuner, value) != 0)
        return;
    // Without this, setValue would tune the device again.
    const QSignalBlocker quiet(frequency);
    frequency->setValue(static_cast<int>(std::min<uint32_t>(value, INT_MAX)));
}
