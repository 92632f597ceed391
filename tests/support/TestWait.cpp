/*
 * Lets a test thread wait on asynchronous work: waitUntil and pumpEvents run this thread's events
 * in short slices, and processState reads a process's state letter from /proc.
 */
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace TestSupport {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // After the deadline the condition is checked once more, so one met during the last slice
        // still counts.
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void pumpEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

char processState(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray stat = f.readAll();
    // The command name in parentheses may hold anything: the state follows the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    // The state sits one space after the last ')'; a line cut short yields '?'.
    return close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : '?';
}

} // namespace TestSupport
