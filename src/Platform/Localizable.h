#pragma once
// Texts of the localisation table that are looked up by a symbolic key
// ("StatusBarInfo", "library_drag_tip", ...) instead of by their English text.
//
// All symbolic keys live in the translation context "Localizable". Call sites
// mark the key with QT_TRANSLATE_NOOP so that lupdate lists it, and give the
// English text, which is the key's text whenever no loaded table holds it
// (an English session, or no translation installed at all):
//
//     //: English: "%1 item(s), total duration %2"
//     localizedKey(QT_TRANSLATE_NOOP("Localizable", "StatusBarInfo"), "%1 item(s), total duration %2");

#include <QString>

inline constexpr const char* kLocalizableContext = "Localizable";

// The text stored for `key` in the installed translations, or `english`
// (UTF-8) when none of them holds the key.
QString localizedKey(const char* key, const char* english);
