// The playback engine on generated clips: exact seeking, the state machine,
// the picture on screen, sound-only items, volume, stop and item changes.
// The clips' frame N is grey level 16 + 2N, so every picture tells which
// frame it is.
#include "support/TestWait.h"
#include "RAZedIruvIvizor/ZKAVAudioBuffer.h"
#include "RAZedIruvIvizor/ZKAVAudioOutput.h"
#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "RAZedIruvIvizor/ZKAVPlayerItem.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Frame N starts at N / 25 s, which the expected frames of every seek below are derived from.
constexpr double kFps = 25.0;
constexpr int kFrames = 100;  // 4 s

// Frame N has luma 16 + 2N (limited range): 100 frames, key frames every
// 2 s, B-frames, lossless so each grey level survives.
QString grayClip()
{
    // The -qp 0 setting keeps each grey level exact. With -g 50, a key frame comes every 2 s at 25
    // fps, and -bf 2 adds B-frames, so decode order differs from display order and a seek must
    // still land on the right picture. SetUp treats an empty path as failure.
    return TestMedia::make(QStringLiteral("player_gray_v2.mp4"),
                           {"-f", "lavfi", "-i",
                            "color=c=black:s=64x48:r=25:d=4,format=yuv420p,geq=lum='16+2*N':cb=128:cr=128",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4",
                            "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", "-g", "50", "-bf", "2",
                            "-c:a", "aac", "-shortest"});
}

// Which frame of grayClip() a picture shows, or -1.
int frameIndex(const QImage& image)
{
    if (image.isNull())
        return -1;
    // The picture is grey (cb = cr = 128), so the red channel of the centre pixel carries the
    // luma.
    const int grey = qRed(image.pixel(image.width() / 2, image.height() / 2));
    // This undoes the stretch of limited-range luma to 0..255. For frame 25, Y = 66, which shows
    // as grey 58; 58 * 219 / 255 is 49.8, and half of that rounds to 25.
    const double luma = grey * 219.0 / 255.0;
    return static_cast<int>(std::lround(luma / 2.0));
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    return TestSupport::waitUntil(done, timeoutMs);
}

ZKAVPlayerItemPtr itemFor(const QString& path)
{
    // The asset's values are loaded before the item is made; AnItemWithoutProbingStillPlays uses
    // an item built from a path instead.
    auto asset = std::make_shared<ZKAVURLAsset>();
    asset->filePath = path;
    asset->loadValuesSynchronously();
    return ZKAVPlayerItem::playerItemWithAsset(asset);
}

class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the clip cannot be made, every test of the fixture stops here.
        ASSERT_FALSE(grayClip().isEmpty());
    }

    // A player on the grey clip, paused on a shown picture. Silent unless
    // asked: the wall clock drives the tests, whatever the machine has.
    std::unique_ptr<ZKAVPlayer> pausedGrayPlayer(bool soundOutput = false)
    {
        // A new player starts playing on its own, so it is paused at once. Waiting for the seek to
        // end leaves the first picture on screen.
        auto player = ZKAVPlayer::playerWithPlayerItem(itemFor(grayClip()), soundOutput);
        player->pause();
        EXPECT_TRUE(waitUntil([&] { return !player->isSeeking(); }));
        return player;
    }
};

TEST_F(PlayerTest, StartsPlayingByItselfAndAdvances)
{
    // Without sound output, the wall clock drives playback, which usesAudioClock confirms below.
    auto player = ZKAVPlayer::playerWithPlayerItem(itemFor(grayClip()), false);
    EXPECT_EQ(player->playbackState(), PlaybackStatePlaying);
    ASSERT_TRUE(waitUntil([&] { return frameIndex(player->curDisplayingImage()) >= 5; }));
    EXPECT_EQ(player->playbackState(), PlaybackStatePlaying);
    EXPECT_GT(player->currentPlaybackTime(), 0.0);
    EXPECT_FALSE(player->isPlayFinished());
    EXPECT_TRUE(player->hasVideo());
    // Square pixels, so the shown size is the stored 64x48.
    EXPECT_EQ(player->presentationSize(), QSizeF(64, 48));
    EXPECT_FALSE(player->usesAudioClock());
}

