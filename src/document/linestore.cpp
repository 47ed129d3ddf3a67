/*
 * Keeps a document as one byte buffer plus a table of line starts, and turns an index back into
 * bytes or text. Line i lies between entries i and i + 1, so closing a line adds just one entry.
 * Entries hold 32 bits; start() puts back the high half from wraps_, which markWraps fills as
 * lines close.
 */
#include "document/linestore.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

#include "document/encoding.h"
#include "platform/cp932.h"

void LineStore::prefault(std::int64_t from, std::int64_t bytes) {
    constexpr std::uintptr_t kPage = 4096;
    if (bytes <= 0) return;
    const auto base = reinterpret_cast<std::uintptr_t>(data_.data());
    // madvise wants a page-aligned address, so this rounds down: 0x5010 becomes 0x5000.
    const std::uintptr_t begin = (base + static_cast<std::uintptr_t>(from)) & ~(kPage - 1);
    const std::uintptr_t end = base + static_cast<std::uintptr_t>(from + bytes);
    // Only a hint: where the system cannot do it, the pages come one fault at a time as before.
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

namespace {

void adviseHuge(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = 2 << 20;
    const auto base = reinterpret_cast<std::uintptr_t>(data);
    // Rounded up, so the advice never reaches memory in front of the block; a block with no 2 MiB
    // boundary inside gets none.
    const std::uintptr_t begin = (base + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = base + bytes;
    // Only a hint, like the one above.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

void LineStore::adviseLargePages() {
    adviseHuge(data_.data(), data_.capacity());
    adviseHuge(starts_.data(), starts_.capacity() * sizeof(std::uint32_t));
}

void LineStore::reset(std::int64_t lines, std::int64_t bytes) {
    data_.clear();
    starts_.clear();
    wraps_.clear();
    wraps_.shrink_to_fit();
    setEncoding(TextEncoding::Cp932);
    if (bytes > 0) reserveRaw(bytes);
    reserveLines(std::max<std::int64_t>(lines, 0));
    // size() is the entry count minus one, so an empty store needs this entry.
    starts_.push_back(0);
}

void LineStore::append(std::string_view bytes) {
    appendRaw(bytes);
    endLine();
}

void LineStore::appendRaw(std::string_view bytes) {
    const std::size_t have = data_.size();
    // Growing by at least half spares repeated appends a reallocation each: 90 bytes of 100 plus
    // 20 reserves 150, not 110.
    if (have + bytes.size() > data_.capacity())
        data_.reserve(std::max(have + bytes.size(), data_.capacity() + data_.capacity() / 2));
    if (!bytes.empty()) std::memcpy(data_.data() + have, bytes.data(), bytes.size());
    data_.setSize(have + bytes.size());
}

void LineStore::shrinkToFit() {
    data_.shrinkToFit();
    starts_.shrinkToFit();
}

// Runs before endLineAt pushes its entry, so starts_.size() is that entry's index. A first line
// ending at 9 GiB lists it twice.
void LineStore::markWraps(std::uint64_t end) {
    while ((end >> 32) > wraps_.size()) wraps_.push_back(static_cast<std::int64_t>(starts_.size()));
}

std::uint64_t LineStore::start(std::size_t entry) const {
    std::uint64_t high = 0;
    // The wraps at or before the entry give the high half: with {5, 9}, entry 7 gets 1 and entry 9
    // gets 2.
    if (!wraps_.empty())
        high = static_cast<std::uint64_t>(
            std::upper_bound(wraps_.begin(), wraps_.end(), static_cast<std::int64_t>(entry)) -
            wraps_.begin());
    return (high << 32) | starts_[entry];
}

std::string_view LineStore::bytes(std::int64_t index) const {
    if (index < 0 || index >= size()) return {};
    const auto i = static_cast<std::size_t>(index);
    const std::uint64_t begin = start(i);
    const std::uint64_t end = start(i + 1);
    return std::string_view(data_.data() + begin, end - begin);
}

QString LineStore::line(std::int64_t index) const {
    std::string_view b = bytes(index);
    if (b.empty()) return {};
    if (encoding_ == TextEncoding::Utf8) return encoding::decodeUtf8(b);
    return cp932::decode(b);
}
