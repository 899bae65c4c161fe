#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace core {

// Interface texts are written in English. A language file in the folder "Languages" beside the
// program maps them to another language, one "{English text}translated text" line each;
// "LanguageCodes.csv" in that folder names the file for each Windows language identifier
// ("1031,German.lang.txt"). Any other line of a language file is ignored.

// Picks the language file for the user's display language from the "Languages" folder beside
// the program (or in ../share/velquist when installed) and loads it. Called once at start-up.
// Throws std::runtime_error naming the file when the chosen language file cannot be read
// (every text then stays English).
void LoadLanguage();

// LoadLanguage for a given folder and language identifier (1031 for German, Germany).
void LoadLanguageFrom(const QString& languagesPath, std::uint16_t languageId);

// The loaded language's text for an English interface text, or the text itself.
QString Translate(const QString& text);

// Appends to LanguageFiles() the name of every file (not folder) in folder whose name ends in
// "lang.txt" in any letter case, sorted by name.
void ListLanguageFiles(const QString& folder);

// The state LoadLanguage leaves behind.
const QString& LanguagesPath();        // the "Languages" folder, without a trailing separator
const QStringList& LanguageFiles();    // names of the language files found there
const QString& LanguageFilePath();     // the loaded language file; empty while none is loaded
const QStringList& TranslationLines(); // its lines

} // namespace core