TEST_F(PlayerTest, SeekShowsExactlyTheFrameOnScreenAtTheTarget)
{
    auto player = pausedGrayPlayer();
    struct Case
    {
        double target;
        int frame;
    };
    // Across the key frame at 2 s, on frame starts, inside frames, both ends,
    // backwards, and past the end (the last frame).
    const std::vector<Case> cases{{1.0, 25}, {0.0, 0}, {1.999, 49}, {2.0, 50}, {2.02, 50}, {3.3, 82},
                                  {0.52, 13}, {3.96, 99}, {3.999, 99}, {1.96, 49}, {9.0, 99}, {0.04, 1}};
    // Each target shows frame floor(target * 25), capped at the last frame, 99. For example, 1.999
    // gives 49.975 and so 49, 2.02 gives 50, 3.3 gives 82, and 9.0 is past the end and gives 99.
    for (const Case& c : cases) {
        player->seekto(c.target);
        // The seeking flag is raised before seekto returns.
        EXPECT_TRUE(player->isSeeking());
        ASSERT_TRUE(waitUntil([&] { return !player->isSeeking(); })) << c.target;
        EXPECT_EQ(frameIndex(player->curDisplayingImage()), c.frame) << "seek to " << c.target;
        // The shown frame's time is its start, while the playback time stays exactly at the
        // requested target.
        EXPECT_NEAR(player->displayedFrameTime(), c.frame / kFps, 1e-6) << c.target;
        EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), c.target);
        EXPECT_EQ(player->playbackState(), PlaybackStatePaused);
    }
}

TEST_F(PlayerTest, TheLatestOfRapidSeeksWins)
{
    auto player = pausedGrayPlayer();
    // Seeks from 0.1 to about 2.96 are issued without waiting; only the last one may decide the
    // picture.
    for (double t = 0.1; t < 3.0; t += 0.13)
        player->seekto(t);
    player->seekto(2.5);
    ASSERT_TRUE(waitUntil([&] { return !player->isSeeking(); }));
    // 2.5 * 25 = 62.5, so frame 62.
    EXPECT_EQ(frameIndex(player->curDisplayingImage()), 62);
    // Another 100 ms of events proves that no late result from an earlier seek replaces the
    // picture.
    TestSupport::pumpEvents(100);
    EXPECT_EQ(frameIndex(player->curDisplayingImage()), 62);
}

TEST_F(PlayerTest, PauseHoldsTheTimeAndThePicture)
{
    auto player = ZKAVPlayer::playerWithPlayerItem(itemFor(grayClip()), false);
    ASSERT_TRUE(waitUntil([&] { return frameIndex(player->curDisplayingImage()) >= 3; }));
    player->pause();
    EXPECT_EQ(player->playbackState(), PlaybackStatePaused);
    const double t = player->currentPlaybackTime();
    const int frame = frameIndex(player->curDisplayingImage());
    // For 150 ms while paused, neither the time nor the picture moves.
    TestSupport::pumpEvents(150);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), t);
    EXPECT_EQ(frameIndex(player->curDisplayingImage()), frame);
    player->togglePlayPause();
    EXPECT_EQ(player->playbackState(), PlaybackStatePlaying);
    ASSERT_TRUE(waitUntil([&] { return frameIndex(player->curDisplayingImage()) > frame; }));
    player->togglePlayPause();
    EXPECT_EQ(player->playbackState(), PlaybackStatePaused);
}

TEST_F(PlayerTest, AfterStopRefreshTimerNothingMoves)
{
    auto player = ZKAVPlayer::playerWithPlayerItem(itemFor(grayClip()), false);
    ASSERT_TRUE(waitUntil([&] { return frameIndex(player->curDisplayingImage()) >= 2; }));
    // Stopping the refresh timer reports the paused state.
    player->stopRefreshTimer();
    EXPECT_EQ(player->playbackState(), PlaybackStatePaused);
    const double t = player->currentPlaybackTime();
    const int frame = frameIndex(player->curDisplayingImage());
    TestSupport::pumpEvents(120);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), t);
    EXPECT_EQ(frameIndex(player->curDisplayingImage()), frame);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return frameIndex(player->curDisplayingImage()) > frame; }));
}

