#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Reads back what the printer backend wrote, with poppler's command-line tools.
namespace pdftools {

inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pages(const QString& pdf) {
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline QSizeF pageSizePoints(const QString& pdf) {
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const auto m =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// The text of a PDF (or of one of its pages), one entry per line, empty lines dropped.
inline QStringList text(const QString& pdf, int page = 0, bool layout = false) {
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    if (layout) args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    QStringList lines;
    for (const QString& l : run(QStringLiteral("pdftotext"), args).split(QLatin1Char('\n'))) {
        QString t = l;
        t.remove(QChar(0x0C));
        if (!t.trimmed().isEmpty()) lines << (layout ? t.trimmed() : t.trimmed());
    }
    return lines;
}

// A word as pdftotext -bbox places it, in points from the top left of its page.
struct Word {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The words of every page, line by line from the top, one list per page.
inline std::vector<std::vector<Word>> words(const QString& pdf) {
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<std::vector<Word>> pages;
    const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            pages.emplace_back();
            continue;
        }
        if (pages.empty()) pages.emplace_back();
        QString text = m.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        pages.back().push_back(Word{text, m.captured(1).toDouble(), m.captured(2).toDouble(),
                                    m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    // pdftotext reads close lines as blocks; the order here is by line, then from the left. A
    // word is on a line when its middle lies within the line's first word (fonts of one line
    // may differ in height).
    for (auto& page : pages) {
        std::stable_sort(page.begin(), page.end(), [](const Word& a, const Word& b) {
            return a.yMin + a.yMax < b.yMin + b.yMax;
        });
        for (size_t start = 0; start < page.size();) {
            size_t end = start + 1;
            while (end < page.size() && (page[end].yMin + page[end].yMax) / 2 < page[start].yMax)
                ++end;
            std::stable_sort(page.begin() + static_cast<std::ptrdiff_t>(start),
                             page.begin() + static_cast<std::ptrdiff_t>(end),
                             [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
            start = end;
        }
    }
    return pages;
}

// The PDF's title as pdfinfo reads it.
inline QString title(const QString& pdf) {
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const auto m =
        QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption)
            .match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The names of the fonts the PDF uses (pdffonts' first column).
inline QStringList fontNames(const QString& pdf) {
    QStringList names;
    const QStringList lines = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'));
    for (int i = 2; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) names << lines[i].section(QLatin1Char(' '), 0, 0);
    return names;
}

// Whether the PDF uses fonts and embeds every one of them.
inline bool fontsEmbedded(const QString& pdf) {
    const QStringList lines = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'));
    const QRegularExpression row(
        QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    int fonts = 0;
    for (const QString& line : lines) {
        const auto m = row.match(line);
        if (!m.hasMatch()) continue;
        if (m.captured(1) != QLatin1String("yes")) return false;
        ++fonts;
    }
    return fonts > 0;
}

// The PDF files in a folder, in the order of their names.
inline QStringList pdfsIn(const QString& folder) {
    QStringList files;
    for (const QString& f :
         QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        files << QDir(folder).filePath(f);
    return files;
}

}  // namespace pdftools
