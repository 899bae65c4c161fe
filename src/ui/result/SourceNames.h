#pragma once

#include <QString>

// The names of the two compared texts for a window's title: the file name of each text that
// came from a file ("Text #1" / "Text #2" for the others), as "a.txt ↔ b.txt".
QString SourcesCaption(const QString& file1, const QString& file2);
