#pragma once

// Qt's strings split into lines and trimmed, for the parts that work with Qt's strings.

#include "core/files/TextFile.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace core {

// Lines split at CR LF, LF or a lone CR; a break at the very end starts no further line.
QStringList SplitTextLines(QStringView text);

// Text without leading and trailing blanks and control characters (everything up to U+0020).
QString TrimBlanks(const QString& text);

} // namespace core
