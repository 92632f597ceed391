// GlobalFun::getSecondsByTimeString on arbitrary text, and the time texts
// made from whatever it returns.
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const double seconds = GlobalFun::getSecondsByTimeString(text);

    // A plain "HH:MM:SS" is read exactly.
    static const QRegularExpression plain(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (m.hasMatch()) {
        const double expected = m.captured(1).toInt() * 3600.0 + m.captured(2).toInt() * 60.0 + m.captured(3).toInt();
        if (seconds != expected)
            std::abort();
    }

    // Every value, infinite or not a number included, makes a time text.
    (void)GlobalFun::getTimeStringBySecond(seconds);
    (void)GlobalFun::getMTimeStringBySecond(seconds);
    (void)GlobalFun::getMMSSMSTimeStr(seconds);
    (void)GlobalFun::getEstimateStrBySecond(seconds);
    return 0;
}
