#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>

class LineStore;

// Upper case, one character for one character (the simple mapping), so that an offset in the
// folded text is the same offset in the original. Full-width letters fold too.
QString foldUpper(const QString& text);

// Finds the first stored line whose text holds a search string, working on the store's bytes:
// the lines are not decoded one by one, only those where the bytes could hold a match. The
// answer is the one that decoding every line and searching it (folded to upper case unless the
// case must match) would give. A search string with CR or LF can span lines; it is not for this.
class LineMatcher {
public:
    LineMatcher(const LineStore& store, const QString& pattern, bool matchCase);

    // The first index in [from, to) whose line holds the pattern, or -1.
    std::int64_t firstLine(std::int64_t from, std::int64_t to) const;

private:
    using ByteSet = std::array<bool, 256>;

    void buildByteClasses();
    // The same for a UTF-8 store: each character's UTF-8 bytes.
    void buildUtf8Classes();
    void setClasses(std::vector<ByteSet> classes);
    bool lineMatches(std::int64_t index) const;
    std::int64_t lineAt(const char* byte, std::int64_t from, std::int64_t to) const;
    std::int64_t scanBytes(std::int64_t from, std::int64_t to) const;
    std::int64_t scanDecoded(std::int64_t from, std::int64_t to) const;

    const LineStore& store_;
    bool matchCase_;
    QString folded_;
    // No stored line can hold the pattern (in code page 932: a character it cannot hold).
    bool impossible_ = false;
    // For each byte of a match, the bytes that may stand there; empty when the pattern cannot be
    // searched as bytes (then every line is decoded).
    std::vector<ByteSet> classes_;
    std::array<std::int64_t, 256> shift_{};
};
