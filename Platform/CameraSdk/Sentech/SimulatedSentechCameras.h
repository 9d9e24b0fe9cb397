#pragma once
// The cameras behind the transfer library: tests add them, make any call fail,
// read the call log and look at what each camera holds. A camera's frames
// come from a thread of its own while its transfer runs; the scene (four
// coloured quadrants unless the test gives one) is mirrored by the camera's
// own mirror, scaled by its shutter (1000 = as it is) and laid out as the
// camera's transfer bits say. Wider values carry the scene in their high 8
// bits and a pattern in the low ones.

#include "Platform/CameraSdk/Sentech/SentechTransferLibrary.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace SentechSdk {

struct SimulatedRgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const SimulatedRgb&) const = default;
};

struct SimulatedGamma
{
    uint8_t mode = 0;
    uint16_t value = 100;
    uint16_t first = 0;
    uint16_t second = 0;
    std::array<uint16_t, 256> table{};
};

// What a camera holds; tests may read and change it at any time.
struct SimulatedCameraState
{
    uint16_t scanMode = 0;
    uint32_t shutter = 1000;
    uint32_t maxShutter = 5000;
    uint32_t maxShutterPartialScan = 2500;
    uint16_t gain = 0;
    uint16_t maxGain = 255;
    uint8_t exposureControlMode = 0;
    uint16_t exposureControlTarget = 128;
    uint8_t whiteBalanceMode = 1;
    std::array<uint16_t, 4> whiteBalance{128, 128, 128, 128}; // R, Gr, Gb, B
    uint8_t hueSaturationMode = 0;
    int16_t hue = 0;
    uint16_t saturation = 100;
    uint8_t sharpnessMode = 0;
    uint16_t sharpness = 0;
    uint16_t coring = 0;
    std::array<SimulatedGamma, 5> gamma{};
    uint8_t cameraMirror = 0;
    uint32_t correctionFlags = 0;
};

struct SimulatedCameraDescription
{
    // The name in the camera, up to 250 characters.
    std::wstring name = L"Marbeck";
    uint32_t userNumber = 0;
    std::array<uint16_t, 4> identification{0x0001, 0x0A2C, 0x0100, 0x0000};
    uint16_t colourArray = kBayerRGGB;
    uint32_t transferBits = kRaw8;
    uint32_t width = 64;
    uint32_t height = 48;
    // The geometry the transfer-end callback reports, when not 0 (a broken
    // camera): the raw frame is still width x height.
    uint32_t reportedWidth = 0;
    uint32_t reportedHeight = 0;
    // Function indices the camera answers yes to (ordinal 66).
    std::set<uint32_t> functions;
    // Picture pixels, width x height, top row first; empty: four quadrants.
    std::vector<SimulatedRgb> scene;
    std::chrono::milliseconds frameInterval{4};
    SimulatedCameraState state;
};

// The quadrants of the default scene: top left, top right, bottom left,
// bottom right.
constexpr SimulatedRgb kQuadrantColours[4] = {{200, 40, 20}, {30, 180, 60}, {20, 60, 220}, {240, 240, 240}};

// The grey of a monochrome camera for a scene pixel.
constexpr uint8_t GreyOf(SimulatedRgb c)
{
    return static_cast<uint8_t>((c.r + c.g + c.b) / 3);
}

struct SimulatedCall
{
    int ordinal = 0;
    // The camera the call was made for, -1 for none: image functions count
    // for the camera whose transfer thread calls them.
    int camera = -1;
    // Made on the camera's transfer thread.
    bool inTransfer = false;
    bool succeeded = false;
};

class SENTECH_SDK_API CSimulatedSentechCameras
{
public:
    // Stops every transfer, closes every camera and forgets them all, the log
    // and the failures.
    void Reset();
    // The camera's index; cameras are opened in the order they were added.
    int AddCamera(const SimulatedCameraDescription& description);

    // The next `count` calls of that ordinal for the camera (-1: for calls of
    // no camera, such as ordinal 1) fail; a negative count: every one.
    void FailCalls(int camera, int ordinal, int count = -1);
    void ClearFailures();

    std::vector<SimulatedCall> Calls() const;
    // The ordinals of the calls, in order, for the camera (or all of them).
    std::vector<int> Ordinals(int camera = -2) const;
    void ClearCalls();

    SimulatedCameraState State(int camera) const;
    void SetState(int camera, const SimulatedCameraState& state);
    void SetScene(int camera, std::vector<SimulatedRgb> scene);
    bool IsOpen(int camera) const;
    bool IsTransferring(int camera) const;
    // Frames handed to the callback since the camera was added.
    uint64_t FramesSent(int camera) const;
    // The camera whose thread is calling, -1 on any other thread.
    static int TransferCamera();
};

// The one set of simulated cameras of the process.
SENTECH_SDK_API CSimulatedSentechCameras& SimulatedSentechCameras();

} // namespace SentechSdk
