#pragma once
// CVideoDeviceBaslerUSBPropertyPageCC: the camera-control page (dialog 3007)
// of the Basler sheet: gain, exposure time and the red, green and blue
// balance ratios on sliders (the value times 1000, or a smaller power of ten
// where the range would not fit a slider), their automatic modes, the pixel
// format and the two flips. Every change goes to the camera at once and the
// texts show what the camera kept ("%.2f"). A feature the camera lacks leaves
// its controls as they are.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDevicePropertyPage.h"

#include <vector>

class CVideoDeviceBaslerUSB;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace BaslerSdk {
class CBaslerUsbInstantCamera;
class EnumParameter;
class FloatParameter;
}

class OPTIREN_API CVideoDeviceBaslerUSBPropertyPageCC : public CVideoDevicePropertyPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3007;
    static constexpr int kGainSlider = 3039;
    static constexpr int kGainText = 3040;
    static constexpr int kGainAuto = 3041;
    static constexpr int kExposureSlider = 3042;
    static constexpr int kExposureText = 3043;
    static constexpr int kExposureAuto = 3044;
    static constexpr int kRedSlider = 3031;
    static constexpr int kRedText = 3047;
    static constexpr int kGreenSlider = 3033;
    static constexpr int kGreenText = 3060;
    static constexpr int kBlueSlider = 3032;
    static constexpr int kBlueText = 3049;
    static constexpr int kWhiteBalanceAuto = 3045;
    static constexpr int kPixelFormat = 3051;
    static constexpr int kReverseX = 3061;
    static constexpr int kReverseY = 3062;
    // Sliders show floats times this unless their range does not fit.
    static constexpr int kSliderScale = 1000;

    // The labels of the pixel-format entries 0 to 27.
    static QString PixelFormatLabel(int value);

    CVideoDeviceBaslerUSBPropertyPageCC(CVideoDeviceBaslerUSB* device, BaslerSdk::CBaslerUsbInstantCamera* camera,
                                        QWidget* parent = nullptr);

    // The factor of the slider's positions (valid once the page is created).
    int SliderScaleOf(int sliderId) const;

protected:
    void BuildControls() override;
    void OnInitDialog() override;
    void OnRefresh() override;

private:
    struct FloatControl
    {
        int sliderId;
        int textId;
        int colour; // -1, or the balance ratio's selector entry
        int scale = kSliderScale;
    };

    void Refresh();
    void RefreshFloat(FloatControl& control, BaslerSdk::FloatParameter& feature);
    // The check box shows whether the automatic mode is on; the controls
    // follow it only while it is off.
    void RefreshAuto(int checkId, const std::vector<int>& controlIds);
    BaslerSdk::EnumParameter& AutoFeatureOf(int checkId);
    void ShowValue(const FloatControl& control, BaslerSdk::FloatParameter& feature);
    void FillPixelFormats();
    FloatControl* ControlOf(int sliderId);
    BaslerSdk::FloatParameter& FeatureOf(const FloatControl& control);

    void OnSliderMoved(int sliderId, int position);
    void OnAutoClicked(int checkId);
    void OnFlipClicked(int checkId);
    void OnPixelFormatSelected();

    CVideoDeviceBaslerUSB* m_pDevice;
    BaslerSdk::CBaslerUsbInstantCamera* m_pCamera;
    FloatControl m_controls[5];
};
