/*
 * Supplies the camera-specific parts of the settings page: the folder for configurations, and
 * saving and loading the camera's node map as a file through CFeaturePersistence.
 */
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSBPropertyPageSetting.h"

#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSB.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerFeaturePersistence.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"
#include "Platform/Folders/KyFolders.h"

#include <exception>

CVideoDeviceBaslerUSBPropertyPageSetting::CVideoDeviceBaslerUSBPropertyPageSetting(
    CVideoDeviceBaslerUSB* device, BaslerSdk::CBaslerUsbInstantCamera* camera, QWidget* parent) :
    CVideoDeviceSettingsPage(kDialogId, device, parent), m_pBaslerDevice(device), m_pCamera(camera)
{
}

std::wstring CVideoDeviceBaslerUSBPropertyPageSetting::SettingsFolder()
{
    // The folder is asked for on each call because it depends on the open camera; it is empty
    // while none is open.
    return m_pBaslerDevice->GetCameraPropsFolder();
}

bool CVideoDeviceBaslerUSBPropertyPageSetting::SaveConfiguration(const std::wstring& file)
{
    try {
        BaslerSdk::CFeaturePersistence::Save(KyFolders::ToPath(file), m_pCamera->GetNodeMap());
        return true;
    } catch (const std::exception&) {
        // Catches std::exception, which is wider than SdkError, so standard library errors such as
        // a failed path conversion also end as false.
        return false;
    }
}

bool CVideoDeviceBaslerUSBPropertyPageSetting::LoadConfiguration(const std::wstring& file)
{
    try {
        BaslerSdk::CFeaturePersistence::Load(KyFolders::ToPath(file), m_pCamera->GetNodeMap(), true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
