#pragma once

#include "Convert/TaskWrapper.h"
#include "Media/LSMedia.h"
#include "Platform/DesktopServices.h"
#include "Platform/OperationQueue.h"
#include "RAZedIruvIvizor/FFmpegTools.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

class QEventLoop;

// The tool a conversion job runs and how long it waits on it.
using ConvertToolLimits = FFmpegTools;

// One conversion of one item: decides the output file, builds the ffmpeg
// argument list, runs the tool through a TaskWrapper on the queue's worker
// thread, turns its progress lines into a percentage and an estimate of the
// time left, and ends the item as Finished, Failed or Canceled.
//
// Threads: main(), the runner callbacks and the argument building run on the
// worker thread. pause(), resume() and cancel() come from the interface (or
// command-line) thread; they reach the runner under m_mutex.
class ConvertOperation : public Operation, public TaskWrapperController {
public:
    using ToolLimits = ConvertToolLimits;

    // `services` gives the music library the finished file is handed to.
    explicit ConvertOperation(std::shared_ptr<LSMedia> media, ToolLimits limits = {}, DesktopServices services = {});
    ~ConvertOperation() override;

    // The shared item: the job writes only its state, progress and time left.
    const std::shared_ptr<LSMedia>& mediaToConvert() const { return m_item; }

    // Output folders for this job; an empty folder means the one stored in
    // the user settings (AppVideoOutputFolderKey / AppAudioOutputFolderKey).
    void setOutputFolders(const QString& videoFolder, const QString& audioFolder);

    // The whole argument list, the program first: decides the output path,
    // adjusts the item's output size and writes the watermark overlay (the
    // caller deletes wmResultImagePath when it does not run the list).
    QStringList buildArguments();
    QString outputPath() const { return m_outputPath; }
    // While the job runs the tool writes a hidden file next to outputPath();
    // it takes the output name only once the job has finished.
    QString temporaryOutputPath() const { return m_temporaryPath; }
    // ".<name> (converting).<extension>" in the same folder: the extension
    // stays last, so that the tool picks the same container.
    static QString temporaryPathFor(const QString& outputPath);

    // Why the item's settings cannot give a sound conversion: no output
    // format or codec, or a bit rate, frame rate, sample rate, frame size or
    // trim range that is no number or out of range. Nothing when they can.
    // The job fails with this text before the tool starts.
    std::optional<QString> settingsProblem() const;

    // The streams an output keeps beyond one picture and one sound: its
    // "-map" options (with the subtitle codecs, the cover and the chapters),
    // whether the cover picture is kept, and a note of what the output
    // cannot hold. No options for a source with one video and one audio
    // stream and nothing else.
    struct TrackPlan {
        QStringList options;
        bool keepsCover = false;
        QString note;
        // The audio tracks kept, as positions in audioStreams, in output
        // order (empty when the source has no track list).
        QList<int> audioTracks;
    };
    TrackPlan planTracks(bool audioOnly, const QString& ext) const;
    // The same plan for any item, without a job (the settings panel shows
    // its note before a conversion).
    static TrackPlan planTracksFor(const LSMedia& media, bool audioOnly, const QString& ext);
    // Whether an output file of this extension can hold the codec as it is
    // (what copying a stream needs).
    static bool containerCanHold(const QString& ext, const QString& codecName);

    // "copy" as the video or audio codec passes the source's streams through
    // unchanged; the encoding options are then left out of the list.
    bool copiesVideo() const;
    bool copiesAudio() const;
    // Why the streams cannot be copied into the output: a codec the
    // container cannot hold, or a crop, watermark, size or frame rate that
    // needs the picture encoded. Nothing when they can.
    std::optional<QString> copyProblem() const;
    static std::optional<QString> copyProblemFor(const LSMedia& media);

