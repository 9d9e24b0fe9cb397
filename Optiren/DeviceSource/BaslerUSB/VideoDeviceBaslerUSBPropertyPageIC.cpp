/*
 * Drives five integer camera features from one table, kFeatures, which ties each slider and text
 * to the feature name used for the lookup. BuildControls makes one row per entry, Refresh loads
 * ranges and values from the camera, and a slider move is written by OnSliderMoved and read back
 * by ShowValue. Positions are the camera's integers themselves, with no scale in between.
 */
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageIC.h"

#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <climits>

namespace {

// Camera integers have 64 bits and slider positions are int, so larger values stop at the int
// limits: 5,000,000,000 becomes 2,147,483,647.
int ToPosition(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

// The order here is the row order on the page. Slots keep references to these entries, so the
// table must have static lifetime.
const CVideoDeviceBaslerUSBPropertyPageIC::Feature CVideoDeviceBaslerUSBPropertyPageIC::kFeatures[5] = {
    {kHueSlider, kHueText, "BslHueValue", "Hue", true},
    {kSaturationSlider, kSaturationText, "BslSaturationValueRaw", "Saturation", true},
    {kGammaSlider, kGammaText, "GammaRaw", "Gamma", false},
    {kContrastSlider, kContrastText, "BslContrastRaw", "Contrast", false},
    {kBrightnessSlider, kBrightnessText, "BslBrightnessRaw", "Brightness", false},
};

CVideoDeviceBaslerUSBPropertyPageIC::CVideoDeviceBaslerUSBPropertyPageIC(CVideoDeviceBaslerUSB* device,
                                                                         BaslerSdk::CBaslerUsbInstantCamera* camera,
                                                                         QWidget* parent) :
    CVideoDevicePropertyPage(kDialogId, parent), m_pDevice(device), m_pCamera(camera)
{
}

void CVideoDeviceBaslerUSBPropertyPageIC::BuildControls()
{
    auto* layout = new QGridLayout(this);
    int row = 0;
    for (const Feature& feature : kFeatures) {
        layout->addWidget(new QLabel(Text(QString::fromLatin1(feature.label)), this), row, 0);
        auto* slider = AddControl(feature.sliderId, new QSlider(Qt::Horizontal, this));
        layout->addWidget(slider, row, 1);
        layout->addWidget(AddControl(feature.textId, new QLabel(this)), row, 2);
        // Capturing by reference is sound because feature refers to an element of the static
        // table, not to a local copy; a by-value loop variable would leave the slot with a
        // dangling reference.
        connect(slider, &QSlider::valueChanged, this,
                [this, &feature](int position) { OnSliderMoved(feature, position); });
        ++row;
    }
    layout->setRowStretch(row, 1);
}

void CVideoDeviceBaslerUSBPropertyPageIC::OnInitDialog()
{
    ScopedWaitCursor wait;
    Refresh();
}

void CVideoDeviceBaslerUSBPropertyPageIC::OnRefresh()
{
    Refresh();
}

void CVideoDeviceBaslerUSBPropertyPageIC::Refresh()
{
    for (const Feature& feature : kFeatures) {
        // The try sits inside the loop, so a missing feature skips its own row and the remaining
        // rows are still refreshed.
        try {
            BaslerSdk::IntegerParameter parameter(*m_pCamera, feature.name);
            const int64_t minimum = parameter.GetMin();
            const int64_t maximum = parameter.GetMax();
            const int64_t value = parameter.GetValue();
            auto* slider = ControlAs<QSlider>(feature.sliderId);
            // Keeps setRange and setValue from calling OnSliderMoved, which would write to the
            // camera during a refresh.
            QSignalBlocker block(slider);
            slider->setRange(ToPosition(minimum), ToPosition(maximum));
            if (feature.tickEveryStep)
                slider->setTickInterval(1);
            slider->setValue(ToPosition(value));
            // Shows the full 64-bit value, even where the slider position had to be clamped.
            ControlAs<QLabel>(feature.textId)->setText(QString::number(value));
        } catch (const BaslerSdk::SdkError&) {
            // The camera lacks the feature: its controls stay as they are.
        }
    }
}

void CVideoDeviceBaslerUSBPropertyPageIC::ShowValue(const Feature& feature)
{
    try {
        const BaslerSdk::IntegerParameter parameter(*m_pCamera, feature.name);
        ControlAs<QLabel>(feature.textId)->setText(QString::number(parameter.GetValue()));
    } catch (const BaslerSdk::SdkError&) {
    }
}

void CVideoDeviceBaslerUSBPropertyPageIC::OnSliderMoved(const Feature& feature, int position)
{
    try {
        // The parameter is created inside the try, so a failed lookup by name is handled like a
        // refused value.
        BaslerSdk::IntegerParameter(*m_pCamera, feature.name).SetValue(position, true);
    } catch (const BaslerSdk::SdkError&) {
        // Refused: the text shows the value the camera kept.
    }
    ShowValue(feature);
}
