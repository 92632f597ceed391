#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

// The output settings a profile of the catalogue gives an item.
struct FormatOutput {
    QString strOutFileExt;
    QString strFmtName;
    QImage imgFormat;
    int32_t eumDestFmtType = 0;
    QString readableVOCodecName;
    QString vOVCodecName;
    double dVOBitrate = 0;
    double vOFps = 0;
    QString strOResolution;
    int32_t iOWidth = 0;
    int32_t iOHeight = 0;
    QString readableAOCodecName;
    QString vOACodecName;
    double dAOBitrate = 0;
    double dAOSamplerate = 0;
    QString strDescription;
};

// What the catalogue fills (FormatUtils::fillMedia): an item gives its output
// settings and what a profile's defaults depend on, and takes them back. The
// item class implements it, so the catalogue knows no item class.
class FormatTarget {
public:
    virtual ~FormatTarget() = default;

    // An audio-only item keeps its video output fields.
    virtual bool formatTargetIsAudioOnly() const = 0;
    // With "same quality" the video bit rate follows the source's.
    virtual bool formatTargetKeepsSourceQuality() const = 0;
    // The source's video bit rate in bits per second.
    virtual int64_t formatTargetSourceVideoBitrate() const = 0;

    virtual FormatOutput formatOutput() const = 0;
    virtual void setFormatOutput(const FormatOutput& output) = 0;
};
