// Texts kept as UTF-8 bytes: which files are read that way, their lines, and their comparison,
// which must give exactly what the same texts give in UTF-16.

#include "core/compare/TextComparison.h"
#include "core/files/Readers.h"
#include "support/Scoped.h"
#include "textdiff/LineClasses.h"

#include <cstdio>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <random>

using namespace core;
using namespace textdiff;

namespace {

using testsupport::TempDir;

// what a comparison gives, every field of every record
std::string Outcome(const TextComparison& c)
{
    std::string out;
    for (const TCompareRec& r : c.Records())
        out += std::to_string(r.Kind) + ' ' + std::to_string(r.oldIndex1) + ' ' + std::to_string(r.oldIndex2) + ' ' +
               std::to_string(r.int1) + ' ' + std::to_string(r.int2) + '\n';
    const TDiffStats s = c.Stats();
    return out + std::to_string(s.matches) + '/' + std::to_string(s.modifies) + '/' + std::to_string(s.adds) + '/' +
           std::to_string(s.deletes);
}

// the lines of a text, as UTF-16
std::vector<std::u16string> LinesOf(const LinedText& text)
{
    std::vector<std::u16string> lines;
    for (std::size_t i = 0; i < text.Count(); ++i)
        lines.push_back(text.LineText(i));
    return lines;
}

// the file as velquist-diff reads it: valid UTF-8 kept as its bytes, anything else decoded
LinedText Read(const std::string& path)
{
    return ReadReportFile(path, true, "CP1252");
}

} // namespace

TEST(Utf8Lines, WhichFilesAreKeptAsBytesAndTheirLines)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool kept; // valid UTF-8, or a UTF-8 mark before it
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "abc\ndef\n", true},
        {"no final line end", "abc\ndef", true},
        {"crlf", "a\r\nb\r\n", true},
        {"lone cr", "a\rb\r", true},
        {"mixed ends", "a\n\r\nb\r\rc\n\n", true},
        {"only line ends", "\n\r\n\r", true},
        {"nul", std::string("a\0b\nc", 5), true},
        {"two, three and four bytes", "caf\xC3\xA9\n\xE2\x82\xAC\r\n\xF0\x9F\x98\x80", true},
        {"utf-8 mark", "\xEF\xBB\xBFx\r\ny", true},
        {"utf-8 mark alone", "\xEF\xBB\xBF", true},
        {"mark-like start", "\xEF\xBB", false},
        {"overlong", "a\n\xC0\xAF\n", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut at the end", "ab\xE2\x82", false},
        {"stray continuation byte", "a\x80", false},
        {"windows-1252", "caf\xE9 \x80", false},
        {"utf-16 le",
         std::string("\xFF\xFE"
                     "a\0\n\0",
                     6),
         false},
        {"utf-16 be", std::string("\xFE\xFF\0a\0\n", 6), false},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("case" + std::to_string(n++), c.bytes);
        ASSERT_EQ(Read(path).IsUtf8(), c.kept);
        EXPECT_FALSE(ReadReportFile(path, false, "CP1252").IsUtf8()); // decoded when asked
        // the lines are those of the decoded text, whichever way it was read
        const LinedText decoded(ReadDecodedFile(path).text);
        const LinedText lines = Read(path);
        EXPECT_EQ(lines.IsUtf8(), c.kept);
        EXPECT_EQ(LinesOf(lines), LinesOf(decoded));
        // and decoded whole, the same text as the decoder's
        LinedText converted = Read(path);
        converted.ToUtf16();
        EXPECT_FALSE(converted.IsUtf8());
        EXPECT_EQ(converted.Text(), decoded.Text());
        EXPECT_EQ(LinesOf(converted), LinesOf(decoded));
    }
}

TEST(Utf8Lines, CharactersOfEveryLengthAcrossTheDecodersPieces)
{
    // characters of one to four bytes at every place around the decoder's pieces (16 KiB) and
    // read chunks (1 MiB), against the UTF-16 they stand for
    const std::pair<const char*, std::u16string> chars[] = {{"a", u"a"},
                                                            {"\n", u"\n"},
                                                            {"\xC3\xA9", u"\u00E9"},
                                                            {"\xE2\x82\xAC", u"\u20AC"},
                                                            {"\xF0\x9F\x98\x80", u"\U0001F600"}};
    std::mt19937 rng(3);
    std::string bytes;
    std::u16string expected;
    while (bytes.size() < (1u << 20) + 70000) {
        const auto& [utf8, utf16] = chars[rng() % 5];
        bytes += utf8;
        expected += utf16;
    }
    TempDir dir;
    const std::string path = dir.Write("long", bytes);
    EXPECT_EQ(ReadDecodedFile(path).text, expected);
    std::u16string decoded;
    ASSERT_TRUE(DecodeUtf8(bytes, decoded));
    EXPECT_EQ(decoded, expected);
    LinedText lines = Read(path);
    ASSERT_TRUE(lines.IsUtf8());
    EXPECT_EQ(LinesOf(lines), LinesOf(LinedText(expected)));
}

