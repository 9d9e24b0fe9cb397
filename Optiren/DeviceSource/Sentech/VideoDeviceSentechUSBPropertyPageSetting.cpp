/*
 * Forwards the settings page's folder, save and load requests to the device, repeating a failed
 * save or load at once, without a pause, until it succeeds or the attempts run out.
 */
#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSBPropertyPageSetting.h"

#include "Optiren/DeviceSource/Sentech/VideoDeviceSentechUSB.h"

CVideoDeviceSentechUSBPropertyPageSetting::CVideoDeviceSentechUSBPropertyPageSetting(CVideoDeviceSentechUSB* device,
                                                                                     QWidget* parent) :
    CVideoDeviceSettingsPage(kDialogId, device, parent), m_pSentechDevice(device)
{
}

std::wstring CVideoDeviceSentechUSBPropertyPageSetting::SettingsFolder()
{
    return m_pSentechDevice->GetSettingsFolder();
}

bool CVideoDeviceSentechUSBPropertyPageSetting::SaveConfiguration(const std::wstring& file)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (m_pSentechDevice->SaveSettingsFile(file))
            return true;
    }
    return false;
}

bool CVideoDeviceSentechUSBPropertyPageSetting::LoadConfiguration(const std::wstring& file)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (m_pSentechDevice->LoadSettingsFile(file)) {
            // The record still holds the values from before the load; without this read the other
            // pages would show them and send them back with the next change.
            m_pSentechDevice->RefreshState();
            return true;
        }
    }
    return false;
}
