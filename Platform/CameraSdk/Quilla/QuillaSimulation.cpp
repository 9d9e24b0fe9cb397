/*
 * Simulates a camera bus in memory: tests add, unplug and fault cameras through the QuillaSdk
 * functions, while the code under test drives the same cameras through the Toupcam_ calls. Both
 * sides share one Bus guarded by one mutex, and each Toupcam_ call takes that lock and enters the
 * log through a Call object. Opening a camera makes a handle; starting pull mode gives the handle
 * a thread that gathers due events under the lock and calls back without it. Pictures are not
 * stored: they are drawn from the camera's current settings when they are pulled. A handle shares
 * ownership of its camera, so it stays usable for stopping and closing after the camera is
 * unplugged.
 */
#include "Platform/CameraSdk/Quilla/QuillaSimulation.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace QuillaSdk {

namespace {

// A simulated camera as the bus and its handles share it. The state here outlives a single handle:
// closing and reopening keeps the faults and event counts, while Toupcam_Open puts the settings
// back to their power-on values.
struct Camera
{
    // Stays as given to AddCamera, except for AutoExposureGoal, which SetAutoExposureGoal can
    // change while the camera runs.
    SimulatedCameraDescription description;
    SimulatedFaults faults;
    SimulatedSettings settings;
    // Goes from false to true once and is not taken back: adding the same id again makes a new
    // Camera, so handles of the old one keep reporting TOUPCAM_E_GONE.
    bool unplugged = false;
    // Allows one handle at a time; Toupcam_Open refuses a camera while this is set.
    bool open = false;
    // Event code to number of deliveries, counted by Run after the callbacks of a round have
    // returned.
    std::map<unsigned, uint64_t> delivered;
};

} // namespace

} // namespace QuillaSdk

// One open handle. Its pull-mode thread runs Run below; the handle outlives
// that thread (Stop and Close join it first).
struct Toupcam
{
    // Shared with the bus, so the camera survives being unplugged or replaced for as long as this
    // handle exists.
    std::shared_ptr<QuillaSdk::Camera> camera;
    PTOUPCAM_EVENT_CALLBACK callback = nullptr;
    void* context = nullptr;
    // True from a successful start until StopPulling has joined the thread, so a callback still
    // running during a stop can go on pulling images.
    bool pulling = false;
    // Read by Run at the head of its loop under the bus lock; set it under that lock and notify
    // wake, or the thread sleeps on until its wait times out.
    bool stopRequested = false;
    // Closed from its own callback: the thread releases the handle on its way out.
    bool releaseOnExit = false;
    std::thread thread;
    // Lets StopPulling recognise a call made from inside a callback, where joining would mean the
    // thread waiting for itself.
    std::thread::id threadId;
    // Used with the bus mutex. Signalled on a stop, a snap, a white balance request and an unplug,
    // so that these need not wait for the next frame time.
    std::condition_variable wake;
    // Asked for by Toupcam_Snap, not yet announced; announced and pullable.
    std::optional<QuillaSdk::Resolution> stillRequested;
    // Stays until Toupcam_PullStillImage copies the picture, a newer still replaces it or pull
    // mode ends.
    std::optional<QuillaSdk::Resolution> stillReady;
    bool balancePending = false;
    PITOUPCAM_TEMPTINT_CALLBACK balanceCallback = nullptr;
    void* balanceContext = nullptr;
    bool disconnectDelivered = false;
};

