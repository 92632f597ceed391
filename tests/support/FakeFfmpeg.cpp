/*
 * Makes a fake ffmpeg under a chosen name: a symbolic link to the fake program, with its steps
 * beside it in `<path>.plan`, one a line.
 */
#include "FakeFfmpeg.h"

#include <QDir>
#include <QFile>

namespace TestSupport {

QString fakeFfmpeg(const QString& dir, const QString& name, const QStringList& plan)
{
    const QString path = QDir(dir).filePath(name);
    // QFile::link fails when the name already exists, so any earlier link goes first.
    QFile::remove(path);
    if (!QFile::link(QStringLiteral(TRELVIO_FAKE_FFMPEG), path))
        return {};
    QFile file(path + QStringLiteral(".plan"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write((plan.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return path;
}

} // namespace TestSupport
