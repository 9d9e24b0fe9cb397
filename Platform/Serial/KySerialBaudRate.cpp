#include "Platform/Serial/KySerialBaudRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace KySerial::BaudRate {

bool Set(int fd, uint32_t rate)
{
    if (rate == 0) {
        errno = EINVAL;
        return false;
    }
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    // BOTHER takes the rate from c_ispeed and c_ospeed; the input speed follows
    // the output speed when its own field in c_cflag is zero.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = rate;
    settings.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &settings) == 0;
}

bool Get(int fd, uint32_t& rate)
{
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    rate = settings.c_ospeed;
    return true;
}

} // namespace KySerial::BaudRate
