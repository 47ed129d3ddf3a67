// The code page 932 codec on arbitrary bytes: decoding never fails, never yields more UTF-16
// units than bytes, and text made only of valid characters survives a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/cp932.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    QString text = cp932::decode(bytes);
    if (static_cast<size_t>(text.size()) > size) std::abort();
    bool ok = false;
    QByteArray back = cp932::encode(text, &ok);
    if (!text.contains(QChar(0xFFFD)) && ok && cp932::decode(back) != text) std::abort();
    return 0;
}
