#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringView>

#include "document/linestore.h"

// Upper case, one character for one character (the simple mapping), so that an offset in the
// folded text is the same offset in the original. Full-width letters fold too.
QString foldUpper(const QString& text);

// Where a match lies in the searched text, and how many characters it covers.
struct Match {
    qsizetype offset = 0;
    qsizetype length = 0;
    bool operator==(const Match&) const = default;
};

// What the stored bytes of any match look like: for each byte of a match, the bytes that may
// stand there. A line whose bytes hold no such run holds no match; one that does is confirmed
// by the matcher on its decoded text.
struct BytePattern {
    using ByteSet = std::array<bool, 256>;
    // Empty: the bytes cannot tell, every line must be decoded and searched.
    std::vector<ByteSet> classes;
    // No stored line can hold a match (the text holds a character the encoding cannot hold).
    bool impossible = false;
};

// The rule that decides what a search finds. The preview's page jump, the page search and the
// editor's search all ask the one matcher, so that they cannot disagree.
class Matcher {
public:
    virtual ~Matcher() = default;
    // The first match in `text` that starts at or after `from`.
    virtual std::optional<Match> find(QStringView text, qsizetype from) const = 0;
    // Whether a match may hold a line break; then the stored lines cannot be searched one by one.
    virtual bool spansLines() const = 0;
    // The bytes a match is made of in the store's encoding; by default the bytes cannot tell.
    virtual BytePattern bytePattern(TextEncoding encoding) const;
};

// The find window's rule: the search text as typed, both sides folded to upper case unless the
// letter case must match. A match is as long as the search text.
class TextMatcher final : public Matcher {
public:
    TextMatcher(const QString& pattern, bool matchCase);

    std::optional<Match> find(QStringView text, qsizetype from) const override;
    bool spansLines() const override;
    BytePattern bytePattern(TextEncoding encoding) const override;

private:
    BytePattern cp932Pattern() const;
    BytePattern utf8Pattern() const;

    bool matchCase_;
    QString folded_;  // the pattern, folded unless the case must match
};
