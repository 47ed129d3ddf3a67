// zelvtopdf: the CUPS filter that lays out a text job as Zelv's 印刷 does. Called by the
// scheduler as "zelvtopdf job user title copies options [file]": the text comes from the file or
// the standard input, the PDF goes to the standard output, messages for the scheduler to
// standard error as "ERROR:" and "INFO:" lines. Copies, sides and number-up are left to the
// filters after it.
#include <cstdio>
#include <cups/cups.h>
#include <utility>
#include <vector>

#include "cli/arguments.h"
#include "cli/programs/guiless.h"
#include "cli/textprint.h"
#include "document/textfile.h"
#include "platform/qt/qtprinter.h"

namespace {

// Ended documents the page loop may run ahead of the PDF being written: a job of any length
// takes the same memory for its pages.
constexpr int kQueueLimit = 8;

void tell(const char* kind, const QString& text) {
    std::fprintf(stderr, "%s: zelvtopdf: %s\n", kind, text.toUtf8().constData());
    std::fflush(stderr);
}

std::vector<std::pair<QString, QString>> jobOptions(const char* text) {
    cups_option_t* options = nullptr;
    const int count = cupsParseOptions(text, 0, &options);
    std::vector<std::pair<QString, QString>> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(QString::fromUtf8(options[i].name), QString::fromUtf8(options[i].value));
    cupsFreeOptions(count, options);
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 6 || argc > 7) {
        std::fputs("Usage: zelvtopdf job user title copies options [file]\n", stderr);
        return 1;
    }
    const FilterSettings settings = filterSettings(jobOptions(argv[5]));
    if (!settings.settings) {
        tell("ERROR", settings.error);
        return 1;
    }

    GuilessApplication app(argv[0]);
    QString error;
    std::optional<TextInput> input =
        openInput(argc == 7 ? nameFromNative(QByteArray(argv[6])) : QStringLiteral("-"), &error);
    if (!input) {
        tell("ERROR", error);
        return 1;
    }
    // The job's own title names the PDF, whatever the spool file is called.
    input->title = QString::fromUtf8(argv[3]);
    if (looksBinary(*input)) {
        tell("ERROR", QStringLiteral("the document is not text (it holds NUL bytes)"));
        closeInput(*input);
        return 1;
    }

    QtPrinter::Options options;
    options.pdfStream = 1;
    options.queueLimit = kQueueLimit;
    QtPrinter printer(options);
    tell("INFO", QStringLiteral("laying out %1 bytes of text").arg(input->length));
    const TextPrintResult result =
        printText(printer, *input, *settings.settings, [](const QString&) {});
    closeInput(*input);
    if (result.status != TextPrintStatus::Printed) {
        tell("ERROR", result.message);
        return 1;
    }
    tell("INFO", QStringLiteral("%1 pages").arg(result.pages));
    return 0;
}
