#include "theme/theme.h"

namespace {

// In the order of the menu. A new theme is a new row.
constexpr Theme kThemes[] = {
    {"green", "mnucolorgreen", "ダークグリーン", 0x004000, 0xFFFFFF, 0xC0FFC0, 0xC0FFC0},
    {"nezu", "mnucolornezu", "グレー", 0xC0C0C0, 0x000000, 0x000000, 0xFFFFFF},
    {"blue", "mnucolorblue", "ブルー", 0xC0FFFF, 0x000000, 0x000000, 0xFFFFFF},
    {"orenge", "mnucolorore", "オレンジ", 0xFFE0C0, 0x000000, 0x000000, 0xFFFFFF},
};

// The theme of a key that is none of the table's.
constexpr const Theme& kUnknownKeyTheme = kThemes[1];

}  // namespace

std::span<const Theme> themes() { return kThemes; }

const Theme& themeFor(const QString& key) {
    for (const Theme& t : kThemes)
        if (key == QLatin1String(t.key)) return t;
    return kUnknownKeyTheme;
}
