#include "platform/qt/fontascent.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>

#include "platform/qt/printscript.h"

namespace {

constexpr int kDotsPerInch = 1440;

// The ascent Qt measures for a script font on a device of the printer's resolution, as the
// printer measured it before it read the font files itself.
double qtAscent(const ScriptFont& font) {
    QImage device(1, 1, QImage::Format_ARGB32);
    const int dotsPerMetre = static_cast<int>(std::lround(kDotsPerInch / 0.0254));
    device.setDotsPerMeterX(dotsPerMetre);
    device.setDotsPerMeterY(dotsPerMetre);
    return QFontMetricsF(qfontOf(font), &device).ascent();
}

double pixelsOf(double points) { return points * kDotsPerInch / 72.0; }

// Every font the pages are printed with (ＭＳ ゴシック, ＭＳ 明朝 and the printer's own), at the
// sizes of the pages (12 points, 7 for small print) and at sizes around and between them: the
// ascent read from the font file is the one Qt's font metrics give, to the 64th of a pixel, so
// the programs with and without a window put every baseline on the same twip.
TEST(FontAscent, IsTheAscentQtMeasuresForEveryPrintedFontAndSize) {
    std::vector<ScriptFont> fonts{
        {QStringLiteral("IPAGothic"), QString(), 12},
        {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"), 12},
        {QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho"), 12},
    };
    // A Latin font whose tables disagree (hhea, typographic and Windows ascents differ): the
    // table Qt prefers is the one read.
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        fonts.push_back({QStringLiteral("DejaVu Sans"), QString(), 12});
    std::vector<double> sizes{12, 7};
    for (double points = 4; points <= 40; points += 0.25) sizes.push_back(points);
    for (ScriptFont font : fonts) {
        for (double points : sizes) {
            font.points = points;
            const std::optional<double> ours = fontAscent(familiesOf(font), pixelsOf(points));
            ASSERT_TRUE(ours) << font.family.toStdString() << " " << points;
            EXPECT_EQ(*ours, qtAscent(font)) << font.family.toStdString() << " " << points;
        }
    }
}

// A family nothing installed has is measured in the font the system substitutes for it, as Qt
// measures it, never with a made-up figure.
TEST(FontAscent, AFamilyNotInstalledTakesTheSystemsSubstitute) {
    const ScriptFont font{QStringLiteral("Zelv No Such Family"), QString(), 12};
    const std::optional<double> ours = fontAscent(familiesOf(font), pixelsOf(12));
    ASSERT_TRUE(ours);
    EXPECT_EQ(*ours, qtAscent(font));
}

}  // namespace
