// Reading text files: byte-order marks, UTF-8 validity, the fallback code page, line ends.

#include "core/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace core;

namespace {

class TempDir {
public:
    TempDir()
    {
        path_ = std::filesystem::temp_directory_path() /
                ("velquist-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const auto p = (path_ / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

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
        {"le.dat", std::string("\xFF\xFE" "a\0\r\0\n\0\xE9\0", 10), TextEncoding::Utf16LE, {u"a", u"é"}},
        {"be.txt", std::string("\xFE\xFF\0a\0\n\0\xE9", 8), TextEncoding::Utf16BE, {u"a", u"é"}},
        {"nul.txt", std::string("a\0b\nc", 5), TextEncoding::Utf8, {std::u16string(u"a\0b", 3), u"c"}},
        {"overlong.txt", "\xC0\xAF", TextEncoding::Ansi, {u"\u00C0\u00AF"}},
        {"surrogate.txt", "\xED\xA0\x80", TextEncoding::Ansi, {u"\u00ED\u00A0\u20AC"}},
        {"cut.txt", "ab\xE2\x82", TextEncoding::Ansi, {u"ab\u00E2\u201A"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = ReadTextFileAuto(dir.Write(c.name, c.bytes));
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
    const auto result = ReadTextFileAuto(dir.Write("big.txt", bytes));
    ASSERT_EQ(result.encoding, TextEncoding::Utf8);
    ASSERT_EQ(result.text.size(), (1u << 20));
    EXPECT_EQ(result.text.back(), u'\u20AC');
}

TEST(TextFile, ErrorsNameTheFile)
{
    TempDir dir;
    const auto missing = dir.Path("missing.txt");
    try {
        ReadTextFileAuto(missing);
        FAIL() << "no error";
    } catch (const TextFileError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
    }
    EXPECT_THROW(ReadTextFileAuto(dir.Path("")), TextFileError); // the folder itself
    // a UTF-8 mark followed by invalid bytes is an encoding error, not a second attempt
    const auto bad = dir.Write("bad.txt", "\xEF\xBB\xBF" "ok\xFF");
    EXPECT_THROW(ReadTextFileAuto(bad), TextFileError);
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
    EXPECT_EQ(ReadTextFile(dir.Write("bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9"), TextEncoding::Ansi, "CP1252").text,
              u"café");
    const auto plain = ReadTextFile(dir.Write("plain.txt", "caf\xC3\xA9"), TextEncoding::Ansi, "CP1252");
    EXPECT_EQ(plain.encoding, TextEncoding::Ansi);
    EXPECT_EQ(plain.text, u"cafÃ©");
    // asked for UTF-8 only: invalid bytes are an error, a UTF-16 mark still decides
    EXPECT_THROW(ReadTextFile(dir.Write("latin.txt", "caf\xE9"), TextEncoding::Utf8, "CP1252"), TextFileError);
    EXPECT_EQ(ReadTextFile(dir.Write("le.txt", std::string("\xFF\xFEh\0", 4)), TextEncoding::Utf8, "CP1252").text, u"h");
}
