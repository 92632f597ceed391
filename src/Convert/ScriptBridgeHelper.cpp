#include "Convert/ScriptBridgeHelper.h"

#include "Platform/MusicLibrary.h"
#include "Platform/PowerManager.h"

#include <optional>

bool ScriptBridgeHelper::syncItunesLibrary(const QString& playlistName, const QString& originFile,
                                           const QString& libraryRoot)
{
    MusicLibrary music = libraryRoot.isEmpty() ? MusicLibrary() : MusicLibrary(libraryRoot);
    // No library folder to be had, or a file no playlist line can name:
    // nothing is added and no playlist is made for it.
    if (!MusicLibrary::canAdd(originFile) || !music.ensureExists())
        return false;

    std::optional<int> target;
    if (!playlistName.isEmpty()) {
        target = music.indexOfPlaylist(playlistName);
        if (!target)
            target = music.insertPlaylist(playlistName, 0);
    }
    // A playlist that could not be made leaves the file in the library only.
    return music.addFile(originFile, target) && (playlistName.isEmpty() || target.has_value());
}

bool ScriptBridgeHelper::tellFinderToSleep(const QDBusConnection& systemBus)
{
    return PowerManager(systemBus).suspend();
}

bool ScriptBridgeHelper::tellFinderToShutup(const QDBusConnection& systemBus)
{
    return PowerManager(systemBus).powerOff();
}
