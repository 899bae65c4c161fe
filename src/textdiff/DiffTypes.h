#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace textdiff {

enum TChangeKind : std::uint8_t { ckNone = 0, ckAdd = 1, ckDelete = 2, ckModify = 3 };

// One aligned element. In list mode the indexes are 0-based and int1/int2 hold the
// element values; in character mode they are 1-based and chr1/chr2 hold the characters.
struct TCompareRec {
    TChangeKind Kind = ckNone;
    std::int32_t oldIndex1 = -1;
    std::int32_t oldIndex2 = -1;
    std::uint32_t int1 = 0;
    std::uint32_t int2 = 0;
    char16_t chr1 = 0;
    char16_t chr2 = 0;
};

struct TDiffStats {
    std::int32_t matches = 0;
    std::int32_t adds = 0;
    std::int32_t deletes = 0;
    std::int32_t modifies = 0;
};

enum TDiffAlgorithm : std::uint8_t { algND = 0, algNP = 1 };

inline constexpr std::int32_t MaxDiagonal = 0xFFFFFF;
// "not reached yet" markers of the diagonal arrays
inline constexpr std::int32_t NotReachedForward = -2147483647;
inline constexpr std::int32_t NotReachedBackward = 2147483647;

// Lets the caller keep its window alive during a long run (and call Cancel from there).
using ProcessMessagesHook = std::function<void()>;

// An internal consistency check of an engine failed; the text names the place.
class EAssertionFailed : public std::logic_error {
public:
    EAssertionFailed(const std::string& message, const char* unit, int line)
        : std::logic_error(message + " (" + unit + ", line " + std::to_string(line) + ")")
    {
    }
};

// The engine met a state that its search cannot leave ("oops - error in ...").
class EDiffError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The inputs are larger than an engine can address.
class EDiffTooLarge : public std::length_error {
public:
    using std::length_error::length_error;
};

} // namespace textdiff
