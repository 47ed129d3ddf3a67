/*
 * Brings a text file into the shared document, from checking its path to reading its lines.
 * askReuse offers the lines already held, sizeStore estimates the line count, prepares the store
 * and asks about big files, and Loadlines then fills that store. sizeStore therefore has to run
 * before Loadlines, and its answer decides whether reading stops early. All of them work on
 * app.state, and events run during a read that shows progress, so other handlers can see or change
 * that state meanwhile.
 */
#include "windows/main/loading.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "document/encoding.h"
#include "document/linereader.h"
#include "document/textfile.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "windows/context.h"
#include "windows/format.h"
#include "windows/main/frmzelv.h"
#include "windows/texts.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

const QString kReuseQuestion = QStringLiteral("既に読み込まれたデータを使いますか？");
const QString kReuseNotePreview = QStringLiteral(
    "（　但し、用紙サイズや、余白、縮小印刷などを変えたときは、キャンセルを押して下さい。 ）");
const QString kReuseNotePrint = QStringLiteral(
    "（　但し、用紙サイズや、余白、縮小印刷などを変えたときは、キャンセルを押して下さい。　） ");
const QString kReuseReload = QStringLiteral("読み込み直す場合は、キャンセルを選択して下さい。");
const QString kReuseTitle = QStringLiteral("再読込確認");

const QString kBigPreview = QStringLiteral(
    "サイズが、２ＭＢを越えるので、５万行だけ読込ますか？全て読み込むときは、【いいえ】を選択して"
    "下さい。ただし、かなり時間がかかります。");
const QString kBigPreviewTitle = QStringLiteral("BigData読込Masege");
const QString kBigPrint = QStringLiteral(
    "データサイズが、２ＭＢを越えるので、印刷にかなり時間がかります。印刷しますか？");
const QString kBigPrintTitle = QStringLiteral("BigData印刷Masege");

const QString kPageReading = QStringLiteral("ページ読込中......");

// Compared with the estimate of one line per 10 bytes, so the question comes up from 2,000,010
// bytes on.
constexpr std::int32_t kBigFileLines = 200000;
constexpr std::int32_t kMinStoreLines = 10000;
constexpr std::int64_t kFirstLinesLimit = 50000;
// A load lets events run at most this often: often enough to keep the windows live, rarely
// enough that a large file does not spend its time in the event loop.
constexpr auto kYieldInterval = std::chrono::milliseconds(20);

// Gives 0 when stat fails. sizeStore then prepares the smallest store without a question, and the
// failure is reported when Loadlines tries to open the file.
std::int64_t fileLength(const QByteArray& native) {
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

QString openFailure(const QString& path, int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return path + kMissingSuffix;
        case EACCES:
        case EPERM:
            return path + QStringLiteral("を読み込めません。読み取りの権限がありません。");
        default:
            return path + QStringLiteral("を読み込めません。(エラー番号 %1)").arg(err);
    }
}

QString readFailure(const QString& path, int err) {
    return path + QStringLiteral("の読み込み中にエラーが発生しました。(エラー番号 %1)").arg(err);
}

QString tooLarge(const QString& path) {
    return path + QStringLiteral("は大きすぎて、メモリに読み込めません。");
}

// Opens a regular file for reading; anything else (a FIFO, a device, a directory) is refused
// without blocking.
int openRegular(WindowContext& app, const QString& path, std::int64_t& length) {
    // On success the caller owns the descriptor and must close it. On -1 the user has already been
    // told why, so the caller adds no message.
    const OpenedFile opened = openRegularFile(path);
    if (opened.notRegular) {
        app.dialogs().inform(notRegularFileMessage(path));
        return -1;
    }
    if (opened.fd < 0) {
        app.dialogs().inform(openFailure(path, opened.error));
        return -1;
    }
    length = opened.stamp.size;
    return opened.fd;
}

// The progress of the preview's read: events run and the caption follows the page being read.
class ReadProgress {
public:
    explicit ReadProgress(WindowContext& app) : app_(app) {}

    // Called by the reader with the number of lines so far; returning false asks it to stop. The
    // first call always yields, later ones only after kYieldInterval, and calls in between return
    // at once.
    bool operator()(std::int64_t lines) {
        const auto now = std::chrono::steady_clock::now();
        if (yielded_ && now - last_ < kYieldInterval) return true;
        yielded_ = true;
        last_ = now;
        // Stored before events run, so that handlers called from the event loop find the current
        // count.
        app_.state.document.totalLines = lines;
        app_.eventPump().processEvents();
        // Must be tested right after the events, because a handler among them may have begun to
        // end the program. The window is not touched after that.
        if (app_.state.ending) return false;
        // The floor of 1 prevents a division by zero before a page length is known. With 66 lines
        // per page, 132 lines read give 132 / 66 + 1, so the caption shows page 3.
        const std::int64_t perPage = std::max<std::int64_t>(app_.state.linesPerPage, 1);
        const QString caption = blankNumber(lines / perPage + 1) + kPageReading;
        if (caption != caption_ && app_.windows.hasZelv()) {
            app_.windows.zelv().setWindowTitle(caption);
            caption_ = caption;
        }
        return true;
    }

private:
    WindowContext& app_;
    bool yielded_ = false;
    std::chrono::steady_clock::time_point last_;
    QString caption_;
};

}  // namespace