namespace QuillaSdk {

namespace {

// All state of the simulation. The mutex guards the other members and also the contents of the
// cameras and handles reached through them.
struct Bus
{
    // Not recursive: code that holds it must not call a Toupcam_ function or one of the test
    // functions, which would lock it again.
    std::mutex mutex;
    // In the order of adding, which is the order Toupcam_Enum lists and the one that decides which
    // camera a null id opens.
    std::vector<std::shared_ptr<Camera>> cameras;
    // Unplugged since the last reset, for the event counts.
    std::vector<std::shared_ptr<Camera>> unplugged;
    // Keyed by the handle's own address, so a pointer from a caller can be checked by lookup
    // without being dereferenced. Erasing an entry destroys the handle.
    std::map<Toupcam*, std::unique_ptr<Toupcam>> handles;
    std::vector<SdkCall> log;
};

Bus& TheBus()
{
    // Built on first use; C++ makes this initialisation safe when several threads arrive at once.
    static Bus bus;
    return bus;
}

// What a camera is set to when it is opened.
SimulatedSettings PowerOnSettings(const SimulatedCameraDescription& description)
{
    SimulatedSettings settings;
    settings.ExposureTime = description.ExposurePreset;
    settings.Gain = description.GainPreset;
    return settings;
}

// The handle, when it is one the bus handed out; the caller holds the bus lock.
Toupcam* Find(Bus& bus, HToupcam handle)
{
    // A null, unknown or already closed handle gives null here.
    return handle && bus.handles.count(handle) ? handle : nullptr;
}

// Searches cameras on the bus, not unplugged ones. The result is a shared pointer of its own, so
// it stays valid when the entry is erased from bus.cameras.
std::shared_ptr<Camera> FindCamera(Bus& bus, const std::wstring& id)
{
    for (const auto& camera : bus.cameras) {
        if (camera->description.Id == id)
            return camera;
    }
    return nullptr;
}

// Rounds to the nearest whole value and caps at 255 before the cast, since a double too large for
// uint8_t must not be converted. For example 120 at factor 1.5 gives 180, and 230 at factor 2
// gives 460, capped to 255.
uint8_t Scaled(uint8_t value, double factor)
{
    return static_cast<uint8_t>(std::min(255.0, std::floor(value * factor + 0.5)));
}

// Exposure and gain multiply: twice the unit exposure at half the unit gain leaves the colour as
// it is. Of the colour settings only Chrome has an effect here; hue, gamma, temperature and the
// like do not change the picture.
SimulatedRgb QuadrantColour(const SimulatedSettings& settings, int quadrant)
{
    const double factor = (static_cast<double>(settings.ExposureTime) / kUnitExposureTime) *
                          (static_cast<double>(settings.Gain) / kUnitGain);
    const SimulatedRgb base = kQuillaQuadrants[quadrant];
    SimulatedRgb colour{Scaled(base.r, factor), Scaled(base.g, factor), Scaled(base.b, factor)};
    if (settings.Chrome) {
        // Weighted brightness in whole numbers; the weights add up to 1000 and the 500 rounds to
        // nearest. (200, 120, 40) gives (59800 + 70440 + 4560 + 500) / 1000 = 135. It works on the
        // scaled and capped channels, so the result cannot pass 255.
        const auto grey = static_cast<uint8_t>((299 * colour.r + 587 * colour.g + 114 * colour.b + 500) / 1000);
        colour = {grey, grey, grey};
    }
    return colour;
}

// Gives the index into kQuillaQuadrants, with y counted from the top: 2 is added for the lower
// half and 1 for the right half. At width 64, x = 31 is left (62 < 64) and x = 32 is right (64 >=
// 64). With HFlip, x = 0 reads scene column 63 and so shows the right-hand colour. In an odd size
// the middle column or row counts as left or top.
int QuadrantOf(const SimulatedSettings& settings, int width, int height, int x, int y)
{
    const int sceneX = settings.HFlip ? width - 1 - x : x;
    const int sceneY = settings.VFlip ? height - 1 - y : y;
    return (2 * sceneY >= height ? 2 : 0) + (2 * sceneX >= width ? 1 : 0);
}

// 24-bit BGR rows padded to 4 bytes, bottom row first; padding untouched.
void Render(const SimulatedSettings& settings, Resolution size, uint8_t* image)
{
    // The four colours are worked out once per picture, so the pixel loop merely picks one.
    SimulatedRgb colours[4];
    for (int q = 0; q < 4; ++q)
        colours[q] = QuadrantColour(settings, q);
    // Rounds the row length up to a multiple of 4: width 5 needs 15 bytes and gets 16, width 6
    // needs 18 and gets 20. The caller's buffer must hold this stride times the height.
    const size_t stride = (3 * static_cast<size_t>(size.width) + 3) & ~size_t{3};
    for (int row = 0; row < size.height; ++row) {
        // Buffer row 0 is the lowest picture row: at height 48 it shows y = 47.
        const int y = size.height - 1 - row;
        uint8_t* pixel = image + static_cast<size_t>(row) * stride;
        for (int x = 0; x < size.width; ++x, pixel += 3) {
            const SimulatedRgb c = colours[QuadrantOf(settings, size.width, size.height, x, y)];
            pixel[0] = c.b;
            pixel[1] = c.g;
            pixel[2] = c.r;
        }
    }
}

// Runs under the bus lock and logs the call.
class Call
{
public:
    // The call is logged before any check, so refused calls and calls on a bad handle show up in
    // the log too. m_bus is declared before m_lock because the lock is built from it.
    Call(const char* name, std::vector<int64_t> arguments = {}) : m_bus(TheBus()), m_lock(m_bus.mutex)
    {
        m_bus.log.push_back({name, std::move(arguments)});
    }
    Bus& bus() { return m_bus; }
    // Handed out for StopPulling, which drops the lock to join, and for the image pulls, which
    // drop it to draw.
    std::unique_lock<std::mutex>& lock() { return m_lock; }

