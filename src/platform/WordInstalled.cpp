// Whether the converter is there, without Qt: velquist-diff asks before it loads the converter.

#include "WordDocument.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

std::function<bool()>& installedCheck()
{
    static std::function<bool()> check;
    return check;
}

// An executable regular file named soffice in a folder of the PATH (empty entries skipped).
bool converterOnPath()
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    const std::string folders(path);
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (end > start) {
            const std::string candidate = folders.substr(start, end - start) + "/soffice";
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

void SetWordInstalledCheck(std::function<bool()> check)
{
    installedCheck() = std::move(check);
}

bool IsWordInstalled()
{
    if (installedCheck())
        return installedCheck()();
    return converterOnPath();
}

} // namespace platform
