// Reading text files: byte-order marks, UTF-8 validity, the fallback code page, line ends;
// pipes, what is not a regular file, size limits.

#include "core/files/TextFile.h"
#include "support/Scoped.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace core;

namespace {

using testsupport::TempDir;

std::vector<std::u16string> Lines(const std::u16string& text)
{
    std::vector<std::u16string> out;
    for (auto v : SplitLines(text))
        out.emplace_back(v);
    return out;
}

} // namespace

TEST(TextFile, EncodingsAndLineEnds)
{
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {"empty.txt", "", TextEncoding::Utf8, {}},
        {"crlf.txt", "a\r\nb\r\n", TextEncoding::Utf8, {u"a", u"b"}},
        {"nofinal.txt", "a\r\nb", TextEncoding::Utf8, {u"a", u"b"}},
        {"lonecr.txt", "a\rb\r", TextEncoding::Utf8, {u"a", u"b"}},
        {"lonelf.txt", "a\nb\n", TextEncoding::Utf8, {u"a", u"b"}},
        {"mixed.txt", "a\n\r\nb\r\rc", TextEncoding::Utf8, {u"a", u"", u"b", u"", u"c"}},
        {"utf8.txt", "caf\xC3\xA9 \xF0\x9F\x98\x80", TextEncoding::Utf8, {u"café \U0001F600"}},
        {"bom.txt", "\xEF\xBB\xBFx\r\n", TextEncoding::Utf8, {u"x"}},
        {"cp1252.txt", "caf\xE9 \x80 na\xEFve", TextEncoding::Ansi, {u"café € naïve"}},
        {"le.dat",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0\xE9\0",
                     10),
         TextEncoding::Utf16LE,
         {u"a", u"é"}},
        {"be.txt", std::string("\xFE\xFF\0a\0\n\0\xE9", 8), TextEncoding::Utf16BE, {u"a", u"é"}},
        {"nul.txt", std::string("a\0b\nc", 5), TextEncoding::Utf8, {std::u16string(u"a\0b", 3), u"c"}},
        {"overlong.txt", "\xC0\xAF", TextEncoding::Ansi, {u"\u00C0\u00AF"}},
        {"surrogate.txt", "\xED\xA0\x80", TextEncoding::Ansi, {u"\u00ED\u00A0\u20AC"}},
        {"cut.txt", "ab\xE2\x82", TextEncoding::Ansi, {u"ab\u00E2\u201A"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = ReadDecodedFile(dir.Write(c.name, c.bytes));
        EXPECT_EQ(result.encoding, c.encoding);
        EXPECT_EQ(Lines(result.text), c.lines);
    }
}

TEST(TextFile, MultiByteCharactersAcrossReadChunks)
{
    // a 3-byte character straddling the 1 MiB read boundary is decoded whole
    TempDir dir;
    std::string bytes((1 << 20) - 1, 'x');
    bytes += "\xE2\x82\xAC";
    const auto result = ReadDecodedFile(dir.Write("big.txt", bytes));
    ASSERT_EQ(result.encoding, TextEncoding::Utf8);
    ASSERT_EQ(result.text.size(), (1u << 20));
    EXPECT_EQ(result.text.back(), u'\u20AC');
}

TEST(TextFile, ErrorsNameTheFile)
{
    TempDir dir;
    const auto missing = dir.Path("missing.txt");
    try {
        ReadDecodedFile(missing);
        FAIL() << "no error";
    } catch (const TextFileError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
    }
    EXPECT_THROW(ReadDecodedFile(dir.Path("")), TextFileError); // the folder itself
    // a UTF-8 mark followed by invalid bytes is an encoding error, not a second attempt
    const auto bad = dir.Write("bad.txt", "\xEF\xBB\xBF"
                                          "ok\xFF");
    EXPECT_THROW(ReadDecodedFile(bad), TextFileError);
}

TEST(TextFile, Utf8RoundTrip)
{
    const std::u16string text = u"a\u00E9\u20AC\U0001F600\r\n0123456789abcdefg\u00FCnf\u00E9 plain ASCII tail";
    std::string bytes;
    EncodeUtf8(text, bytes);
    std::u16string back;
    ASSERT_TRUE(DecodeUtf8(bytes, back));
    EXPECT_EQ(back, text);
    EXPECT_FALSE(DecodeUtf8("\xF4\x90\x80\x80", back)); // above U+10FFFF
}

