#pragma once
// CBaslerUsbInstantCamera: the one camera object of the process through which
// the Basler family works. A device is attached to it (the camera object then
// owns it), image handlers are registered with it, and while it grabs its own
// grab thread takes each image of the device's stream and hands it to every
// handler in order. StopGrabbing returns only once that thread has left the
// handlers, so a caller may free what the handlers write into.

#include "Platform/CameraSdk/BaslerUSB/BaslerNodeMap.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerSdkTypes.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerTransportLayer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace BaslerSdk {

class CBaslerUsbInstantCamera;

class BASLER_SDK_API CImageEventHandler
{
public:
    virtual ~CImageEventHandler();
    // On the grab thread, once per image, successful or not.
    virtual void OnImageGrabbed(CBaslerUsbInstantCamera& camera, const GrabResult& result);
};

enum class RegistrationMode
{
    Append,
    ReplaceAll,
};

enum class Cleanup
{
    None,
    Delete, // the camera object deletes the handler when it is deregistered
};

enum class GrabStrategy
{
    OneByOne,
};

enum class GrabLoop
{
    ProvidedByInstantCamera,
};

class BASLER_SDK_API CBaslerUsbInstantCamera : public INodeMapSource
{
public:
    CBaslerUsbInstantCamera();
    CBaslerUsbInstantCamera(const CBaslerUsbInstantCamera&) = delete;
    CBaslerUsbInstantCamera& operator=(const CBaslerUsbInstantCamera&) = delete;
    ~CBaslerUsbInstantCamera() override;

    // Raises Runtime when a device is attached already.
    void Attach(std::unique_ptr<ICameraDevice> device);
    bool IsDeviceAttached() const;
    // Stops grabbing, closes the camera (errors are swallowed) and destroys
    // the attached device.
    void DestroyDevice();
    bool IsCameraDeviceRemoved() const;

    // Handlers cannot change while the camera grabs (Runtime).
    void RegisterImageEventHandler(CImageEventHandler* handler, RegistrationMode mode, Cleanup cleanup);
    // False when the handler was not registered.
    bool DeregisterImageEventHandler(CImageEventHandler* handler);
    size_t RegisteredImageEventHandlerCount() const;

    void Open();
    void Close();
    bool IsOpen() const;

    // Starts the device's stream and the grab thread; raises when the camera
    // is not open or refuses to stream.
    void StartGrabbing(GrabStrategy strategy, GrabLoop loop);
    // Ends the grab thread (after the handler it is in) and the stream.
    void StopGrabbing();
    bool IsGrabbing() const;

    INodeMap& GetNodeMap() override;

    // The features the family uses, by their names.
    FloatParameter Gain{*this, "Gain"};
    EnumParameter GainAuto{*this, "GainAuto", {"Off", "Once", "Continuous"}};
    FloatParameter ExposureTime{*this, "ExposureTime"};
    EnumParameter ExposureAuto{*this, "ExposureAuto", {"Off", "Once", "Continuous"}};
    EnumParameter BalanceRatioSelector{*this, "BalanceRatioSelector", {"Red", "Green", "Blue"}};
    FloatParameter BalanceRatio{*this, "BalanceRatio"};
    EnumParameter BalanceWhiteAuto{*this, "BalanceWhiteAuto", {"Off", "Once", "Continuous"}};
    EnumParameter PixelFormat;
    BooleanParameter ReverseX{*this, "ReverseX"};
    BooleanParameter ReverseY{*this, "ReverseY"};
    IntegerParameter Width{*this, "Width"};
    IntegerParameter Height{*this, "Height"};
    StringParameter DeviceSerialNumber{*this, "DeviceSerialNumber"};

private:
    struct Registration
    {
        CImageEventHandler* handler;
        bool owned;
    };

    void RunGrabLoop(std::stop_token stop, std::vector<CImageEventHandler*> handlers);
    void DeleteOwned(const Registration& registration);

    // The device and the handler list change only on the controlling thread
    // and never while the grab thread runs; the grab thread reads its own copy.
    std::unique_ptr<ICameraDevice> m_device;
    std::vector<Registration> m_handlers;
    std::jthread m_grabThread;
    std::atomic<bool> m_grabbing = false;
};

// The process-wide camera object.
BASLER_SDK_API CBaslerUsbInstantCamera& BaslerUsbCamera();

} // namespace BaslerSdk
