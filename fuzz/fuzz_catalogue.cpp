// The catalogue reader on arbitrary property-list bytes (XML or binary),
// then every profile it kept read the way the settings panel and a new item
// read them.
#include "Formats/FormatUtils.h"
#include "Media/LSMedia.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::unique_ptr<FormatUtils> catalogue = FormatUtils::fromData(bytes);

    static const char* const keys[] = { FmtVCodecKey, FmtVBitrateKey, FmtFrameRateKey, FmtResolutionKey,
        FmtACodecKey, FmtABitrateKey, FmtSampleRateKey };
    for (const QVariantList* list : { &catalogue->aryVideoFmts(), &catalogue->aryDevices(), &catalogue->aryAudioFmts() }) {
        for (const QVariant& v : *list) {
            const QVariantMap profile = v.toMap();
            (void)FormatUtils::formatType(profile);
            for (const char* key : keys) {
                (void)FormatUtils::choiceValues(profile, QLatin1String(key));
                (void)FormatUtils::lenientDouble(FormatUtils::choiceDefault(profile, QLatin1String(key)));
            }
            const QString title = profile.value(QLatin1String(FmtTitleKey)).toString();
            for (int mediaType : { 0, 1 }) {
                LSMedia media;
                media.mediaType = mediaType;
                catalogue->fillMedia(&media, title);
            }
        }
    }
    return 0;
}
