/*
 * Unit tests pin down what the GlobalFun helpers return: splitting and formatting times, reading
 * clock strings back into seconds, escaping URL parameters, creating folders, picking unique
 * output paths, listing media files recursively, finding the home folder, bookmark data, the
 * format list, fitting sizes and encoding images. Most tests are tables of inputs, including NaN,
 * infinity, negative, empty and overflowing values, each checked against an exact expected string
 * or number. File-system tests build their fixtures inside a fresh QTemporaryDir, which removes
 * them when it leaves scope. Links and a name that is not valid UTF-8 are made with POSIX calls.
 * The tests share no state, so they can run in any order.
 */
#include "Platform/Bookmarks.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <pwd.h>
#include <unistd.h>

namespace {

// Edge inputs for the time helpers. NaN must come out as zero, and infinity as the largest
// whole-second result the tables expect.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Creates an empty file at path, or truncates an existing one, and closes it when f goes out of
// scope. It returns false when the open fails, for example when the parent is missing or is a
// plain file.
bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

// ------------------------------------------------------------ time texts ----

TEST(GlobalFunTime, GetHourSplitsWholeSeconds)
{
    // Holds the hours, minutes and seconds expected for one input.
    struct Case {
        double in;
        int h, m, s;
    };
    // Fractions are dropped: 59.9 gives 59 s, and 3661 gives 1 h 1 m 1 s (3600 + 60 + 1). A
    // negative input keeps its sign in every part: -61.5 gives 0, -1, -1. Huge values saturate:
    // 596523 h 14 m 7 s is 596523*3600 + 840 + 7 = 2147483647 s, and the negative case adds up to
    // -2147483648 s.
    const Case cases[] = {
        { 0, 0, 0, 0 },
        { 59.9, 0, 0, 59 },
        { 3661, 1, 1, 1 },
        { 86399.99, 23, 59, 59 },
        { -61.5, 0, -1, -1 },
        { kNaN, 0, 0, 0 },
        { 1e300, 596523, 14, 7 },
        { -1e300, -596523, -14, -8 },
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that every out-parameter is written, even when the result is all
        // zeros.
        int h = 99, m = 99, s = 99;
        GlobalFun::getHour(&h, &m, &s, c.in);
        EXPECT_EQ(h, c.h) << c.in;
        EXPECT_EQ(m, c.m) << c.in;
        EXPECT_EQ(s, c.s) << c.in;
    }
    // There is no expectation here. The case passes as long as the call returns without writing
    // through the null pointers.
    GlobalFun::getHour(nullptr, nullptr, nullptr, 10); // no out-parameters: nothing to write
}

// All three formats truncate rather than round. For example, 59.9 gives 59 s in the full form and
// 0.999999 gives .99 in the hundredths form.
TEST(GlobalFunTime, TimeTexts)
{
    struct Case {
        double in;
        const char* full;
        const char* minutes;
        const char* hundredths;
    };
    // The full form always shows hours, which can grow past two digits (360000 gives 100:00:00).
    // The minutes form adds hours only from 3600 on. The hundredths form never shows hours, so its
    // minutes run past 59: 3661 gives 61:01.00. Infinity clamps to 2147483647 s, which is 35791394
    // min 7 s in the hundredths form.
    const Case cases[] = {
        { 0, "00:00:00", "00:00", "00:00.00" },
        { 59, "00:00:59", "00:59", "00:59.00" },
        { 59.9, "00:00:59", "00:59", "00:59.90" },
        { 60, "00:01:00", "01:00", "01:00.00" },
        { 75.25, "00:01:15", "01:15", "01:15.25" },
        { 0.29, "00:00:00", "00:00", "00:00.29" },
        { 0.999999, "00:00:00", "00:00", "00:00.99" },
        { 3599.5, "00:59:59", "59:59", "59:59.50" },
        { 3600, "01:00:00", "01:00:00", "60:00.00" },
        { 3661, "01:01:01", "01:01:01", "61:01.00" },
        { 360000, "100:00:00", "100:00:00", "6000:00.00" },
        // Not a position: no undefined conversion, shown as zero or the largest value.
        { -5, "00:00:00", "00:00", "00:00.00" },
        { -1e300, "00:00:00", "00:00", "00:00.00" },
        { kNaN, "00:00:00", "00:00", "00:00.00" },
        { kInf, "596523:14:07", "596523:14:07", "35791394:07.00" },
    };
    // The input is streamed into each failure message so the failing row can be told apart.
    for (const Case& c : cases) {
        EXPECT_EQ(GlobalFun::getTimeStringBySecond(c.in), c.full) << c.in;
        EXPECT_EQ(GlobalFun::getMTimeStringBySecond(c.in), c.minutes) << c.in;
        EXPECT_EQ(GlobalFun::getMMSSMSTimeStr(c.in), c.hundredths) << c.in;
    }
}

TEST(GlobalFunTime, EstimateTexts)
{
    // Below a minute the seconds are rounded (59.6 gives 60). The plural depends on the raw value:
    // 1.0 is singular, 1.2 plural. From 60 s, minutes and seconds are shown. From 3600 s only
    // hours and minutes are shown, and leftover seconds are dropped (3719 gives 1 hour 1 minite).
    // Negative and NaN inputs read as zero seconds, and infinity clamps to 596523 hours 14
    // minites.
    const std::pair<double, const char*> cases[] = {
        { 0, "0 second remaining" },
        { 1.0, "1 second remaining" },
        { 1.2, "1 seconds remaining" },
        { 45, "45 seconds remaining" },
        { 59.6, "60 seconds remaining" },
        { 60, "1 minite 0 second remaining" },
        { 61, "1 minite 1 second remaining" },
        { 62, "1 minite 2 seconds remaining" },
        { 119, "1 minite 59 seconds remaining" },
        { 120, "2 minites 0 second remaining" },
        { 150, "2 minites 30 seconds remaining" },
        { 3599.9, "59 minites 59 seconds remaining" },
        { 3600, "1 hour 0 minite remaining" },
        { 3700, "1 hour 1 minite remaining" },
        { 3719, "1 hour 1 minite remaining" },
        { 3720, "1 hour 2 minites remaining" }, // the minute word follows the leftover seconds (> 119)
        { 3779, "1 hour 2 minites remaining" },
        { 7199, "1 hour 59 minites remaining" },
        { 7200, "2 hours 0 minite remaining" },
        { 7300, "2 hours 1 minite remaining" },
        { -30, "0 second remaining" },
        { kNaN, "0 second remaining" },
        { kInf, "596523 hours 14 minites remaining" },
    };
    for (const auto& [in, text] : cases)
        EXPECT_EQ(GlobalFun::getEstimateStrBySecond(in), text) << in;
}

TEST(GlobalFunTime, SecondsFromTimeText)
{
    // Parts are split on colons and read as hours, minutes and seconds, and any fourth part is
    // ignored. Each part takes its leading number and ignores what follows. "1x:2:3.25s" gives
    // 3600 + 120 + 3.25 = 3723.25, and a part with no number counts as 0. In "-00:00:05" the hours
    // are -0 and the 5 s are added unsigned, giving 5. Exponents are read, so "1e1" hours gives
    // 36000.
    const std::pair<const char*, double> cases[] = {
        { "", 0 },
        { "00:01:23", 83 },
        { "00:01:23.5", 83.5 },
        { "01:30", 5400 }, // the first part is always hours
        { "2", 7200 },
        { "01:02:03:04", 3723 },
        { "aa:01:bb", 60 },
        { " 1:2:3", 3723 },
        { "1x:2:3.25s", 3723.25 },
        { "-00:00:05", 5 }, // only the first part carries the sign
        { "-1:00:00", -3600 },
        { "1e1:0:0", 36000 },
        { "::", 0 },
        { "1e999:0:0", 0 }, // not representable: counts as no number
        { "nan:inf:1", 1 },
    };
    // EXPECT_DOUBLE_EQ allows a few units of rounding in the last place, which matters for
    // fractional results such as 83.5.
    for (const auto& [in, seconds] : cases)
        EXPECT_DOUBLE_EQ(GlobalFun::getSecondsByTimeString(QString::fromUtf8(in)), seconds) << in;
}

TEST(GlobalFunText, UrlParameterEscaping)
{
    // Only letters, digits and "-._~" pass unchanged. Everything else becomes %XX with uppercase
    // hex, and a space becomes %20, never "+".
    EXPECT_EQ(GlobalFun::encodedURLParameterString("abcXYZ019-._~"), "abcXYZ019-._~");
    EXPECT_EQ(GlobalFun::encodedURLParameterString(":/= +*,'()!@$?^[]{}"),
        "%3A%2F%3D%20%2B%2A%2C%27%28%29%21%40%24%3F%5E%5B%5D%7B%7D");
    // Characters that would end or change a query value are escaped too.
    EXPECT_EQ(GlobalFun::encodedURLParameterString("a&b;c#d%e\"<>\\|`"), "a%26b%3Bc%23d%25e%22%3C%3E%5C%7C%60");
    // Non-ASCII text is escaped byte by byte from its UTF-8 form, so é becomes %C3%A9.
    EXPECT_EQ(GlobalFun::encodedURLParameterString(QString::fromUtf8("é 3")), "%C3%A9%203");
    EXPECT_EQ(GlobalFun::encodedURLParameterString(QString()), "");
}

// ---------------------------------------------------------- paths, files ----

TEST(GlobalFunPaths, MakeSureFolderExsist)
{
    // The temporary folder is removed, with everything made below it, when tmp leaves scope.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // An empty path is refused rather than resolved to the current folder.
    EXPECT_FALSE(GlobalFun::MakeSureFolderExsist(QString()));
    EXPECT_TRUE(GlobalFun::MakeSureFolderExsist(tmp.path()));
    const QString deep = tmp.filePath("a/b/c");
    // Missing intermediate folders are created too, so a/b/c appears in one call.
    EXPECT_TRUE(GlobalFun::MakeSureFolderExsist(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    ASSERT_TRUE(touch(tmp.filePath("file")));
    // A path held by a plain file fails, and so does any path beneath that file, because no folder
    // can be made there.
    EXPECT_FALSE(GlobalFun::MakeSureFolderExsist(tmp.filePath("file")));
    EXPECT_FALSE(GlobalFun::MakeSureFolderExsist(tmp.filePath("file/sub")));
}

TEST(GlobalFunPaths, UniquePathsOnRealFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString clip = tmp.filePath("clip.mp4");

    // An extension is appended when it is missing or differs. Since the comparison is
    // case-sensitive, clip.MP4 becomes clip.MP4.mp4.
    EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(clip, "mp4"), clip) << "a free path comes back unchanged";
    EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(tmp.filePath("clip"), "mp4"), clip);
    EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(tmp.filePath("clip.mov"), "mp4"), tmp.filePath("clip.mov.mp4"));
    EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(tmp.filePath("clip.MP4"), "mp4"), tmp.filePath("clip.MP4.mp4"))
        << "the extension is compared case-sensitively";

    // Successive names, each taken in turn.
    ASSERT_TRUE(touch(clip));
    // Each result is touched before the next call, so the calls must return clip(1).mp4 through
    // clip(4).mp4 in turn.
    for (int n = 1; n <= 4; ++n) {
        const QString next = GlobalFun::makeSureFullPathIdentical(clip, "mp4");
        EXPECT_EQ(next, tmp.filePath(QStringLiteral("clip(%1).mp4").arg(n)));
        ASSERT_TRUE(touch(next));
    }
    // A taken name that carries the marker moves on to the next number.
    EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(tmp.filePath("clip(1).mp4"), "mp4"), tmp.filePath("clip(5).mp4"));

    // clip, clip(1), clip(2) present: clip(3).
    QTemporaryDir tmp2;
    // Numbering takes the first free n counting up from 1, so with clip(1) and clip(2) taken the
    // answer is clip(3).
    for (const char* name : { "clip.mp4", "clip(1).mp4", "clip(2).mp4" })
        ASSERT_TRUE(touch(tmp2.filePath(name)));
    EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(tmp2.filePath("clip.mp4"), "mp4"), tmp2.filePath("clip(3).mp4"));

    // A dangling link takes its name too: writing there would follow it.
    ASSERT_EQ(symlink("/nonexistent/target", QFile::encodeName(tmp2.filePath("link.mp4")).constData()), 0);
    // A check that follows links would find no file here and reuse the name, so the path itself
    // must count as taken.
    EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(tmp2.filePath("link.mp4"), "mp4"), tmp2.filePath("link(1).mp4"));
}

