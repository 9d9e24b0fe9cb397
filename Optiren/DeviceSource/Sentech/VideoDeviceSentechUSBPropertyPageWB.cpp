/*
 * Lets the user change gain, shutter, exposure target, white balance and flip. Refresh draws most
 * controls from the camera state record but asks the device for the longest shutter and the camera
 * for its mirror. Slider moves and clicks store the value in the record, write it to the camera
 * and update the text or the whole page. The flip box works apart from the record: its value is
 * split between the device's own mirror and the camera's, and it has to be filled before Refresh
 * can select an item in it.
 */
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPageWB.h"

#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSB.h"
#include "Platform/Text/KyText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t kFunctionHorizontalMirror = 22;
constexpr uint32_t kFunctionVerticalMirror = 23;
// The device mirrors by the low four bits of a flip value, the camera by the
// high four.
constexpr uint8_t kDeviceMirrorBits = 0x0F;
constexpr uint8_t kCameraMirrorBits = 0xF0;
// A white-balance gain of 128 multiplies by one.
constexpr double kUnitWhiteBalance = 128.0;

// Exposure control modes in which the gain, and in the next table the shutter, is automatic. Modes
// 1, 4 and 48 are in both tables, 3, 6 and 32 in the gain's alone, and 2, 5 and 16 in the
// shutter's alone. Mode 0 is in neither, which leaves both sliders manual.
constexpr uint8_t kGainAutomaticModes[] = {1, 3, 4, 6, 32, 48};
constexpr uint8_t kShutterAutomaticModes[] = {1, 2, 4, 5, 16, 48};

// The parameter is a reference to an array of exactly six modes, so a table of another length does
// not compile.
bool IsOneOf(uint8_t mode, const uint8_t (&modes)[6])
{
    return std::find(std::begin(modes), std::end(modes), mode) != std::end(modes);
}

QString NumberText(uint32_t value)
{
    return QString::fromStdWString(KyText::FormatW(L"%u", value));
}

} // namespace

CVideoDeviceSentechUSBPropertyPageWB::CVideoDeviceSentechUSBPropertyPageWB(CVideoDeviceSentechUSB* device,
                                                                           QWidget* parent) :
    CVideoDeviceSentechUSBPropertyPage(kDialogId, device, parent)
{
}

bool CVideoDeviceSentechUSBPropertyPageWB::IsGainManual(uint8_t alcMode)
{
    return !IsOneOf(alcMode, kGainAutomaticModes);
}

bool CVideoDeviceSentechUSBPropertyPageWB::IsShutterManual(uint8_t alcMode)
{
    return !IsOneOf(alcMode, kShutterAutomaticModes);
}

QString CVideoDeviceSentechUSBPropertyPageWB::WhiteBalanceText(int gain)
{
    // A gain of 192 gives 192 / 128 = 1.5, shown as "x 1.50".
    return QStringLiteral("x ") + QString::fromStdString(KyText::FormatFixed(gain / kUnitWhiteBalance, 2));
}

void CVideoDeviceSentechUSBPropertyPageWB::BuildControls()
{
    auto* layout = new QGridLayout(this);
    AddSlider(layout, 0, Text(QStringLiteral("Gain")), kGainSlider, kGainText);
    AddCheck(layout, 0, 3, kGainAuto);
    AddSlider(layout, 1, Text(QStringLiteral("Shutter")), kShutterSlider, kShutterText);
    AddCheck(layout, 1, 3, kShutterAuto);
    AddSlider(layout, 2, Text(QStringLiteral("Target")), kTargetSlider, kTargetText);
    layout->addWidget(new QLabel(Text(QStringLiteral("WhiteBalance")), this), 3, 0, 1, 3);
    AddSlider(layout, 4, Text(QStringLiteral("Red")), kRedSlider, kRedText);
    AddSlider(layout, 5, Text(QStringLiteral("Blue")), kBlueSlider, kBlueText);
    AddCheck(layout, 4, 3, kWhiteBalanceAuto);
    layout->addWidget(new QLabel(Text(QStringLiteral("Flip")), this), 6, 0);
    auto* flip = AddControl(kFlip, new QComboBox(this));
    layout->addWidget(flip, 6, 1, 1, 2);
    // This signal also comes when the program changes the index, so FillFlipItems and Refresh
    // block it; otherwise showing the page would set the mirrors and could restart the grabbing.
    connect(flip, &QComboBox::currentIndexChanged, this, [this] { OnFlipSelected(); });
    layout->setRowStretch(7, 1);
}

