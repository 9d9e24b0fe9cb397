/*
 * Stands in for the camera library with a list of simulated cameras behind one mutex. A camera
 * call finds its camera by handle, gives way to a failure a test has planned, acts on the camera's
 * state and is logged under its ordinal. Starting a transfer gives the camera a thread that waits
 * one frame interval, copies the description under the lock, then builds the frame and runs the
 * transfer-end callback with the lock released, so that the callback can call the library.
 * Stopping follows the same rule: threads are told to stop under the lock and joined after it is
 * released. Settings files are also read and written outside the lock.
 */
#include "Platform/CameraSdk/Sentech/SimulatedSentechCameras.h"

#include "Platform/CameraSdk/Sentech/SimulatedSentechInternal.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace SentechSdk {

namespace {

// The shutter at which scene bytes pass unchanged. A shutter of 500 halves them, so 200 becomes
// 100.
constexpr uint32_t kNominalShutter = 1000;
constexpr uint32_t kGammaChannels = 5;
// Brightness within this of the target needs no exposure step.
constexpr uint32_t kExposureTolerance = 4;

// Index of the camera whose transfer thread is running, -1 on other threads. Frame calls that
// carry no handle are assigned to a camera through it, and the log uses it to tell calls made
// inside a callback.
thread_local int t_transferCamera = -1;

// One simulated camera, guarded by the mutex of Cameras. Its transfer thread keeps a reference to
// it, so the object must stay at one address while that thread runs.
struct Camera
{
    SimulatedCameraDescription description;
    // Zero means closed, which is how opening finds a free camera.
    Handle handle = 0;
    TransferEndCallback transferEnd = nullptr;
    void* transferContext = nullptr;
    bool transferring = false;
    // Tells the transfer thread to leave its loop. It is separate from transferring, which answers
    // whether a transfer is on and is cleared as soon as a stop is requested, before the thread
    // has ended.
    bool stop = false;
    std::condition_variable wake;
    std::thread thread;
    // Counted when a frame is taken up, before its callback runs, and also when no callback is
    // registered.
    uint64_t framesSent = 0;
};

SimulatedRgb DefaultScene(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    // Quadrants count 0 and 1 across the top, 2 and 3 across the bottom. An odd size gives the
    // extra column or row to the right or bottom: at width 5, columns 0 and 1 are left, 2 to 4
    // right.
    const int quadrant = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
    return kQuadrantColours[quadrant];
}

uint8_t Channel(SimulatedRgb c, int colour)
{
    return colour == 0 ? c.r : colour == 1 ? c.g : c.b;
}

// A scene byte widened to `bits`, with a pattern in the bits below the scene.
uint16_t Widen(uint8_t value, int bits, uint32_t x, uint32_t y)
{
    // Needs at least 8 bits. For 12 bits the shift is 4, so 0x80 at (1, 1) becomes 0x800 with 10
    // in the low four bits, 0x80A. The scene byte stays in the high 8 bits, so reducing the depth
    // gives it back exactly.
    const int shift = bits - 8;
    return static_cast<uint16_t>((value << shift) | ((x * 7 + y * 3) & ((1u << shift) - 1)));
}

// Stores the low byte first; the position counts bytes, not pixels.
void Put16(std::vector<uint8_t>& raw, size_t at, uint16_t value)
{
    raw[at] = static_cast<uint8_t>(value & 0xFF);
    raw[at + 1] = static_cast<uint8_t>(value >> 8);
}

// One raw frame of the camera's scene.
void MakeRaw(const SimulatedCameraDescription& camera, std::vector<uint8_t>& raw)
{
    const uint32_t width = camera.width;
    const uint32_t height = camera.height;
    const uint32_t bits = camera.transferBits;
    const int bytes = RawBytesPerPixel(bits);
    const int depth = SignificantBits(bits);
    // An unknown transfer format still gets a zeroed buffer of one byte per pixel, so the callback
    // is handed a real buffer. The assignment also wipes whatever the last callback changed in
    // place.
    raw.assign(static_cast<size_t>(width) * height * std::max(bytes, 1), 0);
    if (bytes == 0)
        return;
    // A scene is used only when it has exactly one colour per pixel; an empty one or one of
    // another size falls back to the four quadrants.
    const bool scene = camera.scene.size() == static_cast<size_t>(width) * height;
    const bool mirrorX = camera.state.cameraMirror & 16;
    const bool mirrorY = camera.state.cameraMirror & 32;
    const uint32_t shutter = camera.state.shutter;
    // Scales by the shutter and caps at white: 200 at shutter 2000 would be 400 and becomes 255.
    // The 64-bit product keeps a large shutter from overflowing.
    auto expose = [shutter](uint8_t v) {
        return static_cast<uint8_t>(std::min<uint64_t>(255, static_cast<uint64_t>(v) * shutter / kNominalShutter));
    };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The mirror changes which scene pixel is read, not where the result is written. At
            // width 640, output column 0 reads scene column 639.
            const uint32_t sx = mirrorX ? width - 1 - x : x;
            const uint32_t sy = mirrorY ? height - 1 - y : y;
            SimulatedRgb c = scene ? camera.scene[static_cast<size_t>(sy) * width + sx]
                                   : DefaultScene(sx, sy, width, height);
            c = {expose(c.r), expose(c.g), expose(c.b)};
            const size_t pixel = static_cast<size_t>(y) * width + x;
            if (bits == kRgb24) {
                raw[pixel * 3] = c.r;
                raw[pixel * 3 + 1] = c.g;
                raw[pixel * 3 + 2] = c.b;
            } else if (bits == kRgb48) {
                Put16(raw, pixel * 6, Widen(c.r, 16, x, y));
                Put16(raw, pixel * 6 + 2, Widen(c.g, 16, x, y));
                Put16(raw, pixel * 6 + 4, Widen(c.b, 16, x, y));
            } else {
                const bool grey = IsMonochromeTransfer(bits) || camera.colourArray == kMonochrome;
                // The mosaic colour comes from the output position, not the mirrored one, so a
                // mirrored frame still matches the colour array reported with it.
                const uint8_t value = grey ? GreyOf(c) : Channel(c, MosaicColour(camera.colourArray, x, y));
                if (bytes == 1)
                    raw[pixel] = value;
                else
                    Put16(raw, pixel * 2, Widen(value, depth, x, y));
            }
        }
    }
}

