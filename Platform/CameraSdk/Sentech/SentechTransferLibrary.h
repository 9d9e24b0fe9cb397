#pragma once
// The transfer library of the Marbeck USB cameras, as the camera family calls
// it: one function per call, named by what the call does. Every call is
// written to the call log under its ordinal (the number the library is known
// by), so the order of a frame's processing can be checked. Behind it stands
// a simulation (SimulatedSentechCameras.h): cameras that tests add, each
// sending frames from a thread of its own to the transfer-end callback.
//
// Calls return nonzero on success (a camera call fails for a closed handle or
// when a test made it fail). Handles are nonzero; kNoMoreCameras is all ones.
//
// Raw frames: one byte per pixel for 8-bit transfers (a Bayer mosaic or
// grey), two (little-endian, the value in the low bits) for wider ones, three
// (R, G, B) for 24-bit colour and six for 48-bit colour. Converted frames are
// BGR rows, 3 bytes a pixel (4 for output format 8), the bottom row of the
// picture first, each row padded to a multiple of 4 bytes.

#include <cstdint>

#define SENTECH_SDK_API __attribute__((visibility("default")))

namespace SentechSdk {

using Handle = uintptr_t;
constexpr Handle kNoMoreCameras = ~Handle{0};

// Colour arrays: the sensor's mosaic, named by its top-left 2 x 2 cell.
enum ColourArray : uint16_t
{
    kMonochrome = 1,
    kBayerRGGB = 2,
    kBayerGRBG = 3,
    kBayerGBRG = 4,
    kBayerBGGR = 5,
};

// Transfer bits: what a raw frame holds.
enum TransferBits : uint32_t
{
    kRaw8 = 1,
    kRaw10 = 2,
    kRaw12 = 4,
    kRaw14 = 8,
    kRaw16 = 16,
    kMono8 = 32,
    kMono10 = 64,
    kMono12 = 128,
    kMono14 = 256,
    kMono16 = 512,
    kRgb24 = 1024,
    kRgb48 = 2048,
};

// Output formats of the conversions: 1 and 4 give 24-bit BGR (grey repeated
// for a monochrome frame), 8 gives 32-bit BGRA.
enum OutputFormat : uint32_t
{
    kOutputMonochrome = 1,
    kOutputBgr24 = 4,
    kOutputBgra32 = 8,
};

// Bits of the exposure step's status.
constexpr uint32_t kExposureRaised = 1;
constexpr uint32_t kExposureLowered = 2;

// The 8-bit depth of a transfer (0 for none the library knows); whether it
// is a monochrome one; bytes per raw pixel.
SENTECH_SDK_API int SignificantBits(uint32_t transferBits);
SENTECH_SDK_API bool IsMonochromeTransfer(uint32_t transferBits);
SENTECH_SDK_API int RawBytesPerPixel(uint32_t transferBits);
// Bytes of one converted row (padded to 4) for an output format.
SENTECH_SDK_API uint32_t ConvertedRowBytes(uint32_t width, uint32_t outputFormat);

// Transfer-end callback: camera, a value the device does not use, width,
// height, colour array, raw frame (the library's buffer, which the callee may
// change in place), context.
using TransferEndCallback = void (*)(Handle camera, uint32_t unused, uint32_t width, uint32_t height,
                                     uint16_t colourArray, uint8_t* raw, void* context);
// The callbacks of the other two notifications: camera, a value, context.
using NotifyCallback = void (*)(Handle camera, uint32_t value, void* context);

// Values the device only keeps in its record, by the ordinal that reads them.
enum class KeptValue : int
{
    Open84 = 84,
    Open95 = 95,
    Open101 = 101,
    Open145 = 145,
    Open164 = 164,
    State93 = 93,
    State133 = 133,
    State12 = 12,
    State14 = 14,
    State100 = 100,
    State42 = 42,
    State113 = 113,
    State115 = 115,
    State111 = 111,
    State121 = 121,
    State135 = 135,
    State139 = 139,
    State44 = 44,
    State50 = 50,
    State46 = 46,
    State48 = 48,
    State51 = 51,
    State37 = 37,
    State75 = 75,
};

// ---- Cameras -----------------------------------------------------------------

// 1: opens the first camera that nobody holds open; kNoMoreCameras when none.
SENTECH_SDK_API Handle OpenNextCamera();
// 2
SENTECH_SDK_API int CloseCamera(Handle camera);
// 3, 4: the camera's frames start and stop coming to the transfer-end
// callback. Stopping returns once the callback has returned.
SENTECH_SDK_API int StartTransfer(Handle camera);
SENTECH_SDK_API int StopTransfer(Handle camera);
// 5, 6, 7
SENTECH_SDK_API int RegisterExposureEndCallback(Handle camera, NotifyCallback callback, void* context);
SENTECH_SDK_API int RegisterTransferEndCallback(Handle camera, TransferEndCallback callback, void* context);
SENTECH_SDK_API int RegisterRemovalCallback(Handle camera, NotifyCallback callback, void* context);
// 17
SENTECH_SDK_API int ReadColourArray(Handle camera, uint16_t* colourArray);
// 26: four identification values.
SENTECH_SDK_API int ReadIdentification(Handle camera, uint16_t* values);
// 28: the user's number and name of the camera, at most capacity characters
// of it; the terminator only when it fits.
SENTECH_SDK_API int ReadUserId(Handle camera, uint32_t* number, wchar_t* name, uint32_t capacity);
// 32
SENTECH_SDK_API int ReadCorrectionFlags(Handle camera, uint32_t* flags);
// 56, 58: the camera's settings in the library's own section of an INI file;
// other sections of the file are left alone. Loading fails for a file
// without that section.
SENTECH_SDK_API int LoadSettings(Handle camera, const wchar_t* file);
SENTECH_SDK_API int SaveSettings(Handle camera, const wchar_t* file);
// 66
SENTECH_SDK_API int HasFunction(Handle camera, uint32_t function, int* present);
// The ordinal of the value, at an index for the indexed ones; count values.
SENTECH_SDK_API int ReadKeptValue(Handle camera, KeptValue value, uint32_t index, uint32_t* values, uint32_t count);

// ---- Camera state ------------------------------------------------------------

// 10: the scan mode and four further values.
SENTECH_SDK_API int ReadScanMode(Handle camera, uint16_t* scanMode, uint16_t* further);
// 86
SENTECH_SDK_API int ReadTransferBits(Handle camera, uint32_t* transferBits);
// 15, 16
SENTECH_SDK_API int ReadShutter(Handle camera, uint32_t* shutter);
SENTECH_SDK_API int WriteShutter(Handle camera, uint32_t shutter);
// 103: the longest shutter; 104: the same in the partial scan modes.
SENTECH_SDK_API int ReadMaxShutter(Handle camera, uint32_t* shutter);
SENTECH_SDK_API int ReadMaxShutterPartialScan(Handle camera, uint32_t* shutter);
// 8, 9, 105
SENTECH_SDK_API int ReadGain(Handle camera, uint16_t* gain);
SENTECH_SDK_API int WriteGain(Handle camera, uint16_t gain);
SENTECH_SDK_API int ReadMaxGain(Handle camera, uint16_t* gain);
// 107, 106: exposure control mode (0 manual, 1 shutter and gain, 2 shutter,
// 3 gain); 109, 108: its target brightness.
SENTECH_SDK_API int ReadExposureControlMode(Handle camera, uint8_t* mode);
SENTECH_SDK_API int WriteExposureControlMode(Handle camera, uint8_t mode);
SENTECH_SDK_API int ReadExposureControlTarget(Handle camera, uint16_t* target);
SENTECH_SDK_API int WriteExposureControlTarget(Handle camera, uint16_t target);
// 21, 22: white-balance mode (1 manual, 2 automatic); 19, 20: its gains.
SENTECH_SDK_API int ReadWhiteBalanceMode(Handle camera, uint8_t* mode);
SENTECH_SDK_API int WriteWhiteBalanceMode(Handle camera, uint8_t mode);
SENTECH_SDK_API int ReadWhiteBalanceGains(Handle camera, uint16_t* r, uint16_t* gr, uint16_t* gb, uint16_t* b);
SENTECH_SDK_API int WriteWhiteBalanceGains(Handle camera, uint16_t r, uint16_t gr, uint16_t gb, uint16_t b);
// 72, 71
SENTECH_SDK_API int ReadHueSaturation(Handle camera, uint8_t* mode, int16_t* hue, uint16_t* saturation);
SENTECH_SDK_API int WriteHueSaturation(Handle camera, uint8_t mode, int16_t hue, uint16_t saturation);
// 62, 61
SENTECH_SDK_API int ReadSharpness(Handle camera, uint8_t* mode, uint16_t* sharpness, uint16_t* coring);
SENTECH_SDK_API int WriteSharpness(Handle camera, uint8_t mode, uint16_t sharpness, uint16_t coring);
// 78, 77: gamma of one channel (0 to 4): mode, value, two further values and
// a 256-entry table.
SENTECH_SDK_API int ReadGamma(Handle camera, uint32_t channel, uint8_t* mode, uint16_t* value, uint16_t* first,
                              uint16_t* second, uint16_t* table);
SENTECH_SDK_API int WriteGamma(Handle camera, uint32_t channel, uint8_t mode, uint16_t value, uint16_t first,
                               uint16_t second, const uint16_t* table);
// 97, 96: the camera's own mirror (16 horizontal, 32 vertical).
SENTECH_SDK_API int ReadCameraMirror(Handle camera, uint8_t* mirror);
SENTECH_SDK_API int WriteCameraMirror(Handle camera, uint8_t mirror);

// ---- Frame processing --------------------------------------------------------

// 87: keeps the high 8 bits of each raw value, one byte per pixel.
SENTECH_SDK_API int ReduceBitDepth(uint32_t width, uint32_t height, uint32_t transferBits, const uint8_t* raw,
                                   uint8_t* reduced);
// 94: 24- or 48-bit colour straight into converted rows.
SENTECH_SDK_API int ConvertColourFrame(uint32_t width, uint32_t height, uint32_t transferBits, const uint8_t* raw,
                                       uint32_t outputFormat, uint8_t* frame);
// 144: the mean of each mosaic colour (R, Gr, Gb, B; the first alone for a
// monochrome frame) over a region, every step-th pixel.
SENTECH_SDK_API int MeasureBrightness(uint32_t width, uint32_t height, uint16_t colourArray, uint32_t step,
                                      const uint8_t* raw, uint32_t left, uint32_t top, uint32_t regionWidth,
                                      uint32_t regionHeight, double* averages);
// 143: one step of the software exposure control towards the target;
// status bits kExposureRaised and kExposureLowered.
SENTECH_SDK_API int StepExposure(Handle camera, uint32_t brightness, uint32_t* status);
// 60, 23, 79: corrections of the raw frame.
SENTECH_SDK_API int CorrectDefectPixels(Handle camera, uint32_t value, uint32_t width, uint32_t height,
                                        uint16_t colourArray, uint8_t* raw);
SENTECH_SDK_API int CorrectRawOffset(Handle camera, uint8_t* raw);
SENTECH_SDK_API int CorrectRawShading(Handle camera, uint32_t width, uint32_t height, uint16_t colourArray,
                                      uint8_t* raw);
// 52: mirrors (the low four bits: 1 horizontal, 2 vertical, 3 both) and then
// turns clockwise (1, 2, 3: 90, 180, 270 degrees) an 8-bit raw frame in
// place; width, height and colour array follow. Modes it does not know mean
// none.
SENTECH_SDK_API int MirrorRotate(uint8_t mirror, uint8_t rotation, uint32_t* width, uint32_t* height,
                                 uint16_t* colourArray, uint8_t* raw);
// 18: an 8-bit raw frame (mosaic or grey) into converted rows; every
// interpolation method gives the same colours here.
SENTECH_SDK_API int InterpolateColour(uint32_t width, uint32_t height, uint16_t colourArray, const uint8_t* raw,
                                      uint8_t* frame, uint8_t method, uint32_t outputFormat);
// 80, 73, 63: post-processing of converted rows.
SENTECH_SDK_API int PostProcessFrame(Handle camera, uint32_t width, uint32_t height, uint32_t outputFormat,
                                     uint8_t* frame);
SENTECH_SDK_API int ApplyHueSaturation(Handle camera, uint32_t width, uint32_t height, uint32_t outputFormat,
                                       uint8_t* frame);
SENTECH_SDK_API int ApplySharpness(Handle camera, uint32_t width, uint32_t height, uint32_t outputFormat,
                                   uint8_t* frame);

} // namespace SentechSdk
