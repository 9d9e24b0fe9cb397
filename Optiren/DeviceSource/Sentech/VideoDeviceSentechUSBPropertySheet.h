#pragma once
// CVideoDeviceSentechUSBPropertySheet: the Sentech setup, a property sheet of
// the white-balance, colour and settings pages, in this order, the first on
// top. The pages show the device's camera state record and change the camera
// at once.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDevicePropertySheet.h"

class CVideoDeviceSentechUSB;
class CVideoDeviceSentechUSBPropertyPageColorize;
class CVideoDeviceSentechUSBPropertyPageSetting;
class CVideoDeviceSentechUSBPropertyPageWB;

class OPTIREN_API CVideoDeviceSentechUSBPropertySheet : public CVideoDevicePropertySheet
{
    Q_OBJECT

public:
    explicit CVideoDeviceSentechUSBPropertySheet(CVideoDeviceSentechUSB* device, QWidget* parent = nullptr);

    CVideoDeviceSentechUSBPropertyPageWB* PageWB() const { return m_pPageWB; }
    CVideoDeviceSentechUSBPropertyPageColorize* PageColorize() const { return m_pPageColorize; }
    CVideoDeviceSentechUSBPropertyPageSetting* PageSetting() const { return m_pPageSetting; }

private:
    CVideoDeviceSentechUSBPropertyPageWB* m_pPageWB;
    CVideoDeviceSentechUSBPropertyPageColorize* m_pPageColorize;
    CVideoDeviceSentechUSBPropertyPageSetting* m_pPageSetting;
};
