#include "platform/FileTime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

std::timespec ModificationTimeOrNow(const std::string& fileName)
{
    struct stat st {};
    const int rc = fileName == "-" ? fstat(STDIN_FILENO, &st) : stat(fileName.c_str(), &st);
    if (rc == 0 && S_ISREG(st.st_mode))
        return st.st_mtim;
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

std::string FormatLocalTimeNs(std::timespec time)
{
    std::tm local{};
    const std::time_t seconds = time.tv_sec;
    localtime_r(&seconds, &local);
    char date[64];
    char zone[16];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);
    char out[112];
    std::snprintf(out, sizeof out, "%s.%09ld %s", date, static_cast<long>(time.tv_nsec), zone);
    return out;
}

} // namespace platform
