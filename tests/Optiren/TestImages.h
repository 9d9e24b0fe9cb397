#pragma once
// Image files for the camera tests: 24-bit BMP written byte by byte (so the
// pixels are known exactly) and PNG written through Qt, and the emulator's
// slide-show list written into the settings store.

#include "Optiren/DeviceSource/Emulator/VideoEmulatorSettings.h"
#include "tests/Support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace OptirenTest {

struct Rgb
{
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// y counts from the top row of the picture.
using PixelFunction = std::function<Rgb(int x, int y)>;

inline void PutLittleEndian(std::string& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void WriteBmp24(const std::filesystem::path& path, int width, int height, const PixelFunction& pixel)
{
    const uint32_t stride = (3 * width + 3) & ~3u;
    const uint32_t imageSize = stride * height;
    std::string bytes = "BM";
    PutLittleEndian(bytes, 54 + imageSize, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 54, 4);
    PutLittleEndian(bytes, 40, 4);
    PutLittleEndian(bytes, width, 4);
    PutLittleEndian(bytes, height, 4);
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, 24, 2);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, imageSize, 4);
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 0, 4);
    // Bottom row first, as the format stores it.
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, row);
            bytes.push_back(static_cast<char>(c.b));
            bytes.push_back(static_cast<char>(c.g));
            bytes.push_back(static_cast<char>(c.r));
        }
        bytes.append(stride - 3 * width, '\0');
    }
    KyTest::WriteFile(path, bytes);
}

inline void WriteSolidPng(const std::filesystem::path& path, int width, int height, Rgb colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(colour.r, colour.g, colour.b));
    std::filesystem::create_directories(path.parent_path());
    image.save(QString::fromStdString(path.string()), "PNG");
}

inline void SetSlideShow(const std::vector<std::wstring>& images)
{
    VideoEmulatorSettings::WriteImageList(images);
}

inline void SetSlideShow(const std::vector<std::filesystem::path>& images)
{
    std::vector<std::wstring> texts;
    for (const auto& image : images)
        texts.push_back(image.wstring());
    SetSlideShow(texts);
}

} // namespace OptirenTest
