#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The rate control of a video encoder beyond a plain bit rate: its own
// constant-quality scale, whether it encodes in two passes, and the video
// bit rate that makes an output of a given size.
namespace VideoRateControl {

// An encoder's quality scale: the option that takes it, its range, the
// default we use and which end gives the better picture.
struct QualityScale {
    QString option;            // "-crf" or "-q:v"
    double minimum = 0;
    double maximum = 0;
    double defaultValue = 0;
    bool lowerIsBetter = true;
    // Extra options that make the scale a constant quality ("-b:v 0").
    QStringList companions;
    // Speed options used with it (a faster encoder preset), or none.
    QStringList speed;
};

// Nothing when the encoder has no quality scale of its own.
std::optional<QualityScale> qualityScaleFor(const QString& encoder);
// The quality given to the encoder: a value below 0 (none chosen) is the
// encoder's default; others are kept within its scale.
double effectiveQuality(const QualityScale& scale, double chosen);
// The encoder options of constant quality `chosen` (see effectiveQuality).
QStringList qualityOptions(const QString& encoder, double chosen);

// Whether the encoder can take "-pass 1" / "-pass 2" with a pass log.
bool supportsTwoPass(const QString& encoder);
// The share of the whole run that the first pass takes (its progress runs
// from 0 to this share of 100).
double firstPassShare(const QString& encoder);

// The video bit rate (kbit/s) that makes a file of `megabytes` (1,000,000
// bytes each) for `seconds` of video with `audioKbps` of sound in total, in
// the container of extension `ext`: the audio and the container's own
// overhead are taken off the budget first. Nothing when the budget leaves
// no room for the picture.
std::optional<double> targetVideoKbps(double megabytes, double seconds, double audioKbps, const QString& ext);

// A folder of our own for one run's pass logs, created in the private
// temporary folder with the process id in its name. Empty on failure.
QString createPassLogFolder();
void removePassLogFolder(const QString& folder);
// Removes the pass-log folders of processes that no longer run (a killed
// run leaves its own behind).
void removeStalePassLogFolders();

} // namespace VideoRateControl
