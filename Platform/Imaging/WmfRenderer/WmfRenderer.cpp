// KyWmfRenderer: renders the metafile on its standard input with libwmf and
// writes the pixels to its standard output (the form is in WmfRendering.h).
// It runs as a process of its own, so that whatever libwmf does on a hostile
// file ends here; it bounds its own processor time and memory before it looks
// at the file.

#include "Platform/Imaging/WmfRendering.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

using namespace KyImaging::WmfRendering;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's shadow memory fills the address space, so an address-space
// limit cannot be set beside it; its allocator bounds the memory instead.
// Leaks are not counted: the process ends with _exit, by design.
static_assert(kMemoryBytes == uint64_t(1) << 30, "the options below spell the memory bound");
#define KY_SANITIZER_OPTIONS "allocator_may_return_null=1:max_allocation_size_mb=512:hard_rss_limit_mb=1024:detect_leaks=0"
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return KY_SANITIZER_OPTIONS; }
#else
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() { return KY_SANITIZER_OPTIONS; }
#endif
#endif

namespace {

void LimitResources()
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // SIGXCPU at the soft limit, SIGKILL a second later.
    const rlimit cpu{rlim_t(kCpuSeconds), rlim_t(kCpuSeconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlimit memory{rlim_t(kMemoryBytes), rlim_t(kMemoryBytes)};
    setrlimit(RLIMIT_AS, &memory);
#endif
}

bool WriteAll(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

int Failed(wmfAPI* api, int code)
{
    return api && api->err == wmf_E_InsMem ? NoMemory : code;
}

int Render(unsigned char* data, size_t size)
{
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None)
        return Failed(api, Invalid);
    if (wmf_mem_open(api, data, long(size)) != wmf_E_None)
        return Failed(api, Invalid);
    wmfD_Rect box{};
    if (wmf_scan(api, 0, &box) != wmf_E_None)
        return Failed(api, Invalid);
    // A placeable file is shown over the rectangle its header gives.
    if (api->File && api->File->placeable) {
        const wmfPlaceableMetaHeader& p = api->PlaceableMetaHeader;
        box.TL.x = p.Left;
        box.TL.y = p.Top;
        box.BR.x = p.Right;
        box.BR.y = p.Bottom;
    }
    unsigned width = 0, height = 0;
    if (wmf_display_size(api, &width, &height, kDotsPerInch, kDotsPerInch) != wmf_E_None || width == 0 || height == 0)
        return Failed(api, NoSize);
    if (width > kMaxSide || height > kMaxSide) {
        const double scale = double(kMaxSide) / std::max(width, height);
        width = std::clamp(unsigned(width * scale), 1u, kMaxSide);
        height = std::clamp(unsigned(height * scale), 1u, kMaxSide);
    }
    wmf_gd_t* device = WMF_GD_GetData(api);
    device->type = wmf_gd_image;
    device->bbox = box;
    device->width = width;
    device->height = height;
    if (wmf_play(api, 0, &box) != wmf_E_None || !device->gd_image)
        return Failed(api, NotDrawn);
    // True-colour pixels, rows from the top, 0x00RRGGBB under gd's alpha bits.
    const int* pixels = wmf_gd_image_pixels(device->gd_image);
    if (!pixels)
        return NotDrawn;

    const uint32_t head[3] = {kReplyKey, width, height};
    static_assert(sizeof(head) == kReplyHeaderBytes);
    if (!WriteAll(head, sizeof(head)))
        return NotWritten;
    std::vector<uint8_t> row(size_t(width) * 3);
    for (unsigned y = 0; y < height; ++y) {
        const int* source = pixels + size_t(y) * width;
        for (unsigned x = 0; x < width; ++x) {
            const uint32_t p = uint32_t(source[x]);
            row[3 * x] = uint8_t(p);
            row[3 * x + 1] = uint8_t(p >> 8);
            row[3 * x + 2] = uint8_t(p >> 16);
        }
        if (!WriteAll(row.data(), row.size()))
            return NotWritten;
    }
    return Rendered;
}

} // namespace

int main()
{
    LimitResources();
    struct stat status{};
    if (fstat(STDIN_FILENO, &status) != 0 || status.st_size <= 0 || uint64_t(status.st_size) > kLargestFile)
        _exit(Unreadable);
    const size_t size = size_t(status.st_size);
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
    if (data == MAP_FAILED)
        _exit(Unreadable);
    int code = NoMemory;
    try {
        code = Render(static_cast<unsigned char*>(data), size);
    } catch (const std::bad_alloc&) {
        code = NoMemory;
    }
    // Nothing of libwmf is torn down: the process ends here.
    _exit(code);
}
