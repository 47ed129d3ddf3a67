/*
 * Checks that a search in the preview ends on the same page, offset and selection whether the text
 * was loaded from UTF-8 or from Shift-JIS. loadTwin writes the same twelve lines in either
 * encoding, loads them through Loadlines and opens the dialog. It must run before find(), which
 * types into that dialog.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "findfixture.h"
#include "windows/find/frmfind.h"
#include "windows/main/frmzelv.h"
#include "windows/main/loading.h"

namespace {

// A UTF-8 file or its Shift-JIS twin loaded as the preview loads them, three lines a page, and
// the find dialog opened on the preview.
void loadTwin(TestApp& t, bool utf8) {
    QStringList lines;
    for (int i = 0; i < 12; ++i) lines << QStringLiteral("第%1行　本文ﾃｷｽﾄ text").arg(i);
    lines[8] = QStringLiteral("吾輩は猫である。Ｎａｍｅ はまだ無い。");
    QByteArray bytes;
    // The twins differ in line ends as well as in encoding, LF against CR LF.
    for (const QString& l : lines) bytes += utf8 ? l.toUtf8() + "\n" : cp932::encode(l) + "\r\n";
    const QString path = t.writeFile(QStringLiteral("doc.txt"), bytes);
    SharedState& s = t.state();
    s.lineWidthBytes = 87;
    s.linesPerPage = 3;
    ASSERT_TRUE(Loadlines(*t.app, path, false, false));
    ASSERT_EQ(s.document.store.encoding(), utf8 ? TextEncoding::Utf8 : TextEncoding::Cp932);
    t.app->windows.zelv().Readfileshow();
    t.app->windows.preview().show();
    t.app->windows.preview().cmdFind_Click();
}

struct Found {
    std::int64_t page;
    int offset;
    QString selected;
};

Found find(TestApp& t, const QString& pattern) {
    frmFind& f = t.app->windows.find();
    f.Text1->setText(pattern);
    f.cmdFind_Click();
    TextView& v = t.app->windows.preview().view();
    return {t.state().page.number(), selStart(v), v.selectedText()};
}

TEST(Utf8Find, MovesToThePageOfTheMatchAndSelectsIt) {
    std::vector<Found> results;
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "Shift-JIS");
        TestApp t;
        loadTwin(t, utf8);
        const Found f = find(t, QStringLiteral("ｎａｍｅ"));  // full-width letters, any case
        EXPECT_EQ(f.page, 3);
        EXPECT_EQ(f.selected, QStringLiteral("Ｎａｍｅ"));
        // The offset counts characters of the shown text, so it can be passed straight to mid().
        EXPECT_EQ(t.app->windows.preview().view().text().mid(f.offset, 4), f.selected);
        EXPECT_TRUE(t.dialogs.shown.empty());
        results.push_back(f);
    }
    // The characters take different numbers of bytes in the two files, so equal offsets show that
    // no byte count leaks into the result.
    EXPECT_EQ(results[0].offset, results[1].offset);
}

TEST(Utf8Find, TextThatIsNotThereEndsWithTheMessage) {
    TestApp t;
    loadTwin(t, true);
    find(t, QStringLiteral("😀"));
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_TRUE(t.dialogs.last().text.contains(QStringLiteral("😀")));
    EXPECT_EQ(t.state().page.number(), 4);  // the search went on to the last page
}

}  // namespace
