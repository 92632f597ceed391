/*
 * Loads the catalogue of output profiles from a property list and writes a profile's defaults into
 * an item. The bytes are parsed with libplist and converted recursively into QVariant trees. load
 * keeps only the dictionary entries of the three profile arrays and the string entries of the
 * codec map. fillMedia finds a profile by title, reads each setting's "default" choice, turns
 * numbers into values through the lenient parsers, writes the result back through FormatTarget and
 * rebuilds the summary text. Images named by profiles are decoded once per name and cached behind
 * a mutex.
 */
#include "Formats/FormatUtils.h"

#include "Settings/GlobalResources.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QTimeZone>

#include <plist/plist.h>

#include <charconv>
#include <climits>
#include <cstdlib>

namespace {

// The catalogue is a few tens of kilobytes; anything far larger is not ours.
constexpr qint64 kMaxCatalogueBytes = 16 * 1024 * 1024;
// Nodes deeper than this become null QVariants, which bounds the recursion whatever the input
// holds.
constexpr int kMaxNesting = 32;

// Maps each libplist node type to the matching Qt type: arrays become QVariantList and
// dictionaries QVariantMap, built by recursion with depth + 1. Node types not handled here give a
// null QVariant.
QVariant variantFromPlist(plist_t node, int depth)
{
    if (!node || depth > kMaxNesting)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return QVariant(b != 0);
    }
    case PLIST_UINT: {
        // Negative XML integers come back in two's complement.
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Reinterpreting the unsigned bits as signed turns a stored -1 (all bits set) back into
        // -1.
        return QVariant(static_cast<qint64>(v));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return QVariant(d);
    }
    case PLIST_STRING: {
        uint64_t len = 0;
        const char* p = plist_get_string_ptr(node, &len);
        // The length is passed explicitly, so no terminating NUL is relied on; a null pointer
        // gives an empty string.
        return QVariant(p ? QString::fromUtf8(p, static_cast<qsizetype>(len)) : QString());
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* p = plist_get_data_ptr(node, &len);
        return QVariant(p ? QByteArray(p, static_cast<qsizetype>(len)) : QByteArray());
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Property-list dates count from 2001-01-01 UTC.
        const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
        // Microseconds are truncated to milliseconds: sec = 1 and usec = 1500 give 1001 ms after
        // the epoch.
        return QVariant(epoch.addMSecs(qint64(sec) * 1000 + usec / 1000));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            list.append(variantFromPlist(plist_array_get_item(node, i), depth + 1));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it)
            return map;
        for (;;) {
            char* key = nullptr;
            plist_t val = nullptr;
            // The iteration ends when no value comes back; the key is still freed then, since
            // libplist allocates it.
            plist_dict_next_item(node, it, &key, &val);
            if (!val) {
                std::free(key);
                break;
            }
            // An entry with no key is skipped; for a repeated key, the later insert replaces the
            // earlier value.
            if (key)
                map.insert(QString::fromUtf8(key), variantFromPlist(val, depth + 1));
            std::free(key);
        }
        std::free(it);
        return map;
    }
    default:
        return {};
    }
}

std::optional<QVariantMap> readPlistData(const QByteArray& bytes)
{
    // Empty or oversized input is rejected before parsing; the size limit also keeps the uint32_t
    // cast below exact.
    if (bytes.isEmpty() || bytes.size() > kMaxCatalogueBytes)
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    std::optional<QVariantMap> result;
    // A root that is not a dictionary gives nullopt. The tree is freed either way, because the
    // conversion has already copied every value into Qt types.
    if (plist_get_node_type(root) == PLIST_DICT)
        result = variantFromPlist(root, 0).toMap();
    plist_free(root);
    return result;
}

std::optional<QVariantMap> readPlistDictionary(const QString& path)
{
    QFile file(path);
    // The size is checked before reading, and the read is capped at the same limit in case the
    // file grows meanwhile.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCatalogueBytes)
        return std::nullopt;
    return readPlistData(file.read(kMaxCatalogueBytes));
}

