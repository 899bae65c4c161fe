#pragma once

#include <thread>

namespace platform {

// Tells the processor that this thread is waiting in a loop for another one.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace platform
