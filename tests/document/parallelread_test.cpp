// The read of a large Shift-JIS file on several threads gives exactly the lines of the read on
// one: the same pieces, bytes and count, whatever the line ends, tabs, long lines and two-byte
// characters at the places where the file is split between the threads.
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>

#include <QTemporaryDir>

#include "document/linereader.h"
#include "document/linestore.h"

namespace {

// Lines of every kind in a random order: CR LF, lone CR and lone LF, empty lines, tabs, lines
// of two-byte characters longer than the width, a line of a few hundred kilobytes, lead bytes
// before bad trail bytes and at line ends.
std::string mixedText(unsigned seed, std::size_t bytes) {
    std::mt19937 random(seed);
    const std::string pieces[] = {
        "\x8c\xe1\x94\x79\x82\xcd\x94\x4c\x82\xc5\x82\xa0\x82\xe9\x81\x42",  // 吾輩は猫である。
        "ascii text, 0123456789 ",
        "\t",
        "\xb1\xb2\xb3",
        "\x81",
        "\x81\x0a",
        "\xfd\x00",
        " ",
    };
    const char* ends[] = {"\r\n", "\r", "\n", "\r\n", "\r\n"};
    std::string text;
    while (text.size() < bytes) {
        std::string line;
        const int kind = static_cast<int>(random() % 20);
        const std::size_t length = kind == 0   ? 0
                                   : kind == 1 ? 300'000
                                   : kind < 6  ? 90 + random() % 400
                                               : random() % 90;
        while (line.size() < length) line += pieces[random() % std::size(pieces)];
        text += line;
        text += ends[random() % std::size(ends)];
    }
    // Half of the texts end without a line end, some in a lone CR.
    if (seed % 2) text += "\x82\xa0 last line";
    if (seed % 3 == 0) text += "\r";
    return text;
}

struct Read {
    ReadResult result;
    LineStore store;
};

Read readFile(const std::string& path, int threads) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Read r;
    ReadOptions options;
    options.width = 87;
    options.threads = threads;
    options.parallelFrom = threads > 1 ? 0 : std::int64_t{1} << 40;
    const auto size = static_cast<std::int64_t>(::lseek(fd, 0, SEEK_END));
    ::lseek(fd, 0, SEEK_SET);
    r.result = readLines(fd, size, r.store, options);
    ::close(fd);
    return r;
}

void expectSameLines(const LineStore& one, const LineStore& many) {
    ASSERT_EQ(one.size(), many.size());
    ASSERT_EQ(one.byteCount(), many.byteCount());
    for (std::int64_t i = 0; i < one.size(); ++i)
        ASSERT_EQ(one.bytes(i), many.bytes(i)) << "line " << i;
}

TEST(ParallelRead, GivesTheLinesOfTheOneThreadRead) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("text.txt")).toStdString();
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const std::string text = mixedText(seed, 1'500'000 + seed * 7919);
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ::close(fd);
        }
        const Read one = readFile(path, 1);
        ASSERT_EQ(one.result.status, ReadResult::Status::Done);
        for (int threads : {2, 3, 8, 61}) {
            SCOPED_TRACE(threads);
            const Read many = readFile(path, threads);
            ASSERT_EQ(many.result.status, ReadResult::Status::Done);
            // Not the one-thread read again after a failed split.
            EXPECT_EQ(many.result.threads, std::min<std::int64_t>(threads, text.size() >> 16));
            expectSameLines(one.store, many.store);
        }
    }
}

TEST(ParallelRead, AFileShorterOrLongerThanItsLengthIsReadAsItIsNow) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("text.txt")).toStdString();
    const std::string text = mixedText(4, 800'000);
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    const Read one = readFile(path, 1);
    // The length taken before the file was cut or grown (another program changed it since).
    for (const std::int64_t told : {static_cast<std::int64_t>(text.size()) + 100'000,
                                    static_cast<std::int64_t>(text.size()) / 2}) {
        SCOPED_TRACE(told);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        LineStore store;
        ReadOptions options;
        options.width = 87;
        options.threads = 4;
        options.parallelFrom = 0;
        const ReadResult r = readLines(fd, told, store, options);
        ::close(fd);
        ASSERT_EQ(r.status, ReadResult::Status::Done);
        expectSameLines(one.store, store);
    }
}

TEST(ParallelRead, ProgressIsReportedAndCanEndTheRead) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("text.txt")).toStdString();
    const std::string text = mixedText(2, 3'000'000);
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    LineStore store;
    ReadOptions options;
    options.width = 87;
    options.threads = 2;
    options.parallelFrom = 0;
    int calls = 0;
    options.progress = [&](std::int64_t) { return ++calls < 2; };
    // The first report comes before anything is read, further ones while the threads work.
    ReadResult r = readLines(fd, static_cast<std::int64_t>(text.size()), store, options);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(r.status, calls >= 2 ? ReadResult::Status::Aborted : ReadResult::Status::Done);
    ::lseek(fd, 0, SEEK_SET);
    options.progress = [&](std::int64_t) { return false; };
    r = readLines(fd, static_cast<std::int64_t>(text.size()), store, options);
    ::close(fd);
    EXPECT_EQ(r.status, ReadResult::Status::Aborted);
    EXPECT_EQ(store.size(), 0);
}

}  // namespace
