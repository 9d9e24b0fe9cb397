#pragma once
// The simulated bus behind the Quilla SDK calls (QuillaCameraSdk.h). Tests
// add and unplug cameras, script faults, read back what a camera was set to
// and read the log of every SDK call.
//
// A camera in pull mode runs a thread of its own that calls the callback:
// TOUPCAM_EVENT_IMAGE once per frame period; TOUPCAM_EVENT_STILLIMAGE after
// Toupcam_Snap; TOUPCAM_EVENT_EXPOSURE whenever automatic exposure moves the
// exposure time (halfway to the goal each frame); TOUPCAM_EVENT_TEMPTINT after
// a one-push white balance; TOUPCAM_EVENT_DISCONNECTED once when the camera is
// unplugged, after which it delivers nothing and every call on its handle
// fails until it is closed.
//
// Pictures are four coloured quadrants (kQuillaQuadrants) scaled to the
// image's size, mirrored by the flips, scaled by exposure time / 45000 us and
// gain / 100 (clamped to 255) and turned grey in monochrome mode (weights
// 299, 587, 114 per mille), laid out as 24-bit BGR rows padded to 4 bytes,
// bottom row first. The padding bytes are not written.

#include "Platform/CameraSdk/Quilla/QuillaCameraSdk.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QuillaSdk {

struct Resolution
{
    int width = 0;
    int height = 0;
    bool operator==(const Resolution&) const = default;
};

struct SimulatedRgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const SimulatedRgb&) const = default;
};

// Top left, top right, bottom left, bottom right.
inline constexpr SimulatedRgb kQuillaQuadrants[4] = {
    {200, 100, 40}, {40, 180, 100}, {100, 40, 180}, {160, 160, 160}};

// The exposure time and gain at which the quadrants show unscaled.
constexpr unsigned kUnitExposureTime = 45000;
constexpr unsigned kUnitGain = 100;

struct SimulatedCameraDescription
{
    std::wstring Id = L"quilla-1";
    std::wstring DisplayName = L"Quilla camera";
    std::wstring ModelName = L"UCMOS03100KPA";
    std::vector<Resolution> LiveResolutions = {{64, 48}, {32, 24}};
    std::vector<Resolution> StillResolutions = {{128, 96}, {64, 48}};
    unsigned ExposureMinimum = 100;
    unsigned ExposureMaximum = 2000000;
    unsigned ExposurePreset = 45000;
    unsigned short GainMinimum = 100;
    unsigned short GainMaximum = 500;
    unsigned short GainPreset = 100;
    int MaxSpeed = 3;
    std::chrono::milliseconds FramePeriod{5};
    // Where automatic exposure takes the exposure time.
    unsigned AutoExposureGoal = 20000;
    // What a one-push white balance finds.
    int BalancedTemperature = 5200;
    int BalancedTint = 1100;
};

struct SimulatedFaults
{
    bool FailOpen = false;       // Toupcam_Open finds no camera
    bool FailSize = false;       // Toupcam_get_Size fails
    bool FailPullMode = false;   // Toupcam_StartPullModeWithCallback fails
    bool FailPull = false;       // Toupcam_PullImage fails (the event still comes)
    bool FailSnap = false;       // Toupcam_Snap refuses
    bool FailStillPull = false;  // Toupcam_PullStillImage fails
    // Stills come at this size instead of the still resolution asked for.
    std::optional<Resolution> StillSize;
};

// What a camera is set to now.
struct SimulatedSettings
{
    unsigned ResolutionIndex = 0;
    int Chrome = 0;
    int HFlip = 0;
    int VFlip = 0;
    unsigned short Speed = 0;
    int Hue = 0;
    int Saturation = 128;
    int Brightness = 0;
    int Contrast = 0;
    int Gamma = 100;
    int Temperature = 6503;
    int Tint = 1000;
    int AutoExposure = 0;
    unsigned short AutoExposureTarget = 120;
    unsigned ExposureTime = 0;
    unsigned short Gain = 0;
    int Frequency = 0;
    int Negative = 0;
    int Vignetting = 1;
};

// One SDK call as it was made: the function's name and its arguments after
// the handle (pointers that carry values out are left out).
struct SdkCall
{
    std::string name;
    std::vector<int64_t> arguments;
    bool operator==(const SdkCall&) const = default;
};

// Removes every camera (open handles lose theirs), clears faults and the
// call log.
QUILLA_SDK_API void ResetSimulation();
// A camera of that id is replaced.
QUILLA_SDK_API void AddCamera(const SimulatedCameraDescription& description);
// The camera leaves the bus; false for an unknown id.
QUILLA_SDK_API bool Unplug(const std::wstring& id);
QUILLA_SDK_API bool SetFaults(const std::wstring& id, const SimulatedFaults& faults);
QUILLA_SDK_API bool SetAutoExposureGoal(const std::wstring& id, unsigned exposureTime);

// Null when no camera of that id is on the bus.
QUILLA_SDK_API std::optional<SimulatedSettings> Settings(const std::wstring& id);
QUILLA_SDK_API bool IsOpen(const std::wstring& id);
QUILLA_SDK_API bool IsPulling(const std::wstring& id);
// Callbacks the camera's threads made, per event code, since it was added
// (the last camera of that id, also once unplugged).
QUILLA_SDK_API uint64_t EventsDelivered(const std::wstring& id, unsigned event);

QUILLA_SDK_API std::vector<SdkCall> CallLog();
QUILLA_SDK_API void ClearCallLog();

// The colour of picture pixel (x, y), y from the top, of an image of that
// size taken with those settings.
QUILLA_SDK_API SimulatedRgb ExpectedColour(const SimulatedSettings& settings, int width, int height, int x, int y);

} // namespace QuillaSdk
