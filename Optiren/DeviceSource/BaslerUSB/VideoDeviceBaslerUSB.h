#pragma once
// CVideoDeviceBaslerUSB: the camera family of Basler USB3 Vision cameras. It
// lists the cameras the SDK reaches, opens one by its serial number on the
// process-wide instant camera, whose grab thread hands every image to
// CSampleImageEventHandler, and offers one setup entry: a property sheet of
// three pages. Besides the property archive "<module>_<serial>_<order>", the
// camera's whole feature set lives in "<local app data>/Corvane/
// Basler_Cam_Props/<serial>/": "lastProp" (saved at Close, loaded at Open)
// and the named configurations "<name>.cfg". Serial numbers pass through the
// character references of CameraFileNames before they become names.
//
// Frames are 24-bit BGR rows padded to 4 bytes, top row first (the camera's
// order; users turn the picture with ReverseY).
//
// The camera object is one per process, so only the device whose Open
// attached the camera (the current Basler device) ever touches it: the image
// handler works on that device, and only its Close saves, closes and detaches
// the camera. The manager builds and destroys devices to list cameras while
// one is live; those never reach the camera.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDeviceBase.h"

#include <string>
#include <vector>

namespace BaslerSdk {
class CImageEventHandler;
}

class OPTIREN_API CVideoDeviceBaslerUSB : public CVideoDeviceBase
{
public:
    static constexpr wchar_t kModuleName[] = L"Basler USB Camera";
    static constexpr int kDeviceType = 3;
    static constexpr wchar_t kPropsFolder[] = L"Basler_Cam_Props";
    static constexpr wchar_t kLastPropFile[] = L"lastProp";

    CVideoDeviceBaslerUSB();
    ~CVideoDeviceBaslerUSB() override;

    // Opens the camera whose serial number equals cameraId (no camera for a
    // null id); 1 when it opened and grabs.
    int Open(int reserved, const wchar_t* cameraId, int order) override;
    // Stops grabbing; when this device holds the camera, saves "lastProp",
    // closes and detaches it; frees the frame buffer and saves the property
    // archive. Returns 1.
    int Close(int reserved) override;
    // Appends one record per camera the SDK lists; returns their number.
    int EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list) override;
    // Shows the property sheet; 0 when no camera is open.
    int SetupDevice(uint32_t setupId) override;
    // 0 when this device holds no camera or the camera refuses to grab.
    int StartGrab() override;
    int StopGrab() override;

    const std::wstring& GetCameraId() const { return m_strCameraId; }
    int GetOrder() const { return m_nOrder; }
    // "<local app data>/Corvane/Basler_Cam_Props"; empty when unknown.
    const std::wstring& GetCameraFolder() const { return m_strCameraFolder; }
    // The open camera's folder in it, named by its DeviceSerialNumber; empty
    // while none is open.
    std::wstring GetCameraPropsFolder() const;
    // The property archive name "<module>_<serial>_<order>".
    std::wstring GetArchiveName() const;

    // The device whose Open attached the camera; null while none holds it.
    static CVideoDeviceBaslerUSB* GetCurrentDevice();
    // "PUA1600-60UC" is "Narvo-2", "PUA2500-14UC" "Narvo-5" (in any letter
    // case); any other model is the module name.
    static std::wstring DisplayNameOf(const std::wstring& modelName);

private:
    friend class CSampleImageEventHandler;

    bool IsCurrent() const;
    // Creates the open camera's folder; false when it cannot be had.
    bool CreateCameraPropsFolder();
    std::wstring LastPropFile() const;
    // Closes the camera, deregisters this device's handler, destroys the
    // attached device and stops being the current device.
    void ReleaseCamera();

    std::wstring m_strCameraId;
    int m_nOrder = 0;
    std::wstring m_strCameraFolder;
    // The escaped serial number of the open camera.
    std::wstring m_strSerialFolder;
    // Registered with the camera by Open, which owns and deletes it.
    BaslerSdk::CImageEventHandler* m_pHandler = nullptr;
};