TEST(GlobalFunPaths, UniquePathMarkerInFolderNameStaysPut)
{
    QTemporaryDir tmp;
    // The folder name already contains "(1)". The results show that only the file name's marker is
    // read and numbered.
    const QString folder = tmp.filePath("take(1)");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(touch(folder + "/clip.mp4"));
    EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(folder + "/clip.mp4", "mp4"), folder + "/clip(1).mp4");
    ASSERT_TRUE(touch(folder + "/clip(1).mp4"));
    EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(folder + "/clip.mp4", "mp4"), folder + "/clip(2).mp4");
}

TEST(GlobalFunPaths, RecursiveListing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    ASSERT_TRUE(QDir().mkpath(root + "/sub/deeper"));
    ASSERT_TRUE(QDir().mkpath(root + "/.hidden"));
    // The folder is still entered, so i.mp4 inside it is found.
    ASSERT_TRUE(QDir().mkpath(root + "/folder.mp4")); // a folder is never a match itself
    // This mixes upper- and lower-case extensions, hidden names, a file with no extension and
    // nested folders, to check case-insensitive matching at every depth.
    for (const char* name : { "a.mp4", "b.MOV", "c.txt", "noext", ".d.Mp4", "sub/e.mkv", "sub/deeper/f.MKV",
             "sub/deeper/g.jpg", ".hidden/h.mov", "folder.mp4/i.mp4" })
        ASSERT_TRUE(touch(root + "/" + name));
    // A loop back to the root and a link to a file; a dangling link is skipped.
    ASSERT_EQ(symlink("..", QFile::encodeName(root + "/sub/loop").constData()), 0);
    // The loop link points back at the root. The expected list holds each real file once, so the
    // walk must not follow that link into an endless or duplicated listing.
    ASSERT_EQ(symlink("../a.mp4", QFile::encodeName(root + "/sub/linked.mp4").constData()), 0);
    ASSERT_EQ(symlink("nowhere.mp4", QFile::encodeName(root + "/dangling.mp4").constData()), 0);
    // A name that is not valid UTF-8 cannot come back as a path that names it.
    const QByteArray badName = QFile::encodeName(root) + "/bad\xff.mp4";
    // The name is built as raw bytes and created with fopen, so the 0xff byte reaches the file
    // system unchanged. A QString path could not carry it.
    FILE* f = fopen(badName.constData(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);

    QStringList found = GlobalFun::fileListAtDirenctory(root, { "mp4", "mov", "mkv" });
    QStringList expected = { root + "/a.mp4", root + "/b.MOV", root + "/.d.Mp4", root + "/sub/e.mkv",
        root + "/sub/deeper/f.MKV", root + "/.hidden/h.mov", root + "/folder.mp4/i.mp4", root + "/sub/linked.mp4" };
    // Both lists are sorted because the listing follows file-system order, which can vary between
    // runs.
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);

    // The same with a trailing slash on the folder.
    QStringList again = GlobalFun::fileListAtDirenctory(root + "/", { "MP4" });
    // The filter is given in upper case and the root ends in a slash. The results still use single
    // slashes and match lower-case and mixed-case files.
    again.sort();
    EXPECT_EQ(again,
        QStringList({ root + "/.d.Mp4", root + "/a.mp4", root + "/folder.mp4/i.mp4", root + "/sub/linked.mp4" }));

    unlink(badName.constData()); // the temporary folder's clean-up cannot name it either

    // A missing folder, a plain file given as the folder, and an empty extension list each give an
    // empty result.
    EXPECT_TRUE(GlobalFun::fileListAtDirenctory(root + "/missing", { "mp4" }).isEmpty());
    EXPECT_TRUE(GlobalFun::fileListAtDirenctory(root + "/a.mp4", { "mp4" }).isEmpty());
    EXPECT_TRUE(GlobalFun::fileListAtDirenctory(root, {}).isEmpty());
}

