#pragma once
// CVideoDeviceSentechUSB: the camera family of the Marbeck USB cameras, driven
// through their transfer library. Cameras are found by opening one after the
// other; each raw frame reaches the transfer-end callback on the library's
// thread, which turns it into 24-bit BGR rows (bottom row first) with the
// library's image functions: bit-depth reduction, software exposure control,
// raw corrections, mirror and rotation, colour interpolation, post-processing.
//
// A copy of the camera's settings, the camera state record, feeds the three
// setup pages, which change the camera at once (nothing is undone on cancel).
// The settings live in INI files in "<local app data>/Corvane/St_Cam_Props/":
// "Default" (loaded at the first Open, saved at Close) and "<name>.cfg"; the
// library keeps its own section there beside the device's "Other-%04X" and
// "Trigger-%04X" (the second identification value in upper-case hex). The
// property archive is "<module>_<camera name>_<order>", the name passing
// through the character references of CameraFileNames.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDeviceBase.h"
#include "Platform/CameraSdk/Sentech/SentechTransferLibrary.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class OPTIREN_API CVideoDeviceSentechUSB : public CVideoDeviceBase
{
public:
    static constexpr wchar_t kModuleName[] = L"Marbeck Camera";
    static constexpr int kDeviceType = 3;
    static constexpr wchar_t kPropsFolder[] = L"St_Cam_Props";
    static constexpr wchar_t kDefaultSettingsFile[] = L"Default";
    // Characters of the name read while listing, and into the device at Open.
    static constexpr uint32_t kListedNameCapacity = 260;
    static constexpr uint32_t kNameCapacity = 250;
    static constexpr int kGammaChannels = 5;
    // Frames that skip the software exposure control after it changed the
    // exposure.
    static constexpr uint32_t kExposurePause = 5;

    struct GammaChannel
    {
        uint8_t mode = 0;
        uint16_t value = 0;
        uint16_t first = 0;
        uint16_t second = 0;
        std::array<uint16_t, 256> table{};
    };

    // What the setup pages show and change; read from the camera by
    // RefreshState, used on the user-interface thread only.
    struct CameraState
    {
        uint8_t alcMode = 0;
        uint16_t alcTarget = 128;
        uint32_t shutter = 0;
        uint16_t gain = 0;
        uint16_t maxGain = 255;
        uint8_t whiteBalanceMode = 0;
        uint16_t whiteBalanceR = 0;
        uint16_t whiteBalanceGr = 0;
        uint16_t whiteBalanceGb = 0;
        uint16_t whiteBalanceB = 0;
        uint8_t hueSaturationMode = 0;
        int16_t hue = 0;
        uint16_t saturation = 0;
        uint8_t sharpnessMode = 0;
        uint16_t sharpness = 0;
        uint16_t coring = 0;
        std::array<GammaChannel, kGammaChannels> gamma{};
        uint16_t scanMode = 0;
        std::array<uint16_t, 4> scanValues{};
        uint32_t transferBits = 0;
        // Values read for the camera's state that nothing uses further, by
        // ordinal and index.
        std::map<std::pair<int, uint32_t>, std::vector<uint32_t>> kept;
    };

    CVideoDeviceSentechUSB();
    ~CVideoDeviceSentechUSB() override;

    // Opens the camera named cameraId (the first of that name), or with a null
    // id the order-th camera whose name can be read; 1 when it opened and its
    // transfer runs.
    int Open(int reserved, const wchar_t* cameraId, int order) override;
    // Stops the transfer, saves "Default", closes the camera, frees the
    // buffers and saves the property archive. Returns 1.
    int Close(int reserved) override;
    // Appends one record per camera whose name can be read.
    int EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list) override;
    // Shows the property sheet; 0 when no camera is open.
    int SetupDevice(uint32_t setupId) override;
    int StartGrab() override;
    // 0 when the camera refuses to stop; else the frame buffer is freed.
    int StopGrab() override;

    SentechSdk::Handle GetHandle() const { return m_hCamera; }
    const std::wstring& GetCameraId() const { return m_strCameraId; }
    int GetOrder() const { return m_nOrder; }
    // "<local app data>/Corvane/St_Cam_Props"; empty when unknown.
    const std::wstring& GetSettingsFolder() const { return m_strSettingsFolder; }
    std::wstring GetArchiveName() const;
    // The user's number and name in the open camera.
    uint32_t GetUserNumber() const { return m_nUserNumber; }
    const std::wstring& GetUserName() const { return m_strUserName; }
    const std::array<uint16_t, 4>& GetIdentification() const { return m_identification; }
    uint16_t GetColourArray() const { return m_nColourArray; }
    bool IsColour() const { return m_nColourArray != SentechSdk::kMonochrome; }

    CameraState& State() { return m_state; }
    // Whether the open camera has the function (asked once per Open).
    bool HasFunction(uint32_t function);
    // Reads the camera state record from the camera; 0 at the first failing
    // read (what was read stays).
    int RefreshState();
    // The longest shutter for the current scan mode; 0 when unreadable.
    uint32_t MaxShutter();

    // Read by the producer at every frame, written by the pages.
    uint8_t GetMirrorMode() const { return m_nMirrorMode; }
    void SetMirrorMode(uint8_t mode) { m_nMirrorMode = mode; }
    uint8_t GetRotationMode() const { return m_nRotationMode; }
    uint8_t GetColourInterpolationMethod() const { return m_nInterpolationMethod; }
    uint32_t GetOutputFormat() const { return m_nOutputFormat; }
    int32_t GetAutoTriggerMode() const { return m_nAutoTriggerMode; }

    // Loads or saves the settings file: the library's section, then the
    // device's keys. The result of the library's call.
    int LoadSettingsFile(const std::wstring& file);
    int SaveSettingsFile(const std::wstring& file);

