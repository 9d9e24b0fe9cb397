/*
 * Builds one editor for each control the driver reports, with the control's id as the widget id,
 * and ties it to the device both ways. BuildControls fills m_controls and must run before
 * OnInitDialog, which shows the current values from it. A change by the user goes through Apply to
 * the device; when it is refused, ShowValue puts the device's value back.
 */
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMFilterPage.h"

#include <linux/videodev2.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QSpinBox>

CVideoDeviceWDMFilterPage::CVideoDeviceWDMFilterPage(WdmSdk::CV4l2Device& device, QWidget* parent)
    : CVideoDevicePropertyPage(kDialogId, parent), m_device(device)
{
}

void CVideoDeviceWDMFilterPage::BuildControls()
{
    auto* layout = new QFormLayout(this);
    m_device.QueryControls(m_controls);
    for (const WdmSdk::V4l2Control& control : m_controls) {
        const int id = static_cast<int>(control.id);
        const QString name = QString::fromStdString(control.name);
        if (control.type == V4L2_CTRL_TYPE_BOOLEAN) {
            auto* box = AddControl(id, new QCheckBox(this));
            layout->addRow(name, box);
            connect(box, &QCheckBox::toggled, this, [this, control](bool on) { Apply(control, on ? 1 : 0); });
        } else if (!control.menu.empty()) {
            auto* list = AddControl(id, new QComboBox(this));
            // The menu index is kept as item data because a menu may have gaps: entries 1 and 3
            // fill rows 0 and 1, and choosing row 1 applies 3.
            for (const auto& [index, entry] : control.menu)
                list->addItem(QString::fromStdString(entry), static_cast<int>(index));
            layout->addRow(name, list);
            connect(list, &QComboBox::activated, this,
                    [this, control, list](int row) { Apply(control, list->itemData(row).toInt()); });
        } else {
            auto* spin = AddControl(id, new QSpinBox(this));
            spin->setRange(control.minimum, control.maximum);
            // A control that reports a step of 0 would leave the arrows of the spin box without
            // effect.
            spin->setSingleStep(std::max(control.step, 1));
            layout->addRow(name, spin);
            connect(spin, &QSpinBox::valueChanged, this, [this, control](int value) { Apply(control, value); });
        }
        Control(id)->setEnabled(!(control.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE)));
    }
}

void CVideoDeviceWDMFilterPage::OnInitDialog()
{
    for (const WdmSdk::V4l2Control& control : m_controls)
        ShowValue(control);
}

void CVideoDeviceWDMFilterPage::Apply(const WdmSdk::V4l2Control& control, int value)
{
    if (m_device.SetControl(control.id, value) != 0)
        ShowValue(control);
}

void CVideoDeviceWDMFilterPage::ShowValue(const WdmSdk::V4l2Control& control)
{
    // The default stays in place if the read gives no value.
    int32_t value = control.defaultValue;
    m_device.GetControl(control.id, value);
    QWidget* editor = Control(static_cast<int>(control.id));
    // Check boxes and spin boxes signal changes made by code too; unblocked, showing a value would
    // call Apply and write it to the device again.
    const QSignalBlocker quiet(editor);
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        box->setChecked(value != 0);
    else if (auto* list = qobject_cast<QComboBox*>(editor))
        list->setCurrentIndex(list->findData(value));
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(value);
}
