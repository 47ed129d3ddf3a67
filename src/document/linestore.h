#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

// The encoding the stored bytes are decoded with. UTF-16 (with its byte-order mark) and EUC-JP
// are recognised so that such a file is refused with a word instead of shown garbled; no store
// or edit box ever holds them.
enum class TextEncoding { Cp932, Utf8, Utf16Le, Utf16Be, EucJp };

// A growable array of plain values on malloc/realloc, so that a large block can grow or shrink
// in place (the C library remaps it) and reserved room costs no memory until it is written.
template <class T>
class PodArray {
public:
    PodArray() = default;
    ~PodArray() { std::free(data_); }
    PodArray(const PodArray& o) { *this = o; }
    PodArray& operator=(const PodArray& o) {
        if (this == &o) return *this;
        clear();
        reserve(o.size_);
        if (o.size_) std::memcpy(data_, o.data_, o.size_ * sizeof(T));
        size_ = o.size_;
        return *this;
    }
    PodArray(PodArray&& o) noexcept { swap(o); }
    PodArray& operator=(PodArray&& o) noexcept {
        swap(o);
        return *this;
    }
    void swap(PodArray& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return cap_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    // Frees everything.
    void clear() {
        std::free(data_);
        data_ = nullptr;
        size_ = cap_ = 0;
    }
    // Room for at least n values; the values up to capacity() are kept.
    void reserve(std::size_t n) {
        if (n <= cap_) return;
        resizeBlock(n);
    }
    void setSize(std::size_t n) { size_ = n; }  // n <= capacity()
    void push_back(T v) {
        if (size_ == cap_) [[unlikely]]
            grow();
        data_[size_++] = v;
    }
    void shrinkToFit() {
        if (cap_ > size_) resizeBlock(size_);
    }

private:
    [[gnu::noinline]] void grow() { resizeBlock(cap_ < 16 ? 16 : cap_ + cap_ / 2); }
    void resizeBlock(std::size_t n) {
        if (n == 0) {
            clear();
            return;
        }
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* p = std::realloc(data_, n * sizeof(T));
        if (!p) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        cap_ = n;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// The loaded document as display and print lines: one contiguous buffer of the file's own bytes
// (line ends removed) plus the start offset of every line. No object per line; a line becomes a
// QString only when it is shown, printed or searched. An index at or past size() reads as empty.
//
// Offsets are kept as their low 32 bits, four bytes a line; the few lines whose start lies past
// a further 4 GiB of text are listed in wraps_, so a document of any size stays addressable.
class LineStore {
public:
    LineStore() { starts_.push_back(0); }

    // Empties the store and reserves room for about `lines` lines of `bytes` bytes in all.
    void reset(std::int64_t lines, std::int64_t bytes);
    void clear() { reset(0, 0); }

    // Appends one line (its bytes without the line end). The store grows as needed.
    void append(std::string_view bytes);

    std::int64_t size() const { return static_cast<std::int64_t>(starts_.size()) - 1; }
    std::int64_t byteCount() const { return static_cast<std::int64_t>(data_.size()); }

    std::string_view bytes(std::int64_t index) const;
    QString line(std::int64_t index) const;

    // How the stored bytes decode; a fresh or reset store is code page 932. hasBom tells that
    // the file began with a UTF-8 byte-order mark (not stored: the first line starts after it).
    TextEncoding encoding() const { return encoding_; }
    bool hasBom() const { return bom_; }
    void setEncoding(TextEncoding e, bool bom = false) {
        encoding_ = e;
        bom_ = e == TextEncoding::Utf8 && bom;
    }

    // Appends bytes to the line being built; endLine closes it.
    void appendRaw(std::string_view bytes);
    void endLine() { endLineAt(byteCount()); }

    // For the loader, which reads a file straight into the buffer and closes its lines in place
    // (no second copy of the file): the bytes [byteCount(), rawCapacity()) are free room that
    // the loader fills and compacts; endLineAt marks where the next line starts.
    char* rawData() { return data_.data(); }
    std::int64_t rawCapacity() const { return static_cast<std::int64_t>(data_.capacity()); }
    // Room for at least `bytes` bytes; the bytes already in the room are kept.
    void reserveRaw(std::int64_t bytes) { data_.reserve(static_cast<std::size_t>(bytes)); }
    void reserveLines(std::int64_t lines) { starts_.reserve(static_cast<std::size_t>(lines) + 1); }
    // Maps the pages of [from, from + bytes) of the room at once, before a read fills them:
    // one call instead of a page fault for every 4 KiB.
    void prefault(std::int64_t from, std::int64_t bytes);
    // Sets the end of the stored bytes (not before the last line start, not past the room).
    void setByteCount(std::int64_t n) { data_.setSize(static_cast<std::size_t>(n)); }
    // Closes a line that ends at byte `end` (≥ the line's start, within the room).
    void endLineAt(std::int64_t end) {
        const auto e = static_cast<std::uint64_t>(end);
        if ((e >> 32) != wraps_.size()) [[unlikely]]
            markWraps(e);
        starts_.push_back(static_cast<std::uint32_t>(e));
    }
    // For a loader that fills the table of line starts itself (a text below 4 GiB): makes the
    // store hold `lines` lines and returns the table's entries after the first, entry i the end
    // of line i (the start of the next); the caller fills all of them in ascending order.
    std::uint32_t* setLineEnds(std::int64_t lines) {
        starts_.reserve(static_cast<std::size_t>(lines) + 1);
        starts_.setSize(static_cast<std::size_t>(lines) + 1);
        starts_[0] = 0;
        return starts_.data() + 1;
    }
    // Asks the system for large pages under the room already reserved: a load that fills it at
    // once takes a fraction of the page faults.
    void adviseLargePages();
    // Gives back unused room (after a load that stopped early or overestimated).
    void shrinkToFit();

private:
    std::uint64_t start(std::size_t entry) const;
    void markWraps(std::uint64_t end);

    PodArray<char> data_;
    PodArray<std::uint32_t> starts_;
    // wraps_[k] = the first entry of starts_ whose offset is at least (k + 1) × 4 GiB.
    std::vector<std::int64_t> wraps_;
    TextEncoding encoding_ = TextEncoding::Cp932;
    bool bom_ = false;
};
