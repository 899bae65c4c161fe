#pragma once

#include <QString>

namespace core {

// Picks the language file for the user's display language from the "Languages" folder beside
// the program and loads it. Called once at start-up.
void LoadLanguage();

// The loaded language's text for an English interface text, or the text itself.
QString Translate(const QString& text);

} // namespace core
