/*
 * Fills a page of controls from the live camera, writes each user change straight back and then
 * rereads the camera for display. Float features sit on integer sliders: RefreshFloat picks a
 * scale per control and keeps it in m_controls, and OnSliderMoved divides by that same scale, so a
 * refresh has to come before the first move. The three colours share the one BalanceRatio feature,
 * which is why BalanceRatioSelector is set before each access. Feature reads and writes catch SDK
 * errors one feature at a time, so a missing one does not stop the rest.
 */
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageCC.h"

#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSB.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"
#include "Platform/Text/KyText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Entries of the automatic modes.
constexpr int kOff = 0;
// Entry 1 is not written by this page, but RefreshAuto still shows it as automatic, because it
// treats everything except kOff that way.
constexpr int kContinuous = 2;

// Labels of the pixel-format entries 0 to 27.
constexpr const char* kPixelFormatLabels[] = {
    "Mono8",        "Mono10",       "Mono10p",      "Mono12",       "Mono12p",    "Bayer 8Bits", "Bayer 8Bits",
    "Bayer 8Bits",  "Bayer 8Bits",  "BayerGR10",    "BayerGR10p",   "BayerRG10",  "BayerRG10p",  "BayerGB10",
    "BayerGB10p",   "BayerBG10",    "BayerBG10p",   "Bayer 16Bits", "BayerGR12p", "Bayer 16Bits", "BayerRG12p",
    "Bayer 16Bits", "BayerGB12p",   "Bayer 16Bits", "BayerBG12p",   "RGB8",       "BGR8",        "YCbCr422_8",
};
// PixelFormatLabel indexes the table with the entry number itself, so table and enumeration must
// grow together and in the same order.
static_assert(std::size(kPixelFormatLabels) == BaslerSdk::kPixelFormatCount);

// The largest factor (1000 down to 1) at which the range fits a slider.
int ScaleFor(double minimum, double maximum)
{
    int scale = CVideoDeviceBaslerUSBPropertyPageCC::kSliderScale;
    // A maximum of 10,000,000 gives 10,000,000,000 at scale 1000, which is above INT_MAX, and
    // 1,000,000,000 at scale 100, which fits, so the result is 100. The larger magnitude of both
    // ends decides, so a wide negative range counts too. At scale 1 the loop stops even if the
    // range still does not fit; ToPosition then clamps it.
    while (scale > 1 && std::max(std::abs(minimum), std::abs(maximum)) * scale > INT_MAX)
        scale /= 10;
    return scale;
}

int ToPosition(double value)
{
    // Converting a double outside the int range is undefined in C++, so the clamp has to come
    // before the cast. The cast drops any fraction, which is why callers round first.
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

QString FloatText(double value)
{
    return QString::fromStdString(KyText::FormatFixed(value, 2));
}

} // namespace

QString CVideoDeviceBaslerUSBPropertyPageCC::PixelFormatLabel(int value)
{
    // An entry number outside the table gives a null string instead of reading past the array.
    return value >= 0 && value < BaslerSdk::kPixelFormatCount ? QString::fromLatin1(kPixelFormatLabels[value])
                                                              : QString();
}

// BuildControls takes m_controls by index, so the order gain, exposure, red, green, blue must
// stay. The last number is the BalanceRatioSelector entry, or -1 for a feature without a selector.
CVideoDeviceBaslerUSBPropertyPageCC::CVideoDeviceBaslerUSBPropertyPageCC(CVideoDeviceBaslerUSB* device,
                                                                         BaslerSdk::CBaslerUsbInstantCamera* camera,
                                                                         QWidget* parent) :
    CVideoDevicePropertyPage(kDialogId, parent),
    m_pDevice(device),
    m_pCamera(camera),
    m_controls{{kGainSlider, kGainText, -1},
               {kExposureSlider, kExposureText, -1},
               {kRedSlider, kRedText, 0},
               {kGreenSlider, kGreenText, 1},
               {kBlueSlider, kBlueText, 2}}
{
}

