/*
 * Puts a document and one shown page directly into the application state, so find tests need no
 * file or page navigation. The loader sets the lines and the page size, which the page display
 * then reads, so it has to run first.
 */
#pragma once

#include <string>
#include <vector>

#include <QLabel>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>

#include "cp932fragments.h"
#include "testapp.h"
#include "windows/preview/frmpreview.h"
#include "windows/textview.h"

// A document loaded straight into the shared state, and the preview showing one of its pages
// as page navigation shows it (with the margin blanks).
inline void loadLines(SharedState& s, const std::vector<std::string>& lines, int perPage) {
    // Emptied first because append only adds: a second load would otherwise follow the earlier
    // lines.
    s.document.store.clear();
    for (const std::string& l : lines) s.document.store.append(l);
    s.document.totalLines = static_cast<std::int64_t>(lines.size());
    s.linesPerPage = perPage;
}

inline std::vector<std::string> sjLines(const QStringList& lines) {
    std::vector<std::string> out;
    for (const QString& l : lines) out.push_back(sj(l));
    return out;
}

inline void showPage(TestApp& t, int page, int margin = 2) {
    SharedState& s = t.state();
    s.leftMarginChars = static_cast<std::int16_t>(margin);
    s.marginPad = QString(margin, QLatin1Char(' '));
    s.page.at((page - 1) * s.linesPerPage, s.linesPerPage);
    QString text;
    // Margin blanks shift offsets in the view: with margin 2, the first line's text starts at 2.
    for (std::int64_t i = s.page.firstLine(); i <= s.page.lastLine(); ++i)
        text += s.marginPad + s.document.line(i) + QStringLiteral("\r\n");
    frmpreview& p = t.app->windows.preview();
    p.lblnowpage->setText(QLatin1Char(' ') + QString::number(page));
    p.view().setText(text);
    p.show();
    s.editor.working = WorkingWindow::Preview;
}

inline int selStart(TextView& v) { return v.caret(); }