// Only dictionaries are profiles; anything else in a profile array is left out.
QVariantList profileList(const QVariant& value)
{
    QVariantList profiles;
    // Only an actual list counts; a dictionary or text under a profile-array key gives no
    // profiles.
    if (value.metaType().id() != QMetaType::QVariantList)
        return profiles;
    for (const QVariant& v : value.toList()) {
        if (v.metaType().id() == QMetaType::QVariantMap)
            profiles.append(v);
    }
    return profiles;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

qsizetype skipBlanks(const QString& text)
{
    qsizetype i = 0;
    // isSpace also skips Unicode white space, not just ASCII blanks.
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

QString format2(double v)
{
    // Always two decimals: 29.97 gives "29.97" and 128 gives "128.00".
    return QString::asprintf("%0.2f", v);
}

} // namespace

FormatUtils& FormatUtils::sharedInstance()
{
    // A function-local static is built exactly once, even when the interface
    // thread and a loader thread ask at the same moment.
    static FormatUtils instance(QStringLiteral(":/Formats.plist"));
    return instance;
}

FormatUtils::FormatUtils(const QString& plistPath)
{
    // An unreadable file gives nullopt, and load then leaves every list and the codec map empty.
    load(readPlistDictionary(plistPath));
}

std::unique_ptr<FormatUtils> FormatUtils::fromData(const QByteArray& plistData)
{
    // The default constructor is private, so make_unique cannot reach it and new is called here.
    std::unique_ptr<FormatUtils> catalogue(new FormatUtils());
    catalogue->load(readPlistData(plistData));
    return catalogue;
}

void FormatUtils::load(const std::optional<QVariantMap>& root)
{
    if (!root)
        return;
    m_aryDevices = profileList(root->value(QLatin1String(FmtDevicesKey)));
    m_aryVideoFmts = profileList(root->value(QLatin1String(FmtVideoFormatsKey)));
    m_aryAudioFmts = profileList(root->value(QLatin1String(FmtAudioFormatsKey)));
    // Non-string codec entries are dropped, so the codec map only maps text to text.
    const QVariantMap codecs = root->value(QLatin1String(FmtCodecMapKey)).toMap();
    for (auto it = codecs.cbegin(); it != codecs.cend(); ++it) {
        if (it.value().metaType().id() == QMetaType::QString)
            m_dicCodecMap.insert(it.key(), it.value().toString());
    }
}

std::optional<QVariantMap> FormatUtils::fmtDictionaryWitName(const QString& name) const
{
    // The first match wins, so a title used in both the video formats and the devices resolves to
    // the video format.
    for (const QVariantList* list : { &m_aryVideoFmts, &m_aryDevices, &m_aryAudioFmts }) {
        for (const QVariant& v : *list) {
            const QVariantMap profile = v.toMap();
            const QVariant title = profile.value(QLatin1String(FmtTitleKey));
            if (title.metaType().id() == QMetaType::QString && title.toString() == name)
                return profile;
        }
    }
    return std::nullopt;
}

void FormatUtils::fillMedia(FormatTarget* media, const QString& name) const
{
    if (!media || name.isEmpty())
        return;
    // An unknown title reads every value from an empty profile.
    const QVariantMap fmt = fmtDictionaryWitName(name).value_or(QVariantMap());

    // Starting from the item's current output keeps every field this function does not write, such
    // as the video fields of an audio-only item.
    FormatOutput out = media->formatOutput();
    out.strOutFileExt = fmt.value(QLatin1String(FmtExtKey)).toString();
    out.strFmtName = name;
    out.imgFormat = profileImage(fmt);
    out.eumDestFmtType = formatType(fmt);

    if (!media->formatTargetIsAudioOnly()) {
        out.readableVOCodecName = choiceDefault(fmt, QLatin1String(FmtVCodecKey));
        out.vOVCodecName = m_dicCodecMap.value(out.readableVOCodecName);
        if (media->formatTargetKeepsSourceQuality())
            out.dVOBitrate = static_cast<double>(media->formatTargetSourceVideoBitrate()) / 1000.0;
        else
            out.dVOBitrate = lenientDouble(choiceDefault(fmt, QLatin1String(FmtVBitrateKey)));
        out.vOFps = lenientDouble(choiceDefault(fmt, QLatin1String(FmtFrameRateKey)));

        const QString resolution = choiceDefault(fmt, QLatin1String(FmtResolutionKey));
        out.strOResolution = resolution;
        // "1280*720" gives 1280 by 720; "640" with no star gives 640 by 640; "a*b*c" takes the
        // first and the last parts.
        const qsizetype first = resolution.indexOf(QLatin1Char('*'));
        if (first < 0) {
            out.iOWidth = lenientInt(resolution);
            out.iOHeight = out.iOWidth;
        } else {
            out.iOWidth = lenientInt(resolution.left(first));
            out.iOHeight = lenientInt(resolution.mid(resolution.lastIndexOf(QLatin1Char('*')) + 1));
        }
    }

    out.readableAOCodecName = choiceDefault(fmt, QLatin1String(FmtACodecKey));
    out.vOACodecName = m_dicCodecMap.value(out.readableAOCodecName);
    out.dAOBitrate = lenientDouble(choiceDefault(fmt, QLatin1String(FmtABitrateKey)));
    out.dAOSamplerate = lenientDouble(choiceDefault(fmt, QLatin1String(FmtSampleRateKey)));
    out.strDescription = description(out);
    media->setFormatOutput(out);
}

void FormatUtils::configureDiscriptionOfMeida(FormatTarget* media)
{
    if (!media)
        return;
    FormatOutput out = media->formatOutput();
    out.strDescription = description(out);
    media->setFormatOutput(out);
}

QString FormatUtils::description(const FormatOutput& out)
{
    const QChar nl(QLatin1Char('\n'));
    const QChar comma(QLatin1Char(','));
    // Built by concatenation so that a "%" in a title or codec name stays as typed.
    return out.strFmtName + nl + out.readableVOCodecName + comma + out.strOResolution + comma
        + format2(out.vOFps) + comma + format2(out.dVOBitrate) + QLatin1Char('k') + nl
        + out.readableAOCodecName + comma + format2(out.dAOBitrate) + comma + format2(out.dAOSamplerate);
}

QString FormatUtils::choiceDefault(const QVariantMap& profile, const QString& key)
{
    // Each step of the chain yields an empty value when something is absent, so a missing setting
    // or missing "default" gives an empty text.
    return profile.value(key).toMap().value(QLatin1String(FmtDefaultKey)).toString();
}

QStringList FormatUtils::choiceValues(const QVariantMap& profile, const QString& key)
{
    const QString values = profile.value(key).toMap().value(QLatin1String(FmtValuesKey)).toString();
    if (values.isEmpty())
        return {};
    // Nothing is trimmed or dropped: "a,,b" gives "a", "" and "b".
    return values.split(QLatin1Char(','));
}

int FormatUtils::formatType(const QVariantMap& profile)
{
    return intValue(profile.value(QLatin1String(FmtFormatTypeKey)));
}

QImage FormatUtils::profileImage(const QVariantMap& profile)
{
    return formatImageNamed(profile.value(QLatin1String(FmtImageKey)).toString());
}

QImage FormatUtils::formatImageNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    // Every new item asks for its profile's icon; decoding an SVG each time
    // would cost more than the rest of the load.
    static QMutex mutex;
    // Null images are cached too, so a name that fails to load is not decoded again.
    static QHash<QString, QImage> cache;
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(name);
        if (it != cache.constEnd())
            return it.value();
    }
    // Decoding runs outside the lock. If two threads miss the same name, both decode it and the
    // second insert replaces the first.
    const QImage image = GlobalResources::imageNamed(name);
    QMutexLocker lock(&mutex);
    cache.insert(name, image);
    return image;
}

