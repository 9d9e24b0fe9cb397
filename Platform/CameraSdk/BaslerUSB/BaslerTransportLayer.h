#pragma once
// The back end under the Basler family's SDK: a transport layer lists the
// cameras it can reach and makes a device for one of them; a device opens the
// camera, offers its node map and streams its images. Two back ends exist:
// Aravis (AravisTransportLayer.h) and a simulation (SimulatedTransportLayer.h).
// CTlFactory hands the calls to the transport layer chosen for the process.

#include "Platform/CameraSdk/BaslerUSB/BaslerNodeMap.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerSdkTypes.h"

#include <chrono>
#include <memory>

namespace BaslerSdk {

class BASLER_SDK_API ICameraDevice
{
public:
    virtual ~ICameraDevice();

    virtual void Open() = 0;
    // Stops streaming first; a camera already gone closes without an error.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Raises Runtime while the camera is not open.
    virtual INodeMap& GetNodeMap() = 0;

    // Starts and stops the image stream of the open camera.
    virtual void StartStreaming() = 0;
    virtual void StopStreaming() = 0;
    // Waits at most the time-out for the next image of the stream; false when
    // none came. The result stays valid until ReleaseResult. Raises
    // DeviceRemoved once the camera is gone.
    virtual bool RetrieveResult(std::chrono::milliseconds timeout, GrabResult& result) = 0;
    virtual void ReleaseResult() = 0;
    virtual bool IsRemoved() const = 0;
};

class BASLER_SDK_API ITransportLayer
{
public:
    virtual ~ITransportLayer();
    virtual DeviceInfoList EnumerateDevices() = 0;
    // A closed device for a listed camera; raises when it cannot be made.
    virtual std::unique_ptr<ICameraDevice> CreateDevice(const DeviceInfo& info) = 0;
    // The SDK ended (the last PylonTerminate): release what the back end holds.
    virtual void Shutdown();
};

// The transport layer of the process. Aravis on the USB3 Vision interface
// until another is set; setting one while a device is attached to the
// process-wide camera raises std::logic_error.
BASLER_SDK_API void SetTransportLayer(std::shared_ptr<ITransportLayer> layer);
BASLER_SDK_API std::shared_ptr<ITransportLayer> GetTransportLayer();

class BASLER_SDK_API CTlFactory
{
public:
    static CTlFactory& GetInstance();
    // Appends every reachable camera to the list and returns how many it
    // listed; raises when the transport layer fails.
    int EnumerateDevices(DeviceInfoList& list);
    std::unique_ptr<ICameraDevice> CreateDevice(const DeviceInfo& info);
};

// The SDK is counted: the first initialisation starts it, the last
// termination ends it (the transport layer's Shutdown).
BASLER_SDK_API void PylonInitialize();
BASLER_SDK_API void PylonTerminate();
// How many initialisations are not yet terminated.
BASLER_SDK_API int PylonInitializeCount();

} // namespace BaslerSdk
