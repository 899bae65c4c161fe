// Saving a text as UTF-8 with CR LF line ends.

#include "support/FileTestSupport.h"
#include "support/Scoped.h"

#include "core/files/TextSave.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string Saved(const QString& text, bool mark)
{
    testsupport::TempDir dir;
    const std::string path = dir.Path("out.txt");
    core::SaveTextUtf8(QString::fromStdString(path), text, mark);
    return testsupport::ReadFile(path);
}

TEST(TextSaveTest, Utf8WithCrLf)
{
    struct Case {
        QString text;
        bool mark;
        std::string bytes;
    };
    const Case cases[] = {
        {QString(), false, ""},
        {QString(), true, "\xEF\xBB\xBF"},
        {QStringLiteral("a\nb"), true,
         "\xEF\xBB\xBF"
         "a\r\nb"},
        {QStringLiteral("\n\n"), false, "\r\n\r\n"},
        {QStringLiteral("1234567\n89abcdef\n"), false, "1234567\r\n89abcdef\r\n"}, // LF ends a block of 8
        {QStringLiteral("12345678\n"), false, "12345678\r\n"},
        {QStringLiteral("caf\u00e9 \u20ac\n\U0001F600"), false, "caf\xC3\xA9 \xE2\x82\xAC\r\n\xF0\x9F\x98\x80"},
        {QString(QChar(0xD800)) + QStringLiteral("x"), false, "\xEF\xBF\xBDx"}, // a lone surrogate
        {QStringLiteral("x") + QChar(0xDC00), false, "x\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Saved(c.text, c.mark), c.bytes) << c.text.toStdString();
}

TEST(TextSaveTest, RandomTextsMatchQtsEncoding)
{
    std::mt19937 rng(3);
    const QString alphabet = QStringLiteral("abc \n\t\u00e9\u4e2d\U0001F600");
    for (int round = 0; round < 50; ++round) {
        QString text;
        for (int i = rng() % 300; i > 0; --i) {
            const int k = static_cast<int>(rng() % 9);
            text += k == 8 ? alphabet.mid(8, 2) : alphabet.mid(k, 1); // the pair stays whole
        }
        QByteArray expected = text.toUtf8();
        expected.replace("\n", "\r\n");
        EXPECT_EQ(Saved(text, false), expected.toStdString()) << round;
    }
}

// A pane's ASCII text written from its bytes (Save, the hand-over files): the same file as its
// UTF-16 form gives.
TEST(TextSaveTest, AsciiTextGivesTheSameBytes)
{
    std::string manyLines;
    for (int i = 0; i < 100000; ++i)
        manyLines += i % 3 ? "ab\n" : "\n";
    const std::string texts[] = {"", "a", "a\nb", "\n\n", "a\n", "x\ty \r z\n", manyLines};
    testsupport::TempDir dir;
    for (const std::string& text : texts)
        for (const bool mark : {false, true})
            for (const core::WriteTarget target : {core::WriteTarget::UserFile, core::WriteTarget::HandOverFile}) {
                const std::string path = dir.Path("ascii.txt");
                core::SaveAsciiTextUtf8(QString::fromStdString(path), text, mark, target);
                EXPECT_EQ(testsupport::ReadFile(path), Saved(QString::fromLatin1(text), mark))
                    << text.size() << " bytes, mark " << mark << ", target " << static_cast<int>(target);
            }
}

// Data and hand-over files are made a piece at a time: across the pieces' edges (a long line,
// many lines, a pair of surrogates cut by an edge) the same bytes as the user's file, which is
// made at once (compared whole: a diff of megabytes is not printed).
TEST(TextSaveTest, FilesMadeInPiecesGiveTheSameBytes)
{
    std::string lines, longLine(3 * 1024 * 1024 + 5, 'x');
    for (int i = 0; lines.size() < 3 * 1024 * 1024; ++i)
        lines += i % 5 ? "ab\n" : "\n";
    testsupport::TempDir dir;
    auto made = [&dir](auto save, core::WriteTarget target) {
        const std::string path = dir.Path("pieces.txt");
        save(QString::fromStdString(path), target);
        return testsupport::ReadFile(path);
    };
    for (const std::string& text : {lines, longLine, lines + longLine + "\n"})
        for (const bool mark : {false, true}) {
            auto ascii = [&](const QString& name, core::WriteTarget target) {
                core::SaveAsciiTextUtf8(name, text, mark, target);
            };
            const std::string whole = made(ascii, core::WriteTarget::UserFile);
            EXPECT_TRUE(made(ascii, core::WriteTarget::HandOverFile) == whole) << text.size();
            EXPECT_TRUE(made(ascii, core::WriteTarget::DataFile) == whole) << text.size();
        }
    // UTF-16: a piece edge falls inside a pair of surrogates at every offset of the pair
    for (int shift = 0; shift < 4; ++shift) {
        QString text(shift, QChar(u'a'));
        while (text.size() < 1024 * 1024)
            text += QStringLiteral("\U0001F600\u00e9\n");
        auto wide = [&text](const QString& name, core::WriteTarget target) {
            core::SaveTextUtf8(name, text, true, target);
        };
        const std::string whole = made(wide, core::WriteTarget::UserFile);
        EXPECT_TRUE(made(wide, core::WriteTarget::HandOverFile) == whole) << shift;
        QByteArray expected = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        expected.replace("\n", "\r\n");
        EXPECT_TRUE(whole == expected.toStdString()) << shift;
    }
}

} // namespace