TEST_F(PlayerTest, ThePictureOnScreenIsTheFrameOfItsTime)
{
    auto player = pausedGrayPlayer();
    player->seekto(1.0);
    ASSERT_TRUE(waitUntil([&] { return !player->isSeeking(); }));
    std::vector<int> shown;
    bool consistent = true;
    // Every shown picture must match its own time, rounded to a frame, and must not be more than
    // 10 ms ahead of the playback clock.
    QObject::connect(player.get(), &ZKAVPlayer::frameChanged, [&] {
        const int frame = frameIndex(player->curDisplayingImage());
        consistent = consistent && frame == static_cast<int>(std::lround(player->displayedFrameTime() * kFps));
        // A frame is shown only once it is due.
        consistent = consistent && player->displayedFrameTime() <= player->currentPlaybackTime() + 0.01;
        shown.push_back(frame);
    });
    player->play();
    // Playing from 1.0 (frame 25) until frame 40, about 0.6 s.
    ASSERT_TRUE(waitUntil([&] { return !shown.empty() && shown.back() >= 40; }));
    EXPECT_TRUE(consistent);
    // Frames never go backwards while playing.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(shown.front(), 25);
}

TEST_F(PlayerTest, PlayingToTheEndFinishesOnTheLastFrame)
{
    auto player = pausedGrayPlayer();
    player->seekto(3.5);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return player->isPlayFinished(); }));
    EXPECT_EQ(player->playbackState(), PlaybackStateStopped);
    // The clip lasts 4 s; the time ends near there, and the picture is the last frame.
    EXPECT_NEAR(player->currentPlaybackTime(), 4.0, 0.05);
    EXPECT_EQ(frameIndex(player->curDisplayingImage()), kFrames - 1);
    // The finished state persists while events run.
    TestSupport::pumpEvents(50);
    EXPECT_TRUE(player->isPlayFinished());

    // Play after the end starts over from the beginning.
    player->play();
    // Play after the end clears the finished flag at once and seeks back near the start.
    EXPECT_FALSE(player->isPlayFinished());
    EXPECT_EQ(player->playbackState(), PlaybackStatePlaying);
    ASSERT_TRUE(waitUntil([&] { return !player->isSeeking(); }));
    EXPECT_LT(frameIndex(player->curDisplayingImage()), 10);
}

TEST_F(PlayerTest, AfterTheEndASeekWaitsPausedThere)
{
    auto player = pausedGrayPlayer();
    player->seekto(3.8);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return player->isPlayFinished(); }));
    // A seek after the end leaves the player paused there, with frame 25 for 1.0 s.
    player->seekto(1.0);
    EXPECT_FALSE(player->isPlayFinished());
    EXPECT_EQ(player->playbackState(), PlaybackStatePaused);
    ASSERT_TRUE(waitUntil([&] { return !player->isSeeking(); }));
    EXPECT_EQ(frameIndex(player->curDisplayingImage()), 25);
    // Pausing a finished player keeps it paused at the end.
    player->seekto(3.9);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return player->isPlayFinished(); }));
    player->pause();
    EXPECT_EQ(player->playbackState(), PlaybackStatePaused);
    EXPECT_FALSE(player->isPlayFinished());
}

TEST_F(PlayerTest, AnEndTimeFinishesPlaybackThere)
{
    auto player = pausedGrayPlayer();
    // Playing from 0.6 (frame 15) stops with the time exactly at 1.0. Frame 25 starts at 1.0, so
    // it is never shown, and the picture stays within 15..24.
    player->setPlaybackEndTime(1.0);
    player->seekto(0.6);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return player->isPlayFinished(); }));
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 1.0);
    EXPECT_LT(frameIndex(player->curDisplayingImage()), 25);
    EXPECT_GE(frameIndex(player->curDisplayingImage()), 15);
    // A negative end time clears the limit.
    player->setPlaybackEndTime(-1);
    EXPECT_LT(player->playbackEndTime(), 0);
}

TEST_F(PlayerTest, StopLetsTheFileGoAndPlayStartsOver)
{
    auto player = pausedGrayPlayer();
    player->seekto(2.0);
    ASSERT_TRUE(waitUntil([&] { return !player->isSeeking(); }));
    // Stop drops the picture and resets the time to 0 without marking the item finished.
    player->stop();
    EXPECT_EQ(player->playbackState(), PlaybackStateStopped);
    EXPECT_FALSE(player->isPlayFinished());
    EXPECT_TRUE(player->curDisplayingImage().isNull());
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0.0);
    player->play();
    EXPECT_EQ(player->playbackState(), PlaybackStatePlaying);
    ASSERT_TRUE(waitUntil([&] { return !player->curDisplayingImage().isNull(); }));
    EXPECT_LT(frameIndex(player->curDisplayingImage()), 10);

    // A seek while stopped opens the item again, paused on that frame.
    player->stop();
    // A seek while stopped pauses on 1.2 * 25 = frame 30.
    player->seekto(1.2);
    EXPECT_EQ(player->playbackState(), PlaybackStatePaused);
    ASSERT_TRUE(waitUntil([&] { return !player->isSeeking(); }));
    EXPECT_EQ(frameIndex(player->curDisplayingImage()), 30);
}