TEST(GlobalFunPaths, RecursiveListingKeepsFileSystemOrderWithFoldersInPlace)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    ASSERT_TRUE(QDir().mkpath(root + "/d"));
    ASSERT_TRUE(touch(root + "/x.mp3"));
    ASSERT_TRUE(touch(root + "/d/y.mp3"));
    ASSERT_TRUE(touch(root + "/d/z.mp3"));
    // x.mp3 sits at the top level and two files sit in d, so three entries are expected.
    const QStringList found = GlobalFun::fileListAtDirenctory(root, { "mp3" });
    ASSERT_EQ(found.size(), 3);
    // The folder's files stay together where the folder was met.
    const qsizetype x = found.indexOf(root + "/x.mp3");
    ASSERT_NE(x, -1);
    // If x comes first, d's files sit at 1 and 2. Otherwise they sit at 0 and 1. If d's files were
    // split around x, one of the checks below would see x instead.
    const qsizetype firstInD = x == 0 ? 1 : 0;
    EXPECT_TRUE(found[firstInD].startsWith(root + "/d/"));
    EXPECT_TRUE(found[firstInD + 1].startsWith(root + "/d/"));
}

TEST(GlobalFunPaths, RealHomeDirectoryComesFromTheAccountDatabase)
{
    // The expected value comes from the account database when it has an entry with a non-empty
    // home folder. Otherwise it falls back to the HOME variable.
    const passwd* pw = getpwuid(getuid());
    if (pw && pw->pw_dir && *pw->pw_dir)
        EXPECT_EQ(GlobalFun::RealHomeDirectory(), QFile::decodeName(pw->pw_dir));
    else
        EXPECT_EQ(GlobalFun::RealHomeDirectory(), qEnvironmentVariable("HOME"));
    // The test world points HOME elsewhere; the account's home is unaffected by it.
    EXPECT_FALSE(GlobalFun::RealHomeDirectory().isEmpty());
}