void CVideoDeviceBaslerUSBPropertyPageCC::BuildControls()
{
    auto* layout = new QGridLayout(this);
    auto addSlider = [&](int row, const QString& label, const FloatControl& control) {
        layout->addWidget(new QLabel(label, this), row, 0);
        auto* slider = AddControl(control.sliderId, new QSlider(Qt::Horizontal, this));
        layout->addWidget(slider, row, 1);
        layout->addWidget(AddControl(control.textId, new QLabel(this)), row, 2);
        // The id is captured by value because the slot runs long after BuildControls has returned.
        // valueChanged also fires for changes made by code, so RefreshFloat has to block it.
        connect(slider, &QSlider::valueChanged, this,
                [this, id = control.sliderId](int position) { OnSliderMoved(id, position); });
    };
    auto addCheck = [&](int id, int row, int column) {
        auto* check = AddControl(id, new QCheckBox(Text(id), this));
        layout->addWidget(check, row, column);
        return check;
    };

    addSlider(0, Text(QStringLiteral("Gain")), m_controls[0]);
    addSlider(1, Text(QStringLiteral("Exposure")), m_controls[1]);
    layout->addWidget(new QLabel(Text(QStringLiteral("WhiteBalance")), this), 2, 0, 1, 3);
    addSlider(3, Text(QStringLiteral("Red")), m_controls[2]);
    addSlider(4, Text(QStringLiteral("Green")), m_controls[3]);
    addSlider(5, Text(QStringLiteral("Blue")), m_controls[4]);
    for (int id : {kGainAuto, kExposureAuto, kWhiteBalanceAuto}) {
        QCheckBox* check = addCheck(id, id == kGainAuto ? 0 : id == kExposureAuto ? 1 : 2, 3);
        // clicked fires for user clicks but not for setChecked, so the refresh methods can set the
        // boxes without blocking signals.
        connect(check, &QCheckBox::clicked, this, [this, id] { OnAutoClicked(id); });
    }
    layout->addWidget(new QLabel(Text(QStringLiteral("PixelFormat")), this), 6, 0);
    auto* formats = AddControl(kPixelFormat, new QComboBox(this));
    layout->addWidget(formats, 6, 1, 1, 2);
    connect(formats, &QComboBox::currentIndexChanged, this, [this] { OnPixelFormatSelected(); });
    layout->addWidget(new QLabel(Text(QStringLiteral("Flip")), this), 7, 0);
    for (int id : {kReverseX, kReverseY}) {
        QCheckBox* check = addCheck(id, 7, id == kReverseX ? 1 : 2);
        connect(check, &QCheckBox::clicked, this, [this, id] { OnFlipClicked(id); });
    }
    layout->setRowStretch(8, 1);
}

// The format list is filled here only; Refresh covers the sliders, automatic modes and flips.
void CVideoDeviceBaslerUSBPropertyPageCC::OnInitDialog()
{
    ScopedWaitCursor wait;
    FillPixelFormats();
    Refresh();
}

void CVideoDeviceBaslerUSBPropertyPageCC::OnRefresh()
{
    Refresh();
}

void CVideoDeviceBaslerUSBPropertyPageCC::FillPixelFormats()
{
    auto* formats = ControlAs<QComboBox>(kPixelFormat);
    // Clearing and filling the box changes its current index, which would otherwise run
    // OnPixelFormatSelected and interrupt the stream. The block lasts to the end of the method and
    // so covers setCurrentIndex too.
    QSignalBlocker block(formats);
    formats->clear();
    for (int value = 0; value < BaslerSdk::kPixelFormatCount; ++value) {
        // Formats the camera cannot take are left out, so a row number is not an entry number; the
        // entry travels as item data. If only 0, 5 and 26 can be set, row 2 carries 26.
        if (m_pCamera->PixelFormat.CanSetValue(value))
            formats->addItem(PixelFormatLabel(value), value);
    }
    try {
        // findData returns -1 for a format that is not listed, which leaves the box without a
        // selection.
        formats->setCurrentIndex(formats->findData(static_cast<int>(m_pCamera->PixelFormat.GetValue())));
    } catch (const BaslerSdk::SdkError&) {
    }
}

