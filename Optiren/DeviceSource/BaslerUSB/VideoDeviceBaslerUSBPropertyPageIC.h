#pragma once
// CVideoDeviceBaslerUSBPropertyPageIC: the image-control page (dialog 3008)
// of the Basler sheet: hue, saturation, gamma, contrast and brightness, five
// integer features looked up by name, each on a slider of its own range with
// its value as text ("%d"). A move goes to the camera at once; the text shows
// what the camera kept. A feature the camera lacks leaves its controls alone.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDevicePropertyPage.h"

class CVideoDeviceBaslerUSB;

namespace BaslerSdk {
class CBaslerUsbInstantCamera;
}

class OPTIREN_API CVideoDeviceBaslerUSBPropertyPageIC : public CVideoDevicePropertyPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3008;
    static constexpr int kHueSlider = 3026;
    static constexpr int kHueText = 3027;
    static constexpr int kSaturationSlider = 3028;
    static constexpr int kSaturationText = 3029;
    static constexpr int kGammaSlider = 3034;
    static constexpr int kGammaText = 3035;
    static constexpr int kContrastSlider = 3032;
    static constexpr int kContrastText = 3033;
    static constexpr int kBrightnessSlider = 3030;
    static constexpr int kBrightnessText = 3031;

    CVideoDeviceBaslerUSBPropertyPageIC(CVideoDeviceBaslerUSB* device, BaslerSdk::CBaslerUsbInstantCamera* camera,
                                        QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    void OnInitDialog() override;
    void OnRefresh() override;

private:
    struct Feature
    {
        int sliderId;
        int textId;
        const char* name;
        const char* label;
        bool tickEveryStep;
    };
    static const Feature kFeatures[5];

    void Refresh();
    void OnSliderMoved(const Feature& feature, int position);
    void ShowValue(const Feature& feature);

    CVideoDeviceBaslerUSB* m_pDevice;
    BaslerSdk::CBaslerUsbInstantCamera* m_pCamera;
};