    // Two-pass encoding (a target size with an encoder that takes a pass
    // log): the first pass's argument list, run before the list
    // buildArguments() returns; empty for one pass. Its pass log lives in
    // passLogFolder(), a private folder the job removes when it ends (the
    // caller removes it with removePassLogs() when it does not run the lists).
    QStringList firstPassArguments() const { return m_firstPass; }
    QString passLogFolder() const { return m_passLogFolder; }
    void removePassLogs();
    // Why a target size cannot be met (no room left for the picture once
    // the audio is taken off); nothing when it can or no size is chosen.
    std::optional<QString> targetSizeProblem() const;
    // Copying the streams that already fit: a video or audio stream whose
    // codec is the one the output would be encoded with, and whose frame
    // size, frame rate and bit rate are not above the item's output settings
    // (with a small tolerance), is copied instead of encoded, while nothing
    // asks for the picture to be changed (crop, watermark, another aspect).
    // On when the settings store says so (AppCopyFittingStreamsKey) unless
    // set for this job.
    struct FittingCopy {
        bool video = false;
        // Output audio streams (numbered from 0) that are copied; allAudio
        // when that is every audio stream of the output.
        QList<int> audio;
        bool allAudio = false;
        bool any() const { return video || !audio.isEmpty(); }
    };
    static FittingCopy fittingCopyFor(const LSMedia& media);
    static bool copyFittingStreamsPreferred();
    void setCopyFittingStreams(bool on) { m_copyFitting = on; }
    bool copiesFittingStreams() const;
    // What the last buildArguments() copied because it fit.
    FittingCopy fittingCopy() const { return m_fitting; }

    void main() override;
    void cancel() override;
    void pause();
    void resume();

    // "Never enlarge the picture": the output size (the profile's, fitted to
    // the aspect) is the largest; a smaller source keeps its own size. Unless
    // set, the job follows the user setting AppNeverEnlargeKey.
    void setNeverEnlarge(bool neverEnlarge) { m_neverEnlarge = neverEnlarge; }
    bool neverEnlarges() const;
    // The deinterlacing filter the picture gets before it is scaled; nothing
    // when the item is not deinterlaced (or its video is not encoded).
    std::optional<QString> deinterlaceFilter() const;

    ZKAVRational getOutputAspect() const;
    void adjustOuputResolution(ZKAVRational aspect);
    std::optional<QString> getMediaCropString() const;

    // TaskWrapperController
    void processStarted() override;
    void appendOutput(const QString& output) override;
    void processFinished() override;
    void launcherDidTerminatedWithCode(int code) override;

    // Progress parsing of one chunk at `clock` seconds of the job's running
    // clock (time since the tool started, paused time left out).
    void handleOutput(const QString& text, double clock);

    // Whether a finished result may go to the music library.
    static bool isEligibleForSync(const LSMedia& media);
    // "movie=" needs the path escaped for both levels of the filter syntax.
    static QString escapeFilterPath(const QString& path);
    // The output file name made safe: it stays inside its folder.
    static QString sanitizedFileName(const QString& name);

    // The last lines the tool printed (about twenty), oldest first.
    QStringList lastOutputLines() const;
    // Process id of the running tool, 0 when none.
    qint64 toolProcessId() const;
    bool wasCancelledByUser() const { return m_userCancelled.load(); }
    // Whether dLeftTime holds a measured estimate yet. Until then the job
    // keeps the item's dLeftTime below zero ("Estimating").
    bool hasTimeLeftEstimate() const { return m_hasEstimate.load(); }
    // A finished conversion whose result lasts clearly less than the range
    // converted: "4.4 s of 8.3 s converted: the source may be damaged".
    // Empty otherwise.
    QString warningMessage() const;
    // Whether a result of `converted` seconds counts as short for a range
    // of `expected` seconds, and the warning it gets.
    static bool isShortResult(double converted, double expected);
    static QString shortResultWarning(double converted, double expected);
    // Why the job ended Failed, in one line ("ffmpeg could not be started:
    // ..."); empty while it has not failed. The tool's own last lines stay
    // in lastOutputLines().
    QString failureMessage() const;

