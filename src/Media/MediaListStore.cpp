/*
 * Keeps the media list on disk and brings it back. recordForMedia turns an item into a Record of
 * JSON fields plus pictures. save writes each picture once, under a name taken from a hash of its
 * bytes, and then replaces the whole list in one step. load reads the list through parse and moves
 * an unusable list aside instead of using it. A loaded Record has its pictures read by loadImages,
 * is registered with noteLoaded so the next save reuses the picture files already there, and is
 * put into a freshly probed item by applyRecord; save, load and noteLoaded share m_stored and
 * m_blockedReason under m_saveMutex.
 */
#include "Media/MediaListStore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

// Written into every saved list; parse accepts a list without a version or with any numeric
// version from 0 up to this.
constexpr int kVersion = 1;

// Gives "#AARRGGBB", so a colour's transparency survives the round trip through colorFrom.
QString colorText(const QColor& c)
{
    return c.name(QColor::HexArgb);
}

// A missing, non-string or unparsable value gives an invalid colour, and then the item's current
// colour is kept.
QColor colorFrom(const QJsonValue& v, const QColor& fallback)
{
    const QColor c = QColor::fromString(v.toString());
    return c.isValid() ? c : fallback;
}

// A list larger than this is not one this program wrote (ten thousand items
// take a few megabytes).
constexpr qint64 kMaxListBytes = 64 * 1024 * 1024;

// A free name beside the list for keeping a copy that cannot be read;
// nothing already there is ever replaced.
QString asideName(const QString& path)
{
    // Candidates run ".unreadable", then ".unreadable-1", "-2" and so on; the symlink test also
    // skips a dangling link, which QFileInfo::exists reports as absent.
    const QString base = path + QStringLiteral(".unreadable");
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

}  // namespace

MediaListStore::MediaListStore(const QString& folder) : m_folder(folder) {}

QString MediaListStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/trelvio");
}

QString MediaListStore::listFilePath() const
{
    return m_folder + QStringLiteral("/medialist.json");
}

QString MediaListStore::imagesFolder() const
{
    return m_folder + QStringLiteral("/images");
}

// Enums are stored as plain numbers and colours as text; the pictures travel beside the fields and
// get file names only when save stores them.
MediaListStore::Record MediaListStore::recordForMedia(const LSMedia& m)
{
    Record r;
    QJsonObject& o = r.fields;
    o[QStringLiteral("filePath")] = m.filePath;
    o[QStringLiteral("strOutFileName")] = m.strOutFileName;
    o[QStringLiteral("strOutFileExt")] = m.strOutFileExt;
    o[QStringLiteral("strFmtName")] = m.strFmtName;
    o[QStringLiteral("eumDestFmtType")] = m.eumDestFmtType;
    o[QStringLiteral("strDescription")] = m.strDescription;
    o[QStringLiteral("strProfileName")] = m.strProfileName;
    o[QStringLiteral("strProfileType")] = m.strProfileType;
    o[QStringLiteral("bSampeQuality")] = m.bSampeQuality;
    o[QStringLiteral("iOWidth")] = m.iOWidth;
    o[QStringLiteral("iOHeight")] = m.iOHeight;
    o[QStringLiteral("aspectOption")] = m.aspectOption;
    o[QStringLiteral("dVOBitrate")] = m.dVOBitrate;
    o[QStringLiteral("vOFps")] = m.vOFps;
    o[QStringLiteral("strOResolution")] = m.strOResolution;
    o[QStringLiteral("vOVCodecName")] = m.vOVCodecName;
    o[QStringLiteral("readableVOCodecName")] = m.readableVOCodecName;
    o[QStringLiteral("dAOBitrate")] = m.dAOBitrate;
    o[QStringLiteral("dAOSamplerate")] = m.dAOSamplerate;
    o[QStringLiteral("vOACodecName")] = m.vOACodecName;
    o[QStringLiteral("readableAOCodecName")] = m.readableAOCodecName;
    o[QStringLiteral("dTrimStart")] = m.dTrimStart;
    o[QStringLiteral("dTrimLength")] = m.dTrimLength;
    o[QStringLiteral("dSplitStart")] = m.dSplitStart;
    o[QStringLiteral("dSplitLength")] = m.dSplitLength;
    o[QStringLiteral("eumCropType")] = int(m.eumCropType);
    // Stored in the order x, y, width, height, the same order applyRecord reads back.
    o[QStringLiteral("rcCroped")] = QJsonArray{m.rcCroped.x(), m.rcCroped.y(), m.rcCroped.width(), m.rcCroped.height()};
    o[QStringLiteral("waterMarkType")] = qint64(m.waterMarkType);
    o[QStringLiteral("waterMartText")] = m.waterMartText;
    o[QStringLiteral("wmTextColor")] = colorText(m.wmTextColor);
    o[QStringLiteral("wmTextBgColor")] = colorText(m.wmTextBgColor);
    o[QStringLiteral("wmTextFontSize")] = qint64(m.wmTextFontSize);
    o[QStringLiteral("wmTransValue")] = m.wmTransValue;
    o[QStringLiteral("wmItemPosition")] = qint64(m.wmItemPosition);
    auto numbers = [](const QList<int>& list) {
        QJsonArray a;
        for (const int n : list)
            a.append(n);
        return a;
    };
    o[QStringLiteral("aryAudioTracks")] = numbers(m.aryAudioTracks);
    o[QStringLiteral("arySubtitleTracks")] = numbers(m.arySubtitleTracks);
    o[QStringLiteral("bNoSubtitles")] = m.bNoSubtitles;
    o[QStringLiteral("bSameSizeAsSource")] = m.bSameSizeAsSource;
    o[QStringLiteral("bSameFpsAsSource")] = m.bSameFpsAsSource;
    o[QStringLiteral("eumDeinterlace")] = qint64(m.eumDeinterlace);
    o[QStringLiteral("eumFieldLook")] = qint64(m.eumFieldLook);
    r.thumbnail = m.imgThumbnail;
    r.format = m.imgFormat;
    r.waterMark = m.waterMarkImage;
    return r;
}

