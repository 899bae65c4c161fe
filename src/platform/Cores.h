#pragma once

namespace platform {

// The processors this process may run on: fewer than the machine's where it is bound to some
// (taskset, a container's cpuset). At least 1. Read once.
int UsableCores();

} // namespace platform
