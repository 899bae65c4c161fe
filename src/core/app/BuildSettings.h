#pragma once

namespace core {

// Values chosen when the program is built (CMake: VELQUIST_SERVICE_HOST, VELQUIST_SCRAMBLE_KEY, the project
// version).
extern const char* const ServiceHost;    // host name of the maker's web site and service
extern const char* const ProgramVersion; // "major.minor.patch"
extern const unsigned ScrambleKey;       // the update check's scrambler starts from it (16 bits)

} // namespace core
