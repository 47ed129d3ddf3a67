#include "document/linestore.h"

#include "platform/cp932.h"

void LineStore::reset(std::int64_t lines, std::int64_t bytes) {
    data_.clear();
    starts_.clear();
    data_.shrink_to_fit();
    starts_.shrink_to_fit();
    if (bytes > 0) data_.reserve(static_cast<size_t>(bytes));
    if (lines > 0) starts_.reserve(static_cast<size_t>(lines) + 1);
    starts_.push_back(0);
}

void LineStore::append(std::string_view bytes) {
    appendRaw(bytes);
    endLine();
}

std::string_view LineStore::bytes(std::int64_t index) const {
    if (index < 0 || index >= size()) return {};
    const auto begin = starts_[static_cast<size_t>(index)];
    const auto end = starts_[static_cast<size_t>(index) + 1];
    return std::string_view(data_.data() + begin, end - begin);
}

QString LineStore::line(std::int64_t index) const {
    std::string_view b = bytes(index);
    if (b.empty()) return {};
    if (encoding_ == TextEncoding::Utf8)
        return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    return cp932::decode(b);
}
