// Loading new items in the background: one loading thread that walks the
// batch in order and reports, and helper threads that prepare the next few
// items ahead of it.
#include "Media/LSMediaLoader.h"

#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <cmath>

// Per-item record, indexed like m_aryMediasToLoad and guarded by m_mutex. It is Unclaimed until
// the loading thread or a helper takes it, Working while being prepared, and Done once ok holds
// the result.
struct LSMediaLoader::Slot
{
    enum State { Unclaimed, Working, Done };
    State state = Unclaimed;
    bool ok = false;
};

namespace {

// The frame in the picture's display proportions (anamorphic sources are
// stored narrower than they are shown), at most kThumbnailMaxSide on a side.
QImage fittedThumbnail(const QImage& image, QSizeF display)
{
    if (image.isNull())
        return image;
    QSize target = image.size();
    if (display.width() > 0 && display.height() > 0)
        target = QSize(int(std::lround(image.height() * display.width() / display.height())), image.height());
    const int side = LSMediaLoader::kThumbnailMaxSide;
    if (target.width() > side || target.height() > side)
        target.scale(side, side, Qt::KeepAspectRatio);
    // The image is returned unscaled when neither the ratio nor the cap changes it.
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The music-note picture when the resource cannot be drawn.
QImage drawnAudioThumbnail(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, side);
    bg.setColorAt(0, QColor(255, 122, 89));
    bg.setColorAt(1, QColor(226, 56, 98));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(side * 0.06, side * 0.06, side * 0.88, side * 0.88), side * 0.2, side * 0.2);
    p.setBrush(Qt::white);
    // Every shape is laid out on a 128-unit grid and scaled by s, so any side gives the same
    // picture.
    const double s = side / 128.0;
    p.drawEllipse(QPointF(48 * s, 88 * s), 14 * s, 11 * s);
    p.drawEllipse(QPointF(88 * s, 80 * s), 14 * s, 11 * s);
    QPainterPath beam;
    beam.addRect(QRectF(58 * s, 34 * s, 6 * s, 56 * s));
    beam.addRect(QRectF(98 * s, 26 * s, 6 * s, 56 * s));
    QPolygonF top;
    top << QPointF(58 * s, 34 * s) << QPointF(104 * s, 24 * s) << QPointF(104 * s, 36 * s) << QPointF(58 * s, 46 * s);
    beam.addPolygon(top);
    // simplified() merges the stems and the beam into one outline, so overlapping parts are filled
    // once.
    p.drawPath(beam.simplified());
    return image;
}

}  // namespace

LSMediaLoader::LSMediaLoader(FFmpegTools tools)
    : m_tools(std::move(tools))
{
    // Defaults to the machine's thread count kept between 1 and 4; setConcurrency can set a larger
    // value.
    m_concurrency = std::clamp(QThread::idealThreadCount(), 1, 4);
}

LSMediaLoader::~LSMediaLoader()
{
    // The delegate is cleared first so no report reaches it during shutdown. cancel then wakes any
    // waiting thread, and the wait joins the loading thread, which joins its helpers, before
    // m_thread is deleted.
    setDelegate(nullptr);
    cancel();
    waitUntilFinished();
    delete m_thread;
}

QImage LSMediaLoader::audioThumbnail()
{
    // Built once on the first call as a function-local static. Falls back to the drawn picture
    // when the SVG resource cannot be read.
    static const QImage picture = [] {
        QImageReader reader(QStringLiteral(":/images/ui/AudioThumbnail.svg"));
        reader.setScaledSize(QSize(128, 128));
        QImage image = reader.read();
        return image.isNull() ? drawnAudioThumbnail(128) : image;
    }();
    return picture;
}

