#pragma once

#include "Media/LSMedia.h"
#include "RAZedIruvIvizor/FFmpegTools.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class LSMediaLoader;
class QThread;

// Receives a loader's reports. Both operations are optional and are called
// on the loading thread; a receiver that lives on the interface thread moves
// the work there itself.
class LSMediaLoaderDelegate
{
public:
    virtual ~LSMediaLoaderDelegate() = default;
    // progress runs from 0 to 1; filePath is the item just processed.
    virtual void mediaLoaderDidReceiveProgress(LSMediaLoader* loader, double progress, const QString& filePath) {}
    // medias are the items processed, in the order given; failedIndex holds
    // the positions (in medias) of the items that could not be opened, in
    // ascending order, and is empty when none failed.
    virtual void mediaLoaderDidCompleteLoadMedias(LSMediaLoader* loader, const QList<LSMediaPtr>& medias,
                                                  const QList<int>& failedIndex) {}
};

// Opens and prepares a batch of new items in the background and reports
// progress in the order of the batch. One loading thread walks the items in
// order; while it works on item i, a few helper threads already prepare the
// next items (probing and the thumbnail's ffmpeg run dominate the time).
// What the loading thread has not reached when a cancel arrives is dropped,
// so a cancel keeps exactly the items up to the one being worked on.
class LSMediaLoader
{
public:
    // Prepares one item; false with a reason when it cannot be opened.
    using Preparer = std::function<bool(LSMedia& media, QString* error)>;

    // `tools` runs the thumbnails and the look at the fields.
    explicit LSMediaLoader(FFmpegTools tools = FFmpegTools());
    // Cancels a load still running and waits for its threads.
    ~LSMediaLoader();

    LSMediaLoader(const LSMediaLoader&) = delete;
    LSMediaLoader& operator=(const LSMediaLoader&) = delete;

    // Opens and probes the item on the calling thread, then gives it what a
    // freshly loaded item has: the whole file as its trim range, the default
    // profile from the settings (same-quality flag set) and, when asked, a
    // thumbnail. False, with a readable reason, when the file cannot be opened.
    static bool prepareMedia(LSMedia& media, QString* error, bool makeThumbnail = true,
                             const FFmpegTools& tools = FFmpegTools());

    // What the list's loads do with each item: prepareMedia without its own
    // thumbnail, then thumbnailForMedia.
    static bool prepareListMedia(LSMedia& media, QString* error, const FFmpegTools& tools = FFmpegTools());

    // The output name of a new item for `filePath`: the file name without
    // folder and extension (control characters and leading dots made "_",
    // "untitled" when nothing is left), with "(n)" appended while an item of
    // `list` already has that name.
    static QString uniqueOutFileName(const QString& filePath, const std::vector<std::shared_ptr<LSMedia>>& list);

    // The thumbnail of a list item, in the picture's display proportions and
    // at most kThumbnailMaxSide pixels on its longer side: a frame at 2
    // seconds (the first key frame for shorter clips) for video, the audio
    // picture for audio-only items. Any thread.
    static QImage thumbnailForMedia(const LSMedia& media, const FFmpegTools& tools = FFmpegTools());
    static QImage audioThumbnail();
    // For a video whose file does not say how its fields are ordered (and
    // that was not looked at before): runs ffmpeg's idet over a few seconds
    // of it and keeps what it found in eumFieldLook. The run is killed after
    // the tools' field look time limit. Any thread; blocks.
    static void lookAtFields(LSMedia& media, const FFmpegTools& tools = FFmpegTools());
    // The field order of idet's "Multi frame detection" line.
    static ::eumFieldLook fieldLookFromIdetOutput(const QString& output);
    static constexpr int kThumbnailMaxSide = 256;

    // The delegate is not owned; setting none stops further reports.
    void setDelegate(LSMediaLoaderDelegate* delegate);
    // How each item is prepared (prepareListMedia unless set); set before loading.
    void setPreparer(Preparer preparer);
    // Items prepared at once (1 = strictly one after another). Default: the
    // number of processor cores, at most 4.
    void setConcurrency(int count);
    int concurrency() const { return m_concurrency; }
    // Called on the loading thread as it turns to item `index` (a test seam).
    void setWillLoadItemHook(std::function<void(int index)> hook);

    // An empty list completes at once on the calling thread. Otherwise the
    // items are kept and a new loading thread starts. One load per loader.
    void loadMediasWithMediaArray(const QList<LSMediaPtr>& medias);
    // The loading thread stops before its next item.
    void cancel();
    bool isCanceled() const { return bCanceled.load(); }
    bool isRunning() const { return m_running.load(); }
    // Blocks until the loading thread and its helpers have ended.
    void waitUntilFinished();

    const QList<LSMediaPtr>& aryMediasToLoad() const { return m_aryMediasToLoad; }

private:
    struct Slot;
    void loadMediasThread();
    void helperThread();
    int claimNext(bool consumer, int consumerIndex);
    void prepareSlot(int index);
    void reportProgress(double progress, const QString& path);
    void reportCompletion(const QList<LSMediaPtr>& medias, const QList<int>& failed);

    std::atomic<bool> bCanceled{false};
    std::atomic<bool> m_running{false};
    // Read by the loading threads through const access only, so that the
    // implicitly shared list is never detached on two threads at once.
    QList<LSMediaPtr> m_aryMediasToLoad;
    Preparer m_preparer;
    const FFmpegTools m_tools;
    int m_concurrency = 1;
    std::function<void(int)> m_willLoadHook;

    std::mutex m_delegateMutex;
    LSMediaLoaderDelegate* m_delegate = nullptr;

    // Work sharing between the loading thread and its helpers.
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::unique_ptr<Slot>> m_slots;
    int m_nextToClaim = 0;
    int m_consumed = 0;       // items the loading thread has finished with
    bool m_stopHelpers = false;

    QThread* m_thread = nullptr;
    std::vector<QThread*> m_helpers;
};
