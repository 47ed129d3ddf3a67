#pragma once

#include <string>
#include <vector>

// What the benchmarks need to measure their peers fairly: the peer program started directly
// (no shell whose own start would count), and a folder of the run's own for scratch files.
namespace bench {

// Wall-clock seconds from starting `argv` (found on PATH) to its end, its output discarded.
// Throws when the program cannot be started or does not end with status 0 or 1 (grep's "no
// match").
double timeProgram(const std::vector<std::string>& argv);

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
