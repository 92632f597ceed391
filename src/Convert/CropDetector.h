#pragma once

#include "Convert/TaskWrapper.h"
#include "RAZedIruvIvizor/FFmpegTools.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class LSMedia;

// Finds the picture inside black bars (letterbox, pillarbox) of an item's
// video. It samples short spots spread over the item's trim range, each by
// one ffmpeg run ("cropdetect" on a few frames after an input seek, so long
// files are fast), and picks the widest rectangle the bright samples agree
// on. The rectangle is in the crop's own space (the item's rcCroped):
// stored pixels of the upright frame, origin at the top-left.
//
// Runs on the thread that calls start(), which must run its event loop;
// the children are started from that thread (so they die with it) and each
// has a time limit. Interface thread in the edit window; detect() runs it to
// the end on the calling thread (the command-line program).
class CropDetector : public QObject, public TaskWrapperController
{
    Q_OBJECT
public:
    struct Result
    {
        enum class Kind { Found, NoBars, Failed };
        Kind kind = Kind::Failed;
        QRect crop;        // Found: the picture without the bars, even sizes
        QString reason;    // Failed: one line saying why; NoBars: what was seen
    };

    // What one sample run saw.
    struct Sample
    {
        int lines = 0;               // "crop=" lines read (dark frames included)
        std::optional<QRect> picture; // the bright area of its frames, if any
    };

    static constexpr int kSampleCount = 9;
    static constexpr int kFramesPerSample = 5;
    // Bars narrower than this on every side count as no bars.
    static constexpr int kNoBarsTolerance = 4;

    explicit CropDetector(QObject* parent = nullptr);
    // A run under way is killed; finished() does not come.
    ~CropDetector() override;

    // Starts detecting on a copy of what it needs from `media`; false (and
    // nothing happens) while a detection runs. The result comes through
    // finished(), never from inside start(). `tools` gives the tool to run
    // and how long one sample may take.
    bool start(const LSMedia& media, const FFmpegTools& tools = FFmpegTools());
    // Kills the run under way; finished() does not come.
    void cancel();
    bool isRunning() const { return m_running; }

    // Runs a detection to its end on the calling thread.
    static Result detect(const LSMedia& media, const FFmpegTools& tools = FFmpegTools());

    // The pieces, in order.
    // Times (seconds on the file's time line) of `count` spots spread evenly
    // over [start, start + length], the middle of each of equal parts.
    static QList<double> samplePositions(double start, double length, int count = kSampleCount);
    // ffmpeg's arguments (without the program) for one spot: `seek` seconds
    // from the file's first time stamp, video stream `streamIndex` (-1: the
    // first video stream).
    static QStringList sampleArguments(const QString& path, int streamIndex, double seek);
    // The last "crop=w:h:x:y" of one run's output, clipped to the frame; a
    // run whose frames were all black counts lines but has no picture.
    static Sample parseSample(const QString& output, const QSize& frame);
    // The crop the samples agree on (see the .cpp for the rule).
    static Result chooseCrop(const QList<Sample>& samples, const QSize& frame);

signals:
    void finished(const CropDetector::Result& result);

private:
    // TaskWrapperController
    void appendOutput(const QString& output) override;
    void launcherDidTerminatedWithCode(int code) override;

    void runNextSample();
    void sampleDidEnd();
    void finish(const Result& result);

    int sampleTimeLimitMs() const;

    FFmpegTools m_tools;
    QString m_ffmpeg;
    QString m_path;
    int m_streamIndex = -1;
    QSize m_frame;
    QList<double> m_seeks;
    QList<Sample> m_samples;
    int m_next = 0;
    bool m_running = false;
    unsigned m_generation = 0;       // runs started; a stale queued call is ignored

    std::unique_ptr<TaskWrapper> m_task;
    QString m_output;
    int m_exitCode = 0;
    bool m_timedOut = false;
    QTimer m_limit;
};

Q_DECLARE_METATYPE(CropDetector::Result)
