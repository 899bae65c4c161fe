// File > Recent comparisons: the last pairs compared, kept in settings.ini.

#include "core/app/RecentComparisons.h"
#include "core/app/IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;

TEST(RecentComparisons, KeepsTheLastTenPairsNewestFirstAcrossRuns)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    {
        IniFile file(ini);
        RecentComparisons recent(file);
        EXPECT_TRUE(recent.Pairs().empty());
        for (int i = 1; i <= 12; ++i)
            recent.Add(QStringLiteral("/a%1.txt").arg(i), QStringLiteral("/b%1.txt").arg(i));
        recent.Add(QStringLiteral("/a5.txt"), QStringLiteral("/b5.txt"));   // again: moves to the front, once
        recent.Add(QStringLiteral("/bad\nname"), QStringLiteral("/b.txt")); // cannot be kept
    }
    IniFile file(ini);
    EXPECT_EQ(file.ReadString(QStringLiteral("RecentComparisons"), QStringLiteral("Pair1Text1")),
              QStringLiteral("/a5.txt"));
    RecentComparisons recent(file);
    ASSERT_EQ(recent.Pairs().size(), 10u);
    EXPECT_EQ(recent.Pairs()[0], RecentComparisons::Pair(QStringLiteral("/a5.txt"), QStringLiteral("/b5.txt")));
    EXPECT_EQ(recent.Pairs()[1].first, QStringLiteral("/a12.txt"));
    EXPECT_EQ(recent.Pairs()[9].first, QStringLiteral("/a3.txt")); // 1 and 2 fell off; 5 is not twice
}