    // The handle's camera when it is still on the bus; result otherwise.
    Camera* Use(HToupcam handle, int32_t& result)
    {
        // Result is set on each path, which is why callers can leave their variable uninitialised.
        // The returned pointer is owned by the handle; use it while the lock is held.
        Toupcam* found = Find(m_bus, handle);
        if (!found) {
            result = TOUPCAM_E_INVALIDARG;
            return nullptr;
        }
        // An unplugged camera's handle is still a valid one, so it gets its own code. Toupcam_Stop
        // and Toupcam_Close go through Find instead, so that they still work on it.
        if (found->camera->unplugged) {
            result = TOUPCAM_E_GONE;
            return nullptr;
        }
        result = TOUPCAM_S_OK;
        return found->camera.get();
    }

private:
    Bus& m_bus;
    std::unique_lock<std::mutex> m_lock;
};

// The range a setting takes on a camera.
using Range = std::pair<int64_t, int64_t> (*)(const SimulatedCameraDescription&);

// Shared body of the setters for a single value. The handle is checked before the range, both ends
// of the range are allowed, and a refused value leaves the setting as it was.
template <class Value>
int32_t Put(const char* name, HToupcam handle, Value value, Range range, Value SimulatedSettings::*field)
{
    Call call(name, {static_cast<int64_t>(value)});
    int32_t result;
    Camera* camera = call.Use(handle, result);
    if (!camera)
        return result;
    const auto [minimum, maximum] = range(camera->description);
    // Compared as int64_t so that signed, unsigned and short settings share one comparison without
    // wrapping.
    if (static_cast<int64_t>(value) < minimum || static_cast<int64_t>(value) > maximum)
        return TOUPCAM_E_INVALIDARG;
    camera->settings.*field = value;
    return TOUPCAM_S_OK;
}

// Turns two constants into a Range for limits that are the same for all cameras: Fixed<-64, 64>
// takes -64 and 64 and refuses 65.
template <int64_t Minimum, int64_t Maximum>
std::pair<int64_t, int64_t> Fixed(const SimulatedCameraDescription&)
{
    return {Minimum, Maximum};
}

// Reads three fields of the description, so the limits reported are the ones the matching setter
// checks. All three pointers are required; if one is null, nothing is written.
template <class Value>
int32_t GetRange(const char* name, HToupcam handle, Value* minimum, Value* maximum, Value* preset,
                 Value SimulatedCameraDescription::*low, Value SimulatedCameraDescription::*high,
                 Value SimulatedCameraDescription::*start)
{
    Call call(name);
    int32_t result;
    Camera* camera = call.Use(handle, result);
    if (!camera)
        return result;
    if (!minimum || !maximum || !preset)
        return TOUPCAM_E_INVALIDARG;
    *minimum = camera->description.*low;
    *maximum = camera->description.*high;
    *preset = camera->description.*start;
    return TOUPCAM_S_OK;
}

// Counterpart of Put: reads the live setting, including changes the pull-mode thread has made to
// exposure or white balance.
template <class Value>
int32_t Get(const char* name, HToupcam handle, Value* value, Value SimulatedSettings::*field)
{
    Call call(name);
    int32_t result;
    Camera* camera = call.Use(handle, result);
    if (!camera)
        return result;
    if (!value)
        return TOUPCAM_E_INVALIDARG;
    *value = camera->settings.*field;
    return TOUPCAM_S_OK;
}

// Serves the live and the still table alike. An index equal to the table's size is already
// refused, and width and height are not touched on failure.
int32_t GetTableEntry(const char* name, HToupcam handle, unsigned index, int* width, int* height,
                      std::vector<Resolution> SimulatedCameraDescription::*table)
{
    Call call(name, {index});
    int32_t result;
    Camera* camera = call.Use(handle, result);
    if (!camera)
        return result;
    const std::vector<Resolution>& entries = camera->description.*table;
    if (index >= entries.size() || !width || !height)
        return TOUPCAM_E_INVALIDARG;
    *width = entries[index].width;
    *height = entries[index].height;
    return TOUPCAM_S_OK;
}

// The count and the failure code share the return value: a count is zero or more, a failure is
// negative.
int32_t TableSize(const char* name, HToupcam handle, std::vector<Resolution> SimulatedCameraDescription::*table)
{
    Call call(name);
    int32_t result;
    Camera* camera = call.Use(handle, result);
    return camera ? static_cast<int32_t>((camera->description.*table).size()) : result;
}

// How long an unplugged camera's thread sleeps between looks at its stop flag.
constexpr std::chrono::milliseconds kIdleWait{100};

// One round of the pull-mode thread's events, gathered under the bus lock.
std::vector<unsigned> DueEvents(Toupcam& handle, std::chrono::steady_clock::time_point& nextFrame)
{
    // Gathering also changes state: requests are consumed and settings moved here, before the
    // callbacks run, so a callback that reads the settings sees the new values.
    std::vector<unsigned> events;
    Camera& camera = *handle.camera;
    if (camera.unplugged) {
        // Announced once per start of pull mode; after that an unplugged camera yields no events
        // at all, and requests still pending are dropped with it.
        if (!handle.disconnectDelivered) {
            handle.disconnectDelivered = true;
            events.push_back(TOUPCAM_EVENT_DISCONNECTED);
        }
        return events;
    }
    if (handle.stillRequested) {
        // A still that was announced but not pulled is replaced. Two snaps before the thread gets
        // here give one event, with the size of the second.
        handle.stillReady = handle.stillRequested;
        handle.stillRequested.reset();
        events.push_back(TOUPCAM_EVENT_STILLIMAGE);
    }
    if (handle.balancePending) {
        handle.balancePending = false;
        // The balance always lands on the values the description names; the picture is not looked
        // at.
        camera.settings.Temperature = camera.description.BalancedTemperature;
        camera.settings.Tint = camera.description.BalancedTint;
        events.push_back(TOUPCAM_EVENT_TEMPTINT);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextFrame) {
        // Keeps a steady rhythm without making up for lost frames. With a period of 10 ms, a frame
        // due at 100 and handled at 103 puts the next at 110; handled at 135 it puts the next at
        // 135, not at 110 with a burst to follow.
        nextFrame = std::max(nextFrame + camera.description.FramePeriod, now);
        events.push_back(TOUPCAM_EVENT_IMAGE);
        // A reference, so the assignment below changes the camera's setting itself.
        unsigned& time = camera.settings.ExposureTime;
        const unsigned goal = camera.description.AutoExposureGoal;
        if (camera.settings.AutoExposure && time != goal) {
            // Goes half the remaining way per frame, in signed arithmetic because the goal may lie
            // below the current time. From 10000 towards 20000 it takes 15000, 17500 and so on. At
            // a distance of 1 the half is 0, and the goal is then taken directly, or it would
            // never be reached.
            const int64_t step = (static_cast<int64_t>(goal) - time) / 2;
            time = step == 0 ? goal : static_cast<unsigned>(time + step);
            events.push_back(TOUPCAM_EVENT_EXPOSURE);
        }
    }
    return events;
}

// Body of the pull-mode thread. It holds the bus lock except while it waits and while it runs
// callbacks.
void Run(Toupcam* handle)
{
    Bus& bus = TheBus();
    // Toupcam_StartPullModeWithCallback still holds this lock when the thread starts, so nothing
    // below runs before the handle is fully set up.
    std::unique_lock lock(bus.mutex);
    auto nextFrame = std::chrono::steady_clock::now() + handle->camera->description.FramePeriod;
    // Waits may end early or without cause; each time the loop checks the stop flag and gathers
    // again, so that does no harm.
    while (!handle->stopRequested) {
        const std::vector<unsigned> events = DueEvents(*handle, nextFrame);
        if (events.empty()) {
            // An unplugged camera only waits to be stopped.
            if (handle->camera->unplugged)
                handle->wake.wait_for(lock, kIdleWait);
            else
                handle->wake.wait_until(lock, nextFrame);
            continue;
        }
        // Copied while locked, because other threads may change the handle and the settings once
        // the lock is let go.
        const PTOUPCAM_EVENT_CALLBACK callback = handle->callback;
        void* const context = handle->context;
        const PITOUPCAM_TEMPTINT_CALLBACK balanced = handle->balanceCallback;
        void* const balanceContext = handle->balanceContext;
        const int temperature = handle->camera->settings.Temperature;
        const int tint = handle->camera->settings.Tint;
        // Callbacks call Toupcam_ functions, which take this same mutex; keeping it here would
        // deadlock them.
        lock.unlock();
        // A round that was gathered is delivered to its end; a stop request is looked at after it.
        // For a white balance the one-push function comes before the general event.
        for (const unsigned event : events) {
            if (event == TOUPCAM_EVENT_TEMPTINT && balanced)
                balanced(temperature, tint, balanceContext);
            if (callback)
                callback(event, context);
        }
        lock.lock();
        // Counted after the callbacks, so a test that sees the count rise knows the callback for
        // that event has returned.
        for (const unsigned event : events)
            ++handle->camera->delivered[event];
    }
    // Set when the handle was closed from its own callback, so no other thread will join this one.
    if (handle->releaseOnExit) {
        // Must come before the erase: destroying a std::thread that is still joinable ends the
        // program. After the erase the handle is gone and must not be touched.
        handle->thread.detach();
        handle->camera->open = false;
        bus.handles.erase(handle);
    }
}

// Ends the handle's pull mode; the caller holds the bus lock, which is let go
// while the thread is joined. False when called from the thread itself.
bool StopPulling(Toupcam* handle, std::unique_lock<std::mutex>& lock)
{
    // Not pulling, so there is nothing to end; stopping an idle handle counts as success.
    if (!handle->thread.joinable())
        return true;
    if (handle->threadId == std::this_thread::get_id())
        return false;
    // Both steps happen under the lock, so the thread cannot miss the notification between
    // checking the flag and going to sleep.
    handle->stopRequested = true;
    handle->wake.notify_all();
    std::thread thread = std::move(handle->thread);
    // The thread needs the bus lock to wake up and see the flag, and its callback may need it to
    // finish; joining with the lock held would never end.
    lock.unlock();
    thread.join();
    lock.lock();
    // Cleared after the join, when no callback is running any more. Requests not yet served are
    // dropped, so the next start does not announce an old still.
    handle->pulling = false;
    handle->callback = nullptr;
    handle->context = nullptr;
    handle->stillRequested.reset();
    handle->stillReady.reset();
    handle->balancePending = false;
    return true;
}

// The caller holds the bus lock and must pass a pointer of its own, not a reference to an element
// of bus.cameras: the erase moves the elements, and the push_back after it would then see another
// camera.
void UnplugCamera(Bus& bus, const std::shared_ptr<Camera>& camera)
{
    camera->unplugged = true;
    for (auto& [key, handle] : bus.handles) {
        // Wakes the pull-mode thread so that it announces the disconnection at once rather than at
        // the next frame time.
        if (handle->camera == camera)
            handle->wake.notify_all();
    }
    std::erase(bus.cameras, camera);
    bus.unplugged.push_back(camera);
}

} // namespace

// Open handles are not closed: they stay valid, report TOUPCAM_E_GONE and still have to be closed
// by their owner.
void ResetSimulation()
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    // Walks a copy, because UnplugCamera erases from the list being walked.
    for (const auto& camera : std::vector(bus.cameras))
        UnplugCamera(bus, camera);
    // Comes after the loop, which has just moved the cameras into this list.
    bus.unplugged.clear();
    bus.log.clear();
}