TEST(TextFile, MarkOrCodePageOnly)
{
    // without trying UTF-8: a mark decides, anything else is the code page
    TempDir dir;
    EXPECT_EQ(ReadTextFile(dir.Write("bomonly.txt", "\xEF\xBB\xBF"), TextEncoding::Ansi, "CP1252").text, u"");
    EXPECT_EQ(ReadTextFile(dir.Write("bom.txt", "\xEF\xBB\xBF"
                                                "caf\xC3\xA9"),
                           TextEncoding::Ansi, "CP1252")
                  .text,
              u"café");
    const auto plain = ReadTextFile(dir.Write("plain.txt", "caf\xC3\xA9"), TextEncoding::Ansi, "CP1252");
    EXPECT_EQ(plain.encoding, TextEncoding::Ansi);
    EXPECT_EQ(plain.text, u"cafÃ©");
    // asked for UTF-8 only: invalid bytes are an error, a UTF-16 mark still decides
    EXPECT_THROW(ReadTextFile(dir.Write("latin.txt", "caf\xE9"), TextEncoding::Utf8, "CP1252"), TextFileError);
    EXPECT_EQ(ReadTextFile(dir.Write("le.txt", std::string("\xFF\xFEh\0", 4)), TextEncoding::Utf8, "CP1252").text,
              u"h");
}

namespace {

// Reads bytes handed over through a pipe, as a process substitution <(...) hands them over.
DecodedText ThroughPipe(const std::string& bytes, Utf8Attempt attempt = Utf8Attempt::ThenCodePage,
                        std::uint64_t maxBytes = MaxTextFileBytes)
{
    std::signal(SIGPIPE, SIG_IGN); // a reader that gives up must not end the test
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    InputRules rules;
    rules.allowStreams = true;
    rules.maxBytes = maxBytes;
    auto finish = [&] {
        ::close(fds[0]);
        writer.join();
    };
    try {
        DecodedText result = ReadDecodedFile("/dev/fd/" + std::to_string(fds[0]), "CP1252", attempt, rules);
        finish();
        return result;
    } catch (...) {
        finish();
        throw;
    }
}

// Expects a TextFileError whose message names the file and says why.
template <class Read> void ExpectError(const std::string& name, const std::string& why, Read read)
{
    try {
        read();
        ADD_FAILURE() << "no error for " << name;
    } catch (const TextFileError& e) {
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
    }
}

} // namespace

TEST(TextFile, APipeIsReadOnceAndWhole)
{
    // valid UTF-8 beyond the first 1 MiB chunk, a character across its end, then a Latin-1
    // byte: everything goes to the code page, nothing read twice or lost
    std::string longUtf8;
    while (longUtf8.size() < (1u << 20) - 1)
        longUtf8 += "x";
    longUtf8 += "\xE2\x82\xAC line \xC3\xA9\n";
    struct Case {
        const char* name;
        std::string bytes;
        Utf8Attempt attempt;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"latin-1", "caf\xE9\nna\xEFve\n", Utf8Attempt::ThenCodePage, TextEncoding::Ansi},
        {"long then latin-1", longUtf8 + longUtf8 + "caf\xE9\n", Utf8Attempt::ThenCodePage, TextEncoding::Ansi},
        {"long utf-8", longUtf8 + longUtf8, Utf8Attempt::ThenCodePage, TextEncoding::Utf8},
        {"utf-16",
         std::string("\xFF\xFE"
                     "a\0\n\0\xE9\0",
                     8),
         Utf8Attempt::ThenCodePage, TextEncoding::Utf16LE},
        {"code page only", "caf\xC3\xA9", Utf8Attempt::Never, TextEncoding::Ansi},
        {"empty", "", Utf8Attempt::ThenCodePage, TextEncoding::Utf8},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText piped = ThroughPipe(c.bytes, c.attempt);
        const DecodedText fromFile = ReadDecodedFile(dir.Write("file.txt", c.bytes), "CP1252", c.attempt);
        EXPECT_EQ(piped.encoding, c.encoding);
        EXPECT_EQ(fromFile.encoding, c.encoding);
        EXPECT_TRUE(piped.text == fromFile.text) << piped.text.size() << " vs " << fromFile.text.size();
        if (c.encoding == TextEncoding::Ansi) { // one character a byte in Windows-1252
            EXPECT_EQ(piped.text.size(), c.bytes.size());
        }
    }
}