class Cameras
{
public:
    // Destroying a joinable std::thread ends the program, so running transfers are stopped and
    // joined first.
    ~Cameras() { Reset(); }

    // Stops every transfer, then empties the camera list, the planned failures and the log. The
    // lock is dropped for the join because a transfer thread needs it to see the stop and its
    // callback may be inside a library call. The handle counter carries on, so handles from before
    // a reset match no later camera.
    void Reset()
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            for (auto& camera : m_cameras)
                StopLocked(*camera, threads);
        }
        Join(threads);
        std::lock_guard lock(m_mutex);
        m_cameras.clear();
        m_failures.clear();
        m_calls.clear();
    }

    // Returns the camera's index, the number by which the test controls and the log refer to it
    // until the next reset.
    int Add(const SimulatedCameraDescription& description)
    {
        std::lock_guard lock(m_mutex);
        auto camera = std::make_unique<Camera>();
        camera->description = description;
        m_cameras.push_back(std::move(camera));
        return static_cast<int>(m_cameras.size()) - 1;
    }

    // A positive count fails that many calls, a negative one fails them until cleared, and zero
    // fails none. A later setting for the same camera and ordinal replaces the earlier one.
    void Fail(int camera, int ordinal, int count)
    {
        std::lock_guard lock(m_mutex);
        m_failures[{camera, ordinal}] = count;
    }

    void ClearFailures()
    {
        std::lock_guard lock(m_mutex);
        m_failures.clear();
    }

    std::vector<SimulatedCall> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    void ClearCalls()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    // Runs the function under the lock, so it must not call another locking member: the mutex is
    // not recursive. An index outside the list throws std::out_of_range, and the result is
    // returned by value, so nothing refers to the camera after the unlock.
    template <class Function>
    auto With(int camera, Function&& function) const
    {
        std::lock_guard lock(m_mutex);
        return function(*m_cameras.at(static_cast<size_t>(camera)));
    }

    template <class Function>
    auto With(int camera, Function&& function)
    {
        std::lock_guard lock(m_mutex);
        return function(*m_cameras.at(static_cast<size_t>(camera)));
    }

    // A call for the camera of that handle: fails for a handle that is not
    // open or when a test asked for it; logged either way.
    template <class Function>
    int Call(int ordinal, Handle handle, Function&& function)
    {
        // Held while the function runs, so that function may use only the helpers that take no
        // lock.
        std::lock_guard lock(m_mutex);
        const int index = IndexOf(handle);
        // The order matters: an unknown handle uses up no planned failure, and a planned failure
        // keeps the function from running, so the camera's state and the caller's outputs stay
        // untouched.
        const bool succeeded = index >= 0 && !ConsumeFailure(index, ordinal) &&
                               function(*m_cameras[static_cast<size_t>(index)]);
        Log(ordinal, index, succeeded);
        return succeeded ? 1 : 0;
    }

    // First half of a call that has no camera handle; false means a test wants it to fail. The
    // lock is free again before EndFrameCall, so work done between the two does not hold up other
    // cameras.
    bool BeginFrameCall(int ordinal)
    {
        std::lock_guard lock(m_mutex);
        return !ConsumeFailure(t_transferCamera, ordinal);
    }

    // Second half, which writes the log entry. Such a call therefore takes its place in the log
    // when it finishes, not when it begins.
    void EndFrameCall(int ordinal, bool succeeded)
    {
        std::lock_guard lock(m_mutex);
        Log(ordinal, t_transferCamera, succeeded);
    }

    Handle OpenNext()
    {
        std::lock_guard lock(m_mutex);
        Handle opened = kNoMoreCameras;
        // No camera is known before opening, so failures of this call are planned for camera -1
        // and ordinal 1.
        if (!ConsumeFailure(-1, 1)) {
            for (auto& camera : m_cameras) {
                if (camera->handle == 0) {
                    // Each opening takes a fresh number, so a handle kept from before a close
                    // fails instead of reaching the reopened camera.
                    camera->handle = m_nextHandle++;
                    opened = camera->handle;
                    break;
                }
            }
        }
        Log(1, IndexOf(opened), opened != kNoMoreCameras);
        return opened;
    }

    // Stops a running transfer as part of closing. A planned failure leaves the camera open and
    // still transferring.
    int Close(Handle handle)
    {
        std::vector<std::thread> threads;
        int result = 0;
        {
            std::lock_guard lock(m_mutex);
            const int index = IndexOf(handle);
            if (index >= 0 && !ConsumeFailure(index, 2)) {
                Camera& camera = *m_cameras[static_cast<size_t>(index)];
                StopLocked(camera, threads);
                camera.handle = 0;
                camera.transferEnd = nullptr;
                camera.transferContext = nullptr;
                result = 1;
            }
            Log(2, index, result);
        }
        // Joined only after the unlock, since the thread may be waiting for the mutex. When called
        // from another thread, closing thus returns after the last callback has ended.
        Join(threads);
        return result;
    }

    int Start(Handle handle)
    {
        return Call(3, handle, [this](Camera& camera) {
            // Starting twice succeeds without a second thread. Assigning over a running
            // std::thread would end the program.
            if (camera.transferring)
                return true;
            camera.transferring = true;
            camera.stop = false;
            const int index = IndexOfCamera(camera);
            // The new thread first waits for the mutex that Call still holds, so it sees the
            // finished setup.
            camera.thread = std::thread([this, &camera, index] { Transfer(camera, index); });
            return true;
        });
    }

    // Stopping an idle camera succeeds. A planned failure skips StopLocked, so the frames keep
    // coming and there is nothing to join.
    int Stop(Handle handle)
    {
        std::vector<std::thread> threads;
        const int result = Call(4, handle, [&](Camera& camera) {
            StopLocked(camera, threads);
            return true;
        });
        Join(threads);
        return result;
    }

    // The camera's state, read for a file call made without the lock.
    bool StateOf(Handle handle, SimulatedCameraState& state, uint16_t& model)
    {
        std::lock_guard lock(m_mutex);
        const int index = IndexOf(handle);
        if (index < 0)
            return false;
        state = m_cameras[static_cast<size_t>(index)]->description.state;
        // The second identification value serves as the model, which names the camera's section in
        // a settings file.
        model = m_cameras[static_cast<size_t>(index)]->description.identification[1];
        return true;
    }

    // Looks the handle up again, so a camera closed during the file work is logged as -1.
    int LogFor(int ordinal, Handle handle, bool succeeded)
    {
        std::lock_guard lock(m_mutex);
        Log(ordinal, IndexOf(handle), succeeded);
        return succeeded ? 1 : 0;
    }

    // True for a handle that is not open as well as for a planned failure. It uses up one planned
    // failure, so ask once per library call.
    bool Failing(int ordinal, Handle handle)
    {
        std::lock_guard lock(m_mutex);
        const int index = IndexOf(handle);
        return index < 0 || ConsumeFailure(index, ordinal);
    }

    // Replaces the whole state at once; nothing happens when the handle has been closed meanwhile.
    void Apply(Handle handle, const SimulatedCameraState& state)
    {
        std::lock_guard lock(m_mutex);
        const int index = IndexOf(handle);
        if (index >= 0)
            m_cameras[static_cast<size_t>(index)]->description.state = state;
    }

