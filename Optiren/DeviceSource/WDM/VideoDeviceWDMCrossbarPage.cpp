/*
 * Lists the device's inputs when the controls are built and keeps the selection in step with the
 * device. A user's choice goes straight to SetInput; if that fails, ShowInput reads the input
 * back, as it also does when the dialog opens.
 */
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMCrossbarPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>

CVideoDeviceWDMCrossbarPage::CVideoDeviceWDMCrossbarPage(WdmSdk::CV4l2Device& device, QWidget* parent)
    : CVideoDevicePropertyPage(kDialogId, parent), m_device(device)
{
}

void CVideoDeviceWDMCrossbarPage::BuildControls()
{
    auto* layout = new QFormLayout(this);
    auto* inputs = AddControl(kInputList, new QComboBox(this));
    layout->addRow(Text(QStringLiteral("Input")), inputs);
    std::vector<WdmSdk::V4l2Input> offered;
    m_device.EnumInputs(offered);
    for (const WdmSdk::V4l2Input& input : offered)
        inputs->addItem(QString::fromStdString(input.name), input.index);
    // The activated signal comes from the user's choices only, not from setCurrentIndex. The row's
    // data holds the input's index, which need not equal the row.
    connect(inputs, &QComboBox::activated, this, [this, inputs](int row) {
        if (m_device.SetInput(inputs->itemData(row).toUInt()) != 0)
            ShowInput();
    });
}

void CVideoDeviceWDMCrossbarPage::OnInitDialog()
{
    ShowInput();
}

void CVideoDeviceWDMCrossbarPage::ShowInput()
{
    auto* inputs = ControlAs<QComboBox>(kInputList);
    uint32_t index = 0;
    m_device.GetInput(index);
    const QSignalBlocker quiet(inputs);
    inputs->setCurrentIndex(inputs->findData(index));
}
