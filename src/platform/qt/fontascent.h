#pragma once

#include <optional>

#include <QStringList>

// The ascent of a font at a size, in device pixels, as QFontMetricsF::ascent() gives it: the
// first of `families` that is installed (the names as fontconfig knows them, in any case), else
// the font fontconfig substitutes for the first, at `pixels` pixels to the em, unhinted. Read
// from the font file with FreeType, so that programs without a GUI application (and without
// Qt's font database) place their baselines where the window program places them. Nothing when
// no font can be opened.
std::optional<double> fontAscent(const QStringList& families, double pixels);
