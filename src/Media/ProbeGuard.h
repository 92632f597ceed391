#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

// Keeps a crash while opening a file from turning into a crash at every
// start. Before the program opens a file of the saved list in its own
// process, it writes the file's path into a small marker file ("probing
// now") beside the list, and removes the marker when the open returns. A
// marker found at the next start names the file that was being opened when
// the program died. Opens go through the guard one at a time, so the marker
// names exactly one file.
class ProbeGuard
{
public:
    // The marker lives in `folder` (the saved list's folder).
    explicit ProbeGuard(const QString& folder);

    QString markerPath() const;

    // The path a marker left by an earlier run names, if any, and removes
    // that marker. Call once at start, before any guarded open.
    QString takeLeftover();

    // Runs `open` with the marker naming `path`; one guarded open at a time.
    template <typename F>
    auto guarded(const QString& path, F&& open)
    {
        std::lock_guard lock(m_mutex);
        const bool marked = writeMarker(path);
        struct Remove
        {
            ProbeGuard* guard;
            bool marked;
            ~Remove()
            {
                if (marked)
                    guard->removeMarker();
            }
        } remove{this, marked};
        return open();
    }

private:
    bool writeMarker(const QString& path);
    void removeMarker();

    QString m_folder;
    std::mutex m_mutex;
};
