#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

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

// Wall-clock seconds of a shell command's run (its output discarded), for peer programs.
double timeCommand(const std::string& command);

// A peer program run directly (no shell between): argv[0] is looked up in PATH, its standard
// input read from `input` (else /dev/null), its output written to `output` (else discarded).
struct ProgramRun {
    double seconds = 0;
    bool ok = false;  // it ran and exited with status 0
};
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& input = {},
                      const std::string& output = {});
// `first | second`, both started directly, first's standard input and second's output as above.
ProgramRun runPipeline(const std::vector<std::string>& first,
                       const std::vector<std::string>& second, const std::string& input = {});
// The same, its standard output returned (empty when it failed).
std::string programOutput(const std::vector<std::string>& argv);

// A private folder for a benchmark's scratch files (mkdtemp in $TMPDIR, else /tmp), removed
// with what it holds when the benchmark ends.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// "MET" or "MISSED", as every benchmark's verdict reads.
inline const char* verdict(bool met) { return met ? "MET" : "MISSED"; }

// Peak resident memory of this process in bytes.
std::int64_t peakRss();

}  // namespace corpus
