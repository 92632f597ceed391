// Probing and playback read a file's streams through one set of helpers:
// the size and proportions the probe reports are the ones the player shows,
// also for files whose rotation the two once read differently.
#include "RAZedIruvIvizor/ZKAVPlayer.h"
#include "RAZedIruvIvizor/ZKAVPlayerItem.h"
#include "RAZedIruvIvizor/ZKAVURLAsset.h"
#include "support/TestMedia.h"
#include "support/TestWait.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A Matroska clip whose video carries a "ROTATE" tag that is not a number;
// the conversion tool does not turn such a picture.
QString wordyRotateTagClip()
{
    return TestMedia::make(QStringLiteral("rotate_tag_words.mkv"),
                           {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=1", "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-metadata:s:v:0", "ROTATE=90 degrees"});
}

// The same with a plain number: turned a quarter.
QString numericRotateTagClip()
{
    return TestMedia::make(QStringLiteral("rotate_tag_number.mkv"),
                           {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=1", "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-metadata:s:v:0", "ROTATE=90"});
}

struct Case
{
    const char* name;
    std::function<QString()> make;
    int rotation;
    QSize upright;
};

class ProbeAndPlayer : public ::testing::TestWithParam<Case>
{
protected:
};

}  // namespace

TEST_P(ProbeAndPlayer, ShowTheSizeTheProbeReports)
{
    const Case& c = GetParam();
    const QString path = c.make();
    ASSERT_FALSE(path.isEmpty());

    auto asset = ZKAVURLAsset::assetWithUrl(path);
    ASSERT_TRUE(asset->loadValuesSynchronously());
    EXPECT_EQ(asset->rotation, c.rotation);
    EXPECT_EQ(QSize(asset->pixWidth, asset->pixHeight), c.upright);

    // Unprobed, the player learns the shape from the file itself.
    for (const ZKAVPlayerItemPtr& item : {ZKAVPlayerItem::playerItemWithAsset(asset),
                                          ZKAVPlayerItem::playerItemWithPath(path)}) {
        auto player = ZKAVPlayer::playerWithPlayerItem(item, false);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !player->curDisplayingImage().isNull(); }, 15000));
        EXPECT_EQ(player->curDisplayingImage().size(), c.upright) << item->isProbed();
        EXPECT_EQ(player->presentationSize(), QSizeF(c.upright)) << item->isProbed();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProbeAndPlayer,
                         ::testing::Values(Case{"wordyRotateTag", wordyRotateTagClip, 0, {64, 48}},
                                           Case{"numericRotateTag", numericRotateTagClip, 90, {48, 64}},
                                           Case{"displayMatrix", TestMedia::rotatedPhoneClip, 90, {240, 320}}),
                         [](const auto& info) { return std::string(info.param.name); });
