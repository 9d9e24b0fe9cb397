/*
 * Creates the three pages on the same device pointer, adds them in the order they are shown and
 * hands the first two to the settings page as its pages to refresh. The members are set before
 * AddPage, so the accessors return the very objects the sheet shows.
 */
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertySheet.h"

#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPageColorize.h"
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPageSetting.h"
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPageWB.h"

CVideoDeviceSentechUSBPropertySheet::CVideoDeviceSentechUSBPropertySheet(CVideoDeviceSentechUSB* device,
                                                                         QWidget* parent) :
    CVideoDevicePropertySheet(parent),
    m_pPageWB(new CVideoDeviceSentechUSBPropertyPageWB(device)),
    m_pPageColorize(new CVideoDeviceSentechUSBPropertyPageColorize(device)),
    m_pPageSetting(new CVideoDeviceSentechUSBPropertyPageSetting(device))
{
    setObjectName(QStringLiteral("CVideoDeviceSentechUSBPropertySheet"));
    AddPage(m_pPageWB);
    AddPage(m_pPageColorize);
    AddPage(m_pPageSetting);
    m_pPageSetting->SetRefreshedPages({m_pPageWB, m_pPageColorize});
    SetActivePage(0);
}