TEST(Utf8Lines, ErrorsAreThoseOfTheDecoder)
{
    TempDir dir;
    // a UTF-8 mark before invalid bytes is an encoding error, not the code page
    const std::string marked = dir.Write("marked", "\xEF\xBB\xBF"
                                                   "caf\xE9");
    EXPECT_THROW(ReadDecodedFile(marked), TextFileError);
    EXPECT_THROW(Read(marked), TextFileError);
    for (const bool keep : {true, false})
        try {
            ReadReportFile(marked, keep, "CP1252");
            ADD_FAILURE() << "no error";
        } catch (const TextFileError& e) {
            EXPECT_NE(std::string(e.what()).find(marked + ": No mapping"), std::string::npos) << e.what();
        }
    EXPECT_THROW(Read(dir.Path("missing")), TextFileError);
    EXPECT_THROW(Read(dir.Root().string()), TextFileError); // a folder
    // the result window's reader never waits on a FIFO: refused unopened
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(ReadComparedFile(fifo, "CP1252"), TextFileError);
    // and the size limit holds
    const std::string ten = dir.Write("ten", "0123456789");
    InputRules nine, tenBytes;
    nine.maxBytes = 9;
    tenBytes.maxBytes = 10;
    EXPECT_THROW(ReadFileBlock(ten, nine), TextFileError);
    EXPECT_EQ(ReadFileBlock(ten, tenBytes).View(), "0123456789");
}

TEST(Utf8Lines, ComparedAsBytesTheRecordsOfUtf16)
{
    // pairs of texts: compared as UTF-8 bytes (no options), and with options through UTF-16;
    // every record and its class numbers must be those of the UTF-16 texts
    const std::pair<std::string, std::string> pairs[] = {
        {"a\nb\nc\n", "a\nx\nc\n"},
        {"caf\xC3\xA9\nna\xC3\xAFve\n\xF0\x9F\x98\x80", "CAF\xC3\x89\nna\xC3\xAFve\n\xF0\x9F\x98\x81"},
        {"a b\r\nB\rc", "ab\nb\nc\n\n"},
        {"", "x\n"},
        {"same\nsame\nsame", "same\nsame"},
        {"x\n:`AkTX}8\ny", "x\nbiZ-P&fT\ny"}, // equal CRC-32 in UTF-16, different text
    };
    const CompareOptions optionSets[] = {
        {false, false, algNP}, {false, false, algND}, {true, false, algNP}, {false, true, algND}, {true, true, algNP}};
    TempDir dir;
    for (const auto& [left, right] : pairs) {
        SCOPED_TRACE(left + " | " + right);
        const std::string p1 = dir.Write("left", left), p2 = dir.Write("right", right);
        for (const CompareOptions& options : optionSets) {
            SCOPED_TRACE(std::to_string(options.ignoreCase) + std::to_string(options.ignoreWhitespace) +
                         std::to_string(options.algorithm));
            TextComparison bytes, utf16, mixed;
            bytes.SetText(0, Read(p1));
            bytes.SetText(1, Read(p2));
            utf16.SetText(0, LinedText(ReadDecodedFile(p1).text));
            utf16.SetText(1, LinedText(ReadDecodedFile(p2).text));
            mixed.SetText(0, Read(p1));
            mixed.SetText(1, LinedText(ReadDecodedFile(p2).text));
            for (TextComparison* c : {&bytes, &utf16, &mixed}) {
                c->SetOptions(options);
                ASSERT_TRUE(c->Run());
            }
            EXPECT_EQ(Outcome(bytes), Outcome(utf16));
            EXPECT_EQ(Outcome(mixed), Outcome(utf16));
            for (std::size_t i = 0; i < bytes.Text(1).Count(); ++i)
                EXPECT_EQ(bytes.LineText(1, i), utf16.LineText(1, i));
        }
    }
}

