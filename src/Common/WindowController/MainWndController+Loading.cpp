// Loading files into the list: folder expansion, unique output names, the
// background loader, the loading sheet and the insertion at the drop row.
#include "Common/WindowController/MainWndController.h"

#include "Common/WindowController/MainWndController+Model.h"
#include "Common/WindowController/ZKLoadingWndCtl.h"
#include "Media/MediaListStore.h"
#include "Platform/AlertPanel.h"
#include "Views/MainTableView.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>


bool MainWndController::isSupportedForExtension(const QString& extension)
{
    for (const QString& fmt : GlobalFun::getSupportedFmts()) {
        if (fmt.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool MainWndController::isLoading() const
{
    return m_currentLoad && !m_currentLoad->completed;
}

LSMediaLoader* MainWndController::mediaLoader() const
{
    return m_currentLoad ? m_currentLoad->loader.get() : nullptr;
}

QString MainWndController::uniqueOutFileName(const QString& filePath) const
{
    return LSMediaLoader::uniqueOutFileName(filePath, {m_aryMedias.begin(), m_aryMedias.end()});
}

void MainWndController::loadFromDockWithPaths(const QStringList& paths, int index)
{
    iCurInsertIndex = index;
    if (isLoading() || m_restoring) {
        m_pendingLoads.append({paths, index, true});
        return;
    }
    loadMediasWithPaths(paths);
    bOpenedFromDock = true;
}

void MainWndController::loadMediasWithPaths(const QStringList& paths)
{
    // One load at a time: files that arrive meanwhile (a second launch, a
    // restore in progress) wait for the running load to end.
    if (isLoading() || m_restoring) {
        m_pendingLoads.append({paths, iCurInsertIndex, false});
        return;
    }
    bOpenedFromDock = false;

    QStringList files;
    QStringList unfollowed;
    for (const QString& given : paths) {
        if (given.isEmpty())
            continue;
        const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(given));
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            // A name that is not valid UTF-8 arrives with replacement
            // characters and names no file. It goes to the loader, which
            // reports it with the failed files, rather than vanishing.
            if (path.contains(QChar::ReplacementCharacter)) {
                files << path;
                continue;
            }
            std::fprintf(stderr, "lstat error: %s\n", std::strerror(errno));
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat target {};
            if (::stat(QFile::encodeName(path).constData(), &target) != 0) {
                const int err = errno;
                unfollowed << tr("%1: the link could not be followed (%2)")
                                  .arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(err)));
                continue;
            }
            if (S_ISDIR(target.st_mode)) {
                files += GlobalFun::fileListAtDirenctory(path, GlobalFun::getSupportedFmts());
                continue;
            }
        }
        if (S_ISDIR(st.st_mode)) {
            files += GlobalFun::fileListAtDirenctory(path, GlobalFun::getSupportedFmts());
            if (m_trustedFolderHook)
                m_trustedFolderHook(path);
        } else {
            files << path;
        }
    }

    // Names are made unique against the list only, not within the batch.
    const std::vector<LSMediaPtr> listed(m_aryMedias.begin(), m_aryMedias.end());
    QList<LSMediaPtr> items;
    items.reserve(files.size());
    for (const QString& file : files) {
        LSMediaPtr media = LSMedia::mediaWithPath(file);
        media->strOutFileName = LSMediaLoader::uniqueOutFileName(file, listed);
        items << media;
    }
    startLoad(items, iCurInsertIndex, false);
    // Reported with the files that fail; the load ends on a queued call.
    if (m_currentLoad)
        m_currentLoad->unfollowed = unfollowed;
}

void MainWndController::startLoad(const QList<LSMediaPtr>& items, int insertIndex, bool restoring,
                                  const QHash<const LSMedia*, MediaListStore::Record>& records,
                                  const QStringList& crashedFiles)
{
    dropFinishedLoaders();
    auto load = std::make_unique<ActiveLoad>();
    load->loader = std::make_unique<LSMediaLoader>(m_services.tools);
    load->insertIndex = insertIndex;
    load->restoring = restoring;
    load->records = records;
    load->crashedFiles = crashedFiles;
    load->loader->setDelegate(this);
    if (!restoring) {
        // The alert names each file that failed with its reason.
        load->loader->setPreparer([reasons = load->reasons, tools = m_services.tools](LSMedia& media, QString* error) {
            if (LSMediaLoader::prepareListMedia(media, error, tools))
                return true;
            std::lock_guard lock(reasons->mutex);
            reasons->byItem.insert(&media, error ? *error : QString());
            return false;
        });
    }
    if (m_loaderConfigurator)
        m_loaderConfigurator(*load->loader);
    m_currentLoad = load.get();
    m_loads.push_back(std::move(load));
    if (restoring)
        m_restoring = true;

    if (restoring) {
        ActiveLoad* active = m_currentLoad;
        MediaListStore* store = m_store.get();
        ProbeGuard* guard = m_probeGuard.get();
        active->loader->setPreparer([active, store, guard, tools = m_services.tools](LSMedia& media, QString* error) {
            MediaListStore::Record record = active->records.value(&media);
            store->loadImages(record);
            if (!media.isAvailable()) {
                // Not opened: it shows its saved name, settings and picture.
                MediaListStore::applyRecord(record, media);
                return true;
            }
            // Opening runs in this process: a marker names the file meanwhile,
            // so a crash here is not repeated at the next start.
            const bool opened = guard->guarded(media.filePath, [&media, error, &tools] {
                if (!LSMediaLoader::prepareMedia(media, error, false, tools))
                    return false;
                if (media.isAudioOnly())
                    media.imgThumbnail = LSMediaLoader::thumbnailForMedia(media, tools);
                return true;
            });
            if (!opened) {
                // Kept in the list with the reason, not dropped.
                media.strUnavailableReason = error && !error->isEmpty() ? *error : tr("The file cannot be opened.");
                MediaListStore::applyRecord(record, media);
                return true;
            }
            // The saved settings and edits replace the defaults of a new item.
            const QImage fresh = media.imgThumbnail;
            MediaListStore::applyRecord(record, media);
            if (media.isAudioOnly())
                media.imgThumbnail = fresh;  // the cover or the audio picture, never an old copy
            else if (media.imgThumbnail.isNull())
                media.imgThumbnail = LSMediaLoader::thumbnailForMedia(media, tools);
            // Only when the saved item has no look at its fields yet.
            LSMediaLoader::lookAtFields(media, tools);
            return true;
        });
    }
    m_currentLoad->loader->loadMediasWithMediaArray(items);
    // A restore runs to its end: what it has not reached would be lost.
    m_loadWndCtl->cancelButton()->setVisible(!restoring);
    m_loadWndCtl->startLoading(restoring ? tr("Restoring the list") : tr("Loading"), this);
}

