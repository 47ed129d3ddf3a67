#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// A TrueType font (glyph outlines in a 'glyf' table) read once from the font the system
// resolves for a family, with what the PDF writer needs: the character map, advances, metrics
// and the raw tables that a subset is cut from.
class TrueTypeFont {
public:
    // Null when the family resolves to a font without TrueType outlines (the writer then
    // leaves the document to Qt's own PDF engine).
    static std::shared_ptr<const TrueTypeFont> load(const QString& family);

    std::uint16_t glyph(char32_t c) const;
    // Advance in font units.
    int advance(std::uint16_t gid) const;
    int unitsPerEm() const { return unitsPerEm_; }
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }
    const std::int16_t* bbox() const { return bbox_; }
    const QString& name() const { return name_; }

    // A TrueType program of the given glyphs, renumbered 0, 1, 2, ... in the order given
    // (component glyphs of composites must already be in the list; see closure()).
    QByteArray subset(const std::vector<std::uint16_t>& glyphs) const;
    // The glyphs a glyph's outline is built from (composite glyphs), not including itself.
    std::vector<std::uint16_t> components(std::uint16_t gid) const;

private:
    QByteArray glyphData(std::uint16_t gid) const;

    QString name_;
    QByteArray head_, hhea_, maxp_, hmtx_, loca_, glyf_, cvt_, fpgm_, prep_;
    std::vector<std::uint16_t> bmp_;
    std::unordered_map<char32_t, std::uint16_t> astral_;
    int numGlyphs_ = 0;
    int numberOfHMetrics_ = 0;
    int unitsPerEm_ = 1000;
    int ascender_ = 0;
    int descender_ = 0;
    std::int16_t bbox_[4] = {0, 0, 0, 0};
    bool longLoca_ = false;
};

// Fonts by family name, loaded once and shared by the rendering threads.
class PdfFontCache {
public:
    // The font for a family, or null when it has no TrueType outlines.
    std::shared_ptr<const TrueTypeFont> font(const QString& family);

private:
    std::mutex mutex_;
    std::map<QString, std::shared_ptr<const TrueTypeFont>> fonts_;
};