TEST(TextFile, OnlyARegularFileWhereOneIsNeeded)
{
    TempDir dir;
    const std::string fifo = dir.Path("settings.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zeroLink = dir.Path("zero.txt");
    std::filesystem::create_symlink("/dev/zero", zeroLink);
    // refused at once: no wait for a writer, no endless reading
    for (const std::string& name : {fifo, std::string("/dev/zero"), zeroLink})
        ExpectError(name, "not a regular file", [&] { ReadDecodedFile(name); });
    ExpectError("-", "No such file", [] { ReadDecodedFile("-"); }); // just a name here

    // a link is followed unless the rules say otherwise
    const std::string target = dir.Write("target.txt", "text");
    const std::string link = dir.Path("link.txt");
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(ReadFileBytes(link), "text");
    InputRules noLinks;
    noLinks.followLinks = false;
    EXPECT_EQ(ReadFileBytes(target, noLinks), "text");
    EXPECT_THROW(ReadFileBytes(link, noLinks), TextFileError);

    // where streams are welcome, a device reads like a pipe
    InputRules streams;
    streams.allowStreams = true;
    EXPECT_EQ(ReadDecodedFile("/dev/null", "CP1252", Utf8Attempt::ThenCodePage, streams).text, u"");
}

TEST(TextFile, TheSizeIsBoundedAndCheckedBeforeReading)
{
    TempDir dir;
    // a sparse file just over the limit: refused before a byte is read
    const std::string huge = dir.Path("huge.txt");
    std::ofstream(huge).close();
    std::filesystem::resize_file(huge, MaxTextFileBytes + 1);
    ExpectError(huge, "too large", [&] { ReadDecodedFile(huge); });
    ExpectError(huge, "too large", [&] { ReadFileBytes(huge); });

    InputRules small;
    small.maxBytes = 10;
    EXPECT_EQ(ReadFileBytes(dir.Write("ten.txt", "0123456789"), small), "0123456789");
    const std::string eleven = dir.Write("eleven.txt", "0123456789a");
    ExpectError(eleven, "too large", [&] { ReadFileBytes(eleven, small); });

    // streams are read up to the limit and no further
    InputRules streams;
    streams.allowStreams = true;
    streams.maxBytes = 1 << 20;
    { // an endless pipe
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::thread writer([&] {
            const std::string zeros(65536, '\0');
            std::signal(SIGPIPE, SIG_IGN);
            while (::write(fds[1], zeros.data(), zeros.size()) > 0) {
            }
        });
        const std::string name = "/dev/fd/" + std::to_string(fds[0]);
        ExpectError(name, "too large", [&] { ReadDecodedFile(name, "CP1252", Utf8Attempt::ThenCodePage, streams); });
        ::close(fds[0]); // the writer ends
        writer.join();
        ::close(fds[1]);
    }
    // a device is no stream of text: refused without a byte read
    ExpectError("/dev/zero", "a device",
                [&] { ReadDecodedFile("/dev/zero", "CP1252", Utf8Attempt::ThenCodePage, streams); });
    EXPECT_EQ(ThroughPipe(std::string(100, 'a'), Utf8Attempt::ThenCodePage, 100).text.size(), 100u);
    EXPECT_THROW(ThroughPipe(std::string(101, 'a'), Utf8Attempt::ThenCodePage, 100), TextFileError);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(TextFile, RunningOutOfMemoryNamesTheFile)
{
    TempDir dir;
    const std::string big = dir.Path("big.txt");
    std::ofstream(big).close();
    std::filesystem::resize_file(big, std::uint64_t(1536) << 20); // sparse: nothing on the disk
    const auto oneGiB = [] {
        rlimit room{};
        room.rlim_cur = room.rlim_max = rlim_t(1) << 30;
        ::setrlimit(RLIMIT_AS, &room);
    };
    EXPECT_EXIT(
        {
            oneGiB();
            try {
                ReadDecodedFile(big);
            } catch (const TextFileError& e) {
                std::fprintf(stderr, "%s\n", e.what());
                std::_Exit(std::string(e.what()).find(big) == std::string::npos ? 2 : 0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "not enough memory");
}
#endif

TEST(TextFile, AStreamIsNotReadPastTheLimit)
{
    // a whole chunk used to be read before the limit was looked at: an endless input went on
    // being read (and kept) well past it
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string bytes(5000, 'x');
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);
    InputRules rules;
    rules.allowStreams = true;
    rules.maxBytes = 1000;
    const std::string name = "/proc/self/fd/" + std::to_string(fds[0]);
    for (const bool decoded : {false, true}) {
        SCOPED_TRACE(decoded);
        try {
            if (decoded)
                ReadDecodedFile(name, "CP1252", Utf8Attempt::ThenCodePage, rules);
            else
                ReadFileBytes(name, rules);
            ADD_FAILURE() << "no error";
        } catch (const TextFileError& e) {
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
        }
    }
    char rest[8192];
    EXPECT_EQ(::read(fds[0], rest, sizeof rest), 5000 - 2 * 1001); // a byte past the limit, twice
    ::close(fds[0]);
}

TEST(TextFile, OneRuleDecidesTheEncoding)
{
    using namespace std::string_literals;
    using enum TextEncoding;
    struct Case {
        const char* what;
        std::string bytes;
        DecodeRules rules;
        std::optional<FileEncoding> expected; // nothing: the encoding error
    };
    const DecodeRules utf8Else{"CP1252", Utf8Attempt::ThenCodePage, false};
    const DecodeRules utf8Only{"CP1252", Utf8Attempt::Only, false};
    const DecodeRules codePage{"CP1252", Utf8Attempt::Never, false};
    const DecodeRules asBytes{"CP1252", Utf8Attempt::ThenCodePage, true};
    const std::string mark = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"empty", "", utf8Else, FileEncoding{Utf8, 0}},
        {"empty, code page", "", codePage, FileEncoding{Ansi, 0}},
        {"valid UTF-8", "caf\xC3\xA9", utf8Else, FileEncoding{Utf8, 0}},
        {"valid UTF-8, code page asked", "caf\xC3\xA9", codePage, FileEncoding{Ansi, 0}},
        {"Latin-1", "caf\xE9", utf8Else, FileEncoding{Ansi, 0}},
        {"Latin-1, UTF-8 only", "caf\xE9", utf8Only, std::nullopt},
        {"UTF-8 mark", mark + "caf\xC3\xA9", codePage, FileEncoding{Utf8, 3}},
        {"UTF-8 mark alone", mark, utf8Only, FileEncoding{Utf8, 3}},
        {"UTF-8 mark, invalid after it", mark + "caf\xE9", utf8Else, std::nullopt},
        {"UTF-8 mark, invalid after it, code page asked", mark + "caf\xE9", codePage, std::nullopt},
        {"UTF-8 mark, invalid after it, compared as bytes", mark + "caf\xE9", asBytes, FileEncoding{Ansi, 3}},
        {"UTF-16 LE mark",
         "\xFF\xFE"
         "a\0"s,
         utf8Only, FileEncoding{Utf16LE, 2}},
        {"UTF-16 BE mark", "\xFE\xFF\0a"s, codePage, FileEncoding{Utf16BE, 2}},
        {"UTF-16 LE mark, odd length",
         "\xFF\xFE"
         "a"s,
         utf8Else, FileEncoding{Utf16LE, 2}},
        {"a mark cut short", "\xEF\xBB", utf8Else, FileEncoding{Ansi, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.expected) {
            ExpectError("name.txt", "No mapping", [&] { DecideEncoding(c.bytes, c.rules, "name.txt"); });
            continue;
        }
        const FileEncoding got = DecideEncoding(c.bytes, c.rules, "name.txt");
        EXPECT_EQ(got.encoding, c.expected->encoding);
        EXPECT_EQ(got.markLength, c.expected->markLength);
        EXPECT_EQ(FindByteOrderMark(c.bytes).has_value(), c.expected->markLength > 0);
    }
    // and decoded as decided: the mark is no part of the text, every code-page byte decodes
    EXPECT_EQ(DecodeText(mark + "caf\xE9", {Ansi, 3}, "CP1252", "n"), u"café");
    EXPECT_EQ(DecodeText("\xFE\xFF\0h\0\xE9"s, {Utf16BE, 2}, "CP1252", "n"), u"hé");
    EXPECT_EQ(DecodeText(mark + "x", {Utf8, 3}, "CP1252", "n"), u"x");
    ExpectError("n", "not available", [] { DecodeText("x", {Ansi, 0}, "NO-SUCH-CODE-PAGE", "n"); });
}
