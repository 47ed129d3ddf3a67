#pragma once

#include <cstdint>

#include <QString>
#include <QStringView>

struct Document;

// What a page's text is put together for.
enum class PageTextUse {
    // Every index from first to last, each after the margin and ended by CR LF; indices outside
    // the document give blank lines, so a short last page still fills its span.
    Preview,
    // Only the lines the document has, as the file holds them (bytes that are no characters are
    // carried, so that a save writes them back), joined by CR LF without a break after the last.
    Editor,
};

// The text of the lines first..last of the document, for the preview or the editor.
QString pageText(const Document& document, std::int64_t first, std::int64_t last, PageTextUse use,
                 QStringView margin = {});
