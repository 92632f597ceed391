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
    QString error;
    const std::optional<QList<MediaListStore::Record>> records = m_store->load(&error);
    if (!records) {
        AlertRequest request;
        request.title = tr("The saved media list could not be read.");
        request.message = tr("It was set aside as %1.").arg(m_store->listFilePath() + QStringLiteral(".unreadable"));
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
    QStringList gone;
    for (const MediaListStore::Record& record : *records) {
        const QString path = record.filePath();
        if (!QFileInfo(path).isFile()) {
            gone << path;
            continue;
        }
        LSMediaPtr media = LSMedia::mediaWithPath(path);
        media->strOutFileName = QFileInfo(path).completeBaseName();
        byItem.insert(media.get(), record);
        items << media;
    }
    startLoad(items, -1, true, byItem, gone);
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
    for (const LSMediaPtr& media : m_aryMedias)
        records << MediaListStore::recordForMedia(*media);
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