// An existing camera of that id is unplugged first, so its open handle sees a disconnection. The
// new one starts closed, without faults and with event counts of zero.
void AddCamera(const SimulatedCameraDescription& description)
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    if (auto old = FindCamera(bus, description.Id))
        UnplugCamera(bus, old);
    auto camera = std::make_shared<Camera>();
    camera->description = description;
    camera->settings = PowerOnSettings(description);
    bus.cameras.push_back(std::move(camera));
}

bool Unplug(const std::wstring& id)
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    auto camera = FindCamera(bus, id);
    if (!camera)
        return false;
    UnplugCamera(bus, camera);
    return true;
}

// Replaces the whole set of faults. It acts on the next calls, also on a camera that is already
// open; a start fault does not end pull mode that is running.
bool SetFaults(const std::wstring& id, const SimulatedFaults& faults)
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    auto camera = FindCamera(bus, id);
    if (camera)
        camera->faults = faults;
    return camera != nullptr;
}

// Takes effect from the next frame, and only while automatic exposure is on.
bool SetAutoExposureGoal(const std::wstring& id, unsigned exposureTime)
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    auto camera = FindCamera(bus, id);
    if (camera)
        camera->description.AutoExposureGoal = exposureTime;
    return camera != nullptr;
}

// Returns a copy taken under the lock; later changes to the camera do not show in it.
std::optional<SimulatedSettings> Settings(const std::wstring& id)
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    auto camera = FindCamera(bus, id);
    if (!camera)
        return std::nullopt;
    return camera->settings;
}

