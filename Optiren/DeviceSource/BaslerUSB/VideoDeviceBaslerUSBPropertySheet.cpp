/*
 * Builds the Basler setup sheet by creating three pages on one shared device and camera and adding
 * them in tab order, then opening on the first.
 */
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertySheet.h"

#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageCC.h"
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageIC.h"
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageSetting.h"

CVideoDeviceBaslerUSBPropertySheet::CVideoDeviceBaslerUSBPropertySheet(CVideoDeviceBaslerUSB* device,
                                                                       BaslerSdk::CBaslerUsbInstantCamera* camera,
                                                                       QWidget* parent) :
    CVideoDevicePropertySheet(parent),
    m_pPageCC(new CVideoDeviceBaslerUSBPropertyPageCC(device, camera)),
    m_pPageIC(new CVideoDeviceBaslerUSBPropertyPageIC(device, camera)),
    m_pPageSetting(new CVideoDeviceBaslerUSBPropertyPageSetting(device, camera))
{
    setObjectName(QStringLiteral("CVideoDeviceBaslerUSBPropertySheet"));
    AddPage(m_pPageCC);
    AddPage(m_pPageIC);
    AddPage(m_pPageSetting);
    // A loaded feature file can change camera values that the other two pages show, so the
    // settings page gets both as its refresh list.
    m_pPageSetting->SetRefreshedPages({m_pPageCC, m_pPageIC});
    SetActivePage(0);
}
