/*
 * Hands folders, files and web locations to the desktop. openFolder and openURL check their input
 * and pass a URL to QDesktopServices, while showItems asks the file manager service over D-Bus to
 * show files selected. When the bus is down or the service answers with an error, showItems falls
 * back to opening each distinct parent folder. The service's answer arrives later through a
 * watcher, so showItems reports only whether the request went out.
 */
#include "Platform/Workspace.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");
// A file manager that is started on demand may take a while to come up.
constexpr int kShowItemsTimeoutMs = 25000;

}  // namespace

// Through Qt, which asks the handlers registered for the URL's scheme
// (QDesktopServices::setUrlHandler) before the desktop.
bool Workspace::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

Workspace& Workspace::sharedWorkspace()
{
    static Workspace workspace;
    return workspace;
}

Workspace::Workspace(const QDBusConnection& sessionBus)
    : m_bus(sessionBus)
{
}

bool Workspace::openFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A file or a missing path is refused here, so the file manager is only ever asked to open
    // folders.
    if (!info.isDir())
        return false;
    return open(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool Workspace::selectFile(const QString& path)
{
    return showItems(QStringList{path});
}

void Workspace::openContainingFolders(const QStringList& absolutePaths)
{
    QStringList folders;
    for (const QString& path : absolutePaths) {
        // Two files in one folder, say /a/x and /a/y, open /a only once. For a path that is itself
        // a folder, its parent is the one opened.
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders)
        open(QUrl::fromLocalFile(folder));
}

bool Workspace::showItems(const QStringList& paths)
{
    QStringList absolutePaths;
    QStringList uris;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        // Missing and empty paths are dropped without notice; the call returns false only when
        // every path was dropped.
        if (!info.exists())
            continue;
        absolutePaths << info.absoluteFilePath();
        uris << QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    }
    if (absolutePaths.isEmpty())
        return false;

    if (!m_bus.isConnected()) {
        openContainingFolders(absolutePaths);
        return true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    call << uris << QString();   // no startup notification id
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kShowItemsTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [absolutePaths](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             openContainingFolders(absolutePaths);
                         finished->deleteLater();
                     });
    return true;
}

bool Workspace::openURL(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return open(url);
}