bool IsOpen(const std::wstring& id)
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    auto camera = FindCamera(bus, id);
    return camera && camera->open;
}

// Pulling belongs to the handle, so the handles are searched. An unplugged camera does not count,
// even though its thread runs on until it is stopped.
bool IsPulling(const std::wstring& id)
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    for (const auto& [key, handle] : bus.handles) {
        if (handle->camera->description.Id == id && !handle->camera->unplugged && handle->pulling)
            return true;
    }
    return false;
}

// A camera on the bus comes before unplugged ones of the same id. Among the unplugged, the search
// runs backwards to find the latest, so counts can still be read after an unplug, until
// ResetSimulation.
uint64_t EventsDelivered(const std::wstring& id, unsigned event)
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    auto camera = FindCamera(bus, id);
    for (auto gone = bus.unplugged.rbegin(); !camera && gone != bus.unplugged.rend(); ++gone) {
        if ((*gone)->description.Id == id)
            camera = *gone;
    }
    if (!camera)
        return 0;
    auto found = camera->delivered.find(event);
    return found == camera->delivered.end() ? 0 : found->second;
}

std::vector<SdkCall> CallLog()
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    return bus.log;
}

void ClearCallLog()
{
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    bus.log.clear();
}

// Uses the same two functions as Render, so tests can compare pulled pixels exactly. Here y counts
// from the top: its row in the pulled buffer is height - 1 - y.
SimulatedRgb ExpectedColour(const SimulatedSettings& settings, int width, int height, int x, int y)
{
    return QuadrantColour(settings, QuadrantOf(settings, width, height, x, y));
}

} // namespace QuillaSdk

using namespace QuillaSdk;

unsigned Toupcam_Enum(ToupcamInst cameras[TOUPCAM_MAX])
{
    Call call("Toupcam_Enum");
    unsigned count = 0;
    // Cameras beyond TOUPCAM_MAX are left out, and a null array gives 0. Open cameras are listed
    // as well.
    for (const auto& camera : call.bus().cameras) {
        if (count == TOUPCAM_MAX || !cameras)
            break;
        cameras[count++] = {camera->description.DisplayName, camera->description.Id,
                            {camera->description.ModelName}};
    }
    return count;
}

HToupcam Toupcam_Open(const wchar_t* id)
{
    Call call("Toupcam_Open");
    Bus& bus = call.bus();
    // An id that is not on the bus, a camera already open and the open fault all end in the same
    // null result.
    std::shared_ptr<Camera> camera = id ? FindCamera(bus, id) : (bus.cameras.empty() ? nullptr : bus.cameras[0]);
    if (!camera || camera->open || camera->faults.FailOpen)
        return nullptr;
    camera->open = true;
    // Settings from an earlier session do not carry over; changes made through a previous handle
    // are lost here.
    camera->settings = PowerOnSettings(camera->description);
    auto handle = std::make_unique<Toupcam>();
    handle->camera = camera;
    // Taken before the move below, because it serves as the map key and as the handle given to the
    // caller.
    Toupcam* result = handle.get();
    bus.handles.emplace(result, std::move(handle));
    return result;
}

void Toupcam_Close(HToupcam camera)
{
    Call call("Toupcam_Close");
    Toupcam* handle = Find(call.bus(), camera);
    if (!handle)
        return;
    // Called from the handle's own callback: the thread cannot be joined, so it is told to stop
    // and to release the handle itself. The camera stays open until Run has done so.
    if (!StopPulling(handle, call.lock())) {
        handle->stopRequested = true;
        handle->releaseOnExit = true;
        return;
    }
    // Reached after the thread has ended, so erasing the handle takes nothing away from a running
    // callback.
    handle->camera->open = false;
    call.bus().handles.erase(handle);
}

int32_t Toupcam_StartPullModeWithCallback(HToupcam camera, PTOUPCAM_EVENT_CALLBACK callback, void* context)
{
    Call call("Toupcam_StartPullModeWithCallback");
    int32_t result;
    Camera* found = call.Use(camera, result);
    if (!found)
        return result;
    // Use has found this pointer among the bus's handles, so it may be dereferenced.
    Toupcam* handle = camera;
    if (handle->pulling)
        return TOUPCAM_E_UNEXPECTED;
    if (found->faults.FailPullMode)
        return TOUPCAM_E_FAIL;
    // Everything Run reads is set before the thread starts; the flags may still hold values from
    // an earlier run.
    handle->callback = callback;
    handle->context = context;
    handle->pulling = true;
    handle->stopRequested = false;
    handle->disconnectDelivered = false;
    // The new thread blocks on the bus lock until this function returns, so threadId is in place
    // before a callback can ask for it.
    handle->thread = std::thread(Run, handle);
    handle->threadId = handle->thread.get_id();
    return TOUPCAM_S_OK;
}

