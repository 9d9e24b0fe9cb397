#pragma once
// Baud rates through the kernel's termios2 interface, which takes any rate.
// Kept apart from <termios.h>, whose declarations clash with <asm/termbits.h>.

#include <cstdint>

namespace KySerial::BaudRate {

// Sets input and output speed of the descriptor to the rate; false with errno
// set when the driver refuses it.
bool Set(int fd, uint32_t rate);

// The output speed the driver holds.
bool Get(int fd, uint32_t& rate);

} // namespace KySerial::BaudRate
