/*
 * Keeps the colour controls, the camera state record and the camera in step. Refresh draws the
 * controls from the record without asking the camera. A slider move or a click goes the other way:
 * it changes the record, and a Send function then passes the whole group of values on. The record
 * has to be filled beforehand, since a first change would otherwise send its initial values along
 * with the new one.
 */
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPageColorize.h"

#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSB.h"

#include <QGridLayout>
#include <QSlider>

#include <algorithm>

CVideoDeviceSentechUSBPropertyPageColorize::CVideoDeviceSentechUSBPropertyPageColorize(CVideoDeviceSentechUSB* device,
                                                                                       QWidget* parent) :
    CVideoDeviceSentechUSBPropertyPage(kDialogId, device, parent)
{
}

void CVideoDeviceSentechUSBPropertyPageColorize::BuildControls()
{
    auto* layout = new QGridLayout(this);
    AddSlider(layout, 0, Text(QStringLiteral("Hue")), kHueSlider, kHueText)->setTickInterval(1);
    AddCheck(layout, 0, 3, kHueSaturationOn);
    AddSlider(layout, 1, Text(QStringLiteral("Saturation")), kSaturationSlider, kSaturationText);
    AddSlider(layout, 2, Text(QStringLiteral("Gamma")), kGammaSlider, kGammaText);
    AddCheck(layout, 2, 3, kGammaOn);
    AddSlider(layout, 3, Text(QStringLiteral("Sharpness")), kSharpnessSlider, kSharpnessText);
    AddCheck(layout, 3, 3, kSharpnessOn);
    layout->setRowStretch(4, 1);
}

void CVideoDeviceSentechUSBPropertyPageColorize::OnInitDialog()
{
    ScopedWaitCursor wait;
    Refresh();
}

void CVideoDeviceSentechUSBPropertyPageColorize::OnRefresh()
{
    Refresh();
}

void CVideoDeviceSentechUSBPropertyPageColorize::Refresh()
{
    const CVideoDeviceSentechUSB::CameraState& s = m_pDevice->State();
    const bool hueSaturation = m_pDevice->IsColour() && s.hueSaturationMode == 1;
    // The limits apply to the display; the record keeps its value until the slider is moved. A hue
    // of 2000 in the record is shown as 1800.
    const int hue = std::clamp<int>(s.hue, -kLargestHue, kLargestHue);
    const int saturation = std::min<int>(s.saturation, kLargestSaturation);
    // Hue and saturation share one mode, so both sliders are enabled together, and on a monochrome
    // camera they stay disabled even while the box shows the mode as on.
    ShowSlider(kHueSlider, kHueText, -kLargestHue, kLargestHue, hue, hueSaturation, QString::number(hue));
    ShowSlider(kSaturationSlider, kSaturationText, 0, kLargestSaturation, saturation, hueSaturation,
               QString::number(saturation));
    ShowCheck(kHueSaturationOn, s.hueSaturationMode == 1);

    const CVideoDeviceSentechUSB::GammaChannel& gamma = s.gamma[0];
    // Any gamma mode but 0 counts as on, whereas the hue-saturation and sharpness boxes are ticked
    // for mode 1 alone. A mode of 2 would tick the gamma box and leave either of the others clear.
    ShowSlider(kGammaSlider, kGammaText, kSmallestGamma, kLargestGamma, gamma.value, gamma.mode != 0,
               QString::number(gamma.value));
    ShowCheck(kGammaOn, gamma.mode != 0);

    const int sharpness = std::min<int>(s.sharpness, kLargestSharpness);
    ShowSlider(kSharpnessSlider, kSharpnessText, 0, kLargestSharpness, sharpness, s.sharpnessMode == 1,
               QString::number(sharpness));
    ShowCheck(kSharpnessOn, s.sharpnessMode == 1);
}

void CVideoDeviceSentechUSBPropertyPageColorize::SendHueSaturation()
{
    const CVideoDeviceSentechUSB::CameraState& s = m_pDevice->State();
    // Mode, hue and saturation travel in one call, so a move of the hue slider also resends the
    // saturation and the mode from the record.
    SentechSdk::WriteHueSaturation(m_pDevice->GetHandle(), s.hueSaturationMode, s.hue, s.saturation);
}

void CVideoDeviceSentechUSBPropertyPageColorize::SendGamma()
{
    // Channel 0's gamma goes to every channel.
    const CVideoDeviceSentechUSB::GammaChannel& gamma = m_pDevice->State().gamma[0];
    // Besides mode and value, the other channels receive channel 0's first, second and table,
    // replacing whatever they had in the camera. Their own entries in the record stay as last
    // read.
    for (uint32_t channel = 0; channel < CVideoDeviceSentechUSB::kGammaChannels; ++channel)
        SentechSdk::WriteGamma(m_pDevice->GetHandle(), channel, gamma.mode, gamma.value, gamma.first, gamma.second,
                               gamma.table.data());
}

void CVideoDeviceSentechUSBPropertyPageColorize::SendSharpness()
{
    const CVideoDeviceSentechUSB::CameraState& s = m_pDevice->State();
    SentechSdk::WriteSharpness(m_pDevice->GetHandle(), s.sharpnessMode, s.sharpness, s.coring);
}

void CVideoDeviceSentechUSBPropertyPageColorize::OnSliderMoved(int sliderId, int position)
{
    CVideoDeviceSentechUSB::CameraState& s = m_pDevice->State();
    switch (sliderId) {
    case kHueSlider:
        s.hue = static_cast<int16_t>(std::clamp(position, -kLargestHue, kLargestHue));
        SendHueSaturation();
        // The slider already stands at the new position, so a move updates its text and needs no
        // full Refresh.
        ShowText(kHueText, QString::number(s.hue));
        break;
    case kSaturationSlider:
        s.saturation = static_cast<uint16_t>(std::clamp(position, 0, kLargestSaturation));
        SendHueSaturation();
        ShowText(kSaturationText, QString::number(s.saturation));
        break;
    case kGammaSlider:
        s.gamma[0].value = static_cast<uint16_t>(std::clamp(position, kSmallestGamma, kLargestGamma));
        SendGamma();
        ShowText(kGammaText, QString::number(s.gamma[0].value));
        break;
    case kSharpnessSlider:
        s.sharpness = static_cast<uint16_t>(std::clamp(position, 0, kLargestSharpness));
        SendSharpness();
        ShowText(kSharpnessText, QString::number(s.sharpness));
        break;
    default:
        break;
    }
}

void CVideoDeviceSentechUSBPropertyPageColorize::OnCheckClicked(int checkId)
{
    CVideoDeviceSentechUSB::CameraState& s = m_pDevice->State();
    // Ticking the box writes mode 1 and clearing it writes 0, whatever other mode the record held
    // before.
    const uint8_t mode = IsChecked(checkId) ? 1 : 0;
    if (checkId == kHueSaturationOn) {
        s.hueSaturationMode = mode;
        SendHueSaturation();
    } else if (checkId == kGammaOn) {
        s.gamma[0].mode = mode;
        SendGamma();
    } else if (checkId == kSharpnessOn) {
        s.sharpnessMode = mode;
        SendSharpness();
    }
    // The new mode decides which sliders can be moved, so their enabled state has to be drawn
    // again.
    Refresh();
}
