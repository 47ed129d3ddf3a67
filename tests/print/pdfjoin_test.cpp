/*
 * Builds small PDF files in memory and checks how PdfJoin reads and joins them. One helper makes a
 * map of object numbers to bodies, and a second turns the map into a file with true offsets, so a
 * test can alter one object or a few bytes and leave the rest consistent. Joining goes through a
 * fixed order: each file is read into a part, each part is added, then the join is finished, while
 * a callback collects the output. The tests cover a good join checked with pdfinfo, a table of
 * malformed files that must be refused, and a callback that reports failure.
 */
#include "platform/qt/pdfjoin.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "pdftools.h"

namespace {

// A PDF file laid out as cairo lays one out: these objects (number, text after "N 0 obj"), a
// classic cross-reference table with their offsets, and a trailer naming the catalog (2) and
// the info dictionary (`info`).
std::string pdfOf(const std::map<int, std::string>& objects, const std::string& trailerMore = {},
                  int info = 6) {
    std::string out = "%PDF-1.5\n%\xb5\xed\xae\xfb\n";
    std::map<int, std::size_t> offsets;
    for (const auto& [number, body] : objects) {
        // The offset is taken before the object is appended, so it points at the first digit of "N
        // 0 obj". The two header lines take 9 and 6 bytes, so object 1 starts at offset 15.
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // The map must not be empty, since rbegin is dereferenced. Size is one more than the highest
    // number because entry 0 counts too: objects 1 to 6 give 7.
    const int size = objects.rbegin()->first + 1;
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    char entry[32];
    for (int i = 1; i < size; ++i) {
        // Each entry comes to exactly 20 bytes, the fixed width a classic table requires. A number
        // missing from the map, such as 7 when only 8 is added to a one-page document, becomes a
        // free entry.
        std::snprintf(entry, sizeof entry, "%010zu %05d %c \n", offsets.count(i) ? offsets[i] : 0,
                      offsets.count(i) ? 0 : 65535, offsets.count(i) ? 'n' : 'f');
        out += entry;
    }
    // The extra trailer text goes inside the dictionary just before its closing brackets, so it
    // has to bring its own line break.
    out += "trailer\n<< /Size " + std::to_string(size) + "\n   /Root 2 0 R\n   /Info " +
           std::to_string(info) + " 0 R\n" + trailerMore + ">>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A content stream that draws a line, with bytes in it that look like PDF syntax: they are
// stream data and must come out as they went in.
const std::string kContent = "0 0 m 100 100 l S\n% endstream 9 0 R >> endobj (\n";

std::string stream(const std::string& data, const std::string& lengthRef) {
    // The line break before endstream is not counted in the length, which covers the data alone.
    return "<< /Length " + lengthRef + "\n>>\nstream\n" + data + "\nendstream";
}

// One page of the given media box, or pages 3, 7, ... when more are asked.
std::map<int, std::string> document(const std::vector<std::string>& mediaBoxes) {
    std::map<int, std::string> o;
    std::string kids;
    int number = 3;
    for (const std::string& box : mediaBoxes) {
        kids += ' ' + std::to_string(number) + " 0 R";
        o[number] =
            "<< /Type /Page % 1\n   /Parent 1 0 R\n   /MediaBox [ " + box + " ]\n   /Contents " +
            std::to_string(number + 1) +
            " 0 R\n   /Zelv (a \\) 3 0 R \\( >> [ (9 0 R) )\n   /Hex <3C3c 3E>\n   /Resources "
            "<< >>\n>>";
        // The length is an indirect reference to the object after the stream, so the reader has to
        // resolve it to find where the data ends.
        o[number + 1] = stream(kContent, std::to_string(number + 2) + " 0 R");
        o[number + 2] = "   " + std::to_string(kContent.size());
        // A page uses three numbers and the step is four, which leaves 6 free for the info
        // dictionary: two pages take 3 to 5 and 7 to 9.
        number += 4;
    }
    o[1] = "<< /Type /Pages\n   /Kids [" + kids + " ]\n   /Count " +
           std::to_string(mediaBoxes.size()) + "\n>>";
    o[2] = "<< /Type /Catalog\n   /Pages 1 0 R\n>>";
    // The info dictionary is not the last number, so that numbers after it are taken.
    o[6] = "<< /Producer (cairo 1.16.0 (https://cairographics.org))\n   /Title <FEFF0041>\n>>";
    return o;
}

std::string joined(const std::vector<std::string>& files) {
    std::string out;
    PdfJoin join([&out](const char* data, std::size_t size) {
        out.append(data, size);
        return true;
    });
    for (const std::string& file : files) {
        const auto part = PdfJoin::read(file);
        EXPECT_TRUE(part);
        // The ASSERT macros return without a value and so can't be used in a function that returns
        // a string. The check is repeated here to avoid dereferencing an empty part.
        if (!part || !join.add(*part)) return {};
    }
    EXPECT_TRUE(join.finish());
    return out;
}

QString saved(const QTemporaryDir& dir, const std::string& bytes) {
    const QString path = dir.filePath(QStringLiteral("joined.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // The file is closed and flushed when it goes out of scope on return, so other programs can
    // then read it by path. The directory belongs to the caller and must outlive that use.
    return path;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one byte after each match, so overlapping matches count too.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(PdfJoin, PartsBecomeOneDocumentWithEveryPageInOrderAndOnlyReferencesRenumbered) {
    const std::string a4 = "0 0 595 842", b4 = "0 0 729 1032", b4Landscape = "0 0 1032 729";
    // All three files use the same low object numbers, so their objects collide unless the join
    // renumbers them.
    const std::string out =
        joined({pdfOf(document({a4})), pdfOf(document({b4Landscape, b4})), pdfOf(document({a4}))});
    // The joined file is itself of the strict form: every cross-reference entry points at its
    // object, every stream's length is right, the page tree holds pages whose parent it is.
    ASSERT_TRUE(PdfJoin::read(out));
    QTemporaryDir dir;
    const QString path = saved(dir, out);
    EXPECT_EQ(pdftools::pages(path), 4);
    // With a page range pdfinfo prints a size line for each page, which lets the order be checked
    // by the differing sizes.
    const QString info =
        pdftools::run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                  QStringLiteral("-l"), QStringLiteral("4"), path});
    for (const char* size : {"Page +1 size: +595 x 842", "Page +2 size: +1032 x 729",
                             "Page +3 size: +729 x 1032", "Page +4 size: +595 x 842"})
        EXPECT_TRUE(info.contains(QRegularExpression(QString::fromLatin1(size))))
            << size << "\n"
            << info.toStdString();
    // One catalog, one page tree, the first part's info; strings and streams as they were.
    EXPECT_EQ(count(out, "/Type /Catalog"), 1u);
    // Page dictionaries don't match here, because a space and not an "s" follows "/Type /Page" in
    // them.
    EXPECT_EQ(count(out, "/Type /Pages"), 1u);
    EXPECT_EQ(count(out, "/Producer"), 1u);
    EXPECT_EQ(count(out, "/Title <FEFF0041>"), 1u);
    EXPECT_EQ(count(out, "/Zelv (a \\) 3 0 R \\( >> [ (9 0 R) )"), 4u);
    EXPECT_EQ(count(out, "/Hex <3C3c 3E>"), 4u);
    EXPECT_EQ(count(out, "stream\n" + kContent + "\nendstream"), 4u);
    EXPECT_EQ(count(out, "%PDF-1.5"), 1u);
    EXPECT_EQ(count(out, "%%EOF"), 1u);
}

TEST(PdfJoin, AFileInAnyOtherFormIsRefusedWhole) {
    const std::string a4 = "0 0 595 842";
    struct Case {
        const char* what;
        std::string pdf;
    };
    // The body is swapped before the file is laid out, so offsets and startxref still fit and the
    // replaced object is what the reader has to object to.
    auto with = [&](int number, const std::string& body) {
        std::map<int, std::string> o = document({a4});
        o[number] = body;
        return pdfOf(o);
    };
    std::string xrefStream = pdfOf(document({a4}));
    // Offset 15 is where object 1 begins, so startxref leads to an object instead of the xref
    // keyword.
    xrefStream.replace(xrefStream.rfind("startxref\n") + 10, std::string::npos, "15\n%%EOF\n");
    std::string wrongOffset = pdfOf(document({a4}));
    // This is the entry of object 1, moved one byte past its number. The replacement has ten
    // digits as well, so nothing after it shifts.
    wrongOffset.replace(wrongOffset.find("0000000015 00000 n"), 10, "0000000016");
    const Case cases[] = {
        {"an object stream",
         with(8, "<< /Type /ObjStm /N 1 /First 4 /Length 9 0 R >>\nstream\n1 0 \nendstream") + ""},
        {"a cross-reference stream", xrefStream},
        {"an offset that is not its object", wrongOffset},
        {"an incremental update", pdfOf(document({a4}), "   /Prev 9\n")},
        {"encryption", pdfOf(document({a4}), "   /Encrypt 6 0 R\n")},
        {"an unbalanced dictionary", with(3, "<< /Type /Page /Parent 1 0 R /MediaBox [ 0 0 1 1 ]")},
        {"an unbalanced array", with(3, "<< /Type /Page /Parent 1 0 R /MediaBox [ 0 0 1 1 >>")},
        {"an unterminated string", with(6, "<< /Title (a \\) >>")},
        {"a procedure", with(6, "<< /F { 1 add } >>")},
        {"a stream longer than the file", with(5, "   999999")},
        {"a stream of the wrong length", with(5, "   20")},
        {"a reference to no object", with(6, "<< /Title (t) /X 40 0 R >>")},
        {"an inherited media box",
         with(1, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /MediaBox [ 0 0 1 1 ] >>")},
        {"a count that is not the pages", with(1, "<< /Type /Pages /Kids [ 3 0 R ] /Count 2 >>")},
        {"a catalog with more than its pages",
         with(2, "<< /Type /Catalog /Pages 1 0 R /Outlines 6 0 R >>")},
        {"a page tree of two levels",
         with(3, "<< /Type /Pages /Parent 1 0 R /Kids [ 4 0 R ] /Count 1 >>")},
        {"a page of another parent",
         with(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 1 1 ] /Contents 4 0 R >>")},
        {"not a PDF", "<html></html>"},
        {"a cut-off file", pdfOf(document({a4})).substr(0, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(PdfJoin::read(c.pdf));
    }
    // The unaltered file is accepted, which shows that the refusals above come from the
    // alterations and not from the base document.
    EXPECT_TRUE(PdfJoin::read(pdfOf(document({a4}))));
}

TEST(PdfJoin, ASinkThatRefusesEndsInFailure) {
    const auto part = PdfJoin::read(pdfOf(document({"0 0 595 842"})));
    ASSERT_TRUE(part);
    PdfJoin join([](const char*, std::size_t) { return false; });
    EXPECT_FALSE(join.add(*part));
    // Finishing must still report failure after a failed add.
    EXPECT_FALSE(join.finish());
    // This callback accepts everything, so the failure comes from finishing with no part added.
    PdfJoin nothing([](const char*, std::size_t) { return true; });
    EXPECT_FALSE(nothing.finish());
}

}  // namespace
