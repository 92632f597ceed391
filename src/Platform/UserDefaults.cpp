#include "Platform/UserDefaults.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QIODevice>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cctype>
#include <cmath>
#include <limits>


Q_LOGGING_CATEGORY(lcSettings, "trelvio.settings")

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

// ---- Checking stored values before Qt reads them ----
//
// QSettings turns "@Variant(...)" values into objects with QDataStream, which
// believes the element counts it reads and reserves room for them: a few
// bytes claiming two thousand million elements make it ask for gigabytes.
// Every such value is decoded here first, and each count and length must fit
// in the bytes that follow; a file with one that does not is damaged.

// The bytes of an INI value as QSettings escapes them (\xhh, \0oo, \n, ...);
// nothing when the text is not such an escaped string of bytes.
std::optional<QByteArray> unescapedIniBytes(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            if (c != '"')
                out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        const char e = text[i];
        static const char codes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                        {'v', '\v'}, {'"', '"'}, {'?', '?'}, {'\'', '\''}, {'\\', '\\'}};
        bool done = false;
        for (const auto& code : codes) {
            if (e == code[0]) {
                out += code[1];
                done = true;
                break;
            }
        }
        if (done)
            continue;
        uint value = 0;
        if (e == 'x') {
            qsizetype j = i + 1;
            while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j])) && value <= 0xffff)
                value = value * 16 + uint(QByteArray(1, text[j++]).toUInt(nullptr, 16));
            if (j == i + 1)
                return std::nullopt;
            i = j - 1;
        } else if (e >= '0' && e <= '7') {
            qsizetype j = i;
            while (j < text.size() && text[j] >= '0' && text[j] <= '7' && value <= 0xffff)
                value = value * 8 + uint(text[j++] - '0');
            i = j - 1;
        } else {
            return std::nullopt;
        }
        if (value > 0xff)
            return std::nullopt;  // stored values of this kind are bytes
        out += char(value);
    }
    return out;
}

// Whether a serialised QVariant (QDataStream, Qt 4.0 format) of the kinds
// this program stores is whole: every count and length fits in what follows.
class VariantCheck
{
public:
    explicit VariantCheck(const QByteArray& bytes) : m_data(bytes) {}
    bool whole() { return variant(0) && m_pos == m_data.size(); }

private:
    bool take(qsizetype n)
    {
        if (n < 0 || n > m_data.size() - m_pos)
            return false;
        m_pos += n;
        return true;
    }
    std::optional<quint32> u32()
    {
        if (m_data.size() - m_pos < 4)
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        m_pos += 4;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    }
    // A length-prefixed byte string (QByteArray, QString); 0xffffffff is null.
    bool sized()
    {
        const std::optional<quint32> n = u32();
        return n && (*n == 0xffffffffu || take(qsizetype(*n)));
    }
    bool counted(int depth, bool (VariantCheck::*element)(int), qsizetype minElement)
    {
        const std::optional<quint32> n = u32();
        if (!n || qsizetype(*n) > (m_data.size() - m_pos) / minElement)
            return false;
        for (quint32 k = 0; k < *n; ++k) {
            if (!(this->*element)(depth + 1))
                return false;
        }
        return true;
    }
    bool string(int) { return sized(); }
    bool mapEntry(int depth) { return sized() && variant(depth); }
    bool variant(int depth)
    {
        if (depth > 16)
            return false;
        const std::optional<quint32> type = u32();
        if (!type)  // (the 4.0 format has no "is null" flag)
            return false;
        switch (*type) {
        case QMetaType::UnknownType: return true;
        case QMetaType::Bool: return take(1);
        case QMetaType::Int:
        case QMetaType::UInt: return take(4);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double: return take(8);
        case QMetaType::QString:
        case QMetaType::QByteArray: return sized();
        case QMetaType::QStringList: return counted(depth, &VariantCheck::string, 4);
        case QMetaType::QVariantList: return counted(depth, &VariantCheck::variant, 4);
        case QMetaType::QVariantMap: return counted(depth, &VariantCheck::mapEntry, 8);
        default: return false;  // a kind this program never stores
        }
    }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

// The first "@Variant(...)" value of the file that is not whole, if any.
std::optional<QByteArray> unsoundVariantLine(const QByteArray& file)
{
    static const QByteArray marker("@Variant(");
    // Bounds that no file of this program comes near keep the look cheap.
    int markers = 0;
    for (const QByteArray& line : file.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        for (qsizetype at = line.indexOf(marker, equals); at >= 0; at = line.indexOf(marker, at + 1)) {
            // Only where QSettings reads a value: its start, or the start of
            // a list element; elsewhere the text is part of a plain string.
            qsizetype before = at - 1;
            while (before > equals && (line[before] == ' ' || line[before] == '"'))
                --before;
            if (before != equals && line[before] != ',')
                continue;
            // The value ends at one of the ')' after it (a ')' byte is stored
            // as it is): some end must give a whole object.
            if (++markers > 1024)
                return line;
            bool whole = false;
            int tries = 0;
            for (qsizetype end = line.indexOf(')', at); end >= 0 && !whole && ++tries <= 64;
                 end = line.indexOf(')', end + 1)) {
                const std::optional<QByteArray> bytes =
                    unescapedIniBytes(line.mid(at + marker.size(), end - at - marker.size()));
                whole = bytes && VariantCheck(*bytes).whole();
            }
            if (!whole)
                return line;
        }
    }
    return std::nullopt;
}

// Settings files are small; one this large is not ours.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    static UserDefaults instance(standardSettingsPath());
    return instance;
}