QImage LSMediaLoader::thumbnailForMedia(const LSMedia& media, const FFmpegTools& tools)
{
    if (media.isAudioOnly()) {
        // The cover picture a song carries, else the audio file picture.
        const QImage cover = ZKAVURLAsset::coverPicture(media.filePath);
        return cover.isNull() ? audioThumbnail() : fittedThumbnail(cover, {});
    }
    // The key frame the seek to 2 seconds lands on (the first key frame for
    // clips of 2.5 seconds or less), in one run of the tool for every item:
    // the seek lands at or before its time, so it always finds a frame. One
    // that timed out keeps the default picture.
    const double end = media.duration;
    // Clips longer than 2.5 seconds, or with no positive duration (NaN included, through the
    // negated test), seek to 2 seconds; the rest take the frame at 0.
    const double at = end > 2.5 || !(end > 0) ? 2.0 : 0.0;
    const QImage frame = GlobalFun::createKeyFrameThumbnail(media.filePath, at, 24.0, nullptr, tools);
    return fittedThumbnail(frame, media.displaySize());
}

bool LSMediaLoader::prepareListMedia(LSMedia& media, QString* error, const FFmpegTools& tools)
{
    // No thumbnail is made in prepareMedia, because its file-type icon is only drawn on the
    // interface thread and this runs on loader threads.
    if (!prepareMedia(media, error, false, tools))
        return false;
    media.imgThumbnail = thumbnailForMedia(media, tools);
    lookAtFields(media, tools);
    return true;
}

void LSMediaLoader::setDelegate(LSMediaLoaderDelegate* delegate)
{
    // Reports hold this same mutex while calling the delegate, so once setDelegate returns, no
    // report reaches the old delegate.
    std::lock_guard lock(m_delegateMutex);
    m_delegate = delegate;
}

void LSMediaLoader::setPreparer(Preparer preparer)
{
    m_preparer = std::move(preparer);
}

void LSMediaLoader::setConcurrency(int count)
{
    // Values below 1 become 1.
    m_concurrency = std::max(1, count);
}

void LSMediaLoader::setWillLoadItemHook(std::function<void(int)> hook)
{
    m_willLoadHook = std::move(hook);
}

void LSMediaLoader::loadMediasWithMediaArray(const QList<LSMediaPtr>& medias)
{
    if (m_thread)
        return;   // one load per loader
    // An empty batch reports completion at once, on the caller's thread, without starting a
    // thread.
    if (medias.isEmpty()) {
        reportCompletion({}, {});
        return;
    }
    m_aryMediasToLoad = medias;
    m_slots.clear();
    for (qsizetype i = 0; i < medias.size(); ++i)
        m_slots.push_back(std::make_unique<Slot>());
    m_running = true;
    m_thread = QThread::create([this] { loadMediasThread(); });
    m_thread->setObjectName(QStringLiteral("LSMediaLoader"));
    m_thread->start();
}

void LSMediaLoader::cancel()
{
    // The flag is set before the lock is taken, so a woken waiter sees it. Notifying under m_mutex
    // keeps a waiter from missing it between its check and its sleep.
    bCanceled = true;
    std::lock_guard lock(m_mutex);
    m_cv.notify_all();
}

void LSMediaLoader::waitUntilFinished()
{
    if (m_thread && m_thread != QThread::currentThread())
        m_thread->wait();
}

int LSMediaLoader::claimNext(bool consumer, int consumerIndex)
{
    std::unique_lock lock(m_mutex);
    const int n = int(m_slots.size());
    // The loading thread claims its own index only if no helper has taken it. Pushing
    // m_nextToClaim past that index keeps helpers from picking up items the loading thread has
    // passed.
    if (consumer) {
        if (m_slots[consumerIndex]->state != Slot::Unclaimed)
            return -1;
        m_slots[consumerIndex]->state = Slot::Working;
        m_nextToClaim = std::max(m_nextToClaim, consumerIndex + 1);
        return consumerIndex;
    }
    // A helper works at most concurrency - 1 items ahead of the loading thread.
    m_cv.wait(lock, [&] {
        // Helpers sleep until the next index is inside the window. For example, with concurrency 3
        // and 2 items consumed, indices up to 4 may be claimed.
        return m_stopHelpers || bCanceled.load() || m_nextToClaim >= n
            || m_nextToClaim < m_consumed + m_concurrency;
    });
    // Rechecked after waking, because the wait also ends on stop, cancel or the end of the list.
    if (m_stopHelpers || bCanceled.load() || m_nextToClaim >= n)
        return -1;
    const int index = m_nextToClaim++;
    m_slots[index]->state = Slot::Working;
    return index;
}

