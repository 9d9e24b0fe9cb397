#pragma once
// CVideoDeviceSentechUSBPropertyPageColorize: the colour page (dialog 3005) of
// the Sentech sheet: hue and saturation, gamma (channel 0's, sent to all five
// channels) and sharpness, each with a box that turns it on. Each change is
// stored in the device's camera state record and sent to the camera at once.

#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPage.h"
#include "Optiren/OptirenExport.h"

class OPTIREN_API CVideoDeviceSentechUSBPropertyPageColorize : public CVideoDeviceSentechUSBPropertyPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3005;
    static constexpr int kHueSlider = 3026;
    static constexpr int kHueText = 3027;
    static constexpr int kSaturationSlider = 3028;
    static constexpr int kSaturationText = 3029;
    static constexpr int kHueSaturationOn = 3053;
    static constexpr int kGammaSlider = 3034;
    static constexpr int kGammaText = 3035;
    static constexpr int kGammaOn = 3052;
    static constexpr int kSharpnessSlider = 3051;
    static constexpr int kSharpnessText = 3055;
    static constexpr int kSharpnessOn = 3054;
    static constexpr int kLargestHue = 1800;
    static constexpr int kLargestSaturation = 200;
    static constexpr int kSmallestGamma = 1;
    static constexpr int kLargestGamma = 500;
    static constexpr int kLargestSharpness = 500;

    explicit CVideoDeviceSentechUSBPropertyPageColorize(CVideoDeviceSentechUSB* device, QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    void OnInitDialog() override;
    void OnRefresh() override;
    void OnSliderMoved(int sliderId, int position) override;
    void OnCheckClicked(int checkId) override;

private:
    void Refresh();
    void SendHueSaturation();
    void SendGamma();
    void SendSharpness();
};
