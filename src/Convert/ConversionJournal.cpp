// The on-disk record of running queues and the clean-up after a killed run.
#include "Convert/ConversionJournal.h"

#include "Convert/VideoRateControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("queue-");

bool isFinal(eumCvtState state)
{
    return state == CvtStateCanceled || state == CvtStateFinished || state == CvtStateFailed
        || state == CvtStateSyncing;
}

QString stateName(eumCvtState state)
{
    switch (state) {
    case CvtStateConverting:
        return QStringLiteral("converting");
    case CvtStatePaused:
        return QStringLiteral("paused");
    default:
        return QStringLiteral("waiting");
    }
}

// The start time of a process in clock ticks since boot (field 22 of its
// stat line), 0 when there is no such process. With the pid it names one
// process even after the pid is reused.
qulonglong processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name (field 2) may hold blanks and parentheses: count
    // from the last closing parenthesis.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Fields from 3 on: the start time is field 22.
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

} // namespace

ConversionJournal& ConversionJournal::shared()
{
    static ConversionJournal journal;
    return journal;
}

void ConversionJournal::open(const QString& folder, const QString& program)
{
    std::lock_guard lock(m_mutex);
    m_folder = folder;
    m_program = program;
    m_open = !folder.isEmpty() && QDir().mkpath(folder);
    m_frozen = false;
    writeLocked();
}

void ConversionJournal::close()
{
    std::lock_guard lock(m_mutex);
    if (m_open && !m_frozen)
        QFile::remove(QStringLiteral("%1/%2%3-%4.json").arg(m_folder, kPrefix, m_program).arg(::getpid()));
    m_open = false;
}

void ConversionJournal::freeze()
{
    std::lock_guard lock(m_mutex);
    m_frozen = true;
}

bool ConversionJournal::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

QString ConversionJournal::filePath() const
{
    std::lock_guard lock(m_mutex);
    return QStringLiteral("%1/%2%3-%4.json").arg(m_folder, kPrefix, m_program).arg(::getpid());
}

void ConversionJournal::jobChanged(const void* job, const QString& source, eumCvtState state, const QString& output,
    bool ended)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [job](const Job& j) { return j.job == job; });
    if (isFinal(state)) {
        if (it == m_jobs.end() || (!ended && !it->entry.output.isEmpty()))
            return;
        m_jobs.erase(it);
    } else {
        if (it == m_jobs.end()) {
            m_jobs.push_back({ job, {} });
            it = std::prev(m_jobs.end());
        }
        it->entry.source = source;
        it->entry.state = stateName(state);
        if (!output.isEmpty())
            it->entry.output = output;
    }
    writeLocked();
}

void ConversionJournal::jobGone(const void* job)
{
    std::lock_guard lock(m_mutex);
    const auto removed = std::erase_if(m_jobs, [job](const Job& j) { return j.job == job; });
    if (removed)
        writeLocked();
}

void ConversionJournal::writeLocked()
{
    if (!m_open || m_frozen)
        return;
    const QString path = QStringLiteral("%1/%2%3-%4.json").arg(m_folder, kPrefix, m_program).arg(::getpid());
    if (m_jobs.empty()) {
        QFile::remove(path);
        return;
    }
    QJsonArray jobs;
    for (const Job& job : m_jobs) {
        jobs.append(QJsonObject { { QStringLiteral("source"), job.entry.source },
            { QStringLiteral("state"), job.entry.state }, { QStringLiteral("output"), job.entry.output } });
    }
    const QJsonObject root { { QStringLiteral("program"), m_program }, { QStringLiteral("pid"), qint64(::getpid()) },
        { QStringLiteral("started"), QString::number(processStartTime(::getpid())) },
        { QStringLiteral("jobs"), jobs } };
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

QList<ConversionJournal::Entry> ConversionJournal::recover(const QString& folder, const QString& program,
    QStringList* removed)
{
    QList<Entry> unfinished;
    // The pass logs of two-pass runs whose process was killed.
    VideoRateControl::removeStalePassLogFolders();
    const QDir dir(folder);
    const QStringList names = dir.entryList({ kPrefix + program + QStringLiteral("-*.json") }, QDir::Files, QDir::Time);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        const qint64 pid = root.value(QStringLiteral("pid")).toInteger();
        if (pid == ::getpid())
            continue;
        // A record whose process still runs (a second command-line run) is
        // its own business.
        const qulonglong started = processStartTime(pid);
        if (pid > 0 && started != 0 && QString::number(started) == root.value(QStringLiteral("started")).toString())
            continue;
        for (const QJsonValue& value : root.value(QStringLiteral("jobs")).toArray()) {
            const QJsonObject job = value.toObject();
            Entry entry { job.value(QStringLiteral("source")).toString(), job.value(QStringLiteral("state")).toString(),
                job.value(QStringLiteral("output")).toString() };
            if (entry.source.isEmpty())
                continue;
            // The output was created by the job and never completed: what is
            // there is half a file (or an empty reservation).
            const QFileInfo output(entry.output);
            if (!entry.output.isEmpty() && output.isFile() && !output.isSymLink() && QFile::remove(entry.output)
                && removed)
                *removed << entry.output;
            unfinished << entry;
        }
        QFile::remove(path);
    }
    return unfinished;
}