UserDefaults::UserDefaults(const QString& filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    const QFileInfo info(filePath);
    // What QSettings cannot read safely is looked at before it does.
    bool unsound = false;
    if (info.isFile() && info.isReadable()) {
        QFile file(filePath);
        if (info.size() > kMaxSettingsBytes)
            unsound = true;
        else if (file.open(QIODevice::ReadOnly))
            unsound = unsoundVariantLine(file.readAll()).has_value();
    }
    if (unsound) {
        m_settings = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
        m_loadFailed = true;
        m_loadFailureReason = QStringLiteral("%1 is damaged (a stored value is not whole)").arg(filePath);
    } else {
        m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
        // Sections are parsed when first used: all of them are parsed now, so
        // that the status tells at once whether the whole file could be read.
        (void)m_settings->allKeys();
        m_loadFailed = m_settings->status() != QSettings::NoError;
    }
    // A folder (or a device, a pipe) where the file should be is not a
    // settings file whatever QSettings made of it.
    if (info.exists() && !info.isFile())
        m_loadFailed = true;
    if (m_loadFailed && m_loadFailureReason.isEmpty()) {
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
            qCWarning(lcSettings, "The settings file %s could not be read; it was kept as %s and the default settings are used",
                qPrintable(filePath), qPrintable(aside));
            m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
        } else {
            // It stays where it is, untouched: this run keeps its settings
            // in a scratch file of its own and reports every save as failed.
            m_loadFailureReason += QStringLiteral("; it could not be moved aside, so settings are not saved");
            qCWarning(lcSettings, "The settings file %s could not be read, nor kept aside; settings are not saved",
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

void UserDefaults::removeAllValues()
{
    QMutexLocker lock(&m_mutex);
    m_settings->clear();
    m_registered.clear();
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
        qCWarning(lcSettings, "The settings file %s could not be saved; changes are kept until the program ends",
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
    // The archive starts with the colour model as one byte; Qt would take
    // any byte for one, so a byte outside the models it knows is refused first.
    const int kind = static_cast<signed char>(data.at(0));
    if (kind < QColor::Invalid || kind > QColor::ExtendedRgb)
        return std::nullopt;
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    QColor color;
    in >> color;
    if (in.status() != QDataStream::Ok || !color.isValid())
        return std::nullopt;
    return color;
}