// Each key that is missing, of the wrong JSON type or outside its range leaves the field as it
// was. The item must already be probed, because the edit ranges and track counts below are
// measured against the probed file.
void MediaListStore::applyRecord(const Record& r, LSMedia& m)
{
    // The saved list is outside input: a value that is not a finite number
    // within what the program can use is refused (the item keeps the value
    // its profile gave it), so no conversion is ever undefined.
    const QJsonObject& o = r.fields;
    auto str = [&o](const char* key, const QString& fallback) {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isString() ? v.toString() : fallback;
    };
    auto num = [&o](const char* key, double lo, double hi) -> std::optional<double> {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble())
            return std::nullopt;
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < lo || d > hi)
            return std::nullopt;
        return d;
    };
    auto real = [&num](const char* key, double lo, double hi, double fallback) {
        return num(key, lo, hi).value_or(fallback);
    };
    // Fractions are cut toward zero, so an aspectOption saved as 2.7 becomes 2 (AspectOption16x9),
    // while 4 is out of range and keeps the current value.
    auto whole = [&num](const char* key, double lo, double hi, int64_t fallback) -> int64_t {
        const std::optional<double> d = num(key, lo, hi);
        return d ? static_cast<int64_t>(std::trunc(*d)) : fallback;
    };
    m.strOutFileName = str("strOutFileName", m.strOutFileName);
    m.strOutFileExt = str("strOutFileExt", m.strOutFileExt);
    m.strFmtName = str("strFmtName", m.strFmtName);
    // Any whole number from 0 to 64 is taken as it is; only values outside that range keep the
    // current type.
    m.eumDestFmtType = int32_t(whole("eumDestFmtType", 0, 64, m.eumDestFmtType));
    m.strDescription = str("strDescription", m.strDescription);
    m.strProfileName = str("strProfileName", m.strProfileName);
    m.strProfileType = str("strProfileType", m.strProfileType);
    if (o.value(QStringLiteral("bSampeQuality")).isBool())
        m.bSampeQuality = o.value(QStringLiteral("bSampeQuality")).toBool();
    m.iOWidth = int32_t(whole("iOWidth", 0, kMaxSavedSide, m.iOWidth));
    m.iOHeight = int32_t(whole("iOHeight", 0, kMaxSavedSide, m.iOHeight));
    m.aspectOption = int32_t(whole("aspectOption", AspectOptionSource, AspectOption4x3, m.aspectOption));
    m.dVOBitrate = real("dVOBitrate", 0, kMaxSavedBitrate, m.dVOBitrate);
    m.vOFps = real("vOFps", 0, 1000, m.vOFps);
    m.strOResolution = str("strOResolution", m.strOResolution);
    m.vOVCodecName = str("vOVCodecName", m.vOVCodecName);
    m.readableVOCodecName = str("readableVOCodecName", m.readableVOCodecName);
    m.dAOBitrate = real("dAOBitrate", 0, kMaxSavedBitrate, m.dAOBitrate);
    m.dAOSamplerate = real("dAOSamplerate", 0, 768000, m.dAOSamplerate);
    m.vOACodecName = str("vOACodecName", m.vOACodecName);
    m.readableAOCodecName = str("readableAOCodecName", m.readableAOCodecName);
    // Edits are kept inside the file as it is now: a file that got shorter
    // since keeps a range that still lies within it.
    const double end = std::isfinite(m.startTime + m.duration) ? std::max(0.0, m.startTime + m.duration) : 0.0;
    const double inf = std::numeric_limits<double>::infinity();
    // The infinite bounds let any finite number through, so out-of-range edits are clamped rather
    // than refused. Split is clamped before trim, and each length to what remains after its
    // already clamped start: with startTime 0 and duration 60, a saved trim of start 50 and length
    // 30 becomes start 50, length 10. When the end is not finite, every start and length becomes
    // 0.
    m.dSplitStart = std::clamp(real("dSplitStart", -inf, inf, m.dSplitStart), 0.0, end);
    m.dSplitLength = std::clamp(real("dSplitLength", -inf, inf, m.dSplitLength), 0.0, end - m.dSplitStart);
    m.dTrimStart = std::clamp(real("dTrimStart", -inf, inf, m.dTrimStart), 0.0, end);
    m.dTrimLength = std::clamp(real("dTrimLength", -inf, inf, m.dTrimLength), 0.0, end - m.dTrimStart);
    m.eumCropType = ::eumCropType(whole("eumCropType", CropTypeNone, CropTypeFree, m.eumCropType));
    const QJsonArray rc = o.value(QStringLiteral("rcCroped")).toArray();
    // An array of another length, or any element that is not a number from 0 to kMaxSavedSide,
    // leaves the whole crop unchanged; x and y are bounded like width and height.
    if (rc.size() == 4) {
        // A crop lies within a picture of at most kMaxSavedSide a side.
        bool usable = true;
        double v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = rc[i].toDouble(std::nan(""));
            usable = usable && rc[i].isDouble() && std::isfinite(v[i]) && v[i] >= 0 && v[i] <= kMaxSavedSide;
        }
        if (usable)
            m.rcCroped = QRectF(v[0], v[1], v[2], v[3]);
    }
    m.waterMarkType = ::waterMarkType(whole("waterMarkType", WaterMarkTypeText, WaterMarkTypeImage, m.waterMarkType));
    m.waterMartText = str("waterMartText", m.waterMartText);
    m.wmTextColor = colorFrom(o.value(QStringLiteral("wmTextColor")), m.wmTextColor);
    m.wmTextBgColor = colorFrom(o.value(QStringLiteral("wmTextBgColor")), m.wmTextBgColor);
    m.wmTextFontSize = whole("wmTextFontSize", 1, 4096, m.wmTextFontSize);
    m.wmTransValue = real("wmTransValue", 0, 1, m.wmTransValue);
    m.wmItemPosition = ::wmItemPosition(whole("wmItemPosition", WMPositionTopLeft, WMPositionBottomRight, m.wmItemPosition));
    // Track numbers the file no longer has are dropped.
    auto tracks = [&o](const char* key, qsizetype count) {
        QList<int> out;
        for (const QJsonValue& v : o.value(QLatin1String(key)).toArray()) {
            const int n = v.toInt();
            if (v.isDouble() && n >= 1 && n <= count && !out.contains(n))
                out << n;
        }
        return out;
    };
    m.aryAudioTracks = tracks("aryAudioTracks", m.audioStreams.size());
    m.arySubtitleTracks = tracks("arySubtitleTracks", m.subtitleStreams.size());
    if (o.value(QStringLiteral("bNoSubtitles")).isBool())
        m.bNoSubtitles = o.value(QStringLiteral("bNoSubtitles")).toBool();
    if (o.value(QStringLiteral("bSameSizeAsSource")).isBool())
        m.bSameSizeAsSource = o.value(QStringLiteral("bSameSizeAsSource")).toBool();
    if (o.value(QStringLiteral("bSameFpsAsSource")).isBool())
        m.bSameFpsAsSource = o.value(QStringLiteral("bSameFpsAsSource")).toBool();
    m.eumDeinterlace = ::eumDeinterlace(whole("eumDeinterlace", DeinterlaceAutomatic, DeinterlaceNever, m.eumDeinterlace));
    m.eumFieldLook = ::eumFieldLook(whole("eumFieldLook", FieldLookNotDone, FieldLookFailed, m.eumFieldLook));
    // A picture that was not read (null) leaves the item's own picture in place.
    if (!r.thumbnail.isNull())
        m.imgThumbnail = r.thumbnail;
    if (!r.format.isNull())
        m.imgFormat = r.format;
    if (!r.waterMark.isNull())
        m.waterMarkImage = r.waterMark;
}

