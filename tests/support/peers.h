#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the benchmarks need to measure their peers fairly: the peer program started directly
// (no shell whose own start would count), and a folder of the run's own for scratch files.
namespace bench {

// Wall-clock seconds from starting `argv` (found on PATH) to its end, its output discarded.
// Throws when the program cannot be started or does not end with status 0 or 1 (grep's "no
// match").
double timeProgram(const std::vector<std::string>& argv);

// A peer program run directly (no shell between): argv[0] is looked up in PATH, its standard
// input read from `input` (else /dev/null), its output written to `output` (else discarded).
struct ProgramRun {
    double seconds = 0;
    bool ok = false;  // it ran and exited with status 0
    std::int64_t peakBytes = 0;  // its peak resident memory (of several: the largest)
};
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& input = {},
                      const std::string& output = {});
// `first | second`, both started directly, first's standard input and second's output as above.
ProgramRun runPipeline(const std::vector<std::string>& first,
                       const std::vector<std::string>& second, const std::string& input = {},
                       const std::string& output = {});
// Several programs started at once, each one's output written to its own file of `outputs`:
// the seconds until the last has ended; ok when every one exited with status 0.
ProgramRun runTogether(const std::vector<std::vector<std::string>>& argvs,
                       const std::vector<std::string>& outputs);
// argv run directly, each piece of its standard output handed to `onOutput` as it comes out.
ProgramRun runReading(const std::vector<std::string>& argv,
                      const std::function<void(std::string_view)>& onOutput);
// The same, its standard output returned (empty when it failed).
std::string programOutput(const std::vector<std::string>& argv);

// The pages of a PDF file (pdfinfo's count, 0 when it cannot tell) and of a PostScript file
// (its %%Page: comments), as the benchmarks count their own output and paps's.
std::int64_t pdfPages(const std::string& pdf);
std::int64_t postscriptPages(const std::string& ps);

// "MET" or "MISSED", as every benchmark's verdict reads.
inline const char* verdict(bool met) { return met ? "MET" : "MISSED"; }

// A folder of this run's own (mode 700) under $TMPDIR or /tmp, removed with what it holds when
// the object goes.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// One line of a benchmark's verdict: our figure, the peer's from the same run, the ratio, the
// target ratio (ours / peer at most `target`) and MET or MISSED. Returns whether it was met.
bool reportRatio(const char* what, double ours, const char* peer, double theirs, double target,
                 const char* unit = "ms", double scale = 1000);

}  // namespace bench