TEST(Utf8Lines, OptionsSwitchedOnAndOffGiveTheRecordsOfUtf16)
{
    // a long pair with many repeated lines, rerun as the options change: the bytes become
    // UTF-16 when an option needs it, and the records stay those of UTF-16 throughout
    std::mt19937 rng(5);
    const char* const words[] = {"alpha", "Alpha", "al pha", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "beta"};
    std::string left, right;
    for (int i = 0; i < 3000; ++i) {
        left += words[rng() % 6];
        left += i % 7 ? "\n" : "\r\n";
        right += words[rng() % 6];
        right += i % 5 ? "\n" : "\r";
    }
    TempDir dir;
    const std::string p1 = dir.Write("left", left), p2 = dir.Write("right", right);
    TextComparison bytes, utf16;
    bytes.SetText(0, Read(p1));
    bytes.SetText(1, Read(p2));
    ASSERT_TRUE(bytes.Text(0).IsUtf8());
    utf16.SetText(0, LinedText(ReadDecodedFile(p1).text));
    utf16.SetText(1, LinedText(ReadDecodedFile(p2).text));
    // numbered again after a new text on one side: the other side's line hashes, taken over by
    // the first numbering, are made again
    ASSERT_TRUE(bytes.Run());
    ASSERT_TRUE(utf16.Run());
    EXPECT_EQ(Outcome(bytes), Outcome(utf16));
    bytes.SetText(0, Read(p2));
    utf16.SetText(0, LinedText(ReadDecodedFile(p2).text));
    ASSERT_TRUE(bytes.Run());
    ASSERT_TRUE(utf16.Run());
    EXPECT_EQ(Outcome(bytes), Outcome(utf16));
    bytes.SetText(0, Read(p1));
    utf16.SetText(0, LinedText(ReadDecodedFile(p1).text));
    for (const CompareOptions& options : {CompareOptions{false, false, algNP}, CompareOptions{true, false, algNP},
                                          CompareOptions{false, false, algNP}}) {
        bytes.SetOptions(options);
        utf16.SetOptions(options);
        ASSERT_TRUE(bytes.Run());
        ASSERT_TRUE(utf16.Run());
        EXPECT_EQ(Outcome(bytes), Outcome(utf16));
    }
}