TEST(GlobalFunPaths, BookmarkDataForURL)
{
    QTemporaryDir tmp;
    // An empty URL, a non-file URL and a local path that does not exist all give no data.
    EXPECT_TRUE(GlobalFun::BookmarkDataForURL(QUrl()).isEmpty());
    EXPECT_TRUE(GlobalFun::BookmarkDataForURL(QUrl("https://example.invalid/x")).isEmpty());
    EXPECT_TRUE(GlobalFun::BookmarkDataForURL(QUrl::fromLocalFile(tmp.filePath("gone"))).isEmpty());
    const QByteArray data = GlobalFun::BookmarkDataForURL(QUrl::fromLocalFile(tmp.path()));
    ASSERT_FALSE(data.isEmpty());
    // A round trip must resolve back to the same folder, compared in cleaned form, and must not be
    // marked stale.
    const auto resolved = Bookmarks::resolve(data);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, QDir::cleanPath(tmp.path()));
    EXPECT_FALSE(resolved->stale);
}

TEST(GlobalFunPaths, FFMpegPathComesFromTheFramework)
{
    // Both GlobalFun and a default-built FFmpegTools report the path from ZKUtils. Setting
    // ffmpegPath on an instance overrides it for that instance only.
    EXPECT_EQ(GlobalFun::getFFMpegPath(), ZKUtils::getFFMpegPath());
    EXPECT_EQ(FFmpegTools().ffmpeg(), ZKUtils::getFFMpegPath());
    FFmpegTools tools;
    tools.ffmpegPath = "/opt/tools/ffmpeg";
    EXPECT_EQ(tools.ffmpeg(), "/opt/tools/ffmpeg");
}

