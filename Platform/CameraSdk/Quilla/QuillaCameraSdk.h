#pragma once
// The camera SDK of the Quilla family: plain functions on an opaque camera
// handle, in the vendor's own call names, as far as the camera family uses
// them. Results are HRESULT codes (negative on failure). Images are pulled as
// 24-bit BGR rows padded to 4 bytes, bottom row first. After
// Toupcam_StartPullModeWithCallback the SDK calls the callback on a thread of
// its own for each event (live image, still image, exposure or white balance
// moved, camera gone); the callback may pull images and read settings, but
// must not stop or close the camera.
//
// The SDK behind these calls is a simulation (QuillaSimulation.h), where
// tests add and unplug cameras; every call goes into its call log.

#include <cstdint>
#include <string>

// The layer is linked whole into the camera library, which exports it, so
// that tests reach the one simulated bus of the process.
#define QUILLA_SDK_API __attribute__((visibility("default")))

struct Toupcam;
using HToupcam = Toupcam*;

constexpr int32_t TOUPCAM_S_OK = 0;
constexpr int32_t TOUPCAM_E_FAIL = static_cast<int32_t>(0x80004005);
constexpr int32_t TOUPCAM_E_INVALIDARG = static_cast<int32_t>(0x80070057);
constexpr int32_t TOUPCAM_E_UNEXPECTED = static_cast<int32_t>(0x8000FFFF);
constexpr int32_t TOUPCAM_E_GONE = static_cast<int32_t>(0x8007048F); // the camera was unplugged

constexpr bool ToupcamSucceeded(int32_t result)
{
    return result >= 0;
}

// Event codes handed to the callback.
constexpr unsigned TOUPCAM_EVENT_EXPOSURE = 1;     // automatic exposure moved the exposure
constexpr unsigned TOUPCAM_EVENT_TEMPTINT = 2;     // a one-push white balance ended
constexpr unsigned TOUPCAM_EVENT_IMAGE = 4;        // a live image can be pulled
constexpr unsigned TOUPCAM_EVENT_STILLIMAGE = 5;   // the still image asked for can be pulled
constexpr unsigned TOUPCAM_EVENT_DISCONNECTED = 129;

// Room that Toupcam_Enum fills at most.
constexpr unsigned TOUPCAM_MAX = 16;

struct ToupcamModel
{
    std::wstring name;
};

struct ToupcamInst
{
    std::wstring displayname;
    std::wstring id;
    ToupcamModel model;
};

using PTOUPCAM_EVENT_CALLBACK = void (*)(unsigned event, void* context);

// Fills up to TOUPCAM_MAX entries in bus order; returns their number.
QUILLA_SDK_API unsigned Toupcam_Enum(ToupcamInst cameras[TOUPCAM_MAX]);
// Opens the camera of that id (the first one listed for null); null when none.
QUILLA_SDK_API HToupcam Toupcam_Open(const wchar_t* id);
// Stops the camera and releases the handle; nothing for null.
QUILLA_SDK_API void Toupcam_Close(HToupcam camera);

// Pull mode: the callback gets every event until Toupcam_Stop, which returns
// once the callback has returned.
QUILLA_SDK_API int32_t Toupcam_StartPullModeWithCallback(HToupcam camera, PTOUPCAM_EVENT_CALLBACK callback,
                                                          void* context);
QUILLA_SDK_API int32_t Toupcam_Stop(HToupcam camera);
// Copies the latest live image (the live size, bits 24) into the buffer; the
// size goes to width and height when they are given.
QUILLA_SDK_API int32_t Toupcam_PullImage(HToupcam camera, void* image, int bits, unsigned* width, unsigned* height);
// Asks for one still image at that still resolution.
QUILLA_SDK_API int32_t Toupcam_Snap(HToupcam camera, unsigned resolutionIndex);
// With a null buffer only the size of the still image waiting; else copies it
// and it is taken.
QUILLA_SDK_API int32_t Toupcam_PullStillImage(HToupcam camera, void* image, int bits, unsigned* width,
                                               unsigned* height);

// Resolutions: the live size in use, the live and the still tables.
QUILLA_SDK_API int32_t Toupcam_get_Size(HToupcam camera, int* width, int* height);
QUILLA_SDK_API int32_t Toupcam_put_eSize(HToupcam camera, unsigned resolutionIndex); // not while pulling
QUILLA_SDK_API int32_t Toupcam_get_eSize(HToupcam camera, unsigned* resolutionIndex);
QUILLA_SDK_API int32_t Toupcam_get_ResolutionNumber(HToupcam camera); // count, or a failure
QUILLA_SDK_API int32_t Toupcam_get_Resolution(HToupcam camera, unsigned resolutionIndex, int* width, int* height);
QUILLA_SDK_API int32_t Toupcam_get_StillResolutionNumber(HToupcam camera);
QUILLA_SDK_API int32_t Toupcam_get_StillResolution(HToupcam camera, unsigned resolutionIndex, int* width,
                                                    int* height);

