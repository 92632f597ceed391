#pragma once

#include <QColor>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class QTemporaryDir;
#include <optional>

// The per-user settings store. Registered (factory) values live in memory only
// and answer until the user stores a value of their own; stored values go to an
// INI file under the XDG config folder and survive restarts. Every member may
// be called from any thread.
class UserDefaults
{
public:
    // The process-wide store at the standard location
    // ($XDG_CONFIG_HOME/trelvio/Trelvio 3.conf).
    static UserDefaults& standardUserDefaults();

    // A store backed by an explicit file (tests, tools).
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const;

    // Factory values: merged into the registration domain, never written.
    void registerDefaults(const QVariantMap& defaults);

    // The stored value, else the registered one, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    bool hasStoredValue(const QString& key) const;
    QString stringForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    QStringList stringListForKey(const QString& key) const;
    // A colour kept as an archived QColor; nothing when absent or unreadable.
    std::optional<QColor> colorForKey(const QString& key) const;

    void setObject(const QVariant& value, const QString& key);
    void setString(const QString& value, const QString& key) { setObject(value, key); }
    void setInteger(qint64 value, const QString& key) { setObject(value, key); }
    void setDouble(double value, const QString& key) { setObject(value, key); }
    void setBool(bool value, const QString& key) { setObject(value, key); }
    void setColor(const QColor& value, const QString& key);
    void removeObjectForKey(const QString& key);
    // Forgets every stored and every registered value, as a store over an
    // empty file (the test programs reset the process-wide store this way
    // between tests).
    void removeAllValues();

    // Writes pending changes to disk now; false when the file cannot be written.
    bool synchronize();

    // True when the file on disk could not be read at start (corrupt or
    // unreadable). Such a file is kept aside (see setAsidePath) and the store
    // starts from the registered values, so writing never replaces it.
    bool loadFailed() const;
    // Where the unreadable file was moved ("<file>.corrupt", numbered when
    // taken); empty when nothing was moved.
    QString setAsidePath() const;
    // Why the file could not be read (a folder in its place, no permission,
    // damaged); empty when it was read.
    QString loadFailureReason() const;

    static QByteArray archivedColor(const QColor& color);
    static std::optional<QColor> unarchivedColor(const QByteArray& data);

private:
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
    bool m_loadFailed = false;
    bool m_syncFailureReported = false;
    QString m_setAsidePath;
    QString m_loadFailureReason;
    // Where the settings of a run whose file could not be set aside go.
    std::unique_ptr<QTemporaryDir> m_scratch;
};
