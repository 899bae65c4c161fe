#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where Unicode's text boundaries cut a text, and its case folding, as Qt finds them. velquist-diff
// loads Qt for them only when a text needs them (see QtModule.h).

namespace platform {

// The ends of a text's user-perceived characters (extended grapheme clusters), in code units:
// ascending, the last one text.size(); none for an empty text.
std::vector<std::size_t> GraphemeEnds(std::u16string_view text);

// The same for Unicode's default word boundaries (words, runs of blanks, each punctuation mark).
std::vector<std::size_t> WordEnds(std::u16string_view text);

// The full case folding of a text.
std::u16string CaseFolded(std::u16string_view text);

} // namespace platform
