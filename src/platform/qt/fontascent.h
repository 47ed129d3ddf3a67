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

// Begins loading the system's font configuration (its files and caches: milliseconds) on a
// thread of its own, so that it is ready by the time the first line is measured; fontAscent
// waits for it. For a program that has other work to do first and no GUI application, whose
// font database would load it too.
void prepareFontLookups();

// Gives the font configuration back at the end of a program without a GUI application, as Qt's
// font database gives it back when it goes: what fontconfig read is freed (a leak checker
// finds nothing left), and nothing may look fonts up afterwards.
void releaseFontLookups();