// Sensor mode, orientation and frame speed.
QUILLA_SDK_API int32_t Toupcam_put_Chrome(HToupcam camera, int monochrome);
QUILLA_SDK_API int32_t Toupcam_get_Chrome(HToupcam camera, int* monochrome);
QUILLA_SDK_API int32_t Toupcam_put_HFlip(HToupcam camera, int flip);
QUILLA_SDK_API int32_t Toupcam_get_HFlip(HToupcam camera, int* flip);
QUILLA_SDK_API int32_t Toupcam_put_VFlip(HToupcam camera, int flip);
QUILLA_SDK_API int32_t Toupcam_get_VFlip(HToupcam camera, int* flip);
QUILLA_SDK_API int32_t Toupcam_put_Speed(HToupcam camera, unsigned short speed); // 0 to the maximum
QUILLA_SDK_API int32_t Toupcam_get_Speed(HToupcam camera, unsigned short* speed);
QUILLA_SDK_API int32_t Toupcam_get_MaxSpeed(HToupcam camera); // the maximum, or a failure

// Colour: hue -180 to 180, saturation 0 to 255, brightness -64 to 64,
// contrast -100 to 100, gamma 20 to 180.
QUILLA_SDK_API int32_t Toupcam_put_Hue(HToupcam camera, int hue);
QUILLA_SDK_API int32_t Toupcam_get_Hue(HToupcam camera, int* hue);
QUILLA_SDK_API int32_t Toupcam_put_Saturation(HToupcam camera, int saturation);
QUILLA_SDK_API int32_t Toupcam_get_Saturation(HToupcam camera, int* saturation);
QUILLA_SDK_API int32_t Toupcam_put_Brightness(HToupcam camera, int brightness);
QUILLA_SDK_API int32_t Toupcam_get_Brightness(HToupcam camera, int* brightness);
QUILLA_SDK_API int32_t Toupcam_put_Contrast(HToupcam camera, int contrast);
QUILLA_SDK_API int32_t Toupcam_get_Contrast(HToupcam camera, int* contrast);
QUILLA_SDK_API int32_t Toupcam_put_Gamma(HToupcam camera, int gamma);
QUILLA_SDK_API int32_t Toupcam_get_Gamma(HToupcam camera, int* gamma);

// White balance: temperature 2000 to 15000 K, tint 200 to 2500.
QUILLA_SDK_API int32_t Toupcam_put_TempTint(HToupcam camera, int temperature, int tint);
QUILLA_SDK_API int32_t Toupcam_get_TempTint(HToupcam camera, int* temperature, int* tint);
// One white balance from the picture, while pulling; the callback then gets
// TOUPCAM_EVENT_TEMPTINT. The function is called when the balance ends, as
// the event is.
using PITOUPCAM_TEMPTINT_CALLBACK = void (*)(int temperature, int tint, void* context);
QUILLA_SDK_API int32_t Toupcam_AwbOnePush(HToupcam camera, PITOUPCAM_TEMPTINT_CALLBACK callback, void* context);

// Exposure: time in microseconds, analogue gain in percent (100 = 1.00).
QUILLA_SDK_API int32_t Toupcam_put_AutoExpoEnable(HToupcam camera, int enable);
QUILLA_SDK_API int32_t Toupcam_get_AutoExpoEnable(HToupcam camera, int* enable);
QUILLA_SDK_API int32_t Toupcam_put_AutoExpoTarget(HToupcam camera, unsigned short target); // 16 to 235
QUILLA_SDK_API int32_t Toupcam_put_ExpoTime(HToupcam camera, unsigned time);
QUILLA_SDK_API int32_t Toupcam_get_ExpoTime(HToupcam camera, unsigned* time);
QUILLA_SDK_API int32_t Toupcam_get_ExpTimeRange(HToupcam camera, unsigned* minimum, unsigned* maximum,
                                                 unsigned* preset);
QUILLA_SDK_API int32_t Toupcam_put_ExpoAGain(HToupcam camera, unsigned short gain);
QUILLA_SDK_API int32_t Toupcam_get_ExpoAGain(HToupcam camera, unsigned short* gain);
QUILLA_SDK_API int32_t Toupcam_get_ExpoAGainRange(HToupcam camera, unsigned short* minimum, unsigned short* maximum,
                                                   unsigned short* preset);

// Light-source frequency (0 60 Hz, 1 50 Hz, 2 direct current), negative
// picture and vignetting correction.
QUILLA_SDK_API int32_t Toupcam_put_HZ(HToupcam camera, int frequency);
QUILLA_SDK_API int32_t Toupcam_put_Negative(HToupcam camera, int negative);
QUILLA_SDK_API int32_t Toupcam_put_VignetEnable(HToupcam camera, int enable);
