#pragma once

#include "Media/LSMedia.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

// The saved media list: every item's file, output name, output settings and
// edits, kept in one JSON document ($XDG_DATA_HOME/trelvio/medialist.json)
// that is replaced atomically on each save. Pictures (thumbnails, format
// icons, watermark images) live beside it in images/, one file per distinct
// picture, named by a hash of its bytes, so a save writes only new pictures.
class MediaListStore
{
public:
    struct Record
    {
        QJsonObject fields;
        QImage thumbnail;
        QImage format;
        QImage waterMark;
        // Picture file names of a loaded record (inside images/); empty: none.
        QString thumbnailFile;
        QString formatFile;
        QString waterMarkFile;

        QString filePath() const { return fields.value(QStringLiteral("filePath")).toString(); }
    };

    // The store in `folder` (made on the first save).
    explicit MediaListStore(const QString& folder);
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    QString listFilePath() const;
    QString imagesFolder() const;

    // What is kept of an item (a cheap copy; read on the interface thread).
    static Record recordForMedia(const LSMedia& media);
    // Writes the pictures not yet on disk, then the list in one atomic
    // replacement, then removes pictures nothing refers to any more. One
    // save at a time; any thread.
    bool save(const QList<Record>& records, QString* error = nullptr);

    // The saved records, pictures not yet read; an empty list when nothing
    // was saved; nothing when the list cannot be used: it is a folder, not a
    // regular file, unreadable, too large or damaged. Then `error` says which,
    // and the list is moved aside under a free name (medialist.json.unreadable,
    // numbered when taken), given in `asidePath`, so that no save replaces it;
    // when it cannot be moved, `asidePath` is empty and saves are refused.
    std::optional<QList<Record>> load(QString* error = nullptr, QString* asidePath = nullptr);
    // The records of a list document (what load reads); nothing when the
    // bytes are not a list of a known version.
    static std::optional<QList<Record>> parse(const QByteArray& bytes, QString* error = nullptr);
    // Largest output side, bit rate (kbit/s) a saved item may carry.
    static constexpr int kMaxSavedSide = 16384;
    static constexpr double kMaxSavedBitrate = 1000000;
    // A target size in megabytes (10 TB).
    static constexpr double kMaxSavedTargetSize = 10000000;
    // Reads a loaded record's pictures (any thread).
    void loadImages(Record& record) const;
    // Tells the store that a loaded record's pictures are on disk already,
    // so that the next save does not write them again.
    void noteLoaded(const Record& record);
    // Puts the saved settings and edits into an item that was just probed.
    static void applyRecord(const Record& record, LSMedia& media);

private:
    QString storeImage(const QImage& image, const char* format, QHash<qint64, QString>& cache);

    QString m_folder;
    QMutex m_saveMutex;
    // cacheKey of a picture already stored -> its file name.
    QHash<qint64, QString> m_stored;
    QStringList m_lastReferenced;
    // Set when a list that could not be read could not be moved aside.
    QString m_blockedReason;
};
