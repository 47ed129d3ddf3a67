// The page holds the file (support/pagefidelity.h) for arbitrary bytes: the first byte chooses
// the width (2 to 94 columns at 12 points, or up to 161 at 7), the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QTemporaryDir>

#include "pagefidelity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool small = data[0] & 0x80;
    const int width = small ? 2 + (data[0] & 0x7F) % 160 : 2 + data[0] % 93;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    static QTemporaryDir folder;
    const QString failure = pagefidelity::check(file, width, small ? 7 : 12, folder.path());
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
        std::abort();
    }
    return 0;
}
