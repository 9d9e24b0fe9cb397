/*
 * Runs the process's one camera object and holds the transport layer that finds and creates its
 * devices. A created device is attached, opened and then streamed by StartGrabbing, whose thread
 * retrieves an image, calls the handlers and releases the image until it is stopped. The layer and
 * the initialize count share one mutex. The device and the handler list have no lock: they rely on
 * staying unchanged while the grab thread runs, so StopGrabbing joins that thread before anything
 * is closed or destroyed.
 */
#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"

#include "Platform/CameraSdk/BaslerUSB/AravisTransportLayer.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>

namespace BaslerSdk {

namespace {

// One wait of the grab thread for an image; a stop request is seen after it.
constexpr std::chrono::milliseconds kRetrieveWait{100};

// The order matters: a name's position here is the number the PixelFormat parameter takes and
// returns, and the same index PixelFormatNumber finds in the table.
std::vector<std::string> PixelFormatNames()
{
    std::vector<std::string> names;
    for (const PixelFormatEntry& entry : kPixelFormatEntries)
        names.emplace_back(entry.name);
    return names;
}

struct SdkState
{
    std::mutex mutex;
    std::shared_ptr<ITransportLayer> layer;
    int initializeCount = 0;
};

// Built on first use, so it also works when called while other static objects are still being
// constructed.
SdkState& State()
{
    static SdkState state;
    return state;
}

} // namespace

ICameraDevice::~ICameraDevice() = default;

ITransportLayer::~ITransportLayer() = default;

void ITransportLayer::Shutdown()
{
}

void SetTransportLayer(std::shared_ptr<ITransportLayer> layer)
{
    if (BaslerUsbCamera().IsDeviceAttached())
        throw std::logic_error("the transport layer cannot change while a camera is attached");
    std::lock_guard lock(State().mutex);
    State().layer = std::move(layer);
}

// The default layer is made on the first request, under the lock, so two threads cannot make two.
// Setting an empty layer brings the default back at the next call. The returned copy keeps the
// layer alive for the caller even if it is replaced meanwhile.
std::shared_ptr<ITransportLayer> GetTransportLayer()
{
    std::lock_guard lock(State().mutex);
    if (!State().layer)
        State().layer = MakeAravisUsb3TransportLayer();
    return State().layer;
}

CTlFactory& CTlFactory::GetInstance()
{
    static CTlFactory factory;
    return factory;
}

// Appends to the list without clearing it and returns just the number added: a list of two that
// gains one device has size 3, and the result is 1.
int CTlFactory::EnumerateDevices(DeviceInfoList& list)
{
    const DeviceInfoList found = GetTransportLayer()->EnumerateDevices();
    list.insert(list.end(), found.begin(), found.end());
    return static_cast<int>(found.size());
}

std::unique_ptr<ICameraDevice> CTlFactory::CreateDevice(const DeviceInfo& info)
{
    return GetTransportLayer()->CreateDevice(info);
}

void PylonInitialize()
{
    std::lock_guard lock(State().mutex);
    ++State().initializeCount;
}

// Calls are counted: after two PylonInitialize calls, the second PylonTerminate shuts the layer
// down, and a surplus call does nothing. The layer stays set after its shutdown.
void PylonTerminate()
{
    std::shared_ptr<ITransportLayer> ending;
    {
        std::lock_guard lock(State().mutex);
        if (State().initializeCount == 0)
            return;
        if (--State().initializeCount == 0)
            ending = State().layer;
    }
    // Called outside the lock, so a shutdown that comes back to a function taking the mutex does
    // not deadlock. The pointer is empty when the count is still above zero or no layer was ever
    // made.
    if (ending)
        ending->Shutdown();
}

int PylonInitializeCount()
{
    std::lock_guard lock(State().mutex);
    return State().initializeCount;
}

CImageEventHandler::~CImageEventHandler() = default;

void CImageEventHandler::OnImageGrabbed(CBaslerUsbInstantCamera&, const GrabResult&)
{
}

CBaslerUsbInstantCamera::CBaslerUsbInstantCamera() : PixelFormat(*this, "PixelFormat", PixelFormatNames())
{
}

CBaslerUsbInstantCamera::~CBaslerUsbInstantCamera()
{
    // The device goes first, which ends the grab thread; after that no handler can be running when
    // the owned ones are deleted.
    DestroyDevice();
    for (const Registration& registration : m_handlers)
        DeleteOwned(registration);
}

void CBaslerUsbInstantCamera::Attach(std::unique_ptr<ICameraDevice> device)
{
    if (m_device)
        throw SdkError(ErrorKind::Runtime, "a device is attached to the camera already");
    m_device = std::move(device);
}

bool CBaslerUsbInstantCamera::IsDeviceAttached() const
{
    return m_device != nullptr;
}

void CBaslerUsbInstantCamera::DestroyDevice()
{
    if (!m_device)
        return;
    // Stopping and closing are guarded separately, so a stream that fails to stop does not keep
    // the device from being closed. The grab thread is joined before the stream is stopped, so the
    // device is no longer in use when it is reset.
    try {
        StopGrabbing();
    } catch (const SdkError&) {
    }
    try {
        m_device->Close();
    } catch (const SdkError&) {
    }
    m_device.reset();
}

// False without a device, so a camera never attached does not count as removed.
bool CBaslerUsbInstantCamera::IsCameraDeviceRemoved() const
{
    return m_device && m_device->IsRemoved();
}

void CBaslerUsbInstantCamera::RegisterImageEventHandler(CImageEventHandler* handler, RegistrationMode mode,
                                                        Cleanup cleanup)
{
    if (IsGrabbing())
        throw SdkError(ErrorKind::Runtime, "image handlers cannot change while the camera grabs");
    if (!handler)
        throw SdkError(ErrorKind::InvalidArgument, "no image handler");
    // Both refusals come before this point, so a refused call leaves the registered handlers as
    // they were.
    if (mode == RegistrationMode::ReplaceAll) {
        for (const Registration& registration : m_handlers)
            DeleteOwned(registration);
        m_handlers.clear();
    }
    m_handlers.push_back({handler, cleanup == Cleanup::Delete});
}

bool CBaslerUsbInstantCamera::DeregisterImageEventHandler(CImageEventHandler* handler)
{
    if (IsGrabbing())
        throw SdkError(ErrorKind::Runtime, "image handlers cannot change while the camera grabs");
    const auto found = std::find_if(m_handlers.begin(), m_handlers.end(),
                                    [&](const Registration& registration) { return registration.handler == handler; });
    if (found == m_handlers.end())
        return false;
    // Copied, because the erase invalidates the iterator and the ownership flag is still needed.
    const Registration registration = *found;
    m_handlers.erase(found);
    DeleteOwned(registration);
    return true;
}

size_t CBaslerUsbInstantCamera::RegisteredImageEventHandlerCount() const
{
    return m_handlers.size();
}

void CBaslerUsbInstantCamera::DeleteOwned(const Registration& registration)
{
    if (registration.owned)
        delete registration.handler;
}

void CBaslerUsbInstantCamera::Open()
{
    if (!m_device)
        throw SdkError(ErrorKind::Runtime, "no device is attached to the camera");
    if (!m_device->IsOpen())
        m_device->Open();
}

// Unlike DestroyDevice, this passes errors on to the caller and keeps the device attached, so it
// can be opened again.
void CBaslerUsbInstantCamera::Close()
{
    if (!m_device)
        return;
    StopGrabbing();
    m_device->Close();
}

bool CBaslerUsbInstantCamera::IsOpen() const
{
    return m_device && m_device->IsOpen();
}

INodeMap& CBaslerUsbInstantCamera::GetNodeMap()
{
    if (!m_device || !m_device->IsOpen())
        throw SdkError(ErrorKind::Runtime, "the camera is not open");
    return m_device->GetNodeMap();
}

void CBaslerUsbInstantCamera::StartGrabbing(GrabStrategy, GrabLoop)
{
    if (IsGrabbing())
        return;
    if (!IsOpen())
        throw SdkError(ErrorKind::Runtime, "the camera is not open");
    // The stream starts before the flag is set and the thread exists, so a camera that refuses
    // leaves the object not grabbing.
    m_device->StartStreaming();
    std::vector<CImageEventHandler*> handlers;
    for (const Registration& registration : m_handlers)
        handlers.push_back(registration.handler);
    // Set before the thread starts, so a handler sees IsGrabbing as true from its first image.
    m_grabbing = true;
    m_grabThread = std::jthread([this, handlers = std::move(handlers)](std::stop_token stop) mutable {
        RunGrabLoop(std::move(stop), std::move(handlers));
    });
}

// The loop may have ended by itself after a device error; its thread is still joinable then, so
// the cleanup below runs all the same. A handler must not call this, since the grab thread would
// be joining itself.
void CBaslerUsbInstantCamera::StopGrabbing()
{
    if (!m_grabThread.joinable() && !m_grabbing)
        return;
    if (m_grabThread.joinable()) {
        // Each wait of the loop is bounded, so the join is too.
        m_grabThread.request_stop();
        m_grabThread.join();
        m_grabThread = std::jthread();
    }
    // Cleared before the stream is stopped, so the camera counts as idle even if the device raises
    // an error there.
    m_grabbing = false;
    if (m_device)
        m_device->StopStreaming();
}

// Tells that grabbing was started and not yet stopped. It stays true when the loop has ended on a
// device error, until StopGrabbing is called.
bool CBaslerUsbInstantCamera::IsGrabbing() const
{
    return m_grabbing;
}

void CBaslerUsbInstantCamera::RunGrabLoop(std::stop_token stop, std::vector<CImageEventHandler*> handlers)
{
    ICameraDevice& device = *m_device;
    while (!stop.stop_requested()) {
        GrabResult result;
        try {
            // No image within the wait: nothing to release, so the loop goes straight back to the
            // stop test.
            if (!device.RetrieveResult(kRetrieveWait, result))
                continue;
        } catch (const SdkError&) {
            // The camera is gone or its stream broke: the loop ends, as the
            // SDK's own grab engine would; StopGrabbing still cleans up.
            return;
        }
        for (CImageEventHandler* handler : handlers) {
            try {
                handler->OnImageGrabbed(*this, result);
            } catch (const std::exception&) {
                // A handler's failure loses this image for it, not the loop.
            }
        }
        // One release for each image retrieved, once the last handler has returned.
        device.ReleaseResult();
    }
}

CBaslerUsbInstantCamera& BaslerUsbCamera()
{
    static CBaslerUsbInstantCamera camera;
    return camera;
}

} // namespace BaslerSdk
