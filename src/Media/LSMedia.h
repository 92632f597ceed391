#pragma once

#include "Formats/FormatTarget.h"
#include "Media/LSMediaTypes.h"
#include "RAZedIruvIvizor/ZKAVURLAsset.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

// One input file in the list with everything chosen for its conversion.
// Items are shared (std::shared_ptr) by the list, the windows and the running
// jobs. The job's thread writes eumCvtState, dProgress and dLeftTime while the
// interface thread reads them, so those three are atomic; every other field is
// written by the loader thread before the item reaches the list, then by the
// interface thread (and by the job while it builds its arguments).
class LSMedia : public ZKAVURLAsset, public FormatTarget
{
public:
    LSMedia();
    ~LSMedia() override = default;

    static std::shared_ptr<LSMedia> mediaWithPath(const QString& path)
    {
        return ZKAVURLAsset::assetWithUrl<LSMedia>(path);
    }

    // A new item with the probed information and the conversion settings of
    // this one; aspectOption, strProfileName, strProfileType and the cached
    // watermark overlay start afresh.
    std::shared_ptr<LSMedia> copy() const;

    // Picture size on screen: the pixel height, and the width the display
    // aspect ratio gives it (the pixel width when no ratio is known).
    QSizeF displaySize() const;
    QUrl previewItemURL() const;

    // Watermark: whether the item carries one, and composing its full-frame
    // overlay into resultWaterMarkImg (audio-only items are left alone).
    bool hasWaterMark() const;
    // The overlay covers the whole stored frame; the watermark is placed in
    // the picture that comes out: the crop rectangle when one is set.
    void buildWatermarkImage();
    // The crop as the conversion applies it: whole stored pixels, inside the
    // frame when its size is known. Empty when the item is not cropped.
    QRect croppedPixelRect() const;

    // What a catalogue profile sets (FormatUtils::fillMedia).
    bool formatTargetIsAudioOnly() const override { return isAudioOnly(); }
    bool formatTargetKeepsSourceQuality() const override { return bSampeQuality; }
    int64_t formatTargetSourceVideoBitrate() const override { return videoBitrate; }
    FormatOutput formatOutput() const override;
    void setFormatOutput(const FormatOutput& output) override;

    bool bSampeQuality = true;
    ::eumCropType eumCropType = CropTypeNone;
    std::atomic<float> dProgress{0.0f};
    std::atomic<int32_t> eumCvtState{CvtStateWaiting};
    int32_t eumDestFmtType = 0;
    int32_t iOWidth = 0;
    int32_t iOHeight = 0;
    int32_t aspectOption = AspectOptionSource;
    QImage imgThumbnail;
    QImage imgFormat;
    QString strFmtName;
    QString strOutFileName;
    QString strOutFileExt;
    QString strDescription;
    QString strProfileName;
    std::atomic<double> dLeftTime{0.0};
    double dTrimStart = 0;
    double dTrimLength = 0;
    double dSplitStart = 0;
    double dSplitLength = 0;
    double dVOBitrate = 0;
    // The video rate mode and its values: the quality on the encoder's own
    // scale (below 0: the encoder's default quality) and the target size in
    // megabytes (1 MB = 1,000,000 bytes).
    int32_t eumVRateMode = VRateModeBitrate;
    double dVQuality = -1;
    double dVTargetSize = 0;
    double vOFps = 0;
    QString strOResolution;
    QString vOVCodecName;
    double dAOBitrate = 0;
    double dAOSamplerate = 0;
    QString vOACodecName;
    QString readableVOCodecName;
    QString readableAOCodecName;
    QImage resultWaterMarkImg;
    ::waterMarkType waterMarkType = WaterMarkTypeText;
    QString waterMartText;
    QColor wmTextColor{QColor::fromRgbF(1, 1, 1, 1)};
    QColor wmTextBgColor{QColor::fromRgbF(0, 0, 0, 1)};
    int64_t wmTextFontSize = 60;
    QImage waterMarkImage;
    double wmTransValue = 0.8;
    ::wmItemPosition wmItemPosition = WMPositionTopLeft;
    QRectF rcCroped;
    QString strProfileType;
    // Tracks to keep, by their number among the source's audio (subtitle)
    // tracks, counting from 1. No audio numbers: every audio track where the
    // output holds several, else the source's default track; where the
    // output holds one, the first number given. No subtitle numbers: every
    // subtitle track, unless bNoSubtitles.
    QList<int> aryAudioTracks;
    QList<int> arySubtitleTracks;
    bool bNoSubtitles = false;
    // What the last conversion had to leave out of the output (picture
    // subtitles in MP4, a cover an OGG cannot hold), for the row to show;
    // empty when everything was kept.
    QString strTrackNote;

    // Picture size, frame rate and deinterlacing (LSMedia+Picture.cpp).
    // The output follows the source's own size / frame rate (the size and
    // rate fields then hold the source's values).
    bool bSameSizeAsSource = false;
    bool bSameFpsAsSource = false;
    ::eumDeinterlace eumDeinterlace = DeinterlaceAutomatic;
    // Kept with the item so that the look is made once.
    ::eumFieldLook eumFieldLook = FieldLookNotDone;
    // The size the source's picture is encoded from: the crop when there is
    // one, else the frame ("W*H"); empty when unknown.
    QString sourceSizeText() const;
    // Writes the source's size and frame rate into the output fields the
    // item has set to follow the source.
    void followSource();
    // How the source's fields are ordered: 0 progressive or unknown, 1 top
    // field first, 2 bottom field first (from the file, else from the look).
    int sourceFieldOrder() const;
    bool fieldOrderFromFile() const;
    // Whether the conversion deinterlaces the picture, by eumDeinterlace.
    bool needsDeinterlacing() const;
    // Whether the file leaves its field order unknown and no look was made.
    bool needsFieldLook() const;

    // Why the item cannot be used now (its file is away, opening it stopped
    // the program); empty when it can. An unavailable item keeps its place
    // and its saved settings but is not converted, edited or played.
    QString strUnavailableReason;
    bool isAvailable() const { return strUnavailableReason.isEmpty(); }

    ::eumCvtState cvtState() const { return static_cast<::eumCvtState>(eumCvtState.load()); }
    void setCvtState(::eumCvtState s) { eumCvtState.store(s); }
};

using LSMediaPtr = std::shared_ptr<LSMedia>;
