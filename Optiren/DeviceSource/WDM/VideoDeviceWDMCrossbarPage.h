#pragma once
// CVideoDeviceWDMCrossbarPage: the device's video inputs (control 1); the
// chosen one is selected at once, and a refused choice shows the input the
// device keeps.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDevicePropertyPage.h"
#include "Platform/CameraSdk/WDM/V4l2Device.h"

class OPTIREN_API CVideoDeviceWDMCrossbarPage : public CVideoDevicePropertyPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3024;
    static constexpr int kInputList = 1;

    explicit CVideoDeviceWDMCrossbarPage(WdmSdk::CV4l2Device& device, QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    void OnInitDialog() override;

private:
    void ShowInput();

    WdmSdk::CV4l2Device& m_device;
};
