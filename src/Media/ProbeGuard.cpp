#include "Media/ProbeGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A marker holds one path; anything much larger is not ours.
constexpr qint64 kMaxMarkerBytes = 64 * 1024;

}  // namespace

ProbeGuard::ProbeGuard(const QString& folder) : m_folder(folder) {}

QString ProbeGuard::markerPath() const
{
    return m_folder + QStringLiteral("/probing-now");
}

QString ProbeGuard::takeLeftover()
{
    std::lock_guard lock(m_mutex);
    const QString marker = markerPath();
    const QFileInfo info(marker);
    if (!info.exists() && !info.isSymLink())
        return {};
    QString path;
    QFile file(marker);
    if (info.isFile() && info.size() <= kMaxMarkerBytes && file.open(QIODevice::ReadOnly))
        path = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    if (info.isDir())
        QDir(marker).removeRecursively();
    else
        QFile::remove(marker);
    return path;
}

bool ProbeGuard::writeMarker(const QString& path)
{
    // Written straight (no rename): the marker must be there before the open
    // starts; a crash of this process does not lose what was written.
    QDir().mkpath(m_folder);
    QFile file(markerPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = path.toUtf8();
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return ok;
}

void ProbeGuard::removeMarker()
{
    QFile::remove(markerPath());
}
