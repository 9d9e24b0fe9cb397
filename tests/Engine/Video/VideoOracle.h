#pragma once
// The independent readers of the video tests: Debian's ffprobe describes a
// recording, ffmpeg decodes its frames to RGB bytes; both by their Debian
// paths. Plus the frames the tests feed: rows bottom-up, padded to 4 bytes.

#include "Engine/Draw/FrameConverter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace KyTest {

struct VideoProbe
{
    QString formatName;
    QString codecName;
    int width = 0;
    int height = 0;
    QString frameRate;   // r_frame_rate, "15/1"
    int frames = -1;     // frames ffprobe decoded
    double duration = -1;
};

inline QString FileArgument(const std::filesystem::path& file)
{
    return QString::fromStdString(file.string());
}

// What ffprobe reads of the file's first video stream; an empty probe (and a
// test failure) when it cannot read the file.
inline VideoProbe ProbeVideo(const std::filesystem::path& file)
{
    QProcess probe;
    probe.start("/usr/bin/ffprobe",
                {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                 "format=format_name:stream=codec_name,width,height,r_frame_rate,nb_read_frames,duration", "-of",
                 "json", FileArgument(file)});
    VideoProbe result;
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe cannot read " << file << ": " << probe.readAllStandardError().toStdString();
        return result;
    }
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    result.formatName = root["format"].toObject()["format_name"].toString();
    const QJsonArray streams = root["streams"].toArray();
    if (streams.isEmpty()) {
        ADD_FAILURE() << "no video stream in " << file;
        return result;
    }
    const QJsonObject stream = streams[0].toObject();
    result.codecName = stream["codec_name"].toString();
    result.width = stream["width"].toInt();
    result.height = stream["height"].toInt();
    result.frameRate = stream["r_frame_rate"].toString();
    result.frames = stream["nb_read_frames"].toString().toInt();
    result.duration = stream["duration"].toString("-1").toDouble();
    return result;
}

// Every frame of the file decoded by ffmpeg to top-down RGB bytes, width x
// height x 3 each; empty (and a test failure) when ffmpeg cannot decode it.
inline std::vector<std::vector<uint8_t>> DecodeRgb(const std::filesystem::path& file, int width, int height)
{
    QProcess decoder;
    decoder.start("/usr/bin/ffmpeg",
                  {"-v", "error", "-i", FileArgument(file), "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
    std::vector<std::vector<uint8_t>> frames;
    if (!decoder.waitForFinished(60000) || decoder.exitStatus() != QProcess::NormalExit || decoder.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg cannot decode " << file << ": " << decoder.readAllStandardError().toStdString();
        return frames;
    }
    const QByteArray bytes = decoder.readAllStandardOutput();
    const size_t frameSize = static_cast<size_t>(width) * height * 3;
    if (frameSize == 0 || bytes.size() % frameSize != 0) {
        ADD_FAILURE() << "decoded " << bytes.size() << " bytes, not whole frames of " << width << " x " << height;
        return frames;
    }
    for (size_t at = 0; at < static_cast<size_t>(bytes.size()); at += frameSize)
        frames.emplace_back(bytes.begin() + at, bytes.begin() + at + frameSize);
    return frames;
}

// The bit rate the AVI main header announces (its maximum bytes per second,
// times 8); -1 when the file does not start with one.
inline int64_t HeaderBitRate(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::array<char, 40> head{};
    if (!in.read(head.data(), head.size()))
        return -1;
    if (std::string(head.data(), 4) != "RIFF" || std::string(head.data() + 8, 4) != "AVI " ||
        std::string(head.data() + 24, 4) != "avih")
        return -1;
    uint32_t bytesPerSecond = 0;
    for (int i = 3; i >= 0; --i)
        bytesPerSecond = (bytesPerSecond << 8) | static_cast<uint8_t>(head[36 + i]);
    return int64_t{bytesPerSecond} * 8;
}

using Rgb = std::array<uint8_t, 3>;

// A frame as the engine hands it on: rows bottom-up, each RowStride bytes.
// colourAt(x, y) gives the colour at picture column x and row y counted from
// the top; 8-bit frames take its red as grey, 16-bit frames its top five bits
// of each colour, 32-bit frames get a varying fourth byte. Padding bytes are 0xEE.
inline std::vector<unsigned char> MakeFrame(int width, int height, int bitsPerPixel,
                                            const std::function<Rgb(int x, int y)>& colourAt)
{
    const int64_t stride = FrameConverter::RowStride(width, bitsPerPixel);
    std::vector<unsigned char> bytes(static_cast<size_t>(stride * height), 0xEE);
    for (int row = 0; row < height; ++row) {
        unsigned char* line = bytes.data() + row * stride;
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const Rgb c = colourAt(x, y);
            switch (bitsPerPixel) {
            case 8:
                line[x] = c[0];
                break;
            case 16: {
                const unsigned v = ((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3);
                line[2 * x] = static_cast<unsigned char>(v & 0xFF);
                line[2 * x + 1] = static_cast<unsigned char>(v >> 8);
                break;
            }
            case 24:
                line[3 * x] = c[2];
                line[3 * x + 1] = c[1];
                line[3 * x + 2] = c[0];
                break;
            case 32:
                line[4 * x] = c[2];
                line[4 * x + 1] = c[1];
                line[4 * x + 2] = c[0];
                line[4 * x + 3] = static_cast<unsigned char>(x * 7 + row);
                break;
            }
        }
    }
    return bytes;
}

// The decoded colour at picture column x and row y (from the top).
inline Rgb PixelAt(const std::vector<uint8_t>& frame, int width, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return {frame[at], frame[at + 1], frame[at + 2]};
}

// Whether two colours differ by at most tolerance in each component.
inline bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

} // namespace KyTest