void MainWndController::cancelLoadMedias()
{
    if (m_restoring)
        return;
    m_loadWndCtl->endLoading();
    if (LSMediaLoader* loader = mediaLoader())
        loader->cancel();
}

void MainWndController::mediaLoaderDidReceiveProgress(LSMediaLoader* loader, double progress, const QString& filePath)
{
    QMetaObject::invokeMethod(this, [this, loader, progress, filePath] {
        if (!m_currentLoad || m_currentLoad->loader.get() != loader || m_currentLoad->completed)
            return;
        m_loadWndCtl->updateProgress(progress);
        m_loadWndCtl->updateSubTitle(filePath);
    }, Qt::QueuedConnection);
}

void MainWndController::mediaLoaderDidCompleteLoadMedias(LSMediaLoader* loader, const QList<LSMediaPtr>& medias,
                                                         const QList<int>& failedIndex)
{
    QMetaObject::invokeMethod(this, [this, loader, medias, failedIndex] {
        loaderDidComplete(loader, medias, failedIndex);
    }, Qt::QueuedConnection);
}

void MainWndController::loaderDidComplete(LSMediaLoader* loader, const QList<LSMediaPtr>& medias,
                                          const QList<int>& failedIndex)
{
    ActiveLoad* load = nullptr;
    for (auto& l : m_loads) {
        if (l->loader.get() == loader)
            load = l.get();
    }
    if (!load || load->completed)
        return;
    load->completed = true;

    // The items that failed stay out of the list, also after a cancel.
    QList<LSMediaPtr> loaded;
    QList<LSMediaPtr> failed;
    for (int i = 0; i < medias.size(); ++i) {
        if (failedIndex.contains(i))
            failed << medias[i];
        else
            loaded << medias[i];
    }

    int at = load->insertIndex;
    if (at < 0 || at > mediasCount())
        at = mediasCount();
    m_model->insertBlock(at, loaded);
    if (m_currentLoad == load)
        m_loadWndCtl->endLoading();
    m_tbViewMedias->refreshState(false);

    const bool restored = load->restoring;
    if (restored) {
        for (const LSMediaPtr& media : loaded) {
            const MediaListStore::Record record = load->records.value(media.get());
            if (media->isAvailable())
                m_store->noteLoaded(record);
            else
                keepAway(media, record, record.fields.value(QLatin1String(kProbeCrashedKey)).toBool());
        }
        m_restoring = false;
    }
    // The list is on disk before any alert waits for an answer: a crash
    // or a kill while the alert is open loses nothing.
    notifyContentChange();
    flushSavedList();

    if (restored) {
        if (!load->crashedFiles.isEmpty()) {
            QString message;
            for (const QString& path : load->crashedFiles)
                message += QStringLiteral("%1\n").arg(path);
            AlertRequest request;
            request.title = tr("Opening these files stopped the program at its last start. They stay in the list, "
                               "marked, and are not opened again:");
            request.message = message;
            request.defaultButton = tr("OK");
            request.window = this;
            AlertPanel::runModal(request);
        }
    } else if (!failed.isEmpty() || !load->unfollowed.isEmpty()) {
        QString message;
        for (const QString& line : std::as_const(load->unfollowed))
            message += line + QLatin1Char('\n');
        for (const LSMediaPtr& media : failed) {
            QString reason;
            {
                std::lock_guard lock(load->reasons->mutex);
                reason = load->reasons->byItem.value(media.get());
            }
            const QString name = QFileInfo(media->filePath).fileName();
            message += reason.isEmpty() ? QStringLiteral("%1\n").arg(name)
                                        : QStringLiteral("%1: %2\n").arg(name, reason);
        }
        AlertRequest request;
        request.title = tr("Following file(s) load failed!");
        request.message = message;
        request.defaultButton = tr("OK");
        request.window = this;
        AlertPanel::runModal(request);
    }

    if (m_currentLoad == load)
        m_currentLoad = nullptr;
    dropFinishedLoaders();
    startNextPendingLoad();
    if (restored)
        emit savedListRestored();
}

void MainWndController::startNextPendingLoad()
{
    if (isLoading() || m_restoring || m_pendingLoads.isEmpty())
        return;
    const PendingLoad next = m_pendingLoads.takeFirst();
    iCurInsertIndex = next.insertIndex;
    loadMediasWithPaths(next.paths);
    if (next.fromDock)
        bOpenedFromDock = true;
}

void MainWndController::dropFinishedLoaders()
{
    std::erase_if(m_loads, [this](const std::unique_ptr<ActiveLoad>& load) {
        return load.get() != m_currentLoad && load->completed && !load->loader->isRunning();
    });
}