TEST(GlobalFunPaths, SupportedFormats)
{
    const QStringList fmts = GlobalFun::getSupportedFmts();
    const QStringList expected = { "wmv", "rm", "mpg", "mpeg", "ts", "mts", "avi", "mkv", "mov", "flv", "mp4", "rmvb",
        "vob", "m4v", "3gp", "nsv", "ogm", "asf", "f4v", "swf", "mp3", "wav", "m4a", "ape", "ogg", "flac", "aac", "wma",
        "ac3", "amr", "m4r", "mp2", "dsd" };
    // The whole list is compared with EXPECT_EQ, so the order of its 33 entries is part of what is
    // tested, not just which entries it holds.
    EXPECT_EQ(fmts.size(), 33);
    EXPECT_EQ(fmts, expected);
    EXPECT_EQ(fmts.first(), "wmv");
    EXPECT_EQ(fmts.last(), "dsd");
    for (const char* e : { "vob", "m4v", "m4r" })
        EXPECT_TRUE(fmts.contains(e)) << e;
}

// ------------------------------------------------------ images, geometry ----

TEST(GlobalFunGeometry, SizeFitting)
{
    // A source size, its bound, the expected fitted size, and the scale factor expected in the
    // out-parameter.
    struct Case {
        QSizeF in, max, out;
        double rate; // 0: the out factor stays untouched
    };
    // Sizes shrink but never grow. 1920x1080 into 480x480 scales by 1920/480 = 4 to give 480x270.
    // 100x400 into 200x200 is bound by height, 400/200 = 2, giving 50x200. Sizes that already fit
    // are returned unchanged, and the factor is left alone.
    const Case cases[] = {
        { { 1920, 1080 }, { 480, 480 }, { 480, 270 }, 4.0 }, { { 100, 50 }, { 480, 480 }, { 100, 50 }, 0 },
        { { 480, 480 }, { 480, 480 }, { 480, 480 }, 0 }, { { 500, 100 }, { 250, 100 }, { 250, 50 }, 2.0 },
        { { 100, 400 }, { 200, 200 }, { 50, 200 }, 2.0 }, { { 0, 0 }, { 0, 0 }, { 0, 0 }, 0 }, // nothing to fit
        { { 0, 300 }, { 0, 100 }, { 0, 100 }, 3.0 }, // a zero side against a zero bound fits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobalFun::getSizeWithOrigin(c.in, c.max), c.out) << c.in.width() << "x" << c.in.height();
        // Starting from -7 shows whether the factor was written. The out-parameter must stay
        // untouched when no scaling takes place.
        double rate = -7;
        EXPECT_EQ(GlobalFun::getSizeWithOrigin(c.in, c.max, &rate), c.out);
        EXPECT_DOUBLE_EQ(rate, c.rate == 0 ? -7 : c.rate);
    }
    // A zero bound against a real side scales to nothing rather than to NaN.
    const QSizeF squashed = GlobalFun::getSizeWithOrigin({ 100, 50 }, { 0, 480 });
    // Both sides come out as zero, even the height that fitted on its own.
    EXPECT_EQ(squashed, QSizeF(0, 0));
}