// Works on an unplugged camera too. From inside a callback it returns TOUPCAM_E_UNEXPECTED and
// pull mode goes on.
int32_t Toupcam_Stop(HToupcam camera)
{
    Call call("Toupcam_Stop");
    Toupcam* handle = Find(call.bus(), camera);
    if (!handle)
        return TOUPCAM_E_INVALIDARG;
    return StopPulling(handle, call.lock()) ? TOUPCAM_S_OK : TOUPCAM_E_UNEXPECTED;
}

int32_t Toupcam_PullImage(HToupcam camera, void* image, int bits, unsigned* width, unsigned* height)
{
    Call call("Toupcam_PullImage", {bits});
    int32_t result;
    Camera* found = call.Use(camera, result);
    if (!found)
        return result;
    if (!camera->pulling)
        return TOUPCAM_E_UNEXPECTED;
    if (bits != 24 || !image)
        return TOUPCAM_E_INVALIDARG;
    if (found->faults.FailPull)
        return TOUPCAM_E_FAIL;
    // Copied so that drawing can go on without the lock. The picture shows the settings at the
    // time of the pull, not those when the event was raised.
    const SimulatedSettings settings = found->settings;
    // Toupcam_put_eSize keeps the index within the table; at() would throw for one outside it.
    const Resolution size = found->description.LiveResolutions.at(settings.ResolutionIndex);
    call.lock().unlock();
    // The buffer is the caller's; it is written without the bus lock.
    Render(settings, size, static_cast<uint8_t*>(image));
    if (width)
        *width = static_cast<unsigned>(size.width);
    if (height)
        *height = static_cast<unsigned>(size.height);
    return TOUPCAM_S_OK;
}

int32_t Toupcam_Snap(HToupcam camera, unsigned resolutionIndex)
{
    Call call("Toupcam_Snap", {resolutionIndex});
    int32_t result;
    Camera* found = call.Use(camera, result);
    if (!found)
        return result;
    if (!camera->pulling)
        return TOUPCAM_E_UNEXPECTED;
    // Checked against the still table, which is separate from the live one; the same index may
    // mean another size there.
    if (resolutionIndex >= found->description.StillResolutions.size())
        return TOUPCAM_E_INVALIDARG;
    if (found->faults.FailSnap)
        return TOUPCAM_E_FAIL;
    // The StillSize fault, when set, replaces the size asked for, so the still that arrives
    // differs from the table entry.
    camera->stillRequested = found->faults.StillSize.value_or(found->description.StillResolutions[resolutionIndex]);
    camera->wake.notify_all();
    return TOUPCAM_S_OK;
}

int32_t Toupcam_PullStillImage(HToupcam camera, void* image, int bits, unsigned* width, unsigned* height)
{
    // The first logged argument tells a size query (0) from a copy (1).
    Call call("Toupcam_PullStillImage", {image ? 1 : 0, bits});
    int32_t result;
    Camera* found = call.Use(camera, result);
    if (!found)
        return result;
    if (bits != 24)
        return TOUPCAM_E_INVALIDARG;
    if (!camera->stillReady)
        return TOUPCAM_E_UNEXPECTED;
    if (found->faults.FailStillPull)
        return TOUPCAM_E_FAIL;
    // The size is given on both kinds of call: ask with a null buffer, allocate, then call again
    // for the picture.
    const Resolution size = *camera->stillReady;
    if (width)
        *width = static_cast<unsigned>(size.width);
    if (height)
        *height = static_cast<unsigned>(size.height);
    if (!image)
        return TOUPCAM_S_OK;
    // Taken while still locked, so a second pull of the same still gets TOUPCAM_E_UNEXPECTED.
    camera->stillReady.reset();
    const SimulatedSettings settings = found->settings;
    call.lock().unlock();
    Render(settings, size, static_cast<uint8_t*>(image));
    return TOUPCAM_S_OK;
}

int32_t Toupcam_get_Size(HToupcam camera, int* width, int* height)
{
    Call call("Toupcam_get_Size");
    int32_t result;
    Camera* found = call.Use(camera, result);
    if (!found)
        return result;
    // Null pointers get the same code as the fault here, not the TOUPCAM_E_INVALIDARG that Get
    // returns.
    if (found->faults.FailSize || !width || !height)
        return TOUPCAM_E_FAIL;
    const Resolution size = found->description.LiveResolutions.at(found->settings.ResolutionIndex);
    *width = size.width;
    *height = size.height;
    return TOUPCAM_S_OK;
}

int32_t Toupcam_put_eSize(HToupcam camera, unsigned resolutionIndex)
{
    Call call("Toupcam_put_eSize", {resolutionIndex});
    int32_t result;
    Camera* found = call.Use(camera, result);
    if (!found)
        return result;
    // The caller's frame buffer has the old size until it stops and starts.
    if (camera->pulling)
        return TOUPCAM_E_UNEXPECTED;
    if (resolutionIndex >= found->description.LiveResolutions.size())
        return TOUPCAM_E_INVALIDARG;
    // From here on Toupcam_get_Size and the live pictures use the new size; stills do not depend
    // on it.
    found->settings.ResolutionIndex = resolutionIndex;
    return TOUPCAM_S_OK;
}

int32_t Toupcam_get_eSize(HToupcam camera, unsigned* resolutionIndex)
{
    return Get("Toupcam_get_eSize", camera, resolutionIndex, &SimulatedSettings::ResolutionIndex);
}

int32_t Toupcam_get_ResolutionNumber(HToupcam camera)
{
    return TableSize("Toupcam_get_ResolutionNumber", camera, &SimulatedCameraDescription::LiveResolutions);
}

