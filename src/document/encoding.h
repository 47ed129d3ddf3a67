#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

#include "document/linestore.h"

// Linux text files are mostly UTF-8; the program's own rules count code page 932 bytes. These
// helpers let a UTF-8 document be wrapped exactly like its Shift-JIS twin.
namespace encoding {

// A byte-order mark decides: UTF-8, UTF-16 little- or big-endian. Bytes that are UTF-8 (see
// Utf8Tally: a few damaged bytes and a last character cut short allowed) mean UTF-8 unless
// readsAsUtf8 finds them more plausible as code page 932 (short half-width katakana text is
// often valid UTF-8 too). Bytes that are EUC-JP and read as Japanese (readsAsEucJp) mean
// EUC-JP. Anything else is code page 932; ASCII-only text reads as code page 932 (the two
// agree on it).
TextEncoding detect(std::string_view bytes);

// What a pass over bytes found of UTF-8: valid sequences of two bytes or more, and bytes that
// belong to no valid sequence. A file is UTF-8 with a few damaged bytes when it has at least
// one multi-byte sequence and at most one bad byte for every kMultiBytePerBad of them; a
// sequence cut short by the end of the file is a character cut off, not damage. Code page 932
// text read this way is bad bytes nearly throughout, so it never passes.
struct Utf8Tally {
    std::int64_t multiByte = 0;
    std::int64_t bad = 0;
    static constexpr std::int64_t kMultiBytePerBad = 8;
    bool isUtf8() const { return multiByte > 0 && bad * kMultiBytePerBad <= multiByte; }
    // Past hope: so many bad bytes that the rest of a file could not make them few.
    bool hopeless() const { return bad > 64 && !isUtf8(); }
};
// Counts the bytes into the tally and returns how many were taken: all of them at the end of
// the file (atEnd), else all but a sequence that the next bytes may complete. Counting stops
// once the tally is hopeless, so a file read in pieces is judged as it is whole.
std::size_t tallyUtf8(std::string_view bytes, Utf8Tally& tally, bool atEnd);

// For bytes that are not UTF-8 and not code page 932 text of its usual kind: whether they are
// EUC-JP (every non-ASCII byte in its pairs) holding Japanese (kana and punctuation among the
// pairs, which half-width katakana in code page 932 read as EUC-JP never give). Judged on
// their first kJudgedBytes.
bool readsAsEucJp(std::string_view bytes);

// Whether the bytes start with a UTF-16 byte-order mark, and which.
std::optional<TextEncoding> utf16Bom(std::string_view bytes);

// Whether the program reads text in this encoding (code page 932 and UTF-8); the others are
// only recognised, to be refused with refusedEncodingText.
constexpr bool isReadable(TextEncoding e) {
    return e == TextEncoding::Cp932 || e == TextEncoding::Utf8;
}
// What follows a file's path when it is refused for its encoding.
QString refusedEncodingText(TextEncoding e);

// For bytes that are UTF-8 holding multi-byte sequences: whether they read as UTF-8. Judged on
// their first kJudgedBytes (bad bytes skipped): false only when they are also valid code page
// 932 and their characters read that way are the more typical of text files (half-width
// katakana rather than Greek and Cyrillic letters mixed with Latin ones). Two letters or more
// that all belong to one alphabet (Greek, Cyrillic, Latin with its accents, Hebrew, Arabic...)
// read as UTF-8 however short: "α+β=γ", "İstanbul", "Tiếng Việt".
bool readsAsUtf8(std::string_view utf8);
inline constexpr std::size_t kJudgedBytes = 64 << 10;

// Whether the bytes start with the UTF-8 byte-order mark.
bool hasUtf8Bom(std::string_view bytes);
inline constexpr std::string_view kUtf8Bom{"\xEF\xBB\xBF", 3};

// Length of the longest prefix of bytes that is whole valid UTF-8 sequences: it stops before
// the first invalid byte or a sequence cut short by the end. multiByte becomes true when the
// prefix holds a sequence of two bytes or more (it is left alone otherwise).
std::size_t utf8ValidPrefix(std::string_view bytes, bool& multiByte);

// Decodes UTF-8; every byte that does not belong to a valid sequence becomes one U+FFFD, so each
// byte is one character either way (as the cutter counts them).
QString decodeUtf8(std::string_view bytes);

// The encoding's name for the user: "Shift-JIS (CP932)", "UTF-8", "UTF-8 (BOM付き)".
QString displayName(TextEncoding e, bool bom);

// Half-width columns a character takes: cp932::columnsOf, the width the pages and the views use.
int cp932Width(char32_t c);

// Length in bytes of the longest prefix of a valid UTF-8 line whose grapheme clusters together
// are at most `width` columns wide (cp932::columnsOf their bases; at least one cluster, so
// cutting always advances, and never ending inside one).
// Bytes that are not valid UTF-8 count as one-byte characters; a tab counts the columns it
// advances to the next multiple of 8 from the start of the line, as it prints.
std::size_t utf8CutLength(std::string_view line, int width);

}  // namespace encoding
