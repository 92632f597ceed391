// Saved data that cannot be trusted: the media list and the settings file
// with absurd numbers, or with a folder, an unreadable file or damaged bytes
// in their place. Values are refused or kept in range with no undefined
// conversion (the sanitizer builds check that), what cannot be read is
// reported for what it is and set aside, and nothing of the user's is
// overwritten.
#include "support/PermissionsApply.h"
#include "Media/MediaListStore.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QColor>
#include <QVariantList>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array, so comparisons fail instead of stopping
    // the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, so a path inside a folder that does not yet exist can be
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A probed 10-second video item with a profile's settings.
void makeProbed(LSMedia& m)
{
    // These are the values that refused fields must leave in place: 640x360, 1500 kbit/s, 25 fps,
    // 44100 Hz and a trim and split length of 10.
    m.filePath = QStringLiteral("/media/clip.mp4");
    m.duration = 10;
    m.iOWidth = 640;
    m.iOHeight = 360;
    m.dVOBitrate = 1500;
    m.vOFps = 25;
    m.dAOBitrate = 128;
    m.dAOSamplerate = 44100;
    m.dTrimLength = 10;
    m.dSplitLength = 10;
}

TEST(SavedList, AbsurdNumbersAreRefusedOrKeptInRange)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Each case puts one field into a record and checks the item afterwards. Worked examples: a
    // trim start of 4 on a 10 s item leaves a trim length of 6. A trim length of -3 becomes 0, but
    // 1e308 keeps 10. A font size of 0 or 1e300 falls back to 60. Text in place of a number is
    // refused.
    const struct {
        const char* key;
        QJsonValue value;
        std::function<bool(const LSMedia&)> holds;
    } cases[] = {
        {"iOWidth", 1e12, [](const LSMedia& m) { return m.iOWidth == 640; }},
        {"iOHeight", -5, [](const LSMedia& m) { return m.iOHeight == 360; }},
        {"iOWidth", 1920, [](const LSMedia& m) { return m.iOWidth == 1920; }},
        {"wmTextFontSize", 1e300, [](const LSMedia& m) { return m.wmTextFontSize == 60; }},
        {"wmTextFontSize", 0, [](const LSMedia& m) { return m.wmTextFontSize == 60; }},
        {"wmTextFontSize", 72, [](const LSMedia& m) { return m.wmTextFontSize == 72; }},
        {"dTrimLength", -3, [](const LSMedia& m) { return m.dTrimLength == 0; }},
        {"dTrimLength", 1e308, [](const LSMedia& m) { return m.dTrimLength == 10; }},
        {"dTrimStart", 4, [](const LSMedia& m) { return m.dTrimStart == 4 && m.dTrimLength == 6; }},
        {"dSplitStart", -1e300, [](const LSMedia& m) { return m.dSplitStart == 0; }},
        {"dVOBitrate", 1e12, [](const LSMedia& m) { return m.dVOBitrate == 1500; }},
        {"dVOBitrate", -1, [](const LSMedia& m) { return m.dVOBitrate == 1500; }},
        {"vOFps", 1e9, [](const LSMedia& m) { return m.vOFps == 25; }},
        {"dAOSamplerate", 1e15, [](const LSMedia& m) { return m.dAOSamplerate == 44100; }},
        {"wmTransValue", 7, [](const LSMedia& m) { return m.wmTransValue == 0.8; }},
        {"eumCropType", 9e18, [](const LSMedia& m) { return m.eumCropType == CropTypeNone; }},
        {"eumDestFmtType", -1e20, [](const LSMedia& m) { return m.eumDestFmtType == 0; }},
        {"aspectOption", 3.0e9, [](const LSMedia& m) { return m.aspectOption == AspectOptionSource; }},
        {"waterMarkType", 1e19, [](const LSMedia& m) { return m.waterMarkType == WaterMarkTypeText; }},
        {"wmItemPosition", -9e18, [](const LSMedia& m) { return m.wmItemPosition == WMPositionTopLeft; }},
        {"rcCroped", QJsonArray{1e12, 0, 10, 10}, [](const LSMedia& m) { return m.rcCroped.isNull(); }},
        {"rcCroped", QJsonArray{-1, 0, 10, 10}, [](const LSMedia& m) { return m.rcCroped.isNull(); }},
        {"rcCroped", QJsonArray{2, 4, 100, 50}, [](const LSMedia& m) { return m.rcCroped == QRectF(2, 4, 100, 50); }},
        {"dTrimStart", "12", [](const LSMedia& m) { return m.dTrimStart == 0; }},
    };
    for (const auto& c : cases) {
        // The value is wrapped in an array because QJsonDocument cannot write a bare value.
        SCOPED_TRACE(QStringLiteral("%1 = %2").arg(QLatin1String(c.key),
                         QString::fromUtf8(QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact)))
                         .toStdString());
        MediaListStore::Record record;
        // The record names an absolute file so that it is one the reader accepts.
        record.fields[QStringLiteral("filePath")] = QStringLiteral("/media/clip.mp4");
        record.fields[QLatin1String(c.key)] = c.value;
        LSMedia m;
        makeProbed(m);
        MediaListStore::applyRecord(record, m);
        EXPECT_TRUE(c.holds(m));
    }

    // NaN and infinities cannot be written as JSON numbers; a list that
    // holds them in their written forms reads them as text or null and
    // refuses them the same way. Through the whole reader:
    const QByteArray list = R"({"version":1,"items":[{"filePath":"/media/clip.mp4","dTrimLength":NaN}]})";
    // NaN is not valid JSON, so the whole list fails to parse instead of one field being refused.
    EXPECT_FALSE(MediaListStore::parse(list).has_value()) << "not JSON";
    const QByteArray odd = R"({"version":1,"items":[{"filePath":"/media/clip.mp4","dTrimLength":null,
        "vOFps":"NaN","wmTextFontSize":1e308,"iOWidth":-1e308},{"filePath":"relative/clip.mp4"},{"filePath":""}]})";
    const auto records = MediaListStore::parse(odd);
    ASSERT_TRUE(records.has_value());
    // The relative path and the empty path are dropped, so only the first item remains. Its null,
    // "NaN" and out-of-range fields all keep the probed values.
    ASSERT_EQ(records->size(), 1) << "only absolute paths name a file";
    LSMedia m;
    makeProbed(m);
    MediaListStore::applyRecord(records->first(), m);
    EXPECT_EQ(m.dTrimLength, 10);
    EXPECT_EQ(m.vOFps, 25);
    EXPECT_EQ(m.wmTextFontSize, 60);
    EXPECT_EQ(m.iOWidth, 640);
    (void)nan;
    (void)inf;
}

