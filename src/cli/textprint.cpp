/*
 * Prints a text without a window: it obtains a descriptor that can be read from its start, loads
 * and cuts the text into lines, and drives the page loop with dialogs and events that need no
 * user. The descriptor from openInput belongs to the caller, who may probe it with looksBinary,
 * passes it to printText and ends with closeInput; printText leaves it open. Failures come back as
 * an error text or a TextPrintStatus, and the settings, the text and the paper are checked in that
 * order before the run starts.
 */
#include "cli/textprint.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "document/encoding.h"
#include "document/linereader.h"
#include "document/linestore.h"
#include "document/textfile.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/printer.h"
#include "print/pageloop.h"
#include "print/printerjob.h"

namespace {

// 64 << 10 is 65536 bytes; a NUL beyond them goes unnoticed.
constexpr std::size_t kBinaryProbeBytes = 64 << 10;

// Given when the settings pass checkPageSettings but no line width or page length can be worked
// out from them.
const QString kWrongPaper = QStringLiteral("用紙選択が間違っています。選択し直して下さい。");

// The page loop's boxes: nothing is asked; what the printer tells goes to the caller.
class NoticeDialogs : public Dialogs {
public:
    explicit NoticeDialogs(const std::function<void(const QString&)>& notice) : notice_(notice) {}
    // A box with only an OK button is acknowledged; any other set of buttons is answered with
    // Cancel, so no question is ever agreed to on the user's behalf.
    MsgResult message(const QString& text, MsgButtons buttons, MsgIcon, const QString&) override {
        notice_(text);
        return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
    }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }

private:
    // Held by reference: the caller's function must outlive this object, as printText's parameter
    // does.
    const std::function<void(const QString&)>& notice_;
};

// No window waits for events between the pages.
class NoEvents : public EventPump {
public:
    void processEvents() override {}
    void quit() override {}
};

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The standard input as a file that can be read from its start: itself when it is a regular
// file, else a copy in an unlinked temporary file.
std::optional<TextInput> standardInput(QString* error) {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        // The duplicate lets closeInput close its own descriptor while descriptor 0 stays open.
        // Both share one file offset, so the seek rewinds the standard input too.
        const int fd = ::dup(STDIN_FILENO);
        if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) == 0)
            return TextInput{fd, static_cast<std::int64_t>(st.st_size), QStringLiteral("stdin")};
        // A failed seek is not an error: the text is then copied like that of a pipe.
        if (fd >= 0) ::close(fd);
    }
    // An empty TMPDIR counts as unset.
    const char* tmp = std::getenv("TMPDIR");
    QByteArray name = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/zelv-stdin-XXXXXX";
    // mkstemp writes the final name over the X's in this same buffer, so the unlink below removes
    // the file actually made; its contents last until the descriptor is closed.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        *error = QStringLiteral("no temporary file for the standard input: ") + errnoText(errno);
        return std::nullopt;
    }
    ::unlink(name.constData());
    std::vector<char> buffer(1 << 16);
    std::int64_t length = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        // A failed read skips the write. A short write counts as a failure too, and since it sets
        // no errno it is reported as ENOSPC.
        ssize_t written = n > 0 ? ::write(fd, buffer.data(), static_cast<std::size_t>(n)) : -1;
        if (n < 0 || written != n) {
            *error = QStringLiteral("cannot read the standard input: ") +
                     errnoText(n < 0 ? errno : (written < 0 ? errno : ENOSPC));
            ::close(fd);
            return std::nullopt;
        }
        length += n;
    }
    ::lseek(fd, 0, SEEK_SET);
    // The length is the count of bytes copied, and the descriptor passes to the caller.
    return TextInput{fd, length, QStringLiteral("stdin")};
}

}  // namespace

TextPrintSettings settingsFromFile(const SettingsLines& lines) {
    TextPrintSettings s;
    s.page.paperType = lines.values[0];
    s.page.marginText = lines.values[1];
    s.page.adjustText = lines.values[2];
    // An unknown font text gives Printer, not the Gothic that a default TextPrintSettings holds.
    const QString& font = lines.values[3];
    s.font = font == kFontMincho   ? FontOption::Mincho
             : font == kFontGothic ? FontOption::Gothic
                                   : FontOption::Printer;
    return s;
}

// For example "a4" with landscape set: 'A' becomes 0xFF21 and '4' becomes 0xFF14, giving "Ａ４横".
// The shape test admits any digit after A or B; findPaper decides whether such a paper exists.
QString paperTypeOf(const QString& paper, bool landscape) {
    const QString p = paper.toUpper();
    if (p.size() != 2 || (p[0] != u'A' && p[0] != u'B') || !p[1].isDigit()) return {};
    // The paper table names its papers in full-width letters and digits.
    const QString type = QString(QChar(p[0].unicode() - u'A' + 0xFF21)) +
                         QChar(p[1].unicode() - u'0' + 0xFF10) +
                         (landscape ? QStringLiteral("横") : QStringLiteral("縦"));
    return findPaper(type) ? type : QString();
}

// Looks at the ending alone and does not check that the paper exists.
bool isLandscape(const QString& paperType) { return paperType.endsWith(QStringLiteral("横")); }