// A large file is mapped instead of read: the same lines and the same records as read bytes,
// whatever its line ends and mark.
TEST(Utf8Lines, MappedFilesGiveTheLinesOfReadOnes)
{
    TempDir dir;
    std::mt19937 random(7);
    std::string text = "\xEF\xBB\xBF";
    const char* ends[] = {"\n", "\r\n", "\r"};
    while (text.size() < 3 * MapFileFrom)
        text += "line " + std::to_string(random() % 5000) + " caf\xC3\xA9" + ends[random() % 3];
    text += "last";
    const std::string big = dir.Write("big.txt", text);
    InputRules map;
    map.mapLargeFiles = true;
    const SharedFileBytes bytes = ReadSharedFileBytes(big, map);
    EXPECT_TRUE(bytes.mapped);
    EXPECT_FALSE(ReadSharedFileBytes(big).mapped); // only when asked
    EXPECT_EQ(bytes.View(), text);
    EXPECT_FALSE(bytes.Lost());
    // the same text read from a small file's way: split by hand
    const LinedText mapped = Read(big);
    ASSERT_TRUE(mapped.IsUtf8());
    const LinedText decoded(DecodeText(text, {TextEncoding::Utf8, 3}, "CP1252", big));
    EXPECT_EQ(LinesOf(mapped), LinesOf(decoded));
    for (std::size_t i = 0; i < mapped.Count(); ++i)
        ASSERT_EQ(mapped.LineEndOf(i), decoded.LineEndOf(i)) << i;
    const std::optional<LinedText> compared = ReadComparedFile(big, "CP1252");
    ASSERT_TRUE(compared.has_value());
    EXPECT_EQ(LinesOf(*compared), LinesOf(decoded));
    // the window's text is its own: another program's write in place does not show through
    {
        std::FILE* f = std::fopen(big.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const std::string other(text.size(), 'x');
        ASSERT_EQ(std::fwrite(other.data(), 1, other.size(), f), other.size());
        ASSERT_EQ(std::fclose(f), 0);
    }
    EXPECT_EQ(LinesOf(*compared), LinesOf(decoded));
}

// A mapped file that shrinks under its mapping: the lost bytes read as zeros, the program goes
// on, and the reader can tell; a fault elsewhere still ends the program as it would have.
TEST(Utf8Lines, AFileThatShrinksWhileMappedReadsAsZeros)
{
    TempDir dir;
    const std::string name = dir.Write("shrinks.txt", std::string(4 * MapFileFrom, 'a'));
    InputRules map;
    map.mapLargeFiles = true;
    const SharedFileBytes bytes = ReadSharedFileBytes(name, map);
    ASSERT_TRUE(bytes.mapped);
    ASSERT_EQ(::truncate(name.c_str(), 4096), 0);
    EXPECT_EQ(bytes.View()[100], 'a');
    EXPECT_EQ(bytes.View()[bytes.size - 1], '\0'); // no SIGBUS
    EXPECT_EQ(bytes.View()[3 * MapFileFrom], '\0');
    EXPECT_TRUE(bytes.Lost());
    EXPECT_THROW(CheckNotLost(bytes, name), TextFileError);
    // a mapping of someone else's that loses its file still gets the signal
    const std::string other = dir.Write("other.txt", std::string(4 * MapFileFrom, 'b'));
    EXPECT_EXIT(
        {
            const int fd = ::open(other.c_str(), O_RDONLY);
            auto* p =
                static_cast<volatile const char*>(::mmap(nullptr, 4 * MapFileFrom, PROT_READ, MAP_PRIVATE, fd, 0));
            if (::ftruncate(::open(other.c_str(), O_RDWR), 0) != 0)
                std::_Exit(3);
            std::_Exit(p[2 * MapFileFrom] == 'b' ? 4 : 5);
        },
        // the default action, or the handler that was there (a sanitizer's reports and exits)
        [](int status) {
            return WIFSIGNALED(status)
                       ? WTERMSIG(status) == SIGBUS
                       : WEXITSTATUS(status) != 3 && WEXITSTATUS(status) != 4 && WEXITSTATUS(status) != 5;
        },
        "");
}

// A large text is split in pieces on threads: its lines, their ends and hashes are those of
// the text split whole, whatever the line ends at the cuts; a byte that is not UTF-8 in any
// piece makes it no UTF-8 text.
TEST(Utf8Lines, LargeTextsSplitInPiecesGiveTheLinesOfTheWhole)
{
    std::mt19937 random(5);
    const char* ends[] = {"\n", "\r\n", "\r", "\n\n", "\r\r\n"};
    std::string mixed;
    while (mixed.size() < (std::size_t{9} << 20))
        mixed += std::string(random() % 90, 'a' + static_cast<char>(random() % 26)) + "\xC3\xA9" + ends[random() % 5];
    const std::string crOnly = std::string(std::size_t{5} << 20, 'x') + "\r" + std::string(100, 'y') + "\r";
    const std::string noEnd = mixed + "last";
    for (const std::string* text : std::initializer_list<const std::string*>{&mixed, &crOnly, &noEnd}) {
        auto block = std::make_shared<char[]>(text->size());
        std::memcpy(block.get(), text->data(), text->size());
        const std::optional<LinedText> pieces = LinedText::IfUtf8(Utf8Text{block, {block.get(), text->size()}});
        ASSERT_TRUE(pieces.has_value());
        const LinedText whole(DecodeText(*text, {TextEncoding::Utf8, 0}, "CP1252", "text"));
        ASSERT_EQ(pieces->Count(), whole.Count());
        LinedText hashed = *pieces;
        ASSERT_TRUE(hashed.HasLineHashes());
        const std::vector<std::uint32_t> hashes = hashed.TakeLineHashes();
        for (std::size_t i = 0; i < whole.Count(); ++i) {
            ASSERT_EQ(pieces->LineText(i), whole.Line(i)) << i;
            ASSERT_EQ(pieces->LineEndOf(i), whole.LineEndOf(i)) << i;
            ASSERT_EQ(hashes[i], TLineClasses::HashOf(pieces->Utf8Line(i))) << i;
        }
    }
    for (const std::size_t at : {std::size_t{0}, mixed.size() / 2, mixed.size() - 1}) {
        std::string broken = mixed;
        broken[at] = '\xFF';
        auto block = std::make_shared<char[]>(broken.size());
        std::memcpy(block.get(), broken.data(), broken.size());
        EXPECT_FALSE(LinedText::IfUtf8(Utf8Text{block, {block.get(), broken.size()}}).has_value()) << at;
    }
}
