#pragma once
// CVideoDeviceWDMPinPage: the capture pin's stream format: the convertible
// pixel formats the device offers (control 1) and the frame sizes of the
// chosen one (control 2). Nothing reaches the device from here: the device
// sets the chosen format when the sheet is accepted.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDevicePropertyPage.h"
#include "Platform/CameraSdk/WDM/V4l2Device.h"

#include <vector>

class QComboBox;

class OPTIREN_API CVideoDeviceWDMPinPage : public CVideoDevicePropertyPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3022;
    static constexpr int kFormatList = 1;
    static constexpr int kSizeList = 2;

    CVideoDeviceWDMPinPage(WdmSdk::CV4l2Device& device, const WdmSdk::V4l2Format& current, QWidget* parent = nullptr);

    // The pixel format and size chosen (the current ones until changed).
    WdmSdk::V4l2Format SelectedFormat() const;

protected:
    void BuildControls() override;
    void OnInitDialog() override;

private:
    void FillSizes();

    WdmSdk::CV4l2Device& m_device;
    WdmSdk::V4l2Format m_current;
    std::vector<WdmSdk::V4l2FormatDescription> m_formats;
};
