#pragma once
// CVideoDeviceBaslerUSBPropertyPageSetting: the settings-management page
// (dialog 3009) of the Basler sheet: named feature files of the open camera
// in its own folder, "<Basler_Cam_Props>/<serial>/<name>.cfg", written and
// read (with validation) by the SDK's feature persistence.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDeviceSettingsPage.h"

class CVideoDeviceBaslerUSB;

namespace BaslerSdk {
class CBaslerUsbInstantCamera;
}

class OPTIREN_API CVideoDeviceBaslerUSBPropertyPageSetting : public CVideoDeviceSettingsPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3009;

    CVideoDeviceBaslerUSBPropertyPageSetting(CVideoDeviceBaslerUSB* device,
                                             BaslerSdk::CBaslerUsbInstantCamera* camera, QWidget* parent = nullptr);

protected:
    std::wstring SettingsFolder() override;
    bool SaveConfiguration(const std::wstring& file) override;
    bool LoadConfiguration(const std::wstring& file) override;

private:
    CVideoDeviceBaslerUSB* m_pBaslerDevice;
    BaslerSdk::CBaslerUsbInstantCamera* m_pCamera;
};
