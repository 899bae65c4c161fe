#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

struct TextFormat;

// What a text file's bytes say beside its lines: its encoding, byte-order mark, line-end style
// and whether its last line ends with a line end.
struct FileFacts {
    std::string encoding; // "UTF-8", "UTF-16 LE", "UTF-16 BE" or "ANSI"
    bool bom = false;     // starts with a byte-order mark
    std::string lineEnds; // "LF", "CR LF", "CR", "mixed", or "none" (a single line)
    bool finalLineEnd = false;
    bool operator==(const FileFacts&) const = default;
};

// The facts of a file's bytes. Of a file larger than the part given (whole: false), the line
// ends are those of that part, the final line end taken from lastBytes.
FileFacts DescribeBytes(std::string_view bytes, bool whole = true, std::string_view lastBytes = {});
// The facts of a file (its first 64 MiB and its last bytes); nothing when it cannot be read.
bool DescribeFile(const std::string& fileName, FileFacts& facts);

// The facts of a file as its reader found them when it was loaded (no second read).
FileFacts FactsOfFormat(const TextFormat& format);

// Where two files' facts differ, each side's value of each fact that differs, for the result
// window: e.g. {"UTF-8 with BOM, CR LF", "UTF-8, LF, no final line end"}. Empty when alike.
std::vector<std::string> FactsThatDiffer(const FileFacts& a, const FileFacts& b);

} // namespace core