TEST(GlobalFunImage, TypeNamesPickTheFormat)
{
    // A small ARGB32 image of a known size, so each encoding can be decoded and its size checked.
    QImage img(8, 6, QImage::Format_ARGB32);
    img.fill(QColor(10, 200, 30));
    // Each accepted type name is paired with the format name QImageReader reports for the bytes,
    // so the check proves which encoder was actually used. Only all-lower or all-upper spellings
    // are listed.
    const std::pair<const char*, QByteArray> known[] = {
        { "tif", "tiff" },
        { "tiff", "tiff" },
        { "TIF", "tiff" },
        { "TIFF", "tiff" },
        { "bmp", "bmp" },
        { "BMP", "bmp" },
        { "gif", "gif" },
        { "GIF", "gif" },
        { "jpg", "jpeg" },
        { "jpeg", "jpeg" },
        { "JPG", "jpeg" },
        { "JPEG", "jpeg" },
        { "png", "png" },
        { "PNG", "png" },
    };
    for (const auto& [type, readerFormat] : known) {
        QByteArray data = GlobalFun::image(img, type);
        ASSERT_FALSE(data.isEmpty()) << type;
        // QImageReader guesses the format from the content alone, with no hint from the type name.
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), readerFormat) << type;
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), QSize(8, 6)) << type;
    }
    for (const char* type : { "jpg2000", "jpeg2000", "JPG2000", "JPEG2000" }) {
        const QByteArray data = GlobalFun::image(img, type);
        // The JPEG 2000 names are checked only by the first 12 bytes of the output, not read back.
        EXPECT_TRUE(data.startsWith(QByteArray("\x00\x00\x00\x0cjP  \r\n\x87\n", 12))) << type;
    }
    // Mixed case, unknown names, near-miss spellings and an empty name all give no data.
    for (const char* type : { "", "Png", "Tiff", "jp2", "webp", "jpeg 2000", "gif " })
        EXPECT_TRUE(GlobalFun::image(img, type).isEmpty()) << type;
    // A null image gives no data even with a valid type.
    EXPECT_TRUE(GlobalFun::image(QImage(), "png").isEmpty());
}

TEST(GlobalFunImage, BitmapHasThePictureSizeInPointsAndKeepsAlpha)
{
    QImage img(40, 20, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0, 128));
    // A 40x20 bitmap at ratio 2 is 20x10 in points, and the encoder must write it at that point
    // size.
    img.setDevicePixelRatio(2.0);
    QByteArray data = GlobalFun::image(img, "png");
    QImage back;
    ASSERT_TRUE(back.loadFromData(data, "png"));
    EXPECT_EQ(back.size(), QSize(20, 10));
    // The tolerances allow for rounding when a half-transparent colour is scaled and stored.
    EXPECT_NEAR(qAlpha(back.pixel(5, 5)), 128, 1);
    EXPECT_NEAR(qRed(back.pixel(5, 5)), 255, 2);

    // Less than a point in a direction: no bitmap to encode.
    QImage tiny(1, 1, QImage::Format_ARGB32);
    // At ratio 2 a 1x1 bitmap is half a point on each side, which rounds to an empty size.
    tiny.fill(Qt::white);
    tiny.setDevicePixelRatio(2.0);
    EXPECT_TRUE(GlobalFun::image(tiny, "png").isEmpty());
}