// Red, green and blue all get the same BalanceRatio object; the caller must select the colour
// before using it.
BaslerSdk::FloatParameter& CVideoDeviceBaslerUSBPropertyPageCC::FeatureOf(const FloatControl& control)
{
    if (control.sliderId == kGainSlider)
        return m_pCamera->Gain;
    if (control.sliderId == kExposureSlider)
        return m_pCamera->ExposureTime;
    return m_pCamera->BalanceRatio;
}

CVideoDeviceBaslerUSBPropertyPageCC::FloatControl* CVideoDeviceBaslerUSBPropertyPageCC::ControlOf(int sliderId)
{
    for (FloatControl& control : m_controls) {
        if (control.sliderId == sliderId)
            return &control;
    }
    return nullptr;
}

// Returns 0 for an id that belongs to none of the sliders, so check it before dividing.
int CVideoDeviceBaslerUSBPropertyPageCC::SliderScaleOf(int sliderId) const
{
    for (const FloatControl& control : m_controls) {
        if (control.sliderId == sliderId)
            return control.scale;
    }
    return 0;
}

void CVideoDeviceBaslerUSBPropertyPageCC::RefreshFloat(FloatControl& control, BaslerSdk::FloatParameter& feature)
{
    try {
        // The selector decides which colour's limits and value the following reads return.
        if (control.colour >= 0)
            m_pCamera->BalanceRatioSelector.SetValue(control.colour);
        // Everything is read before a widget or the scale changes, so an error here leaves the
        // control in its previous, consistent state.
        const double minimum = feature.GetMin();
        const double maximum = feature.GetMax();
        const double value = feature.GetValue();
        control.scale = ScaleFor(minimum, maximum);
        auto* slider = ControlAs<QSlider>(control.sliderId);
        // Without the block, setRange or setValue would call OnSliderMoved and write a rounded
        // value back to the camera during a mere refresh.
        QSignalBlocker block(slider);
        // The limits are rounded inwards so that no position stands for a value outside the
        // camera's range: a minimum of 0.0125 at scale 1000 is 12.5 and becomes position 13, or
        // 0.013.
        slider->setRange(ToPosition(std::ceil(minimum * control.scale)), ToPosition(std::floor(maximum * control.scale)));
        slider->setValue(ToPosition(std::round(value * control.scale)));
        ControlAs<QLabel>(control.textId)->setText(FloatText(value));
    } catch (const BaslerSdk::SdkError&) {
        // The camera lacks the feature: its controls stay as they are.
    }
}

BaslerSdk::EnumParameter& CVideoDeviceBaslerUSBPropertyPageCC::AutoFeatureOf(int checkId)
{
    if (checkId == kGainAuto)
        return m_pCamera->GainAuto;
    if (checkId == kExposureAuto)
        return m_pCamera->ExposureAuto;
    return m_pCamera->BalanceWhiteAuto;
}

void CVideoDeviceBaslerUSBPropertyPageCC::RefreshAuto(int checkId, const std::vector<int>& controlIds)
{
    BaslerSdk::EnumParameter& feature = AutoFeatureOf(checkId);
    try {
        // The mode is read first; if that fails, neither the enabled states nor the check box
        // change.
        const bool manual = feature.GetValue() == kOff;
        for (int id : controlIds)
            Control(id)->setEnabled(manual);
        ControlAs<QCheckBox>(checkId)->setChecked(!manual);
    } catch (const BaslerSdk::SdkError&) {
    }
}

void CVideoDeviceBaslerUSBPropertyPageCC::Refresh()
{
    for (FloatControl& control : m_controls)
        RefreshFloat(control, FeatureOf(control));
    RefreshAuto(kGainAuto, {kGainSlider, kGainText});
    RefreshAuto(kExposureAuto, {kExposureSlider, kExposureText});
    RefreshAuto(kWhiteBalanceAuto, {kRedSlider, kRedText, kGreenSlider, kGreenText, kBlueSlider, kBlueText});
    // Each flip has its own try, so a camera without ReverseX still gets its ReverseY box updated.
    try {
        ControlAs<QCheckBox>(kReverseX)->setChecked(m_pCamera->ReverseX.GetValue());
    } catch (const BaslerSdk::SdkError&) {
    }
    try {
        ControlAs<QCheckBox>(kReverseY)->setChecked(m_pCamera->ReverseY.GetValue());
    } catch (const BaslerSdk::SdkError&) {
    }
}