// Encodes in memory first because the file name is the SHA-1 of the encoded bytes, so pictures
// that encode identically share one file, and a file already there is not written again. The
// cache, keyed by QImage::cacheKey, skips encoding a picture stored before, but only while its
// file still exists. An empty result (null picture, or a failed encode or write) means the record
// gets no name for that picture.
QString MediaListStore::storeImage(const QImage& image, const char* format, QHash<qint64, QString>& cache)
{
    if (image.isNull())
        return {};
    const auto found = cache.constFind(image.cacheKey());
    if (found != cache.constEnd() && QFile::exists(imagesFolder() + QLatin1Char('/') + found.value()))
        return found.value();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "jpg") == 0)
        writer.setQuality(88);
    // JPEG cannot hold transparency, so the picture is converted to RGB32 first; save asks for jpg
    // only for thumbnails without an alpha channel.
    const QImage toWrite = qstrcmp(format, "jpg") == 0 ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(toWrite))
        return {};
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())
        + QLatin1Char('.') + QLatin1String(format);
    const QString path = imagesFolder() + QLatin1Char('/') + name;
    if (!QFile::exists(path)) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return {};
    }
    cache.insert(image.cacheKey(), name);
    return name;
}

// Once load has set a blocking reason, every save of this store fails with it, since nothing in
// this class clears it. Pictures are written before the list, so the committed list names no
// picture this save failed to write. If the list write fails, the old list stays, because
// QSaveFile replaces it only on commit.
bool MediaListStore::save(const QList<Record>& records, QString* error)
{
    QMutexLocker lock(&m_saveMutex);
    if (!m_blockedReason.isEmpty()) {
        if (error)
            *error = m_blockedReason;
        return false;
    }
    if (!QDir().mkpath(imagesFolder())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(imagesFolder());
        return false;
    }
    QJsonArray items;
    QStringList referenced;
    for (const Record& r : records) {
        QJsonObject o = r.fields;
        // A picture with transparency (an audio item's icon) keeps it.
        const QString thumb = storeImage(r.thumbnail, r.thumbnail.hasAlphaChannel() ? "png" : "jpg", m_stored);
        const QString fmt = storeImage(r.format, "png", m_stored);
        const QString wm = storeImage(r.waterMark, "png", m_stored);
        if (!thumb.isEmpty())
            o[QStringLiteral("thumbnail")] = thumb;
        if (!fmt.isEmpty())
            o[QStringLiteral("formatImage")] = fmt;
        if (!wm.isEmpty())
            o[QStringLiteral("waterMarkImage")] = wm;
        // Empty names from absent or failed pictures are collected too and removed below, before
        // the comparison.
        referenced << thumb << fmt << wm;
        items.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("version")] = kVersion;
    root[QStringLiteral("items")] = items;

    QSaveFile file(listFilePath());
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }

    // Pictures nothing refers to any more go, once the new list is in place.
    referenced.removeAll(QString());
    // Sorting and removing duplicates make the comparison ignore item order, so saving an
    // unchanged or merely reordered list skips the folder scan.
    referenced.sort();
    referenced.removeDuplicates();
    if (referenced != m_lastReferenced) {
        const QSet<QString> keep(referenced.begin(), referenced.end());
        QDir dir(imagesFolder());
        // Every file in images/ that this list does not name is removed, whatever put it there.
        for (const QString& name : dir.entryList(QDir::Files)) {
            if (!keep.contains(name))
                dir.remove(name);
        }
        // Cache entries whose file was just removed go as well, so the cache keeps only names the
        // current list uses.
        for (auto it = m_stored.begin(); it != m_stored.end();) {
            it = keep.contains(it.value()) ? std::next(it) : m_stored.erase(it);
        }
        m_lastReferenced = referenced;
    }
    return true;
}

