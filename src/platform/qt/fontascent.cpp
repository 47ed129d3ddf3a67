#include "platform/qt/fontascent.h"

#include <cmath>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <future>
#include <map>
#include <mutex>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <QByteArray>
#include <QString>

#include "platform/qt/pdfrender.h"

namespace {

// The OS/2 table's flag that asks for its typographic metrics to be used for lines.
constexpr FT_UShort kUseTypoMetrics = 0x80;

std::once_flag loadStarted;
std::shared_future<void> configurationLoaded;

void startLoading() {
    std::call_once(loadStarted, [] {
        configurationLoaded = std::async(std::launch::async, [] { FcInit(); }).share();
    });
}

struct FontFile {
    QByteArray path;
    int index = 0;
};

struct FamilyMatch {
    std::optional<FontFile> file;
    bool installed = false;
};

// Each family is matched once for the process: a match applies every rule of the system's
// configuration, and a print asks for its families again at every size.
FamilyMatch matchOnce(const QString& family) {
    static std::mutex mutex;
    static std::map<QString, FamilyMatch> matches;
    {
        std::lock_guard lock(mutex);
        auto it = matches.find(family);
        if (it != matches.end()) return it->second;
    }
    // Matched as for drawing, with the system's substitutions applied; the answer is that
    // family itself when it carries the family's name.
    const ResolvedFont resolved = resolveFont(family);
    FamilyMatch m;
    if (!resolved.file.isEmpty()) m.file = FontFile{resolved.file.toUtf8(), resolved.index};
    m.installed = resolved.families.contains(family, Qt::CaseInsensitive);
    std::lock_guard lock(mutex);
    return matches.emplace(family, m).first->second;
}

// Qt takes the first family of a font that is installed; with none, what the system
// substitutes.
std::optional<FontFile> fontFileOf(const QStringList& families) {
    std::optional<FontFile> substitute;
    for (const QString& family : families) {
        const FamilyMatch m = matchOnce(family);
        if (m.file && m.installed) return m.file;
        if (!substitute) substitute = m.file;
    }
    return substitute;
}

bool hasTable(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// Qt keeps line metrics in 26.6 fixed point, rounded to the nearest 64th of a pixel.
double fixedPoint(double pixels) { return std::floor(pixels * 64 + 0.5) / 64; }

// The ascent as Qt's font engines derive it from the tables of an outline font: the hhea
// table's, unless the OS/2 table has one (its typographic ascent when the font asks for it,
// else its Windows ascent); a table whose ascent and descent are both zero is taken for broken
// and passed over.
std::optional<double> tableAscent(FT_Face face, double pixels) {
    const double unitsPerEm = face->units_per_EM;
    if (unitsPerEm <= 0) return std::nullopt;
    std::optional<double> ascent;
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (hhea && (hhea->Ascender != 0 || hhea->Descender != 0))
        ascent = fixedPoint(hhea->Ascender * pixels / unitsPerEm);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF) {
        if (os2->fsSelection & kUseTypoMetrics) {
            if (os2->sTypoAscender != 0 || os2->sTypoDescender != 0)
                ascent = fixedPoint(os2->sTypoAscender * pixels / unitsPerEm);
        } else if (os2->usWinAscent != 0 || os2->usWinDescent != 0) {
            ascent = fixedPoint(os2->usWinAscent * pixels / unitsPerEm);
        }
    }
    return ascent;
}

// Fonts with bitmaps of their own, and fonts without those tables, keep the ascent FreeType
// scales for the size.
std::optional<double> scaledAscent(FT_Face face, double pixels) {
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixels * 64)), 0, 0) != 0)
        return std::nullopt;
    return face->size->metrics.ascender / 64.0;
}

}  // namespace

void prepareFontLookups() { startLoading(); }

void releaseFontLookups() {
    startLoading();
    configurationLoaded.wait();
    // Fonts still held (the renderer's) keep the caches they come from until they go too.
    FcConfigDestroy(FcConfigGetCurrent());
}

std::optional<double> fontAscent(const QStringList& families, double pixels) {
    startLoading();
    configurationLoaded.wait();
    const std::optional<FontFile> file = fontFileOf(families);
    if (!file) return std::nullopt;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::nullopt;
    std::optional<double> ascent;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file->path.constData(), file->index, &face) == 0) {
        const bool bitmaps =
            hasTable(face, TTAG_EBLC) || hasTable(face, TTAG_CBLC) || hasTable(face, TTAG_bdat);
        if (!bitmaps) ascent = tableAscent(face, pixels);
        if (!ascent) ascent = scaledAscent(face, pixels);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ascent;
}
