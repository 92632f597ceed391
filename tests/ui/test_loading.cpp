// The background loader and the loading sheet.
#include "support/TestWait.h"
#include "Common/WindowController/ZKLoadingWndCtl.h"
#include "Media/LSMediaLoader.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "RAZedIruvIvizor/ZKUtils.h"
#include "Settings/GlobalResources.h"
#include "Settings/SettingsKeys.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Records what a loader reports, from whichever thread reports it. The mutex guards every field,
// and wait blocks until completion has been reported.
class Recorder : public LSMediaLoaderDelegate
{
public:
    struct Progress
    {
        double value;
        QString path;
        QThread* thread;
    };

    // Keeps each progress report with the thread it arrived on, in the order the reports arrive.
    void mediaLoaderDidReceiveProgress(LSMediaLoader*, double progress, const QString& filePath) override
    {
        std::lock_guard lock(mutex);
        progress_.push_back({progress, filePath, QThread::currentThread()});
    }
    // Stores the results and the reporting thread and sets done, all under the lock, before waking
    // waiters. A waiter therefore cannot miss the completion.
    void mediaLoaderDidCompleteLoadMedias(LSMediaLoader*, const QList<LSMediaPtr>& m, const QList<int>& f) override
    {
        std::lock_guard lock(mutex);
        medias = m;
        failed = f;
        completionThread = QThread::currentThread();
        done = true;
        cv.notify_all();
    }
    // Blocks with no timeout, so a loader that never completes hangs the test. It returns true
    // only so callers can wrap it in ASSERT_TRUE.
    bool wait()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return done; });
        return true;
    }

    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Progress> progress_;
    QList<LSMediaPtr> medias;
    QList<int> failed;
    QThread* completionThread = nullptr;
    bool done = false;
};

// Items made from paths only, not yet opened; the loader opens them.
QList<LSMediaPtr> itemsFor(const QStringList& paths)
{
    QList<LSMediaPtr> items;
    for (const QString& p : paths)
        items << LSMedia::mediaWithPath(p);
    return items;
}

class Loading : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FFMpegInit();
        GlobalResources::prepareGlobalRes();
    }
    // The stored default profiles are cleared before each test, so the profile names checked below
    // are the built-in ones unless a test stores its own.
    void SetUp() override
    {
        UserDefaults::standardUserDefaults().removeObjectForKey(AppDefaultVideoCodecNameKey1);
        UserDefaults::standardUserDefaults().removeObjectForKey(AppDefaultAudioCodecNameKey1);
    }
};

}  // namespace

// With nothing to load, completion is reported inside loadMediasWithMediaArray itself, so the
// fields are read here without wait or the lock.
TEST_F(Loading, EmptyBatchCompletesAtOnceOnTheCallingThread)
{
    Recorder r;
    LSMediaLoader loader;
    loader.setDelegate(&r);
    loader.loadMediasWithMediaArray({});
    EXPECT_TRUE(r.done);
    EXPECT_TRUE(r.medias.isEmpty());
    EXPECT_TRUE(r.failed.isEmpty());
    EXPECT_EQ(r.completionThread, QThread::currentThread());
}

TEST_F(Loading, ReportsInOrderOnTheLoadingThreadWhateverTheConcurrency)
{
    const QString video = TestMedia::videoWithAudio();
    const QString audio = TestMedia::audioOnly();
    const QString bad = TestMedia::nonMedia();
    ASSERT_FALSE(video.isEmpty());
    // Seven entries mixing the kinds, with the non-media file at positions 1 and 4.
    const QStringList paths{video, bad, audio, video, bad, audio, video};
    // The same checks run with one worker and with three.
    for (int concurrency : {1, 3}) {
        Recorder r;
        LSMediaLoader loader;
        loader.setConcurrency(concurrency);
        loader.setDelegate(&r);
        loader.loadMediasWithMediaArray(itemsFor(paths));
        ASSERT_TRUE(r.wait());
        ASSERT_EQ(r.progress_.size(), size_t(paths.size())) << concurrency;
        for (int i = 0; i < paths.size(); ++i) {
            // One report per item, in list order, even with three items opened at once. The report
            // for item i carries (i + 1) / 7; for example, the third report is 3/7.
            EXPECT_DOUBLE_EQ(r.progress_[i].value, double(i + 1) / paths.size());
            EXPECT_EQ(r.progress_[i].path, paths[i]);
            EXPECT_NE(r.progress_[i].thread, QThread::currentThread());
        }
        EXPECT_NE(r.completionThread, QThread::currentThread());
        EXPECT_EQ(r.medias.size(), paths.size());
        // failed holds the indices of the items that could not be opened, here the two bad files,
        // while medias still holds all seven.
        EXPECT_EQ(r.failed, (QList<int>{1, 4})) << concurrency;
        // The loader's threads must be done before the loader and r go out of scope at the end of
        // the loop body.
        loader.waitUntilFinished();
    }
}

