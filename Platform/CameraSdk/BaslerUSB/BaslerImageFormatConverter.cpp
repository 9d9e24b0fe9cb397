/*
 * Turns one camera image into packed BGR rows inside the caller's own memory. One table gives each
 * source type its OpenCV element type, colour conversion and scale; the support check and the
 * conversion both read it, so a type added there is accepted by both. The conversion checks type,
 * size and both buffers before it touches a pixel, then wraps the buffers as matrices without
 * copying them. A bottom-up source is flipped last, in the destination.
 */
#include "Platform/CameraSdk/BaslerUSB/BaslerImageFormatConverter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <optional>

namespace BaslerSdk {

namespace {

// 12 significant bits of 16 down to 8.
constexpr double kTwelveToEightBits = 1.0 / 16.0;

struct Conversion
{
    int sourceType;        // OpenCV element type of one source pixel
    std::optional<int> code; // OpenCV colour conversion; none: a plain copy
    double scale = 1.0;      // after a 16-bit conversion
};

// OpenCV names a Bayer pattern by the second row's first two pixels, GenICam
// by the first row's: GenICam RG is OpenCV BG, and so on.
std::optional<Conversion> ConversionOf(uint32_t pixelType)
{
    switch (pixelType) {
    case PixelType::BayerRG8: return Conversion{CV_8UC1, cv::COLOR_BayerBG2BGR};
    case PixelType::BayerBG8: return Conversion{CV_8UC1, cv::COLOR_BayerRG2BGR};
    case PixelType::BayerGR8: return Conversion{CV_8UC1, cv::COLOR_BayerGB2BGR};
    case PixelType::BayerGB8: return Conversion{CV_8UC1, cv::COLOR_BayerGR2BGR};
    // Samples of 12 bits lie in 16-bit words, so the colours are interpolated at full depth and
    // scaled afterwards: 2048 / 16 gives 128, and 4095 / 16 = 255.94 rounds to 256, which OpenCV
    // saturates to 255.
    case PixelType::BayerRG12: return Conversion{CV_16UC1, cv::COLOR_BayerBG2BGR, kTwelveToEightBits};
    case PixelType::BayerBG12: return Conversion{CV_16UC1, cv::COLOR_BayerRG2BGR, kTwelveToEightBits};
    case PixelType::BayerGR12: return Conversion{CV_16UC1, cv::COLOR_BayerGB2BGR, kTwelveToEightBits};
    case PixelType::BayerGB12: return Conversion{CV_16UC1, cv::COLOR_BayerGR2BGR, kTwelveToEightBits};
    case PixelType::YUV422_YUYV: return Conversion{CV_8UC2, cv::COLOR_YUV2BGR_YUYV};
    case PixelType::RGB8: return Conversion{CV_8UC3, cv::COLOR_RGB2BGR};
    case PixelType::Mono8: return Conversion{CV_8UC1, cv::COLOR_GRAY2BGR};
    case PixelType::BGR8: return Conversion{CV_8UC3, std::nullopt};
    default: return std::nullopt;
    }
}

[[noreturn]] void Refuse(const char* why)
{
    throw SdkError(ErrorKind::InvalidArgument, why);
}

} // namespace

bool CImageFormatConverter::IsSupportedInputFormat(uint32_t pixelType)
{
    return ConversionOf(pixelType).has_value();
}

// Stores nothing: it lets a caller learn early that a type is refused. Convert takes the pixel
// type itself and repeats both checks, so an output format changed in between is still caught.
void CImageFormatConverter::Initialize(uint32_t sourcePixelType)
{
    if (OutputPixelFormat != PixelType::BGR8)
        Refuse("the converter writes BGR 8 packed only");
    if (!IsSupportedInputFormat(sourcePixelType))
        Refuse("the converter cannot convert this pixel type");
}

void CImageFormatConverter::Convert(uint8_t* destination, size_t destinationSize, size_t destinationStride,
                                    const uint8_t* source, size_t sourceSize, uint32_t pixelType, int width,
                                    int height, size_t paddingX, Orientation orientation) const
{
    const auto conversion = ConversionOf(pixelType);
    if (!conversion || OutputPixelFormat != PixelType::BGR8)
        Refuse("the converter cannot convert this pixel type");
    if (width <= 0 || height <= 0 || !destination || !source)
        Refuse("no image to convert");
    // Two neighbouring YUYV pixels share one U and one V in four bytes; an odd width would cut
    // such a pair.
    if (pixelType == PixelType::YUV422_YUYV && width % 2 != 0)
        Refuse("a YUYV image has an even width");
    const size_t pixelBytes = static_cast<size_t>(BitsPerPixel(pixelType)) / 8;
    // The padding is counted in bytes, not pixels.
    const size_t sourceStride = static_cast<size_t>(width) * pixelBytes + paddingX;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const auto rows = static_cast<size_t>(height);
    // The last row needs no padding after it: 4 x 3 pixels of Mono 8 with padding 2 have a stride
    // of 6 and need 6 * 2 + 4 = 16 bytes, not 18. The height is known to be positive here, so rows
    // - 1 cannot wrap.
    if (sourceStride * (rows - 1) + static_cast<size_t>(width) * pixelBytes > sourceSize)
        Refuse("the image is shorter than its size");
    if (destinationStride < rowBytes || destinationStride * (rows - 1) + rowBytes > destinationSize)
        Refuse("the destination is shorter than the image");

    // OpenCV has no matrix over const data, hence the cast; this matrix is only read from.
    const cv::Mat from(height, width, conversion->sourceType, const_cast<uint8_t*>(source), sourceStride);
    cv::Mat to(height, width, CV_8UC3, destination, destinationStride);
    if (!conversion->code) {
        // Copied row by row, because the two strides may differ and the gaps between destination
        // rows must stay untouched.
        for (int y = 0; y < height; ++y)
            std::memcpy(to.ptr(y), from.ptr(y), rowBytes);
    } else if (conversion->scale != 1.0) {
        cv::Mat wide;
        cv::cvtColor(from, wide, *conversion->code);
        // The destination matrix already has this size and type, so OpenCV keeps its memory
        // instead of allocating.
        wide.convertTo(to, CV_8UC3, conversion->scale);
    } else {
        cv::cvtColor(from, to, *conversion->code);
    }
    // OpenCV writes into the rows it was given; a reallocation would have
    // left the frame buffer untouched.
    if (to.data != destination)
        Refuse("the conversion did not write into the destination");
    // Code 0 reverses the order of the rows and leaves each row as it is.
    if (orientation == Orientation::BottomUp)
        cv::flip(to, to, 0);
}

} // namespace BaslerSdk
