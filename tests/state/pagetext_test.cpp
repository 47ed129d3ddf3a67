#include "state/pagetext.h"

#include <gtest/gtest.h>

#include "document/textfile.h"
#include "state/document.h"

namespace {

Document threeLines() {
    Document d;
    for (const char* line : {"a", "b", "c"}) d.store.append(line);
    d.totalLines = 3;
    return d;
}

// The two uses of a page span differ only in margin, breaks and what lies past the end; the
// cases put each difference where a wrong builder shows it.
TEST(PageText, PreviewEndsEveryLineAndEditorJoinsOnlyExistingLines) {
    const Document d = threeLines();
    const struct {
        const char* name;
        std::int64_t first, last;
        PageTextUse use;
        const char* margin;
        const char* expected;
    } cases[] = {
        {"preview with margin", 0, 2, PageTextUse::Preview, "  ", "  a\r\n  b\r\n  c\r\n"},
        {"preview past the end gives blank lines", 2, 4, PageTextUse::Preview, " ",
         " c\r\n \r\n \r\n"},
        {"preview of an empty span", 3, 2, PageTextUse::Preview, " ", ""},
        {"editor joins without a last break", 0, 2, PageTextUse::Editor, "", "a\r\nb\r\nc"},
        {"editor stops at the end", 1, 65, PageTextUse::Editor, "", "b\r\nc"},
        {"editor page past the end is empty", 3, 68, PageTextUse::Editor, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pageText(d, c.first, c.last, c.use, QString::fromLatin1(c.margin)),
                  QString::fromLatin1(c.expected));
    }
}

// A byte that is no character reaches the editor carried, so that saving the page writes it
// back; the preview shows the decoded line.
TEST(PageText, TheEditorCarriesBytesThatAreNoCharacters) {
    Document d;
    d.store.append(std::string("x\xFFy"));
    d.totalLines = 1;
    const QString editor = pageText(d, 0, 0, PageTextUse::Editor);
    EXPECT_EQ(editor, decodeLineCarrying(std::string_view("x\xFFy"), d.store.encoding()));
    EXPECT_NE(editor, pageText(d, 0, 0, PageTextUse::Preview).chopped(2));
}

}  // namespace