TEST(SavedList, WhatCannotBeReadIsReportedForWhatItIsAndSetAsideUnderAFreeName)
{
    QTemporaryDir dir;
    MediaListStore store(dir.path());
    const QString list = store.listFilePath();
    // Each case puts a different bad thing at the same list path. Asides from earlier cases stay
    // in place, so every new aside must find a free name.
    const struct {
        const char* what;
        std::function<void()> make;
        const char* reason;
        bool permissions;
    } cases[] = {
        {"a folder", [&] { QDir().mkpath(list + QStringLiteral("/inside")); }, "is a folder", false},
        {"an unreadable file", [&] {
             write(list, R"({"version":1,"items":[]})");
             QFile::setPermissions(list, QFileDevice::WriteOwner);
         }, "cannot be read", true},
        {"damaged bytes", [&] { write(list, "{\"version\":1,\"items\":[{\"filePath\":"); }, "is damaged", false},
        {"another program's document", [&] { write(list, "[1,2,3]"); }, "is damaged", false},
        {"a newer list", [&] { write(list, R"({"version":99,"items":[]})"); }, "is damaged", false},
        {"a link to nothing", [&] { QFile::link(dir.filePath("nowhere"), list); }, "link to nothing", false},
    };
    QStringList asides;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier set-aside copy is never replaced.
        c.make();
        QString error, aside;
        std::optional<QList<MediaListStore::Record>> records;
        {
            std::optional<PermissionsApply> lowered;
            if (c.permissions) {
                lowered.emplace();
                // The lowered-permission scope is required to take effect, so the write-only file
                // really cannot be read.
                ASSERT_TRUE(lowered->effective());
            }
            records = store.load(&error, &aside);
        }
        EXPECT_FALSE(records.has_value());
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_TRUE(error.contains(list)) << error.toStdString();
        ASSERT_FALSE(aside.isEmpty());
        EXPECT_FALSE(asides.contains(aside));
        // A dangling link does not "exist" to QFileInfo, so isSymLink is checked as well.
        EXPECT_TRUE(QFileInfo(aside).exists() || QFileInfo(aside).isSymLink());
        EXPECT_FALSE(QFileInfo(list).exists() || QFileInfo(list).isSymLink());
        asides << aside;
    }
    EXPECT_TRUE(QFileInfo(asides[0]).isDir());
    // Owner read is restored so the set-aside copy can be compared byte for byte with what was
    // written.
    QFile::setPermissions(asides[1], QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readAll(asides[1]), R"({"version":1,"items":[]})");
    EXPECT_EQ(readAll(asides[2]), "{\"version\":1,\"items\":[{\"filePath\":");

    // A new list is written in its place.
    MediaListStore::Record r;
    r.fields[QStringLiteral("filePath")] = QStringLiteral("/media/clip.mp4");
    // Once the bad list has been moved aside, a save writes a new list that loads with one item.
    ASSERT_TRUE(store.save({r}));
    ASSERT_TRUE(store.load().has_value());
    EXPECT_EQ(store.load()->size(), 1);
}

