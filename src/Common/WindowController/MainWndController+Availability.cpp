// Items of the saved list that cannot be used now: kept in the list, greyed,
// with the reason, and opened again when their file comes back.
#include "Common/WindowController/MainWndController.h"

#include "Common/WindowController/MainWndController+Model.h"
#include "Media/LSMediaLoader.h"
#include "Views/MainTableView.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kDefaultAwayCheckMs = 3000;

}  // namespace

// Builds a file's change marker from its size and modification time in epoch milliseconds, e.g. a
// 2048-byte file modified at 1000 ms gives "2048:1000". Anything that is not a regular file
// (missing, a folder) gives "none", so every missing state compares equal.
QString MainWndController::fileSignature(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("none");
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

// The timer is made and connected once, on first call; later calls only change the interval. It is
// started only while away items exist.
void MainWndController::setAwayCheckInterval(int ms)
{
    if (!m_awayTimer) {
        m_awayTimer = new QTimer(this);
        connect(m_awayTimer, &QTimer::timeout, this, &MainWndController::checkAwayItems);
    }
    m_awayTimer->setInterval(ms);
    if (!m_away.isEmpty())
        m_awayTimer->start();
}

// The signature is taken now, so the first check retries only after the file has changed since it
// was set aside. Items stored with crashed set are never retried by checkAwayItems.
void MainWndController::keepAway(const LSMediaPtr& media, const MediaListStore::Record& record, bool crashed)
{
    AwayItem away;
    away.record = record;
    away.crashed = crashed;
    away.signature = fileSignature(media->filePath);
    m_away.insert(media.get(), away);
    if (!m_awayTimer)
        setAwayCheckInterval(kDefaultAwayCheckMs);
    m_awayTimer->start();
}

void MainWndController::checkAwayItems()
{
    // Items deleted from the list are forgotten.
    QSet<const LSMedia*> listed;
    for (const LSMediaPtr& media : m_aryMedias)
        listed.insert(media.get());
    // Keys are raw pointers, so an entry whose item has left the list is dropped by comparing
    // against the pointers still listed.
    for (auto it = m_away.begin(); it != m_away.end();)
        it = listed.contains(it.key()) ? std::next(it) : m_away.erase(it);
    if (m_away.isEmpty()) {
        if (m_awayTimer)
            m_awayTimer->stop();
        return;
    }
    // Without a store or probe guard nothing is retried, but the timer keeps running.
    if (!m_store || !m_probeGuard)
        return;

    for (const LSMediaPtr& media : m_aryMedias) {
        auto it = m_away.find(media.get());
        // reviving marks an item whose background load is still running, so a later tick does not
        // start a second load for it.
        if (it == m_away.end() || it->crashed || it->reviving)
            continue;
        // Only a change of the file (it came back, or was replaced) is
        // worth another try; a file that still fails the same way is not
        // opened again and again.
        const QString signature = fileSignature(media->filePath);
        if (signature == it->signature)
            continue;
        // Stored before the attempt: a load that fails is not repeated until the file changes
        // again.
        it->signature = signature;
        if (!QFileInfo(media->filePath).isFile()) {
            media->strUnavailableReason = awayReason(media->filePath);
            m_model->rowsChanged({indexOfMedia(media)});
            continue;
        }
        it->reviving = true;
        LSMediaPtr fresh = LSMedia::mediaWithPath(media->filePath);
        fresh->strOutFileName = media->strOutFileName;
        MediaListStore::Record record = it->record;
        MediaListStore* store = m_store.get();
        ProbeGuard* guard = m_probeGuard.get();
        QPointer<MainWndController> self(this);
        (void)QtConcurrent::run(&m_revivePool, [self, store, guard, media, fresh, record, tools = m_services.tools]() mutable {
            QString error;
            const bool ok = guard->guarded(fresh->filePath, [&] {
                if (!LSMediaLoader::prepareMedia(*fresh, &error, false, tools))
                    return false;
                if (fresh->isAudioOnly())
                    fresh->imgThumbnail = LSMediaLoader::thumbnailForMedia(*fresh, tools);
                return true;
            });
            if (ok) {
                // An audio-only item's thumbnail is kept aside because applyRecord may replace it;
                // a video item keeps the stored picture and only gets a generated one when none
                // was stored.
                const QImage picture = fresh->imgThumbnail;
                store->loadImages(record);
                MediaListStore::applyRecord(record, *fresh);
                if (fresh->isAudioOnly())
                    fresh->imgThumbnail = picture;
                else if (fresh->imgThumbnail.isNull())
                    fresh->imgThumbnail = LSMediaLoader::thumbnailForMedia(*fresh, tools);
                LSMediaLoader::lookAtFields(*fresh, tools);
            }
            if (!self)
                return;
            // The result goes back through a queued call; self is checked again there because the
            // controller can go in the meantime.
            QMetaObject::invokeMethod(self.data(), [self, media, fresh, ok, error] {
                if (self)
                    self->reviveFinished(media, fresh, ok, error);
            }, Qt::QueuedConnection);
        });
    }
}

void MainWndController::reviveFinished(const LSMediaPtr& away, const LSMediaPtr& fresh, bool ok, const QString& error)
{
    const int row = indexOfMedia(away);
    auto it = m_away.find(away.get());
    if (row < 0 || it == m_away.end())
        return;  // deleted meanwhile
    it->reviving = false;
    // On failure the item stays away with the loader's error or a generic reason; reviving is
    // already cleared, so the next file change tries again.
    if (!ok) {
        away->strUnavailableReason = error.isEmpty() ? tr("The file cannot be opened.") : error;
        m_model->rowsChanged({row});
        return;
    }
    m_store->noteLoaded(it->record);
    m_away.erase(it);
    // Selection is read before the row is replaced so that the panels can be refreshed with the
    // fresh item.
    const bool wasSelected = selectedRows().contains(row);
    m_model->replaceRow(row, fresh);
    if (wasSelected)
        tableViewSelectionDidChange();
    notifyContentChange();
    if (m_away.isEmpty() && m_awayTimer)
        m_awayTimer->stop();
}