QString paperOf(const QString& paperType) {
    // Must come before the indexing below, which relies on a text of at least two characters.
    if (!findPaper(paperType)) return {};
    return QString(QChar(paperType[0].unicode() - 0xFF21 + u'A')) +
           QChar(paperType[1].unicode() - 0xFF10 + u'0');
}

std::optional<TextInput> openInput(const QString& path, QString* error) {
    // A file really named "-" has to be given as "./-".
    if (path == QLatin1String("-")) return standardInput(error);
    const OpenedFile opened = openRegularFile(path);
    if (opened.notRegular) {
        *error = path + QStringLiteral(": not a regular file");
        return std::nullopt;
    }
    if (opened.fd < 0) {
        *error = path + QStringLiteral(": ") + errnoText(opened.error);
        return std::nullopt;
    }
    // The length is the size recorded at opening.
    return TextInput{opened.fd, opened.stamp.size, runTitleOf(path)};
}

void closeInput(TextInput& input) {
    if (input.fd >= 0) ::close(input.fd);
    // Makes a second call harmless, where the number might by then belong to another file.
    input.fd = -1;
}

bool looksBinary(const TextInput& input) {
    std::vector<char> start(kBinaryProbeBytes);
    // pread leaves the file offset where it was, so probing does not disturb a later read.
    const ssize_t n = ::pread(input.fd, start.data(), start.size(), 0);
    // An empty or unreadable input is not called binary; printText has its own statuses for both.
    if (n <= 0) return false;
    // UTF-16 text is half NUL bytes: the reading refuses it by its encoding's name.
    const std::string_view bytes(start.data(), static_cast<std::size_t>(n));
    if (encoding::utf16Bom(bytes)) return false;
    return bytes.find('\0') != std::string_view::npos;
}

TextPrintResult printText(Printer& printer, const TextInput& input,
                          const TextPrintSettings& settings,
                          const std::function<void(const QString&)>& notice) {
    if (const QString problem = checkPageSettings(settings.page); !problem.isEmpty())
        return {TextPrintStatus::BadSettings, problem};
    const std::optional<std::int32_t> width = lineWidthOf(settings.page);
    const std::optional<std::int64_t> linesPerPage = linesPerPageOf(settings.page);
    if (!width || !linesPerPage) return {TextPrintStatus::BadSettings, kWrongPaper};

    // The font the printer starts with names the printer-dependent choice, as the main window
    // records it at start.
    const QString printerFontName = printer.fontName();

    LineStore store;
    ReadOptions options;
    options.width = *width;
    ReadResult read;
    try {
        read = readLines(input.fd, input.length, store, options);
    } catch (const std::bad_alloc&) {
        // Running out of memory while loading becomes an ordinary status, answered below as "too
        // large to read".
        read.status = ReadResult::Status::OutOfMemory;
    }
    if (read.status == ReadResult::Status::Unreadable)
        return {TextPrintStatus::Unreadable,
                input.title + encoding::refusedEncodingText(read.encoding)};
    if (read.status == ReadResult::Status::ReadError)
        return {TextPrintStatus::Unreadable,
                input.title + QStringLiteral(": ") + errnoText(read.error)};
    if (read.status != ReadResult::Status::Done)
        return {TextPrintStatus::Unreadable, input.title + QStringLiteral(": too large to read")};
    if (store.size() == 0)
        return {TextPrintStatus::Empty, input.title + QStringLiteral(": nothing to print")};

    PrintSettings page;
    page.paperType = settings.page.paperType;
    page.font = settings.font;
    page.reduced = settings.page.reduced;
    // toInt gives 0 for a text that is no number, so this relies on checkPageSettings having
    // passed the margin above.
    page.marginMillimetres = settings.page.marginText.trimmed().toInt();

    // A paper the destination does not offer is refused before anything is sent.
    try {
        Papersetup(printer, page.paperType, false);
    } catch (const PrintFailure& failure) {
        // Only an invalid value is taken as a refused paper; other failures keep the printer's own
        // description.
        if (failure.number != kInvalidValueFailure)
            return {TextPrintStatus::Failed, failure.description};
        return {TextPrintStatus::PaperRefused,
                QStringLiteral("the destination does not offer the paper %1 (%2)")
                    .arg(page.paperType, failure.description)};
    }

    NoticeDialogs dialogs(notice);
    NoEvents events;
    const PrintContext context{
        printer,
        dialogs,
        [&] {
            // Built from locals captured by reference, so the context must not be used after this
            // function returns.
            return PageStart{page, false, printerFontName, input.title};
        },
        [] {},
    };
    // Declared outside the try so that a failed run can still report the last page number the hook
    // received.
    std::int64_t pages = 0;
    const PageLoopHooks hooks{
        events,
        [] {},
        [&pages](std::int64_t page) { pages = page; },
        [] { return false; },
        [] { return std::optional<PrintFailure>(); },
        [] { return false; },
    };
    const PrintedLines lines{store, store.size(), *linesPerPage, settings.page.pageNumbers};
    try {
        printDocumentRun(context, lines, input.title, hooks);
    } catch (const PrintFailure& failure) {
        // The same sorting as in the trial above, since the run can raise the invalid-value
        // failure as well.
        const TextPrintStatus status = failure.number == kInvalidValueFailure
                                           ? TextPrintStatus::PaperRefused
                                           : TextPrintStatus::Failed;
        return {status, failure.description, pages};
    }
    return {TextPrintStatus::Printed, QString(), pages};
}
