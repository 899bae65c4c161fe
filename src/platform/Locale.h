#pragma once

#include <string>

namespace platform {

// The user's locale name as the environment gives it for character handling
// (LC_ALL, then LC_CTYPE, then LANG), e.g. "tr_TR.UTF-8"; "" when none is set.
std::string UserLocaleName();

} // namespace platform
