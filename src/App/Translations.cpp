/*
 * Picks a user-interface language from an ordered preference list and installs up to two
 * translators: the application's table from resources and Qt's qtbase table. Both live in
 * function-local statics, and install uninstalls first, so at most one of each is installed at a
 * time. English, or a language with no application table, loads no Qt table.
 */
#include "App/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace Translations {

namespace {

const QString kEnglish = QStringLiteral("en");

std::unique_ptr<QTranslator>& appTranslator()
{
    // Made on first call; owns the translator until uninstall or program end.
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator>& qtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

QString tablePath(const QString& folder, const QString& base, const QString& language)
{
    // Example: (":/i18n", "trelvio", "de") gives ":/i18n/trelvio_de.qm".
    return folder + QLatin1Char('/') + base + QLatin1Char('_') + language + QStringLiteral(".qm");
}

// "de-DE" -> {"de_DE", "de"}; "C" and "POSIX" are English.
QStringList candidates(const QString& uiLanguage)
{
    QString name = uiLanguage.trimmed();
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const qsizetype dot = name.indexOf(QLatin1Char('.'));  // "de_DE.UTF-8"
    if (dot >= 0)
        name.truncate(dot);
    const qsizetype at = name.indexOf(QLatin1Char('@'));  // "de_DE@euro"
    if (at >= 0)
        name.truncate(at);
    if (name.isEmpty())
        return {};
    if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return { kEnglish };
    QStringList list { name };
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    // Example: "de-DE.UTF-8" gives ["de_DE", "de"]; a leading underscore adds no empty base.
    if (underscore > 0)
        list << name.left(underscore);
    return list;
}

void remove(std::unique_ptr<QTranslator>& translator)
{
    if (translator) {
        // Removed from the application before it is destroyed.
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
}

std::unique_ptr<QTranslator> load(const QString& path)
{
    auto translator = std::make_unique<QTranslator>();
    // A table that fails to load installs nothing and returns null.
    if (!translator->load(path))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace

QString resourceFolder()
{
    return QStringLiteral(":/i18n");
}

QString pickLanguage(const QStringList& uiLanguages)
{
    for (const QString& entry : uiLanguages) {
        for (const QString& language : candidates(entry)) {
            // Stops at the first English entry even when later entries have tables; ["fr-CA",
            // "de"] gives "de" when neither "fr_CA" nor "fr" has a table.
            if (language == kEnglish || language.startsWith(kEnglish + QLatin1Char('_')))
                return kEnglish;
            if (QFileInfo::exists(tablePath(resourceFolder(), QStringLiteral("trelvio"), language)))
                return language;
        }
    }
    return kEnglish;
}

QString install(const QStringList& uiLanguages)
{
    uninstall();
    const QString language = pickLanguage(uiLanguages);
    // The English table is loaded too if present; a failed load leaves the pointer null.
    appTranslator() = load(tablePath(resourceFolder(), QStringLiteral("trelvio"), language));
    if (language != kEnglish) {
        // Qt's tables are per language ("qtbase_de.qm"), some per region.
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // For "de_DE" this tries qtbase_de_DE, then qtbase_de; the first that loads wins.
        for (const QString& candidate : candidates(language)) {
            qtTranslator() = load(tablePath(folder, QStringLiteral("qtbase"), candidate));
            if (qtTranslator())
                break;
        }
    }
    // Returns the chosen language even if its tables failed to load.
    return language;
}

QString installForSystemLocale()
{
    return install(QLocale::system().uiLanguages());
}

void uninstall()
{
    remove(qtTranslator());
    remove(appTranslator());
}

bool qtTableInstalled()
{
    return qtTranslator() != nullptr;
}

}  // namespace Translations
