#include "core/compare/LineFilters.h"

#include <re2/re2.h>
#include <re2/set.h>

namespace core {

namespace {

// characters (code points) of UTF-8 text before byte offset
std::size_t charactersBefore(std::string_view text, std::size_t offset)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return n;
}

// where a ')' closes no group, in bytes (the pattern's length when none is found)
std::size_t unmatchedParen(std::string_view p)
{
    int depth = 0;
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\') {
            ++i;
        } else if (inClass) {
            inClass = c != ']';
        } else if (c == '[') {
            inClass = true;
            if (i + 1 < p.size() && p[i + 1] == ']')
                ++i; // a ] first in a class is a member
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth < 0) {
            return i;
        }
    }
    return p.size();
}

RE2::Options patternOptions()
{
    RE2::Options options; // UTF-8, longest-match off: the leftmost match as Perl finds it
    options.set_log_errors(false);
    return options;
}

FilterError errorOf(std::string_view pattern, const RE2& re)
{
    const std::string arg = re.error_arg();
    std::size_t at = 0;
    switch (re.error_code()) {
    case RE2::ErrorMissingParen:
    case RE2::ErrorTrailingBackslash:
        at = pattern.size(); // what is missing is missing at the end
        break;
    case RE2::ErrorUnexpectedParen:
        at = unmatchedParen(pattern);
        break;
    default:
        if (const std::size_t found = pattern.find(arg); !arg.empty() && found != std::string_view::npos)
            at = found;
        break;
    }
    std::string reason = re.error();
    // RE2 says "missing ): (ab"; the pattern is named once, by the error itself
    if (const std::size_t colon = reason.find(": "); colon != std::string::npos && reason.substr(colon + 2) == arg)
        reason.resize(colon);
    return FilterError(std::string(pattern), charactersBefore(pattern, at), reason);
}

} // namespace

FilterError::FilterError(std::string pattern, std::size_t position, std::string reason, bool inReplacement)
    : std::runtime_error(std::string(inReplacement ? "invalid replacement '" : "invalid regular expression '") +
                         pattern + "' at character " + std::to_string(position + 1) + ": " + reason),
      FPattern(std::move(pattern)), FPosition(position), FReason(std::move(reason)), FInReplacement(inReplacement)
{
}

struct CompiledFilters::Pattern {
    explicit Pattern(std::string_view pattern) : re(pattern, patternOptions()) {}
    RE2 re;
    std::string replacement;
};

struct CompiledFilters::AnyOf {
    AnyOf() : set(patternOptions(), RE2::UNANCHORED) {}
    RE2::Set set;
    bool ok = true;
};

std::optional<FilterError> CheckPattern(std::string_view pattern)
{
    const RE2 re(pattern, patternOptions());
    if (re.ok())
        return std::nullopt;
    return errorOf(pattern, re);
}

std::optional<FilterError> CheckSubstitution(std::string_view pattern, std::string_view replacement)
{
    const RE2 re(pattern, patternOptions());
    if (!re.ok())
        return errorOf(pattern, re);
    std::string why;
    if (!re.CheckRewriteString(std::string(replacement), &why)) {
        // the first backslash that names no group, or is the last character
        std::size_t at = replacement.size();
        for (std::size_t i = 0; i < replacement.size(); ++i) {
            if (replacement[i] != '\\')
                continue;
            if (i + 1 == replacement.size()) {
                at = i;
                break;
            }
            const char c = replacement[i + 1];
            if (c == '\\') {
                ++i;
                continue;
            }
            if (c < '0' || c > '9' || c - '0' > re.NumberOfCapturingGroups()) {
                at = i;
                break;
            }
            ++i;
        }
        return FilterError(std::string(replacement), charactersBefore(replacement, at), why, true);
    }
    return std::nullopt;
}

CompiledFilters::CompiledFilters(const CompareOptions& options)
{
    FFilters.lineFilters = options.lineFilters;
    FFilters.substitutions = options.substitutions;
    for (const LineFilter& f : options.lineFilters) {
        if (!f.enabled)
            continue;
        if (auto error = CheckPattern(f.pattern))
            throw *error;
        FLineFilters.push_back(std::make_unique<Pattern>(f.pattern));
    }
    for (const SubstitutionFilter& f : options.substitutions) {
        if (!f.enabled)
            continue;
        if (auto error = CheckSubstitution(f.pattern, f.replacement))
            throw *error;
        auto p = std::make_unique<Pattern>(f.pattern);
        p->replacement = f.replacement;
        FSubstitutions.push_back(std::move(p));
    }
    if (FSubstitutions.size() > 1) {
        FAnySubstitution = std::make_unique<AnyOf>();
        for (const SubstitutionFilter& f : options.substitutions)
            if (f.enabled)
                FAnySubstitution->ok &= FAnySubstitution->set.Add(f.pattern, nullptr) >= 0;
        FAnySubstitution->ok = FAnySubstitution->ok && FAnySubstitution->set.Compile();
    }
}

CompiledFilters::~CompiledFilters() = default;

std::unique_ptr<CompiledFilters> CompiledFilters::Copy() const
{
    return std::make_unique<CompiledFilters>(FFilters);
}

bool CompiledFilters::Matches(std::string_view utf8Line) const
{
    for (const auto& p : FLineFilters)
        if (RE2::PartialMatch(utf8Line, p->re))
            return true;
    return false;
}

bool CompiledFilters::Substitute(std::string& utf8Line) const
{
    bool changed = false;
    for (const auto& p : FSubstitutions)
        changed |= RE2::GlobalReplace(&utf8Line, p->re, p->replacement) > 0;
    return changed;
}

bool CompiledFilters::Substitute(std::string_view utf8Line, std::string& out) const
{
    // a line that no filter matches stays as it is (a later filter could match only what an
    // earlier one made, and an earlier one matches nothing here)
    bool any = false;
    if (FAnySubstitution && FAnySubstitution->ok) {
        any = FAnySubstitution->set.Match(utf8Line, nullptr);
    } else {
        for (const auto& p : FSubstitutions)
            if ((any = RE2::PartialMatch(utf8Line, p->re)))
                break;
    }
    if (!any)
        return false;
    out.assign(utf8Line);
    Substitute(out);
    return true;
}

std::string SubstituteLine(const SubstitutionFilter& filter, std::string_view line)
{
    CompareOptions options;
    options.substitutions.push_back({filter.pattern, filter.replacement, true});
    const CompiledFilters filters(options);
    std::string out(line);
    filters.Substitute(out);
    return out;
}

bool PatternMatches(std::string_view pattern, std::string_view line)
{
    CompareOptions options;
    options.lineFilters.push_back({std::string(pattern), true});
    const CompiledFilters filters(options);
    return filters.Matches(line);
}

} // namespace core
