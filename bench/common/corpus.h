#pragma once

#include <cstdint>
#include <string>

// Benchmark corpora: real Japanese text (the Debian FAQ in Japanese, from the debian-faq-ja
// package) converted to code page 932 with iconv, CR LF line ends, repeated to the size asked.
// Made once per size under /tmp/zelv-bench and reused; never committed.
namespace corpus {

// Path of a corpus file of exactly `bytes` bytes (the last line may be cut).
std::string path(std::int64_t bytes);

// The base text in code page 932 (the whole FAQ once).
const std::string& baseText();

// Wall-clock seconds of a shell command's run (its output discarded), for peer programs.
double timeCommand(const std::string& command);

// Peak resident memory of this process in bytes.
std::int64_t peakRss();

}  // namespace corpus
