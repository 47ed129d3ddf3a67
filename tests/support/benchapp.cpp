/*
 * Fills the shared state from a file: the lines go into the document store, read with the A4 byte
 * width, and the line total, page height and margin are set to match. A failed open or read throws
 * before those fields are touched.
 */
#include "benchapp.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "document/linereader.h"

namespace bench {

void loadA4(SharedState& state, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    struct stat st {};
    ::fstat(fd, &st);
    ReadOptions options;
    options.width = kA4WidthBytes;
    const ReadResult r = readLines(fd, st.st_size, state.document.store, options);
    ::close(fd);
    if (r.status != ReadResult::Status::Done) throw std::runtime_error("cannot read " + path);
    state.document.totalLines = state.document.store.size();
    state.linesPerPage = kA4LinesPerPage;
    state.leftMarginChars = kA4MarginChars;
    state.document.loadTruncated = false;
}

}  // namespace bench