QString FormatUtils::outputMuxerForExtension(const QString& ext)
{
    // A ringtone is an MPEG-4 audio file under another name.
    if (ext.compare(QLatin1String("m4r"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ipod");
    return {};
}

double FormatUtils::lenientDouble(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // The sign is handled here and kept out of the parsed text, since from_chars rejects a leading
    // "+".
    const qsizetype start = i;
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(text.at(i))) {
        ++i;
        ++digits;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && isAsciiDigit(text.at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            ++j;
        if (j < n && isAsciiDigit(text.at(j))) {
            while (j < n && isAsciiDigit(text.at(j)))
                ++j;
            i = j;
        }
    }
    // from_chars reads the C format whatever the process locale is.
    const QByteArray ascii = text.mid(start, i - start).toLatin1();
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    // A value out of the double range fails here and gives 0.0 rather than infinity.
    if (ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

int FormatUtils::lenientInt(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    while (i < n && isAsciiDigit(text.at(i))) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Capping at INT_MAX + 1 on each digit prevents long long overflow and still lets
        // "-2147483648" reach INT_MIN; "99999999999" gives INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
        ++i;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double FormatUtils::doubleValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return lenientDouble(value.toString());
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return value.toDouble();
    default:
        // Maps, lists, dates and other non-numeric types give 0.
        return 0.0;
    }
}

int FormatUtils::intValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return lenientInt(value.toString());
    case QMetaType::Double: {
        const double d = value.toDouble();
        // NaN is the only value that is unequal to itself; it gives 0.
        if (!(d == d))
            return 0;
        // The value is clamped before the cast, because converting an out-of-range double to int
        // is undefined.
        if (d >= static_cast<double>(INT_MAX))
            return INT_MAX;
        if (d <= static_cast<double>(INT_MIN))
            return INT_MIN;
        // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int>(d);
    }
    case QMetaType::LongLong: {
        const qint64 v = value.toLongLong();
        return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return value.toInt();
    default:
        return 0;
    }
}