int32_t Toupcam_get_Resolution(HToupcam camera, unsigned resolutionIndex, int* width, int* height)
{
    return GetTableEntry("Toupcam_get_Resolution", camera, resolutionIndex, width, height,
                         &SimulatedCameraDescription::LiveResolutions);
}

int32_t Toupcam_get_StillResolutionNumber(HToupcam camera)
{
    return TableSize("Toupcam_get_StillResolutionNumber", camera, &SimulatedCameraDescription::StillResolutions);
}

int32_t Toupcam_get_StillResolution(HToupcam camera, unsigned resolutionIndex, int* width, int* height)
{
    return GetTableEntry("Toupcam_get_StillResolution", camera, resolutionIndex, width, height,
                         &SimulatedCameraDescription::StillResolutions);
}

int32_t Toupcam_put_Chrome(HToupcam camera, int monochrome)
{
    // Takes exactly 0 or 1 and refuses other values, unlike Toupcam_put_AutoExpoEnable, which
    // turns any non-zero value into 1. The flips work the same way.
    return Put("Toupcam_put_Chrome", camera, monochrome, &Fixed<0, 1>, &SimulatedSettings::Chrome);
}

int32_t Toupcam_get_Chrome(HToupcam camera, int* monochrome)
{
    return Get("Toupcam_get_Chrome", camera, monochrome, &SimulatedSettings::Chrome);
}

int32_t Toupcam_put_HFlip(HToupcam camera, int flip)
{
    return Put("Toupcam_put_HFlip", camera, flip, &Fixed<0, 1>, &SimulatedSettings::HFlip);
}

int32_t Toupcam_get_HFlip(HToupcam camera, int* flip)
{
    return Get("Toupcam_get_HFlip", camera, flip, &SimulatedSettings::HFlip);
}

int32_t Toupcam_put_VFlip(HToupcam camera, int flip)
{
    return Put("Toupcam_put_VFlip", camera, flip, &Fixed<0, 1>, &SimulatedSettings::VFlip);
}

int32_t Toupcam_get_VFlip(HToupcam camera, int* flip)
{
    return Get("Toupcam_get_VFlip", camera, flip, &SimulatedSettings::VFlip);
}

int32_t Toupcam_put_Speed(HToupcam camera, unsigned short speed)
{
    return Put(
        "Toupcam_put_Speed", camera, speed,
        [](const SimulatedCameraDescription& d) { return std::pair<int64_t, int64_t>(0, d.MaxSpeed); },
        &SimulatedSettings::Speed);
}

int32_t Toupcam_get_Speed(HToupcam camera, unsigned short* speed)
{
    return Get("Toupcam_get_Speed", camera, speed, &SimulatedSettings::Speed);
}

int32_t Toupcam_get_MaxSpeed(HToupcam camera)
{
    Call call("Toupcam_get_MaxSpeed");
    int32_t result;
    Camera* found = call.Use(camera, result);
    return found ? found->description.MaxSpeed : result;
}

int32_t Toupcam_put_Hue(HToupcam camera, int hue)
{
    // Stored and read back like saturation, brightness, contrast and gamma below; none of them
    // changes the drawn picture.
    return Put("Toupcam_put_Hue", camera, hue, &Fixed<-180, 180>, &SimulatedSettings::Hue);
}

int32_t Toupcam_get_Hue(HToupcam camera, int* hue)
{
    return Get("Toupcam_get_Hue", camera, hue, &SimulatedSettings::Hue);
}

int32_t Toupcam_put_Saturation(HToupcam camera, int saturation)
{
    return Put("Toupcam_put_Saturation", camera, saturation, &Fixed<0, 255>, &SimulatedSettings::Saturation);
}

int32_t Toupcam_get_Saturation(HToupcam camera, int* saturation)
{
    return Get("Toupcam_get_Saturation", camera, saturation, &SimulatedSettings::Saturation);
}

int32_t Toupcam_put_Brightness(HToupcam camera, int brightness)
{
    return Put("Toupcam_put_Brightness", camera, brightness, &Fixed<-64, 64>, &SimulatedSettings::Brightness);
}

int32_t Toupcam_get_Brightness(HToupcam camera, int* brightness)
{
    return Get("Toupcam_get_Brightness", camera, brightness, &SimulatedSettings::Brightness);
}

int32_t Toupcam_put_Contrast(HToupcam camera, int contrast)
{
    return Put("Toupcam_put_Contrast", camera, contrast, &Fixed<-100, 100>, &SimulatedSettings::Contrast);
}

int32_t Toupcam_get_Contrast(HToupcam camera, int* contrast)
{
    return Get("Toupcam_get_Contrast", camera, contrast, &SimulatedSettings::Contrast);
}

int32_t Toupcam_put_Gamma(HToupcam camera, int gamma)
{
    return Put("Toupcam_put_Gamma", camera, gamma, &Fixed<20, 180>, &SimulatedSettings::Gamma);
}

int32_t Toupcam_get_Gamma(HToupcam camera, int* gamma)
{
    return Get("Toupcam_get_Gamma", camera, gamma, &SimulatedSettings::Gamma);
}

