// File names as the system's bytes: what is not UTF-8 survives the way through text.

#include "platform/FileName.h"

#include <gtest/gtest.h>

TEST(FileName, BytesComeBackExactly)
{
    const std::string cases[] = {
        "plain.txt",
        "caf\xC3\xA9.txt",          // UTF-8
        "caf\xE9.txt",              // Windows-1252
        "\xFF\xFE\x80\xC0\xAF",     // never UTF-8, an overlong form
        "\xED\xA0\x80.txt",         // an encoded surrogate
        "\xF0\x9F\x98\x80\xE9\xF0", // an emoji, then bytes that are not
        "",
    };
    for (const std::string& bytes : cases) {
        const QString name = platform::FileNameFromBytes(bytes);
        EXPECT_EQ(platform::FileNameBytes(name), bytes) << bytes;
    }
    EXPECT_EQ(platform::FileNameFromBytes("caf\xC3\xA9.txt"), QStringLiteral("café.txt"));
    EXPECT_EQ(platform::FileNameBytes(QStringLiteral("ş/😀.txt")), "\xC5\x9F/\xF0\x9F\x98\x80.txt");
    EXPECT_NE(platform::FileNameFromBytes("caf\xE9.txt"), platform::FileNameFromBytes("caf\xE8.txt"));
}
