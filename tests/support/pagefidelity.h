#pragma once

// The page holds the file: bytes are read and cut as the program reads them, every piece is
// printed through the real renderer, and the PDF is read back with pdftotext -bbox. The
// characters found, in order, must be the file's characters (blanks aside, placeholders for
// what has no visible form of its own), and every glyph must lie inside the width the cutter
// was given and inside the printable area. Shared by the property test and its fuzz target.

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include "document/encoding.h"
#include "document/linereader.h"
#include "document/linestore.h"
#include "document/textfile.h"
#include "pdftools.h"
#include "platform/cp932.h"
#include "platform/qt/pdfrender.h"

namespace pagefidelity {

constexpr double kMarginMm = 5;
constexpr double kTolerancePt = 0.6;

// The characters a text prints as, blanks left out.
inline QString printable(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\t')) continue;  // it only moves on
        if (c.isHighSurrogate() || c.isLowSurrogate()) {
            out += c;
            continue;
        }
        const QChar shown(static_cast<char16_t>(cp932::shownAs(c.unicode())));
        if (!shown.isSpace()) out += shown;
    }
    return out;
}

// Empty when the page holds the file at this width and type size; otherwise what differs.
// The PDF is written into `folder`.
inline QString check(std::string_view bytes, int width, double points, const QString& folder) {
    const int fd = memfd_create("page", 0);
    if (fd < 0) return QStringLiteral("no memory file");
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        close(fd);
        return QStringLiteral("write failed");
    }
    lseek(fd, 0, SEEK_SET);
    LineStore store;
    ReadOptions options;
    options.width = width;
    const ReadResult r = readLines(fd, static_cast<std::int64_t>(bytes.size()), store, options);
    close(fd);
    if (r.status == ReadResult::Status::Unreadable) return {};  // refused: nothing printed
    if (r.status != ReadResult::Status::Done) return QStringLiteral("read failed");

    // The file's characters, each line decoded whole.
    std::string_view body = bytes;
    if (store.hasBom()) body.remove_prefix(encoding::kUtf8Bom.size());
    QString expected;
    forEachLine(body, [&](std::string_view line, LineEnd) {
        expected += printable(store.encoding() == TextEncoding::Utf8 ? encoding::decodeUtf8(line)
                                                                      : cp932::decode(line));
        return true;
    });

    PrintScript script;
    script.pageSize = QPageSize(QPageSize::A4);
    script.marginsMm = QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    script.fonts.push_back(ScriptFont{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                                      points});
    const int lineTwips = static_cast<int>(points * 20);
    const int linesPerPage = 14400 / lineTwips;
    for (std::int64_t i = 0; i < store.size(); ++i) {
        if (i % linesPerPage == 0) script.pages.emplace_back();
        const int baseline = static_cast<int>(i % linesPerPage + 1) * lineTwips;
        script.pages.back().push_back(ScriptLine{0, baseline, 0, store.line(i)});
    }
    const QString pdf = folder + QStringLiteral("/page.pdf");
    {
        QFile file(pdf);
        if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the PDF");
        PdfRender render(
            [&file](const char* data, std::size_t size) {
                return file.write(data, qint64(size)) == qint64(size);
            },
            QStringLiteral("page"));
        render.addDocument(script);
        if (!render.finish()) return QStringLiteral("the renderer failed");
    }

    const double left = kMarginMm / 25.4 * 72;
    const double right = QPageSize(QPageSize::A4).size(QPageSize::Point).width() - left;
    const double columnPt = points / 2;
    QString found;
    for (const auto& page : pdftools::words(pdf))
        for (const pdftools::Word& w : page) {
            // (a blank that a mark extends is drawn and extracted with it: blanks aside here too)
            for (QChar c : w.text)
                if (!c.isSpace()) found += c;
            if (w.xMax > left + width * columnPt + kTolerancePt || w.xMax > right + kTolerancePt)
                return QStringLiteral("\"%1\" ends at %2 pt, past the width").arg(w.text).arg(w.xMax);
            if (w.xMin < left - kTolerancePt)
                return QStringLiteral("\"%1\" starts left of the margin").arg(w.text);
        }
    // pdftotext puts right-to-left runs back into reading order its own way: with such text
    // on the page only the characters themselves are compared, not their order.
    const bool rightToLeft = std::any_of(expected.cbegin(), expected.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x590 && u <= 0x8FF) || (u >= 0xFB1D && u <= 0xFDFF) ||
               (u >= 0xFE70 && u <= 0xFEFF);
    });
    if (rightToLeft) {
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
    }
    if (found != expected) {
        qsizetype at = 0;
        while (at < found.size() && at < expected.size() && found[at] == expected[at]) ++at;
        auto codes = [](QStringView s) {
            QString out;
            for (QChar c : s) out += QString::number(c.unicode(), 16) + QLatin1Char(' ');
            return out;
        };
        return QStringLiteral("the page differs from the file at character %1: page [%2] file [%3]")
            .arg(at)
            .arg(codes(QStringView(found).mid(at, 8)), codes(QStringView(expected).mid(at, 8)));
    }
    return {};
}

}  // namespace pagefidelity