void CVideoDeviceSentechUSBPropertyPageWB::OnInitDialog()
{
    ScopedWaitCursor wait;
    // The items must exist before Refresh, which finds the current one by its data.
    FillFlipItems();
    Refresh();
}

void CVideoDeviceSentechUSBPropertyPageWB::OnRefresh()
{
    Refresh();
}

bool CVideoDeviceSentechUSBPropertyPageWB::HasCameraMirror()
{
    return m_pDevice->HasFunction(kFunctionHorizontalMirror) || m_pDevice->HasFunction(kFunctionVerticalMirror);
}

void CVideoDeviceSentechUSBPropertyPageWB::FillFlipItems()
{
    auto* flip = ControlAs<QComboBox>(kFlip);
    QSignalBlocker block(flip);
    flip->clear();
    // The data of an item is its complete flip value, horizontal being 1 and vertical 2 in either
    // half. Shifted up four bits they become 16 and 32 for the camera, and 48 for both. No item
    // mixes the two halves.
    flip->addItem(QStringLiteral("OFF"), 0);
    flip->addItem(QStringLiteral("Horizontal"), 1);
    flip->addItem(QStringLiteral("Vertical"), 2);
    flip->addItem(QStringLiteral("Horizontal/Vertical"), 3);
    const bool horizontal = m_pDevice->HasFunction(kFunctionHorizontalMirror);
    const bool vertical = m_pDevice->HasFunction(kFunctionVerticalMirror);
    if (horizontal)
        flip->addItem(QStringLiteral("Horizontal[Camera]"), 16);
    if (vertical)
        flip->addItem(QStringLiteral("Vertical[Camera]"), 32);
    if (horizontal && vertical)
        flip->addItem(QStringLiteral("Horizontal/Vertical[Camera]"), 48);
}

void CVideoDeviceSentechUSBPropertyPageWB::Refresh()
{
    CVideoDeviceSentechUSB::CameraState& s = m_pDevice->State();
    ShowSlider(kGainSlider, kGainText, 0, s.maxGain, s.gain, IsGainManual(s.alcMode), NumberText(s.gain));
    // The box is ticked for the modes this page can write, while the slider follows the longer
    // table: mode 4 disables the gain slider and leaves this box clear.
    ShowCheck(kGainAuto, s.alcMode == 1 || s.alcMode == 3);

    const uint32_t maxShutter = m_pDevice->MaxShutter();
    // An unreadable longest shutter comes back as 0, which gives the slider the range 0 to 0. The
    // record keeps its shutter value.
    const uint32_t shutter = std::min(s.shutter, maxShutter);
    // The slider works with int, so the unsigned values are limited to INT_MAX before the cast; a
    // larger one would turn negative.
    ShowSlider(kShutterSlider, kShutterText, 0, static_cast<int>(std::min<uint32_t>(maxShutter, INT_MAX)),
               static_cast<int>(std::min<uint32_t>(shutter, INT_MAX)), IsShutterManual(s.alcMode),
               NumberText(shutter));
    ShowCheck(kShutterAuto, s.alcMode == 1 || s.alcMode == 2);

    const int target = std::min<int>(s.alcTarget, kLargestTarget);
    // The target matters to the automatic exposure control, so its slider is disabled in mode 0.
    ShowSlider(kTargetSlider, kTargetText, 0, kLargestTarget, target, s.alcMode != 0, NumberText(target));

    // Mode 1 is manual and 2 automatic; in any other mode the sliders are disabled and the box is
    // clear.
    const bool manualBalance = m_pDevice->IsColour() && s.whiteBalanceMode == 1;
    const int red = std::min<int>(s.whiteBalanceR, kLargestWhiteBalance);
    const int blue = std::min<int>(s.whiteBalanceB, kLargestWhiteBalance);
    ShowSlider(kRedSlider, kRedText, 0, kLargestWhiteBalance, red, manualBalance, WhiteBalanceText(red));
    ShowSlider(kBlueSlider, kBlueText, 0, kLargestWhiteBalance, blue, manualBalance, WhiteBalanceText(blue));
    ShowCheck(kWhiteBalanceAuto, s.whiteBalanceMode == 2);

    uint8_t cameraMirror = 0;
    // A failed read counts as no camera mirror, so the box then shows the device's mirror alone.
    if (HasCameraMirror() && !SentechSdk::ReadCameraMirror(m_pDevice->GetHandle(), &cameraMirror))
        cameraMirror = 0;
    auto* flip = ControlAs<QComboBox>(kFlip);
    QSignalBlocker block(flip);
    // A combination without an item, such as 16 | 1 = 17, makes findData return -1, and the box
    // then shows no selection.
    flip->setCurrentIndex(flip->findData(static_cast<int>(cameraMirror | m_pDevice->GetMirrorMode())));
}

