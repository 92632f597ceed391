#include "Media/MediaListStore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

constexpr int kVersion = 1;

QString colorText(const QColor& c)
{
    return c.name(QColor::HexArgb);
}

QColor colorFrom(const QJsonValue& v, const QColor& fallback)
{
    const QColor c = QColor::fromString(v.toString());
    return c.isValid() ? c : fallback;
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
    r.thumbnail = m.imgThumbnail;
    r.format = m.imgFormat;
    r.waterMark = m.waterMarkImage;
    return r;
}

void MediaListStore::applyRecord(const Record& r, LSMedia& m)
{
    const QJsonObject& o = r.fields;
    auto str = [&o](const char* key, const QString& fallback) {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isString() ? v.toString() : fallback;
    };
    auto num = [&o](const char* key, double fallback) {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isDouble() ? v.toDouble() : fallback;
    };
    m.strOutFileName = str("strOutFileName", m.strOutFileName);
    m.strOutFileExt = str("strOutFileExt", m.strOutFileExt);
    m.strFmtName = str("strFmtName", m.strFmtName);
    m.eumDestFmtType = int32_t(num("eumDestFmtType", m.eumDestFmtType));
    m.strDescription = str("strDescription", m.strDescription);
    m.strProfileName = str("strProfileName", m.strProfileName);
    m.strProfileType = str("strProfileType", m.strProfileType);
    if (o.value(QStringLiteral("bSampeQuality")).isBool())
        m.bSampeQuality = o.value(QStringLiteral("bSampeQuality")).toBool();
    m.iOWidth = int32_t(num("iOWidth", m.iOWidth));
    m.iOHeight = int32_t(num("iOHeight", m.iOHeight));
    m.aspectOption = int32_t(num("aspectOption", m.aspectOption));
    m.dVOBitrate = num("dVOBitrate", m.dVOBitrate);
    m.vOFps = num("vOFps", m.vOFps);
    m.strOResolution = str("strOResolution", m.strOResolution);
    m.vOVCodecName = str("vOVCodecName", m.vOVCodecName);
    m.readableVOCodecName = str("readableVOCodecName", m.readableVOCodecName);
    m.dAOBitrate = num("dAOBitrate", m.dAOBitrate);
    m.dAOSamplerate = num("dAOSamplerate", m.dAOSamplerate);
    m.vOACodecName = str("vOACodecName", m.vOACodecName);
    m.readableAOCodecName = str("readableAOCodecName", m.readableAOCodecName);
    // Edits are kept inside the file as it is now: a file that got shorter
    // since keeps a range that still lies within it.
    const double end = m.startTime + m.duration;
    m.dSplitStart = std::clamp(num("dSplitStart", m.dSplitStart), 0.0, std::max(0.0, end));
    m.dSplitLength = std::clamp(num("dSplitLength", m.dSplitLength), 0.0, std::max(0.0, end - m.dSplitStart));
    m.dTrimStart = std::clamp(num("dTrimStart", m.dTrimStart), 0.0, std::max(0.0, end));
    m.dTrimLength = std::clamp(num("dTrimLength", m.dTrimLength), 0.0, std::max(0.0, end - m.dTrimStart));
    const int crop = int(num("eumCropType", m.eumCropType));
    if (crop >= CropTypeNone && crop <= CropTypeFree)
        m.eumCropType = ::eumCropType(crop);
    const QJsonArray rc = o.value(QStringLiteral("rcCroped")).toArray();
    if (rc.size() == 4)
        m.rcCroped = QRectF(rc[0].toDouble(), rc[1].toDouble(), rc[2].toDouble(), rc[3].toDouble());
    const qint64 wmType = qint64(num("waterMarkType", m.waterMarkType));
    if (wmType == WaterMarkTypeText || wmType == WaterMarkTypeImage)
        m.waterMarkType = ::waterMarkType(wmType);
    m.waterMartText = str("waterMartText", m.waterMartText);
    m.wmTextColor = colorFrom(o.value(QStringLiteral("wmTextColor")), m.wmTextColor);
    m.wmTextBgColor = colorFrom(o.value(QStringLiteral("wmTextBgColor")), m.wmTextBgColor);
    m.wmTextFontSize = int64_t(num("wmTextFontSize", double(m.wmTextFontSize)));
    m.wmTransValue = num("wmTransValue", m.wmTransValue);
    const qint64 pos = qint64(num("wmItemPosition", m.wmItemPosition));
    if (pos >= WMPositionTopLeft && pos <= WMPositionBottomRight)
        m.wmItemPosition = ::wmItemPosition(pos);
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
    if (!r.thumbnail.isNull())
        m.imgThumbnail = r.thumbnail;
    if (!r.format.isNull())
        m.imgFormat = r.format;
    if (!r.waterMark.isNull())
        m.waterMarkImage = r.waterMark;
}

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

bool MediaListStore::save(const QList<Record>& records, QString* error)
{
    QMutexLocker lock(&m_saveMutex);
    if (!QDir().mkpath(imagesFolder())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(imagesFolder());
        return false;
    }
    QJsonArray items;
    QStringList referenced;
    for (const Record& r : records) {
        QJsonObject o = r.fields;
        const QString thumb = storeImage(r.thumbnail, "jpg", m_stored);
        const QString fmt = storeImage(r.format, "png", m_stored);
        const QString wm = storeImage(r.waterMark, "png", m_stored);
        if (!thumb.isEmpty())
            o[QStringLiteral("thumbnail")] = thumb;
        if (!fmt.isEmpty())
            o[QStringLiteral("formatImage")] = fmt;
        if (!wm.isEmpty())
            o[QStringLiteral("waterMarkImage")] = wm;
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
    referenced.sort();
    referenced.removeDuplicates();
    if (referenced != m_lastReferenced) {
        const QSet<QString> keep(referenced.begin(), referenced.end());
        QDir dir(imagesFolder());
        for (const QString& name : dir.entryList(QDir::Files)) {
            if (!keep.contains(name))
                dir.remove(name);
        }
        for (auto it = m_stored.begin(); it != m_stored.end();) {
            it = keep.contains(it.value()) ? std::next(it) : m_stored.erase(it);
        }
        m_lastReferenced = referenced;
    }
    return true;
}

std::optional<QList<MediaListStore::Record>> MediaListStore::load(QString* error) const
{
    QFile file(listFilePath());
    if (!file.exists())
        return QList<Record>{};
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    const QJsonObject root = doc.object();
    if (parseError.error != QJsonParseError::NoError || !doc.isObject() || !root.value(QStringLiteral("items")).isArray()
        || root.value(QStringLiteral("version")).toInt() > kVersion) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not a media list");
        const QString aside = listFilePath() + QStringLiteral(".unreadable");
        QFile::remove(aside);
        QFile::rename(listFilePath(), aside);
        return std::nullopt;
    }
    QList<Record> records;
    for (const QJsonValue& v : root.value(QStringLiteral("items")).toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("filePath")).toString().isEmpty())
            continue;
        Record r;
        r.fields = o;
        // Only plain names inside images/ are taken.
        auto fileName = [&o](const char* key) {
            const QString name = o.value(QLatin1String(key)).toString();
            return name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) ? QString() : name;
        };
        r.thumbnailFile = fileName("thumbnail");
        r.formatFile = fileName("formatImage");
        r.waterMarkFile = fileName("waterMarkImage");
        records << r;
    }
    return records;
}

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
