// The translation tables: the program picks its language from the system's
// list, the German table speaks through the real call sites (texts keyed by
// their English text, symbolic keys, arguments, plural forms), and every
// table in translations/ is complete.
#include "App/Translations.h"
#include "Common/WindowController/MainWndController.h"
#include "Media/LSMediaTypes.h"
#include "Platform/Localizable.h"
#include "Views/ConvertPrgCell.h"
#include "Views/GXTimeEditView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Leaves no table installed for the tests after it.
class TranslationsTest : public ::testing::Test {
protected:
    void TearDown() override { Translations::uninstall(); }
};

// A disambiguation of nullptr and n = -1 ask for the plain, non-plural entry; a count of 0 or more
// selects a plural form.
QString translate(const char* context, const char* text, int n = -1)
{
    return QCoreApplication::translate(context, text, nullptr, n);
}

}  // namespace

TEST_F(TranslationsTest, PicksTheFirstListedLanguageThatHasATable)
{
    struct Case {
        QStringList uiLanguages;
        const char* expected;
    };
    // The tests expect region, encoding and "@" suffixes to be dropped ("de_AT.UTF-8" gives "de"),
    // the list to be walked in order until a language with a table is found, and an empty or blank
    // list to fall back to "en".
    const Case cases[] = {
        { { "de-DE", "de", "en-US" }, "de" },
        { { "de" }, "de" },
        { { "de_AT.UTF-8" }, "de" },
        { { "de_DE@euro" }, "de" },
        { { "fr-FR", "fr", "de-CH" }, "de" },  // no French table: the next language
        { { "en-US", "de-DE" }, "en" },         // English first wins
        { { "en-GB" }, "en" },
        { { "C" }, "en" },
        { { "fr-FR" }, "en" },
        { {}, "en" },
        { { "", " " }, "en" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translations::pickLanguage(c.uiLanguages), QLatin1String(c.expected)) << c.uiLanguages.join(',').toStdString();
}

TEST_F(TranslationsTest, GermanTableSpeaksThroughTheCallSites)
{
    // The language list is passed in directly, so the result does not depend on the machine's own
    // settings; install returns the language it picked.
    ASSERT_EQ(Translations::install({ "de-DE", "en-US" }), QLatin1String("de"));

    // Keyed by the English text.
    EXPECT_EQ(ConvertPrgCell::stateText(CvtStatePaused, QString()), QStringLiteral("Angehalten"));
    // Only the state word is translated; the remaining-time text passed in is appended unchanged.
    EXPECT_EQ(ConvertPrgCell::stateText(CvtStateConverting, QStringLiteral("5 seconds remaining")),
              QStringLiteral("Wird konvertiert – 5 seconds remaining"));
    EXPECT_EQ(translate("MainWndController", "Start Convert"), QStringLiteral("Konvertierung starten"));
    EXPECT_EQ(translate("ZKProductsWindowCtl", "Show at launch"), QStringLiteral("Beim Start zeigen"));
    // The row state without a text of its own stays as it is.
    EXPECT_EQ(ConvertPrgCell::stateText(99, QString()), QStringLiteral("------"));

    // Symbolic keys, with their arguments filled in the German order.
    EXPECT_EQ(GXTimeEditView::wrongTimeInputTitle(), QStringLiteral("Ungültige Zeiteingabe"));
    // 3675.5 s is 1 h 1 min 15.5 s, shown as 01:01:15 with the fraction dropped; the count 2 and
    // the time fill the German text's arguments.
    EXPECT_EQ(MainWndController::statusBarInfoText(2, 3675.5), QStringLiteral("2 Element(e), Gesamtdauer 01:01:15"));
    EXPECT_EQ(localizedKey("library_drag_tip", "unused"), QStringLiteral("Video- und Audiodateien oder Ordner hierher ziehen"));
    // The argument is filled in after translation, so the German text must still contain %1.
    EXPECT_EQ(translate("ZKAboutWndCtl", "About %1").arg(QStringLiteral("Trelvio 3")), QStringLiteral("Über Trelvio 3"));

    // Plural forms.
    EXPECT_EQ(translate("ConvertWndCtl", "Converting %n files", 1), QStringLiteral("Konvertiere 1 Datei"));
    // A count of 1 selects the first plural form and 3 the second; German has two.
    EXPECT_EQ(translate("ConvertWndCtl", "Converting %n files", 3), QStringLiteral("Konvertiere 3 Dateien"));
}

TEST_F(TranslationsTest, EnglishUsesTheKeysEnglishTextsAndItsPluralForms)
{
    ASSERT_EQ(Translations::install({ "en-US" }), QLatin1String("en"));
    // For English no table of Qt's own is loaded.
    EXPECT_FALSE(Translations::qtTableInstalled());
    EXPECT_EQ(GXTimeEditView::wrongTimeInputTitle(), QStringLiteral("Wrong time input"));
    EXPECT_EQ(MainWndController::statusBarInfoText(2, 3675.5), QStringLiteral("2 item(s), total duration 01:01:15"));
    EXPECT_EQ(translate("MainWndController", "Start Convert"), QStringLiteral("Start Convert"));
    EXPECT_EQ(translate("ConvertWndCtl", "Converting %n files", 1), QStringLiteral("Converting 1 file"));
    EXPECT_EQ(translate("ConvertWndCtl", "Converting %n files", 2), QStringLiteral("Converting 2 files"));

    // Switching languages replaces the table; removing it leaves the English
    // texts of the symbolic keys.
    ASSERT_EQ(Translations::install({ "de" }), QLatin1String("de"));
    EXPECT_EQ(GXTimeEditView::wrongTimeInputTitle(), QStringLiteral("Ungültige Zeiteingabe"));
    Translations::uninstall();
    EXPECT_EQ(GXTimeEditView::wrongTimeInputTitle(), QStringLiteral("Wrong time input"));
    EXPECT_EQ(translate("ConvertPrgCell", "Paused"), QStringLiteral("Paused"));
}

TEST_F(TranslationsTest, QtsOwnTableTranslatesTheStandardButtons)
{
    Translations::install({ "de-DE" });
    // The test is skipped rather than failed when the system lacks Qt's German table.
    if (!Translations::qtTableInstalled())
        GTEST_SKIP() << "Qt's German table is not installed (package qt6-translations-l10n)";
    EXPECT_EQ(translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

// ---- The translation sources ------------------------------------------------

namespace {

// One message element of a .ts file, as readTs collects it.
struct TsMessage {
    QString context;
    QString source;
    QString comment;            // the translator's note ("English: ...")
    bool numerus = false;
    QString type;               // "unfinished", "vanished", "obsolete" or empty
    QStringList translations;   // one, or one per plural form
};

// error is set when the file cannot be opened or the XML does not parse; messages then holds what
// was read before the failure.
struct TsFile {
    QString language;
    std::vector<TsMessage> messages;
    QString error;
};

// Streams the XML instead of building a tree. The context comes from the most recent name element,
// each message element starts a fresh TsMessage carrying that context, and the message is stored
// when its translation element is read, so source and extracomment must come before translation,
// as they do in .ts files. A message without a translation element is never stored.
TsFile readTs(const QString& path)
{
    TsFile ts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ts.error = file.errorString();
        return ts;
    }
    QXmlStreamReader xml(&file);
    QString context;
    TsMessage message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("TS")) {
            ts.language = xml.attributes().value(QLatin1String("language")).toString();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            message = TsMessage();
            message.context = context;
            // numerus must be known before the translation element is read, since it decides
            // whether to collect numerusform children.
            message.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("extracomment")) {
            message.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            if (message.numerus) {
                // Walks the children of translation until its end tag, keeping only numerusform
                // texts.
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("numerusform"))
                        message.translations << xml.readElementText();
                    else
                        xml.skipCurrentElement();
                }
            } else {
                message.translations << xml.readElementText();
            }
            ts.messages.push_back(message);
        }
    }
    if (xml.hasError())
        ts.error = xml.errorString();
    return ts;
}

