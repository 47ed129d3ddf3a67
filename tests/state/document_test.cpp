#include "state/document.h"

#include <gtest/gtest.h>

namespace {

Document withLines(std::initializer_list<const char*> lines) {
    Document d;
    for (const char* l : lines) d.store.append(l);
    return d;
}

// While a read is running the store holds more lines than may be used yet.
TEST(Document, LinesAreEmptyAtAndPastTheUsableCount) {
    Document d = withLines({"a", "b", "c"});
    d.totalLines = 2;
    const struct {
        std::int64_t index;
        const char* text;
    } cases[] = {{-1, ""}, {0, "a"}, {1, "b"}, {2, ""}, {3, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(d.line(c.index), QString::fromLatin1(c.text));
        EXPECT_EQ(d.bytes(c.index), std::string_view(c.text));
    }
}

// The loaded lines are offered again only for the same file and only while they can be used.
TEST(Document, HoldsTheFileOnlyAfterAReadThatGaveLines) {
    const QString a = QStringLiteral("/a.txt");
    const QString b = QStringLiteral("/b.txt");

    Document d = withLines({"x", "y"});
    d.finishRead(a, true);
    EXPECT_EQ(d.totalLines, 2);
    EXPECT_TRUE(d.loadTruncated);
    EXPECT_TRUE(d.holds(a));
    EXPECT_FALSE(d.holds(b));

    d.forgetLines();  // another file was chosen
    EXPECT_FALSE(d.holds(a));
    EXPECT_EQ(d.line(0), QString());

    d.finishRead(a, false);
    d.dropRead();  // a later read failed: the file name stays, its lines do not
    EXPECT_EQ(d.loadedFile, a);
    EXPECT_FALSE(d.holds(a));
    EXPECT_EQ(d.store.size(), 0);

    Document empty;
    empty.finishRead(a, false);  // an empty file leaves nothing to offer again
    EXPECT_FALSE(empty.holds(a));
}

}  // namespace
