#include "SourceNames.h"

#include <QFileInfo>

QString SourcesCaption(const QString& file1, const QString& file2)
{
    auto name = [](const QString& file, const char* otherwise) {
        return file.isEmpty() ? QString::fromLatin1(otherwise) : QFileInfo(file).fileName();
    };
    return name(file1, "Text #1") + QStringLiteral(" \u2194 ") + name(file2, "Text #2");
}
