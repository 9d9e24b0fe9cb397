#pragma once
// CVideoDeviceBaslerUSBPropertySheet: the Basler setup, a property sheet of
// the camera-control, image-control and settings pages, in this order, the
// first on top. The pages work on the open camera directly.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDevicePropertySheet.h"

class CVideoDeviceBaslerUSB;
class CVideoDeviceBaslerUSBPropertyPageCC;
class CVideoDeviceBaslerUSBPropertyPageIC;
class CVideoDeviceBaslerUSBPropertyPageSetting;

namespace BaslerSdk {
class CBaslerUsbInstantCamera;
}

class OPTIREN_API CVideoDeviceBaslerUSBPropertySheet : public CVideoDevicePropertySheet
{
    Q_OBJECT

public:
    CVideoDeviceBaslerUSBPropertySheet(CVideoDeviceBaslerUSB* device, BaslerSdk::CBaslerUsbInstantCamera* camera,
                                       QWidget* parent = nullptr);

    CVideoDeviceBaslerUSBPropertyPageCC* PageCC() const { return m_pPageCC; }
    CVideoDeviceBaslerUSBPropertyPageIC* PageIC() const { return m_pPageIC; }
    CVideoDeviceBaslerUSBPropertyPageSetting* PageSetting() const { return m_pPageSetting; }

private:
    CVideoDeviceBaslerUSBPropertyPageCC* m_pPageCC;
    CVideoDeviceBaslerUSBPropertyPageIC* m_pPageIC;
    CVideoDeviceBaslerUSBPropertyPageSetting* m_pPageSetting;
};
