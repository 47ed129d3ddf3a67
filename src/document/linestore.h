#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

// The encoding the stored bytes are decoded with.
enum class TextEncoding { Cp932, Utf8 };

// The loaded document as display and print lines: one contiguous buffer of the file's own bytes
// plus the start offset of every line. No object per line; a line becomes a QString only when
// it is shown, printed or searched. An index at or past size() reads as empty text.
class LineStore {
public:
    // Empties the store and reserves room for about `lines` lines of `bytes` bytes in all.
    void reset(std::int64_t lines, std::int64_t bytes);
    void clear() { reset(0, 0); }

    // Appends one line (its bytes without the line end). The store grows as needed.
    void append(std::string_view bytes);

    std::int64_t size() const { return static_cast<std::int64_t>(starts_.size()) - 1; }
    std::int64_t byteCount() const { return static_cast<std::int64_t>(data_.size()); }

    std::string_view bytes(std::int64_t index) const;
    QString line(std::int64_t index) const;

    TextEncoding encoding() const { return encoding_; }
    void setEncoding(TextEncoding e) { encoding_ = e; }

    // The raw buffer, for the loader's direct writes: append bytes with appendRaw and close a
    // line with endLine.
    void appendRaw(std::string_view bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
    void endLine() { starts_.push_back(data_.size()); }

private:
    std::vector<char> data_;
    std::vector<std::uint64_t> starts_{0};
    TextEncoding encoding_ = TextEncoding::Cp932;
};
