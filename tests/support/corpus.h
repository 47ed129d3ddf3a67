#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// Benchmark corpora: real Japanese text (the Debian FAQ in Japanese, from the debian-faq-ja
// package) converted to code page 932 with iconv, CR LF line ends, repeated to the size asked.
// Made once per size under the user's cache folder ($XDG_CACHE_HOME/zelv-bench, else
// ~/.cache/zelv-bench) and reused; never committed.
namespace corpus {

// The folder of the corpora and other scratch files, made (mode 700) when missing.
std::string folder();

// Handles --help (prints usage) and refuses an option the benchmark does not take (flags) or
// more than `positional` plain arguments. -1 to go on, else the exit status to end with.
int checkArguments(int argc, char** argv, const char* usage,
                   std::initializer_list<const char*> flags = {}, int positional = 0);

// Path of a corpus file of exactly `bytes` bytes (the last line may be cut).
std::string path(std::int64_t bytes);

// The base text in code page 932 (the whole FAQ once).
const std::string& baseText();

// Peak resident memory of this process in bytes.
std::int64_t peakRss();

}  // namespace corpus
