// Saving a loaded text back as its file was written: encoding, byte-order mark, line ends and
// the end of the last line, unchanged and after edits.

#include "core/files/TextFormat.h"
#include "core/editing/TextBuffer.h"
#include "core/files/DocumentImport.h"
#include "platform/CodePage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace core;

namespace {

struct Loaded {
    TextBuffer text;
    TextFormat format;
};

// a file's bytes as a pane loads them
Loaded Load(const std::string& bytes)
{
    QTemporaryDir dir;
    const std::string name = dir.filePath(QStringLiteral("f.txt")).toStdString();
    std::ofstream(name, std::ios::binary) << bytes;
    PaneFileText read = ReadPaneFile(name);
    Loaded loaded;
    EXPECT_TRUE(read.format.has_value());
    if (read.format)
        loaded.format = *read.format;
    if (read.ascii)
        loaded.text.AssignAscii(std::move(read.ascii->data), read.ascii->size);
    else
        loaded.text.Assign(std::move(read.text));
    return loaded;
}

std::string Utf16(std::u16string_view text, bool little)
{
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t c : text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        bytes += little ? lo : hi;
        bytes += little ? hi : lo;
    }
    return bytes;
}

// replaces the first occurrence of what in the buffer (an edit as the pane makes it)
void Edit(TextBuffer& text, std::u16string_view what, std::u16string_view with)
{
    const std::u16string all = text.Text(0, text.Size());
    const std::size_t at = all.find(what);
    ASSERT_NE(at, std::u16string::npos);
    text.ReplaceKeepingAscii(at, what.size(), with);
}

} // namespace

TEST(TextFormat, UnchangedTextSavesBackToTheSameBytes)
{
    const std::string bodies[] = {
        "a\nb\n",                        // LF
        "a\nb",                          // LF, no end after the last line
        "a\r\nb\r\n",                    // CR LF
        "a\r\nb",                        // CR LF, no end after the last line
        "a\rb\r",                        // CR
        "a\rb",                          // CR, no end after the last line
        "a\r\nb\nc\rd\r\n",              // mixed
        "a\nb\r\nc",                     // mixed, no end after the last line
        "\n\n\r\n",                      // empty lines only
        "",                              // empty
        "single",                        // one line, no end
        "caf\xC3\xA9\r\nna\xC3\xAFve\n", // UTF-8 beyond ASCII, mixed
    };
    for (const std::string& body : bodies) {
        for (const bool mark : {false, true}) {
            const std::string bytes = (mark ? std::string("\xEF\xBB\xBF") : std::string()) + body;
            Loaded loaded = Load(bytes);
            EXPECT_EQ(loaded.format.byteOrderMark, mark);
            EXPECT_EQ(EncodeForFormat(loaded.text, loaded.format, "f.txt"), bytes) << body;
        }
    }
    // UTF-16 in both byte orders, each line-end style
    for (const std::u16string_view body : {u"a\nb\n", u"a\r\n\u00E9b", u"a\rb\r", u"x\r\ny\nz"}) {
        for (const bool little : {true, false}) {
            const std::string bytes = Utf16(body, little);
            Loaded loaded = Load(bytes);
            EXPECT_EQ(loaded.format.encoding, little ? TextEncoding::Utf16LE : TextEncoding::Utf16BE);
            EXPECT_EQ(EncodeForFormat(loaded.text, loaded.format, "f.txt"), bytes);
        }
    }
    // the ANSI code page (bytes that are not UTF-8), a byte it leaves undefined included
    const std::string codePage = platform::AnsiCodePage();
    for (const std::string& bytes : {std::string("caf\xE9\r\nna\xEFve\r\n"), std::string("\xE9\n\xE8\r\n\x81")}) {
        Loaded loaded = Load(bytes);
        EXPECT_EQ(loaded.format.encoding, TextEncoding::Ansi);
        EXPECT_EQ(loaded.format.codePage, codePage);
        EXPECT_EQ(EncodeForFormat(loaded.text, loaded.format, "f.txt"), bytes);
    }
}

TEST(TextFormat, EditedTextKeepsTheFilesStyle)
{
    struct Case {
        std::string file;
        std::u16string_view what, with;
        std::string saved;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", u"b", u"b\nnew", "a\r\nb\r\nnew\r\n"},
        {"a\rb", u"a", u"z\ny", "z\ry\rb"},
        {"a\nb\n", u"a", u"A", "A\nb\n"},
        // a mixed file: the lines kept keep their own ends, a new line takes the most common
        {"one\r\ntwo\nthree\r\nfour\r\n", u"two", u"two\nadded", "one\r\ntwo\nadded\r\nthree\r\nfour\r\n"},
        {"one\r\ntwo\nthree\r\nfour\r\n", u"one", u"ONE", "ONE\r\ntwo\nthree\r\nfour\r\n"},
        {"one\r\ntwo\nthree\r\nfour\r\n", u"two\n", u"", "one\r\nthree\r\nfour\r\n"},
        // no end after the last line: still none after a change
        {"a\r\nb\nc", u"c", u"C", "a\r\nb\nC"},
        {"\xEF\xBB\xBF"
         "a\nb",
         u"b", u"\u00E9",
         "\xEF\xBB\xBF"
         "a\n\xC3\xA9"},
    };
    for (const Case& c : cases) {
        Loaded loaded = Load(c.file);
        Edit(loaded.text, c.what, c.with);
        EXPECT_EQ(EncodeForFormat(loaded.text, loaded.format, "f.txt"), c.saved) << c.file;
    }
    // UTF-16 stays UTF-16 with its mark
    Loaded wide = Load(Utf16(u"a\r\nb\r\n", false));
    Edit(wide.text, u"b", u"\u4E2D");
    EXPECT_EQ(EncodeForFormat(wide.text, wide.format, "f.txt"), Utf16(u"a\r\n\u4E2D\r\n", false));
}

TEST(TextFormat, CharacterMissingFromTheCodePageIsRefusedNamingTheFile)
{
    Loaded loaded = Load("caf\xE9\n");
    ASSERT_EQ(loaded.format.encoding, TextEncoding::Ansi);
    Edit(loaded.text, u"caf", u"\U0001F600");
    try {
        EncodeForFormat(loaded.text, loaded.format, "notes.txt");
        FAIL() << "saved a character the code page lacks";
    } catch (const TextFileError& e) {
        EXPECT_NE(std::string(e.what()).find("notes.txt: cannot be saved in its code page"), std::string::npos)
            << e.what();
    }
}

TEST(TextFormat, CodePageEncodingIsTheReverseOfDecoding)
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    std::u16string text;
    ASSERT_TRUE(platform::DecodeCodePage(bytes, "CP1252", text));
    std::string back;
    std::size_t failedAt = 0;
    ASSERT_TRUE(platform::EncodeCodePage(text, "CP1252", back, failedAt));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(platform::EncodeCodePage(u"ab\u4E2D", "CP1252", back, failedAt));
    EXPECT_EQ(failedAt, 2u);
}
