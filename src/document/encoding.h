#pragma once

#include <cstdint>
#include <string_view>

#include <QString>

#include "document/linestore.h"

// Linux text files are mostly UTF-8; the program's own rules count code page 932 bytes. These
// helpers let a UTF-8 document be wrapped exactly like its Shift-JIS twin.
namespace encoding {

// A UTF-8 byte-order mark means UTF-8. Bytes that are valid UTF-8 and hold at least one
// multi-byte sequence mean UTF-8 unless readsAsUtf8 finds them more plausible as code page 932
// (short half-width katakana text is often valid UTF-8 too). Anything else is code page 932;
// ASCII-only text reads as code page 932 (the two agree on it).
TextEncoding detect(std::string_view bytes);

// For bytes that are valid UTF-8 holding multi-byte sequences: whether they read as UTF-8.
// Judged on their first kJudgedBytes: false only when they are also valid code page 932 and
// their characters read that way are the more typical of text files (half-width katakana
// rather than Greek and Cyrillic letters mixed with Latin ones).
bool readsAsUtf8(std::string_view validUtf8);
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

// Length in bytes of the longest prefix of a valid UTF-8 line whose characters together are at
// most `width` code page 932 bytes wide (at least one character, so cutting always advances).
// Bytes that are not valid UTF-8 count as one-byte characters; a tab counts the columns it
// advances to the next multiple of 8 from the start of the line, as it prints.
std::size_t utf8CutLength(std::string_view line, int width);

}  // namespace encoding
