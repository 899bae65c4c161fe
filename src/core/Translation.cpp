#include "Translation.h"

namespace core {

void LoadLanguage() {}

QString Translate(const QString& text)
{
    return text;
}

} // namespace core