TEST_F(Loading, CancelKeepsTheItemsUpToTheOneInProgress)
{
    const QString video = TestMedia::videoWithAudio();
    for (int concurrency : {1, 4}) {
        Recorder r;
        LSMediaLoader loader;
        loader.setConcurrency(concurrency);
        loader.setDelegate(&r);
        // The cancel arrives while the second of five items is opened.
        loader.setWillLoadItemHook([&loader](int index) {
            if (index == 1)
                loader.cancel();
        });
        const QList<LSMediaPtr> items = itemsFor({video, video, video, video, video});
        loader.loadMediasWithMediaArray(items);
        ASSERT_TRUE(r.wait());
        // The items before the cancel and the one in progress are kept, and items 2 to 4 are not,
        // with one worker and with four.
        ASSERT_EQ(r.medias.size(), 2) << concurrency;
        EXPECT_EQ(r.medias[0], items[0]);
        EXPECT_EQ(r.medias[1], items[1]);
        EXPECT_TRUE(r.medias[1]->isLoaded);
        EXPECT_EQ(r.progress_.size(), 2u);
    }
}

TEST_F(Loading, PreparedVideoHasWholeTrimRangeDefaultProfileAndSmallThumbnail)
{
    // A 3-second 1280x720 clip, made by TestMedia::make with these ffmpeg arguments.
    const QString hd = TestMedia::make(QStringLiteral("ui_hd_clip.mp4"),
                                       {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=3",
                                        "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(hd.isEmpty());
    LSMedia media;
    media.filePath = hd;
    QString error;
    // prepareListMedia works on a plain LSMedia on the calling thread and fills in the fields the
    // list shows.
    ASSERT_TRUE(LSMediaLoader::prepareListMedia(media, &error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(media.dTrimStart, media.startTime);
    EXPECT_DOUBLE_EQ(media.dTrimLength, media.duration);
    EXPECT_DOUBLE_EQ(media.dSplitStart, media.startTime);
    EXPECT_DOUBLE_EQ(media.dSplitLength, media.duration);
    // With no stored default, a video gets the "new iPhone" profile.
    EXPECT_EQ(media.strFmtName, QStringLiteral("new iPhone"));
    ASSERT_FALSE(media.imgThumbnail.isNull());
    // The wider side is kThumbnailMaxSide, and the 16:9 shape sets the other side. A height of 144
    // therefore means a width of 144 * 16 / 9 = 256.
    EXPECT_EQ(media.imgThumbnail.width(), LSMediaLoader::kThumbnailMaxSide);
    EXPECT_EQ(media.imgThumbnail.height(), 144);
}

TEST_F(Loading, AnamorphicThumbnailIsShownInItsDisplayShape)
{
    LSMedia media;
    media.filePath = TestMedia::anamorphic();   // 720x576 stored, shown at 16:9
    ASSERT_TRUE(LSMediaLoader::prepareListMedia(media, nullptr));
    ASSERT_FALSE(media.imgThumbnail.isNull());
    // Within 0.02 of 16/9 (about 1.778), not the 1.25 of the stored 720x576 pixels.
    EXPECT_NEAR(double(media.imgThumbnail.width()) / media.imgThumbnail.height(), 16.0 / 9.0, 0.02);
    EXPECT_LE(media.imgThumbnail.width(), LSMediaLoader::kThumbnailMaxSide);
}

TEST_F(Loading, ShortClipStillGetsAThumbnail)
{
    // The 2-second clip has no key frame at or after 2 seconds.
    LSMedia media;
    media.filePath = TestMedia::videoWithAudio();
    ASSERT_TRUE(LSMediaLoader::prepareListMedia(media, nullptr));
    // The thumbnail still fits inside kThumbnailMaxSide on its longer side.
    EXPECT_FALSE(media.imgThumbnail.isNull());
    EXPECT_LE(std::max(media.imgThumbnail.width(), media.imgThumbnail.height()), LSMediaLoader::kThumbnailMaxSide);
}

TEST_F(Loading, AudioOnlyItemGetsItsCoverOrTheAudioPictureAndTheAudioProfile)
{
    for (const QString& path : {TestMedia::audioOnly(), TestMedia::audioWithCover()}) {
        LSMedia media;
        media.filePath = path;
        ASSERT_TRUE(LSMediaLoader::prepareListMedia(media, nullptr)) << path.toStdString();
        EXPECT_EQ(media.mediaType, 1);
        EXPECT_EQ(media.strFmtName, QStringLiteral("AAC Audio (m4a)"));
        EXPECT_EQ(media.eumDestFmtType, DestFmtTypeAudio);
        if (path == TestMedia::audioWithCover()) {
            // The 200x200 cover picture the song carries.
            EXPECT_EQ(media.imgThumbnail.size(), QSize(200, 200));
            // A file with a cover picture gets its own image, not the shared audio picture.
            EXPECT_NE(media.imgThumbnail, LSMediaLoader::audioThumbnail());
        } else {
            EXPECT_EQ(media.imgThumbnail.size(), QSize(128, 128));
            EXPECT_EQ(media.imgThumbnail, LSMediaLoader::audioThumbnail());
        }
    }
}

TEST_F(Loading, StoredDefaultProfilesApplyAndEmptyOnesFallBack)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // A stored profile name is used as stored. The empty one stored for video below falls back to
    // the built-in profile.
    defaults.setString(QStringLiteral("MP3 Audio (mp3)"), AppDefaultAudioCodecNameKey1);
    LSMedia audio;
    audio.filePath = TestMedia::audioOnly();
    ASSERT_TRUE(LSMediaLoader::prepareListMedia(audio, nullptr));
    EXPECT_EQ(audio.strFmtName, QStringLiteral("MP3 Audio (mp3)"));

    defaults.setString(QString(), AppDefaultVideoCodecNameKey1);
    LSMedia video;
    video.filePath = TestMedia::videoWithAudio();
    ASSERT_TRUE(LSMediaLoader::prepareListMedia(video, nullptr));
    EXPECT_EQ(video.strFmtName, QStringLiteral("new iPhone"));
}

TEST_F(Loading, BrokenFilesFailWithAReason)
{
    // A file that is not media and a path that does not exist both return false with a non-empty
    // message.
    for (const QString& path : {TestMedia::nonMedia(), QStringLiteral("/nonexistent/file.mp4")}) {
        LSMedia media;
        media.filePath = path;
        QString error;
        EXPECT_FALSE(LSMediaLoader::prepareListMedia(media, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// Leaving this scope destroys the loader while the six items are still being loaded.
TEST_F(Loading, DestroyingARunningLoaderStopsIt)
{
    const QString video = TestMedia::videoWithAudio();
    Recorder r;
    {
        LSMediaLoader loader;
        loader.setDelegate(&r);
        loader.loadMediasWithMediaArray(itemsFor({video, video, video, video, video, video}));
    }
    // The loader waited for its threads; no report came after it was gone.
    const size_t seen = r.progress_.size();
    // Any report arriving after the destructor would grow progress_ during this 200 ms pause.
    QThread::msleep(200);
    EXPECT_EQ(r.progress_.size(), seen);
}

TEST(LoadingSheet, ShowsProgressAndSubTitleAndCancelPostsTheNotification)
{
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    ZKLoadingWndCtl sheet;
    // startLoading makes the sheet window-modal on the given parent and resets its progress to
    // zero.
    sheet.startLoading(QStringLiteral("Loading"), &parent);
    EXPECT_TRUE(sheet.isLoading());
    EXPECT_EQ(sheet.title(), QStringLiteral("Loading"));
    EXPECT_EQ(sheet.progress(), 0.0);
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.parentWidget(), &parent);

    sheet.updateProgress(0.25);
    EXPECT_DOUBLE_EQ(sheet.progress(), 0.25);
    sheet.updateSubTitle(QStringLiteral("/videos/a.mp4"));
    // An empty subtitle leaves the previous one in place.
    sheet.updateSubTitle(QString());
    EXPECT_EQ(sheet.subTitle(), QStringLiteral("/videos/a.mp4"));

    int posted = 0;
    QObject context;
    // The observer counts posts. The context object ties the observer's life to this test's scope.
    NotificationCenter::defaultCenter().addObserver(ZKLoadingPrgWndCanceledNotification, &context,
                                                    [&posted](const Notification& n) {
                                                        EXPECT_EQ(n.object, nullptr);
                                                        EXPECT_TRUE(n.userInfo.isEmpty());
                                                        ++posted;
                                                    });
    sheet.cancelButton()->click();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(sheet.isLoading());   // closing is the observer's business

    // endLoading hides the sheet and clears both its progress and its subtitle.
    sheet.endLoading();
    EXPECT_FALSE(sheet.isLoading());
    EXPECT_EQ(sheet.progress(), 0.0);
    EXPECT_TRUE(sheet.subTitle().isEmpty());
}
