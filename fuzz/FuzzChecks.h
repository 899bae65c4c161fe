#pragma once
// Checks shared by the libFuzzer harness and the replay test: any input bytes must give
// complete alignments from both engines in both modes, and consistent line hashes.

#include "support/EngineChecks.h"
#include "textdiff/Diff.h"
#include "textdiff/HashUnit.h"
#include "textdiff/LineClasses.h"

#include <cstdint>
#include <string>
#include <vector>

#include <unicode/uchar.h>

namespace fuzzchecks {

// The two inputs that a byte string stands for.
struct Inputs {
    std::vector<std::uint32_t> a, b; // list mode
    std::u16string s1, s2;           // character mode: the raw bytes taken as UTF-16 code units
    bool ignoreCase = false, ignoreWhitespace = false;
};

inline Inputs Decode(const std::uint8_t* data, std::size_t size)
{
    Inputs in;
    if (size < 2)
        return in;
    // byte 0: alphabet size and options; byte 1: where the first input ends
    const unsigned alphabet = 2 + data[0] % 14;
    in.ignoreCase = data[0] & 0x40;
    in.ignoreWhitespace = data[0] & 0x80;
    data += 2;
    size -= 2;
    const std::size_t split = size ? data[-1] % (size + 1) : 0;
    for (std::size_t i = 0; i < size; ++i)
        (i < split ? in.a : in.b).push_back(data[i] % alphabet);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        (i < split ? in.s1 : in.s2).push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return in;
}

// Runs both engines in both modes; gives the first fault found, or "".
inline std::string InputFault(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return {};
    const Inputs in = Decode(data, size);
    // plain references: lambdas below capture them
    const std::vector<std::uint32_t>& a = in.a;
    const std::vector<std::uint32_t>& b = in.b;
    const std::u16string& s1 = in.s1;
    const std::u16string& s2 = in.s2;
    const bool ignoreCase = in.ignoreCase, ignoreWhitespace = in.ignoreWhitespace;
    textdiff::TDiff diff;
    for (const auto alg : {textdiff::algNP, textdiff::algND}) {
        const std::string engine = alg == textdiff::algNP ? "NP" : "ND";
        if (!diff.Execute(a, b, alg))
            return engine + " list run refused";
        const std::string fault = enginechecks::AlignmentFault(
            diff, static_cast<int>(a.size()), static_cast<int>(b.size()), 0,
            [&](int i, int j) { return a[static_cast<std::size_t>(i)] == b[static_cast<std::size_t>(j)]; });
        if (!fault.empty())
            return engine + " list mode: " + fault;
    }
    for (const auto alg : {textdiff::algNP, textdiff::algND}) {
        const std::string engine = alg == textdiff::algNP ? "NP" : "ND";
        if (!diff.Execute(s1, s2, alg, ignoreCase))
            return engine + " character run refused";
        const std::string fault = enginechecks::AlignmentFault(
            diff, static_cast<int>(s1.size()), static_cast<int>(s2.size()), 1, [&](int i, int j) {
                const char16_t c1 = s1[static_cast<std::size_t>(i - 1)];
                const char16_t c2 = s2[static_cast<std::size_t>(j - 1)];
                return c1 == c2 || (ignoreCase && u_tolower(c1) == u_tolower(c2));
            });
        if (!fault.empty())
            return engine + " character mode: " + fault;
    }

    // hashes and classes agree with each other
    textdiff::TLineClasses classes(ignoreCase, ignoreWhitespace);
    const auto c1 = classes.Add(s1), c2 = classes.Add(s2);
    std::u16string n1, n2;
    const bool sameText = textdiff::NormalizeLine(s1, ignoreCase, ignoreWhitespace, n1) ==
                          textdiff::NormalizeLine(s2, ignoreCase, ignoreWhitespace, n2);
    if ((c1 == c2) != sameText)
        return "line classes do not follow the normalized text";
    if (sameText &&
        textdiff::LineHash(s1, ignoreCase, ignoreWhitespace) != textdiff::LineHash(s2, ignoreCase, ignoreWhitespace))
        return "equal texts hash differently";
    return {};
}

// A fingerprint of every record and counter that both engines give in both modes: a change
// to any alignment shows as a new value.
inline std::uint64_t RecordsDigest(const std::uint8_t* data, std::size_t size)
{
    const Inputs in = Decode(data, size);
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    auto mix = [&h](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    auto take = [&mix](const textdiff::TDiff& diff) {
        for (const textdiff::TCompareRec& r : diff.CompareList()) {
            mix(r.Kind);
            mix(static_cast<std::uint32_t>(r.oldIndex1));
            mix(static_cast<std::uint32_t>(r.oldIndex2));
            mix(r.int1);
            mix(r.int2);
            mix(r.chr1);
            mix(r.chr2);
        }
        const textdiff::TDiffStats s = diff.DiffStats();
        mix(static_cast<std::uint32_t>(s.matches));
        mix(static_cast<std::uint32_t>(s.adds));
        mix(static_cast<std::uint32_t>(s.deletes));
        mix(static_cast<std::uint32_t>(s.modifies));
    };
    textdiff::TDiff diff;
    for (const auto alg : {textdiff::algNP, textdiff::algND}) {
        diff.Execute(in.a, in.b, alg);
        take(diff);
        diff.Execute(in.s1, in.s2, alg, in.ignoreCase);
        take(diff);
    }
    return h;
}

} // namespace fuzzchecks
