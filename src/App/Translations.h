#pragma once
// The program's language: the translation tables compiled into the program
// (:/i18n/trelvio_<lang>.qm) and Qt's own tables of the system, so that the
// standard buttons and dialogs speak the same language.

#include <QString>
#include <QStringList>

namespace Translations {

// Folder of the compiled tables inside the program.
QString resourceFolder();

// The language code of the first of `uiLanguages` (most preferred first, as
// QLocale::uiLanguages gives them: "de-DE", "de", "en-US", "C") for which the
// program has a table, trying "de_DE" before "de"; "en" when an English
// entry comes first or none has a table.
QString pickLanguage(const QStringList& uiLanguages);

// Installs the program's table for pickLanguage(uiLanguages), and Qt's
// "qtbase" table for that language when the system has one. English takes
// the program's English table (the plural forms). A second call replaces
// what the first installed. Returns the language installed.
QString install(const QStringList& uiLanguages);

// The same for the languages of the system locale (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG).
QString installForSystemLocale();

// Removes what install() installed.
void uninstall();

// Whether Qt's own table was found for the installed language.
bool qtTableInstalled();

}  // namespace Translations
