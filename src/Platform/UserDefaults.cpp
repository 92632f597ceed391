#include "Platform/UserDefaults.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

QString standardSettingsPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/trelvio/Trelvio 3.conf");
}

// A free name beside the file for keeping an unreadable copy.
QString asideName(const QString& filePath)
{
    const QString base = filePath + QStringLiteral(".corrupt");
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    static UserDefaults instance(standardSettingsPath());
    return instance;
}

UserDefaults::UserDefaults(const QString& filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // Sections are parsed when first used: all of them are parsed now, so
    // that the status tells at once whether the whole file could be read.
    (void)m_settings->allKeys();
    m_loadFailed = m_settings->status() != QSettings::NoError;
    const QFileInfo info(filePath);
    // A folder (or a device, a pipe) where the file should be is not a
    // settings file whatever QSettings made of it.
    if (info.exists() && !info.isFile())
        m_loadFailed = true;
    if (m_loadFailed) {
        if (info.isDir())
            m_loadFailureReason = QStringLiteral("%1 is a folder, not a settings file").arg(filePath);
        else if (info.exists() && !info.isFile())
            m_loadFailureReason = QStringLiteral("%1 is not a regular file").arg(filePath);
        else if (info.exists() && !info.isReadable())
            m_loadFailureReason = QStringLiteral("%1 cannot be read: permission denied").arg(filePath);
        else if (m_settings->status() == QSettings::AccessError)
            m_loadFailureReason = QStringLiteral("%1 cannot be read").arg(filePath);
        else
            m_loadFailureReason = QStringLiteral("%1 is damaged (not a settings file)").arg(filePath);
    }
    if (m_loadFailed && (info.exists() || info.isSymLink())) {
        // The next write would replace the file with only what could be
        // read of it: the user's settings are moved aside instead, and the
        // store starts afresh.
        m_settings.reset();
        const QString aside = asideName(filePath);
        if (QFile::rename(filePath, aside) || QDir().rename(filePath, aside)) {
            m_setAsidePath = aside;
            qWarning("The settings file %s could not be read; it was kept as %s and the default settings are used",
                qPrintable(filePath), qPrintable(aside));
            m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
        } else {
            // It stays where it is, untouched: this run keeps its settings
            // in a scratch file of its own and reports every save as failed.
            m_loadFailureReason += QStringLiteral("; it could not be moved aside, so settings are not saved");
            qWarning("The settings file %s could not be read, nor kept aside; settings are not saved",
                qPrintable(filePath));
            m_scratch = std::make_unique<QTemporaryDir>();
            m_settings = std::make_unique<QSettings>(m_scratch->filePath(QStringLiteral("unsaved.conf")),
                QSettings::IniFormat);
        }
    }
}

UserDefaults::~UserDefaults()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    if (m_settings->contains(key))
        return m_settings->value(key);
    return m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.canConvert<QString>() ? v.toString() : QString();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        // INI files hand numbers back as text; read them leniently.
        bool ok = false;
        const QString text = v.toString().trimmed();
        const double d = text.toDouble(&ok);
        if (!ok)
            return 0;
        // Out of range or not a number: the nearest value, never an undefined conversion.
        bool exact = false;
        const qlonglong whole = text.toLongLong(&exact);
        if (exact)
            return whole;
        if (std::isnan(d))
            return 0;
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        if (std::isnan(d))
            return 0;
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    return v.toLongLong();
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return objectForKey(key).toDouble();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("yes") || s.toLongLong() != 0;
    }
    return v.toBool();
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    return objectForKey(key).toByteArray();
}

QStringList UserDefaults::stringListForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty() ? QStringList() : QStringList{v.toString()};
    return v.toStringList();
}

std::optional<QColor> UserDefaults::colorForKey(const QString& key) const
{
    return unarchivedColor(dataForKey(key));
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    if (!value.isValid())
        m_settings->remove(key);
    else
        m_settings->setValue(key, value);
}

void UserDefaults::setColor(const QColor& value, const QString& key)
{
    setObject(archivedColor(value), key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    m_settings->remove(key);
}

bool UserDefaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
    const bool ok = m_settings->status() == QSettings::NoError && !m_scratch;
    // The values stay in memory and the program goes on; the failure is
    // reported once, not at every change.
    if (!ok && !m_syncFailureReported) {
        m_syncFailureReported = true;
        qWarning("The settings file %s could not be saved; changes are kept until the program ends",
            qPrintable(m_settings->fileName()));
    }
    if (ok)
        m_syncFailureReported = false;
    return ok;
}

bool UserDefaults::loadFailed() const
{
    return m_loadFailed;
}

QString UserDefaults::setAsidePath() const
{
    return m_setAsidePath;
}

QString UserDefaults::loadFailureReason() const
{
    return m_loadFailureReason;
}

QByteArray UserDefaults::archivedColor(const QColor& color)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << color;
    return data;
}

std::optional<QColor> UserDefaults::unarchivedColor(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    // The archive starts with the colour's kind (QColor::Spec, one byte);
    // Qt would take any byte for one, so anything else is refused first.
    const int spec = static_cast<signed char>(data.at(0));
    if (spec < QColor::Invalid || spec > QColor::ExtendedRgb)
        return std::nullopt;
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    QColor color;
    in >> color;
    if (in.status() != QDataStream::Ok || !color.isValid())
        return std::nullopt;
    return color;
}
