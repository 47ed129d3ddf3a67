// The page holds the file, for generated inputs at several widths: random bytes, code page 932
// text with stray bytes, UTF-8 with accents, combining marks and emoji (see pagefidelity.h).
// The same check runs without bound as the fuzz target fuzz_page.
#include "pagefidelity.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include <QTemporaryDir>

namespace {

using Random = std::mt19937;

// Both ends of uniform_int_distribution are inclusive, hence size() - 1. The list must not be
// empty: 0 - 1 wraps to the largest size_t and the index would run far past the end.
template <class T>
const T& pick(Random& random, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

int between(Random& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

// Draws at least one byte, so an empty file is not among these inputs. Zero bytes stay in the text
// because std::string keeps its own length.
std::string randomBytes(Random& random) {
    std::string s;
    const int n = between(random, 1, 1500);
    for (int i = 0; i < n; ++i) s += static_cast<char>(between(random, 0, 255));
    return s;
}

std::string sjis(const char* utf8) { return cp932::encode(QString::fromUtf8(utf8)).toStdString(); }

std::string codePage932Text(Random& random) {
    // Pieces are joined with nothing between them, so a stray lead byte such as \x82 can also pair
    // with the first byte of the next piece. The zero byte needs the counted constructor: a plain
    // "\0" literal would give an empty string.
    const std::vector<std::string> pieces = {
        "a", "Z", "7", " ", "\t", "\r\n", "\n", "\\", "~", sjis("ｱ"), sjis("ﾟ"), sjis("あ"),
        sjis("漢"), sjis("字"), sjis("①"), sjis("∑"), sjis("￥"), sjis("　"), sjis("髙"),
        std::string(1, '\0'), "\x01", "\x0C", "\x1B", "\x7F", "\x80", "\xA0", "\xFD", "\xFE",
        "\xFF", "\x82", "\x85\x40", "\xEB\x40", "\xF0\x40", "\xF9\xFC", "\x82\x20",
    };
    std::string s;
    const int n = between(random, 1, 400);
    for (int i = 0; i < n; ++i) s += pick(random, pieces);
    return s;
}

std::string utf8Text(Random& random) {
    const std::vector<std::string> pieces = {
        "a", "Z", "7", " ", "\t", "\n", "\r\n", "あ", "漢", "ｱ", "é", "ß", "¥", "‾", "−", "α",
        "Ж", "İ", "ế", "e\u0301", "か\u3099", "😀", "👍\U0001F3FD", "🇯🇵", "👨\u200D👩\u200D👧",
        "❤\uFE0F", "∑", "\u00A0", "\x01", "\x0C", "\x7F", "\uFFFD", "\U00020BB7", "한",
        "\xFF", "\xE3\x81", "שלום", "مرحبا",
    };
    // Puts valid multi-byte UTF-8 at the start of each input, even when the pieces drawn are plain
    // ASCII or the broken bytes \xFF and \xE3\x81.
    std::string s = "文書: ";
    const int n = between(random, 1, 300);
    for (int i = 0; i < n; ++i) s += pick(random, pieces);
    return s;
}

TEST(PageFidelity, GeneratedFilesPrintEveryCharacterInsideTheWidth) {
    QTemporaryDir folder;
    struct Layout {
        int width;
        double points;
    } layouts[] = {{92, 12}, {61, 12}, {17, 12}, {2, 12}, {156, 7}};
    struct Kind {
        const char* name;
        std::string (*make)(Random&);
    } kinds[] = {{"random bytes", randomBytes},
                 {"code page 932 with stray bytes", codePage932Text},
                 {"UTF-8 with marks and emoji", utf8Text}};
    constexpr int kInputsPerKind = 4;
    // The fixed seed repeats the same inputs from run to run with one standard library. The kinds
    // share this generator, so a change in what one kind draws also changes the inputs of the
    // kinds after it.
    Random random(24);
    for (const Kind& kind : kinds)
        for (int i = 0; i < kInputsPerKind; ++i) {
            // Made once and reused at the five widths: 3 kinds of 4 inputs give 60 checks.
            const std::string input = kind.make(random);
            for (const Layout& layout : layouts) {
                SCOPED_TRACE(std::string(kind.name) + " #" + std::to_string(i) + " at width " +
                             std::to_string(layout.width));
                const QString failure =
                    pagefidelity::check(input, layout.width, layout.points, folder.path());
                EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            }
        }
}

}  // namespace
