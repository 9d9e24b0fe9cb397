#pragma once
// CVideoDeviceQuilla: the camera family of the Quilla USB cameras, on the
// Quilla camera SDK. It is the family that takes separate still images: live
// frames at the live resolution and, on request, one still at a still
// resolution of its own. All settings are named values of the property map,
// archived as "<module>_<camera id>" (the id through CameraFileNames' character
// references) and pushed to the camera at Open; the setup dialog
// (CVideoDeviceQuillaSetup) edits them.
//
// Threads: the SDK calls OnSdkEvent on its own thread. There the device pulls
// live frames into the frame buffer (device lock held exclusively) and stills
// into the still buffer (its own lock). What touches windows goes to the GUI
// thread as a queued call: a disconnect to the device's own context object (so
// it is dropped once the device is gone), where the device closes the camera,
// stops grabbing and shows message 3027 once; the exposure and white-balance
// refreshes to the running setup dialog (dropped once it closed). The device
// lives and dies on the GUI thread.
//
// Frames are 24-bit BGR rows padded to 4 bytes, bottom row first.

#include "Optiren/DeviceSource/Quilla/VideoDeviceQuillaSetup.h"
#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDeviceBase.h"
#include "Platform/CameraSdk/Quilla/QuillaCameraSdk.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;

class OPTIREN_API CVideoDeviceQuilla : public CVideoDeviceBase
{
public:
    static constexpr wchar_t kModuleName[] = L"Quilla";
    static constexpr int kDeviceType = 3;
    // Waited for a still after Snap.
    static constexpr int kSnapWaitMilliseconds = 5000;
    // The camera's connection was lost.
    static constexpr int kDisconnectedMessage = 3027;
    // The edition whose dialog has a caption and banner of its own.
    static constexpr wchar_t kEditionSolutionName[] = L"Brennick";

    // Keys of the property map, in the order they are pushed at Open.
    static constexpr wchar_t kResolutionLive[] = L"RESOLUTION_LIVE";
    static constexpr wchar_t kResolutionSnap[] = L"RESOLUTION_SNAP";
    static constexpr wchar_t kChrome[] = L"CHROME";
    static constexpr wchar_t kHFlip[] = L"HFLIP";
    static constexpr wchar_t kVFlip[] = L"VFLIP";
    static constexpr wchar_t kFrameSpeed[] = L"FRAMESPEED";
    static constexpr wchar_t kHue[] = L"HUE";
    static constexpr wchar_t kSaturation[] = L"SATURATION";
    static constexpr wchar_t kBrightness[] = L"BRIGHTNESS";
    static constexpr wchar_t kContrast[] = L"CONTRAST";
    static constexpr wchar_t kGamma[] = L"GAMMA";
    static constexpr wchar_t kWbTemp[] = L"WBTEMP";
    static constexpr wchar_t kWbTint[] = L"WBTINT";
    static constexpr wchar_t kAutoExposure[] = L"AUTOEXPOSURE";
    static constexpr wchar_t kExposureTime[] = L"EXPOSURETIME";
    static constexpr wchar_t kExposureGain[] = L"EXPOSUREGAIN";

    // Fixed settings of Open.
    static constexpr unsigned short kAutoExposureTarget = 120;
    static constexpr int kLightSourceDirectCurrent = 2;

    CVideoDeviceQuilla();
    ~CVideoDeviceQuilla() override;

    // Opens the camera of that id (the SDK's first for null), loads its archive,
    // pushes the settings and starts grabbing; 0 when a camera is already open,
    // none opens or it does not grab (the camera is then closed again).
    int Open(int reserved, const wchar_t* cameraId, int order) override;
    // Stops grabbing, closes the camera, frees the buffers and saves the archive
    // (when a camera id is known). Returns 1.
    int Close(int reserved) override;
    // Appends one record per camera the SDK lists; returns their number.
    int EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list) override;
    // Runs the setup dialog; 0 when no camera is open.
    int SetupDevice(uint32_t setupId) override;
    int StartGrab() override;
    // 0 when the SDK cannot stop, with nothing else changed.
    int StopGrab() override;
    // Asks for one still at "RESOLUTION_SNAP"; 1 when the SDK took the request.
    int Snap() override;
    // Waits up to 5000 ms for the still asked for by the last Snap and copies it
    // (still height x still row stride bytes) when it has the geometry that
    // GetSnapWidth and GetSnapHeight gave when Snap was called. 0 without a
    // destination, after a refused Snap (at once), on time-out and for a still
    // of another size.
    int GetSnapFrame(uint8_t* destination) override;

    // The live-resolution callback of the setup dialog: stop, switch, start.
    void SetLiveResolution(int resolutionIndex);

    const std::wstring& GetCameraId() const { return m_strCameraId; }
    int GetOrder() const { return m_nOrder; }
    HToupcam GetCameraHandle() const { return m_hCamera; }
    // The property archive name "<module>_<escaped camera id>".
    std::wstring GetArchiveName() const;
    // The running setup dialog; null when none runs.
    CVideoDeviceQuillaSetup* GetSetupDialog() const { return m_pSetupDlg; }

    // The display name of a model name, compared in upper case.
    static std::wstring DisplayNameOf(const std::wstring& modelName);

private:
    // Pushes the property map to the camera in key order, adding missing keys
    // (and replacing unusable ones) with their defaults.
    void PushSettings();
    // "RESOLUTION_SNAP" as an index; 0 when missing or unusable.
    unsigned SnapIndex() const;
    // The caller holds the still buffer's lock.
    void FreeStillBuffer();
    // The dialog's values after OK, into the property map and the archive.
    void StoreSetupValues(const CVideoDeviceQuillaSetup::Values& values);
    // The SDK's thread: one event of the open camera.
    static void OnSdkEvent(unsigned event, void* context);
    void ProduceLiveFrame();
    void ProduceStillImage();
    // On the GUI thread: the camera of that open went away.
    void OnDisconnected(uint64_t openCount);
    void ShowDisconnectedMessage();
    // Posts a refresh of the running dialog, if any, to the GUI thread.
    void PostDialogRefresh(void (CVideoDeviceQuillaSetup::*refresh)());

    std::wstring m_strCameraId;
    int m_nOrder = 0;
    std::atomic<HToupcam> m_hCamera = nullptr;
    // Counts opens, so a disconnect posted for an earlier open is dropped.
    std::atomic<uint64_t> m_nOpenCount = 0;

    // The setup dialog's pointer is set and cleared on the GUI thread under
    // this lock, which the SDK thread holds while it posts a refresh to the
    // dialog: the dialog cannot go between the read and the post.
    std::mutex m_setupDlgMutex;
    std::atomic<CVideoDeviceQuillaSetup*> m_pSetupDlg = nullptr;

    // Guards the still buffer (base members) and what it holds: a late still
    // may be written while Snap frees the buffer.
    std::mutex m_snapMutex;
    int m_nStillBufferWidth = 0;
    int m_nStillBufferHeight = 0;
    // The still geometry the caller saw when it called Snap.
    int m_nSnapAskedWidth = 0;
    int m_nSnapAskedHeight = 0;
    std::atomic<bool> m_bSnapRefused = false;

    // Lives on the GUI thread; queued calls to it end with the device.
    std::unique_ptr<QObject> m_pContext;
};