// Tells whether the name leads to something that exists and is not a directory. A zero character
// is refused because the C string given to stat would end there and name another file. A FIFO or
// device passes here and is turned away later by openRegular.
bool Filecheck(const QString& name) {
    if (name.contains(QLatin1Char('*')) || name.isEmpty() || name.contains(QLatin1Char('?')) ||
        name.contains(QChar(0)))
        return false;
    struct stat st {};
    if (::stat(nativeName(name).constData(), &st) != 0) return false;
    return !S_ISDIR(st.st_mode);
}

// Asks only when the document already holds this path. False means the file has to be read, either
// because nothing was held or because the user did not answer OK.
bool askReuse(WindowContext& app, const QString& path, LoadCommand command) {
    if (!app.state.document.holds(path)) return false;
    const QString& note = command == LoadCommand::Preview ? kReuseNotePreview : kReuseNotePrint;
    const QString text = kReuseQuestion + kCrLf + kCrLf + note + kCrLf + kCrLf + kReuseReload;
    return app.dialogs().message(text, MsgButtons::OkCancel, MsgIcon::Information, kReuseTitle) ==
           MsgResult::Ok;
}

// Estimates the lines as file length divided by 10: a file of 5,000,000 bytes gives 500,000 and
// leads to the question. The store is prepared before asking, so this has happened even when the
// answer is Stop.
BigFileChoice sizeStore(WindowContext& app, const QString& path, LoadCommand command) {
    SharedState& s = app.state;
    const std::int64_t capacity = fileLength(nativeName(path)) / 10;
    s.lineCapacity = static_cast<std::int32_t>(
        std::min<std::int64_t>(capacity, std::numeric_limits<std::int32_t>::max()));
    // Small files still get room for kMinStoreLines: 1,000 bytes give an estimate of 100, and the
    // store is prepared for 10,001.
    s.document.prepareRead(std::max(s.lineCapacity, kMinStoreLines) + 1);
    if (s.lineCapacity <= kBigFileLines) return BigFileChoice::ReadAll;
    // Only the preview offers a partial read; a print takes the whole file or nothing. Any answer
    // other than Yes or No stops.
    if (command == LoadCommand::Preview) {
        switch (app.dialogs().message(kBigPreview, MsgButtons::YesNoCancel, MsgIcon::Information,
                                      kBigPreviewTitle)) {
            case MsgResult::Yes:
                return BigFileChoice::ReadFirst50000;
            case MsgResult::No:
                return BigFileChoice::ReadAll;
            default:
                return BigFileChoice::Stop;
        }
    }
    return app.dialogs().message(kBigPrint, MsgButtons::OkCancel, MsgIcon::Information,
                                 kBigPrintTitle) == MsgResult::Ok
               ? BigFileChoice::ReadAll
               : BigFileChoice::Stop;
}

// Reads the file into the document's store and returns whether usable lines are there. The layout
// width comes from app.state.lineWidthBytes, which must be set beforehand.
bool Loadlines(WindowContext& app, const QString& path, bool stopAt50000, bool showProgress) {
    SharedState& s = app.state;
    std::int64_t length = 0;
    const int fd = openRegular(app, path, length);
    if (fd < 0) return false;

    // Done only once the file is open, so a path that cannot be opened leaves the lines already
    // held in place.
    s.document.forgetLines();
    ReadOptions options;
    options.width = s.lineWidthBytes;
    options.stopAbove = stopAt50000 ? kFirstLinesLimit : 0;
    if (showProgress) options.progress = ReadProgress(app);
    ReadResult r;
    // Running out of memory becomes an ordinary status, so the descriptor is still closed and the
    // partial lines are dropped below.
    try {
        r = readLines(fd, length, s.document.store, options);
    } catch (const std::bad_alloc&) {
        r.status = ReadResult::Status::OutOfMemory;
    }
    ::close(fd);

    // Stopping at the line limit counts as success too; the flag passed to finishRead records that
    // the file was not read to its end.
    if (r.status == ReadResult::Status::Done || r.status == ReadResult::Status::Stopped) {
        s.document.finishRead(path, r.status == ReadResult::Status::Stopped);
        return true;
    }
    // The partial lines go before any message opens. A status not named below, neither success nor
    // one of these three errors, returns false without a message.
    s.document.dropRead();
    if (r.status == ReadResult::Status::ReadError) app.dialogs().inform(readFailure(path, r.error));
    if (r.status == ReadResult::Status::OutOfMemory) app.dialogs().inform(tooLarge(path));
    if (r.status == ReadResult::Status::Unreadable)
        app.dialogs().inform(path + encoding::refusedEncodingText(r.encoding));
    return false;
}
