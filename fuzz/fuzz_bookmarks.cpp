// Bookmarks::decode on arbitrary bytes: whatever it accepts encodes back to
// the very same bytes.
#include "Platform/Bookmarks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<Bookmarks::Record> record = Bookmarks::decode(bytes);
    if (record && Bookmarks::encode(*record) != bytes)
        std::abort();
    return 0;
}
