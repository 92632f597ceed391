#pragma once

#include <QDBusConnection>
#include <QString>


// The hand-over of finished files to the music library and the end-of-run
// sleep or power-off. Class operations without state; the interface thread
// calls them. Callers ignore the results, which say only whether the request
// was carried out or sent.
class ScriptBridgeHelper
{
public:
    // Adds the file to the music library (MusicLibrary) and, when a playlist
    // name is given, to the first user playlist of exactly that name (letter
    // case counts), which is created as the first playlist when there is none.
    // The library lives in `libraryRoot` (empty: the user's Music folder).
    static bool syncItunesLibrary(const QString& playlistName, const QString& originFile,
                                  const QString& libraryRoot = QString());

    // Asks the login manager on `systemBus` to put the computer to sleep /
    // to power it off.
    static bool tellFinderToSleep(const QDBusConnection& systemBus = QDBusConnection::systemBus());
    static bool tellFinderToShutup(const QDBusConnection& systemBus = QDBusConnection::systemBus());
};