    std::unique_ptr<TaskWrapper> wraperTask;
    std::atomic<bool> bIsConverting { false };
    double dLastTime = 0;
    double dLastPrg = 0;
    double dLastLeftTime = 1000.0;
    int32_t iExitCode = 0;
    QString wmResultImagePath;

private:
    bool producesAudioOnly() const;
    // The job's own copy of the item's settings; the arguments are built on
    // it, and what building them fits (output size, overlay picture) is
    // handed to the item on the interface thread.
    void takeSettingsSnapshot();
    void handOverFittedSettings();
    // "1280*" or "*720": the missing side follows the output aspect.
    void fitPartialFrameSize();
    void checkResultLength();
    double progressTotalSeconds() const;
    QString outputFolder(bool audio) const;
    // Appends the overlay filter (the crop after it); false when the item
    // has no watermark or no overlay could be made.
    bool prepareWatermark(QStringList& args, const std::optional<QString>& crop);
    // The output size fitted to the aspect inside both the output size and
    // the source's picture, even sides (the never-enlarge rule).
    void fitInsideSource(ZKAVRational aspect);
    // Puts the deinterlacing filter first in the video filters of `args`.
    void addDeinterlaceFilter(QStringList& args) const;
    // Takes the encoding options of copied streams out of the list.
    void dropEncodingOptions(QStringList& args) const;
    // Creates the hidden file for the output name, or for the next free
    // one when a parallel job has claimed it: 0, or the errno of the failure.
    int reserveOutputPath();
    void removeOutput();
    // Renames the hidden file to the output name, never over an existing
    // file: 0, or the errno of the failure.
    int moveResultIntoPlace();
    void runTool(const QStringList& args);
    // Starts the tool under m_mutex; false when the job was cancelled first
    // (it then ends here). `freshClock` starts the running clock and the
    // time-left estimate anew; the second pass keeps them.
    bool launchTool(const QStringList& args, bool freshClock);
    void waitForTool();
    void runTwoPasses(const QStringList& secondPass);
    // The video rate options of the chosen mode: a bit rate (with "-g 15"
    // for x264), a constant quality, or the bit rate of a target size.
    void appendVideoRate(QStringList& args, const TrackPlan& tracks);
    // Makes the first pass's list from the finished second-pass list.
    void prepareFirstPass(const QStringList& args);
    double keptAudioKbps(const TrackPlan& tracks) const;
    // A pass's progress (0..100) as the job's: the passes share the bar,
    // and it never goes back.
    double overallProgress(double passPercent);
    // Once per wait slice on the worker thread: ends a hung tool, and kills
    // one that outlives its stop request.
    void watchRunningTool();
    void requestStopLocked();
    void finishRun();
    QString exitMessageLocked() const;
    void setFailureMessage(const QString& message);
    double runningClock() const;
    void rememberOutput(const QString& text);
    QString writeFailureLine() const;
    // Tells the queue's record on disk (ConversionJournal) the job's state;
    // `ended` once the job is over.
    void noteJournal(bool withOutput, bool ended);

    // m_item is the shared item; m_media the settings the job converts with:
    // the item itself until main() replaces it with a private copy, so that
    // the worker thread never writes the item's strings or pictures.
    std::shared_ptr<LSMedia> m_item;
    std::shared_ptr<LSMedia> m_media;
    QString m_itemResolution; // the item's size text when the copy was made
    std::optional<bool> m_neverEnlarge;
    std::optional<bool> m_copyFitting;
    FittingCopy m_fitting;
    QString m_videoFolder;
    QString m_audioFolder;
    QString m_outputPath;
    QString m_temporaryPath;
    bool m_outputReserved = false; // this job created the file at m_temporaryPath

    // Guards wraperTask against the interface thread and m_ended. No
    // runner callback takes it.
    mutable std::mutex m_mutex;
    std::atomic<bool> m_userCancelled { false };
    std::atomic<bool> m_hasEstimate { false };
    bool m_ended = false; // the final state is decided
    // The running clock, in steady-clock nanoseconds: written under m_mutex,
    // read without it.
    std::atomic<int64_t> m_clockStartNs { 0 };
    std::atomic<int64_t> m_pausedTotalNs { 0 };
    std::atomic<int64_t> m_pausedSinceNs { 0 }; // 0 while not paused
    // The running clock at the tool's last output.
    std::atomic<double> m_lastOutputClock { 0 };
    // Steady-clock time of the request to stop the tool (cancel or hang), 0
    // for none; written under m_mutex.
    std::atomic<int64_t> m_stopRequestedNs { 0 };
    bool m_killSent = false; // under m_mutex
    const ToolLimits m_limits;
    const DesktopServices m_services;
    std::atomic<bool> m_stalled { false };

    QEventLoop* m_waitLoop = nullptr; // worker thread only

    // Two-pass runs (worker thread only).
    QStringList m_firstPass;
    QString m_passLogFolder;
    double m_progressBase = 0;
    double m_progressSpan = 1;
    double m_progressFloor = 0;

    mutable std::mutex m_outputMutex;
    std::deque<QString> m_lastLines;
    QString m_partialLine;
    QString m_failureMessage;
    QString m_warningMessage;
    // Where the rate of the time-left estimate is measured from: the first
    // progress reading (the tool's start-up is left out).
    double m_rateStartClock = -1;
    double m_rateStartPrg = 0;
    // The tool said it could not write its output (a full disk), which it
    // reports with exit status 0 when only the trailer or the close failed.
    QString m_writeFailureLine;
};