// The parse error is checked before the shape, because doc.object() of a failed parse is only
// empty. Items that are not objects, or whose filePath is empty or relative, are skipped without
// an error, so a list of broken items still parses, just with fewer records.
std::optional<QList<MediaListStore::Record>> MediaListStore::parse(const QByteArray& bytes, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    const QJsonObject root = doc.object();
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    if (!doc.isObject() || !root.value(QStringLiteral("items")).isArray()) {
        if (error)
            *error = QStringLiteral("not a media list");
        return std::nullopt;
    }
    const QJsonValue version = root.value(QStringLiteral("version"));
    // Version 2 or above, a negative version and a non-numeric version are refused.
    if (!version.isUndefined() && !(version.isDouble() && version.toDouble() >= 0 && version.toDouble() <= kVersion)) {
        if (error)
            *error = QStringLiteral("a list of an unknown version");
        return std::nullopt;
    }
    QList<Record> records;
    for (const QJsonValue& v : root.value(QStringLiteral("items")).toArray()) {
        const QJsonObject o = v.toObject();
        // Only absolute paths name a file whatever the working folder.
        const QString path = o.value(QStringLiteral("filePath")).toString();
        if (path.isEmpty() || !QDir::isAbsolutePath(path))
            continue;
        Record r;
        r.fields = o;
        // Only plain names inside images/ are taken.
        auto fileName = [&o](const char* key) {
            const QString name = o.value(QLatin1String(key)).toString();
            // "thumb.png" is kept, while "a/b.png", ".hidden" and ".." become empty, which means
            // no picture.
            return name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) ? QString() : name;
        };
        r.thumbnailFile = fileName("thumbnail");
        r.formatFile = fileName("formatImage");
        r.waterMarkFile = fileName("waterMarkImage");
        records << r;
    }
    return records;
}

