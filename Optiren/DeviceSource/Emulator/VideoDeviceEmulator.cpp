/*
 * Plays a list of image files as if they were camera frames. StartGrab reads the list from the
 * settings, works out one common geometry, allocates the frame buffer and starts a worker thread;
 * SlideShow on that thread loads each file, copies it into the buffer and signals m_frameEvent
 * once per frame period. The buffer and the geometry are shared with readers under m_mutex, while
 * files are loaded outside it. The worker must be stopped before the buffer is replaced or freed,
 * so StartGrab and StopGrab both begin with that.
 */
#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulator.h"

#include "Engine/Foundation/KyImage.h"
#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulatorSetup.h"
#include "Optiren/DeviceSource/Emulator/VideoEmulatorSettings.h"
#include "Optiren/OptirenManagerDummy.h"
#include "Optiren/OptirenResource.h"
#include "Optiren/SourceErrorBox.h"

#include <QApplication>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <new>
#include <optional>

namespace {

constexpr wchar_t kModuleName[] = L"Emulator";
constexpr int kDeviceType = 3;
constexpr int kBitsPerPixel = 24;
// Fast nearest-pixel resampling of the image class.
constexpr int kNearestPixel = 1;
// Pause after the slide show has stopped, before the camera is used again.
constexpr std::chrono::milliseconds kStopSettle{100};

struct ImageSize
{
    int width = 0;
    int height = 0;
};

// Loads the whole file to learn its size; an empty path or an unreadable file gives no value.
std::optional<ImageSize> LoadedImageSize(const std::wstring& path)
{
    if (path.empty())
        return std::nullopt;
    CKyImage image;
    if (!image.Load(path.c_str(), 0) || !image.IsValid())
        return std::nullopt;
    return ImageSize{static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight())};
}

// Loads the file as a frame of the given geometry in the frame buffer form;
// false when it does not load or cannot be brought into that form.
bool LoadFrameImage(const std::wstring& path, int width, int height, CKyImage& image)
{
    if (path.empty() || !image.Load(path.c_str(), 0) || !image.IsValid())
        return false;
    if (static_cast<int>(image.GetWidth()) != width || static_cast<int>(image.GetHeight()) != height)
        image.Resample(width, height, kNearestPixel);
    if (image.GetBpp() < kBitsPerPixel)
        image.IncreaseBpp(kBitsPerPixel);
    else if (image.GetBpp() > kBitsPerPixel)
        image.DecreaseBpp(kBitsPerPixel, 0);
    // The row stride is checked too, because SlideShow copies the whole picture with one memcpy
    // and any other padding would shear it.
    return image.IsValid() && static_cast<int>(image.GetWidth()) == width &&
           static_cast<int>(image.GetHeight()) == height && image.GetBpp() == kBitsPerPixel &&
           static_cast<int>(image.GetEffWidth()) == OptirenRowStride(width, kBitsPerPixel) && image.GetBits(0);
}

} // namespace

CVideoDeviceEmulator::CVideoDeviceEmulator()
{
    m_strModuleName = kModuleName;
    m_nDeviceType = kDeviceType;
    m_nBPP = kBitsPerPixel;
    m_setupProps.push_back({L"", 0});
}

// The worker has to be joined here: m_sleep and m_sleepMutex are declared after m_worker, so they
// are destroyed before the thread member's own destructor could join.
CVideoDeviceEmulator::~CVideoDeviceEmulator()
{
    Close(0);
}

int CVideoDeviceEmulator::Open(int, const wchar_t*, int)
{
    const int started = StartGrab();
    m_bOpened = started ? 1 : 0;
    return started;
}

int CVideoDeviceEmulator::Close(int)
{
    StopGrab();
    {
        std::unique_lock lock(m_mutex);
        FreeFrameBuffer();
    }
    m_bOpened = 0;
    return 1;
}

int CVideoDeviceEmulator::EnumConnectedDevice(std::vector<__OptirenModuleInfo>& list)
{
    list.push_back({kModuleName, kDeviceType, kModuleName, kModuleName, 0});
    return 1;
}

int CVideoDeviceEmulator::SetupDevice(uint32_t)
{
    {
        // The inner block ends the dialog and the resource handle before the slide show is
        // restarted.
        COptirenManagerDummy* manager = GetManager();
        ScopedResourceHandle resource(manager ? manager->GetResourceInnstance() : nullptr);
        CVideoDeviceEmulatorSetup dialog(ActiveSourceWindow());
        dialog.exec();
    }
    // Saved or cancelled: the list and geometry in the settings take effect now.
    StopGrab();
    StartGrab();
    return 1;
}

