#include "core/app/RecentComparisons.h"

#include <algorithm>

namespace core {

namespace {

const QString Section = QStringLiteral("RecentComparisons");

QString Key(int pair, int text)
{
    return QStringLiteral("Pair%1Text%2").arg(pair).arg(text);
}

bool Keepable(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r'));
}

} // namespace

RecentComparisons::RecentComparisons(IniFile& ini) : FIni(ini)
{
    for (int i = 1; i <= MaxPairs; ++i) {
        Pair pair{ini.ReadString(Section, Key(i, 1)), ini.ReadString(Section, Key(i, 2))};
        if (Keepable(pair.first) && Keepable(pair.second))
            FPairs.push_back(std::move(pair));
    }
}

void RecentComparisons::Add(const QString& first, const QString& second)
{
    if (!Keepable(first) || !Keepable(second))
        return;
    const Pair pair{first, second};
    FPairs.erase(std::remove(FPairs.begin(), FPairs.end(), pair), FPairs.end());
    FPairs.insert(FPairs.begin(), pair);
    if (FPairs.size() > MaxPairs)
        FPairs.resize(MaxPairs);
    for (int i = 1; i <= MaxPairs; ++i) {
        const bool kept = static_cast<std::size_t>(i) <= FPairs.size();
        FIni.WriteString(Section, Key(i, 1), kept ? FPairs[i - 1].first : QString());
        FIni.WriteString(Section, Key(i, 2), kept ? FPairs[i - 1].second : QString());
    }
    FIni.UpdateFile();
}

} // namespace core
