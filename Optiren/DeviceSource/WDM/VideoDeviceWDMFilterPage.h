#pragma once
// CVideoDeviceWDMFilterPage: the capture device's controls, one row each: a
// spin box for an integer, a check box for a boolean, a list for a menu. A
// change goes to the device at once; a refused one shows the value the
// device keeps. Each editor's control id is the control's V4L2 id.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDevicePropertyPage.h"
#include "Platform/CameraSdk/WDM/V4l2Device.h"

#include <vector>

class OPTIREN_API CVideoDeviceWDMFilterPage : public CVideoDevicePropertyPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3021;

    explicit CVideoDeviceWDMFilterPage(WdmSdk::CV4l2Device& device, QWidget* parent = nullptr);

    const std::vector<WdmSdk::V4l2Control>& Controls() const { return m_controls; }

protected:
    void BuildControls() override;
    void OnInitDialog() override;

private:
    void Apply(const WdmSdk::V4l2Control& control, int value);
    // Shows the device's value of the control in its editor.
    void ShowValue(const WdmSdk::V4l2Control& control);

    WdmSdk::CV4l2Device& m_device;
    std::vector<WdmSdk::V4l2Control> m_controls;
};