TEST_F(PlayerTest, ReplacingTheItemPlaysTheNewOne)
{
    auto player = pausedGrayPlayer();
    // Replacing the item starts playing at once; the new clip is known by its 320x240 pictures.
    player->replaceCurrentItemWithPlayerItem(itemFor(TestMedia::counterClip()));
    EXPECT_EQ(player->playbackState(), PlaybackStatePlaying);
    ASSERT_TRUE(waitUntil([&] { return player->curDisplayingImage().size() == QSize(320, 240); }));
    EXPECT_EQ(player->presentationSize(), QSizeF(320, 240));

    // With no item, the state is None, and play and seekto leave it so.
    player->replaceCurrentItemWithPlayerItem(nullptr);
    EXPECT_EQ(player->playbackState(), PlaybackStateNone);
    EXPECT_TRUE(player->curDisplayingImage().isNull());
    player->play();
    player->seekto(1);
    EXPECT_EQ(player->playbackState(), PlaybackStateNone);
}

TEST_F(PlayerTest, AnItemWithoutProbingStillPlays)
{
    // The item is built from the path alone, without loading the asset first; the seek to 2.2
    // still shows frame 55.
    auto player = ZKAVPlayer::playerWithPlayerItem(ZKAVPlayerItem::playerItemWithPath(grayClip()), false);
    player->pause();
    player->seekto(2.2);
    ASSERT_TRUE(waitUntil([&] { return !player->isSeeking(); }));
    EXPECT_EQ(frameIndex(player->curDisplayingImage()), 55);
    EXPECT_EQ(player->presentationSize(), QSizeF(64, 48));
}

TEST_F(PlayerTest, AFileThatCannotBeOpenedLeavesNothingLoaded)
{
    // Both a file that is not media and a missing path must settle to None; the wait allows for
    // that to happen after creation.
    for (const QString& path : {TestMedia::nonMedia(), QStringLiteral("/nonexistent/file.mp4")}) {
        auto player = ZKAVPlayer::playerWithPlayerItem(ZKAVPlayerItem::playerItemWithPath(path), false);
        ASSERT_TRUE(waitUntil([&] { return player->playbackState() == PlaybackStateNone; })) << path.toStdString();
        EXPECT_TRUE(player->curDisplayingImage().isNull());
        EXPECT_FALSE(player->isPlayFinished());
    }
}

TEST_F(PlayerTest, SoundOnlyItemsPlayWithTheirCoverOrNoPicture)
{
    struct Case
    {
        QString path;
        QSize picture;  // 0 x 0: no picture
    };
    // A null QImage has size 0x0, which marks a sound-only file with no cover; the cover is
    // 200x200.
    for (const Case& c : {Case{TestMedia::audioOnly(), QSize(0, 0)}, Case{TestMedia::audioWithCover(), QSize(200, 200)}}) {
        auto player = ZKAVPlayer::playerWithPlayerItem(itemFor(c.path), false);
        EXPECT_EQ(player->playbackState(), PlaybackStatePlaying);
        EXPECT_FALSE(player->hasVideo());
        ASSERT_TRUE(waitUntil([&] { return player->currentPlaybackTime() > 0.2; })) << c.path.toStdString();
        EXPECT_EQ(player->curDisplayingImage().size(), c.picture);
        player->seekto(1.7);
        // Unlike video, a seek in a sound-only item is already over when seekto returns.
        EXPECT_FALSE(player->isSeeking());
        ASSERT_TRUE(waitUntil([&] { return player->isPlayFinished(); }));
        EXPECT_EQ(player->playbackState(), PlaybackStateStopped);
        // These sound files last about 2 s.
        EXPECT_NEAR(player->currentPlaybackTime(), 2.0, 0.1);
    }
}

TEST_F(PlayerTest, RotatedVideoIsShownUpright)
{
    auto player = ZKAVPlayer::playerWithPlayerItem(itemFor(TestMedia::rotatedPhoneClip()), false);
    ASSERT_TRUE(waitUntil([&] { return !player->curDisplayingImage().isNull(); }));
    // The rotated clip's pictures come out with width and height swapped, 240x320.
    EXPECT_EQ(player->curDisplayingImage().size(), QSize(240, 320));
    EXPECT_EQ(player->presentationSize(), QSizeF(240, 320));
}