// Updates the text alone. The slider stays where the user put it, even if the camera kept another
// value, until the next Refresh.
void CVideoDeviceBaslerUSBPropertyPageCC::ShowValue(const FloatControl& control, BaslerSdk::FloatParameter& feature)
{
    try {
        if (control.colour >= 0)
            m_pCamera->BalanceRatioSelector.SetValue(control.colour);
        ControlAs<QLabel>(control.textId)->setText(FloatText(feature.GetValue()));
    } catch (const BaslerSdk::SdkError&) {
    }
}

void CVideoDeviceBaslerUSBPropertyPageCC::OnSliderMoved(int sliderId, int position)
{
    FloatControl* control = ControlOf(sliderId);
    if (!control)
        return;
    BaslerSdk::FloatParameter& feature = FeatureOf(*control);
    try {
        if (control->colour >= 0)
            m_pCamera->BalanceRatioSelector.SetValue(control->colour);
        // The cast keeps the division in floating point: position 12345 at scale 1000 is sent as
        // 12.345, not 12.
        feature.SetValue(static_cast<double>(position) / control->scale, true);
    } catch (const BaslerSdk::SdkError&) {
        // Refused: the text shows the value the camera kept.
    }
    ShowValue(*control, feature);
}

void CVideoDeviceBaslerUSBPropertyPageCC::OnAutoClicked(int checkId)
{
    BaslerSdk::EnumParameter& feature = AutoFeatureOf(checkId);
    try {
        // The box has already toggled when clicked arrives, so isChecked is the state the user
        // asked for.
        feature.SetValue(ControlAs<QCheckBox>(checkId)->isChecked() ? kContinuous : kOff);
    } catch (const BaslerSdk::SdkError&) {
    }
    // The mode decides which sliders are enabled, and the automatic mode may have changed the
    // values, so the page is reread. This also puts the box back if the camera refused the mode.
    Refresh();
}

void CVideoDeviceBaslerUSBPropertyPageCC::OnFlipClicked(int checkId)
{
    BaslerSdk::BooleanParameter& feature = checkId == kReverseX ? m_pCamera->ReverseX : m_pCamera->ReverseY;
    try {
        // Inverts the camera's own state, not the box's. If the camera is flipped while the box
        // shows off, a click writes false and the box is then set from the camera to off.
        feature.SetValue(!feature.GetValue());
    } catch (const BaslerSdk::SdkError&) {
    }
    try {
        ControlAs<QCheckBox>(checkId)->setChecked(feature.GetValue());
    } catch (const BaslerSdk::SdkError&) {
    }
}

void CVideoDeviceBaslerUSBPropertyPageCC::OnPixelFormatSelected()
{
    const QVariant data = ControlAs<QComboBox>(kPixelFormat)->currentData();
    // With no current row there is no item data and nothing to apply.
    if (!data.isValid())
        return;
    const int selected = data.toInt();
    // No entry is -1, so when the current format cannot be read the selection is still tried.
    int current = -1;
    try {
        current = static_cast<int>(m_pCamera->PixelFormat.GetValue());
    } catch (const BaslerSdk::SdkError&) {
    }
    // Choosing the format already in use returns before the stream is interrupted.
    if (current == selected)
        return;
    // The format cannot change while the camera streams.
    m_pDevice->StopGrab();
    try {
        if (m_pCamera->PixelFormat.CanSetValue(selected))
            m_pCamera->PixelFormat.SetValue(selected, true);
    } catch (const BaslerSdk::SdkError&) {
    }
    // Reached after a refused format as well, since the SDK error is caught above; otherwise the
    // stream would stay stopped.
    m_pDevice->StartGrab();
}
