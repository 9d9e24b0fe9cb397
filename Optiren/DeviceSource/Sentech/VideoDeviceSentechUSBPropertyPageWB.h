#pragma once
// CVideoDeviceSentechUSBPropertyPageWB: the white-balance page (dialog 3004)
// of the Sentech sheet: gain, shutter, the automatic exposure control and its
// target, the red and blue white-balance gains with their automatic mode, and
// the picture's flip (by the device, or by the camera when it can). Each
// change is stored in the device's camera state record and sent to the camera
// at once; the camera's answer is not shown.

#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPage.h"
#include "Optiren/OptirenExport.h"

#include <cstdint>

class OPTIREN_API CVideoDeviceSentechUSBPropertyPageWB : public CVideoDeviceSentechUSBPropertyPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3004;
    static constexpr int kGainSlider = 3039;
    static constexpr int kGainText = 3040;
    static constexpr int kGainAuto = 3041;
    static constexpr int kShutterSlider = 3042;
    static constexpr int kShutterText = 3043;
    static constexpr int kShutterAuto = 3044;
    static constexpr int kTargetSlider = 3048;
    static constexpr int kTargetText = 3046;
    static constexpr int kRedSlider = 3031;
    static constexpr int kRedText = 3047;
    static constexpr int kBlueSlider = 3032;
    static constexpr int kBlueText = 3049;
    static constexpr int kWhiteBalanceAuto = 3045;
    static constexpr int kFlip = 3050;
    static constexpr int kLargestWhiteBalance = 511;
    static constexpr int kLargestTarget = 255;

    explicit CVideoDeviceSentechUSBPropertyPageWB(CVideoDeviceSentechUSB* device, QWidget* parent = nullptr);

    // Whether the exposure control leaves the gain, or the shutter, to the user.
    static bool IsGainManual(uint8_t alcMode);
    static bool IsShutterManual(uint8_t alcMode);
    // "x %.2f" of a white-balance gain (128 is x 1.00).
    static QString WhiteBalanceText(int gain);

protected:
    void BuildControls() override;
    void OnInitDialog() override;
    void OnRefresh() override;
    void OnSliderMoved(int sliderId, int position) override;
    void OnCheckClicked(int checkId) override;

private:
    void Refresh();
    void FillFlipItems();
    void OnFlipSelected();
    bool HasCameraMirror();
};
