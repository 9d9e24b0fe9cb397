#pragma once
// CVideoDeviceSentechUSBPropertyPageSetting: the settings-management page
// (dialog 3006) of the Sentech sheet: named settings files "<name>.cfg" in the
// one folder of all Sentech cameras, each written or read by the device's
// settings-file routine in up to ten attempts. An opened configuration makes
// the device read its camera state record again before the other pages
// refresh.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDeviceSettingsPage.h"

class CVideoDeviceSentechUSB;

class OPTIREN_API CVideoDeviceSentechUSBPropertyPageSetting : public CVideoDeviceSettingsPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3006;
    static constexpr int kAttempts = 10;

    explicit CVideoDeviceSentechUSBPropertyPageSetting(CVideoDeviceSentechUSB* device, QWidget* parent = nullptr);

protected:
    std::wstring SettingsFolder() override;
    bool SaveConfiguration(const std::wstring& file) override;
    bool LoadConfiguration(const std::wstring& file) override;

private:
    CVideoDeviceSentechUSB* m_pSentechDevice;
};
