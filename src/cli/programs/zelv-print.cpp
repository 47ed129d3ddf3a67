// zelv-print: a text file printed from the command line with the pages the main window's 印刷
// makes, to a PDF file, a CUPS destination or where the window prints. No window, no display.
#include <cstdio>
#include <memory>

#include <QStringList>

#include "cli/arguments.h"
#include "cli/programs/guiless.h"
#include "cli/textprint.h"
#include "document/textfile.h"
#include "platform/qt/cupsdestination.h"
#include "platform/qt/qtprinter.h"
#include "platform/qt/qtprograminfo.h"
#include "platform/qt/qtuserstore.h"
#include "settings/printerchoice.h"
#include "settings/settingsfile.h"

namespace {

constexpr int kPrinted = 0;
constexpr int kPrintFailed = 1;
constexpr int kBadCommand = 2;
// Ended documents the page loop may run ahead of the PDF being written.
constexpr int kQueueLimit = 8;

void say(const QString& text) {
    std::fprintf(stderr, "zelv-print: %s\n", text.toLocal8Bit().constData());
}

int usageError(const QString& text) {
    say(text);
    std::fputs(printUsage().toLocal8Bit().constData(), stderr);
    return kBadCommand;
}

int statusOf(const TextPrintResult& result) {
    switch (result.status) {
        case TextPrintStatus::Printed:
            return kPrinted;
        case TextPrintStatus::BadSettings:
        case TextPrintStatus::Unreadable:
        case TextPrintStatus::Empty:
            return kBadCommand;
        case TextPrintStatus::PaperRefused:
        case TextPrintStatus::Failed:
            return kPrintFailed;
    }
    return kPrintFailed;
}

std::unique_ptr<QtPrinter> printerFor(const PrintCommand& command, QString* error) {
    QtPrinter::Options options;
    options.queueLimit = kQueueLimit;
    if (command.output == QLatin1String("-"))
        options.pdfStream = 1;
    else
        options.pdfFile = command.output;
    if (!command.destination.isEmpty() &&
        !CupsDestination::open(CupsServer::current(), command.destination)) {
        *error = QStringLiteral("no CUPS destination '%1'").arg(command.destination);
        return nullptr;
    }
    auto printer = std::make_unique<QtPrinter>(options);
    if (!command.destination.isEmpty()) {
        printer->chooseDestination(command.destination);
    } else if (command.output.isEmpty()) {
        // Where the window prints: the printer chosen in its menu, else the default, with the
        // window's 印刷設定 (copies, sides, pages per sheet).
        QtUserStore store;
        const QString chosen = storedPrinterChoice(store);
        if (!chosen.isEmpty()) printer->chooseDestination(chosen);
        printer->setJobOptions(storedJobOptions(store));
    }
    return printer;
}

}  // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << nameFromNative(QByteArray(argv[i]));
    const ParsedCommand parsed = parsePrintCommand(arguments);
    if (!parsed.command) return usageError(parsed.error);
    const PrintCommand& command = *parsed.command;
    if (command.info == PrintCommand::Info::Help) {
        std::fputs(printUsage().toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? kPrinted : kPrintFailed;
    }
    if (command.info == PrintCommand::Info::Version) {
        std::fputs("zelv-print " ZELV_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? kPrinted : kPrintFailed;
    }

    GuilessApplication app(argv[0]);
    QString error;
    std::optional<TextInput> input = openInput(command.file, &error);
    if (!input) {
        say(error);
        return kBadCommand;
    }
    const QtProgramInfo info({});
    const TextPrintSettings settings = applyCommand(command, settingsFromFile(readSettings(info)));
    std::unique_ptr<QtPrinter> printer = printerFor(command, &error);
    if (!printer) {
        say(error);
        closeInput(*input);
        return kPrintFailed;
    }
    // What the printer tells (where a PDF went, a destination that has gone) goes to the
    // standard output, as the window tells it when started with a file. With -o the user named
    // the file: a run that succeeds says nothing.
    const bool quiet = !command.output.isEmpty();
    const TextPrintResult result =
        printText(*printer, *input, settings, [quiet](const QString& text) {
            if (quiet) return;
            std::printf("%s\n", text.toLocal8Bit().constData());
            std::fflush(stdout);
        });
    closeInput(*input);
    if (result.status != TextPrintStatus::Printed) say(result.message);
    return statusOf(result);
}
