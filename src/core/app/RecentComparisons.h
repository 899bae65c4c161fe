#pragma once

#include "core/app/IniFile.h"

#include <QString>

#include <utility>
#include <vector>

namespace core {

// The last pairs of files compared (File > Recent comparisons), newest first, kept in
// settings.ini: section "RecentComparisons", keys Pair1Text1, Pair1Text2, ... Pair10Text2.
class RecentComparisons {
public:
    static constexpr int MaxPairs = 10;
    using Pair = std::pair<QString, QString>;

    explicit RecentComparisons(IniFile& ini);
    const std::vector<Pair>& Pairs() const { return FPairs; }
    // Puts a pair first (once: an earlier entry of it goes), keeps the newest MaxPairs and
    // writes the file. A name holding a line end cannot be kept and is left out.
    void Add(const QString& first, const QString& second);

private:
    IniFile& FIni;
    std::vector<Pair> FPairs;
};

} // namespace core
