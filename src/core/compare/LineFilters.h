#pragma once

#include "core/compare/CompareOptions.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A pattern (or a replacement) that does not compile: which one, where (0-based, in
// characters of the pattern) and why. what() says all three: "invalid regular expression
// '(ab' at character 4: missing )".
class FilterError : public std::runtime_error {
public:
    FilterError(std::string pattern, std::size_t position, std::string reason, bool inReplacement = false);
    const std::string& Pattern() const { return FPattern; }
    std::size_t Position() const { return FPosition; }
    const std::string& Reason() const { return FReason; }
    bool InReplacement() const { return FInReplacement; }

private:
    std::string FPattern;
    std::size_t FPosition;
    std::string FReason;
    bool FInReplacement;
};

// Nothing when the pattern compiles, else why not.
std::optional<FilterError> CheckPattern(std::string_view pattern);
// The same for a substitution: its pattern, then its replacement (a group it names must exist).
std::optional<FilterError> CheckSubstitution(std::string_view pattern, std::string_view replacement);

// The enabled filters of the options, compiled (RE2: matching takes time linear in the line,
// whatever the pattern). Safe to use from several threads at once, but each matcher keeps its
// state behind a lock: a thread that matches many lines takes a Copy of its own.
class CompiledFilters {
public:
    // Throws FilterError for the first filter that does not compile.
    explicit CompiledFilters(const CompareOptions& options);
    ~CompiledFilters();
    CompiledFilters(const CompiledFilters&) = delete;
    CompiledFilters& operator=(const CompiledFilters&) = delete;

    // The same filters compiled again, for another thread.
    std::unique_ptr<CompiledFilters> Copy() const;

    bool HasLineFilters() const { return !FLineFilters.empty(); }
    bool HasSubstitutions() const { return !FSubstitutions.empty(); }
    // Whether one of the line filters matches somewhere in the line (UTF-8).
    bool Matches(std::string_view utf8Line) const;
    // Applies every substitution filter in order, each to all of its matches; whether the
    // line changed.
    bool Substitute(std::string& utf8Line) const;
    // The same into out, which is set only when some filter matches the line (one pass over the
    // line for all filters finds out); false, and out as it was, when none does.
    bool Substitute(std::string_view utf8Line, std::string& out) const;

private:
    struct Pattern;
    CompareOptions FFilters; // the filters alone, for Copy
    std::vector<std::unique_ptr<Pattern>> FLineFilters;
    std::vector<std::unique_ptr<Pattern>> FSubstitutions;
    struct AnyOf;
    std::unique_ptr<AnyOf> FAnySubstitution; // all substitution patterns in one pass
};

// Applies the substitution filters to one line, for the filter dialog's test (UTF-8).
// Throws FilterError.
std::string SubstituteLine(const SubstitutionFilter& filter, std::string_view line);
// Whether the pattern matches somewhere in the line. Throws FilterError.
bool PatternMatches(std::string_view pattern, std::string_view line);

} // namespace core