TEST(SavedList, AListThatCannotBeMovedAsideIsNeverSavedOver)
{
    QTemporaryDir dir;
    MediaListStore store(dir.path());
    write(store.listFilePath(), "damaged, and in a folder that cannot be changed");
    // With no write permission on the folder, the damaged list cannot be renamed aside. aside is
    // set to "x" beforehand to show that load clears it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error, aside = QStringLiteral("x");
    {
        PermissionsApply lowered;
        ASSERT_TRUE(lowered.effective());
        EXPECT_FALSE(store.load(&error, &aside).has_value());
    }
    // Write permission is restored so QTemporaryDir can remove the folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(aside.isEmpty()) << "nothing was moved";
    QString saveError;
    // Save must refuse to write over the list that could not be moved aside, and the damaged bytes
    // must stay as they were.
    EXPECT_FALSE(store.save({}, &saveError));
    EXPECT_TRUE(saveError.contains(QStringLiteral("not saved"))) << saveError.toStdString();
    EXPECT_EQ(readAll(store.listFilePath()), "damaged, and in a folder that cannot be changed");
}

TEST(SavedSettings, AFolderInPlaceOfTheSettingsFileIsSetAsideAndTheDefaultsApply)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("trelvio/Trelvio 3.conf");
    QDir().mkpath(file + QStringLiteral("/inside"));
    {
        // The folder is renamed to ".corrupt", and the registered default of 2 applies. Setting 3
        // and synchronising writes a real file at the freed path, which the next instance reads
        // without failure.
        UserDefaults d(file);
        d.registerDefaults({{"AppMaxConvertNumKey", 2}});
        EXPECT_TRUE(d.loadFailed());
        EXPECT_EQ(d.setAsidePath(), file + QStringLiteral(".corrupt"));
        EXPECT_TRUE(d.loadFailureReason().contains(QStringLiteral("folder"))) << d.loadFailureReason().toStdString();
        EXPECT_EQ(d.integerForKey("AppMaxConvertNumKey"), 2);
        d.setInteger(3, "AppMaxConvertNumKey");
        EXPECT_TRUE(d.synchronize());
    }
    EXPECT_TRUE(QFileInfo(file + QStringLiteral(".corrupt/inside")).isDir()) << "the folder is kept as it was";
    UserDefaults again(file);
    EXPECT_FALSE(again.loadFailed());
    EXPECT_EQ(again.integerForKey("AppMaxConvertNumKey"), 3);
}

TEST(SavedSettings, StoredObjectsClaimingMoreThanTheyHoldMakeTheFileDamaged)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("s.conf");
    // What the program stores reads back as it was written.
    {
        UserDefaults d(file);
        // The explicit length of 6 keeps the embedded zero byte, which a plain C string would stop
        // at.
        d.setObject(QVariantList{QByteArray("TRBK\x00\x01", 6), QByteArray(300, '\xff')}, "BookmarksKey");
        d.setObject(QVariantMap{{"a", 1}, {"b", QStringList{"x", "y"}}}, "map");
        d.setObject(QStringList{"one", "two, three"}, "list");
        d.setColor(QColor(10, 20, 30), "color");
        ASSERT_TRUE(d.synchronize());
    }
    {
        UserDefaults d(file);
        EXPECT_FALSE(d.loadFailed()) << d.loadFailureReason().toStdString();
        EXPECT_EQ(d.objectForKey("BookmarksKey").toList().size(), 2);
        EXPECT_EQ(d.objectForKey("map").toMap().value("b").toStringList(), (QStringList{"x", "y"}));
        EXPECT_EQ(d.colorForKey("color"), QColor(10, 20, 30));
    }
    // A list that claims 2^31 elements in a few bytes (found by fuzzing: Qt
    // reserved gigabytes for it), a string longer than the value, a kind
    // the program never stores: the file is damaged and set aside unread.
    const QByteArray unsound[] = {
        "[General]\nBookmarksKey=@Variant(\\0\\0\\0\\t\\0\\x80\\0\\0\\0)\n",
        "[General]\nlist=@Variant(\\0\\0\\0\\v\\0\\0\\0\\x1\\0\\0\\0\\xff)\n",
        "[General]\nwhen=@Variant(\\0\\0\\0\\x10\\0\\0\\0\\0\\0)\n",
    };
    for (const QByteArray& bytes : unsound) {
        SCOPED_TRACE(bytes.toStdString());
        // Each unsound value overwrites the same file. The set-aside copy must hold exactly the
        // bytes written and is removed before the next case.
        write(file, bytes);
        UserDefaults d(file);
        EXPECT_TRUE(d.loadFailed());
        EXPECT_TRUE(d.loadFailureReason().contains(QStringLiteral("damaged"))) << d.loadFailureReason().toStdString();
        EXPECT_EQ(readAll(d.setAsidePath()), bytes);
        QFile::remove(d.setAsidePath());
    }
}

TEST(SavedSettings, AbsurdStoredNumbersReadAsUsableValues)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("s.conf");
    // Out-of-range numbers saturate instead of failing the load. 1e300, infinity and the 23-digit
    // value read as the largest qint64, -1e300 as the smallest, and NaN as 0.
    write(file, "[General]\nbig=1e300\nneg=-1e300\nnan=nan\ninf=inf\nhuge=99999999999999999999999\n");
    UserDefaults d(file);
    ASSERT_FALSE(d.loadFailed());
    EXPECT_EQ(d.integerForKey("big"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(d.integerForKey("neg"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(d.integerForKey("nan"), 0);
    EXPECT_EQ(d.integerForKey("inf"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(d.integerForKey("huge"), std::numeric_limits<qint64>::max());
}

}  // namespace