// The arguments of a text, in sorted order: "%1".."%99", "%L1", "%n", "%Ln"
// and the printf-style "%d" the notification texts use.
QStringList arguments(const QString& text)
{
    // Matches %1 to %99, %L1, %n, %Ln and %d; a percent sign with none of these after it, as in
    // "100%", is not an argument.
    static const QRegularExpression re(QStringLiteral("%(L?[0-9]{1,2}|L?n|d)"));
    QStringList list;
    for (auto it = re.globalMatch(text); it.hasNext();)
        list << it.next().captured(0);
    // Sorting makes reordered arguments compare equal: "%2 of %1" and "%1 von %2" both give %1,
    // %2.
    list.sort();
    return list;
}

// The English text a translation stands for: the source, or for a symbolic
// key the text its translator's note gives (`//: English: "..."`).
QString englishText(const TsMessage& m)
{
    // Outside the symbolic-key context the source is already the English text.
    if (m.context != QLatin1String(kLocalizableContext))
        return m.source;
    // The lazy match stops at the first closing quote, and the dot-matches-all option lets the
    // quoted text span lines; no note gives an empty string.
    static const QRegularExpression re(QStringLiteral("English: \"(.*)\""),
                                       QRegularExpression::DotMatchesEverythingOption
                                           | QRegularExpression::InvertedGreedinessOption);
    const QRegularExpressionMatch match = re.match(m.comment);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Plural forms Qt expects for a language.
int pluralForms(const QString& language)
{
    // "de_DE" gives "de"; only the part before the first underscore is compared.
    const QString code = language.section(QLatin1Char('_'), 0, 0);
    if (code == QLatin1String("de") || code == QLatin1String("en"))
        return 2;
    // A result of -1 makes the plural check in the table test skip the language.
    return -1;  // unknown here: not checked
}

QStringList tsFiles()
{
    // TRELVIO_SOURCE_DIR comes from the build; files are returned sorted by name.
    const QDir dir(QStringLiteral(TRELVIO_SOURCE_DIR "/translations"));
    QStringList list;
    for (const QString& name : dir.entryList({ QStringLiteral("trelvio_*.ts") }, QDir::Files, QDir::Name))
        list << dir.filePath(name);
    return list;
}

}  // namespace

