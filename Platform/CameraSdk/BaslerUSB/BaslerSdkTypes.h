#pragma once
// The plain types of the Basler family's camera SDK: its error, the pixel
// types of grab results (the GenICam pixel-format numbers), the camera's
// pixel-format entries, one listed device and one grab result.
//
// The layer stands in for the vendor SDK the camera family was written
// against: errors are exceptions, every feature is reached by name, and one
// process-wide instant camera runs the grab thread (BaslerInstantCamera.h).

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// The layer's classes are linked whole into the camera library, which exports
// them, so that tests reach the one copy of the process-wide camera.
#define BASLER_SDK_API __attribute__((visibility("default")))

namespace BaslerSdk {

enum class ErrorKind
{
    Runtime,         // the camera or the transport failed
    Access,          // the feature cannot be read or written now
    OutOfRange,      // the value lies outside the feature's range
    InvalidArgument, // wrong type, unknown entry, malformed file
    NotPresent,      // the camera has no feature of that name
    DeviceRemoved,   // the camera was unplugged
};

class BASLER_SDK_API SdkError : public std::runtime_error
{
public:
    SdkError(ErrorKind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    ErrorKind Kind() const { return m_kind; }

private:
    ErrorKind m_kind;
};

// Pixel types of grab results: GenICam pixel-format numbers, whose bits 16 to
// 23 hold the bits per pixel.
namespace PixelType {
constexpr uint32_t Mono8 = 0x01080001;
constexpr uint32_t Mono10 = 0x01100003;
constexpr uint32_t Mono10p = 0x010A0046;
constexpr uint32_t Mono12 = 0x01100005;
constexpr uint32_t Mono12p = 0x010C0047;
constexpr uint32_t BayerGR8 = 0x01080008;
constexpr uint32_t BayerRG8 = 0x01080009;
constexpr uint32_t BayerGB8 = 0x0108000A;
constexpr uint32_t BayerBG8 = 0x0108000B;
constexpr uint32_t BayerGR10 = 0x0110000C;
constexpr uint32_t BayerRG10 = 0x0110000D;
constexpr uint32_t BayerGB10 = 0x0110000E;
constexpr uint32_t BayerBG10 = 0x0110000F;
constexpr uint32_t BayerGR12 = 0x01100010;
constexpr uint32_t BayerRG12 = 0x01100011;
constexpr uint32_t BayerGB12 = 0x01100012;
constexpr uint32_t BayerBG12 = 0x01100013;
constexpr uint32_t BayerGR10p = 0x010A0056;
constexpr uint32_t BayerRG10p = 0x010A0058;
constexpr uint32_t BayerGB10p = 0x010A0054;
constexpr uint32_t BayerBG10p = 0x010A0052;
constexpr uint32_t BayerGR12p = 0x010C0057;
constexpr uint32_t BayerRG12p = 0x010C0059;
constexpr uint32_t BayerGB12p = 0x010C0055;
constexpr uint32_t BayerBG12p = 0x010C0053;
constexpr uint32_t RGB8 = 0x02180014;
constexpr uint32_t BGR8 = 0x02180015;
// The camera's YCbCr422_8 arrives in grab results as YUYV.
constexpr uint32_t YCbCr422_8 = 0x0210003B;
constexpr uint32_t YUV422_YUYV = 0x02100032;
} // namespace PixelType

constexpr int BitsPerPixel(uint32_t pixelType)
{
    return static_cast<int>((pixelType >> 16) & 0xFF);
}

// Bytes an image of that type and size needs (packed types use whole bytes at
// the end only); 0 for a non-positive size or an unknown depth.
constexpr uint64_t ImageBytes(uint32_t pixelType, int width, int height)
{
    if (width <= 0 || height <= 0 || BitsPerPixel(pixelType) == 0)
        return 0;
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * BitsPerPixel(pixelType) + 7) / 8;
}

// The camera's PixelFormat entries by their numbers 0 to 27, with the pixel
// type a grab result of that format carries.
struct PixelFormatEntry
{
    const char* name;
    uint32_t pixelType;
};

inline constexpr PixelFormatEntry kPixelFormatEntries[] = {
    {"Mono8", PixelType::Mono8},           {"Mono10", PixelType::Mono10},
    {"Mono10p", PixelType::Mono10p},       {"Mono12", PixelType::Mono12},
    {"Mono12p", PixelType::Mono12p},       {"BayerGR8", PixelType::BayerGR8},
    {"BayerRG8", PixelType::BayerRG8},     {"BayerGB8", PixelType::BayerGB8},
    {"BayerBG8", PixelType::BayerBG8},     {"BayerGR10", PixelType::BayerGR10},
    {"BayerGR10p", PixelType::BayerGR10p}, {"BayerRG10", PixelType::BayerRG10},
    {"BayerRG10p", PixelType::BayerRG10p}, {"BayerGB10", PixelType::BayerGB10},
    {"BayerGB10p", PixelType::BayerGB10p}, {"BayerBG10", PixelType::BayerBG10},
    {"BayerBG10p", PixelType::BayerBG10p}, {"BayerGR12", PixelType::BayerGR12},
    {"BayerGR12p", PixelType::BayerGR12p}, {"BayerRG12", PixelType::BayerRG12},
    {"BayerRG12p", PixelType::BayerRG12p}, {"BayerGB12", PixelType::BayerGB12},
    {"BayerGB12p", PixelType::BayerGB12p}, {"BayerBG12", PixelType::BayerBG12},
    {"BayerBG12p", PixelType::BayerBG12p}, {"RGB8", PixelType::RGB8},
    {"BGR8", PixelType::BGR8},             {"YCbCr422_8", PixelType::YUV422_YUYV},
};
inline constexpr int kPixelFormatCount = static_cast<int>(std::size(kPixelFormatEntries));

// The number of a PixelFormat entry name; -1 when it is none of them.
BASLER_SDK_API int PixelFormatNumber(const std::string& name);

// One camera the transport layer can reach.
struct DeviceInfo
{
    std::string SerialNumber;
    std::string ModelName;
    std::string VendorName;
    // The back end's own name of the device.
    std::string FullName;
};
using DeviceInfoList = std::vector<DeviceInfo>;

// One image of the grab thread, valid while the image handlers run.
struct GrabResult
{
    bool Succeeded = false;
    int64_t ErrorCode = 0;
    std::string ErrorDescription;
    const uint8_t* Buffer = nullptr;
    size_t BufferSize = 0;
    uint32_t PixelType = 0;
    int Width = 0;
    int Height = 0;
    // Bytes at the end of each source row beyond the pixels.
    size_t PaddingX = 0;
};

} // namespace BaslerSdk