void CVideoDeviceSentechUSBPropertyPageWB::OnSliderMoved(int sliderId, int position)
{
    CVideoDeviceSentechUSB::CameraState& s = m_pDevice->State();
    const SentechSdk::Handle camera = m_pDevice->GetHandle();
    // Negative positions become 0 before the cast, as -1 would otherwise turn into 4294967295.
    const auto value = static_cast<uint32_t>(std::max(position, 0));
    switch (sliderId) {
    case kGainSlider:
        s.gain = static_cast<uint16_t>(value);
        SentechSdk::WriteGain(camera, s.gain);
        ShowText(kGainText, NumberText(s.gain));
        break;
    case kShutterSlider:
        s.shutter = value;
        SentechSdk::WriteShutter(camera, s.shutter);
        ShowText(kShutterText, NumberText(s.shutter));
        break;
    case kTargetSlider:
        s.alcTarget = static_cast<uint16_t>(std::min<uint32_t>(value, kLargestTarget));
        SentechSdk::WriteExposureControlTarget(camera, s.alcTarget);
        ShowText(kTargetText, NumberText(s.alcTarget));
        break;
    case kRedSlider:
    case kBlueSlider: {
        // The four gains are written in one call, so moving red or blue also resends the green
        // gains from the record, which must therefore be up to date.
        const auto gain = static_cast<uint16_t>(std::min<uint32_t>(value, kLargestWhiteBalance));
        (sliderId == kRedSlider ? s.whiteBalanceR : s.whiteBalanceB) = gain;
        SentechSdk::WriteWhiteBalanceGains(camera, s.whiteBalanceR, s.whiteBalanceGr, s.whiteBalanceGb,
                                           s.whiteBalanceB);
        ShowText(sliderId == kRedSlider ? kRedText : kBlueText, WhiteBalanceText(gain));
        break;
    }
    default:
        break;
    }
}

void CVideoDeviceSentechUSBPropertyPageWB::OnCheckClicked(int checkId)
{
    CVideoDeviceSentechUSB::CameraState& s = m_pDevice->State();
    const SentechSdk::Handle camera = m_pDevice->GetHandle();
    if (checkId == kGainAuto || checkId == kShutterAuto) {
        // One mode covers gain and shutter, so both boxes are read whichever was clicked: both
        // ticked give 1, shutter alone 2, gain alone 3, neither 0.
        const bool gain = IsChecked(kGainAuto);
        const bool shutter = IsChecked(kShutterAuto);
        s.alcMode = gain && shutter ? 1 : shutter ? 2 : gain ? 3 : 0;
        SentechSdk::WriteExposureControlMode(camera, s.alcMode);
    } else if (checkId == kWhiteBalanceAuto) {
        // Clearing the box selects manual mode 1, not 0, since the sliders are enabled in mode 1
        // alone.
        s.whiteBalanceMode = IsChecked(kWhiteBalanceAuto) ? 2 : 1;
        // Once the mode is accepted, the camera's gains are read back, so that the sliders show
        // them and a later move sends them instead of older ones.
        if (SentechSdk::WriteWhiteBalanceMode(camera, s.whiteBalanceMode))
            SentechSdk::ReadWhiteBalanceGains(camera, &s.whiteBalanceR, &s.whiteBalanceGr, &s.whiteBalanceGb,
                                              &s.whiteBalanceB);
    }
    Refresh();
}

void CVideoDeviceSentechUSBPropertyPageWB::OnFlipSelected()
{
    const QVariant data = ControlAs<QComboBox>(kFlip)->currentData();
    // With no item selected the data is invalid; converting it would give 0 and switch the mirrors
    // off.
    if (!data.isValid())
        return;
    // One value sets both mirrors, so choosing one kind clears the other: 16 gives the device 0
    // and the camera 16, while 1 gives the device 1 and the camera 0.
    const auto value = static_cast<uint8_t>(data.toInt());
    // From the next frame on the producer mirrors by it.
    m_pDevice->SetMirrorMode(value & kDeviceMirrorBits);
    if (!HasCameraMirror())
        return;
    // The camera's mirror changes only while its frames are stopped; grabbing
    // restarts even when the camera refuses the mirror.
    if (!m_pDevice->StopGrab())
        return;
    SentechSdk::WriteCameraMirror(m_pDevice->GetHandle(), value & kCameraMirrorBits);
    m_pDevice->StartGrab();
}
