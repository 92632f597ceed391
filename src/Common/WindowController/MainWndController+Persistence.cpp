// The saved list: written after every change, put back at the next start.
#include "Common/WindowController/MainWndController.h"

#include "Media/MediaListStore.h"
#include "Platform/AlertPanel.h"

#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>


void MainWndController::enableListPersistence(const QString& folder, bool restore)
{
    m_store = std::make_unique<MediaListStore>(folder);
    m_probeGuard = std::make_unique<ProbeGuard>(folder);
    if (restore)
        restoreSavedList();
    else
        scheduleSave();
}

QString MainWndController::savedListPath() const
{
    return m_store ? m_store->listFilePath() : QString();
}

void MainWndController::restoreSavedList()
{
    // A marker left by the last start names the file whose opening stopped
    // the program: that item is kept, marked, and not opened again.
    const QString crashedPath = m_probeGuard->takeLeftover();
    QString error;
    QString aside;
    const std::optional<QList<MediaListStore::Record>> records = m_store->load(&error, &aside);
    if (!records) {
        AlertRequest request;
        request.title = tr("The saved media list could not be read.");
        request.message = aside.isEmpty()
            ? tr("%1. It could not be moved aside either, so the list will not be saved over it.").arg(error)
            : tr("%1. It was set aside as %2.").arg(error, aside);
        request.defaultButton = tr("OK");
        request.window = this;
        AlertPanel::runModal(request);
        emit savedListRestored();
        return;
    }
    if (records->isEmpty()) {
        emit savedListRestored();
        return;
    }

    QList<LSMediaPtr> items;
    QHash<const LSMedia*, MediaListStore::Record> byItem;
    QStringList crashed;
    for (MediaListStore::Record record : *records) {
        const QString path = record.filePath();
        LSMediaPtr media = LSMedia::mediaWithPath(path);
        media->strOutFileName = QFileInfo(path).completeBaseName();
        const bool crashedBefore = record.fields.value(QLatin1String(kProbeCrashedKey)).toBool();
        if (crashedBefore || (!crashedPath.isEmpty() && path == crashedPath)) {
            record.fields[QLatin1String(kProbeCrashedKey)] = true;
            media->strUnavailableReason = tr("Opening this file stopped the program, so it is not opened again.");
            if (!crashedBefore)
                crashed << path;
        } else if (!QFileInfo(path).isFile()) {
            media->strUnavailableReason = awayReason(path);
        }
        byItem.insert(media.get(), record);
        items << media;
    }
    startLoad(items, -1, true, byItem, crashed);
}

QString MainWndController::awayReason(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return tr("A folder now has this file's name.");
    if (info.exists())
        return tr("The file is not a regular file any more.");
    if (!QFileInfo(info.absolutePath()).exists())
        return tr("The file's folder is not there (is its drive or network share connected?).");
    return tr("The file is not there any more.");
}

void MainWndController::scheduleSave()
{
    if (!m_store || m_restoring || m_saveQueued)
        return;
    m_saveQueued = true;
    // Changes made in one pass of the event loop are saved together.
    QTimer::singleShot(0, this, &MainWndController::saveNow);
}

void MainWndController::saveNow()
{
    if (!m_saveQueued)
        return;
    m_saveQueued = false;
    if (!m_store || m_restoring)
        return;
    QList<MediaListStore::Record> records;
    records.reserve(m_aryMedias.size());
    for (const LSMediaPtr& media : m_aryMedias) {
        // An item that cannot be used now keeps its saved settings as they were.
        const auto away = m_away.constFind(media.get());
        records << (away != m_away.constEnd() ? away->record : MediaListStore::recordForMedia(*media));
    }
    MediaListStore* store = m_store.get();
    // Pictures are encoded and the file written off the interface thread,
    // one save after the other.
    (void)QtConcurrent::run(&m_savePool, [store, records] { store->save(records); });
}

void MainWndController::flushSavedList()
{
    if (m_saveQueued)
        saveNow();
    m_savePool.waitForDone();
}
