// The online-configuration reader on arbitrary response bodies: the JSON
// document found in the text or in the page with its markup taken out.
#include "Online/ZKConfigManager.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<bool> value = ZKConfigManager::experimentalValueIn(bytes);
    // Only an empty body is ignored.
    if (value.has_value() == bytes.isEmpty())
        std::abort();
    (void)ZKConfigManager::strippedOfMarkup(QString::fromUtf8(bytes));
    return 0;
}
