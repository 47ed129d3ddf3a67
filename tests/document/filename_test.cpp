#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "document/textfile.h"

namespace {

// Names that are not UTF-8 come back from Qt's dialogs with U+FFFD for their odd bytes; the
// file they stand for is found again by its bytes, through folders named so too.
TEST(NameOnDisk, NamesQtCouldNotReadAreFoundAgainByTheirBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    auto make = [&](const QByteArray& relative, bool folder) {
        const QByteArray path = root + "/" + relative;
        if (folder) {
            ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        } else {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    };
    make("\x93\xfa\x96\x7b.txt", false);  // "日本" in Shift-JIS
    make("caf\xe9", true);                // Latin-1 folder
    make("caf\xe9/memo \xff.txt", false);
    make("twin\xfe.txt", false);  // two names Qt shows alike
    make("twin\xff.txt", false);
    make("plain.txt", false);

    const struct {
        const char* why;
        QByteArray bytes;      // the file's name on disk
        bool foundByItsBytes;  // false: Qt's reading is kept
    } cases[] = {
        {"a Shift-JIS name", "\x93\xfa\x96\x7b.txt", true},
        {"in a folder that is not UTF-8 either", "caf\xe9/memo \xff.txt", true},
        {"two names that Qt shows alike", "twin\xff.txt", false},
        {"a UTF-8 name", "plain.txt", true},
        {"a name that is not there", "gone\xff.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray native = root + "/" + c.bytes;
        const QString asQtShowsIt = QString::fromUtf8(native);
        const QString found = nameOnDisk(asQtShowsIt);
        if (c.foundByItsBytes) {
            EXPECT_EQ(nativeName(found), native);
            EXPECT_TRUE(fileStamp(found).has_value());
        } else {
            EXPECT_EQ(found, asQtShowsIt);
        }
    }
}

}  // namespace
