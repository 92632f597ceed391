#pragma once

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// The steady clock in microseconds.
inline int64_t steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// What the program reaches outside itself on the desktop: the D-Bus
// connections, the folder opener, the music library, the clock. The
// application builds one with the real ones (every member unset) and hands it
// to the windows, which pass it to what they make; tests build their own with
// a private bus, a fake opener, a library folder of their own or a clock they
// step by hand.
struct DesktopServices {
    // Notifications, file manager. Unset: the user's session bus.
    std::optional<QDBusConnection> sessionBus;
    // Login manager (sleep, power-off, the sleep inhibitor). Unset: the
    // system bus.
    std::optional<QDBusConnection> systemBus;
    // Opens a folder in the file manager. Unset: the workspace's.
    std::function<bool(const QString& folder)> openFolder;
    // The music library's folder. Empty: the user's Music folder.
    QString musicLibraryRoot;
    // A monotonic clock in microseconds. Unset: the steady clock.
    std::function<int64_t()> clock;
    // How long the warning before a sleep or power-off request stays up.
    int powerWarningMs = 30000;
    // Whether players make sound. False: they play silently and keep time
    // with the wall clock (tests, which must not depend on a sound device).
    bool soundOutput = true;

    QDBusConnection session() const { return sessionBus ? *sessionBus : QDBusConnection::sessionBus(); }
    QDBusConnection system() const { return systemBus ? *systemBus : QDBusConnection::systemBus(); }
    int64_t nowMicroseconds() const { return clock ? clock() : steadyMicroseconds(); }
};
