#pragma once

#include "Media/LSMediaTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

// The record of a running queue on disk, so that a program that is killed
// (or crashes) loses no work: every job that is waiting, converting or
// paused, with its source file and the hidden file its tool writes (which
// takes the output name only when the job finishes). Each
// process keeps its own file, "queue-<program>-<pid>.json" in the folder it
// was opened on, rewritten atomically at each change and removed once no
// job is left. The next start of the same program finds the files of
// processes that are gone, removes the hidden files they left half-written and
// hands back the jobs that did not finish.
//
// Thread-safe: jobs report from their worker threads, the interface from its own.
class ConversionJournal
{
public:
    struct Entry
    {
        QString source;   // the item's source file
        QString state;    // "waiting", "converting" or "paused"
        QString output;   // the hidden file the job created; empty while waiting
    };

    static ConversionJournal& shared();

    // Starts writing this process's record in `folder` for `program`.
    // Jobs report nothing until the journal is opened.
    void open(const QString& folder, const QString& program);
    // The normal end: the record is removed.
    void close();
    // The record stays as it is from now on (a program ended by a signal
    // stops its jobs on the way out, and they are still offered again at
    // the next start).
    void freeze();
    bool isOpen() const;
    QString filePath() const;

    // A job's state; `output` is the file it has created (empty: unchanged).
    // A job in a final state leaves the record, unless it has an output and
    // the report does not come from its end (`ended`): a cancelled tool may
    // still be writing until the job ends.
    void jobChanged(const void* job, const QString& source, eumCvtState state, const QString& output, bool ended);
    void jobGone(const void* job);

    // The records of `program` in `folder` whose process is gone: removes
    // the outputs of the jobs that were converting or paused, deletes the
    // records, and returns the jobs that had not finished, in queue order.
    // `removed` gets the output files that were removed.
    static QList<Entry> recover(const QString& folder, const QString& program, QStringList* removed = nullptr);

private:
    struct Job
    {
        const void* job;
        Entry entry;
    };
    void writeLocked();

    mutable std::mutex m_mutex;
    QString m_folder;
    QString m_program;
    bool m_open = false;
    bool m_frozen = false;
    std::vector<Job> m_jobs;
};
