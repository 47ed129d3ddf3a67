// The joiner reads whatever bytes it is given without harm, and what it takes it writes as a
// file it takes again: every offset in the cross-reference table points at its object, every
// stream keeps its length, the page tree holds every page.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/qt/pdfjoin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto part = PdfJoin::read(std::string(reinterpret_cast<const char*>(data), size));
    if (!part) return 0;
    std::string joined;
    PdfJoin join([&joined](const char* bytes, std::size_t n) {
        joined.append(bytes, n);
        return true;
    });
    if (!join.add(*part) || !join.add(*part) || !join.finish() || !PdfJoin::read(joined)) {
        std::fprintf(stderr, "a part the joiner took did not join into a file it takes\n");
        std::abort();
    }
    return 0;
}