// The entry is checked in this order: a folder, not a regular file (such as a link to nothing),
// too large, not openable, not parsable. The first check that fails gives the reason.
std::optional<QList<MediaListStore::Record>> MediaListStore::load(QString* error, QString* asidePath)
{
    const QString path = listFilePath();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QList<Record>{};

    QString reason;
    std::optional<QList<Record>> records;
    if (info.isDir()) {
        reason = QStringLiteral("%1 is a folder, not a file").arg(path);
    } else if (!info.isFile()) {
        reason = info.isSymLink() && !info.exists() ? QStringLiteral("%1 is a link to nothing").arg(path)
                                                    : QStringLiteral("%1 is not a regular file").arg(path);
    } else if (info.size() > kMaxListBytes) {
        reason = QStringLiteral("%1 is too large to be a media list (%2 bytes)").arg(path).arg(info.size());
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            reason = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        } else {
            QString parseError;
            // Reading stops at kMaxListBytes even if the file grew after the size check.
            records = parse(file.read(kMaxListBytes), &parseError);
            if (!records)
                reason = QStringLiteral("%1 is damaged: %2").arg(path, parseError);
        }
    }
    if (records)
        return records;

    // What cannot be read is moved aside under a free name, so the next save
    // never replaces it; when even that fails, saving stays off.
    if (error)
        *error = reason;
    const QString aside = asideName(path);
    // On success the next save writes a fresh list at the old path. On failure the blocking reason
    // is set under the save lock, because save reads it there, and every later save of this store
    // refuses with it.
    if (QFile::rename(path, aside) || QDir().rename(path, aside)) {
        if (asidePath)
            *asidePath = aside;
    } else {
        QMutexLocker lock(&m_saveMutex);
        m_blockedReason = QStringLiteral("%1 could not be moved aside, so the list is not saved over it").arg(path);
        if (asidePath)
            asidePath->clear();
    }
    return std::nullopt;
}

// Needs the pictures already read by loadImages: a null picture registers nothing, and the next
// save encodes and stores it again. The file names come from parse, so they are plain names inside
// images/.
void MediaListStore::noteLoaded(const Record& r)
{
    QMutexLocker lock(&m_saveMutex);
    if (!r.thumbnail.isNull() && !r.thumbnailFile.isEmpty())
        m_stored.insert(r.thumbnail.cacheKey(), r.thumbnailFile);
    if (!r.format.isNull() && !r.formatFile.isEmpty())
        m_stored.insert(r.format.cacheKey(), r.formatFile);
    if (!r.waterMark.isNull() && !r.waterMarkFile.isEmpty())
        m_stored.insert(r.waterMark.cacheKey(), r.waterMarkFile);
}

// Takes no lock and uses only the folder path, so several records can be read on other threads at
// once. An empty name or an unreadable file gives a null picture, which applyRecord then ignores.
void MediaListStore::loadImages(Record& r) const
{
    auto read = [this](const QString& name) {
        if (name.isEmpty())
            return QImage();
        QImageReader reader(imagesFolder() + QLatin1Char('/') + name);
        return reader.read();
    };
    r.thumbnail = read(r.thumbnailFile);
    r.format = read(r.formatFile);
    r.waterMark = read(r.waterMarkFile);
}
