#pragma once
// The one seam through which the capture layer reaches Video4Linux2 devices:
// listing the device nodes and their stable links, open, close, ioctl, mmap,
// munmap and poll. Each call answers as the system call does (-1 or
// MAP_FAILED with errno set). The real seam calls the system; tests install a
// fake device beneath it (FakeV4l2System.h).

#include "Platform/CameraSdk/WDM/WdmSdkTypes.h"

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace WdmSdk {

// A link in /dev/v4l/by-id or /dev/v4l/by-path and the node it resolves to.
struct V4l2Link
{
    std::string link;
    std::string target;
};

class WDM_SDK_API IV4l2System
{
public:
    virtual ~IV4l2System();

    // The "/dev/video<N>" nodes in the order of N; false with errno set when
    // /dev cannot be read.
    virtual bool ListNodes(std::vector<std::string>& nodes) = 0;
    // The links of one folder ("/dev/v4l/by-id", "/dev/v4l/by-path") in name
    // order with the absolute node each resolves to; empty when it is missing.
    virtual std::vector<V4l2Link> ListLinks(const std::string& folder) = 0;
    virtual int Open(const std::string& path) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual void* Mmap(size_t length, int fd, off_t offset) = 0;
    virtual int Munmap(void* address, size_t length) = 0;
    virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
};

// The seam of the process: the system's until another is set. Set it only
// while no device is open.
WDM_SDK_API void SetV4l2System(std::shared_ptr<IV4l2System> system);
WDM_SDK_API std::shared_ptr<IV4l2System> GetV4l2System();
WDM_SDK_API std::shared_ptr<IV4l2System> MakeRealV4l2System();

} // namespace WdmSdk
