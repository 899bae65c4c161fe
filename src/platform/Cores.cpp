/*
 * Counts processors from the thread's affinity mask, or from the hardware count where no mask can
 * be read.
 */
#include "Cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform {

int UsableCores()
{
    static const int cores = [] {
#if defined(__linux__)
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            return std::max(1, CPU_COUNT(&set));
#endif
        // hardware_concurrency gives 0 when the count is unknown; max turns that into 1.
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }();
    return cores;
}

} // namespace platform
