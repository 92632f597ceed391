#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;

// One running application per user. The first launch owns a lock and a
// local socket in the user's runtime folder; a later launch hands its files
// (or just a request to show the window) to it and ends.
class AppInstanceChannel : public QObject
{
    Q_OBJECT
public:
    // A channel at the standard place ($XDG_RUNTIME_DIR/trelvio/), or in
    // another folder (tests).
    explicit AppInstanceChannel(const QString& folder = QString(), QObject* parent = nullptr);
    ~AppInstanceChannel() override;

    static QString defaultFolder();
    QString socketPath() const;

    // Takes the lock and listens; false when another instance holds it.
    bool becomePrimary();
    bool isPrimary() const { return m_server != nullptr; }

    // Sends absolute paths (none: show the window) to the running instance
    // and waits for its answer; false when nobody answered.
    bool handOff(const QStringList& paths, int timeoutMs = 5000) const;

signals:
    // A later launch asked: show the window and open these files (maybe none).
    void openRequested(const QStringList& paths);

private:
    void readClient(class QLocalSocket* socket);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
