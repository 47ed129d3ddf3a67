#pragma once

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>

#include "platform/cp932.h"
#include "print/printerjob.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// A run with the main window's print settings filled in: "Ａ４縦", margin 10 mm, Gothic,
// not reduced; the recording printer tall enough that no page of the job breaks inside a
// document.
struct PrintRun {
    PrintRun() {
        frmzelv& m = main();
        m.cmbtype->setEditText(QStringLiteral("Ａ４縦"));
        m.txtleftmage->setText(QStringLiteral("10"));
        m.optgo->setChecked(true);
        m.chksmall->setChecked(false);
        m.setWindowTitle(QStringLiteral("ZELV"));
        m.captionBeforeProgress = QStringLiteral("ZELV");
        t.state().printerFontName = QStringLiteral("PrinterFont");
        t.printer.pageHeight = 1000000;
    }

    frmzelv& main() { return t.app->windows.zelv(); }

    // Puts lines straight into the store, as a load would leave them.
    void fillStore(const QStringList& lines, int linesPerPage) {
        SharedState& s = t.state();
        s.document.store.reset(lines.size(), 0);
        for (const QString& line : lines) {
            const QByteArray b = cp932::encode(line);
            s.document.store.append(std::string_view(b.constData(), b.size()));
        }
        s.document.totalLines = lines.size();
        s.linesPerPage = linesPerPage;
    }

    static QStringList numbered(int n) {
        QStringList l;
        for (int i = 1; i <= n; ++i) l << QStringLiteral("行%1").arg(i);
        return l;
    }

    // The texts of a document's lines after its start-of-page blank line.
    static QStringList textsOf(const RecordingPrinter::Document& d) {
        QStringList texts;
        bool first = true;
        for (const auto& page : d.pages)
            for (const auto& line : page.lines) {
                if (first) {
                    first = false;
                    continue;
                }
                texts << line.text;
            }
        return texts;
    }

    TestApp t;
};

class PrintFixture : public ::testing::Test, public PrintRun {};

// The print logic on its own: the recording printer and scripted boxes, with the page start a
// plain value the test sets ("Ａ４縦", Gothic, no margin) and the paper kept by the error rule.
struct PrintDoubles {
    FakeDialogs dialogs;
    RecordingPrinter printer;
    PageStart start{PrintSettings{QStringLiteral("Ａ４縦"), FontOption::Gothic, false, 0}, false,
                    QStringLiteral("PrinterFont"), QStringLiteral("memo.txt")};
    int pageStarts = 0;
    PrintContext context{printer, dialogs,
                         [this] {
                             ++pageStarts;
                             return start;
                         },
                         [this] { start.keepPrinterPaper = true; }};
};
