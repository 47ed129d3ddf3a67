// The settings-file reader on arbitrary bytes: never more than 101 values or comments, no
// crash, and what the writer makes of the result reads back to the same four values and the
// same comments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "settings/settingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SettingsLines lines = parseSettings(bytes);
    if (lines.values.size() > 101 || lines.comments.size() > 101) std::abort();
    for (const QString& c : lines.comments)
        if (!c.isEmpty() && c[0] != QLatin1Char('#')) std::abort();

    const QStringList four{lines.values[0], lines.values[1], lines.values[2], lines.values[3]};
    const SettingsLines again = parseSettings(settingsBytes(lines.comments, four));
    // Text the code page cannot hold (bytes shown as U+FFFD) is not expected to survive.
    auto plain = [](const QString& s) { return !s.contains(QChar(0xFFFD)); };
    for (int i = 0; i < 4; ++i)
        if (plain(four[i]) && again.values[i] != four[i]) std::abort();
    for (size_t i = 0; i < lines.comments.size() && !lines.comments[i].isEmpty(); ++i)
        if (plain(lines.comments[i]) && again.comments[i] != lines.comments[i]) std::abort();
    return 0;
}