private:
    // Needs the lock held. Closed cameras all carry handle 0, so without the first test a zero
    // handle would match one of them.
    int IndexOf(Handle handle) const
    {
        if (handle == 0 || handle == kNoMoreCameras)
            return -1;
        for (size_t i = 0; i < m_cameras.size(); ++i) {
            if (m_cameras[i]->handle == handle)
                return static_cast<int>(i);
        }
        return -1;
    }

    int IndexOfCamera(const Camera& camera) const
    {
        for (size_t i = 0; i < m_cameras.size(); ++i) {
            if (m_cameras[i].get() == &camera)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Needs the lock held. With a count of 2, two calls fail and the entry then stays at 0, which
    // lets later ones through; a negative count is not used up.
    bool ConsumeFailure(int camera, int ordinal)
    {
        const auto found = m_failures.find({camera, ordinal});
        if (found == m_failures.end() || found->second == 0)
            return false;
        if (found->second > 0)
            --found->second;
        return true;
    }

    void Log(int ordinal, int camera, bool succeeded)
    {
        // The third value is true only when the camera's own transfer thread makes the call. A
        // call for camera 1 from camera 0's callback gets false, as does one from an ordinary
        // thread.
        m_calls.push_back({ordinal, camera, t_transferCamera >= 0 && t_transferCamera == camera, succeeded});
    }

    // Ends the camera's transfer; its thread is joined by the caller once the
    // lock is released (the callback may be calling the library).
    static void StopLocked(Camera& camera, std::vector<std::thread>& threads)
    {
        if (!camera.transferring)
            return;
        camera.transferring = false;
        camera.stop = true;
        camera.wake.notify_all();
        // Moving the thread out leaves an empty one behind, which a later start can assign to.
        if (camera.thread.joinable())
            threads.push_back(std::move(camera.thread));
    }

    // Call this without the lock, or a transfer thread waiting for the mutex could not finish.
    static void Join(std::vector<std::thread>& threads)
    {
        for (std::thread& thread : threads) {
            // A stop from the callback itself cannot wait for its own thread.
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }

    // Body of a camera's thread: wait, copy, build, deliver, until stopped. The first frame comes
    // one interval after the start, and the time spent in the callback adds to the gap between
    // frames.
    void Transfer(Camera& camera, int index)
    {
        t_transferCamera = index;
        std::vector<uint8_t> raw;
        for (;;) {
            SimulatedCameraDescription frame;
            TransferEndCallback callback = nullptr;
            void* context = nullptr;
            Handle handle = 0;
            {
                std::unique_lock lock(m_mutex);
                // Ends early only for a stop; the condition keeps a stray wakeup from sending a
                // frame too soon.
                camera.wake.wait_for(lock, camera.description.frameInterval, [&] { return camera.stop; });
                if (camera.stop)
                    break;
                // The copy fixes one consistent picture of the settings. A shutter written during
                // this frame's callback takes effect from the next frame.
                frame = camera.description;
                callback = camera.transferEnd;
                context = camera.transferContext;
                handle = camera.handle;
                ++camera.framesSent;
            }
            MakeRaw(frame, raw);
            // Reported sizes change only the numbers given to the callback; the buffer keeps the
            // real width and height. Zero means report the real size.
            const uint32_t width = frame.reportedWidth ? frame.reportedWidth : frame.width;
            const uint32_t height = frame.reportedHeight ? frame.reportedHeight : frame.height;
            if (callback)
                callback(handle, 0, width, height, frame.colourArray, raw.data(), context);
        }
        t_transferCamera = -1;
    }

    // Guards all the members below and the contents of every camera.
    mutable std::mutex m_mutex;
    // Held by pointer because transfer threads keep references, which must survive the list
    // growing.
    std::vector<std::unique_ptr<Camera>> m_cameras;
    // Calls still to fail, keyed by camera index and ordinal.
    std::map<std::pair<int, int>, int> m_failures;
    std::vector<SimulatedCall> m_calls;
    // Starts above 0, the value that marks a closed camera.
    Handle m_nextHandle = 0x1000;
};

Cameras& TheCameras()
{
    // Built on first use and destroyed at program exit, when the destructor joins threads that
    // still run.
    static Cameras cameras;
    return cameras;
}

// ---- The library's own section of a settings file ----------------------------

std::wstring SectionOf(uint16_t model)
{
    // Model 0x2A gives the section Transfer-002A.
    return KyText::FormatW(L"Transfer-%04X", static_cast<unsigned>(model));
}

// The values kept in the file, as numbers, with their ranges.
struct StateValue
{
    // One line of the settings file. The range is applied on loading only; saving writes the value
    // as it stands. Numbers travel as int64_t because the shutter reaches 0xFFFFFFFF and the hue
    // can be negative.
    const wchar_t* key;
    int64_t minimum;
    int64_t maximum;
    int64_t (*get)(const SimulatedCameraState&);
    void (*set)(SimulatedCameraState&, int64_t);
};

// The field may be an expression such as whiteBalance[0], which a pointer to member cannot name.
// For an indexed one decltype yields a reference, so that is removed before the cast. The lambdas
// capture nothing and so convert to plain function pointers.
#define KY_STATE_VALUE(key, field, minimum, maximum)                                                                 \
    StateValue                                                                                                        \
    {                                                                                                                 \
        key, minimum, maximum, [](const SimulatedCameraState& s) { return static_cast<int64_t>(s.field); },          \
            [](SimulatedCameraState& s, int64_t v) { s.field = static_cast<std::remove_reference_t<decltype(s.field)>>(v); }                   \
    }

// The first entry doubles as the mark by which LoadSettings recognises the section, so whatever
// stands first must be a value that saving writes. Of the gamma channels only channel 0 is kept,
// without its table. State not listed here is left as it was by a load.
const StateValue kStateValues[] = {
    KY_STATE_VALUE(L"Shutter", shutter, 0, 0xFFFFFFFF),
    KY_STATE_VALUE(L"Gain", gain, 0, 0xFFFF),
    KY_STATE_VALUE(L"ExposureControlMode", exposureControlMode, 0, 0xFF),
    KY_STATE_VALUE(L"ExposureControlTarget", exposureControlTarget, 0, 255),
    KY_STATE_VALUE(L"WhiteBalanceMode", whiteBalanceMode, 1, 2),
    KY_STATE_VALUE(L"WhiteBalanceR", whiteBalance[0], 0, 0xFFFF),
    KY_STATE_VALUE(L"WhiteBalanceGr", whiteBalance[1], 0, 0xFFFF),
    KY_STATE_VALUE(L"WhiteBalanceGb", whiteBalance[2], 0, 0xFFFF),
    KY_STATE_VALUE(L"WhiteBalanceB", whiteBalance[3], 0, 0xFFFF),
    KY_STATE_VALUE(L"HueSaturationMode", hueSaturationMode, 0, 1),
    KY_STATE_VALUE(L"Hue", hue, -1800, 1800),
    KY_STATE_VALUE(L"Saturation", saturation, 0, 200),
    KY_STATE_VALUE(L"SharpnessMode", sharpnessMode, 0, 1),
    KY_STATE_VALUE(L"Sharpness", sharpness, 0, 500),
    KY_STATE_VALUE(L"Coring", coring, 0, 0xFFFF),
    KY_STATE_VALUE(L"GammaMode", gamma[0].mode, 0, 0xFF),
    KY_STATE_VALUE(L"Gamma", gamma[0].value, 1, 500),
    KY_STATE_VALUE(L"CameraMirror", cameraMirror, 0, 48),
};

#undef KY_STATE_VALUE

} // namespace

namespace Simulation {

bool BeginFrameCall(int ordinal)
{
    return TheCameras().BeginFrameCall(ordinal);
}

void EndFrameCall(int ordinal, bool succeeded)
{
    TheCameras().EndFrameCall(ordinal, succeeded);
}

} // namespace Simulation

// ---- Test controls -----------------------------------------------------------

void CSimulatedSentechCameras::Reset()
{
    TheCameras().Reset();
}

int CSimulatedSentechCameras::AddCamera(const SimulatedCameraDescription& description)
{
    return TheCameras().Add(description);
}

// FailCalls(0, 16, 2) makes the next two WriteShutter calls on the first camera fail.
void CSimulatedSentechCameras::FailCalls(int camera, int ordinal, int count)
{
    TheCameras().Fail(camera, ordinal, count);
}

void CSimulatedSentechCameras::ClearFailures()
{
    TheCameras().ClearFailures();
}

std::vector<SimulatedCall> CSimulatedSentechCameras::Calls() const
{
    return TheCameras().Calls();
}

std::vector<int> CSimulatedSentechCameras::Ordinals(int camera) const
{
    std::vector<int> ordinals;
    for (const SimulatedCall& call : Calls()) {
        // -2 selects the whole log, since -1 already means entries that belong to no camera.
        if (camera == -2 || call.camera == camera)
            ordinals.push_back(call.ordinal);
    }
    return ordinals;
}

void CSimulatedSentechCameras::ClearCalls()
{
    TheCameras().ClearCalls();
}

SimulatedCameraState CSimulatedSentechCameras::State(int camera) const
{
    return TheCameras().With(camera, [](const Camera& c) { return c.description.state; });
}

// Stores the state without range checks; a running transfer uses it from the next frame it takes
// up.
void CSimulatedSentechCameras::SetState(int camera, const SimulatedCameraState& state)
{
    TheCameras().With(camera, [&](Camera& c) { c.description.state = state; });
}

// Colours go row by row from the top, one per pixel of the camera's real size.
void CSimulatedSentechCameras::SetScene(int camera, std::vector<SimulatedRgb> scene)
{
    TheCameras().With(camera, [&](Camera& c) { c.description.scene = std::move(scene); });
}

bool CSimulatedSentechCameras::IsOpen(int camera) const
{
    return TheCameras().With(camera, [](const Camera& c) { return c.handle != 0; });
}

bool CSimulatedSentechCameras::IsTransferring(int camera) const
{
    return TheCameras().With(camera, [](const Camera& c) { return c.transferring; });
}

// Can run one ahead of the callbacks that have finished, because a frame is counted before it is
// delivered.
uint64_t CSimulatedSentechCameras::FramesSent(int camera) const
{
    return TheCameras().With(camera, [](const Camera& c) { return c.framesSent; });
}

int CSimulatedSentechCameras::TransferCamera()
{
    return t_transferCamera;
}

CSimulatedSentechCameras& SimulatedSentechCameras()
{
    static CSimulatedSentechCameras controls;
    return controls;
}

// ---- Camera calls ------------------------------------------------------------

namespace {

// A call the simulated camera answers with success and nothing else.
int Acknowledge(int ordinal, Handle camera)
{
    // Still fails for a handle that is not open or when a test planned it, and is logged like
    // other calls.
    return TheCameras().Call(ordinal, camera, [](Camera&) { return true; });
}

} // namespace

Handle OpenNextCamera()
{
    return TheCameras().OpenNext();
}

int CloseCamera(Handle camera)
{
    return TheCameras().Close(camera);
}

int StartTransfer(Handle camera)
{
    return TheCameras().Start(camera);
}

int StopTransfer(Handle camera)
{
    return TheCameras().Stop(camera);
}

// The callback is not stored, so the simulation sends no such notification.
int RegisterExposureEndCallback(Handle camera, NotifyCallback, void*)
{
    return Acknowledge(5, camera);
}

// Function and context change together under the lock, and the transfer thread reads them the same
// way, so a frame cannot pair one with the other's predecessor. With a null callback, frames are
// built and counted but not delivered.
int RegisterTransferEndCallback(Handle camera, TransferEndCallback callback, void* context)
{
    return TheCameras().Call(6, camera, [&](Camera& c) {
        c.transferEnd = callback;
        c.transferContext = context;
        return true;
    });
}

int RegisterRemovalCallback(Handle camera, NotifyCallback, void*)
{
    return Acknowledge(7, camera);
}

int ReadColourArray(Handle camera, uint16_t* colourArray)
{
    return TheCameras().Call(17, camera, [&](Camera& c) {
        *colourArray = c.description.colourArray;
        return true;
    });
}

// No count is passed, so the caller's array must have room for all the identification values.
int ReadIdentification(Handle camera, uint16_t* values)
{
    return TheCameras().Call(26, camera, [&](Camera& c) {
        std::copy(c.description.identification.begin(), c.description.identification.end(), values);
        return true;
    });
}

int ReadUserId(Handle camera, uint32_t* number, wchar_t* name, uint32_t capacity)
{
    return TheCameras().Call(28, camera, [&](Camera& c) {
        const std::wstring& text = c.description.name;
        // A five-letter name with capacity 5 is copied whole without a terminator; with capacity 8
        // the terminator follows at index 5.
        const size_t copied = std::min<size_t>(text.size(), capacity);
        std::wmemcpy(name, text.data(), copied);
        if (copied < capacity)
            name[copied] = L'\0';
        *number = c.description.userNumber;
        return true;
    });
}

int ReadCorrectionFlags(Handle camera, uint32_t* flags)
{
    return TheCameras().Call(32, camera, [&](Camera& c) {
        *flags = c.description.state.correctionFlags;
        return true;
    });
}

// Takes a copy of the state and writes the file without the lock, so slow file work does not stall
// transfers. A null file fails before a planned failure is used up.
int SaveSettings(Handle camera, const wchar_t* file)
{
    Cameras& cameras = TheCameras();
    SimulatedCameraState state;
    uint16_t model = 0;
    if (!file || cameras.Failing(58, camera) || !cameras.StateOf(camera, state, model))
        return cameras.LogFor(58, camera, false);
    const std::wstring section = SectionOf(model);
    bool written = true;
    // The first failed write skips the rest; values written before it stay in the file.
    for (const StateValue& value : kStateValues)
        written = written && KyProfile::WriteString(file, section, value.key, std::to_wstring(value.get(state)));
    return cameras.LogFor(58, camera, written);
}

// Changes a copy of the current state and applies it in one step at the end, so a frame sees
// either the old settings or the new ones.
int LoadSettings(Handle camera, const wchar_t* file)
{
    Cameras& cameras = TheCameras();
    SimulatedCameraState state;
    uint16_t model = 0;
    if (!file || cameras.Failing(56, camera) || !cameras.StateOf(camera, state, model))
        return cameras.LogFor(56, camera, false);
    const std::wstring section = SectionOf(model);
    // A file without the library's section is not one of its files.
    constexpr wchar_t kMissing[] = L"\x1";
    // The default comes back only when the first key is absent, which tells a missing section from
    // one with an empty value.
    if (KyProfile::ReadString(file, section, kStateValues[0].key, kMissing) == kMissing)
        return cameras.LogFor(56, camera, false);
    for (const StateValue& value : kStateValues) {
        const std::wstring text = KyProfile::ReadString(file, section, value.key, L"");
        const std::optional<int64_t> number = KyText::ParseInteger(text);
        // A missing or unreadable number keeps the camera's current value, and one out of range is
        // pulled to the nearest limit: a saturation of 300 loads as 200.
        if (number)
            value.set(state, std::clamp(*number, value.minimum, value.maximum));
    }
    cameras.Apply(camera, state);
    return cameras.LogFor(56, camera, true);
}

// An absent function is still a successful call; the answer is in the output.
int HasFunction(Handle camera, uint32_t function, int* present)
{
    return TheCameras().Call(66, camera, [&](Camera& c) {
        *present = c.description.functions.count(function) ? 1 : 0;
        return true;
    });
}

int ReadKeptValue(Handle camera, KeptValue value, uint32_t index, uint32_t* values, uint32_t count)
{
    const int ordinal = static_cast<int>(value);
    return TheCameras().Call(ordinal, camera, [&](Camera&) {
        // Invented values that show what was read: ordinal 93 at index 2 gives 93020, 93021 and so
        // on.
        for (uint32_t i = 0; i < count; ++i)
            values[i] = static_cast<uint32_t>(ordinal) * 1000 + index * 10 + i;
        return true;
    });
}

// ---- Camera state ------------------------------------------------------------

namespace {

// Value and Field are separate types, so the caller's variable may differ from the stored field as
// long as one converts to the other.
template <class Value, class Field>
int ReadField(int ordinal, Handle camera, Value* out, Field SimulatedCameraState::*field)
{
    return TheCameras().Call(ordinal, camera, [&](Camera& c) {
        *out = c.description.state.*field;
        return true;
    });
}

// Stores the value as given; limits such as maxShutter are not consulted here. Writers with a rule
// to enforce use Call directly.
template <class Value, class Field>
int WriteField(int ordinal, Handle camera, Value value, Field SimulatedCameraState::*field)
{
    return TheCameras().Call(ordinal, camera, [&](Camera& c) {
        c.description.state.*field = value;
        return true;
    });
}

} // namespace

int ReadScanMode(Handle camera, uint16_t* scanMode, uint16_t* further)
{
    return TheCameras().Call(10, camera, [&](Camera& c) {
        *scanMode = c.description.state.scanMode;
        // Fixed values 0 to 3; the caller's array must hold four.
        for (int i = 0; i < 4; ++i)
            further[i] = static_cast<uint16_t>(i);
        return true;
    });
}

int ReadTransferBits(Handle camera, uint32_t* transferBits)
{
    return TheCameras().Call(86, camera, [&](Camera& c) {
        *transferBits = c.description.transferBits;
        return true;
    });
}

int ReadShutter(Handle camera, uint32_t* shutter)
{
    return ReadField(15, camera, shutter, &SimulatedCameraState::shutter);
}

int WriteShutter(Handle camera, uint32_t shutter)
{
    return WriteField(16, camera, shutter, &SimulatedCameraState::shutter);
}

int ReadMaxShutter(Handle camera, uint32_t* shutter)
{
    return ReadField(103, camera, shutter, &SimulatedCameraState::maxShutter);
}

int ReadMaxShutterPartialScan(Handle camera, uint32_t* shutter)
{
    return ReadField(104, camera, shutter, &SimulatedCameraState::maxShutterPartialScan);
}

int ReadGain(Handle camera, uint16_t* gain)
{
    return ReadField(8, camera, gain, &SimulatedCameraState::gain);
}

int WriteGain(Handle camera, uint16_t gain)
{
    return WriteField(9, camera, gain, &SimulatedCameraState::gain);
}

int ReadMaxGain(Handle camera, uint16_t* gain)
{
    return ReadField(105, camera, gain, &SimulatedCameraState::maxGain);
}

int ReadExposureControlMode(Handle camera, uint8_t* mode)
{
    return ReadField(107, camera, mode, &SimulatedCameraState::exposureControlMode);
}

int WriteExposureControlMode(Handle camera, uint8_t mode)
{
    return WriteField(106, camera, mode, &SimulatedCameraState::exposureControlMode);
}

int ReadExposureControlTarget(Handle camera, uint16_t* target)
{
    return ReadField(109, camera, target, &SimulatedCameraState::exposureControlTarget);
}

int WriteExposureControlTarget(Handle camera, uint16_t target)
{
    return WriteField(108, camera, target, &SimulatedCameraState::exposureControlTarget);
}

int ReadWhiteBalanceMode(Handle camera, uint8_t* mode)
{
    return ReadField(21, camera, mode, &SimulatedCameraState::whiteBalanceMode);
}

int WriteWhiteBalanceMode(Handle camera, uint8_t mode)
{
    return TheCameras().Call(22, camera, [&](Camera& c) {
        // Another mode is logged as a failed call and leaves the old one in place.
        if (mode != 1 && mode != 2)
            return false;
        c.description.state.whiteBalanceMode = mode;
        return true;
    });
}

int ReadWhiteBalanceGains(Handle camera, uint16_t* r, uint16_t* gr, uint16_t* gb, uint16_t* b)
{
    return TheCameras().Call(19, camera, [&](Camera& c) {
        const auto& gains = c.description.state.whiteBalance;
        *r = gains[0];
        *gr = gains[1];
        *gb = gains[2];
        *b = gains[3];
        return true;
    });
}

int WriteWhiteBalanceGains(Handle camera, uint16_t r, uint16_t gr, uint16_t gb, uint16_t b)
{
    return TheCameras().Call(20, camera, [&](Camera& c) {
        // The order R, Gr, Gb, B must match the indexes used by the reader and by the settings
        // table.
        c.description.state.whiteBalance = {r, gr, gb, b};
        return true;
    });
}

int ReadHueSaturation(Handle camera, uint8_t* mode, int16_t* hue, uint16_t* saturation)
{
    return TheCameras().Call(72, camera, [&](Camera& c) {
        *mode = c.description.state.hueSaturationMode;
        *hue = c.description.state.hue;
        *saturation = c.description.state.saturation;
        return true;
    });
}

int WriteHueSaturation(Handle camera, uint8_t mode, int16_t hue, uint16_t saturation)
{
    return TheCameras().Call(71, camera, [&](Camera& c) {
        c.description.state.hueSaturationMode = mode;
        c.description.state.hue = hue;
        c.description.state.saturation = saturation;
        return true;
    });
}

int ReadSharpness(Handle camera, uint8_t* mode, uint16_t* sharpness, uint16_t* coring)
{
    return TheCameras().Call(62, camera, [&](Camera& c) {
        *mode = c.description.state.sharpnessMode;
        *sharpness = c.description.state.sharpness;
        *coring = c.description.state.coring;
        return true;
    });
}

int WriteSharpness(Handle camera, uint8_t mode, uint16_t sharpness, uint16_t coring)
{
    return TheCameras().Call(61, camera, [&](Camera& c) {
        c.description.state.sharpnessMode = mode;
        c.description.state.sharpness = sharpness;
        c.description.state.coring = coring;
        return true;
    });
}

int ReadGamma(Handle camera, uint32_t channel, uint8_t* mode, uint16_t* value, uint16_t* first, uint16_t* second,
              uint16_t* table)
{
    return TheCameras().Call(78, camera, [&](Camera& c) {
        // A channel from 5 up fails and leaves the outputs unwritten.
        if (channel >= kGammaChannels)
            return false;
        const SimulatedGamma& gamma = c.description.state.gamma[channel];
        *mode = gamma.mode;
        *value = gamma.value;
        *first = gamma.first;
        *second = gamma.second;
        std::copy(gamma.table.begin(), gamma.table.end(), table);
        return true;
    });
}

int WriteGamma(Handle camera, uint32_t channel, uint8_t mode, uint16_t value, uint16_t first, uint16_t second,
               const uint16_t* table)
{
    return TheCameras().Call(77, camera, [&](Camera& c) {
        if (channel >= kGammaChannels)
            return false;
        SimulatedGamma& gamma = c.description.state.gamma[channel];
        gamma.mode = mode;
        gamma.value = value;
        gamma.first = first;
        gamma.second = second;
        // Reads a full table from the caller, whatever the mode, so the pointer must lead to that
        // many entries.
        std::copy(table, table + gamma.table.size(), gamma.table.begin());
        return true;
    });
}

int ReadCameraMirror(Handle camera, uint8_t* mirror)
{
    return ReadField(97, camera, mirror, &SimulatedCameraState::cameraMirror);
}

int WriteCameraMirror(Handle camera, uint8_t mirror)
{
    return TheCameras().Call(96, camera, [&](Camera& c) {
        // Only the mirrors the camera has.
        const bool horizontal = c.description.functions.count(22);
        // Functions 22 and 23 stand for the horizontal and vertical mirror, the same numbers
        // HasFunction answers for.
        const bool vertical = c.description.functions.count(23);
        // The request is taken whole or refused whole: 48 on a camera with only the horizontal
        // mirror fails and changes nothing, and so does 17, which has a bit outside the two.
        if (((mirror & 16) && !horizontal) || ((mirror & 32) && !vertical) || (mirror & ~48))
            return false;
        c.description.state.cameraMirror = mirror;
        return true;
    });
}

// ---- Camera calls of the frame processing ------------------------------------

int StepExposure(Handle camera, uint32_t brightness, uint32_t* status)
{
    return TheCameras().Call(143, camera, [&](Camera& c) {
        SimulatedCameraState& state = c.description.state;
        *status = 0;
        const uint32_t target = state.exposureControlTarget;
        // The tolerance is added on both sides rather than subtracted, since a target below 4
        // would wrap around in unsigned arithmetic. For a target of 128, brightness 123 raises,
        // 124 to 132 does nothing and 133 lowers.
        const int direction = brightness + kExposureTolerance < target ? 1
                              : brightness > target + kExposureTolerance ? -1
                                                                         : 0;
        // Manual mode and a brightness near the target both succeed with status 0.
        if (direction == 0 || state.exposureControlMode == 0)
            return true;
        // Modes 1 and 2 share this branch and move only the shutter.
        if (state.exposureControlMode == 1 || state.exposureControlMode == 2) {
            // A tenth of the shutter, at least 1 so that small values still move: 1000 goes to
            // 1100 or 900, and 5 goes to 6 or 4.
            const uint32_t step = std::max<uint32_t>(1, state.shutter / 10);
            const uint32_t next = direction > 0 ? std::min(state.maxShutter, state.shutter + step)
                                                : (state.shutter > step ? state.shutter - step : 0);
            // At a limit nothing changes and the status stays 0, which tells the caller that no
            // step was made.
            if (next != state.shutter)
                *status = direction > 0 ? kExposureRaised : kExposureLowered;
            state.shutter = next;
        } else if (state.exposureControlMode == 3) {
            // Gain moves by one per call, between 0 and the camera's maximum.
            const uint16_t next = direction > 0 ? std::min<uint16_t>(state.maxGain, state.gain + 1)
                                                : static_cast<uint16_t>(state.gain > 0 ? state.gain - 1 : 0);
            if (next != state.gain)
                *status = direction > 0 ? kExposureRaised : kExposureLowered;
            state.gain = next;
        }
        return true;
    });
}

// The frame is left as it is. The call still counts in the log, so its place in the processing
// order can be checked, and a test can make it fail.
int CorrectDefectPixels(Handle camera, uint32_t, uint32_t, uint32_t, uint16_t, uint8_t*)
{
    return Acknowledge(60, camera);
}

int CorrectRawOffset(Handle camera, uint8_t*)
{
    return Acknowledge(23, camera);
}

int CorrectRawShading(Handle camera, uint32_t, uint32_t, uint16_t, uint8_t*)
{
    return Acknowledge(79, camera);
}

// Leaves the converted rows unchanged, like the two calls after it.
int PostProcessFrame(Handle camera, uint32_t, uint32_t, uint32_t, uint8_t*)
{
    return Acknowledge(80, camera);
}

int ApplyHueSaturation(Handle camera, uint32_t, uint32_t, uint32_t, uint8_t*)
{
    return Acknowledge(73, camera);
}

int ApplySharpness(Handle camera, uint32_t, uint32_t, uint32_t, uint8_t*)
{
    return Acknowledge(63, camera);
}

} // namespace SentechSdk
