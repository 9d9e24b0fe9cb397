/*
 * Carries out the capture layer's device calls on the running system and keeps the one IV4l2System
 * that the process shares. Both listings read a folder through the same helper, one keeping the
 * video nodes, the other resolving links; the remaining calls go straight to the system.
 * GetV4l2System creates the real seam when none is set. The mutex guards the shared pointer alone,
 * not the calls made through it.
 */
#include "Platform/CameraSdk/WDM/V4l2System.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace WdmSdk {

namespace {

constexpr char kNodePrefix[] = "video";

// The N of "video<N>"; -1 for any other name.
long NodeNumber(const std::string& name)
{
    const size_t prefix = sizeof(kNodePrefix) - 1;
    // A bare "video" has no number and is refused. At most six digits may follow, so the sum below
    // stays under 1000000 and cannot overflow a long.
    if (name.size() <= prefix || name.compare(0, prefix, kNodePrefix) != 0 || name.size() > prefix + 6)
        return -1;
    long number = 0;
    for (size_t i = prefix; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

std::vector<std::string> FolderEntries(const std::string& folder, bool& readable)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    readable = dir != nullptr;
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // closedir may overwrite errno, so the value left by the listing is carried across it.
    const int error = errno;
    closedir(dir);
    errno = error;
    std::sort(names.begin(), names.end());
    return names;
}

class CRealV4l2System final : public IV4l2System
{
public:
    bool ListNodes(std::vector<std::string>& nodes) override
    {
        bool readable = false;
        std::vector<std::pair<long, std::string>> found;
        for (const std::string& name : FolderEntries("/dev", readable)) {
            if (const long number = NodeNumber(name); number >= 0)
                found.emplace_back(number, "/dev/" + name);
        }
        // Returning before nodes is touched leaves the caller's list as it was when /dev cannot be
        // opened.
        if (!readable)
            return false;
        // Pairs compare by number first, so video2 comes before video10, which the name order of
        // FolderEntries puts the other way round.
        std::sort(found.begin(), found.end());
        nodes.clear();
        for (auto& node : found)
            nodes.push_back(std::move(node.second));
        return true;
    }

    std::vector<V4l2Link> ListLinks(const std::string& folder) override
    {
        std::vector<V4l2Link> links;
        bool readable = false;
        for (const std::string& name : FolderEntries(folder, readable)) {
            const std::string link = folder + "/" + name;
            char resolved[PATH_MAX];
            // A link whose target is gone does not resolve and is left out.
            if (realpath(link.c_str(), resolved))
                links.push_back({link, resolved});
        }
        return links;
    }

    int Open(const std::string& path) override { return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); }

    int Close(int fd) override { return ::close(fd); }

    int Ioctl(int fd, unsigned long request, void* argument) override
    {
        int result;
        // A signal can interrupt the call before it is done; it is then repeated, and other errors
        // go to the caller.
        do
            result = ::ioctl(fd, request, argument);
        while (result < 0 && errno == EINTR);
        return result;
    }

    void* Mmap(size_t length, int fd, off_t offset) override
    {
        return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    }

    int Munmap(void* address, size_t length) override { return ::munmap(address, length); }

    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override { return ::poll(fds, count, timeoutMs); }
};

struct SeamState
{
    std::mutex mutex;
    std::shared_ptr<IV4l2System> system;
};

SeamState& State()
{
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static SeamState state;
    return state;
}

} // namespace

IV4l2System::~IV4l2System() = default;

std::shared_ptr<IV4l2System> MakeRealV4l2System()
{
    return std::make_shared<CRealV4l2System>();
}

void SetV4l2System(std::shared_ptr<IV4l2System> system)
{
    std::lock_guard lock(State().mutex);
    // A null system is accepted: the next GetV4l2System then makes a new real one.
    State().system = std::move(system);
}

std::shared_ptr<IV4l2System> GetV4l2System()
{
    std::lock_guard lock(State().mutex);
    if (!State().system)
        State().system = MakeRealV4l2System();
    return State().system;
}

} // namespace WdmSdk