int32_t Toupcam_put_TempTint(HToupcam camera, int temperature, int tint)
{
    Call call("Toupcam_put_TempTint", {temperature, tint});
    int32_t result;
    Camera* found = call.Use(camera, result);
    if (!found)
        return result;
    // Both values are checked before either is stored: 6500 with tint 100 is refused and leaves
    // the temperature alone too. This is why Put, made for one value, is not used.
    if (temperature < 2000 || temperature > 15000 || tint < 200 || tint > 2500)
        return TOUPCAM_E_INVALIDARG;
    found->settings.Temperature = temperature;
    found->settings.Tint = tint;
    return TOUPCAM_S_OK;
}

int32_t Toupcam_get_TempTint(HToupcam camera, int* temperature, int* tint)
{
    Call call("Toupcam_get_TempTint");
    int32_t result;
    Camera* found = call.Use(camera, result);
    if (!found)
        return result;
    if (!temperature || !tint)
        return TOUPCAM_E_INVALIDARG;
    *temperature = found->settings.Temperature;
    *tint = found->settings.Tint;
    return TOUPCAM_S_OK;
}

int32_t Toupcam_AwbOnePush(HToupcam camera, PITOUPCAM_TEMPTINT_CALLBACK callback, void* context)
{
    Call call("Toupcam_AwbOnePush");
    int32_t result;
    Camera* found = call.Use(camera, result);
    if (!found)
        return result;
    if (!camera->pulling)
        return TOUPCAM_E_UNEXPECTED;
    // The balance itself happens on the pull-mode thread, hence the need to be pulling. A second
    // request before the thread serves the first replaces its callback, and one event follows. A
    // null callback is allowed; the event still comes.
    camera->balancePending = true;
    camera->balanceCallback = callback;
    camera->balanceContext = context;
    camera->wake.notify_all();
    return TOUPCAM_S_OK;
}

int32_t Toupcam_put_AutoExpoEnable(HToupcam camera, int enable)
{
    // Non-zero becomes 1 before Put sees it, so the range check cannot fail and the log shows 0 or
    // 1.
    return Put("Toupcam_put_AutoExpoEnable", camera, enable ? 1 : 0, &Fixed<0, 1>, &SimulatedSettings::AutoExposure);
}

int32_t Toupcam_get_AutoExpoEnable(HToupcam camera, int* enable)
{
    return Get("Toupcam_get_AutoExpoEnable", camera, enable, &SimulatedSettings::AutoExposure);
}

int32_t Toupcam_put_AutoExpoTarget(HToupcam camera, unsigned short target)
{
    // Stored in the settings only; the exposure moves towards the description's AutoExposureGoal,
    // not towards this value.
    return Put("Toupcam_put_AutoExpoTarget", camera, target, &Fixed<16, 235>, &SimulatedSettings::AutoExposureTarget);
}

int32_t Toupcam_put_ExpoTime(HToupcam camera, unsigned time)
{
    return Put(
        "Toupcam_put_ExpoTime", camera, time,
        [](const SimulatedCameraDescription& d) {
            // Widened to int64_t to match the comparison in Put. A time may be set while automatic
            // exposure is on, but the next frame then moves it on towards the goal.
            return std::pair<int64_t, int64_t>(d.ExposureMinimum, d.ExposureMaximum);
        },
        &SimulatedSettings::ExposureTime);
}

int32_t Toupcam_get_ExpoTime(HToupcam camera, unsigned* time)
{
    return Get("Toupcam_get_ExpoTime", camera, time, &SimulatedSettings::ExposureTime);
}

int32_t Toupcam_get_ExpTimeRange(HToupcam camera, unsigned* minimum, unsigned* maximum, unsigned* preset)
{
    return GetRange("Toupcam_get_ExpTimeRange", camera, minimum, maximum, preset,
                    &SimulatedCameraDescription::ExposureMinimum, &SimulatedCameraDescription::ExposureMaximum,
                    &SimulatedCameraDescription::ExposurePreset);
}

int32_t Toupcam_put_ExpoAGain(HToupcam camera, unsigned short gain)
{
    return Put(
        "Toupcam_put_ExpoAGain", camera, gain,
        [](const SimulatedCameraDescription& d) { return std::pair<int64_t, int64_t>(d.GainMinimum, d.GainMaximum); },
        &SimulatedSettings::Gain);
}

int32_t Toupcam_get_ExpoAGain(HToupcam camera, unsigned short* gain)
{
    return Get("Toupcam_get_ExpoAGain", camera, gain, &SimulatedSettings::Gain);
}

int32_t Toupcam_get_ExpoAGainRange(HToupcam camera, unsigned short* minimum, unsigned short* maximum,
                                   unsigned short* preset)
{
    return GetRange("Toupcam_get_ExpoAGainRange", camera, minimum, maximum, preset,
                    &SimulatedCameraDescription::GainMinimum, &SimulatedCameraDescription::GainMaximum,
                    &SimulatedCameraDescription::GainPreset);
}

int32_t Toupcam_put_HZ(HToupcam camera, int frequency)
{
    // Frequency, negative and vignetting are kept in the settings for tests to read; Render does
    // not use them.
    return Put("Toupcam_put_HZ", camera, frequency, &Fixed<0, 2>, &SimulatedSettings::Frequency);
}

int32_t Toupcam_put_Negative(HToupcam camera, int negative)
{
    return Put("Toupcam_put_Negative", camera, negative ? 1 : 0, &Fixed<0, 1>, &SimulatedSettings::Negative);
}

int32_t Toupcam_put_VignetEnable(HToupcam camera, int enable)
{
    return Put("Toupcam_put_VignetEnable", camera, enable ? 1 : 0, &Fixed<0, 1>, &SimulatedSettings::Vignetting);
}
