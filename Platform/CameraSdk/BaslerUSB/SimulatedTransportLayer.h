#pragma once
// CSimulatedTransportLayer: Basler cameras without hardware. Tests add and
// unplug cameras (model, serial, the pixel formats each offers, features it
// lacks), script faults, and read a camera's features whether a device has it
// open or not. An open, streaming camera makes synthetic images on a thread of
// its own: a scene in front of the lens (quadrants of four colours unless the
// test gives one), mirrored by ReverseX and ReverseY, scaled by the exposure
// time (10000 us is 1), the gain (dB) and the white-balance ratios, and laid
// out in the camera's pixel format (Bayer mosaics, 10 and 12 bits in 16, YUYV
// by BT.601; packed formats have their size only).
//
// Like a real camera, Width, Height and PixelFormat cannot be written while it
// streams, and Gain, ExposureTime and BalanceRatio not while their automatic
// mode is on.

#include "Platform/CameraSdk/BaslerUSB/BaslerTransportLayer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BaslerSdk {

struct SimulatedRgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const SimulatedRgb&) const = default;
};

// The scene at picture pixel (x, y), y from the top, before mirroring.
using SimulatedScene = std::function<SimulatedRgb(int x, int y)>;

struct SimulatedCameraDescription
{
    std::string SerialNumber;
    std::string ModelName = "acA1300-30uc";
    std::string VendorName = "Basler";
    int Width = 64;
    int Height = 48;
    int SensorWidth = 4096;
    int SensorHeight = 3072;
    // The PixelFormat entries the camera offers; the others are not available.
    std::vector<std::string> PixelFormats = {"Mono8", "BayerRG8", "BayerRG12", "RGB8", "BGR8", "YCbCr422_8"};
    std::string PixelFormat = "BayerRG8";
    // Features the camera does not have ("BalanceRatio", "BslHueValue", ...).
    std::vector<std::string> MissingFeatures;
    std::chrono::milliseconds FramePeriod{5};
    SimulatedScene Scene;
};

struct SimulatedFaults
{
    bool FailAttach = false;         // no device can be made for it
    bool FailOpen = false;           // opening it fails
    bool FailStartStreaming = false; // it refuses to stream
    bool FailGrabs = false;          // every grab result reports a failed grab
    bool ShortBuffers = false;       // results carry one byte less than their size needs
    bool RefuseFeatureFiles = false; // feature files can be neither written from it nor read into it
};

// The quadrant colours of the default scene: top left, top right, bottom
// left, bottom right.
inline constexpr SimulatedRgb kSimulatedQuadrants[4] = {
    {200, 120, 40}, {40, 200, 120}, {120, 40, 200}, {230, 230, 230}};

class SimulatedCamera;

class BASLER_SDK_API CSimulatedTransportLayer : public ITransportLayer
{
public:
    CSimulatedTransportLayer();
    ~CSimulatedTransportLayer() override;

    // A camera of that serial number is replaced.
    void AddCamera(const SimulatedCameraDescription& description);
    // The camera leaves the bus: it is listed no more, and a device that has
    // it open loses it (its stream ends, its features raise DeviceRemoved).
    bool Unplug(const std::string& serialNumber);
    void SetListingFails(bool fails);
    bool SetFaults(const std::string& serialNumber, const SimulatedFaults& faults);

    // A camera's own features, whether a device has it open or not; null for
    // a serial number not on the bus.
    INodeMap* Features(const std::string& serialNumber);
    bool IsOpen(const std::string& serialNumber);
    bool IsStreaming(const std::string& serialNumber);
    // Images made since the camera was added.
    uint64_t ImagesMade(const std::string& serialNumber);

    DeviceInfoList EnumerateDevices() override;
    std::unique_ptr<ICameraDevice> CreateDevice(const DeviceInfo& info) override;

private:
    std::shared_ptr<SimulatedCamera> Find(const std::string& serialNumber);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<SimulatedCamera>> m_cameras;
    // The feature views handed out, each keeping its camera.
    std::map<std::shared_ptr<SimulatedCamera>, std::unique_ptr<INodeMap>> m_views;
    bool m_listingFails = false;
};

// Makes a new simulation without cameras the process's transport layer and
// returns it (std::logic_error while a device is attached to the camera).
BASLER_SDK_API CSimulatedTransportLayer& UseSimulatedTransportLayer();

} // namespace BaslerSdk
