#pragma once
// CVideoDeviceWDMTunerPage: the frequency of the current input's tuner
// (control 1, in the driver's units, within the tuner's range); a change is
// tuned at once, and the page shows the frequency the tuner took.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDevicePropertyPage.h"
#include "Platform/CameraSdk/WDM/V4l2Device.h"

class OPTIREN_API CVideoDeviceWDMTunerPage : public CVideoDevicePropertyPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3026;
    static constexpr int kFrequency = 1;

    CVideoDeviceWDMTunerPage(WdmSdk::CV4l2Device& device, uint32_t tuner, QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    void OnInitDialog() override;

private:
    void ShowFrequency();

    WdmSdk::CV4l2Device& m_device;
    uint32_t m_nTuner;
    WdmSdk::V4l2Tuner m_tuner;
};
