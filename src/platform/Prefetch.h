#pragma once

namespace platform {

// Asks the processor to start loading the cache line at p; no effect on the result.
inline void Prefetch(const void* p)
{
    __builtin_prefetch(p);
}

} // namespace platform
