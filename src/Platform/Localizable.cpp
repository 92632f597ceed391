#include "Platform/Localizable.h"

#include <QCoreApplication>

QString localizedKey(const char* key, const char* english)
{
    const QString text = QCoreApplication::translate(kLocalizableContext, key);
    // QCoreApplication::translate hands the key back when no table knows it.
    return text == QLatin1String(key) ? QString::fromUtf8(english) : text;
}