private:
    static void OnTransferEnd(SentechSdk::Handle camera, uint32_t unused, uint32_t width, uint32_t height,
                              uint16_t colourArray, uint8_t* raw, void* context);
    // The producer; returns whether the geometry changed and whether a
    // converted frame is in the buffer.
    void ProcessFrame(SentechSdk::Handle camera, uint32_t width, uint32_t height, uint16_t colourArray, uint8_t* raw,
                      bool& geometryChanged, bool& converted);
    // A frame buffer for the geometry the frame has now; false when none can
    // be had. The caller holds the device lock exclusively.
    bool EnsureFrameBuffer(uint32_t width, uint32_t height, uint32_t outputFormat, bool& geometryChanged);
    void ControlExposure(SentechSdk::Handle camera, uint32_t width, uint32_t height, uint16_t colourArray,
                         const uint8_t* raw);
    // Reads the camera's name within the capacity, terminated or not.
    static bool ReadName(SentechSdk::Handle camera, uint32_t capacity, uint32_t* number, std::wstring& name);
    // The reads and registrations of Open after the camera was chosen.
    bool ReadOpenedCamera();
    void ForgetCamera();
    std::wstring OtherSection() const;
    std::wstring TriggerSection() const;

    std::wstring m_strCameraId;
    int m_nOrder = 0;
    SentechSdk::Handle m_hCamera = 0;
    std::wstring m_strSettingsFolder;
    bool m_bEverOpened = false;
    // The geometry the frame buffer was last made for; producer and Close,
    // under the device lock.
    uint32_t m_nConvertedWidth = 0;
    uint32_t m_nConvertedHeight = 0;
    uint32_t m_nConvertedFormat = 0;
    std::unique_ptr<uint8_t[]> m_pConversionBuffer;
    size_t m_nConversionBufferSize = 0;
    // Producer only.
    uint32_t m_nExposurePause = 0;
    std::atomic<uint8_t> m_nInterpolationMethod = 0;
    std::atomic<uint32_t> m_nOutputFormat = SentechSdk::kOutputMonochrome;
    std::atomic<uint32_t> m_nCorrectionFlags = 0;
    int32_t m_nAutoTriggerMode = 0;
    // Passed to the defect correction; always 0.
    uint32_t m_nDefectCorrectionValue = 0;
    std::atomic<uint8_t> m_nMirrorMode = 0;
    std::atomic<uint8_t> m_nRotationMode = 0;
    // Whether the camera lacks both automatic exposure functions (25, 26), so
    // that the device runs the exposure control in software.
    std::atomic<bool> m_bSoftwareExposure = false;
    std::array<uint16_t, 4> m_identification{};
    uint16_t m_nColourArray = SentechSdk::kMonochrome;
    uint32_t m_nUserNumber = 0;
    std::wstring m_strUserName;
    std::map<std::pair<int, uint32_t>, std::vector<uint32_t>> m_openValues;
    CameraState m_state;
    std::mutex m_functionMutex;
    std::map<uint32_t, bool> m_functions;
};