// Files of 640 x 480 and 800 x 300 give 800 x 480, each side being the largest on its own. If the
// first entry does not load, the start size stays as a lower bound, so a second file of 800 x 300
// then gives 1024 x 768.
void CVideoDeviceEmulator::ComputeGeometry(const std::vector<std::wstring>& images, int& width, int& height)
{
    width = kStartWidth;
    height = kStartHeight;
    for (size_t n = 0; n < images.size(); ++n) {
        const auto size = LoadedImageSize(images[n]);
        if (!size)
            continue;
        // The first entry, when it loads, replaces the starting size.
        if (n == 0) {
            width = size->width;
            height = size->height;
        }
        width = std::max(width, size->width);
        height = std::max(height, size->height);
    }
}

int CVideoDeviceEmulator::StartGrab()
{
    StopWorker();
    const auto listed = VideoEmulatorSettings::ReadImageList();
    // Settings that cannot be opened count as an empty list.
    std::vector<std::wstring> images = listed.value_or(std::vector<std::wstring>());
    int width = kStartWidth;
    int height = kStartHeight;
    ComputeGeometry(images, width, height);

    // The files are sized before the lock is taken; it guards only the buffer.
    {
        std::unique_lock lock(m_mutex);
        m_nWidth = width;
        m_nHeight = height;
        m_nBPP = kBitsPerPixel;
        if (!AllocateZeroedFrameBuffer()) {
            // No size is left standing without a buffer behind it.
            m_nWidth = 0;
            m_nHeight = 0;
            return 0;
        }
    }
    if (COptirenManagerDummy* manager = GetManager())
        manager->NotifyFormatChange();

    // One empty path keeps the modulo in SlideShow from dividing by zero. It never loads, so the
    // zeroed buffer is offered as the picture.
    if (images.empty())
        images.emplace_back();
    // The thread owns its copy of the list, so later changes in the settings do not reach it until
    // the next StartGrab.
    m_worker = std::jthread([this, images = std::move(images)](std::stop_token stop) mutable {
        SlideShow(std::move(stop), std::move(images));
    });
    return 1;
}

int CVideoDeviceEmulator::StopGrab()
{
    if (m_worker.joinable()) {
        StopWorker();
        std::this_thread::sleep_for(kStopSettle);
    }
    m_frameEvent.Reset();
    {
        std::unique_lock lock(m_mutex);
        FreeFrameBuffer();
        m_frameEvent.Reset();
    }
    return 1;
}

// The caller must not hold m_mutex: the worker takes it to copy a picture, and the join would then
// wait forever. The stop request also wakes a sleeping worker.
void CVideoDeviceEmulator::StopWorker()
{
    if (!m_worker.joinable())
        return;
    m_worker.request_stop();
    m_worker.join();
    m_worker = std::jthread();
}

bool CVideoDeviceEmulator::SleepFramePeriod(const std::stop_token& stop)
{
    std::unique_lock lock(m_sleepMutex);
    // The predicate is always false, so a spurious wakeup goes back to waiting; only the elapsed
    // period or a stop request ends the sleep.
    m_sleep.wait_for(lock, stop, kFramePeriod, [] { return false; });
    return !stop.stop_requested();
}

void CVideoDeviceEmulator::SlideShow(std::stop_token stop, std::vector<std::wstring> images)
{
    const int width = GetWidth();
    const int height = GetHeight();
    size_t index = 0;
    while (!stop.stop_requested()) {
        CKyImage image;
        // Loading is done without the lock. When a file fails, the previous picture stays in the
        // buffer and is offered for this entry's 50 periods of 20 ms, about one second.
        if (LoadFrameImage(images[index], width, height, image)) {
            std::unique_lock lock(m_mutex);
            const size_t size = FrameSize();
            // The geometry was read once at the start, so it is compared again under the lock
            // before the copy.
            if (m_pFrameBuffer && size <= m_frameBufferSize && GetWidth() == width && GetHeight() == height)
                std::memcpy(m_pFrameBuffer.get(), image.GetBits(0), size);
        }
        index = (index + 1) % images.size();
        // The same picture is offered as a run of frames, one per period.
        for (int frame = 0; frame < kFramesPerImage; ++frame) {
            m_frameEvent.Set();
            if (!SleepFramePeriod(stop))
                return;
        }
    }
}
