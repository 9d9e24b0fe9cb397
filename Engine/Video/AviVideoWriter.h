#pragma once
// AviVideoWriter: writes camera frames to an AVI file as MPEG-4 part 2 video
// (YUV 4:2:0, no audio) through FFmpeg. Frames arrive in the engine's layout:
// rows bottom-up, each padded to 4 bytes (FrameConverter::RowStride), 8-bit
// grey, 16-bit BGR 5-5-5, 24-bit BGR or 32-bit BGRA. Every operation reports a
// small result code (below) that the recording dialog turns into a message.
//
// Not thread-safe: the owner serialises the calls (the recording dialog does so
// under its lock). The destructor closes an open file, trailer written.

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>
#include <memory>
#include <string>

class ENGINE_API AviVideoWriter
{
public:
    enum Result
    {
        kSuccess = 0,
        kAlreadyOpen = 1,
        kNoOutputContext = 2,   // not even as "avi"
        kNoEncoder = 3,
        kNoVideoStream = 4,
        kEncoderNotOpened = 5,
        kNoEncoderFrame = 6,
        kNoPicture = 7,
        kFileNotOpened = 8,
        kHeaderNotWritten = 9,
        kNotOpen = 10,
        kNoConversionContext = 11,
        kEncodeFailed = 12,
        kPacketNotWritten = 13,
    };

    static constexpr int kGopSize = 30;

    // threads: the encoder's and the colour conversion's thread count; 0 lets
    // FFmpeg choose one per processor.
    explicit AviVideoWriter(int threads = 0);
    ~AviVideoWriter();
    AviVideoWriter(const AviVideoWriter&) = delete;
    AviVideoWriter& operator=(const AviVideoWriter&) = delete;

    // Opens fileName (UTF-8, any length) for frames of width x height at
    // frameRate frames per second and bitRate bits per second. The container is
    // guessed from the name, AVI when the name tells nothing. 1 when already
    // open (nothing changes), 0 on success, 2 to 9 on failure; a failed open
    // leaves nothing behind and may be tried again.
    int Open(const std::string& fileName, int width, int height, int frameRate, int bitRate);
    // Converts one frame into the source picture and encodes it: 0, or 10 to 13.
    // A frame of another size than the open's, or without pixels, returns 12
    // unread; any other bit count leaves the source picture as it was.
    int InputFrame(int bitsPerPixel, const unsigned char* pixels, int width, int height);
    // Encodes the source picture as the next frame: 0, or 10 to 13.
    int Encode();
    // Drains the encoder, writes the trailer and releases everything: 10 when
    // not open, 12 or 13 when the encoder or the file failed while finishing
    // (the writer is closed all the same), else 0.
    int Close();

    bool IsOpen() const;
    // Frames encoded since the open.
    int GetFrameCount() const;
    int GetFrameRate() const;
    int GetBitRate() const;

private:
    struct Session;
    int WritePackets();

    int m_nThreads;
    int m_nFrameCount = 0;
    int m_nFrameRate = 0;
    int m_nBitRate = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::string m_strFileName;
    std::unique_ptr<Session> m_session;
};
