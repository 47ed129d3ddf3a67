// Large work: a 1 GB file loaded through the preview command (the long print runs are in
// tests/slow). Each prints its figures
// (pages, time, resident memory) for the record. Not run under AddressSanitizer, whose
// shadow memory and speed are not the program's.

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

#include "faultkit.h"
#include "platform/cp932.h"
#include "platform/qt/qtprinter.h"
#include "pdftools.h"
#include "privatecups.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"
#include "windows/main/loading.h"
#include "windows/preview/frmpreview.h"

namespace {

using namespace std::chrono_literals;

// Measures what the preview command costs on a file of about 1 GiB. A fixture builds the file from
// one repeated block, and the test then loads it twice through the main window: first cut short
// near 50,000 lines, then whole. Both runs share one program instance, so the second depends on
// the document the first left loaded. Line counts, the last line's number and the growth in
// resident memory are checked after each.
constexpr const char* kSanitizedSkip =
    "load figures are not meaningful under AddressSanitizer (shadow memory, slower code)";

// A 1 GiB file of short Shift-JIS lines, written into a temporary folder and removed after.
class GigabyteFile : public testing::Test {
protected:
    // 13107 lines of 80 bytes make a block of 1,048,560 bytes, just under 1 MiB; 1024 blocks give
    // 1,073,725,440 bytes.
    static constexpr int kBlockLines = 13107;
    static constexpr int kBlocks = 1024;
    static constexpr int kLineBytes = 80;  // CR LF included

    void SetUp() override {
        if (faultkit::sanitized()) GTEST_SKIP() << kSanitizedSkip;
        QByteArray block;
        block.reserve(kBlockLines * kLineBytes);
        const QByteArray text = cp932::encode(
            QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"));
        for (int i = 0; i < kBlockLines; ++i) {
            QByteArray line = QByteArray::number(i).rightJustified(8, '0') + ' ' + text;
            // The number, the space and 66 bytes of text make 75, padded to 78 before CR LF.
            // leftJustified does not cut a longer line, so the size check below guards the fixed
            // length.
            line = line.leftJustified(kLineBytes - 2, '.');
            block += line + "\r\n";
        }
        ASSERT_EQ(block.size(), kBlockLines * kLineBytes);
        path = dir.filePath(QStringLiteral("gigabyte.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int b = 0; b < kBlocks; ++b) ASSERT_EQ(f.write(block), block.size());
        ASSERT_TRUE(f.flush());
        size = f.size();
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when path is still empty.
        if (!path.isEmpty()) QFile::remove(path);
    }

    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
};

TEST_F(GigabyteFile, FirstLinesThenAllWithinTheMemoryRatio) {
    TestApp t;
    frmzelv& m = t.app->windows.zelv();
    m.setWindowTitle(QStringLiteral("ZELV"));
    m.cmbtype->setCurrentText(QStringLiteral("Ａ４縦"));
    m.txtleftmage->setText(QStringLiteral("10"));
    m.cmbpage->setCurrentText(QStringLiteral("0"));
    m.cmbrecentfiles->setEditText(path);
    // For the full file this is 1,310,700 + 40,960 = 1,351,660 kB.
    const double limitKb = (1.25 * static_cast<double>(size) + 40.0 * 1024 * 1024) / 1024;

    struct Step {
        const char* name;
        std::vector<MsgResult> answers;
        std::int64_t lines;
    } steps[] = {
        {"first 50,000 lines", {MsgResult::Yes}, 50001},
        // The reuse question answered Cancel reads again; the big-file question No reads all.
        {"all", {MsgResult::Cancel, MsgResult::No}, std::int64_t{kBlockLines} * kBlocks},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Answers are queued in the order the questions come up. The first run has no document to
        // reuse, so it needs only one.
        for (MsgResult a : step.answers) t.dialogs.answer(a);
        t.dialogs.shown.clear();
        const long before = faultkit::residentKb();
        // The peak must start afresh here, or the second run would report the first one's.
        ASSERT_TRUE(faultkit::resetPeak());
        QElapsedTimer clock;
        clock.start();
        {
            faultkit::Watchdog dog(180s, "the 1 GB load");
            m.cmdpreview_Click();
        }
        const qint64 ms = clock.elapsed();
        const long peak = faultkit::peakResidentKb();
        // An extra box, such as an error message, or a question left unasked fails here.
        ASSERT_EQ(t.dialogs.shown.size(), step.answers.size());
        ASSERT_TRUE(t.app->windows.preview().isVisible());
        // A narrower page would split the 78-byte lines, and the expected totals would no longer
        // hold.
        ASSERT_GE(t.state().lineWidthBytes, kLineBytes - 2);
        EXPECT_EQ(t.state().document.totalLines, step.lines);
        const std::string_view last = t.state().document.store.bytes(step.lines - 1);
        // Numbers restart with each block: index 50000 gives 50000 % 13107 = 10679, so "00010679".
        EXPECT_EQ(last.substr(0, 8), QByteArray::number((step.lines - 1) % kBlockLines)
                                         .rightJustified(8, '0')
                                         .toStdString());
        std::printf(
            "1 GB load, %s: %lld bytes, %lld lines in %lld ms; VmRSS %ld kB before, "
            "peak %ld kB (growth %ld kB, limit %.0f kB)\n",
            step.name, static_cast<long long>(size),
            static_cast<long long>(t.state().document.totalLines), static_cast<long long>(ms),
            before, peak, peak - before, limitKb);
        EXPECT_LT(peak - before, limitKb);
        if (step.lines == 50001) {
            EXPECT_LT(peak - before, 64 * 1024) << "the first lines took more than 64 MB";
        }
        // Hidden again so that the next run's visibility check proves its own load.
        t.app->windows.preview().hide();
    }
    // The store is given back when the next file is chosen and read.
    t.state().document.store.clear();
}

}  // namespace