TEST(TranslationSources, ArgumentCheckFindsLostAndReorderedArguments)
{
    EXPECT_EQ(arguments(QStringLiteral("%2 of %1")), arguments(QStringLiteral("%1 von %2")));
    EXPECT_NE(arguments(QStringLiteral("%1 item(s), total duration %2")), arguments(QStringLiteral("%1 Elemente")));
    EXPECT_NE(arguments(QStringLiteral("Converting %n files")), arguments(QStringLiteral("Konvertiere Dateien")));
    EXPECT_NE(arguments(QStringLiteral(", Except %d tasks")), arguments(QStringLiteral(", außer Aufgaben")));
    // A bare percent sign yields no arguments, so a text like "100%" needs none in its
    // translation.
    EXPECT_EQ(arguments(QStringLiteral("100%")), QStringList());
}

TEST(TranslationSources, EveryTableIsCompleteAndKeepsItsArguments)
{
    const QStringList files = tsFiles();
    ASSERT_FALSE(files.isEmpty());
    bool hasSecondLanguage = false;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const TsFile ts = readTs(path);
        ASSERT_TRUE(ts.error.isEmpty()) << ts.error.toStdString();
        ASSERT_FALSE(ts.language.isEmpty());
        // Only tables whose language does not start with "en" count as a second language and get
        // the symbolic-key check below.
        const bool english = ts.language.startsWith(QLatin1String("en"));
        hasSecondLanguage = hasSecondLanguage || !english;
        // Counts the messages that are still in use, so a table made only of vanished or obsolete
        // entries fails.
        int live = 0;
        for (const TsMessage& m : ts.messages) {
            if (m.type == QLatin1String("vanished") || m.type == QLatin1String("obsolete"))
                continue;  // texts that left the sources
            ++live;
            const std::string where = (m.context + QLatin1String(" / ") + m.source).toStdString();
            // Any unfinished entry fails: it would show the English text in the program.
            EXPECT_NE(m.type, QLatin1String("unfinished")) << where;
            ASSERT_FALSE(m.translations.isEmpty()) << where;
            // Only languages with a known form count are checked; a numerus message in German or
            // English must give exactly two forms.
            if (m.numerus && pluralForms(ts.language) > 0) {
                EXPECT_EQ(m.translations.size(), pluralForms(ts.language)) << where;
            }
            const QString english = englishText(m);
            EXPECT_FALSE(english.isEmpty()) << where << ": a symbolic key without its English text";
            for (const QString& translation : m.translations) {
                EXPECT_FALSE(translation.trimmed().isEmpty()) << where;
                // Arguments are compared with the English text, not the source, because a symbolic
                // key's source is a bare key name without arguments.
                EXPECT_EQ(arguments(translation), arguments(english)) << where << " -> " << translation.toStdString();
                // A trailing newline must be kept or dropped in step with the English text.
                EXPECT_EQ(translation.endsWith(QLatin1Char('\n')), english.endsWith(QLatin1Char('\n'))) << where;
            }
        }
        EXPECT_GT(live, 0);
        // The table the build compiled from this file is in the program.
        const QString qm = QFileInfo(path).completeBaseName() + QStringLiteral(".qm");
        EXPECT_TRUE(QFileInfo::exists(Translations::resourceFolder() + QLatin1Char('/') + qm)) << qm.toStdString();

        if (!english) {
            // The symbolic keys are in every language's table.
            for (const char* key : { "StatusBarInfo", "library_drag_tip", "WrongTimeInput", "Video Info", "Audio Info" }) {
                const bool found = std::any_of(ts.messages.begin(), ts.messages.end(), [key](const TsMessage& m) {
                    return m.context == QLatin1String(kLocalizableContext) && m.source == QLatin1String(key);
                });
                EXPECT_TRUE(found) << key;
            }
        }
    }
    // Fails when only English tables exist, since then no translation is ever checked.
    EXPECT_TRUE(hasSecondLanguage) << "a table besides English";
}
