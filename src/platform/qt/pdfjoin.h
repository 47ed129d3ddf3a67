#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Joins PDF files that cairo's PDF surface wrote, each for a run of consecutive pages, into one
// document: one catalog, one page tree with every page in order (each keeping its own media
// box), the first file's info dictionary, every other object renumbered, one cross-reference
// table. Only the plain form cairo writes is taken (numbered objects, a classic
// cross-reference table, streams of a known length); a file in any other form (object or
// cross-reference streams, incremental updates, encryption, a page tree of several levels, an
// unbalanced dictionary) is refused as a whole when it is read, before any of it is written.
class PdfJoin {
public:
    // One file read and checked, ready to be written renumbered. Reading it needs nothing of the
    // other files, so the parts of one document can be read on several threads.
    struct Part;
    // The part, or null when the file is not of the form this joins.
    static std::shared_ptr<const Part> read(std::string pdf);

    using Sink = std::function<bool(const char* data, std::size_t size)>;
    explicit PdfJoin(Sink sink);
    ~PdfJoin();
    PdfJoin(const PdfJoin&) = delete;
    PdfJoin& operator=(const PdfJoin&) = delete;

    // Writes a part's objects, after the first part's header; false when the sink failed.
    bool add(const Part& part);
    // Writes the page tree, the catalog, the cross-reference table and the trailer.
    bool finish();
    // Pages written so far.
    std::int64_t pages() const { return static_cast<std::int64_t>(kids_.size()); }

private:
    bool write(const std::string& bytes);

    Sink sink_;
    bool failed_ = false;
    bool started_ = false;
    std::uint64_t written_ = 0;
    // Where each object of the joined document starts, by number (0: the free entry).
    std::vector<std::uint64_t> offsets_;
    std::vector<int> kids_;
};