void LSMediaLoader::prepareSlot(int index)
{
    LSMedia& media = *m_aryMediasToLoad.at(index);
    QString error;
    // A preparer set through setPreparer replaces the default list preparation. It runs outside
    // the lock, so items are prepared in parallel.
    const bool ok = m_preparer ? m_preparer(media, &error) : prepareListMedia(media, &error, m_tools);
    std::lock_guard lock(m_mutex);
    m_slots[index]->ok = ok;
    // ok and Done are set together under the lock, and all waiters are woken, since the loading
    // thread may be waiting on this slot.
    m_slots[index]->state = Slot::Done;
    m_cv.notify_all();
}

void LSMediaLoader::helperThread()
{
    for (;;) {
        const int index = claimNext(false, -1);
        if (index < 0)
            return;
        prepareSlot(index);
    }
}

void LSMediaLoader::loadMediasThread()
{
    const int n = int(m_aryMediasToLoad.size());
    // Starts concurrency - 1 helpers, and none for a one-item batch; the loading thread is itself
    // a worker.
    for (int h = 1; h < std::min(m_concurrency, n); ++h) {
        QThread* helper = QThread::create([this] { helperThread(); });
        helper->setObjectName(QStringLiteral("LSMediaLoader helper"));
        m_helpers.push_back(helper);
        helper->start();
    }

    QList<int> failed;
    // Stays n unless cancel stops the walk; completion then lists only items 0 to i-1.
    int processed = n;
    for (int i = 0; i < n; ++i) {
        if (bCanceled.load()) {
            processed = i;
            break;
        }
        if (m_willLoadHook)
            m_willLoadHook(i);
        // If a helper already claimed item i, this waits for it to finish; otherwise item i is
        // prepared here. Either way, results reach the delegate strictly in list order.
        if (claimNext(true, i) == i) {
            prepareSlot(i);
        } else {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [&] { return m_slots[i]->state == Slot::Done; });
        }
        bool ok = false;
        {
            std::lock_guard lock(m_mutex);
            ok = m_slots[i]->ok;
            // Advancing m_consumed and notifying opens the helpers' window by one item.
            m_consumed = i + 1;
            m_cv.notify_all();
        }
        if (!ok)
            failed << i;
        // Progress is the share of the batch done; for example, the 3rd of 4 items reports 0.75.
        // It is reported for failed items too, whose indices go to failed.
        reportProgress(double(i + 1) / n, m_aryMediasToLoad.at(i)->filePath);
    }

    // Completion is reported before the helpers stop. After a cancel, a helper may still be
    // preparing an item beyond the processed count.
    reportCompletion(m_aryMediasToLoad.mid(0, processed), failed);

    {
        std::lock_guard lock(m_mutex);
        // m_stopHelpers wakes helpers waiting for the window; each returns before the joins below.
        m_stopHelpers = true;
        m_cv.notify_all();
    }
    for (QThread* helper : m_helpers) {
        helper->wait();
        delete helper;
    }
    m_helpers.clear();
    // Cleared only after every helper thread has been joined and deleted.
    m_running = false;
}

void LSMediaLoader::reportProgress(double progress, const QString& path)
{
    // Runs on the loading thread (the caller's thread for an empty batch), with m_delegateMutex
    // held for the whole delegate call.
    std::lock_guard lock(m_delegateMutex);
    if (m_delegate)
        m_delegate->mediaLoaderDidReceiveProgress(this, progress, path);
}

void LSMediaLoader::reportCompletion(const QList<LSMediaPtr>& medias, const QList<int>& failed)
{
    std::lock_guard lock(m_delegateMutex);
    if (m_delegate)
        m_delegate->mediaLoaderDidCompleteLoadMedias(this, medias, failed);
}