TEST_F(PlayerTest, VolumeIsKeptOnTheZeroTo128Scale)
{
    auto player = std::make_unique<ZKAVPlayer>();
    // The volume starts at 128, the top of its scale.
    EXPECT_DOUBLE_EQ(player->volume(), 128.0);
    const std::vector<std::pair<double, double>> cases{
        {64, 64}, {0, 0}, {128, 128}, {-5, 0}, {300, 128}, {std::numeric_limits<double>::quiet_NaN(), 128}};
    for (const auto& [given, kept] : cases) {
        player->setVolume(given);
        EXPECT_DOUBLE_EQ(player->volume(), kept) << given;
    }
    EXPECT_EQ(player->playbackState(), PlaybackStateNone);
}

// With sound allowed the player uses whatever device the machine has; on a
// machine without one (as in the test environment) it falls back to the
// wall clock and plays all the same.
TEST_F(PlayerTest, PlaysWithOrWithoutAnAudioDevice)
{
    const bool haveDevice = !QMediaDevices::defaultAudioOutput().isNull();
    if (!haveDevice) {
        // Without a device, there is no preferred output format.
        EXPECT_FALSE(ZKAVAudioOutput::preferredFormat().has_value());
    }
    auto player = pausedGrayPlayer(true);
    player->setVolume(30);
    player->seekto(3.6);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return player->isPlayFinished(); }));
    EXPECT_EQ(frameIndex(player->curDisplayingImage()), kFrames - 1);
    if (!haveDevice) {
        // Without a device, the clock falls back to the wall clock.
        EXPECT_FALSE(player->usesAudioClock());
    }
}

// The record that turns the device's played position into media time.
TEST(AudioBuffer, MapsDeviceBytesToMediaTimeAndSilenceToNothing)
{
    // 1000 frames of 4 bytes per second: one byte is 1/4000 s.
    ZKAVAudioBuffer buffer(4000, 4);
    // Serial 7 is current, so the push with serial 6 is dropped.
    buffer.reset(7);
    buffer.push(6, 0.0, QByteArray(400, 'x'));  // an older serial: dropped
    buffer.push(7, 2.0, QByteArray(400, 'a'));  // 0.1 s from 2.0
    buffer.push(7, 2.1, QByteArray(400, 'b'));  // seamless
    buffer.push(7, 5.0, QByteArray(4, 'c'));    // a jump
    // 400 + 400 + 4 bytes at 4000 bytes per second makes 0.201 s.
    EXPECT_NEAR(buffer.bufferedSeconds(), 0.201, 1e-9);

    char out[2000];
    // A request of 603 bytes is cut down to a multiple of the 4-byte frame, giving 600.
    EXPECT_EQ(buffer.read(out, 603), 600);  // whole frames only
    EXPECT_EQ(out[0], 'a');
    // The rest is 200 bytes of 'b' and 4 of 'c', so 'c' starts at index 200.
    EXPECT_EQ(buffer.read(out, 1000), 204);
    EXPECT_EQ(out[199], 'b');
    EXPECT_EQ(out[200], 'c');
    // Dry: 10 ms of silence.
    EXPECT_EQ(buffer.read(out, 1000), 40);
    EXPECT_EQ(out[0], 0);

    // Offsets count from the reset. At 600, all 400 bytes of 'a' are gone and 200 bytes of 'b'
    // have played, so 2.1 + 200 / 4000 = 2.15. At 800, 'c' starts at 5.0. At 810, the offset falls
    // in the silence after byte 804.
    EXPECT_NEAR(*buffer.ptsAtDeviceOffset(0), 2.0, 1e-9);
    EXPECT_NEAR(*buffer.ptsAtDeviceOffset(600), 2.15, 1e-9);
    EXPECT_NEAR(*buffer.ptsAtDeviceOffset(800), 5.0, 1e-9);
    EXPECT_FALSE(buffer.ptsAtDeviceOffset(810).has_value());  // silence
    EXPECT_FALSE(buffer.ptsAtDeviceOffset(-1).has_value());

    // A reset to a new serial empties the buffer and its time map.
    buffer.reset(8);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_FALSE(buffer.ptsAtDeviceOffset(0).has_value());
    // When not accepting, even a push with the current serial is dropped.
    buffer.setAccepting(false);
    buffer.push(8, 0, QByteArray(40, 'd'));
    EXPECT_TRUE(buffer.isEmpty());
}

}  // namespace
