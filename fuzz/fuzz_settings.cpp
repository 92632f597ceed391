// The settings file's reader on arbitrary bytes: each input is written as a
// settings file of its own, opened, and every key read with every getter.
// A file that cannot be read is moved aside and the store starts empty.
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The store's warnings about each unreadable input would only slow the run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static quint64 counter = 0;
    // A new name each time: settings files are cached by name.
    const QString path = dir.filePath(QStringLiteral("s%1.conf").arg(++counter));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    {
        UserDefaults defaults(path);
        if (defaults.loadFailed() && QFile::exists(defaults.setAsidePath()) == defaults.setAsidePath().isEmpty())
            std::abort();
        QSettings plain(path, QSettings::IniFormat);
        for (const QString& key : plain.allKeys()) {
            (void)defaults.objectForKey(key);
            (void)defaults.stringForKey(key);
            (void)defaults.integerForKey(key);
            (void)defaults.doubleForKey(key);
            (void)defaults.boolForKey(key);
            (void)defaults.stringListForKey(key);
            (void)defaults.colorForKey(key);
        }
    }
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    return 0;
}
