#pragma once

#include <cstdint>

namespace platform {

// Milliseconds from a fixed point in the past, wrapping round after about 49.7 days; only the
// difference of two readings (as unsigned 32-bit arithmetic) means anything.
std::uint32_t TickCount();

} // namespace platform
