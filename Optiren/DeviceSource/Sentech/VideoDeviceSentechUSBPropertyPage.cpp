/*
 * Lays out and updates rows of sliders, texts and check boxes for the pages derived from it. The
 * Add functions register a control under its dialog id and route its signal to a virtual handler
 * together with that id. The Show functions and IsChecked look the control up by the same id, so
 * it has to be added before it is shown or read.
 */
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

CVideoDeviceSentechUSBPropertyPage::CVideoDeviceSentechUSBPropertyPage(int dialogId, CVideoDeviceSentechUSB* device,
                                                                       QWidget* parent) :
    CVideoDevicePropertyPage(dialogId, parent), m_pDevice(device)
{
}

QSlider* CVideoDeviceSentechUSBPropertyPage::AddSlider(QGridLayout* layout, int row, const QString& label,
                                                       int sliderId, int textId)
{
    layout->addWidget(new QLabel(label, this), row, 0);
    auto* slider = AddControl(sliderId, new QSlider(Qt::Horizontal, this));
    layout->addWidget(slider, row, 1);
    layout->addWidget(AddControl(textId, new QLabel(this)), row, 2);
    connect(slider, &QSlider::valueChanged, this, [this, sliderId](int position) { OnSliderMoved(sliderId, position); });
    return slider;
}

QCheckBox* CVideoDeviceSentechUSBPropertyPage::AddCheck(QGridLayout* layout, int row, int column, int checkId)
{
    auto* check = AddControl(checkId, new QCheckBox(Text(checkId), this));
    layout->addWidget(check, row, column);
    // Unlike toggled, clicked is not emitted by setChecked, so ShowCheck needs no signal blocker.
    connect(check, &QCheckBox::clicked, this, [this, checkId] { OnCheckClicked(checkId); });
    return check;
}

void CVideoDeviceSentechUSBPropertyPage::ShowSlider(int sliderId, int textId, int minimum, int maximum, int position,
                                                    bool enabled, const QString& text)
{
    auto* slider = ControlAs<QSlider>(sliderId);
    // Both setRange, when it pushes the old position into the new range, and setValue can emit
    // valueChanged. Without the blocker a mere refresh would reach OnSliderMoved and write to the
    // camera.
    QSignalBlocker block(slider);
    slider->setRange(minimum, maximum);
    slider->setValue(position);
    slider->setEnabled(enabled);
    Control(textId)->setEnabled(enabled);
    ShowText(textId, text);
}

void CVideoDeviceSentechUSBPropertyPage::ShowText(int textId, const QString& text)
{
    ControlAs<QLabel>(textId)->setText(text);
}

void CVideoDeviceSentechUSBPropertyPage::ShowCheck(int checkId, bool checked)
{
    ControlAs<QCheckBox>(checkId)->setChecked(checked);
}

bool CVideoDeviceSentechUSBPropertyPage::IsChecked(int checkId) const
{
    return ControlAs<QCheckBox>(checkId)->isChecked();
}
