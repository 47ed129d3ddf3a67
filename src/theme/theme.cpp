#include "theme/theme.h"

namespace {

// In the order keys are compared; the first entry is also the theme of an unknown key.
constexpr Theme kThemes[] = {
    {"nezu", 0xC0C0C0, 0x000000, 0x000000, 0xFFFFFF},
    {"blue", 0xC0FFFF, 0x000000, 0x000000, 0xFFFFFF},
    {"orenge", 0xFFE0C0, 0x000000, 0x000000, 0xFFFFFF},
    {"green", 0x004000, 0xFFFFFF, 0xC0FFC0, 0xC0FFC0},
};

}  // namespace

const Theme& themeFor(const QString& key) {
    for (const Theme& t : kThemes)
        if (key == QLatin1String(t.key)) return t;
    return kThemes[0];
}
